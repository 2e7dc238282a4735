/*
 * Tests invoice printing: the choice between a word-processor template and the internal layout,
 * the letterhead and solicitor address texts, the totals collected for printing, reprints and
 * interest invoices, draft selection of work, the matter-outstanding table and the PDF text. Each
 * test builds matters and work through InvoiceFixture, then collects an InvoicePrint either for a
 * saved invoice code or, in DRAFT mode, for a matter's job code. It checks the collected fields
 * directly or lays them out as pages, writes a PDF and searches the text pdftotext extracts from
 * it.
 */
#include "billing/invoices/InvoiceLayout.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "billing/invoices/InvoiceChanges.h"
#include "billing/invoices/InvoicePreparation.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Contact.h"
#include "framework/report/PageModel.h"
#include "framework/report/PdfReportWriter.h"
#include "platform/DateTime.h"
#include "tests/billing/invoices/InvoiceFixture.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {
namespace {

class InvoiceLayoutTest : public InvoiceFixture {
protected:
    // An invoice of a fee of 300.00 + 30.00 GST and a disbursement of 50.00 + 5.00.
    int32_t invoiceFor(int32_t job)
    {
        // A fee of 300.00 + 30.00 and a disbursement of 50.00 + 5.00, so the saved invoice totals
        // 350.00 ex-GST, 35.00 GST and 385.00.
        const int32_t fee = addItem(job, 1, 30000, 3000, 0, QStringLiteral("Drafting the statement of claim"));
        const int32_t disb = addItem(job, 2, 5000, 500, 0, QStringLiteral("Filing fee"));
        InvoiceDraft d;
        // EXPECT lets the test go on, so a failed save still returns whatever invoiceCode holds.
        EXPECT_TRUE(openInvoiceDraft(*ctx, job, {fee, disb}, d));
        const InvoiceSaveResult r = saveInvoice(*ctx, d);
        EXPECT_EQ(r.outcome, InvoiceSaveResult::Outcome::Saved);
        return r.invoiceCode;
    }

    // `folder` must end with a separator, which is why callers append '/'; the PDF is removed once
    // pdftotext has written its -layout text to standard output, waiting up to 30 seconds.
    static QString pdfText(const std::shared_ptr<const PageModel>& pages, const QString& folder)
    {
        const QString pdf = folder + QStringLiteral("invoice.pdf");
        EXPECT_TRUE(PdfReportWriter().write(*pages, pdf).isOk());
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(30000));
        QFile::remove(pdf);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

TEST_F(InvoiceLayoutTest, TheRouteFollowsTemplateModeRightAndFile)
{
    // Each case gives the template setting, the print mode, whether the user has the Letters right
    // and whether the file exists, then the expected route and message.
    struct Case {
        const char* name;
        QString setting, mode;
        bool letters, exists;
        bool wordProcessor, message;
    };
    const QString path = QStringLiteral("/t/Invoice.odt");
    // Only a set, existing template with the Letters right and no DRAFT mode goes to the word
    // processor, and only a missing template raises the message.
    const Case cases[] = {
        {"template found", QStringLiteral("Invoice.odt"), {}, true, true, true, false},
        {"a draft never uses the template", QStringLiteral("Invoice.odt"), QStringLiteral("DRAFT"), true, true, false,
         false},
        {"no Letters right: internal, no message", QStringLiteral("Invoice.odt"), {}, false, false, false, false},
        {"missing template", QStringLiteral("Invoice.odt"), {}, true, false, false, true},
        {"internal layout", QStringLiteral("Internal:Normal"), {}, true, false, false, false},
        {"nothing set", QString(), {}, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same fixed path is passed every time; only c.exists says whether it is there.
        const InvoicePrintRoute r = decideInvoicePrintRoute(c.setting, c.mode, c.letters, path, c.exists);
        EXPECT_EQ(r.wordProcessor, c.wordProcessor);
        EXPECT_EQ(r.missingTemplateMessage, c.message);
    }
    // A setting that leads out of the templates folder is not used.
    EXPECT_EQ(confineInvoiceTemplate(QStringLiteral("/srv/templates/../secret/x.odt"),
                                     QStringLiteral("/srv/templates")),
              QString());
    // A path that stays inside the folder comes back unchanged, while the one that climbs out with
    // ".." above came back empty.
    EXPECT_EQ(confineInvoiceTemplate(QStringLiteral("/srv/templates/inv/x.odt"), QStringLiteral("/srv/templates")),
              QStringLiteral("/srv/templates/inv/x.odt"));
}

TEST_F(InvoiceLayoutTest, LetterheadAndSolicitorAddressTexts)
{
    System s;
    s.CHAMBERS = QStringLiteral("Eleven Wentworth");
    s.ADDRESS1 = QStringLiteral("Level 11");
    s.ADDRESS2 = QStringLiteral("180 Phillip St");
    s.SUBURB = QStringLiteral("Sydney");
    s.POSTCODE = QStringLiteral("2000");
    s.PHONE1 = QStringLiteral("02 9232 1111");
    s.FAX1 = QStringLiteral("02 9232 2222");
    s.DXNUMBER = QStringLiteral("397");
    s.DXSUBURB = QStringLiteral("Sydney");
    // Upper-cased: chambers, a dash, the address lines joined by spaces, then suburb and postcode
    // after a comma.
    EXPECT_EQ(invoiceLetterheadAddress(s), QStringLiteral("ELEVEN WENTWORTH - LEVEL 11 180 PHILLIP ST, SYDNEY 2000"));
    EXPECT_EQ(invoicePhoneNumbers(s), QStringLiteral("TEL: 02 9232 1111  FAX: 02 9232 2222  DX 397 SYDNEY"));

    const int32_t job = addMatter(GST::Exclusive);
    Matter m = matter(job);
    m.Reference = QStringLiteral("JH:1234");
    ASSERT_TRUE(ctx->file<Matter>().update(m).isOk());
    // Lines of the contact's address are joined by CRLF, then a blank line and the matter's
    // Reference.
    auto p = collectInvoicePrint(*ctx, invoiceFor(job), {}, {});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->SolicitorAddress, QStringLiteral("Hale & Partners\r\nLevel 4, 20 Bond Street\r\nSydney\r\nNSW 2000"
                                                  "\r\n\r\nReference: JH:1234"));
    // A DX takes the place of the street address.
    Contact c = *test::fetched(ctx->file<Contact>(), Contact::CodeKey, {contactCode});
    c.DX = QStringLiteral("1234");
    c.DXSUBURB = QStringLiteral("Sydney");
    ASSERT_TRUE(ctx->file<Contact>().update(c).isOk());
    // DRAFT mode takes the job code, not an invoice code.
    p = collectInvoicePrint(*ctx, job, {}, QStringLiteral("DRAFT"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->SolicitorAddress.startsWith(QStringLiteral("Hale & Partners\r\nDX 1234 Sydney\r\n\r\nReference")));

    // An unknown invoice code yields no print and exactly one prompt, title and text joined by
    // '|'.
    prompts().clear();
    EXPECT_FALSE(collectInvoicePrint(*ctx, 424242, {}, {}));
    EXPECT_EQ(prompts().shown(),
              QStringList{QStringLiteral(
                  "Generate Invoice|There was a problem locating Invoice : 424242. The invoice will not generate")});
}

TEST_F(InvoiceLayoutTest, PrintedTotalsSumTheChargedValuesOfTheirLines)
{
    struct Case {
        const char* name;
        uint8_t gstType;
        bool onCharge;
        bool draft;
        int64_t exGST, gst, total;
    };
    // From invoiceFor's items: 350.00 ex-GST and 35.00 GST; a GST-free matter charges none, unless
    // it on-charges disbursement GST, which adds only the disbursement's 5.00 for 355.00.
    const Case cases[] = {
        {"exclusive invoice", GST::Exclusive, false, false, 35000, 3500, 38500},
        {"inclusive invoice", GST::Inclusive, false, false, 35000, 3500, 38500},
        {"GST-free invoice shows no GST it does not charge", GST::Free, false, false, 35000, 0, 35000},
        {"GST-free draft on-charging disbursement GST", GST::Free, true, true, 35000, 500, 35500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t job = addMatter(c.gstType, c.onCharge);
        std::optional<InvoicePrint> p;
        // The draft prints the matter's unbilled items directly, with no invoice saved.
        if (c.draft) {
            addItem(job, 1, 30000, 3000);
            addItem(job, 2, 5000, 500);
            p = collectInvoicePrint(*ctx, job, {}, QStringLiteral("DRAFT"));
        } else {
            p = collectInvoicePrint(*ctx, invoiceFor(job), {}, {});
        }
        ASSERT_TRUE(p);
        EXPECT_EQ(p->totalExGST, cents(c.exGST));
        EXPECT_EQ(p->totalGST, cents(c.gst));
        EXPECT_EQ(p->total, cents(c.total));
        // The line GST across fees and disbursements must add up to the printed GST total.
        Decimal lines{0, 2};
        for (const auto* section : {&p->fees, &p->disbursements})
            for (const InvoicePrintLine& l : *section)
                lines += l.gst;
        EXPECT_EQ(lines, p->totalGST);
        // Only the draft carries the DRAFT watermark.
        EXPECT_EQ(p->Watermark, c.draft ? QStringLiteral("DRAFT") : QString());
    }
}

// A reprint shows what the invoice charged and holds, whatever the matter's
// GST type is now; an interest invoice prints its charge and the invoice it
// charges on. Each total equals the stored invoice's.
TEST_F(InvoiceLayoutTest, AReprintShowsWhatTheInvoiceHolds)
{
    // An interest rate of 10.00 is set before the invoice is saved, for the interest invoice made
    // later.
    setSystem([](System& s) { s.INTERESTRATE = cents(1000); });
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t code = invoiceFor(job);
    Matter m = matter(job);
    // The matter turns GST-free after saving, yet the reprint still shows the invoice's 35.00 GST
    // and 30.00 on the fee.
    m.GSTType = GST::Free;
    ASSERT_TRUE(ctx->file<Matter>().update(m).isOk());
    // "?1" contains a '?', so sql binds the invoice code to it.
    const QString held = QStringLiteral("SELECT \"InvoiceTotal\" + \"GST\" FROM \"Invoice\" WHERE "
                                        "\"InvoiceCode\" = ?1");
    auto p = collectInvoicePrint(*ctx, code, {}, {});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->total, cents(sql(held, code)));
    EXPECT_EQ(p->totalGST, cents(3500));
    EXPECT_EQ(p->fees.at(0).gst, cents(3000));
    const QTemporaryDir dir;
    QString text = pdfText(layoutInvoice(*p), dir.path() + QLatin1Char('/'));
    EXPECT_TRUE(text.contains(QStringLiteral("$385.00"))) << text.toStdString();

    InterestDraft d;
    ScopedPromptRecorder rec;
    // Interest runs up to a year past the invoice's due date.
    const int32_t upTo =
        int32_t(sql(QStringLiteral("SELECT \"DueDate\" FROM \"Invoice\" WHERE \"InvoiceCode\" = ?1"), code)) + 365;
    ASSERT_TRUE(openInterestDraft(*ctx, code, d, nullptr, upTo));
    const int32_t charged = saveInterestInvoice(*ctx, d, upTo);
    ASSERT_NE(charged, 0);
    p = collectInvoicePrint(*ctx, charged, {}, {});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->total, cents(sql(held, charged)));
    ASSERT_EQ(p->interest.size(), 1u);
    EXPECT_EQ(p->interest[0].price, p->total);
    text = pdfText(layoutInvoice(*p), dir.path() + QLatin1Char('/'));
    // Invoice numbers print zero-padded to 8 digits, so code 42 reads 00000042.
    const QString number = QString::number(code).rightJustified(8, u'0');
    // Stored cents shown as dollars with two places: 1100 becomes "$11.00".
    const QString amount = QStringLiteral("$") + QString::number(double(sql(held, charged)) / 100, 'f', 2);
    for (const QString& expected : QStringList{QStringLiteral("Interest on Invoice # ") + number,
                                               QStringLiteral("Interest Charged for Inv#: ") + number, amount})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

TEST_F(InvoiceLayoutTest, ADraftPrintsOnlyTheTaggedWork)
{
    const int32_t job = addMatter(GST::Exclusive);
    const int32_t a = addItem(job, 1, 10000, 1000);
    addItem(job, 1, 20000, 2000);
    const int32_t c = addItem(job, 1, 40000, 4000);
    EXPECT_EQ(collectInvoicePrint(*ctx, job, {a, c}, QStringLiteral("DRAFT"))->fees.size(), 2u);
    EXPECT_EQ(collectInvoicePrint(*ctx, job, {}, QStringLiteral("DRAFT"))->fees.size(), 3u);
}

TEST_F(InvoiceLayoutTest, TheMatterOutstandingTableFoldsInterestIntoItsInvoice)
{
    // This setting makes the print carry the matter's outstanding-invoice table.
    setSystem([](System& s) { s.INVOICETEMPLATE = QStringLiteral("Internal:MatterOutstanding"); });
    const int32_t job = addMatter(GST::Exclusive);
    WriteTransaction tx(*ctx);
    // A parent of 500.00 + 50.00 GST, 100.00 paid, dated 40 days ago, and an 11.00 interest
    // invoice pointing at it through ParentInvoiceCode.
    Invoice parent = ctx->file<Invoice>().prime();
    parent.JobCode = job;
    parent.InvoiceDate = DateTime::today() - 40;
    parent.DueDate = parent.InvoiceDate + 14;
    parent.InvoiceTotal = cents(50000);
    parent.GST = cents(5000);
    parent.AmountPaid = cents(10000);
    ASSERT_TRUE(ctx->file<Invoice>().insert(parent).isOk());
    Invoice interest = ctx->file<Invoice>().prime();
    interest.JobCode = job;
    interest.InvoiceDate = DateTime::today();
    interest.InvoiceTotal = cents(1100);
    interest.ParentInvoiceCode = parent.InvoiceCode;
    ASSERT_TRUE(ctx->file<Invoice>().insert(interest).isOk());
    ASSERT_TRUE(tx.commit().isOk());

    const auto p = collectInvoicePrint(*ctx, parent.InvoiceCode, {}, {});
    ASSERT_TRUE(p);
    // The interest invoice gets no row of its own; it is folded into its parent's single row.
    ASSERT_EQ(p->outstandingGroups.size(), 1u);
    ASSERT_EQ(p->outstandingGroups[0].rows.size(), 1u);
    const OutstandingRow& r = p->outstandingGroups[0].rows[0];
    EXPECT_EQ(r.invoiceCode, parent.InvoiceCode);
    EXPECT_EQ(r.total, cents(55000));
    EXPECT_EQ(r.paid, cents(10000));
    // Outstanding is 550.00 total minus 100.00 paid plus 11.00 interest, 461.00.
    EXPECT_EQ(r.outstanding, cents(46100));
    EXPECT_EQ(r.interest, cents(1100));

    const QTemporaryDir dir;
    const QString text = pdfText(layoutInvoice(*p), dir.path() + QLatin1Char('/'));
    EXPECT_TRUE(text.contains(QStringLiteral("Below is a table of currently outstanding invoices for this matter")));
    EXPECT_TRUE(text.contains(QStringLiteral("$461.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total Outstanding")));
}

TEST_F(InvoiceLayoutTest, AnInvoiceSavedAsPDFReadsBackWhole)
{
    // Barrister name and statements set so their texts can be found in the PDF.
    setSystem([](System& s) {
        s.BARRISTERSNAME = QStringLiteral("Jane Citizen SC");
        s.FEEAGREEMENTSTATEMENT = QStringLiteral("Fees as agreed in the costs agreement dated");
        s.STATEMENT2 = QStringLiteral("Payment within 14 days please.");
    });
    const int32_t job = addMatter(GST::Exclusive);
    Matter m = matter(job);
    // The fee agreement date is expected to print in long form after the agreement statement.
    m.FEEAGREEMENTDATE = DateTime::fromYmd(2026, 2, 3);
    ASSERT_TRUE(ctx->file<Matter>().update(m).isOk());
    const int32_t code = invoiceFor(job);
    const QTemporaryDir dir;
    const auto pages = layoutInvoice(*collectInvoicePrint(*ctx, code, {}, {}));
    // The page title carries the invoice code padded to 8 digits with zeros.
    EXPECT_EQ(pages->title(), QStringLiteral("Invoice # %1").arg(code, 8, 10, QLatin1Char('0')));
    const QString text = pdfText(pages, dir.path() + QLatin1Char('/'));
    for (const QString& expected :
         {QStringLiteral("JANE CITIZEN SC"), QStringLiteral("TAX INVOICE"),
          QStringLiteral("Invoice : %1").arg(code, 8, 10, QLatin1Char('0')), QStringLiteral("Total Fees (Ex-GST)"),
          QStringLiteral("Total Disbursements (Ex-GST)"), QStringLiteral("Total Fees and Disbursements (Ex-GST)"),
          QStringLiteral("Total Payable"), QStringLiteral("$385.00"), QStringLiteral("$350.00"),
          QStringLiteral("$35.00"), QStringLiteral("Payment within 14 days please."),
          QStringLiteral("February 3, 2026")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // A saved invoice prints no DRAFT mark, while the draft of the same matter below does.
    EXPECT_FALSE(text.contains(QStringLiteral("DRAFT")));
    EXPECT_FALSE(text.contains(QStringLiteral("Page :"))); // one page: no page number

    const QString draft = pdfText(layoutInvoice(*collectInvoicePrint(*ctx, job, {}, QStringLiteral("DRAFT"))),
                                  dir.path() + QLatin1Char('/'));
    EXPECT_TRUE(draft.contains(QStringLiteral("DRAFT")));
}

} // namespace
} // namespace zarn::test
