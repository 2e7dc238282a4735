/*
 * Generates whole documents for small practices built by the fixture, from the default templates
 * and from one hand-written flat text document, then reads each output back as plain text and
 * checks its contents. SetUp starts a word processor through the shared test office's Word
 * control. TearDown stops it and fails the test if the office recorded any messages. generate
 * writes each output to a new numbered file in the fixture's folder and returns its text, or an
 * empty string when generation does not finish as Done. money formats amounts with a currency
 * picture, so expected values can be searched for in the output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QFile>
#include <QRegularExpression>

#include "documents/data/DefaultTemplates.h"
#include "platform/Picture.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TestOffice.h"
#include "tests/documents/data/DocumentDataFixture.h"

using namespace zarn;

namespace {

// Documents generated from the default templates for the tiny practice,
// through the Word control, read back as plain text.
class PracticeDocuments : public test::DocumentDataFixture {
protected:
    // The base fixture must build the generator before startWord installs the Word control on it.
    void SetUp() override
    {
        DocumentDataFixture::SetUp();
        startWord();
    }
    // The word processor is stopped before the office's messages are checked, so a message raised
    // during shutdown is caught as well.
    void TearDown() override
    {
        gen->StopWordProcessor();
        EXPECT_TRUE(test::TestOffice::get().messages().isEmpty())
            << test::TestOffice::get().messages().join(u'|').toStdString();
        DocumentDataFixture::TearDown();
    }
    void startWord()
    {
        // The office is shared through get(), so it is cleared first to keep an earlier test's
        // messages out of TearDown's check.
        test::TestOffice& office = test::TestOffice::get();
        office.clear();
        // The control made from the handler's CREATE_WORD value is set on the handler before
        // StartWordProcessor, which must return Done for the test to go on.
        gen->WPHANDLER->WORDCONTROL = office.make(gen->WPHANDLER->CREATE_WORD);
        ASSERT_EQ(gen->StartWordProcessor(), Level::Done);
    }
    // Template path under the fixture's folder; the first test checks that every default template
    // is there.
    QString templ(const QString& name) const { return file->folder() + QStringLiteral("Templates/") + name; }

    // The document generated as text ("" when it failed).
    QString generate(const QString& templateFile, const QString& context, int32_t id)
    {
        // m_outputs counts up from 1, so successive calls write out-1.txt, out-2.txt and so on,
        // and a stale output from an earlier call is never read back.
        const QString out = file->folder() + QStringLiteral("out-%1.txt").arg(++m_outputs);
        if (gen->GenerateDocument(templateFile, context, id, out) != Level::Done)
            return {};
        QFile f(out);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }

    // trimmed drops any padding the picture adds, so the string can be found inside a line of the
    // document.
    static QString money(const Decimal& d) { return Picture(QStringLiteral("@n$-14.2")).format(d).trimmed(); }

    int m_outputs = 0;
};

// Picks the matter with the most unbilled time entries and bills all of them on one invoice in
// reverse order. Then checks that the default invoice lists their amounts in invoice order, with
// the fees, totals and number.
TEST_F(PracticeDocuments, TheDefaultInvoiceListsEveryTimeEntryInOrderWithTheInvoicesTotals)
{
    for (const QString& name : defaultTemplateNames())
        EXPECT_TRUE(QFile::exists(templ(name))) << name.toStdString();

    // The practice's matter with the most unbilled time entries, billed on one invoice.
    std::map<int32_t, std::vector<WorkItems>> byMatter;
    for (const WorkItems& w : test::allRows(ctx->file<WorkItems>())) {
        // Only type 1 entries not yet on an invoice (InvoiceCode 0) are grouped, by matter.
        if (w.InvoiceCode == 0 && w.ItemType == 1)
            byMatter[w.JobCode].push_back(w);
    }
    ASSERT_FALSE(byMatter.empty());
    // Strictly greater keeps the first matter on a tie, which in a std::map is the lowest JobCode.
    auto most = byMatter.begin();
    for (auto it = byMatter.begin(); it != byMatter.end(); ++it) {
        if (it->second.size() > most->second.size())
            most = it;
    }
    std::vector<WorkItems> items = most->second;
    // At least two entries are needed for the order check to mean anything.
    ASSERT_GE(items.size(), 2u);
    Invoice inv = invoice(most->first);
    // Billed newest first, so the invoice's order is not the items' own.
    int order = int(items.size());
    for (WorkItems& w : items) {
        w.InvoiceCode = inv.InvoiceCode;
        w.INVOICEORDER = order--;
        ASSERT_TRUE(ctx->file<WorkItems>().update(w).isOk());
        inv.InvoiceTotal += w.PRICECHARGED;
        inv.GST += w.GSTCHARGED;
    }
    ASSERT_TRUE(ctx->file<Invoice>().update(inv).isOk());
    // Reversed, items now run in INVOICEORDER 1, 2, 3, the order the invoice should list them in.
    std::reverse(items.begin(), items.end());

    gen->PROMPTFORCONTACT = true;
    const QString text = generate(templ(QStringLiteral("Invoice.dot")), QStringLiteral("Invoice"), inv.InvoiceCode);
    // When generation fails, the prompts shown are printed to explain why.
    ASSERT_FALSE(text.isEmpty()) << test::prompts().shown().join(u'\n').toStdString();
    // No <i: or <multi: token may be left unmerged.
    EXPECT_FALSE(text.contains(QStringLiteral("<i:"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<multi:"))) << text.toStdString();

    // One row per entry, in the invoice's order: each amount follows the one before.
    Decimal fees(0, 2);
    // The search starts at the Amount heading. Each amount must be found after the end of the
    // previous one, which proves the rows follow invoice order; ASSERT_GT also fails when indexOf
    // returns -1.
    qsizetype at = text.indexOf(QStringLiteral("Amount"));
    for (const WorkItems& w : items) {
        const QString amount = money(w.PRICEINCGSTCHARGED);
        const qsizetype found = text.indexOf(amount, at);
        ASSERT_GT(found, at) << amount.toStdString() << " in\n" << text.toStdString();
        at = found + amount.size();
        // fees sums the GST-inclusive prices, and the Fees line must show that sum.
        fees += w.PRICEINCGSTCHARGED;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Fees: ") + money(fees))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total including GST: ") + money(inv.InvoiceTotal + inv.GST)));
    EXPECT_TRUE(text.contains(QStringLiteral("GST included: ") + money(inv.GST)));
    // The invoice number is zero-padded to six digits, so code 42 would print as 000042.
    EXPECT_TRUE(text.contains(QStringLiteral("Invoice ") + QString::number(inv.InvoiceCode).rightJustified(6, u'0')));
}

// Rows dropped by an E token, a paragraph removed by PE, and a list without
// records leaving nothing of its pattern.
TEST_F(PracticeDocuments, RepeatedRowsKeepTheirOrderAndDropWhatTheirTokensSay)
{
    const Contact f = firm(QStringLiteral("Hale & Partners"));
    const Matter m = matter(QStringLiteral("Lee v Smith"), f.ContactCode);
    const Invoice inv = invoice(m.JobCode);
    struct Item {
        int type;
        int order;
        const char* text;
        const char* comment;
    };
    // Three type 1 entries and two type 2 entries, stored out of INVOICEORDER. One entry of each
    // type has an empty comment.
    const Item items[] = {{1, 3, "Third", "c"},
                          {1, 1, "First", "a"},
                          {1, 2, "Skipped", ""},
                          {2, 1, "Courier", ""},
                          {2, 2, "Filing fee", "paid"}};
    for (const Item& it : items) {
        WorkItems w = ctx->file<WorkItems>().prime();
        w.JobCode = m.JobCode;
        w.ItemType = uint8_t(it.type);
        w.ItemDate = 80000;
        w.QuantityType = it.type == 1 ? QStringLiteral("H") : QStringLiteral("F");
        w.Quantity = Decimal(100, 2);
        w.PRICECHARGED = Decimal(1000, 2);
        w.PRICEINCGSTCHARGED = Decimal(1100, 2);
        w.AdditionalText = QString::fromLatin1(it.text);
        w.Comment = QString::fromLatin1(it.comment);
        w.InvoiceCode = inv.InvoiceCode;
        w.INVOICEORDER = it.order;
        insert(w);
    }
    // cell wraps text in a flat ODF table cell. The tokens passed in are written with &lt; and
    // &gt; because they sit inside XML.
    const auto cell = [](const char* text) -> QByteArray {
        return QByteArray("<table:table-cell office:value-type=\"string\"><text:p>") + text
               + "</text:p></table:table-cell>";
    };
    // The second table row repeats for each wip entry and is dropped when w-comment is empty (e:).
    // The disb paragraph is removed when its comment is empty (pe:). The chrono paragraph has no
    // records, and the last paragraph counts each list.
    const QByteArray body = "<text:p>Start</text:p>\n<table:table table:name=\"T\"><table:table-column "
                            "table:number-columns-repeated=\"2\"/>\n<table:table-row>"
                            + cell("Item") + cell("Note") + "</table:table-row>\n<table:table-row>"
                            + cell("&lt;multi:wip&gt;&lt;i:w-desc&gt;") + cell("&lt;i:w-comment&gt;&lt;e:w-comment&gt;")
                            + "</table:table-row>\n</table:table>\n"
                              "<text:p>&lt;multi:disb&gt;D: &lt;i:w-desc&gt; &lt;pe:w-comment&gt;</text:p>\n"
                              "<text:p>&lt;multi:chrono&gt;Event &lt;i:c-topic&gt;</text:p>\n"
                              "<text:p>Entries &lt;i:count-wip&gt; disbursements &lt;i:count-disb&gt; events "
                              "&lt;i:count-chrono&gt;</text:p>\n";
    const QString source = test::TestOffice::get().writeFile(
        QStringLiteral("Rows.fodt"),
        test::TestOffice::flatDocument({}, R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"/>)",
                                       body));
    // Generated in the Invoice context, so the lists read this invoice's entries.
    const QString text = generate(source, QStringLiteral("Invoice"), inv.InvoiceCode);
    ASSERT_FALSE(text.isEmpty()) << test::prompts().shown().join(u'\n').toStdString();
    // Runs of whitespace collapse to single spaces, so the check ignores how the office breaks
    // lines and cells.
    QString flat = text;
    flat.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    // Expected result: First before Third by INVOICEORDER, Skipped's row dropped, the Courier
    // paragraph removed, nothing from chrono. The counts 3 and 2 still include the dropped
    // records.
    EXPECT_EQ(flat.trimmed().toStdString(), "Start Item Note First a Third c D: Filing fee Entries 3 "
                                            "disbursements 2 events 0");
    // No prompt may appear, because no field in this document asks for a contact.
    EXPECT_TRUE(test::prompts().shown().isEmpty()) << test::prompts().shown().join(u'\n').toStdString();
}

// A pack of three templates for one invoice asks for the matter's contact once and uses the answer
// in every document. A separate single generation asks again.
TEST_F(PracticeDocuments, APackAsksForTheContactOnce)
{
    const auto [f, ann, bob, m] = matterOfTwoPeople();
    const Invoice inv = invoice(m.JobCode);
    int asked = 0;
    // The callback stands in for the window: it counts its calls, checks it is asked about the
    // invoice's matter and always answers with the second person.
    gen->selectMatterContact = [&](int32_t job) {
        EXPECT_EQ(job, m.JobCode);
        ++asked;
        return bob.ContactCode;
    };
    gen->PROMPTFORCONTACT = true;
    const QStringList pack{templ(QStringLiteral("Bill Cover Letter.dot")),
                           templ(QStringLiteral("Bill 30 Day Chaser Letter.dot")),
                           templ(QStringLiteral("Invoice.dot"))};
    QStringList outputs;
    // One output file per template, in the pack's order.
    for (int i = 0; i < 3; ++i)
        outputs << file->folder() + QStringLiteral("pack-%1.txt").arg(i);
    ASSERT_EQ(gen->GeneratePack(pack, QStringLiteral("Invoice"), inv.InvoiceCode, outputs), Level::Done);
    EXPECT_EQ(asked, 1);
    for (const QString& out : outputs) {
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Each document names the chosen person and never the other one.
        EXPECT_TRUE(text.contains(QStringLiteral("Bob Ray"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Ann Lee")));
    }
    // A single document asks again; without a prompting field it never asks.
    EXPECT_FALSE(generate(pack[0], QStringLiteral("Invoice"), inv.InvoiceCode).isEmpty());
    // asked reaching 2 shows that the single generation asked once more.
    EXPECT_EQ(asked, 2);
}

// A receipt allocated to the invoice, the fee agreement and the best-address envelope for the
// matter, each checked for the values of its own record.
TEST_F(PracticeDocuments, ReceiptFeeAgreementAndEnvelopeShowTheirRecords)
{
    const Contact f = firm(QStringLiteral("Hale & Partners"));
    const Contact ann = person(QStringLiteral("Ann Lee"), f.ContactCode);
    const Matter m = matter(QStringLiteral("Lee v Smith"), f.ContactCode);
    // The linked person is expected on the envelope's first line, above the firm.
    link(m.JobCode, ann.ContactCode);
    const Invoice inv = invoice(m.JobCode);
    // The receipt gets one allocation, to the invoice; the dollar amounts checked below follow
    // from the fixture's receipt and invoice.
    const Income rec = receipt(f.ContactCode, {{inv.InvoiceCode, 0}});

    const QString receipt = generate(templ(QStringLiteral("Receipt.dot")), QStringLiteral("Receipt"), rec.IncomeCode);
    EXPECT_TRUE(receipt.contains(QStringLiteral("Receipt ") + QString::number(rec.IncomeCode)))
        << receipt.toStdString();
    EXPECT_TRUE(receipt.contains(QStringLiteral("$110.00")));
    EXPECT_TRUE(receipt.contains(QStringLiteral("$50.00"))); // the allocation's row
    EXPECT_TRUE(receipt.contains(QStringLiteral("Lee v Smith")));

    const QString agreement = generate(templ(QStringLiteral("Fee Agreement.dot")), QStringLiteral("Matter"), m.JobCode);
    EXPECT_TRUE(agreement.contains(QStringLiteral("Hourly rate: $100.00"))) << agreement.toStdString();
    EXPECT_TRUE(agreement.contains(QStringLiteral("Hale & Partners (the solicitor), for the matter Lee v Smith")));

    const QString envelope =
        generate(templ(QStringLiteral("Envelope Best Address.dot")), QStringLiteral("Matter"), m.JobCode);
    QString lines = envelope;
    // Each line break, with the spaces around it, becomes one |. The first four non-empty sections
    // are then the envelope's address lines.
    lines.replace(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), QStringLiteral("|"));
    EXPECT_EQ(lines.section(u'|', 0, 3, QString::SectionSkipEmpty),
              QStringLiteral("Ann Lee|Hale & Partners|1 Main Street|Sydney NSW 2000"));
    // A < left in any output would be an unmerged token.
    for (const QString& text : {receipt, agreement, envelope})
        EXPECT_FALSE(text.contains(u'<')) << text.toStdString();
    EXPECT_TRUE(test::prompts().shown().isEmpty()) << test::prompts().shown().join(u'\n').toStdString();
}

// The fee agreement's GST sentence follows the matter's GST type.
TEST_F(PracticeDocuments, TheFeeAgreementsGstWordingFollowsTheMattersGstType)
{
    const Contact f = firm(QStringLiteral("Hale & Partners"));
    // Each GST type gets its own matter and must produce its own sentence and never the other
    // wording. Types 0 and 1 share the charge phrase and differ only in Exclusive or Inclusive.
    struct Case {
        uint8_t gstType;
        const char* says;
        const char* never;
    } cases[] = {
        {0, "The rates are GST Exclusive; GST is charged at ", "GST free"},
        {1, "The rates are GST Inclusive; GST is charged at ", "GST free"},
        {2, "The rates are GST free: no GST is charged.", "GST is charged at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.gstType));
        // The name carries the type, for example GST 2, so each case's matter is distinct.
        const Matter m = matter(QStringLiteral("GST %1").arg(c.gstType), f.ContactCode, c.gstType);
        const QString text = generate(templ(QStringLiteral("Fee Agreement.dot")), QStringLiteral("Matter"), m.JobCode);
        ASSERT_FALSE(text.isEmpty()) << test::prompts().shown().join(u'\n').toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.says))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromLatin1(c.never))) << text.toStdString();
    }
}

} // namespace
