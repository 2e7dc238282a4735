#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include <QString>

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "ledger/posting/PostingQueue.h"
#include "platform/Decimal.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn {
inline void PrintTo(const Decimal& d, std::ostream* os)
{
    *os << d.toText().toStdString();
}
} // namespace zarn

namespace zarn::test {

// The GST rate the ledger tests' files are made with.
const Decimal kRate{1000, 2}; // 10 per cent

// Cents as a money value.
inline Decimal money(int64_t cents)
{
    return Decimal(cents, 2);
}

// A data file with the default chart of accounts bound for every context.
// The accounts the tests post to, from that chart:
class LedgerFixture : public testing::Test {
protected:
    static constexpr int32_t kAssets = 1;       // 1-0000 header
    static constexpr int32_t kBank = 4;         // 1-1100 bank account
    static constexpr int32_t kReceivables = 9;  // 1-1200
    static constexpr int32_t kGSTPayable = 47;  // 2-1400
    static constexpr int32_t kIncome = 12;      // 4-0000 header
    static constexpr int32_t kConsultancy = 14; // 4-1000
    static constexpr int32_t kInsurance = 21;   // 5-8300
    static constexpr int32_t kTelephone = 30;   // 5-8100

    void SetUp() override;
    void TearDown() override;

    // Posts in a transaction of its own, committed when the posting worked.
    int32_t post(const PostingQueue& debits, const PostingQueue& credits, int32_t date = 0,
                 uint8_t linkType = JournalLink::GeneralJournal, int32_t linkCode = 0);
    uint8_t remove(uint8_t linkType, int32_t code);
    Account account(int32_t code);
    Decimal balance(int32_t code); // signed running balance
    void setBalance(int32_t code, const Decimal& signedValue);
    void setCloseDate(int32_t date);
    int64_t journals();
    int64_t items();

    std::optional<TempDataFile> file;
    std::unique_ptr<ThreadContext> ctx;
    int32_t day = 0; // a working date after any close
};

} // namespace zarn::test
