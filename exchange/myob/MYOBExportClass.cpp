/*
 * Queues MYOB export records and writes them out as tab-separated text files. The Add methods tidy
 * and cut each value and push a record onto its queue; AddCustomer also tracks codes and name keys
 * so that each contact or payee gets exactly one card. ExportAll claims a post folder and hands it
 * to WriteFiles, which runs each selected writer. Each writer sorts its item queue, opens a file,
 * writes an optional header, then writes each entry's start, items and end through writeEntries,
 * and commits the file. Any failure undoes the whole post. Init must run first, since it sets the
 * utility object and the date format.
 */
#include "exchange/myob/MYOBExportClass.h"

#include <algorithm>

#include <QDir>
#include <QHash>

#include "exchange/myob/MYOBExportFile.h"
#include "framework/utility/UtilityClass.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Trailing blanks go, as every value and line of the files is written.
QString clipped(const QString& s)
{
    // Only spaces count as blanks here. writeLine turns tabs and line breaks into spaces before it
    // calls this, so those are trimmed too.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

QString withoutLeadingBlanks(const QString& s)
{
    // Only leading spaces go; for example, "  Bob " becomes "Bob ".
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == u' ')
        ++i;
    return s.mid(i);
}

QString cleanCut(const QString& s, qsizetype width)
{
    // Tabs and line breaks become spaces before the cut, so the width counts the cleaned text.
    return MYOBExportClass::CleanExportText(s).left(width);
}

Decimal money(const Decimal& d)
{
    // Every queued amount passes through this, so derived sums such as inc-tax are sums of already
    // rounded parts.
    return d.rounded(2);
}

} // namespace

// A single MYOBExportFile serves every file: OpenExportFile creates into it and CloseExportFile
// commits it.
MYOBExportClass::MYOBExportClass() : m_file(std::make_unique<MYOBExportFile>()) {}

MYOBExportClass::~MYOBExportClass() = default;

// ------------------------------------------------------------------ life

void MYOBExportClass::Init(uint8_t autoImport)
{
    // Clearing here lets a reused object start with empty queues and card sets.
    FreeExportQueues();
    AUTOIMPORT = autoImport;
    UTIL = std::make_unique<UtilityClass>();
    UTIL->Init();
    const QString picture =
        UTIL->GetSetting(QStringLiteral("MYOB"), QStringLiteral("DateFormat"), QStringLiteral("@d05"));
    // A blank or all-space setting falls back to the same "@d05" used when the setting is absent.
    MYOBDateFormat = picture.trimmed().isEmpty() ? QStringLiteral("@d05") : picture.trimmed();
    // The count of replaced lines, summed over every file committed since Init; CloseExportFile
    // adds to it.
    m_replaced = 0;
}

void MYOBExportClass::Kill()
{
    FreeExportQueues();
    UTIL.reset();
}

// ------------------------------------------------------------------ queues

QString MYOBExportClass::CleanExportText(const QString& text)
{
    // Each tab, carriage return or line feed becomes one space, so the length is unchanged. Tabs
    // must go because writeLine separates cells with tabs, and line breaks because each record is
    // one line.
    QString out = text;
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

// Type 1 marks a header account and type 3 gives cheque privileges; any other type sets neither
// flag. Class and number are cut to 10 characters without cleaning.
Level MYOBExportClass::AddAccount(uint8_t type, const QString& accountClass, const QString& number, const QString& name)
{
    MYOBAccountEntry a;
    a.ACCOUNTCLASS = accountClass.left(10);
    a.ACCOUNTNUMBER = number.left(10);
    a.ACCOUNTNAME = cleanCut(name, 100);
    if (type == 1)
        a.HEADER = QStringLiteral("H");
    if (type == 3)
        a.CHEQUEPRIVILEGES = QStringLiteral("C");
    a.INACTIVEACCOUNT = QStringLiteral("N");
    a.CREATEBANKFILES = QStringLiteral("N");
    a.SELFBALANCINGTRANACTION = QStringLiteral("N");
    ACCOUNTQ.push_back(std::move(a));
    return Level::Done;
}

Level MYOBExportClass::AddCustomer(int32_t contactCode, const QString& name, const QString& street1,
                                   const QString& street2, const QString& city, const QString& state,
                                   const QString& postcode, const QString& phone1, const QString& phone2,
                                   const QString& phone3, const QString& fax, const QString& email,
                                   const QString& contactName, const QString& salutation, const QString& postal1,
                                   const QString& postal2, const QString& postalCity, const QString& postalState,
                                   const QString& postalPostcode)
{
    // A blank name adds no card but still reports Done, so callers do not treat it as a failure.
    if (name.trimmed().isEmpty())
        return Level::Done;
    MYOBCustomerEntry c;
    c.CUSTOMERNAME = CardName(name);
    // One card per record: a contact by its code, a payee by its name as
    // MYOB reads it (so "Telstra" and "TELSTRA" are one card), and a payee
    // whose name MYOB reads as a contact's is that contact's card. Two
    // contacts whose names meet once written are two cards, which
    // cardNameClashes() names.
    const QString given = clipped(name);
    // For example, "Telstra" and "TELSTRA " give the same key.
    const QString key = cardKey(name);
    // A contact counts as a duplicate only by its code, and a payee only by its key. So a later
    // payee whose key is already taken is dropped, while two contacts with one key both get cards.
    if (contactCode > 0 ? m_cardCodes.contains(contactCode) : m_cardKeys.contains(key))
        return Level::Done;
    // m_payeeKeys holds a key only while a payee card with that key sits in both m_cards and
    // CUSTOMERQ, so both finds below land on that card. Payee rows are the ones with an empty
    // CARDID.
    if (contactCode > 0 && m_payeeKeys.remove(key)) {
        // The payee's card becomes the contact's, with its number and address.
        const auto payee = std::find_if(m_cards.begin(), m_cards.end(),
                                        [&](const CardSource& s) { return s.code == 0 && s.key == key; });
        const QString written = payee->written;
        CUSTOMERQ.erase(std::find_if(CUSTOMERQ.begin(), CUSTOMERQ.end(), [&](const MYOBCustomerEntry& e) {
            return e.CUSTOMERNAME == written && e.CARDID.isEmpty();
        }));
        m_cards.erase(payee);
    }
    // Code 0 marks a payee. The name as given, the name as written and the key are kept for
    // cardNameClashes.
    m_cards.push_back({contactCode > 0 ? contactCode : 0, given, c.CUSTOMERNAME, key});
    m_cardKeys.insert(key);
    if (contactCode > 0)
        m_cardCodes.insert(contactCode);
    else
        m_payeeKeys.insert(key);
    // A code that fitsMYOBId rejects still gets a card id, written in plain digits instead of
    // through n06.
    if (contactCode > 0)
        c.CARDID = QStringLiteral("SC") + (fitsMYOBId(contactCode) ? n06(contactCode) : QString::number(contactCode));
    // ADDR[0] is the street address, which also carries phones, fax, email, contact and
    // salutation; ADDR[1] holds only the postal lines, city, state and postcode.
    MYOBCardAddress& street = c.ADDR[0];
    street.LINE1 = cleanCut(street1, 255);
    street.LINE2 = cleanCut(street2, 255);
    street.CITY = cleanCut(city, 100);
    street.STATE = cleanCut(state, 20);
    street.POSTCODE = cleanCut(postcode, 10);
    street.PHONE1 = cleanCut(phone1, 20);
    street.PHONE2 = cleanCut(phone2, 20);
    street.PHONE3 = cleanCut(phone3, 20);
    street.FAX = cleanCut(fax, 20);
    street.EMAIL = cleanCut(email, 50);
    street.CONTACTNAME = cleanCut(contactName, 100);
    street.SALUTATION = cleanCut(salutation, 100);
    MYOBCardAddress& postal = c.ADDR[1];
    postal.LINE1 = cleanCut(postal1, 255);
    postal.LINE2 = cleanCut(postal2, 255);
    postal.CITY = cleanCut(postalCity, 100);
    postal.STATE = cleanCut(postalState, 20);
    postal.POSTCODE = cleanCut(postalPostcode, 10);
    c.TERMPAYMENTISDUE = QStringLiteral("0");
    c.TERMDISCOUNTDAYS = QStringLiteral("1");
    c.TERMBALANCEDUEDAYS = QStringLiteral("30");
    c.TERMPERCENTDISCOUNT = QStringLiteral("0");
    c.TERMPERCENTMONTHLYCHARGE = QStringLiteral("0");
    // upper_bound inserts after any equal name, so CUSTOMERQ stays sorted by written name and
    // equal names keep their arrival order. WriteCustomerFile writes this order as it stands.
    const auto at = std::upper_bound(CUSTOMERQ.begin(), CUSTOMERQ.end(), c.CUSTOMERNAME,
                                     [](const QString& n, const MYOBCustomerEntry& e) { return n < e.CUSTOMERNAME; });
    CUSTOMERQ.insert(at, std::move(c));
    return Level::Done;
}

Level MYOBExportClass::AddInvoice(int32_t invoiceCode, int32_t invoiceDate, int32_t dueDate, uint8_t clear,
                                  uint8_t print, uint8_t taxable, const Decimal& amount, const QString& terms,
                                  const QString& /*accountName: MYOB takes the customer's own*/,
                                  const QString& customerName, const QString& invoiceClass, const QString& docNum,
                                  const QString& memo, const QString& firm)
{
    // The invoice number is "SM" plus n06 of the code, and AddReceiptItem builds the same string
    // to point at this invoice, so both refuse the same codes.
    if (!fitsMYOBId(invoiceCode))
        return Level::Failed;
    MYOBInvoiceEntry i;
    i.INVOICECODE = invoiceCode;
    i.INVOICENUMBER = QStringLiteral("SM") + n06(invoiceCode);
    i.INVOICEDATE = invoiceDate;
    i.DUEDATE = dueDate;
    i.TERMS = terms.left(20);
    // This is the same transform AddCustomer uses for the card name, so the invoice names a card
    // exactly as written.
    i.CUSTOMERNAME = CardName(customerName);
    i.INVOICECLASS = invoiceClass.left(20);
    i.AMOUNT = money(amount);
    i.DOCNUM = docNum.left(20);
    i.DESCRIPTION = cleanCut(memo, 255);
    i.CLEARINVOICE = clear;
    i.TOPRINT = print;
    i.CUSTOMERISTAXABLE = taxable;
    i.FIRM = cleanCut(firm, 255);
    // Only versions 1500 and 1600 get the already-printed mark.
    const int v = versionHundredths();
    if (v == 1500 || v == 1600)
        i.ALREADYPRINTED = QStringLiteral("P");
    i.TERMSPAYMENTDUE = QStringLiteral("0");
    i.TERMSDISCOUNTDAYS = QStringLiteral("1");
    i.TERMSBALANCEDUEDAYS = QStringLiteral("30");
    i.TERMSPERCENTDISCOUNT = QStringLiteral("0");
    i.TERMSPERCENTMONTHLYCHARGE = QStringLiteral("0");
    INVOICEQ.push_back(std::move(i));
    return Level::Done;
}

Level MYOBExportClass::AddInvoiceItem(int32_t invoiceCode, int32_t itemDate, uint8_t clear, const Decimal& gst,
                                      const Decimal& quantity, const Decimal& price, const QString& accountName,
                                      const QString& description, const QString& itemType,
                                      const QString& /*taxCode: the GST split decides it*/, const QString& taxRate)
{
    MYOBInvoiceItemEntry item;
    item.INVOICECODE = invoiceCode;
    item.ITEMDATE = itemDate;
    item.ACCOUNTNAME = cleanCut(accountName, 50);
    // Cleaned first, then leading spaces dropped, then cut, so the 255 counts the visible text.
    item.DESCRIPTION = withoutLeadingBlanks(CleanExportText(description)).left(255);
    item.CLEARITEM = clear;
    item.QUANTITY = money(quantity);
    item.ITEMTYPE = itemType.left(255);
    item.TAXRATE = taxRate.left(20);
    item.ACTIVITYID = QStringLiteral("ZARNActivity");

    // The GST an amount of price plus GST would carry at the MYOB rate: when
    // the item carries exactly that, all of it is taxable; otherwise only the
    // part that the GST stands for is, and the rest is free. A credit splits
    // the same way with both parts negative, so its GST stays on the invoice.
    const Decimal g = money(gst);
    const Decimal p = money(price);
    const Decimal::Exact whole = g + p;
    const Decimal::Exact factor = Decimal::Exact(1) + Decimal::Exact(MYOBTaxRate) / Decimal::Exact(100);
    const Decimal expected = (whole - whole / factor).rounded(2);
    if (g == expected) {
        item.TAXCODE = QStringLiteral("GST");
        item.AMOUNT = p;
        item.GSTAMOUNT = g;
        INVOICEITEMQ.push_back(std::move(item));
    } else if (!g.isZero()) {
        // The copy is taken before the tax fields are set, so the free line shares date, account,
        // quantity and description.
        MYOBInvoiceItemEntry free = item;
        item.TAXCODE = QStringLiteral("GST");
        item.AMOUNT = (g * Decimal(100) / MYOBTaxRate).rounded(2);
        item.GSTAMOUNT = g;
        free.TAXCODE = QStringLiteral("FRE");
        // The free part takes the remainder, so the two lines always add up to the rounded price
        // exactly.
        free.AMOUNT = p - item.AMOUNT;
        free.GSTAMOUNT = Decimal(0, 2);
        INVOICEITEMQ.push_back(std::move(item));
        INVOICEITEMQ.push_back(std::move(free));
    } else {
        // With no GST the whole price is tax-free.
        item.TAXCODE = QStringLiteral("FRE");
        item.AMOUNT = p;
        item.GSTAMOUNT = Decimal(0, 2);
        INVOICEITEMQ.push_back(std::move(item));
    }
    return Level::Done;
}

Level MYOBExportClass::AddReceipt(int32_t receiptCode, int32_t date, const QString& customerName, const QString& memo,
                                  const QString& paymentMethod, const QString& accountClass,
                                  const QString& accountNumber, const QString& accountName)
{
    if (!fitsMYOBId(receiptCode))
        return Level::Failed;
    MYOBReceiptEntry r;
    r.RECEIPTCODE = receiptCode;
    // CardName matches the transform used for the card, so the receipt names the customer's card
    // as written.
    r.FIRM = CardName(customerName);
    r.RECEIPTID = QStringLiteral("SR") + n06(receiptCode);
    r.RECEIPTDATE = date;
    r.MEMO = cleanCut(memo, 255);
    r.PAYMENTMETHOD = paymentMethod.left(10);
    r.ACCOUNTNUMBER = accountNumber.left(10);
    r.ACCOUNTNAME = cleanCut(accountName, 100);
    r.ACCOUNTCLASS = accountClass.left(10);
    RECEIPTQ.push_back(std::move(r));
    return Level::Done;
}

Level MYOBExportClass::AddReceiptItem(int32_t receiptCode, int32_t invoiceCode, int32_t invoiceDate,
                                      const Decimal& amount)
{
    if (!fitsMYOBId(invoiceCode))
        return Level::Failed;
    // The invoice number is rebuilt the same way AddInvoice builds it, which is how a receipt line
    // finds its invoice.
    RECEIPTITEMQ.push_back({.RECEIPTCODE = receiptCode,
                            .INVOICENUMBER = QStringLiteral("SM") + n06(invoiceCode),
                            .INVOICEDATE = invoiceDate,
                            .AMOUNT = money(amount)});
    return Level::Done;
}

Level MYOBExportClass::AddExpense(int32_t code, int32_t chequeNo, int32_t date, const QString& payee,
                                  const QString& memo, const Decimal& gst, const Decimal& amount)
{
    // With a cheque number, that number must not exceed MaxChequeNo and is written as it stands.
    // Without one (zero or negative), the code must fit and the id becomes "SX" plus n06 of the
    // code.
    if (chequeNo > 0 ? chequeNo > MaxChequeNo : !fitsMYOBId(code))
        return Level::Failed;
    MYOBExpenseEntry e;
    e.EXPENSECODE = code;
    e.CHEQUENO = chequeNo > 0 ? QString::number(chequeNo) : QStringLiteral("SX") + n06(code);
    e.DATE = date;
    e.INCLUSIVE = QStringLiteral("X");
    e.LASTNAME = CardName(payee);
    e.MEMO = cleanCut(memo, 255);
    e.EXTAXAMOUNT = money(amount);
    // The sum of the two rounded parts; for example, 100.004 and 10.004 give 110.00.
    e.INCTAXAMOUNT = money(amount) + money(gst);
    e.NONGSTAMOUNT = money(amount);
    e.TAXAMOUNT = money(gst);
    EXPENSEQ.push_back(std::move(e));
    return Level::Done;
}

Level MYOBExportClass::AddExpenseItem(int32_t code, uint8_t bankLine, const Decimal& gst, const Decimal& amount,
                                      const QString& accountClass, const QString& number, const QString& name)
{
    // bankLine is stored as DEBIT, and sortMoneyItems puts the line with a non-zero DEBIT first
    // within its code.
    EXPENSEITEMQ.push_back({.CODE = code,
                            .ACCOUNTCLASS = accountClass.left(10),
                            .ACCOUNTNUMBER = number.left(10),
                            .ACCOUNTNAME = cleanCut(name, 255),
                            .AMOUNT = money(amount),
                            .TAXAMOUNT = money(gst),
                            .DEBIT = bankLine});
    return Level::Done;
}

Level MYOBExportClass::AddIncome(int32_t code, int32_t date, const QString& payee, const QString& memo,
                                 const Decimal& gst, const Decimal& amount)
{
    if (!fitsMYOBId(code))
        return Level::Failed;
    MYOBIncomeEntry i;
    i.INCOMECODE = code;
    // Income ids use "SI" where expenses use "SX", so the two kinds never share an id.
    i.INCOMEID = QStringLiteral("SI") + n06(code);
    i.DATE = date;
    i.LASTNAME = CardName(payee);
    i.MEMO = cleanCut(memo, 255);
    i.INCLUSIVE = QStringLiteral("X");
    i.EXTAXAMOUNT = money(amount);
    i.INCTAXAMOUNT = money(amount) + money(gst);
    i.NONGSTAMOUNT = money(amount);
    i.TAXAMOUNT = money(gst);
    INCOMEQ.push_back(std::move(i));
    return Level::Done;
}

Level MYOBExportClass::AddIncomeItem(int32_t code, uint8_t bankLine, const Decimal& gst, const Decimal& amount,
                                     const QString& accountClass, const QString& number, const QString& name)
{
    INCOMEITEMQ.push_back({.CODE = code,
                           .ACCOUNTCLASS = accountClass.left(10),
                           .ACCOUNTNUMBER = number.left(10),
                           .ACCOUNTNAME = cleanCut(name, 255),
                           .AMOUNT = money(amount),
                           .TAXAMOUNT = money(gst),
                           .DEBIT = bankLine});
    return Level::Done;
}

Level MYOBExportClass::AddGeneralJournal(int32_t journalId, int32_t date, const QString& memo,
                                         const QString& gstReporting)
{
    if (!fitsMYOBId(journalId))
        return Level::Failed;
    MYOBGeneralJournalEntry j;
    j.JOURNALCODE = journalId;
    // This id fills the Journal Number column of every line of the entry.
    j.GJID = QStringLiteral("SG") + n06(journalId);
    j.DATE = date;
    j.MEMO = cleanCut(memo, 255);
    j.GSTREPORTING = gstReporting.left(10);
    GENERALJOURNALQ.push_back(std::move(j));
    return Level::Done;
}

// A debit fills the debit pair and zeroes the credit pair, and a credit does the reverse, with its
// GST negated. For example, a credit of 100 with tax 10 gives credit ex-tax 100.00, credit inc-tax
// 110.00 and GST -10.00.
Level MYOBExportClass::AddGeneralJournalItem(int32_t journalId, uint8_t debit, const Decimal& tax,
                                             const Decimal& amount, const QString& accountClass, const QString& number)
{
    const Decimal t = money(tax);
    const Decimal a = money(amount);
    const Decimal zero(0, 2);
    MYOBGeneralJournalItemEntry item;
    item.JOURNALCODE = journalId;
    item.ACCOUNTCLASS = accountClass.left(10);
    item.ACCOUNTNUMBER = number.left(10);
    item.ISDEBIT = debit ? 1 : 0;
    item.DEBITEXTAXAMOUNT = debit ? a : zero;
    item.DEBITINCTAXAMOUNT = debit ? a + t : zero;
    item.CREDITEXTAXAMOUNT = debit ? zero : a;
    item.CREDITINCTAXAMOUNT = debit ? zero : a + t;
    item.GSTAMOUNT = debit ? t : -t;
    // The GST code is set only for positive rounded tax; zero or negative tax leaves it empty.
    if (t.sign() > 0)
        item.TAXCODE = QStringLiteral("GST");
    GENERALJOURNALITEMQ.push_back(std::move(item));
    return Level::Done;
}

QString MYOBExportClass::cardNameAsMYOBSees(const QString& written)
{
    // Trailing spaces go and inner whitespace runs collapse to one space. The result of
    // toWindows1252 is then read back as Latin-1, and keys and clash messages compare that form.
    return QString::fromLatin1(toWindows1252(clipped(written).simplified(), nullptr));
}

QString MYOBExportClass::CardName(const QString& name)
{
    // Trailing spaces survive here; clipped removes them when the value is written or keyed.
    return withoutLeadingBlanks(CleanExportText(name)).left(50);
}

QString MYOBExportClass::cardKey(const QString& name)
{
    // Case folding comes before the MYOB reading, so names that differ only in case share a key.
    return cardNameAsMYOBSees(CardName(name).toCaseFolded());
}

// When keys is given, each clashing key is added to it as well as being reported in the text.
QStringList MYOBExportClass::cardNameClashes(QSet<QString>* keys) const
{
    // In the order of the file, as the queue keeps its cards.
    std::vector<const CardSource*> cards;
    for (const CardSource& s : m_cards)
        cards.push_back(&s);
    // The stable sort keeps arrival order among equal written names, the same order CUSTOMERQ
    // uses, so first is the card that appears first in the file.
    std::stable_sort(cards.begin(), cards.end(),
                     [](const CardSource* a, const CardSource* b) { return a->written < b->written; });
    // Each name as its card shows it (a tab or a line break in it is a space),
    // whole, so the user can find the record.
    const auto named = [](const CardSource& s) -> QString {
        return u'"' + clipped(withoutLeadingBlanks(CleanExportText(s.name))) + u'"'
               + (s.code == 0 ? QStringLiteral(" (a payee)")
                              : QStringLiteral(" (card SC")
                                    + (fitsMYOBId(s.code) ? n06(s.code) : QString::number(s.code)) + u')');
    };
    // MYOB finds a card by its name without regard to case.
    QStringList clashes;
    QHash<QString, const CardSource*> byName;
    for (const CardSource* s : cards) {
        // The first card seen with a key is remembered, and each later card with that key adds a
        // message pairing it with the first. Three cards with one key therefore give two messages.
        if (const CardSource* first = byName.value(s->key)) {
            if (keys)
                keys->insert(s->key);
            clashes << named(*first) + QStringLiteral(" and ") + named(*s) + QStringLiteral(" would both be \"")
                           + cardNameAsMYOBSees(first->written) + u'"';
        } else {
            byName.insert(s->key, s);
        }
    }
    return clashes;
}

int32_t MYOBExportClass::CountExportEntries(int32_t kind) const
{
    switch (kind) {
    // Counts are entries only; items are never counted, and an unknown kind gives 0.
    case MYOBKind::Customers: return static_cast<int32_t>(CUSTOMERQ.size());
    case MYOBKind::Invoices: return static_cast<int32_t>(INVOICEQ.size());
    case MYOBKind::Receipts: return static_cast<int32_t>(RECEIPTQ.size());
    case MYOBKind::SpendMoney: return static_cast<int32_t>(EXPENSEQ.size());
    case MYOBKind::ReceiveMoney: return static_cast<int32_t>(INCOMEQ.size());
    case MYOBKind::GeneralJournal: return static_cast<int32_t>(GENERALJOURNALQ.size());
    case MYOBKind::Accounts: return static_cast<int32_t>(ACCOUNTQ.size());
    default: return 0;
    }
}

void MYOBExportClass::FreeExportQueues()
{
    ACCOUNTQ.clear();
    CUSTOMERQ.clear();
    // The card sets are cleared with the queues so that duplicate checks start over.
    m_cards.clear();
    m_cardCodes.clear();
    m_cardKeys.clear();
    m_payeeKeys.clear();
    INVOICEQ.clear();
    INVOICEITEMQ.clear();
    RECEIPTQ.clear();
    RECEIPTITEMQ.clear();
    EXPENSEQ.clear();
    EXPENSEITEMQ.clear();
    INCOMEQ.clear();
    INCOMEITEMQ.clear();
    GENERALJOURNALQ.clear();
    GENERALJOURNALITEMQ.clear();
}

// ------------------------------------------------------------------ files

Level MYOBExportClass::OpenExportFile(const QString& typeCode, uint8_t perKind)
{
    // Calls act only when perKind agrees with MULTIFILE. In single-file mode only WriteFiles'
    // perKind 0 call opens a file; in per-kind mode only each writer's call does.
    if ((perKind != 0) != (MULTIFILE != 0))
        return Level::Done;
    // Upper-casing and removing spaces lets "Acc" match "ACC". An empty or unknown code leaves
    // m_fileName as it was, and only an empty m_fileName is refused.
    QString code = typeCode.toUpper();
    code.remove(u' ');
    static const std::pair<const char*, const char*> kNames[] = {{"ACC", "ACCOUNT.TXT"},    {"INV", "TBSALE.TXT"},
                                                                 {"REC", "RECEIVEPAY.TXT"}, {"CST", "CUSTCARD.TXT"},
                                                                 {"EXP", "SPENDMONEY.TXT"}, {"INC", "RECEIVEMONEY.TXT"},
                                                                 {"GJ", "GENERAL.TXT"}};
    for (const auto& [c, name] : kNames)
        if (code == QLatin1String(c))
            m_fileName = QLatin1String(name);
    const QString folder = clipped(EXPORTFILENAME);
    QString error;
    if (m_fileName.isEmpty()) {
        showMessage(QString(), QStringLiteral("Unable to create ") + folder + QStringLiteral(" : no file name"));
        return Level::Failed;
    }
    // During a post, the name passes through stagedName so the file is created staged; post.place
    // puts the new files into the folder later.
    if (!m_file->create(folder, m_post ? m_post->stagedName(m_fileName) : m_fileName, &error)) {
        showMessage(QString(), QStringLiteral("Unable to create ") + QDir(folder).filePath(m_fileName)
                                   + QStringLiteral(" : ") + error);
        return Level::Failed;
    }
    return Level::Done;
}

Level MYOBExportClass::CloseExportFile(uint8_t perKind)
{
    // The same mode rule as opening applies, and a file that is not open has nothing to commit.
    if ((perKind != 0) != (MULTIFILE != 0) || !m_file->isOpen())
        return Level::Done;
    // The count is read before commit and added to m_replaced only when the commit succeeds.
    const int replaced = m_file->replaced();
    QString error;
    if (!m_file->commit(&error)) {
        showMessage(QString(), QStringLiteral("Unable to write ") + shownPath() + QStringLiteral(" : ") + error);
        // A failed commit discards the file so it is not left open for the next kind.
        m_file->discard();
        return Level::Failed;
    }
    m_replaced += replaced;
    return Level::Done;
}

Level MYOBExportClass::ExportAll(const QString& folder, int32_t kinds, uint8_t oneFilePerKind)
{
    MYOBPostFolder post;
    QString error;
    MYOBRecovery recovered;
    // begin claims the folder. Busy and Left name the station that holds it, while Refused and
    // Failed report the error text.
    switch (post.begin(clipped(folder), thisStation(), QString(), {}, {}, &error, &recovered)) {
    case MYOBPostFolder::Result::Ready: break;
    case MYOBPostFolder::Result::Busy:
    case MYOBPostFolder::Result::Left:
        showMessage(QStringLiteral("Post to MYOB"), busyText(folder, recovered.station));
        return Level::Failed;
    case MYOBPostFolder::Result::Refused:
    case MYOBPostFolder::Result::Failed:
        showMessage(QString(), QStringLiteral("Unable to open ") + clipped(folder) + QStringLiteral(" : ") + error);
        return Level::Failed;
    }
    if (WriteFiles(post, kinds, oneFilePerKind) != Level::Done)
        return Level::Failed;
    if (!post.place({}, 0, &error)) {
        showMessage(QString(), QStringLiteral("Unable to put the new files into ") + clipped(folder)
                                   + QStringLiteral(" : ") + error);
        return Level::Failed;
    }
    // keep runs only after place has succeeded.
    post.keep();
    return Level::Done;
}

QString MYOBExportClass::busyText(const QString& folder, const QString& station)
{
    // An empty station name becomes "Another station", and the "|" splits the message into its
    // lines.
    return (station.isEmpty() ? QStringLiteral("Another station") : station) + QStringLiteral(" is posting to MYOB in ")
           + clipped(folder) + QStringLiteral(".|Try again when that post has finished.");
}

Level MYOBExportClass::WriteFiles(MYOBPostFolder& post, int32_t kinds, uint8_t oneFilePerKind)
{
    // These fields steer OpenExportFile, CloseExportFile and shownPath for the whole run.
    EXPORTFILENAME = post.folder();
    MULTIFILE = oneFilePerKind;
    m_post = &post;
    // The destructor clears m_post on every return, so an open outside a post uses the plain file
    // name.
    const struct Restore {
        MYOBPostFolder*& post;
        ~Restore() { post = nullptr; }
    } restore{m_post};
    // In per-kind mode this and the close below do nothing; in single-file mode they frame every
    // kind.
    if (OpenExportFile(QString(), 0) != Level::Done)
        return Level::Failed;
    bool failed = false;
    const std::pair<int32_t, Level (MYOBExportClass::*)()> writers[] =
        {{MYOBKind::Accounts, &MYOBExportClass::WriteAccountFile},
         {MYOBKind::Customers, &MYOBExportClass::WriteCustomerFile},
         {MYOBKind::Invoices, &MYOBExportClass::WriteInvoiceFile},
         {MYOBKind::Receipts, &MYOBExportClass::WriteReceiptFile},
         {MYOBKind::SpendMoney, &MYOBExportClass::WriteSpendMoneyFile},
         {MYOBKind::ReceiveMoney, &MYOBExportClass::WriteReceiveMoneyFile},
         {MYOBKind::GeneralJournal, &MYOBExportClass::WriteGeneralJournalFile}};
    // Writers run in this fixed order whatever the bits are. A failure does not stop later kinds,
    // but it marks the post for undo. afterStep gets the file name after each kind that succeeds.
    for (const auto& [kind, writer] : writers) {
        if (!(kinds & kind))
            continue;
        if ((this->*writer)() != Level::Done)
            failed = true;
        else if (afterStep)
            afterStep(m_fileName);
    }
    if (CloseExportFile(0) != Level::Done)
        failed = true;
    // A failed post leaves the folder as the last post left it.
    if (failed) {
        QString error;
        post.undo(&error);
        return Level::Failed;
    }
    return Level::Done;
}

// The header is written only when AUTOIMPORT is 0. In single-file mode a failed file stays open
// for WriteFiles' close, and the post is undone afterwards.
Level MYOBExportClass::writeFile(const QString& typeCode, Level (MYOBExportClass::*header)(),
                                 const std::function<Level()>& body)
{
    if (OpenExportFile(typeCode, 1) != Level::Done)
        return Level::Failed;
    if ((AUTOIMPORT == 0 && (this->*header)() != Level::Done) || body() != Level::Done) {
        if (MULTIFILE != 0)
            m_file->discard();
        return Level::Failed;
    }
    return CloseExportFile(1);
}

template <class Header, class Item, class StartFn, class ItemFn, class EndFn>
Level MYOBExportClass::writeEntries(const std::vector<Header>& headers, const std::vector<Item>& items,
                                    int32_t Header::*headerCode, int32_t Item::*itemCode, StartFn start, ItemFn item,
                                    EndFn end)
{
    // Items must already be sorted by code. partition_point binary-searches for the first item
    // whose code is not below the entry's. An entry with no items still gets its start and end,
    // and items whose code matches no entry are never written.
    for (const Header& h : headers) {
        if ((this->*start)(h) != Level::Done)
            return Level::Failed;
        // The items are sorted by their code first, so an entry's items stand together.
        auto it = std::partition_point(items.begin(), items.end(),
                                       [&](const Item& i) { return i.*itemCode < h.*headerCode; });
        for (; it != items.end() && (*it).*itemCode == h.*headerCode; ++it)
            if ((this->*item)(h, *it) != Level::Done)
                return Level::Failed;
        if ((this->*end)(h) != Level::Done)
            return Level::Failed;
    }
    return Level::Done;
}

Level MYOBExportClass::WriteAccountFile()
{
    // Class and number compare as strings, so number "10" sorts before "2".
    std::stable_sort(ACCOUNTQ.begin(), ACCOUNTQ.end(), [](const MYOBAccountEntry& a, const MYOBAccountEntry& b) {
        return std::tie(a.ACCOUNTCLASS, a.ACCOUNTNUMBER) < std::tie(b.ACCOUNTCLASS, b.ACCOUNTNUMBER);
    });
    return writeFile(QStringLiteral("Acc"), &MYOBExportClass::WriteAccountHeader, [this] {
        for (const MYOBAccountEntry& a : ACCOUNTQ)
            if (WriteAccount(a) != Level::Done)
                return Level::Failed;
        return Level::Done;
    });
}

Level MYOBExportClass::WriteCustomerFile()
{
    return writeFile(QStringLiteral("Cst"), &MYOBExportClass::WriteCustomerHeader, [this] {
        for (const MYOBCustomerEntry& c : CUSTOMERQ)
            if (WriteCustomer(c) != Level::Done)
                return Level::Failed;
        return Level::Done;
    });
}

Level MYOBExportClass::WriteInvoiceFile()
{
    // The stable sort keeps queue order within a date, so a split item's GST line stays before its
    // FRE line.
    std::stable_sort(INVOICEITEMQ.begin(), INVOICEITEMQ.end(),
                     [](const MYOBInvoiceItemEntry& a, const MYOBInvoiceItemEntry& b) {
                         return std::tie(a.INVOICECODE, a.ITEMDATE) < std::tie(b.INVOICECODE, b.ITEMDATE);
                     });
    return writeFile(QStringLiteral("Inv"), &MYOBExportClass::WriteInvoiceHeader, [this] {
        return writeEntries(INVOICEQ, INVOICEITEMQ, &MYOBInvoiceEntry::INVOICECODE, &MYOBInvoiceItemEntry::INVOICECODE,
                            &MYOBExportClass::StartInvoice, &MYOBExportClass::WriteInvoiceItem,
                            &MYOBExportClass::EndInvoice);
    });
}

Level MYOBExportClass::WriteReceiptFile()
{
    std::stable_sort(RECEIPTITEMQ.begin(), RECEIPTITEMQ.end(),
                     [](const MYOBReceiptItemEntry& a, const MYOBReceiptItemEntry& b) {
                         // Sorting by receipt code brings each receipt's lines together for
                         // writeEntries; ordering by invoice number within a receipt fixes the
                         // line order.
                         return std::tie(a.RECEIPTCODE, a.INVOICENUMBER) < std::tie(b.RECEIPTCODE, b.INVOICENUMBER);
                     });
    return writeFile(QStringLiteral("Rec"), &MYOBExportClass::WriteReceiptHeader, [this] {
        return writeEntries(RECEIPTQ, RECEIPTITEMQ, &MYOBReceiptEntry::RECEIPTCODE, &MYOBReceiptItemEntry::RECEIPTCODE,
                            &MYOBExportClass::StartReceipt, &MYOBExportClass::WriteReceiptItem,
                            &MYOBExportClass::EndReceipt);
    });
}

namespace {
// The bank line (DEBIT 1) before the allocation line.
void sortMoneyItems(std::vector<MYOBMoneyItemEntry>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const MYOBMoneyItemEntry& a, const MYOBMoneyItemEntry& b) {
        if (a.CODE != b.CODE)
            return a.CODE < b.CODE;
        // Within a code, the line with a non-zero DEBIT sorts first; the stable sort keeps the
        // rest in queue order.
        return (a.DEBIT != 0) > (b.DEBIT != 0);
    });
}
} // namespace

Level MYOBExportClass::WriteSpendMoneyFile()
{
    sortMoneyItems(EXPENSEITEMQ);
    return writeFile(QStringLiteral("Exp"), &MYOBExportClass::WriteSpendMoneyHeader, [this] {
        return writeEntries(EXPENSEQ, EXPENSEITEMQ, &MYOBExpenseEntry::EXPENSECODE, &MYOBMoneyItemEntry::CODE,
                            &MYOBExportClass::StartSpendMoney, &MYOBExportClass::WriteSpendMoneyItem,
                            &MYOBExportClass::EndSpendMoney);
    });
}

Level MYOBExportClass::WriteReceiveMoneyFile()
{
    sortMoneyItems(INCOMEITEMQ);
    return writeFile(QStringLiteral("Inc"), &MYOBExportClass::WriteReceiveMoneyHeader, [this] {
        return writeEntries(INCOMEQ, INCOMEITEMQ, &MYOBIncomeEntry::INCOMECODE, &MYOBMoneyItemEntry::CODE,
                            &MYOBExportClass::StartReceiveMoney, &MYOBExportClass::WriteReceiveMoneyItem,
                            &MYOBExportClass::EndReceiveMoney);
    });
}

Level MYOBExportClass::WriteGeneralJournalFile()
{
    // Within a journal the debit lines come first, as GENERAL.TXT lists them.
    std::stable_sort(GENERALJOURNALITEMQ.begin(), GENERALJOURNALITEMQ.end(),
                     [](const MYOBGeneralJournalItemEntry& a, const MYOBGeneralJournalItemEntry& b) {
                         if (a.JOURNALCODE != b.JOURNALCODE)
                             return a.JOURNALCODE < b.JOURNALCODE;
                         return a.ISDEBIT > b.ISDEBIT;
                     });
    return writeFile(QStringLiteral("GJ"), &MYOBExportClass::WriteGeneralJournalHeader, [this] {
        return writeEntries(GENERALJOURNALQ, GENERALJOURNALITEMQ, &MYOBGeneralJournalEntry::JOURNALCODE,
                            &MYOBGeneralJournalItemEntry::JOURNALCODE, &MYOBExportClass::StartGeneralJournal,
                            &MYOBExportClass::WriteGeneralJournalItem, &MYOBExportClass::EndGeneralJournal);
    });
}

// ------------------------------------------------------------------ lines and values

Level MYOBExportClass::writeLine(const QStringList& values)
{
    // Each cell is cleaned and trimmed, then the joined line is trimmed again, so trailing empty
    // cells vanish. For example, {"A", "", ""} becomes "A\t\t" and then "A".
    QStringList cells;
    cells.reserve(values.size());
    for (const QString& v : values)
        cells.append(clipped(CleanExportText(v)));
    QString error;
    if (!m_file->append(clipped(cells.join(u'\t')), &error)) {
        showMessage(QString(), QStringLiteral("Unable to write ") + shownPath() + QStringLiteral(" : ") + error);
        return Level::Failed;
    }
    return Level::Done;
}

QString MYOBExportClass::shownPath() const
{
    return QDir(clipped(EXPORTFILENAME)).filePath(m_fileName);
}

Level MYOBExportClass::writeEmptyLine()
{
    // No cells give an empty line, which ends an entry in these files.
    return writeLine({});
}

int MYOBExportClass::versionHundredths() const
{
    int64_t units = 0;
    // A version that is unreadable, negative or above 1000000 hundredths gives -1, which no
    // version table lists.
    if (!VERSION.unitsAt(2, units) || units < 0 || units > 1000000)
        return -1;
    return static_cast<int>(units);
}

Level MYOBExportClass::invalidVersion(const QString& title) const
{
    showMessage(title, QStringLiteral("Invalid version ") + plain(VERSION));
    return Level::Failed;
}

std::optional<QString> MYOBExportClass::myobAccountNumber(const QString& accountClass, const QString& number)
{
    const QString cls = clipped(accountClass);
    QString result;
    // Classes 1 to 4 prefix the number with their own digit, and class 5 is written with 6; for
    // example, class "5" with number "100" gives "6100". The result is cut to 10 characters.
    if (cls == u"1" || cls == u"2" || cls == u"3" || cls == u"4")
        result = cls + clipped(number);
    else if (cls == u"5")
        result = QStringLiteral("6") + clipped(number);
    else {
        // The class in the message is padded or cut to exactly 10 characters.
        showMessage(QString(), QStringLiteral("Invalid Account Class ") + accountClass.leftJustified(10, u' ', true));
        return std::nullopt;
    }
    return result.left(10);
}

QString MYOBExportClass::formatDate(int32_t date) const
{
    // MYOBDateFormat comes from Init, so dates written before Init use whatever the field held.
    return clipped(Picture(MYOBDateFormat).format(static_cast<int64_t>(date)));
}

std::optional<QString> MYOBExportClass::amount12(const Decimal& value, bool blankWhenZero, const QString& title,
                                                 const QString& entry)
{
    static const Picture kAmount(u"n-12.2");
    static const Picture kAmountBlank(u"n-12.2b");
    const QString text = (blankWhenZero ? kAmountBlank : kAmount).format(value);
    // A '#' in the text means the value did not fit the 12-character picture.
    if (text.contains(u'#')) {
        showMessage(title, entry + QStringLiteral(": the amount ") + plain(value)
                               + QStringLiteral(" is too large for MYOB's 12-character amount column.|"
                                                "The file has not been written."));
        return std::nullopt;
    }
    return text;
}

QString MYOBExportClass::plain(const Decimal& value)
{
    // Trailing zeros and a bare point are removed, so "12.50" shows as "12.5" and "3.00" as "3". A
    // text left as "-0" is shown as "0".
    QString text = value.rounded(2).toText();
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}

QString MYOBExportClass::n06(int32_t code)
{
    static const Picture kSixDigits(u"n06");
    return kSixDigits.format(static_cast<int64_t>(code));
}

} // namespace zarn
