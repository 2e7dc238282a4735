// SPENDMONEY.TXT: expenditure paid from a bank account, the bank line first
// and the allocation line second, and an empty line after each entry.

#include "exchange/myob/MYOBColumns.h"
#include "exchange/myob/MYOBExportClass.h"

namespace zarn {

using namespace myob;

namespace {

// Headings in the same order as the values WriteSpendMoneyItem builds; groupColumns picks from
// them by 1-based position, so Printed is the 20th and Category the 25th.
const QStringList kNames = {
    QStringLiteral("Cheque Account"),
    QStringLiteral("Cheque #"),
    QStringLiteral("Date"),
    QStringLiteral("Inclusive"),
    QStringLiteral("Co./Last Name"),
    QStringLiteral("First Name"),
    QStringLiteral("Addr 1 - Line 1"),
    QStringLiteral("- Line 2"),
    QStringLiteral("- Line 3"),
    QStringLiteral("- Line 4"),
    QStringLiteral("Memo"),
    QStringLiteral("Allocation Account #"),
    QStringLiteral("Ex-Tax Amount"),
    QStringLiteral("Inc-Tax Amount"),
    QStringLiteral("Job #"),
    QStringLiteral("Tax Code"),
    QStringLiteral("Non GST/LCT Amount"),
    QStringLiteral("Tax Amount"),
    QStringLiteral("Import Duty Amount"),
    QStringLiteral("Printed"),
    QStringLiteral("Currency Code"),
    QStringLiteral("Exchange Rate"),
    QStringLiteral("Statement Text"),
    QStringLiteral("Allocation Memo"),
    QStringLiteral("Category"),
};

int groupOfVersion(int version)
{
    // Maps a version in hundredths to its column group, 1350 to group 4 for instance; both callers
    // reject a negative result as an invalid version.
    return groupOf(version, {{500, 0},
                             {600, 1},
                             {700, 2},
                             {750, 2},
                             {800, 2},
                             {900, 2},
                             {1000, 2},
                             {1200, 3},
                             {1300, 4},
                             {1310, 4},
                             {1350, 4},
                             {1400, 4},
                             {1500, 4},
                             {1600, 4}});
}

// Columns each group writes, as inclusive ranges of kNames positions: group 3 skips 21 and 22
// (Currency Code, Exchange Rate) and 24 and 25, group 4 skips only 21 and 22, and any other group
// gets an empty list.
std::vector<int> groupColumns(int group)
{
    switch (group) {
    case 0: return columns({{1, 22}});
    case 1: return columns({{1, 23}});
    case 2: return columns({{1, 25}});
    case 3: return columns({{1, 20}, {23, 23}});
    case 4: return columns({{1, 20}, {23, 25}});
    default: return {};
    }
}

} // namespace

Level MYOBExportClass::WriteSpendMoneyHeader()
{
    // The header takes its columns from the same version group as every item, so header and item
    // lines hold the same count of fields.
    const int group = groupOfVersion(versionHundredths());
    if (group < 0)
        return invalidVersion(QStringLiteral("Expense Header"));
    QStringList names = kNames;
    // Group 0 headings name the 20th column "Hand Written" rather than "Printed"; changing a copy
    // leaves kNames as it is for later calls.
    if (group == 0)
        names[19] = QStringLiteral("Hand Written");
    return writeLine(pick(names, groupColumns(group)));
}

Level MYOBExportClass::WriteSpendMoneyItem(const MYOBExpenseEntry& expense, const MYOBMoneyItemEntry& item)
{
    // An account that can't be numbered fails the line before the version is checked and before
    // anything is written.
    const std::optional<QString> account = myobAccountNumber(item.ACCOUNTCLASS, item.ACCOUNTNUMBER);
    if (!account)
        return Level::Failed;
    // A nonzero DEBIT marks the bank line, with the account under Cheque Account and the tax
    // columns blank; otherwise it is the allocation line, with the account under Allocation
    // Account # and the GST columns filled.
    const bool bank = item.DEBIT != 0;
    // Gross is amount plus tax: AMOUNT 100.00 and TAXAMOUNT 10.00 give 110.00 as Inc-Tax on both
    // lines and as Ex-Tax on the bank line, while the allocation line shows Ex-Tax 100.00 and Tax
    // Amount 10.00.
    const QString gross = plain(item.AMOUNT + item.TAXAMOUNT);
    const int group = groupOfVersion(versionHundredths());
    if (group < 0)
        return invalidVersion(QStringLiteral("Expense Item"));
    // One value per kNames heading, in the same order, so the header and the item can share one
    // column list from groupColumns.
    const QStringList all = {bank ? *account : QString(),
                             expense.CHEQUENO,
                             formatDate(expense.DATE),
                             expense.INCLUSIVE,
                             bank ? expense.LASTNAME : QString(),
                             expense.FIRSTNAME,
                             expense.ADDRLINE1,
                             expense.ADDRLINE2,
                             expense.ADDRLINE3,
                             expense.ADDRLINE4,
                             expense.MEMO,
                             bank ? QString() : *account,
                             bank ? gross : plain(item.AMOUNT),
                             gross,
                             expense.JOBNO,
                             bank ? QString() : QStringLiteral("GST"),
                             bank ? QString() : QStringLiteral("0.00"),
                             bank ? QString() : plain(item.TAXAMOUNT),
                             bank ? QString() : QStringLiteral("0.00"),
                             expense.PRINTED,
                             expense.CURRENCYCODE,
                             expense.EXCHANGERATE,
                             expense.STATEMENTTEXT,
                             expense.ALLOCATIONMEMO,
                             expense.CATEGORY};
    return writeLine(pick(all, groupColumns(group)));
}

} // namespace zarn
