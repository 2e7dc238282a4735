// TBSALE.TXT: invoices as time-billing sales, one line per invoice item
// repeating the invoice's columns, and an empty line after each invoice.

#include "exchange/myob/MYOBColumns.h"
#include "exchange/myob/MYOBExportClass.h"

namespace zarn {

using namespace myob;

namespace {

// Columns 1 to 54 in the order of the fullest row; variants pick and reorder.
const QStringList kNames = {
    QStringLiteral("Co./Last Name"),
    QStringLiteral("First Name"),
    QStringLiteral("Addr 1 - Line 1"),
    QStringLiteral("- Line 2"),
    QStringLiteral("- Line 3"),
    QStringLiteral("- Line 4"),
    QStringLiteral("Invoice #"),
    QStringLiteral("Date"),
    QStringLiteral("Inclusive"),
    QStringLiteral("Customer PO"),
    QStringLiteral("Ship Via"),
    QStringLiteral("Already Printed"),
    QStringLiteral("Detail Date"),
    QStringLiteral("Activity ID"),
    QStringLiteral("Hours/Units"),
    QStringLiteral("Note"),
    QStringLiteral("Rate"),
    QStringLiteral("Amount"),
    QStringLiteral("Job"),
    QStringLiteral("Comment"),
    QStringLiteral("Journal Memo"),
    QStringLiteral("Promised Date"),
    QStringLiteral("Tax Code"),
    QStringLiteral("Non-GST Amount"),
    QStringLiteral("GST Amount"),
    QStringLiteral("Freight Amount"),
    QStringLiteral("Freight Tax Code"),
    QStringLiteral("Freight Non-GST Amount"),
    QStringLiteral("Freight GST Amount"),
    QStringLiteral("LCT Amount"),
    QStringLiteral("Sale Status"),
    QStringLiteral("Currency Code"),
    QStringLiteral("Exchange Rate"),
    QStringLiteral("Terms - Payment is Due"),
    QStringLiteral("- Discount Days"),
    QStringLiteral("- Balance Due Days"),
    QStringLiteral("- % Discount"),
    QStringLiteral("- % Monthly Charge"),
    QStringLiteral("Salesperson Last Name"),
    QStringLiteral("Salesperson First Name"),
    QStringLiteral("Referral Source"),
    QStringLiteral("Amount Paid"),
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
    QStringLiteral("Inc-Tax Amount"),
    QStringLiteral("Category"),
};

// These are the layouts of the sales lines; variantOf maps versions onto them, and several
// versions share one (750 to 1000 all use V8).
enum Variant { V5, V6, V7, V8, V12, V13, V14 };

// The writers treat a negative result as a version with no layout and refuse it before picking
// columns.
int variantOf(int version)
{
    return groupOf(version, {{500, V5},
                             {600, V6},
                             {700, V7},
                             {750, V8},
                             {800, V8},
                             {900, V8},
                             {1000, V8},
                             {1200, V12},
                             {1300, V13},
                             {1310, V13},
                             {1350, V14},
                             {1400, V14},
                             {1500, V14},
                             {1600, V14}});
}

std::vector<int> rowColumns(int variant)
{
    switch (variant) {
    // V5 omits the four address columns, Customer PO and Ship Via (10, 11), the freight columns
    // (26 to 29) and Category. It also moves Inc-Tax Amount (53) right after Amount (18) and puts
    // Sale Status (31) before LCT Amount (30).
    case V5: return columns({{1, 2}, {7, 9}, {12, 18}, {53, 53}, {19, 25}, {31, 31}, {30, 30}, {32, 52}});
    case V6:
    // V6 and V7 carry all 54 columns in the order of kNames.
    case V7: return columns({{1, 54}});
    // V8 drops the four address columns, Ship Via (11) and the four freight columns (26 to 29).
    case V8: return columns({{1, 2}, {7, 10}, {12, 25}, {30, 54}});
    // V12 keeps the address and freight columns but drops Currency Code and Exchange Rate (32, 33)
    // and Category; V13 adds Category back.
    case V12: return columns({{1, 31}, {34, 53}});
    case V13: return columns({{1, 31}, {34, 54}});
    // V14 is V8 without Currency Code and Exchange Rate.
    case V14: return columns({{1, 2}, {7, 10}, {12, 25}, {30, 31}, {34, 54}});
    // Any other value, negative included, gives no columns.
    default: return {};
    }
}

// Copies kNames and renames some entries by 0-based index, so names[38] is column 39. V5 uses
// other names for the salesperson, expiry, account number and cheque number columns, and V14 calls
// column 12 Delivery Status instead of Already Printed.
QStringList variantNames(int variant)
{
    QStringList names = kNames;
    if (variant == V5) {
        names[38] = QStringLiteral("Slsmn Last Name");
        names[39] = QStringLiteral("Slsmn First Name");
        names[46] = QStringLiteral("Expiration Date");
        names[49] = QStringLiteral("Account No");
        names[51] = QStringLiteral("Cheque No");
    }
    if (variant == V14)
        names[11] = QStringLiteral("Delivery Status");
    return names;
}

} // namespace

Level MYOBExportClass::WriteInvoiceHeader()
{
    const int variant = variantOf(versionHundredths());
    if (variant < 0)
        return invalidVersion(QStringLiteral("Invoice Header"));
    std::vector<int> cols = rowColumns(variant);
    // The rows of this variant carry a Category that its header does not name.
    if (variant == V6)
        cols.pop_back();
    // variantNames supplies the per-variant names, so V8 and V14 headers differ at columns 32 and
    // 33 and in the name of column 12.
    return writeLine(pick(variantNames(variant), cols));
}

Level MYOBExportClass::WriteInvoiceItem(const MYOBInvoiceEntry& invoice, const MYOBInvoiceItemEntry& item)
{
    // An unknown version is refused before any amount is checked, whereas the receipt and income
    // items look up the account first.
    const int variant = variantOf(versionHundredths());
    if (variant < 0)
        return invalidVersion(QStringLiteral("Invoice Item"));
    const QString title = QStringLiteral("Invoice Item");
    const QString name = QStringLiteral("Invoice ") + invoice.INVOICENUMBER;
    QStringList amounts;
    // All four amounts pass through amount12 before anything is written, and if it refuses any
    // one, the whole line fails. They are indexed below in this order: AMOUNT for Amount, AMOUNT +
    // GSTAMOUNT for Inc-Tax Amount, GSTFREEAMOUNT for Non-GST Amount and GSTAMOUNT for GST Amount.
    for (const Decimal& value : {item.AMOUNT, item.AMOUNT + item.GSTAMOUNT, item.GSTFREEAMOUNT, item.GSTAMOUNT}) {
        const std::optional<QString> text = amount12(value, false, title, name);
        if (!text)
            return Level::Failed;
        amounts.append(*text);
    }
    // Hours/Units times Rate is the amount; the quantity is not MYOB's.
    const QStringList all = {invoice.CUSTOMERNAME,
                             invoice.FIRSTNAME,
                             invoice.ADDR_LINE1,
                             invoice.ADDR_LINE2,
                             invoice.ADDR_LINE3,
                             invoice.ADDR_LINE4,
                             invoice.INVOICENUMBER,
                             formatDate(invoice.INVOICEDATE),
                             invoice.INCLUSIVE,
                             invoice.PURCHASEORDER,
                             invoice.SHIPVIA,
                             invoice.ALREADYPRINTED,
                             formatDate(item.ITEMDATE),
                             item.ACTIVITYID,
                             item.AMOUNT.sign() < 0 ? QStringLiteral("-1") : QStringLiteral("1"),
                             item.DESCRIPTION,
                             plain(item.AMOUNT.abs()),
                             amounts[0],
                             invoice.JOB,
                             invoice.DESCRIPTION,
                             invoice.JOURNALMEMO,
                             invoice.PROMISEDDATE,
                             item.TAXCODE,
                             amounts[2],
                             amounts[3],
                             invoice.FREIGHTAMOUNT,
                             invoice.FREIGHTTAXCODE,
                             invoice.FREIGHTNONGSTAMOUNT,
                             invoice.FREIGHTGSTAMOUNT,
                             invoice.LCTAMOUNT,
                             invoice.SALESTATUS,
                             invoice.CURRENCYCODE,
                             invoice.EXCHANGERATE,
                             invoice.TERMSPAYMENTDUE,
                             invoice.TERMSDISCOUNTDAYS,
                             invoice.TERMSBALANCEDUEDAYS,
                             invoice.TERMSPERCENTDISCOUNT,
                             invoice.TERMSPERCENTMONTHLYCHARGE,
                             invoice.SALESMANLASTNAME,
                             invoice.SALESMANFIRSTNAME,
                             invoice.REFERRALSOURCE,
                             invoice.AMOUNTPAID,
                             invoice.PAYMENTMETHOD,
                             invoice.PAYMENTNOTES,
                             invoice.NAMEONCARD,
                             invoice.CARDNUMBER,
                             invoice.EXPIRATIONDATE,
                             invoice.AUTHORISATIONNUMBER,
                             invoice.BSB,
                             invoice.ACCOUNTNUMBER,
                             invoice.ACCOUNTNAME,
                             invoice.CHEQUENO,
                             amounts[1],
                             invoice.CATEGORY};
    // A negative AMOUNT such as -50 gives Hours/Units -1 and Rate 50, so -1 × 50 = -50; zero or a
    // positive amount gives 1 and the amount itself. The full 54-value row is then cut and
    // reordered by the variant's columns, so in V5, Inc-Tax Amount (amounts[1]) follows Amount.
    return writeLine(pick(all, rowColumns(variant)));
}

} // namespace zarn
