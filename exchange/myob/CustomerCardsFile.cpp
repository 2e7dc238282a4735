// CUSTCARD.TXT: one customer card a line, no empty lines between cards.

#include <algorithm>

#include "exchange/myob/MYOBColumns.h"
#include "exchange/myob/MYOBExportClass.h"

namespace zarn {

using namespace myob;

namespace {

// The 126 columns of the fullest layout: five leading columns, five address
// blocks of sixteen, and the rest.
const QStringList& allNames()
{
    static const QStringList names = [] {
        QStringList n = {QStringLiteral("Co./Last Name"), QStringLiteral("First Name"), QStringLiteral("Card ID"),
                         QStringLiteral("Card Status"), QStringLiteral("Currency Code")};
        for (int block = 1; block <= 5; ++block) {
            n.append(QStringLiteral("Addr %1 - Line 1").arg(block));
            n.append({QStringLiteral("- Line 2"), QStringLiteral("- Line 3"), QStringLiteral("- Line 4"),
                      QStringLiteral("- City"), QStringLiteral("- State"), QStringLiteral("- Postcode"),
                      QStringLiteral("- Country"), QStringLiteral("- Phone # 1"), QStringLiteral("- Phone # 2"),
                      QStringLiteral("- Phone # 3"), QStringLiteral("- Fax #"), QStringLiteral("- Email"),
                      QStringLiteral("- WWW"), QStringLiteral("- Contact Name"), QStringLiteral("- Salutation")});
        }
        // These are columns 86 to 126. With five leading columns and eighty address columns, Price
        // Level lands at 106, Salesperson Card ID at 119, Receipt Memo at 125 and the delivery
        // column at 126, and the constants below depend on that.
        n.append({QStringLiteral("Picture"),
                  QStringLiteral("Notes"),
                  QStringLiteral("Identifiers"),
                  QStringLiteral("Custom List 1"),
                  QStringLiteral("Custom List 2"),
                  QStringLiteral("Custom List 3"),
                  QStringLiteral("Custom Field 1"),
                  QStringLiteral("Custom Field 2"),
                  QStringLiteral("Custom Field 3"),
                  QStringLiteral("Billing Rate"),
                  QStringLiteral("Terms - Payment is Due"),
                  QStringLiteral("- Discount Days"),
                  QStringLiteral("- Balance Due Days"),
                  QStringLiteral("- % Discount"),
                  QStringLiteral("- % Monthly Charge"),
                  QStringLiteral("Tax Code"),
                  QStringLiteral("Credit Limit"),
                  QStringLiteral("Tax ID No."),
                  QStringLiteral("Volume Discount %"),
                  QStringLiteral("Sales/Purchase Layout"),
                  QStringLiteral("Price Level"),
                  QStringLiteral("Payment Method"),
                  QStringLiteral("Payment Notes"),
                  QStringLiteral("Name on Card"),
                  QStringLiteral("Card Number"),
                  QStringLiteral("Expiration Date"),
                  QStringLiteral("BSB"),
                  QStringLiteral("Account Number"),
                  QStringLiteral("Account Name"),
                  QStringLiteral("A.B.N."),
                  QStringLiteral(" A.B.N. Branch"),
                  QStringLiteral("Account"),
                  QStringLiteral("Salesperson"),
                  QStringLiteral("Salesperson Card ID"),
                  QStringLiteral("Comment"),
                  QStringLiteral("Shipping Method"),
                  QStringLiteral("Printed Form"),
                  QStringLiteral("Freight Tax Code"),
                  QStringLiteral("Use Customers Tax Code"),
                  QStringLiteral("Receipt Memo"),
                  QStringLiteral("Invoice/Purchase Order Delivery")});
        return n;
    }();
    return names;
}

// Columns of the fullest layout that a variant leaves out.
constexpr int kCurrencyCode = 5;
constexpr int kPriceLevel = 106;
constexpr int kSalespersonCardId = 119;
constexpr int kReceiptMemo = 125;
constexpr int kDelivery = 126;

// Starts from all 126 columns and drops the ones a version lacks; versions 9 and 10 keep every
// column. For 1400, columns 5, 106 and 126 go, which leaves 123. An unlisted version returns an
// empty list, and the writers treat that as invalid.
std::vector<int> variantColumns(int version)
{
    std::vector<int> leftOut;
    // Unlike the accounts file, the version is matched exactly here, so 1310 and 1350 each need a
    // case of their own.
    switch (version) {
    case 500:
    case 600: leftOut = {kSalespersonCardId, kReceiptMemo, kDelivery}; break;
    case 700:
    case 750: leftOut = {kReceiptMemo, kDelivery}; break;
    case 800: leftOut = {kDelivery}; break;
    case 900:
    case 1000: break;
    // Version 12 also drops Salesperson Card ID, which 13 and later keep.
    case 1200: leftOut = {kCurrencyCode, kPriceLevel, kSalespersonCardId, kReceiptMemo, kDelivery}; break;
    case 1300:
    case 1310:
    case 1350: leftOut = {kCurrencyCode, kPriceLevel, kReceiptMemo, kDelivery}; break;
    case 1400: leftOut = {kCurrencyCode, kPriceLevel, kDelivery}; break;
    case 1500:
    case 1600: leftOut = {kCurrencyCode, kPriceLevel}; break;
    default: return {};
    }
    std::vector<int> cols;
    // Column numbers count from one, like the constants, which number the names of allNames from
    // one.
    for (int c = 1; c <= 126; ++c)
        if (std::find(leftOut.begin(), leftOut.end(), c) == leftOut.end())
            cols.push_back(c);
    return cols;
}

} // namespace

Level MYOBExportClass::WriteCustomerHeader()
{
    const std::vector<int> cols = variantColumns(versionHundredths());
    if (cols.empty())
        return invalidVersion(QStringLiteral("Customer Header"));
    return writeLine(pick(allNames(), cols));
}

Level MYOBExportClass::WriteCustomer(const MYOBCustomerEntry& card)
{
    // This uses the same column list as the header, so the values line up under their names.
    const std::vector<int> cols = variantColumns(versionHundredths());
    if (cols.empty())
        return invalidVersion(QStringLiteral("Customer Item"));
    // Built in the exact order of allNames so that a column number picks the value under its
    // header. This holds only when card.ADDR yields five addresses: each adds sixteen values, and
    // the later columns are counted from 86.
    QStringList all = {card.CUSTOMERNAME, card.FIRSTNAME, card.CARDID, card.CARDSTATUS, card.CURRENCYCODE};
    for (const MYOBCardAddress& a : card.ADDR)
        all.append({a.LINE1, a.LINE2, a.LINE3, a.LINE4, a.CITY, a.STATE, a.POSTCODE, a.COUNTRY, a.PHONE1, a.PHONE2,
                    a.PHONE3, a.FAX, a.EMAIL, a.WWW, a.CONTACTNAME, a.SALUTATION});
    // The final empty string fills the Invoice/Purchase Order Delivery column, for which the card
    // has no field. It is written blank for 9, 10, 15 and 16 and dropped by the other versions.
    all.append({card.PICTURE,
                card.NOTES,
                card.IDENTIFIERS,
                card.CUSTOMLIST1,
                card.CUSTOMLIST2,
                card.CUSTOMLIST3,
                card.CUSTOMFIELD1,
                card.CUSTOMFIELD2,
                card.CUSTOMFIELD3,
                card.BILLINGRATE,
                card.TERMPAYMENTISDUE,
                card.TERMDISCOUNTDAYS,
                card.TERMBALANCEDUEDAYS,
                card.TERMPERCENTDISCOUNT,
                card.TERMPERCENTMONTHLYCHARGE,
                card.TAXCODE,
                card.CREDITLIMIT,
                card.TAXIDNO,
                card.VOLUMDISCOUNT,
                card.SALESPURCHASELAYOUT,
                card.PRICELEVEL,
                card.PAYMENTMETHOD,
                card.PAYMENTNOTES,
                card.NAMEONCARD,
                card.CARDNUMBER,
                card.EXPIRATIONDATE,
                card.BSB,
                card.ACCOUNTNUMBER,
                card.ACCOUNTNAME,
                card.ABN,
                card.ABNBRANCH,
                card.ACCOUNT,
                card.SALESPERSON,
                card.SALESPERSONCARDID,
                card.COMMENT,
                card.SHIPPINGMETHOD,
                card.PRINTEDFORM,
                card.FREIGHTTAXCODE,
                card.USECUSTOMERSTAXCODE,
                card.RECEIPTMEMO,
                QString()});
    // pick keeps only this version's columns. For 12 and later, the Currency Code and Price Level
    // values are filled in but not written.
    return writeLine(pick(all, cols));
}

} // namespace zarn
