// RECEIVEMONEY.TXT: income paid into a bank account, the bank line first and
// the allocation line second, and an empty line after each entry.

#include "exchange/myob/MYOBColumns.h"
#include "exchange/myob/MYOBExportClass.h"

namespace zarn {

using namespace myob;

namespace {

// Names numbered from 1 in this order; the item row below follows it value for value, so one
// column list picks both.
const QStringList kNames = {
    QStringLiteral("Deposit Account"),
    QStringLiteral("ID #"),
    QStringLiteral("Date"),
    QStringLiteral("Co./Last Name"),
    QStringLiteral("First Name"),
    QStringLiteral("Memo"),
    QStringLiteral("Inclusive"),
    QStringLiteral("Allocation Account #"),
    QStringLiteral("Ex-Tax Amount"),
    QStringLiteral("Inc-Tax Amount"),
    QStringLiteral("Job #"),
    QStringLiteral("Tax Code"),
    QStringLiteral("Non GST/LCT Amount"),
    QStringLiteral("Tax Amount"),
    QStringLiteral("LCT Amount"),
    QStringLiteral("Currency Code"),
    QStringLiteral("Exchange Rate"),
    QStringLiteral("Payment Method"),
    QStringLiteral("Drawer/Account Name"),
    QStringLiteral("BSB"),
    QStringLiteral("Account Number"),
    QStringLiteral("Cheque Number"),
    QStringLiteral("Card Number"),
    QStringLiteral("Name on Card"),
    QStringLiteral("Expiry Date"),
    QStringLiteral("Authorisation Number"),
    QStringLiteral("Notes"),
    QStringLiteral("Allocation Memo"),
    QStringLiteral("Category"),
};

// Maps a version as versionHundredths gives it to its column numbers; an empty list means there is
// no layout, and the callers report it through invalidVersion.
std::vector<int> groupColumns(int version)
{
    switch (groupOf(version, {{500, 0},
                              {600, 0},
                              {700, 1},
                              {750, 1},
                              {800, 1},
                              {900, 1},
                              {1000, 1},
                              {1200, 2},
                              {1300, 3},
                              {1310, 3},
                              {1350, 3},
                              {1400, 3},
                              {1500, 3},
                              {1600, 3}})) {
    // Group 0 (500, 600) stops at column 27, Notes, without Allocation Memo and Category; group 1
    // carries all 29.
    case 0: return columns({{1, 27}});
    case 1: return columns({{1, 29}});
    // Groups 2 and 3 leave out columns 16 and 17, Currency Code and Exchange Rate; group 2 also
    // stops at Notes.
    case 2: return columns({{1, 15}, {18, 27}});
    case 3: return columns({{1, 15}, {18, 29}});
    default: return {};
    }
}

} // namespace

Level MYOBExportClass::WriteReceiveMoneyHeader()
{
    const std::vector<int> cols = groupColumns(versionHundredths());
    if (cols.empty())
        return invalidVersion(QStringLiteral("Income Header"));
    return writeLine(pick(kNames, cols));
}

Level MYOBExportClass::WriteReceiveMoneyItem(const MYOBIncomeEntry& income, const MYOBMoneyItemEntry& item)
{
    // When myobAccountNumber gives no account, the line fails before any column is chosen.
    const std::optional<QString> account = myobAccountNumber(item.ACCOUNTCLASS, item.ACCOUNTNUMBER);
    if (!account)
        return Level::Failed;
    // A nonzero DEBIT makes this the bank line; any other item is written as the allocation line.
    const bool bank = item.DEBIT != 0;
    // The tax-inclusive amount is the Inc-Tax value on either line; for example, AMOUNT 100 and
    // TAXAMOUNT 10 give 110.
    const QString gross = plain(item.AMOUNT + item.TAXAMOUNT);
    const std::vector<int> cols = groupColumns(versionHundredths());
    if (cols.empty())
        return invalidVersion(QStringLiteral("Income Item"));
    // The bank line puts the account under Deposit Account and gross under Ex-Tax, and leaves the
    // allocation and tax columns empty. The allocation line puts the account under Allocation
    // Account #, AMOUNT under Ex-Tax, GST as Tax Code, TAXAMOUNT as Tax Amount and 0.00 for Non
    // GST/LCT and LCT. With 100 and 10, the bank line reads 110 and 110, and the allocation line
    // reads 100, 110 and tax 10. Co./Last Name is filled on the bank line only.
    const QStringList all = {bank ? *account : QString(),
                             income.INCOMEID,
                             formatDate(income.DATE),
                             bank ? income.LASTNAME : QString(),
                             income.FIRSTNAME,
                             income.MEMO,
                             income.INCLUSIVE,
                             bank ? QString() : *account,
                             bank ? gross : plain(item.AMOUNT),
                             gross,
                             income.JOBNO,
                             bank ? QString() : QStringLiteral("GST"),
                             bank ? QString() : QStringLiteral("0.00"),
                             bank ? QString() : plain(item.TAXAMOUNT),
                             bank ? QString() : QStringLiteral("0.00"),
                             income.CURRENCYCODE,
                             income.EXCHANGERATE,
                             income.PAYMENTMETHOD,
                             income.ACCOUNTNAME,
                             income.BSB,
                             income.ACCOUNTNUMBER,
                             income.CHEQUENUMBER,
                             income.CARDNUMBER,
                             income.NAMEONCARD,
                             income.EXPIRYDATE,
                             income.AUTHORISATIONNUMBER,
                             income.STATEMENTTEXT,
                             income.ALLOCATIONMEMO,
                             income.CATEGORY};
    return writeLine(pick(all, cols));
}

} // namespace zarn
