/*
 * Exercises the document generator against a real temporary practice. It checks that every
 * catalogue field expands in each context, and how multis choose orders and filters or refuse a
 * context. It also covers the editor's multi menu, WIP sums and discounts, and how a receipt's
 * matter is resolved, including when the file is locked. Address sharing, FormatField,
 * best-address selection and concurrent installs of the default templates are tested too. Probe
 * exposes the protected multi operations, and messages are checked through the recorded prompts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/TableNames.h"
#include "documents/data/DefaultTemplates.h"
#include "documents/data/DocumentGeneratorClass.h"
#include "tests/common/HeldDataFile.h"
#include "tests/common/PromptRecorder.h"
#include "tests/documents/data/DocumentDataFixture.h"

using namespace zarn;
using zarn::test::DocumentDataFixture;

namespace {

// The protected multi operations, reached the way the engine reaches them.
class Probe : public DocumentGeneratorClass {
public:
    using DocumentGeneratorClass::AccumulateMultiTotals;
    using DocumentGeneratorClass::DocumentGeneratorClass;
    using DocumentGeneratorClass::LoadMultiRecord;
    using DocumentGeneratorClass::SetMulti;

    // Sets the original and current context to the same word and id, then LocateContext loads the
    // records that tests read back, such as CON, MAT and INV.
    void context(const QString& word, int32_t id)
    {
        ORIGCONTEXT = word;
        ORIGCONTEXTID = id;
        CURRENTCONTEXT = word;
        CURRENTCONTEXTID = id;
        LocateContext();
    }
    // Runs the selected multi over its records as an expansion does.
    int run(const QString& name)
    {
        // Requires a prior SetMulti, which sets MULTIFILTER and MULTIORDER; the count is reset
        // first so sums from an earlier run do not carry over.
        ResetMultiCount(name);
        int rows = 0;
        // -1 tells a view that would not open apart from a multi with no rows (0).
        if (!MULTIVIEW->open(MULTIFILTER, MULTIORDER))
            return -1;
        while (MULTIVIEW->next()) {
            LoadMultiRecord(name);
            // Each record is loaded before it is added into SUM, the order an expansion uses.
            AccumulateMultiTotals(name);
            ++rows;
        }
        return rows;
    }
};

QStringList shown()
{
    // Messages the code under test showed, as captured by the prompt recorder.
    return test::prompts().shown();
}

class DocumentData : public DocumentDataFixture {
protected:
    void SetUp() override
    {
        DocumentDataFixture::SetUp();
        // A second generator on the same context, prepared exactly as the fixture's gen is, so
        // tests can reach the protected members.
        probe = std::make_unique<Probe>(*ctx);
        probe->Prepare(file->folder() + QStringLiteral("Templates/"), false, true, 1);
    }
    void TearDown() override
    {
        // Released before the fixture's TearDown resets the context it was built on.
        probe.reset();
        DocumentDataFixture::TearDown();
    }
    std::unique_ptr<Probe> probe;
};

} // namespace

// Every field of the shipped catalogue evaluates in each context, and the
// default e-mail and label templates leave no token behind.
TEST_F(DocumentData, EveryCatalogueFieldEvaluatesInEveryContext)
{
    const Contact f = firm(QStringLiteral("Hale & Partners"));
    const Contact p = person(QStringLiteral("Ann Lee"), f.ContactCode);
    const Matter m = matter(QStringLiteral("Lee v Smith"), f.ContactCode);
    link(m.JobCode, p.ContactCode);
    const Invoice inv = invoice(m.JobCode);
    const Income rec = receipt(f.ContactCode, {{inv.InvoiceCode, 0}});

    QString all;
    for (const Fields& field : catalogue) {
        // No catalogue field may be named invoice or receipt in any case.
        EXPECT_NE(field.Name.toLower(), u"invoice");
        EXPECT_NE(field.Name.toLower(), u"receipt");
        // Each field becomes a line such as "[m-mat=<i:m-mat>]", so a token left unexpanded names
        // its field.
        all += QStringLiteral("[") + field.Name + QStringLiteral("=<i:") + field.Name + QStringLiteral(">]\n");
    }
    // Each context is given the id of the record made above for it.
    const std::pair<const char*, int32_t> contexts[] = {{"Matter", m.JobCode},
                                                        {"Invoice", inv.InvoiceCode},
                                                        {"Receipt", rec.IncomeCode},
                                                        {"Contact", p.ContactCode}};
    for (const auto& [context, id] : contexts) {
        QString text = all;
        EXPECT_EQ(gen->GenerateText(text, QString::fromLatin1(context), id, LetterGeneratorClass::Destination::Text),
                  Level::Done)
            << context << ": " << shown().join(u'\n').toStdString();
        // Any "<i:" left means some field did not expand in this context.
        EXPECT_FALSE(text.contains(QStringLiteral("<i:"))) << context;
    }
    // A value of each context lands where it belongs.
    QString text = QStringLiteral("<i:m-mat>|<i:f-fn>|<i:m-cfor>|<i:i-id>|<i:r-amt>");
    ASSERT_EQ(gen->GenerateText(text, QStringLiteral("Receipt"), rec.IncomeCode,
                                LetterGeneratorClass::Destination::Text),
              Level::Done);
    // The receipt reaches the matter and its correspondent through its one allocation's invoice;
    // "$110.00" is the receipt's default amount of 11000 hundredths.
    EXPECT_EQ(text, QStringLiteral("Lee v Smith|Hale & Partners|Ann Lee|000000|$110.00"));

    // The tokens are HTML-escaped, as they appear inside HTML templates, and are expanded with
    // Destination::Html.
    const QString defaults = QStringLiteral(
        "&lt;i:today&gt;<br>&lt;i:m-cfor&gt;<br>&lt;i:f-fn&gt;<br>&lt;i:f-addr1&gt;<br>&lt;i:f-addr2&gt;<br>"
        "&lt;i:f-sub&gt; &lt;i:f-state&gt; &lt;i:f-pc&gt;<br>Ref: &lt;i:m-ref&gt; Dear &lt;i:m-csal&gt;, Re: "
        "&lt;i:m-mat&gt; Invoice: &lt;i:i-id&gt; dated &lt;i:i-date:d:18&gt; receipt &lt;i:r-id&gt; for "
        "&lt;i:r-amt&gt; &lt;i:s-bn&gt; &lt;i:s-stmnt5&gt; &lt;i:m-cemail&gt; &lt;i:mc-email&gt; &lt;i:mcs-email&gt; "
        "&lt;i:s-email&gt; &lt;i:f-email&gt; &lt;i:f-fn&gt; DX &lt;i:f-dx&gt; &lt;i:f-dxsub&gt; &lt;i:f-paddr1&gt; "
        "&lt;i:f-paddr2&gt; &lt;i:f-psub&gt; &lt;i:f-pstate&gt; &lt;i:f-ppc&gt;");
    QString html = defaults;
    EXPECT_EQ(gen->GenerateText(html, QStringLiteral("Invoice"), inv.InvoiceCode,
                                LetterGeneratorClass::Destination::Html),
              Level::Done);
    EXPECT_FALSE(html.contains(QStringLiteral("&lt;i:")));
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
}

TEST_F(DocumentData, MultisTakeTheirOrdersAndRefuseContextsThatDoNotSuit)
{
    const Contact f = firm(QStringLiteral("Hale & Partners"));
    const Matter m = matter(QStringLiteral("Lee v Smith"), f.ContactCode);
    const Matter other = matter(QStringLiteral("Other v Else"), f.ContactCode);
    const Invoice inv = invoice(m.JobCode);
    const Invoice otherInv = invoice(other.JobCode);
    // Allocated to invoices of two different matters, which the RECEIPT/INVOICE case below must
    // refuse.
    const Income split = receipt(f.ContactCode, {{inv.InvoiceCode, 0}, {otherInv.InvoiceCode, 0}});

    struct Case {
        const char* context;
        int32_t id;
        const char* multi;
        const char* order;
        // When wantOrder is set, an empty wantFilter leaves the filter unchecked.
        const char* wantOrder; // null: refused with wantMessage
        QString wantFilter;
        const char* wantMessage;
    };
    const QString invId = QString::number(inv.InvoiceCode);
    const QString jobId = QString::number(m.JobCode);
    // The cases cover a multi name in any case (WIP and wip), order words mapped to field lists,
    // the default order when none is given, contexts that lack the record a multi needs, and
    // unknown orders and multis.
    const Case cases[] = {
        {"INVOICE", inv.InvoiceCode, "WIP", "", "WKI:InvoiceOrder",
         "WKI:InvoiceCode = " + invId + " AND WKI:ItemType = 1", nullptr},
        {"INVOICE", inv.InvoiceCode, "wip", "date", "WKI:ItemDate,WKI:ItemTime", {}, nullptr},
        {"INVOICE", inv.InvoiceCode, "DISB", "DATE", "WKI:ItemDate", {}, nullptr},
        {"INVOICE", inv.InvoiceCode, "INVOICE", "MATTER", "MAT:ShortName,INV:InvoiceCode", "INV:JobCode = " + jobId,
         nullptr},
        {"MATTER", m.JobCode, "CLIENTMAT", "ACTIVE", "MAT:Active,MAT:ShortName",
         "MAT:FirmCode = " + QString::number(f.ContactCode), nullptr},
        {"MATTER", m.JobCode, "CHRONO", "BRIEF", "CHR:BriefPageNo,CHR:DateFrom,CHR:TimeFrom", {}, nullptr},
        {"MATTER", m.JobCode, "FIRMMAT", "", "MAT:ShortName", {}, nullptr}, // deprecated, still expands
        {"MATTER",
         m.JobCode,
         "WIP",
         "",
         nullptr,
         {},
         "Invoice Document|In order to generate this document, Zarn needs to know which Invoice it is being "
         "generated for.||Please generate this document from the Invoice window."},
        {"INVOICE",
         inv.InvoiceCode,
         "RECALLOC",
         "",
         nullptr,
         {},
         "Receipt Document|In order to generate this document, Zarn needs to know which Receipt it is being "
         "generated for.||Please generate this document from the Receipt window."},
        {"RECEIPT",
         split.IncomeCode,
         "INVOICE",
         "",
         nullptr,
         {},
         "Receipt Document|The receipt has been allocated to invoices across from more than one matter so Zarn "
         "cannot generate it."},
        {"CONTACT",
         f.ContactCode,
         "AUTH",
         "",
         nullptr,
         {},
         "Matter Document|In order to generate this document, Zarn needs to know which Matter it is being "
         "generated for.||Please generate this document from the Matter window."},
        {"MATTER",
         m.JobCode,
         "WIP",
         "NOPE",
         nullptr,
         {},
         "Multi Order Error|The order (NOPE) specifed for the multi WIP is invalid.|Please check the template and "
         "fix any errors."},
        {"MATTER",
         m.JobCode,
         "NOPE",
         "",
         nullptr,
         {},
         "Multi Error|This template is using an unknown multi type (NOPE). Please check the template and fix any "
         "errors."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.context) + " " + c.multi + " " + c.order);
        // Cleared for each case so a refusal must show exactly its one message.
        test::prompts().clear();
        // The context is set again each time because SetMulti builds its filter from the located
        // records.
        probe->context(QString::fromLatin1(c.context), c.id);
        const Level got = probe->SetMulti(QString::fromLatin1(c.multi), QString::fromLatin1(c.order));
        if (c.wantOrder) {
            EXPECT_EQ(got, Level::Done);
            EXPECT_EQ(probe->MULTIORDER, QString::fromLatin1(c.wantOrder));
            if (!c.wantFilter.isEmpty()) {
                EXPECT_EQ(probe->MULTIFILTER, c.wantFilter);
            }
            EXPECT_TRUE(shown().isEmpty());
        } else {
            EXPECT_EQ(got, Level::Failed);
            EXPECT_EQ(shown(), QStringList{QString::fromLatin1(c.wantMessage)});
        }
    }
}

TEST_F(DocumentData, TheEditorsMenuOffersEveryMultiButTheDeprecatedOnes)
{
    QStringList tokens;
    // Items are numbered from 1; the first empty token ends the list.
    for (int item = 1;; ++item) {
        const QString token = gen->GetMultiToken(item);
        if (token.isEmpty())
            break;
        tokens << token;
    }
    // These deprecated multis stay off the menu even though FIRMMAT still expands in the previous
    // test.
    for (const char* gone : {"<multi:firmmat>", "<multi:firminv>", "<multi:firmrec>", "<multi:allfirm>"})
        EXPECT_FALSE(tokens.contains(QString::fromLatin1(gone))) << gone;
    EXPECT_EQ(tokens.first(), QStringLiteral("<multi:auth>"));
    EXPECT_EQ(tokens.at(1), QStringLiteral("<multi:chrono>"));
    EXPECT_EQ(tokens.at(2), QStringLiteral("<multi:chrono:topic>"));
    EXPECT_TRUE(tokens.contains(QStringLiteral("<multi:wip:date>")));
    // The popup text is |-separated, with an order submenu in braces after a multi that has
    // orders.
    EXPECT_TRUE(gen->GetMultiPopupText().startsWith(
        QStringLiteral("Matter Authorities|Matter Chronology{Default Order|Ordered by Topic|")));

    // Without data the multis are still known; in template mode there are none.
    prepare(false, false);
    EXPECT_EQ(gen->multis().size(), 26u);
    EXPECT_FALSE(gen->names().isBound(QStringLiteral("MAT:ShortName")));
    prepare(true, true);
    EXPECT_TRUE(gen->multis().empty());
}

// The WIP sums over one invoice's time entries, on an inclusive and an
// exclusive matter at 100.00 an hour and 800.00 a day (10% GST).
TEST_F(DocumentData, TimeEntrySumsAndDiscounts)
{
    const Contact f = firm(QStringLiteral("Hale & Partners"));
    struct Item {
        const char* type;
        int64_t quantity; // hundredths
        int64_t charged;  // cents, excluding GST
    };
    const Item items[] = {
        {"H", 200, 20000}, // as priced
        {"D", 100, 70000}, // 100.00 discount
        {"F", 100, 5000},  // fixed: no discount
        {"M", 3000, 5000}, // 30 minutes: priced 50.00
        {"H", 100, 15000}, // charged above its price: -50.00
    };
    // A fresh matter and invoice per GST type keep each round's items apart, since the WIP filter
    // is on the invoice code.
    for (const uint8_t gstType : {GST::Exclusive, GST::Inclusive}) {
        SCOPED_TRACE(int(gstType));
        const Matter m = matter(QStringLiteral("Sums %1").arg(gstType), f.ContactCode, gstType);
        const Invoice inv = invoice(m.JobCode);
        int order = 0;
        for (const Item& it : items) {
            WorkItems w = ctx->file<WorkItems>().prime();
            w.JobCode = m.JobCode;
            w.ItemType = 1;
            w.ItemDate = 80000;
            w.QuantityType = QString::fromLatin1(it.type);
            w.Quantity = Decimal(it.quantity, 2);
            w.PRICECHARGED = Decimal(it.charged, 2);
            // GST is a tenth of the charge by integer division of cents: 70000 gives 7000.
            w.GSTCHARGED = Decimal(it.charged / 10, 2);
            w.PRICEINCGSTCHARGED = Decimal(it.charged + it.charged / 10, 2);
            w.InvoiceCode = inv.InvoiceCode;
            // Numbered from 1 in item order, which is the WIP default order WKI:InvoiceOrder.
            w.INVOICEORDER = ++order;
            insert(w);
        }
        probe->context(QStringLiteral("Invoice"), inv.InvoiceCode);
        ASSERT_EQ(probe->SetMulti(QStringLiteral("WIP"), QString()), Level::Done);
        // Five rows: every item is a time entry (ItemType 1) on this invoice.
        EXPECT_EQ(probe->run(QStringLiteral("WIP")), 5);
        const auto& s = probe->SUM;
        // 200.00 + 700.00 + 50.00 + 50.00 + 150.00 = 1150.00, with GST 115.00 and 1265.00
        // including it.
        EXPECT_EQ(s.wipPrice, Decimal(115000, 2));
        EXPECT_EQ(s.wipGst, Decimal(11500, 2));
        EXPECT_EQ(s.wipPriceIncGst, Decimal(126500, 2));
        // Hours 3.00 come from the two H items (2.00 + 1.00); the M item's 30 minutes do not add
        // to them; days 1.00 come from the D item.
        EXPECT_EQ(s.wipHours, Decimal(300, 2));
        EXPECT_EQ(s.wipDays, Decimal(100, 2));
        // On the inclusive matter the fixed item counts at its GST-inclusive charge, 55.00.
        EXPECT_EQ(s.wipFixed, gstType == GST::Inclusive ? Decimal(5500, 2) : Decimal(5000, 2));
        // Inclusive rates price 100.00 an hour including GST: the charges
        // including GST are then 20.00 over, 30.00 under, 5.00 over, 65.00 over.
        EXPECT_EQ(s.wipDiscounts, gstType == GST::Inclusive ? Decimal(-6000, 2) : Decimal(5000, 2));
    }
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
}

TEST_F(DocumentData, AReceiptsMatterComesFromItsAllocations)
{
    const Contact f = firm(QStringLiteral("Hale & Partners"));
    const Matter a = matter(QStringLiteral("Alpha"), f.ContactCode);
    const Matter b = matter(QStringLiteral("Beta"), f.ContactCode);
    const Invoice ia = invoice(a.JobCode);
    const Invoice ia2 = invoice(a.JobCode);
    const Invoice ib = invoice(b.JobCode);
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> allocations;
        int32_t want;
    };
    // want is the matter code expected, 0 for no matter and -1 for a receipt that cannot be tied
    // to one matter.
    const Case cases[] = {
        {"two invoices of one matter", {{ia.InvoiceCode, 0}, {ia2.InvoiceCode, 0}}, a.JobCode},
        {"an invoice and a credit on its matter", {{ia.InvoiceCode, 0}, {0, a.JobCode}}, a.JobCode},
        {"a credit on the contact only", {{0, 0}}, 0},
        {"no allocation", {}, 0},
        {"invoices of two matters", {{ia.InvoiceCode, 0}, {ib.InvoiceCode, 0}}, -1},
        {"a credit on another matter", {{ia.InvoiceCode, 0}, {0, b.JobCode}}, -1},
        {"an invoice that is gone", {{987654, 0}}, -1},
    };
    const auto contextMatter = [this](const QString& context, int32_t id) {
        // Starts at -2 so a call that leaves m unset cannot pass for 0 or -1.
        int32_t m = -2;
        EXPECT_TRUE(GetContextMatter(*ctx, context, id, m));
        return m;
    };
    for (const Case& c : cases) {
        // Each case gets its own receipt from the same firm, so earlier cases' allocations do not
        // mix in.
        const Income r = receipt(f.ContactCode, c.allocations);
        int32_t m = -2;
        EXPECT_TRUE(GetReceiptMatter(*ctx, r.IncomeCode, m)) << c.what;
        EXPECT_EQ(m, c.want) << c.what;
        EXPECT_EQ(contextMatter(QStringLiteral("Receipt"), r.IncomeCode), c.want) << c.what;
    }
    // The context word is matched without regard to case; a contact context has no matter (0).
    EXPECT_EQ(contextMatter(QStringLiteral("invoice"), ib.InvoiceCode), b.JobCode);
    EXPECT_EQ(contextMatter(QStringLiteral("Contact"), f.ContactCode), 0);

    // A receipt without one matter loads its payer and no matter.
    const Income split = receipt(f.ContactCode, {{ia.InvoiceCode, 0}, {ib.InvoiceCode, 0}});
    probe->context(QStringLiteral("Receipt"), split.IncomeCode);
    // The payer is still loaded as CON, while MAT and INV stay empty with code 0.
    EXPECT_EQ(probe->CON.ContactCode, f.ContactCode);
    EXPECT_EQ(probe->MAT.JobCode, 0);
    EXPECT_EQ(probe->INV.InvoiceCode, 0);
}

// A receipt whose allocations cannot be read names no matter, and is not
// taken for one that spans matters: the read's failure is the answer, and a
// matter document from it is refused with the file error alone.
TEST_F(DocumentData, AReceiptThatCannotBeReadIsNotSplitAcrossMatters)
{
    const Contact f = firm(QStringLiteral("Hale & Partners"));
    const Matter a = matter(QStringLiteral("Alpha"), f.ContactCode);
    const Income r = receipt(f.ContactCode, {{invoice(a.JobCode).InvoiceCode, 0}});
    probe->context(QStringLiteral("Receipt"), r.IncomeCode);
    // Before the lock, this receipt resolves to its one matter.
    ASSERT_EQ(probe->MAT.JobCode, a.JobCode);

    // The context's handle is closed so the file can be held from elsewhere and the next reads
    // fail.
    ASSERT_TRUE(ctx->close());
    // A short busy timeout keeps the locked reads from waiting long; it is set back to 1000
    // afterwards.
    setBusyTimeout(50);
    test::HeldDataFile other(file->path());
    ASSERT_TRUE(other.held());
    test::prompts().clear();
    // Preset to 7 to show that a failed read sets the matter to 0.
    int32_t m = 7;
    EXPECT_EQ(GetReceiptMatter(*ctx, r.IncomeCode, m).code, Status::Code::Locked);
    EXPECT_EQ(m, 0);
    m = 7;
    EXPECT_EQ(GetContextMatter(*ctx, QStringLiteral("Receipt"), r.IncomeCode, m).code, Status::Code::Locked);
    EXPECT_EQ(m, 0);
    // The probe is still on the receipt's context, so MATCONTACT needs its matter and must fail on
    // the read.
    EXPECT_EQ(probe->SetMulti(QStringLiteral("MATCONTACT"), QString()), Level::Failed);
    other.release();
    setBusyTimeout(1000);
    const QString told = shown().join(u'\n');
    EXPECT_TRUE(told.contains(QStringLiteral("held by another station"))) << told.toStdString();
    // The lock message alone is shown, never the refusal for a receipt spread over several
    // matters.
    EXPECT_FALSE(told.contains(QStringLiteral("more than one matter"))) << told.toStdString();
}

TEST_F(DocumentData, PersonAndFirmShareOneAddress)
{
    struct Case {
        const char* what;
        int32_t personCode;
        bool useParent;
        // SAMEASSTREET goes on the record whose address wins: the person's when it has a code and
        // its own address, otherwise the firm's.
        bool sameAsStreet; // on whoever's address wins
        const char* personStreet;
        const char* firmStreet;
        const char* postal; // postal line 1 of both afterwards
    };
    const Case cases[] = {
        {"no person: the firm's", 0, false, false, "Firm St", "Firm St", "Firm PO"},
        {"a person using the firm's", 7, true, false, "Firm St", "Firm St", "Firm PO"},
        {"a person with an own address", 7, false, false, "Own St", "Own St", "Own PO"},
        {"own address, postal as street", 7, false, true, "Own St", "Own St", "Own St"},
        {"firm's address, postal as street", 7, true, true, "Firm St", "Firm St", "Firm St"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentGeneratorClass& g = *gen;
        // Both records are rebuilt for each case so nothing from the previous case carries over.
        g.CON = Contact{};
        g.CON.Address1 = QStringLiteral("Firm St");
        g.CON.PostalAddress1 = QStringLiteral("Firm PO");
        g.CON.DX = QStringLiteral("123");
        g.PER = Person{};
        g.PER.ContactCode = c.personCode;
        g.PER.USEPARENTADDRESS = c.useParent;
        if (c.personCode) {
            g.PER.Address1 = QStringLiteral("Own St");
            g.PER.PostalAddress1 = QStringLiteral("Own PO");
        }
        (c.personCode && !c.useParent ? static_cast<Contact&>(g.PER) : g.CON).SAMEASSTREET = c.sameAsStreet;
        g.ShareContactAddress();
        EXPECT_EQ(g.PER.Address1, QString::fromLatin1(c.personStreet));
        EXPECT_EQ(g.CON.Address1, QString::fromLatin1(c.firmStreet));
        EXPECT_EQ(g.PER.PostalAddress1, QString::fromLatin1(c.postal));
        EXPECT_EQ(g.CON.PostalAddress1, QString::fromLatin1(c.postal));
        // A person with an own address ends with no DX; otherwise the firm's DX "123" is shared.
        EXPECT_EQ(g.PER.DX, c.personCode && !c.useParent ? QString() : QStringLiteral("123"));
    }
}

TEST_F(DocumentData, FormatFieldTurnsCodesIntoWords)
{
    const Contact f = firm(QStringLiteral("Hale & Partners"));
    const Matter m = matter(QStringLiteral("Lee v Smith"), f.ContactCode);
    const QString job = QString::number(m.JobCode);
    struct Case {
        const char* value;
        const char* format;
        QString want;
    };
    // Format names match in any case (yesno, YESNO), while values must match exactly: "h" and "m"
    // give empty text.
    const Case cases[] = {
        {"0", "yesno", "No"},
        {"2", "YESNO", "Yes"},
        {"", "ONOFF", "Off"},
        {"1", "OnOff", "On"},
        {"0", "GSTINCLUSIVE", "Exclusive"},
        {"1", "GSTINCLUSIVE", "Inclusive"},
        {"H", "QUANTITYTYPE", "Hours"},
        {"F", "QUANTITYTYPE", "Fixed Amount"},
        {"h", "QUANTITYTYPE", ""},
        {"2", "ITEMTYPE", "Disbursement"},
        {"3", "ITEMTYPE", ""},
        {"S", "REPLACEMENT", "Supplementary"},
        {"Mr", "TITLESTANDARD", "mr"},
        {"Dr", "TITLESTANDARD", ""},
        {"Dr", "TITLEOTHER", "Dr"},
        {"MS", "TITLEOTHER", ""},
        {"Female", "GENDER", "female"},
        {"M", "GENDER", "male"},
        {"m", "GENDER", ""},
        {"  Advice on costs", "TEXT", "Advice on costs"},
    };
    // The job code is passed as text alongside the value and format.
    for (const Case& c : cases)
        EXPECT_EQ(DocumentGeneratorClass::FormatField(*ctx, QString::fromLatin1(c.value), QString::fromLatin1(c.format),
                                                      job),
                  c.want)
            << c.value << " " << c.format;
    // Known formats show nothing, even those that return empty text.
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(DocumentGeneratorClass::FormatField(*ctx, QStringLiteral("x"), QStringLiteral("Odd"), job), QString());
    // An unknown format returns empty text and shows one message naming it.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("|Unknown Format Odd")});
}

TEST_F(DocumentData, BestAddressPrefersDxThenPostalThenStreet)
{
    // Lines of an address are joined with a carriage return (13).
    const QChar cr(13);
    Contact c;
    c.Address1 = QStringLiteral(" 1 Main St ");
    c.Suburb = QStringLiteral("Sydney");
    c.State = QStringLiteral("NSW");
    c.Postcode = QStringLiteral("2000");
    // The street is trimmed, and suburb, state and postcode share the last line.
    EXPECT_EQ(DocumentGeneratorClass::GetContactBestAddress(c), QStringLiteral("1 Main St") + cr + "Sydney NSW 2000");
    c.PostalAddress1 = QStringLiteral("PO Box 5");
    c.POSTALSUBURB = QStringLiteral("Parramatta");
    c.PostalState = QStringLiteral("NSW");
    c.PostalPostcode = QStringLiteral("2150");
    // Once a postal line is set, the postal address replaces the street.
    EXPECT_EQ(DocumentGeneratorClass::GetContactBestAddress(c),
              QStringLiteral("PO Box 5") + cr + "Parramatta NSW 2150");
    c.PostalAddress2 = QStringLiteral("Level 2");
    EXPECT_EQ(DocumentGeneratorClass::GetContactBestAddress(c),
              QStringLiteral("PO Box 5") + cr + "Level 2" + cr + "Parramatta NSW 2150");
    c.DX = QStringLiteral("1234");
    c.DXSUBURB = QStringLiteral("Sydney");
    // Once a DX is set it wins over both postal and street addresses.
    EXPECT_EQ(DocumentGeneratorClass::GetContactBestAddress(c), QStringLiteral("DX 1234      Sydney"));
}

// Stations preparing one new templates folder at once: each shipped template
// ends up there whole, whichever station's copy put it in place, and none is
// told of a failure.
TEST(DefaultTemplatesTest, StationsPreparingOneFolderAtOnceKeepEveryTemplate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shipped = dir.filePath(QStringLiteral("shipped"));
    ASSERT_TRUE(QDir().mkpath(shipped));
    QStringList names = defaultTemplateNames();
    for (const QString& name : names) {
        QFile f(shipped + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file is 1 << 20 (1048576) bytes of its name's first character followed by the name,
        // so contents differ and copies take long enough to overlap.
        f.write(QByteArray(1 << 20, name.at(0).toLatin1()) + name.toUtf8());
    }
    // Sorted to compare against the folder listing in name order.
    names.sort();
    constexpr int kStations = 4;
    // Each round uses a new folder, so every round starts from an empty install.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString folder = dir.filePath(QStringLiteral("Templates %1").arg(round));
        std::atomic<int> failed{0};
        // The latch holds all four threads until each has arrived, so the installs start together.
        std::latch start(kStations);
        std::vector<std::thread> stations;
        for (int i = 0; i < kStations; ++i)
            stations.emplace_back([&] {
                start.arrive_and_wait();
                if (!installDefaultTemplates(folder, shipped).isOk())
                    ++failed;
            });
        for (std::thread& t : stations)
            t.join();
        EXPECT_EQ(failed, 0);
        // Hidden files are listed too, so any extra file left in the folder, hidden or not, makes
        // the lists differ.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
        for (const QString& name : names) {
            QFile got(folder + u'/' + name), want(shipped + u'/' + name);
            ASSERT_TRUE(want.open(QIODevice::ReadOnly));
            // Contents are compared in full, so a partly written copy fails.
            EXPECT_TRUE(got.open(QIODevice::ReadOnly) && got.readAll() == want.readAll()) << name.toStdString();
        }
    }
}
