// GENERAL.TXT: general-journal entries, one line per account an entry
// touches, debit lines first, and an empty line after each entry.

#include "exchange/myob/MYOBColumns.h"
#include "exchange/myob/MYOBExportClass.h"

namespace zarn {

using namespace myob;

namespace {

// Header names of the fullest layout, column 1 first. groupColumns picks from them by position, so
// each name's place here must match its cell's place in the row that WriteGeneralJournalItem
// builds.
const QStringList kNames = {
    QStringLiteral("Journal Number"),
    QStringLiteral("Date"),
    QStringLiteral("Memo"),
    QStringLiteral("GST [BAS] Reporting"),
    QStringLiteral("Inclusive"),
    QStringLiteral("Account Number"),
    QStringLiteral("Debit Ex-Tax Amount"),
    QStringLiteral("Debit Inc-Tax Amount"),
    QStringLiteral("Credit Ex-Tax Amount"),
    QStringLiteral("Credit Inc-Tax Amount"),
    QStringLiteral("Job"),
    QStringLiteral("Tax Code"),
    QStringLiteral("Non-GST/LCT Amount"),
    QStringLiteral("GST Amount"),
    QStringLiteral("LCT Amount"),
    QStringLiteral("Import Duty Amount"),
    QStringLiteral("Currency Code"),
    QStringLiteral("Exchange Rate"),
    QStringLiteral("Allocation Memo"),
    QStringLiteral("Category"),
};

// The columns of the version's group; empty for a version the file does not know.
std::vector<int> groupColumns(int version)
{
    // The table is in hundredths. Versions 500 to 1000 share group 0, 1200 is group 1 on its own,
    // and 1300 to 1600 are group 2. Any value not listed, including the -1 that versionHundredths
    // gives for an unreadable version, reaches the default case.
    switch (groupOf(version, {{500, 0},
                              {600, 0},
                              {700, 0},
                              {750, 0},
                              {800, 0},
                              {900, 0},
                              {1000, 0},
                              {1200, 1},
                              {1300, 2},
                              {1310, 2},
                              {1350, 2},
                              {1400, 2},
                              {1500, 2},
                              {1600, 2}})) {
    // All 20 columns, from Journal Number to Category.
    case 0: return columns({{1, 20}});
    // Columns 1 to 16, ending at Import Duty Amount. No currency, exchange rate, allocation memo
    // or category is written.
    case 1: return columns({{1, 16}});
    // 18 columns: 1 to 16, then 19 and 20. Currency Code and Exchange Rate are skipped, so for
    // version 1310 Allocation Memo follows Import Duty Amount directly.
    case 2: return columns({{1, 16}, {19, 20}});
    // An empty list tells both writers that the version is unknown.
    default: return {};
    }
}

} // namespace

// Picks the header names with the same column list the item rows use, so header and rows stay
// aligned for every known version.
Level MYOBExportClass::WriteGeneralJournalHeader()
{
    const std::vector<int> cols = groupColumns(versionHundredths());
    // An unknown version shows a message and writes no header line.
    if (cols.empty())
        return invalidVersion(QStringLiteral("General Journal Header"));
    return writeLine(pick(kNames, cols));
}

// Builds and writes one line for one account an entry touches. The account number is resolved
// first, then every amount is formatted. A line is written only when all of these succeed, so a
// failure never leaves a partial row in the file.
Level MYOBExportClass::WriteGeneralJournalItem(const MYOBGeneralJournalEntry& entry,
                                               const MYOBGeneralJournalItemEntry& item)
{
    // myobAccountNumber has already shown its message for an unknown class, so this just stops.
    const std::optional<QString> account = myobAccountNumber(item.ACCOUNTCLASS, item.ACCOUNTNUMBER);
    if (!account)
        return Level::Failed;
    const std::vector<int> cols = groupColumns(versionHundredths());
    if (cols.empty())
        return invalidVersion(QStringLiteral("General Journal Header"));

    // The title and name only label the message that amount12 shows when an amount overflows.
    const QString title = QStringLiteral("General Journal Item");
    const QString name = QStringLiteral("General journal entry ") + entry.GJID;
    QStringList amounts;
    // Each value is paired with whether zero goes through amount12's blanking picture. The four
    // debit and credit columns use it because AddGeneralJournalItem sets the unused side of every
    // line to zero.
    for (const auto& [value, blank] : {std::pair{item.DEBITEXTAXAMOUNT, true},
                                       {item.DEBITINCTAXAMOUNT, true},
                                       {item.CREDITEXTAXAMOUNT, true},
                                       {item.CREDITINCTAXAMOUNT, true},
                                       {item.LCTAMOUNT, false},
                                       {item.GSTAMOUNT, false},
                                       {item.LCTAMOUNT, false},
                                       {entry.IMPORTDUTYAMOUNT, false}}) {
        // An amount too wide for 12 characters stops the item before anything is written.
        const std::optional<QString> text = amount12(value, blank, title, name);
        if (!text)
            return Level::Failed;
        amounts.append(*text);
    }
    // The cells are in kNames order, 20 in all; amounts[0] to amounts[3] are debit ex-tax, debit
    // inc-tax, credit ex-tax and credit inc-tax.
    const QStringList all = {entry.GJID,
                             formatDate(entry.DATE),
                             entry.MEMO,
                             entry.GSTREPORTING,
                             entry.INCLUSIVE,
                             *account,
                             amounts[0],
                             amounts[1],
                             amounts[2],
                             amounts[3],
                             item.JOB,
                             item.TAXCODE,
                             amounts[4],
                             amounts[5],
                             amounts[6],
                             amounts[7],
                             entry.CURRENCYCODE,
                             entry.EXCHANGERATE,
                             entry.ALLOCATIONMEMO,
                             entry.CATEGORY};
    // pick keeps only the version's columns; for example, version 1200 keeps the first 16 cells.
    // writeLine then cleans, trims and tab-joins them.
    return writeLine(pick(all, cols));
}

} // namespace zarn
