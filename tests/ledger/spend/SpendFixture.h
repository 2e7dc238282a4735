#pragma once

#include "costing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/tables/Matter.h"
#include "tests/ledger/LedgerFixture.h"

namespace zarn::test {

// The ledger fixture with matter totals following their disbursements as in
// the program, and a matter to pay expenses for.
class SpendFixture : public LedgerFixture {
protected:
    SpendFixture() : m_savedServices(services()) { installPricingServices(services()); }
    ~SpendFixture() override { services() = m_savedServices; }

    int32_t addMatter()
    {
        Matter m = ctx->file<Matter>().prime();
        m.ShortName = QStringLiteral("Smith");
        m.Matter = QStringLiteral("Smith v Jones");
        EXPECT_TRUE(ctx->file<Matter>().insert(m).isOk());
        return m.JobCode;
    }

private:
    Services m_savedServices;
};

} // namespace zarn::test
