#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/WorkItems.h"
#include "platform/Decimal.h"
#include "tests/common/TempDataFile.h"

namespace zarn {
inline void PrintTo(const Decimal& d, std::ostream* os)
{
    *os << d.toText().toStdString();
}
} // namespace zarn

namespace zarn::test {

inline Decimal cents(int64_t c)
{
    return Decimal(c, 2);
}

// The tiny practice with its accounts, a signed-on user with every right,
// matter totals kept as the program keeps them, and helpers that make a
// solicitor, a matter and its work, and read the file back with plain SQL.
class InvoiceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    int32_t addMatter(uint8_t gstType, bool onChargeDisbursementGST = false,
                      const QString& billing = QStringLiteral("T"));
    // A time (1) or disbursement (2) item of the matter, priced at `price` with `gst`.
    int32_t addItem(int32_t job, uint8_t type, int64_t priceCents, int64_t gstCents, int32_t date = 0,
                    const QString& text = QStringLiteral("Work done"));
    System system();
    void setSystem(const std::function<void(System&)>& change);
    Matter matter(int32_t job);
    WorkItems item(int32_t code);
    int64_t invoiceCount();

    // Plain SQL over the data file, apart from the program's own storage.
    int64_t sql(const QString& query, int64_t bind = 0);
    // The matter's totals and the account balances as SQL works them out,
    // compared with what the program stored.
    void expectTotalsMatchSQL(int32_t job);
    // Account balances now; markJournals() first, then expectBalancesMoved()
    // checks each account moved by the journal lines posted since.
    std::map<int32_t, Decimal> balances();
    void markJournals();
    void expectBalancesMoved(const std::map<int32_t, Decimal>& before);

    std::optional<TempDataFile> file;
    std::unique_ptr<ThreadContext> ctx;
    int32_t contactCode = 0;

private:
    Services m_savedServices;
    int64_t m_journalMark = 0;
};

} // namespace zarn::test
