// RECEIVEPAY.TXT: receipts as customer payments, one line per invoice a
// receipt pays, and an empty line after each receipt.

#include "exchange/myob/MYOBColumns.h"
#include "exchange/myob/MYOBExportClass.h"

namespace zarn {

using namespace myob;

namespace {

// Header names, numbered from 1 in this order; the item row below lists its values in the same
// order, so one list of column numbers picks matching names and values.
const QStringList kNames = {
    QStringLiteral("Co./Last Name"),
    QStringLiteral("First Name"),
    QStringLiteral("Deposit Account No"),
    QStringLiteral("Receipt No"),
    QStringLiteral("Receipt Date"),
    QStringLiteral("Invoice No"),
    QStringLiteral("Customer PO"),
    QStringLiteral("Invoice Date"),
    QStringLiteral("Amount Applied"),
    QStringLiteral("Memo"),
    QStringLiteral("Currency Code"),
    QStringLiteral("Exchange Rate"),
    QStringLiteral("Payment Method"),
    QStringLiteral("Payment Notes"),
    QStringLiteral("Name on Card"),
    QStringLiteral("Card Number"),
    QStringLiteral("Expiry Date"),
    QStringLiteral("Authorisation Number"),
    QStringLiteral("BSB"),
    QStringLiteral("Account Number"),
    QStringLiteral("Drawer/Account Name"),
    QStringLiteral("Cheque Number"),
};

// Maps a version as versionHundredths gives it to the column numbers its lines carry; an empty
// list means there is no layout for that version, and both writers then report it through
// invalidVersion.
std::vector<int> groupColumns(int version)
{
    switch (groupOf(version, {{600, 0},
                              {700, 0},
                              {750, 0},
                              {800, 0},
                              {900, 0},
                              {1000, 0},
                              {1200, 0},
                              {1300, 1},
                              {1310, 1},
                              {1350, 1},
                              {1400, 1},
                              {1500, 1},
                              {1600, 1}})) {
    case 0: return columns({{1, 22}});
    // Versions of group 1 (1300 to 1600) leave out columns 11 and 12, Currency Code and Exchange
    // Rate; group 0 carries all 22.
    case 1: return columns({{1, 10}, {13, 22}});
    default: return {};
    }
}

} // namespace

// Uses the same groupColumns choice as each item line, so for one version the header names and the
// item values line up column for column.
Level MYOBExportClass::WriteReceiptHeader()
{
    const std::vector<int> cols = groupColumns(versionHundredths());
    if (cols.empty())
        return invalidVersion(QStringLiteral("Receipt Header"));
    return writeLine(pick(kNames, cols));
}

Level MYOBExportClass::WriteReceiptItem(const MYOBReceiptEntry& receipt, const MYOBReceiptItemEntry& item)
{
    // When myobAccountNumber gives no account, the line fails before the version is looked at, and
    // nothing of this item is written.
    const std::optional<QString> account = myobAccountNumber(receipt.ACCOUNTCLASS, receipt.ACCOUNTNUMBER);
    if (!account)
        return Level::Failed;
    const std::vector<int> cols = groupColumns(versionHundredths());
    if (cols.empty())
        return invalidVersion(QStringLiteral("Receipt Item"));
    // This file's dates are left-justified, whatever the date picture.
    const QStringList all = {receipt.FIRM,
                             receipt.FIRSTNAME,
                             *account,
                             receipt.RECEIPTID,
                             formatDate(receipt.RECEIPTDATE).trimmed(),
                             item.INVOICENUMBER,
                             receipt.CUSTOMERPO,
                             formatDate(item.INVOICEDATE).trimmed(),
                             plain(item.AMOUNT),
                             receipt.MEMO,
                             receipt.CURRENCYCODE,
                             receipt.EXCHANGERATE,
                             receipt.PAYMENTMETHOD,
                             receipt.PAYMENTNOTES,
                             receipt.NAMEONCARD,
                             receipt.CARDNUMBER,
                             receipt.EXPIRATIONDATE,
                             receipt.AUTHORISATIONNUMBER,
                             receipt.BSB,
                             receipt.ACCOUNTNUMBER,
                             receipt.ACCOUNTNAME,
                             receipt.CHEQUENO};
    // Uses the same columns as the header, so each value lands under its name; Deposit Account
    // carries the converted account, while Account Number carries ACCOUNTNUMBER as stored.
    return writeLine(pick(all, cols));
}

} // namespace zarn
