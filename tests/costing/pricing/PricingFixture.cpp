/*
 * Gives each pricing test the pricing services and a way to add matters. The constructor installs
 * the services, and the destructor puts back the process-wide set, so replacements a test makes do
 * not reach the next test.
 */
#include "tests/costing/pricing/PricingFixture.h"

#include "costing/pricing/PricingServices.h"
#include "dictionary/tables/Matter.h"

namespace zarn::test {

// The copy is taken before installing, so the destructor restores the earlier set.
PricingFixture::PricingFixture() : m_savedServices(services())
{
    installPricingServices(services());
}

PricingFixture::~PricingFixture()
{
    services() = m_savedServices;
}

int32_t PricingFixture::addMatter(const QString& shortName, uint8_t gstType, const char* perHour, const char* perDay,
                                  bool onChargeDisbursementGst)
{
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = shortName;
    m.Matter = shortName + QStringLiteral(" v Others");
    m.GSTType = gstType;
    m.RatePerHour = money(perHour).rounded(2);
    m.RatePerDay = money(perDay).rounded(2);
    m.ONCHARGEDISBURSEMENTGST = onChargeDisbursementGst ? 1 : 0;
    EXPECT_TRUE(isOk(ctx.file<Matter>().insert(m)));
    return m.JobCode;
}

} // namespace zarn::test
