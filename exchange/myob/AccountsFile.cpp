// ACCOUNT.TXT: the chart of accounts, one account a line, by class and number.

#include "exchange/myob/MYOBColumns.h"
#include "exchange/myob/MYOBExportClass.h"

namespace zarn {

using namespace myob;

namespace {

// Header names in the order of the fullest layout. The column numbers in variantColumns count from
// one into this list, so 1 is Account Number and 22 is Subtotal header Accounts.
const QStringList kNames = {
    QStringLiteral("Account Number"),
    QStringLiteral("Account Name"),
    QStringLiteral("Header"),
    QStringLiteral("Balance"),
    QStringLiteral("Cheque Privileges"),
    QStringLiteral("Last Cheque Number"),
    QStringLiteral("Tax Code"),
    QStringLiteral("Currency Code"),
    QStringLiteral("Exchange Account"),
    QStringLiteral("Inactive Account"),
    QStringLiteral("AccountantLink Code"),
    QStringLiteral("BSB Number"),
    QStringLiteral("B/Account Number"),
    QStringLiteral("B/Account Name"),
    QStringLiteral("Company Trading Name"),
    QStringLiteral("Create Bank Files"),
    QStringLiteral("Bank Code"),
    QStringLiteral("Direct Entry User ID"),
    QStringLiteral("Self Balancing Transaction"),
    QStringLiteral("Description"),
    QStringLiteral("Classification for Statement of Cash Flow"),
    QStringLiteral("Subtotal header Accounts"),
};

// Maps a version in hundredths to the columns its file carries: groupOf picks a group from the
// table, and each group lists ranges of column numbers. For 1350, group 5 gives columns 1–7 and
// 10–19, which drops Currency Code, Exchange Account and the last three columns. Any other group
// gives an empty list, and both writers report that as an invalid version.
std::vector<int> variantColumns(int version)
{
    // Version 13 goes with 12 here, not with 13.1 as in the other files.
    switch (groupOf(version, {{500, 0},
                              {600, 1},
                              {700, 1},
                              {750, 2},
                              {800, 3},
                              {900, 3},
                              {1000, 3},
                              {1200, 4},
                              {1300, 4},
                              {1310, 5},
                              {1350, 5},
                              {1400, 6},
                              {1500, 6},
                              {1600, 6}})) {
    case 0: return columns({{1, 9}});
    case 1: return columns({{1, 11}});
    case 2: return columns({{1, 19}});
    case 3: return columns({{1, 22}});
    // Versions 12 and 13 keep only Inactive Account and AccountantLink Code after Tax Code.
    case 4: return columns({{1, 7}, {10, 11}});
    case 5: return columns({{1, 7}, {10, 19}});
    case 6: return columns({{1, 7}, {10, 22}});
    default: return {};
    }
}

} // namespace

Level MYOBExportClass::WriteAccountHeader()
{
    // The header and each account line take their columns from the same version, so header names
    // and values stay aligned.
    const std::vector<int> cols = variantColumns(versionHundredths());
    if (cols.empty())
        return invalidVersion(QStringLiteral("Account Header"));
    return writeLine(pick(kNames, cols));
}

Level MYOBExportClass::WriteAccount(const MYOBAccountEntry& a)
{
    // The number is formed before the version is checked. When myobAccountNumber gives none,
    // nothing is written and the caller gets Failed rather than the invalid-version level.
    const std::optional<QString> number = myobAccountNumber(a.ACCOUNTCLASS, a.ACCOUNTNUMBER);
    if (!number)
        return Level::Failed;
    const std::vector<int> cols = variantColumns(versionHundredths());
    if (cols.empty())
        return invalidVersion(QStringLiteral("Account Item"));
    // The values are in the same order as kNames, so one column list picks both the header name
    // and the value. A field added here needs its name at the same place in kNames.
    const QStringList all = {*number,
                             a.ACCOUNTNAME,
                             a.HEADER,
                             a.BALANCE,
                             a.CHEQUEPRIVILEGES,
                             a.LASTCHEQUENUMBER,
                             a.TAXCODE,
                             a.CURRENCYCODE,
                             a.EXCHANGEACCOUNT,
                             a.INACTIVEACCOUNT,
                             a.ACCOUNTANTLINKCODE,
                             a.BSBNUMBER,
                             a.BANKACCOUNTNUMBER,
                             a.BANKACCOUNTNAME,
                             a.COMPANYTRADINGNAME,
                             a.CREATEBANKFILES,
                             a.BANKCODE,
                             a.DIRECTENTRYUSERID,
                             a.SELFBALANCINGTRANACTION,
                             a.DESCRIPTION,
                             a.CLASSIFICATIONFORSTATEMENTOFCF,
                             a.SUBTOTALHEADERACCOUNTS};
    return writeLine(pick(all, cols));
}

} // namespace zarn
