/*
 * Fills a bound data file with its default records: accounts, e-mail templates, packs and their
 * items, lookups, text notes, the settings record, the version record and label templates. Each
 * public Add…Records function runs its inserts through inTransaction on the caller's ThreadContext
 * and returns the first failing Status, so commit is reached only when every insert of that step
 * went through. Every record begins as the table's primed new record and is then filled from a
 * constant table in the anonymous namespace. Because add counts a duplicate as success, running a
 * step on a file that already holds some of its records still answers ok.
 */
#include "datafile/DefaultRecords.h"

#include <optional>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Emails.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/KitItem.h"
#include "dictionary/tables/LabelTemplate.h"
#include "dictionary/tables/Lookups.h"
#include "dictionary/tables/TextNote.h"
#include "dictionary/tables/Version.h"

namespace zarn {

namespace {

// Each default record starts from the declaration's own new record, so a
// field the list below leaves out has the value a new record has.
template <class T>
Status add(ThreadContext& ctx, T rec)
{
    // Any status other than Duplicate, failures included, is handed back as it is. A duplicate
    // counts as success, which lets a step run over records that are already there.
    const Status s = ctx.file<T>().insert(rec);
    return s.code == Status::Code::Duplicate ? Status::ok() : s;
}

// Runs a step in one transaction of its own, or inside the caller's.
template <class Step>
Status inTransaction(ThreadContext& ctx, Step step)
{
    // A transaction that could not be begun hands back its own status, and the step is never run.
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    // On the first failure the step's status is returned before commit is reached.
    if (Status s = step(); !s)
        return s;
    return tx.commit();
}

// A row of kAccounts. code is the account's own code and parent is the code of the account above
// it, 0 for the five top-level accounts. accountClass matches the top-level account of the branch:
// 1 Assets, 2 Liabilities, 3 Equity, 4 Income, 5 Expenses.
struct AccountRow {
    int32_t code;
    int32_t parent;
    int accountClass;
    int number;
    uint8_t type;
    const char* name;
};

// Rows are inserted in this order. Some children come before their parent (code 18 names parent
// 92), so nothing here relies on a parent being added first. defaultSystemRecord refers to
// accounts by these codes.
const AccountRow kAccounts[] = {
    {1, 0, 1, 0, 1, "Assets"},
    {2, 1, 1, 1000, 1, "Current assets"},
    {4, 2, 1, 1100, 3, "General Cheque Account"},
    {5, 1, 1, 2000, 1, "Non Current Assets"},
    {9, 2, 1, 1200, 2, "Accounts Receivable"},
    {10, 0, 2, 0, 1, "Liabilities"},
    {11, 0, 3, 0, 1, "Equity"},
    {12, 0, 4, 0, 1, "Income"},
    {13, 0, 5, 0, 1, "Expenses"},
    {14, 12, 4, 1000, 2, "Consultancy Income"},
    {15, 12, 4, 2000, 2, "Interest Income"},
    {16, 12, 4, 4000, 2, "Other Income"},
    {18, 92, 5, 1700, 2, "Bank Charges"},
    {19, 13, 5, 3000, 1, "Computers"},
    {20, 13, 5, 4000, 1, "Education"},
    {21, 91, 5, 8300, 2, "Insurance"},
    {22, 91, 5, 8200, 2, "Floor Fees"},
    {23, 91, 5, 8400, 1, "Stationery"},
    {30, 91, 5, 8100, 2, "Telephone"},
    {31, 11, 3, 1000, 2, "Issued Capital"},
    {32, 11, 3, 2000, 2, "Retained Earnings"},
    {33, 11, 3, 3000, 2, "Current Earnings"},
    {34, 11, 3, 9999, 2, "Historical Balancing Account"},
    {35, 10, 2, 1000, 1, "Current Liabilities"},
    {36, 10, 2, 2000, 1, "Non-Current Liabilities"},
    {37, 35, 2, 1100, 2, "Trade Creditors"},
    {43, 35, 2, 1300, 1, "Credit Cards"},
    {44, 43, 2, 1310, 3, "Visa Card"},
    {45, 43, 2, 1320, 3, "American Express"},
    {47, 35, 2, 1400, 2, "GST Payable"},
    {48, 13, 5, 7000, 2, "Disbursements"},
    {49, 5, 1, 2100, 2, "Library"},
    {50, 92, 5, 1800, 2, "Bad Debts"},
    {52, 36, 2, 2100, 2, "Loan Account"},
    {53, 35, 2, 1200, 2, "Petty Cash"},
    {54, 19, 5, 3100, 2, "Computer expenses"},
    {56, 92, 5, 1300, 2, "Clothing"},
    {58, 23, 5, 8410, 2, "Office Supplies"},
    {59, 23, 5, 8420, 2, "Outside copying and searches"},
    {60, 20, 5, 4100, 2, "Education fees"},
    {61, 92, 5, 1100, 2, "Meals"},
    {62, 20, 5, 4300, 2, "Bar Assoc Fees"},
    {63, 13, 5, 6000, 2, "Travel"},
    {64, 5, 1, 2200, 2, "Hardware"},
    {65, 20, 5, 4400, 2, "Books"},
    {69, 93, 2, 4100, 2, "Accumulated depreciation - Library"},
    {70, 93, 2, 4400, 2, "Accumulated depreciation  - Clothing"},
    {72, 90, 5, 9100, 2, "Depreciation expense - Library"},
    {73, 90, 5, 9400, 2, "Depreciation expense - Clothing"},
    {74, 5, 1, 2400, 2, "Clothing"},
    {75, 92, 5, 1400, 2, "Donations"},
    {76, 92, 5, 1600, 2, "Gifts"},
    {77, 12, 4, 3000, 2, "Dividend income"},
    {78, 13, 5, 2000, 2, "Devilling"},
    {79, 91, 5, 8600, 2, "Accountancy Fees"},
    {80, 5, 1, 2500, 2, "Dictaphone"},
    {81, 92, 5, 1200, 2, "Contract Typing"},
    {82, 5, 1, 2600, 2, "Printer"},
    {83, 5, 1, 2300, 2, "Software"},
    {84, 90, 5, 9200, 2, "Depreciation expense - Hardware"},
    {85, 90, 5, 9300, 2, "Depreciation expense - Software"},
    {86, 93, 2, 4200, 2, "Accumulated Depreciation - Hardware"},
    {87, 93, 2, 4300, 2, "Accumulated Depreciation - Software"},
    {88, 13, 5, 5000, 2, "Library"},
    {89, 91, 5, 8500, 2, "Cleaning"},
    {90, 13, 5, 9000, 1, "Depreciation Expense"},
    {91, 13, 5, 8000, 1, "Office Running Expenses"},
    {92, 13, 5, 1000, 1, "Miscellaneous Expenses"},
    {93, 10, 2, 4000, 1, "Accumulated Depreciation"},
};

// The line break used between the lines of the plain e-mail template and of the label templates.
QString crlf()
{
    return QStringLiteral("\r\n");
}

// The letter of the cover e-mails around the sentence of each.
QString coverLetter(const QString& sentence)
{
    // In this HTML the field tags are escaped as &lt;i:…&gt;, so they show up as <i:…> text in the
    // letter. The plain template writes them bare.
    return QStringLiteral("&lt;i:today&gt;<br><br><br><br>&lt;i:m-cfor&gt;<br>&lt;i:f-fn&gt;<br>&lt;i:f-addr1&gt;<br>"
                          "&lt;i:f-addr2&gt;<br>&lt;i:f-sub&gt; &lt;i:f-state&gt; &lt;i:f-pc&gt;<br><br>"
                          "Ref: &lt;i:m-ref&gt;<br><br>Dear &lt;i:m-csal&gt;,<br><br>Re: &lt;i:m-mat&gt;<br><br>")
           + sentence
           + QStringLiteral("<br><br>Thank you for your continuing instructions.<br><br><br>Yours sincerely"
                            "<br><br><br><br><br>&lt;i:s-bn&gt;<br><br>&lt;i:s-stmnt5&gt;<br>");
}

// html is 1 when text is HTML and 0 for plain text. attachment is a field tag such as
// "<i:invoice>", or empty for no attachment.
struct EmailRow {
    int32_t id;
    const char* name;
    uint8_t html;
    const char* attachment;
    QString text;
};

// The rows are built afresh on each call because their texts are assembled at run time. The names
// must match the e-mail template names that packRows refers to (type 1).
std::vector<EmailRow> emailRows()
{
    const QString standard = QStringLiteral(
        "<HTML><BODY><FONT size=2><P>Dear &lt;i:m-csal&gt;,</P><P>&nbsp;</P><P>Yours sincerely</P>"
        "<P>&lt;i:s-bn&gt;</P><P><SPAN lang=EN-AU style=\"FONT-SIZE: 8.5pt; FONT-FAMILY: 'Times New Roman'; "
        "mso-fareast-font-family: 'Times New Roman'; mso-ansi-language: EN-AU; mso-fareast-language: EN-US; "
        "mso-bidi-language: AR-SA\">&lt;i:s-stmnt5&gt;</SPAN></P></FONT></BODY></HTML>");
    // Worked out, this gives "Dear <i:m-csal>," followed by four CRLFs, "Yours sincerely", two
    // CRLFs, "<i:s-bn>", two CRLFs and "<i:s-stmnt5>".
    const QString plain = QStringLiteral("Dear <i:m-csal>,") + crlf().repeated(4) + QStringLiteral("Yours sincerely")
                          + crlf().repeated(2) + QStringLiteral("<i:s-bn>") + crlf().repeated(2)
                          + QStringLiteral("<i:s-stmnt5>");
    const QString chaser = QStringLiteral(
        "&lt;i:today&gt;<br><br><br>&lt;i:m-cfor&gt;<br>&lt;i:f-fn&gt;<br>&lt;i:f-addr1&gt;<br>&lt;i:f-addr2&gt;<br>"
        "&lt;i:f-sub&gt; &lt;i:f-state&gt; &lt;i:f-pc&gt;<br><br>Ref: &lt;i:m-ref&gt;<br><br>"
        "Dear &lt;i:m-csal&gt;,<br><br>Re: &lt;i:m-mat&gt;<br>Invoice: &lt;i:i-id&gt;<br><br>"
        "I attach my bill of costs dated &lt;i:i-date:d:18&gt;, which is outstanding.  "
        "I would appreciate payment at your earliest convenience.<br><br>"
        "Thank you for your continuing instructions.<br><br><br>Yours sincerely<br><br><br><br><br>"
        "&lt;i:s-bn&gt;<br><br>&lt;i:s-stmnt5&gt;");
    // Ids 1 to 6 are given here explicitly. Rows 4 to 6 share coverLetter and differ only in their
    // sentence.
    return {
        {1, "Standard", 1, "", standard},
        {2, "Standard - Plain", 0, "", plain},
        {3, "30 Day Bill Chaser", 1, "<i:invoice>", chaser},
        {4, "Invoice Cover Letter", 1, "<i:invoice>",
         coverLetter(QStringLiteral("Attached is my bill of costs in this matter."))},
        {5, "Receipt Cover Letter", 1, "<i:receipt>",
         coverLetter(QStringLiteral("Please find attached receipt &lt;i:r-id&gt; for the amount of &lt;i:r-amt&gt; "
                                    "that we recently received."))},
        {6, "Fee Agreement", 1, "", coverLetter(QStringLiteral("Attached is my fee agreement in this matter."))},
    };
}

// order is the item's position within its pack; the Receipt packs skip 2. prompt is 1 only on the
// envelope items.
struct PackItemRow {
    uint8_t order;
    const char* file;
    uint8_t type; // 0 a document template, 1 an e-mail template by name
    uint8_t prompt;
};

struct PackRow {
    const char* name;
    const char* context;
    std::vector<PackItemRow> items;
};

// The function-local static is built once, on the first call, and is shared after that.
const std::vector<PackRow>& packRows()
{
    static const std::vector<PackRow> rows = {
        {"Invoice",
         "Invoice",
         {{1, "Bill Cover Letter.dot", 0, 0}, {2, "Invoice.dot", 0, 0}, {3, "Envelope Best Address.dot", 0, 1}}},
        {"Invoice - Email", "Invoice", {{1, "Invoice.dot", 0, 0}, {2, "Invoice Cover Letter", 1, 0}}},
        {"Invoice Chaser",
         "Invoice",
         {{1, "Bill 30 Day Chaser Letter.dot", 0, 0}, {2, "Invoice.dot", 0, 0}, {3, "Envelope Best Address.dot", 0, 1}}},
        {"Invoice Chaser - Email", "Invoice", {{1, "30 Day Bill Chaser", 1, 0}}},
        {"Receipt", "Receipt", {{1, "Receipt.dot", 0, 0}, {3, "Envelope Best Address.dot", 0, 1}}},
        {"Receipt - Email", "Receipt", {{1, "Invoice.dot", 0, 0}, {2, "Receipt Cover Letter", 1, 0}}},
        {"Fee Agreement", "Matter", {{1, "Fee Agreement.dot", 0, 0}, {3, "Envelope Best Address.dot", 0, 1}}},
        {"Fee Agreement - Email", "Matter", {{1, "Fee Agreement.dot", 0, 0}, {2, "Fee Agreement", 1, 0}}},
    };
    return rows;
}

// Each value becomes one Lookups record that carries the group's type. For example, "Court" gives
// twelve records.
struct LookupGroup {
    const char* type;
    std::vector<const char*> values;
};

const std::vector<LookupGroup>& lookupGroups()
{
    static const std::vector<LookupGroup> groups = {
        {"Matter Type", {"Civil", "Criminal", "Advice", "Other"}},
        {"Court",
         {"Administrative Appeals Tribunal", "Administrative Decisions Tribunal", "Court of Appeal", "District Court",
          "Family Court", "Federal Court", "Federal Magistrates Court", "High Court", "Industrial Relations Commission",
          "Local Court", "NSW Land and Environment Court", "Supreme Court"}},
        {"Client Status", {"Plaintiff", "Defendant", "Respondent", "Appellant", "Applicant", "Claimant", "Opponent"}},
    };
    return groups;
}

// AddTextNoteRecords numbers these from 1 in array order, so the nth text first tries NOTEID n.
const char* const kTextNotes[] = {
    "Attend Callover",
    "Attend directions hearing",
    "Attend hearing",
    "Attend High Court",
    "Attend Judgment",
    "Attend Mention",
    "Attend Notice of Motion",
    "Attend Registrar's Judgment",
    "Attend Settlement Negotiations",
    "Conference call with",
    "Conference with clients",
    "Draft pleadings",
    "Draft List of Authorities",
    "Draft Submissions",
    "Drafting advice",
    "Finalise advice",
    "Finalise affidavits",
    "Finalise memorandum",
    "Finalise submissions",
    "Meeting with",
    "Preparation for appeal",
    "Preparation for hearing",
    "Preparation for trial",
    "Preparation of affidavit",
    "Prepare cross-examination of",
    "Prepare for hearing",
    "Prepare for interlocutory motion",
    "Prepare for meeting",
    "Prepare for Notice of Motion",
    "Prepare injunction",
    "Prepare Opinion",
    "Prepare Submissions",
    "Read brief",
    "Read evidence",
    "Read pleadings",
    "Research",
    "Review affidavit",
    "Review pleadings",
    "Review correspondence from",
    "Review judgment",
    "Review letter from",
    "Review memo from",
    "Review submissions of",
    "Review subpoena to",
    "Review transcript of hearing",
    "Reviewing correspondence",
    "Settle affidavit",
    "Settle Notice to Produce",
    "Settle pleadings",
    "Settling Motion",
    "Telephone calls with",
    "Travel from",
    "Travel to and appear at",
    "Travel to and attend hearing",
};

} // namespace

// One account built from the primed record. add turns a duplicate into ok, so an account that is
// already there is left as it is.
Status AddAccount(ThreadContext& ctx, int32_t code, int32_t parent, int accountClass, int number, uint8_t type,
                  const QString& name)
{
    Account a = ctx.file<Account>().prime();
    a.AccountCode = code;
    a.PARENTCODE = parent;
    a.AccountClass = QString::number(accountClass);
    // The number is zero-padded to at least four digits: 0 gives "0000" and 1310 gives "1310". A
    // number above 9999 would come out wider.
    a.AccountNumber = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
    a.AccountType = type;
    a.AccountName = name;
    a.Active = 1;
    return add(ctx, std::move(a));
}

// Runs through the whole of kAccounts and stops at the first account whose insert fails.
Status AddAccountRecords(ThreadContext& ctx)
{
    return inTransaction(ctx, [&] {
        for (const AccountRow& r : kAccounts)
            if (Status s =
                    AddAccount(ctx, r.code, r.parent, r.accountClass, r.number, r.type, QString::fromUtf8(r.name));
                !s)
                return s;
        return Status::ok();
    });
}

Status AddEmailRecords(ThreadContext& ctx)
{
    // One transaction covers all six templates.
    return inTransaction(ctx, [&] {
        for (const EmailRow& r : emailRows()) {
            Emails e = ctx.file<Emails>().prime();
            e.EMAILID = r.id;
            e.NAME = QString::fromUtf8(r.name);
            e.HTML = r.html;
            // Every template gets REPLACECRLF 0, the plain one included.
            e.REPLACECRLF = 0;
            // The recipient and subject are field tags, so each e-mail takes them from its matter.
            e.TOADDRESS = QStringLiteral("<i:m-cemail>");
            e.SUBJECT = QStringLiteral("<i:m-mat>");
            e.ATTACHMENT = QString::fromUtf8(r.attachment);
            e.Text = r.text;
            if (Status s = add(ctx, std::move(e)); !s)
                return s;
        }
        return Status::ok();
    });
}

// A pack is looked up by name first and skipped if present. Its items are skipped with it, so
// items missing from an existing pack are not added.
Status AddKitRecords(ThreadContext& ctx)
{
    return inTransaction(ctx, [&] {
        auto& packs = ctx.file<Kit>();
        for (const PackRow& p : packRows()) {
            const QString name = QString::fromUtf8(p.name);
            std::optional<Kit> there;
            if (Status s = packs.fetch(there, Kit::KitNameKey, {name}); !s)
                return s;
            if (there)
                continue;
            // The kit is passed to insert itself rather than moved into add, because its KITCODE
            // is read below for each of its items. Its insert does not forgive a duplicate.
            Kit kit = packs.prime();
            kit.KITNAME = name;
            kit.Context = QString::fromUtf8(p.context);
            if (Status s = packs.insert(kit); !s)
                return s;
            for (const PackItemRow& i : p.items) {
                KitItem item = ctx.file<KitItem>().prime();
                // Each item points at the pack it belongs to through the kit's KITCODE.
                item.KitCode = kit.KITCODE;
                item.ORDER = i.order;
                item.TEMPLATEFILE = QString::fromUtf8(i.file);
                item.TEMPLATETYPE = i.type;
                item.PROMPTBEFOREPRINTING = i.prompt;
                // Every default item prints one copy.
                item.COPIES = 1;
                if (Status s = add(ctx, std::move(item)); !s)
                    return s;
            }
        }
        return Status::ok();
    });
}

// Every value of every group is added in a single transaction, and the first failure stops it.
Status AddLookupRecords(ThreadContext& ctx)
{
    return inTransaction(ctx, [&] {
        for (const LookupGroup& g : lookupGroups())
            for (const char* v : g.values) {
                Lookups l = ctx.file<Lookups>().prime();
                l.LOOKUPTYPE = QString::fromUtf8(g.type);
                l.LOOKUPVALUE = QString::fromUtf8(v);
                if (Status s = add(ctx, std::move(l)); !s)
                    return s;
            }
        return Status::ok();
    });
}

// The account fields hold codes from kAccounts: 9 Accounts Receivable, 4 General Cheque Account,
// 37 Trade Creditors, 33/32/34 the equity accounts, 16 Other Income, 47 GST Payable, 14
// Consultancy Income, 48 Disbursements and 50 Bad Debts.
System defaultSystemRecord(ThreadContext& ctx)
{
    System r = ctx.file<System>().prime();
    r.INVOICETEMPLATE = QStringLiteral("Invoice.dot");
    r.SUMMARYINVOICETEMPLATE = QStringLiteral("Invoice.dot");
    r.RECEIPTTEMPLATE = QStringLiteral("Receipt.dot");
    r.FEEAGREEMENTSTATEMENT = QStringLiteral("This invoice is pursuant to the costs agreement dated");
    // STATEMENT2 to STATEMENT5 are emptied, whatever the primed record held.
    r.STATEMENT2.clear();
    r.STATEMENT3.clear();
    r.STATEMENT4.clear();
    r.STATEMENT5.clear();
    r.RECEIVABLESACCOUNT = 9;
    r.CUSTRECEIPTSACCOUNT = 4;
    r.PAYABLESACCOUNT = 37;
    r.CURRENTEARNINGSACCOUNT = 33;
    r.RETAINEDEARNINGSACCOUNT = 32;
    r.HISTORICALBALANCINGACCOUNT = 34;
    r.INCOMEACCOUNT = 16;
    r.GSTPAYABLEACCOUNT = 47;
    r.CONSULTANCYACCOUNT = 14;
    r.DISBURSEMENTACCOUNT = 48;
    r.BADDEBTACCOUNT = 50;
    // Decimal(v, 2) has two decimal places, so 900 is 9.00 here and TAXRATE's 1000 is 10.00.
    r.INTERESTRATE = Decimal(900, 2);
    r.TRACKDOCUMENTS = 1;
    r.DIRECTORYSAVESTRATEGY = 1;
    r.DOCUMENTSAVESTRATEGY = 0;
    r.MULTIFEEEARNER = 0;
    r.REQUIREFEEEARNER = 0;
    r.REQUIREFEETYPE = 0;
    r.RATEPRIORITY = 0;
    r.COUNTRY = QStringLiteral("Australia");
    r.LANGUAGE = QStringLiteral("English");
    r.INDUSTRY = QStringLiteral("Legal");
    r.TAXTYPE = QStringLiteral("GST");
    r.TAXRATE = Decimal(1000, 2);
    r.CURRENCYSYMBOL = QStringLiteral("$");
    r.DefaultExpenseType = QStringLiteral("Cash");
    r.DefaultIncomeType = QStringLiteral("Cash");
    r.AccountingType = QStringLiteral("Accrual");
    r.DUEDATEOFFSET = 30;
    return r;
}

// The settings record goes in through add, so one that is already there counts as success.
Status AddSystemRecord(ThreadContext& ctx)
{
    return inTransaction(ctx, [&] { return add(ctx, defaultSystemRecord(ctx)); });
}

Status AddTextNoteRecords(ThreadContext& ctx)
{
    return inTransaction(ctx, [&] {
        int32_t id = 0;
        for (const char* text : kTextNotes) {
            TextNote n = ctx.file<TextNote>().prime();
            // The counter advances for every text, taken or not, so the nth text always tries
            // NOTEID n first.
            n.NOTEID = ++id;
            // In a file with notes of its own (a converted one) a number that
            // is taken gives way to the next free one; a text that is there
            // already is not added twice.
            std::optional<TextNote> taken;
            if (Status s = ctx.file<TextNote>().fetch(taken, TextNote::NoteIdKey, {n.NOTEID}); !s)
                return s;
            if (taken)
                n.NOTEID = 0;
            n.NOTETEXT = QString::fromUtf8(text);
            if (Status s = add(ctx, std::move(n)); !s)
                return s;
        }
        return Status::ok();
    });
}

// This step has no inTransaction and no add. Any status from insert, Duplicate included, is
// returned as it is. The version is DataVersion times 100 at two places: DataVersion 3 would give
// 3.00.
Status AddVersionRecord(ThreadContext& ctx)
{
    Version v = ctx.file<Version>().prime();
    v.VERSION = Decimal(int64_t(DataVersion) * 100, 2);
    return ctx.file<Version>().insert(v);
}

// Each row's lines are joined with CRLF into Template. "Postal Address" gives four lines separated
// by three CRLFs.
Status AddLabelTemplateRecords(ThreadContext& ctx)
{
    struct Row {
        int32_t id;
        const char* description;
        QStringList lines;
    };
    const Row rows[] = {
        {1, "DX Address", {QStringLiteral("<i:f-fn>"), QStringLiteral("DX <i:f-dx> <i:f-dxsub>")}},
        {2,
         "Postal Address",
         {QStringLiteral("<i:f-fn>"), QStringLiteral("<i:f-paddr1>"), QStringLiteral("<i:f-paddr2>"),
          QStringLiteral("<i:f-psub> <i:f-pstate> <i:f-ppc>")}},
        {3,
         "Street Address",
         {QStringLiteral("<i:f-fn>"), QStringLiteral("<i:f-addr1>"), QStringLiteral("<i:f-addr2>"),
          QStringLiteral("<i:f-sub> <i:f-state> <i:f-pc>")}},
    };
    // All three templates go in through add in one transaction. A template that is already there
    // is not an error.
    return inTransaction(ctx, [&] {
        for (const Row& r : rows) {
            LabelTemplate t = ctx.file<LabelTemplate>().prime();
            t.LABELTEMPLATEID = r.id;
            t.TEMPLATEDESCRIPTION = QString::fromUtf8(r.description);
            t.Template = r.lines.join(crlf());
            if (Status s = add(ctx, std::move(t)); !s)
                return s;
        }
        return Status::ok();
    });
}

} // namespace zarn
