/*
 * Checks how a document's file name and place are worked out from a template path, a context such
 * as Matter, Invoice, Receipt or Contact, and a record id. The standalone helpers are tested
 * first. SafeNameComponent cleans each part, DocumentExtension and SaveNameWithExtension choose
 * the extension, DocumentFileNameFor joins the parts by the document strategy, PdfCopyName finds a
 * free PDF name, and IsUnderFolder and ToStoredPath judge paths in their canonical form. The
 * fixture then builds a tiny practice data file with real rows and a temporary documents folder,
 * so GetDocumentFileName can be run end to end while prompts() records what the user would be
 * told.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "documents/generator/DocumentFileNames.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"

namespace zarn {
namespace {

using test::prompts;
using test::TempDataFile;

// Separators, colons and control characters are dropped rather than replaced, and dots and blanks
// are then trimmed from both ends. For example, "../../etc/passwd" loses its slashes to become
// "....etcpasswd" and then loses its leading dots, while ".." leaves nothing at all.
TEST(DocumentNameParts, ComponentsAreMadeSafe)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Alpha v Beta", "Alpha v Beta"},
        {"Smith/Jones", "SmithJones"},
        {"..\\..\\etc", "etc"},
        {"../../etc/passwd", "etcpasswd"},
        {"..", ""},
        {" .hidden. ", "hidden"},
        {"C:Windows", "CWindows"},
        {"Tab\there\nnew", "Tabherenew"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeNameComponent(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // 300 ASCII letters are 300 UTF-8 bytes, so the 200 kept here are the byte limit that the next
    // test checks.
    EXPECT_EQ(SafeNameComponent(QString(300, QLatin1Char('x'))).size(), 200);
}

TEST(DocumentNameParts, NamesAreCutByBytesAtWholeCharactersWithoutDirectionControls)
{
    // Direction controls would show "Invoice<RLO>cod.exe" as a ".doc".
    EXPECT_EQ(SafeNameComponent(QString::fromUtf8("Invoice\u202Ecod.exe \u2066x\u2069 \u202Ay\u202C")),
              QStringLiteral("Invoicecod.exe x y"));
    // 100 CJK characters are 300 bytes; an accent written as a combining mark
    // stays with its letter, and a character outside the basic plane stays whole.
    const QString cjk = QString(100, QChar(0x6C49));
    const QString accented = QString(99, QLatin1Char('a')) + QStringLiteral("e\u0301") + QStringLiteral("tail");
    const QString emoji = QString(199, QLatin1Char('a')) + QString::fromUtf8("\U0001F600") + QStringLiteral("b");
    // 100 three-byte CJK characters keep 66, which is 198 bytes, since a 67th would make 201. 199
    // letters plus an "e" and its two-byte mark make 202 bytes, so the "e" goes with its mark. The
    // four-byte emoji would end at 203, so it and everything after it go. After 198 letters, a
    // space and a CJK character make 202, so the character is dropped and the now-trailing space
    // is trimmed. "accented" is 106 bytes and is kept whole.
    struct Case {
        QString in, out;
    } cases[] = {
        {cjk, QString(66, QChar(0x6C49))},
        {QString(199, QLatin1Char('a')) + QStringLiteral("e\u0301"), QString(199, QLatin1Char('a'))},
        {emoji, QString(199, QLatin1Char('a'))},
        {QString(198, QLatin1Char('a')) + QStringLiteral(" \u6C49"), QString(198, QLatin1Char('a'))},
        {accented, accented},
    };
    for (const Case& c : cases) {
        const QString got = SafeNameComponent(c.in);
        EXPECT_EQ(got, c.out) << got.size();
        EXPECT_LE(got.toUtf8().size(), 200);
    }
}

// Template types map to the type that is written, in any letter case. Any other extension comes
// back as it is, with known set to false.
TEST(DocumentNameParts, ExtensionFollowsTheTemplate)
{
    bool known = false;
    EXPECT_EQ(DocumentExtension(QStringLiteral("/t/Invoice.dot"), &known), QStringLiteral("doc"));
    EXPECT_TRUE(known);
    EXPECT_EQ(DocumentExtension(QStringLiteral("/t/Court form.XFDT"), &known), QStringLiteral("xfdf"));
    EXPECT_TRUE(known);
    EXPECT_EQ(DocumentExtension(QStringLiteral("/t/Letter.rtf"), &known), QStringLiteral("rtf"));
    EXPECT_FALSE(known);
}

// A typed extension is kept when it is the one written or one of the word-processor types below,
// and a PDF extension is replaced. Anything else, such as " Smith" after "Mr.", counts as part of
// the name, and the extension is appended.
TEST(DocumentNameParts, ATypedNameIsWrittenUnderTheExtensionOfWhatIsWritten)
{
    struct Case {
        const char* typed;
        const char* extension;
        const char* out;
    } cases[] = {
        {"/d/Smith advice", "doc", "/d/Smith advice.doc"},
        {"/d/Smith advice.DOC", "doc", "/d/Smith advice.DOC"},
        {"/d/Letter to Mr. Smith", "doc", "/d/Letter to Mr. Smith.doc"},
        {"/d/x.docx", "doc", "/d/x.docx"}, // the office writes it as one
        {"/d/x.rtf", "doc", "/d/x.rtf"},
        {"/d/x.pdf", "doc", "/d/x.doc"}, // never written as a PDF
        {"/d/x.pdf.doc", "doc", "/d/x.pdf.doc"},
        {"/d/Court form.doc", "xfdf", "/d/Court form.doc.xfdf"},
        {"/d/x", "", "/d/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveNameWithExtension(QString::fromUtf8(c.typed), QString::fromUtf8(c.extension)),
                  QString::fromUtf8(c.out))
            << c.typed;
}

// Candidates run "Fee Agreement.pdf", then "(2)", "(3)" and so on, in the letter's own folder, and
// the first name not taken is returned.
TEST(DocumentNameParts, APdfCopyTakesTheFirstNameNoFileHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString letter = dir.filePath(QStringLiteral("Fee Agreement.doc"));
    EXPECT_EQ(PdfCopyName(letter), dir.filePath(QStringLiteral("Fee Agreement.pdf")));
    for (const char* held : {"Fee Agreement.pdf", "Fee Agreement (2).pdf"}) {
        QFile f(dir.filePath(QString::fromUtf8(held)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(PdfCopyName(letter), dir.filePath(QStringLiteral("Fee Agreement (3).pdf")));
    // A link to nothing still takes its name.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("Fee Agreement (3).pdf"))));
    EXPECT_EQ(PdfCopyName(letter), dir.filePath(QStringLiteral("Fee Agreement (4).pdf")));
    EXPECT_EQ(PdfCopyName(dir.filePath(QStringLiteral("Notes"))), dir.filePath(QStringLiteral("Notes.pdf")));
}

// Strategy 0 gives name, number and template. 1 drops the matter name, 2 adds the date, and 3 does
// both. The context matches in any letter case, Contact reads like Matter, the padded name is
// trimmed, and 123 becomes "00000123". Strategy 4 and a Diary context give an empty name.
TEST(DocumentNameParts, FileNameByStrategyAndContext)
{
    // The date is passed as text, so the expected names do not depend on today.
    const QString d = QStringLiteral("13 DEC 2026");
    struct Case {
        const char* context;
        int strategy;
        const char* out;
    } cases[] = {
        {"Matter", 0, "Alpha v Beta - Letter.doc"},
        {"MATTER", 1, "Letter.doc"},
        {"matter", 2, "Alpha v Beta - Letter - 13 DEC 2026.doc"},
        {"Matter", 3, "Letter - 13 DEC 2026.doc"},
        {"Invoice", 0, "Alpha v Beta - Inv 00000123 - Letter.doc"},
        {"Invoice", 1, "Inv 00000123 - Letter.doc"},
        {"Invoice", 2, "Alpha v Beta - Inv 00000123 - Letter - 13 DEC 2026.doc"},
        {"Invoice", 3, "Inv 00000123 - Letter - 13 DEC 2026.doc"},
        {"Receipt", 0, "Alpha v Beta - Rec 00000123 - Letter.doc"},
        {"Receipt", 3, "Rec 00000123 - Letter - 13 DEC 2026.doc"},
        {"Contact", 0, "Alpha v Beta - Letter.doc"},
        {"Contact", 2, "Alpha v Beta - Letter - 13 DEC 2026.doc"},
        {"Matter", 4, ""},
        {"Diary", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentFileNameFor(QString::fromUtf8(c.context), c.strategy, QStringLiteral(" Alpha v Beta "), 123,
                                      QStringLiteral("Letter"), QStringLiteral("doc"), d),
                  QString::fromUtf8(c.out))
            << c.context << " " << c.strategy;
    // A separator in a name never makes a folder.
    EXPECT_EQ(DocumentFileNameFor(QStringLiteral("Matter"), 0, QStringLiteral("Smith/../Jones"), 1,
                                  QStringLiteral("Letter"), QStringLiteral("doc"), d),
              QStringLiteral("Smith..Jones - Letter.doc"));
}

// Both sides are resolved through links and "..", so DocsLink/c.doc counts as inside, while
// Docs/Out, a link to Elsewhere, is outside.
TEST(DocumentNameParts, StoredPathsAreDecidedOnCanonicalPaths)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Docs/Matters")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Elsewhere")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/Elsewhere"), root + QStringLiteral("/Docs/Out")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/Docs"), root + QStringLiteral("/DocsLink")));
    const QString docs = root + QStringLiteral("/Docs/");
    // The holder replaces the documents-folder prefix of a stored path, and any path outside the
    // folder gives an empty string.
    const QString holder = QStringLiteral("<Documents>");

    EXPECT_EQ(ToStoredPath(docs + QStringLiteral("Matters/a.doc"), docs, holder),
              QStringLiteral("<Documents>/Matters/a.doc"));
    // Not yet made: the existing part decides.
    EXPECT_EQ(ToStoredPath(docs + QStringLiteral("New/Sub/b.doc"), docs, holder),
              QStringLiteral("<Documents>/New/Sub/b.doc"));
    // Through a link to the folder, still under it.
    EXPECT_EQ(ToStoredPath(root + QStringLiteral("/DocsLink/c.doc"), docs, holder),
              QStringLiteral("<Documents>/c.doc"));
    // Out of it: by "..", by a link inside pointing out, by letter case, by a shared prefix, the folder itself.
    for (const QString& outside :
         QStringList{docs + QStringLiteral("../x.doc"), docs + QStringLiteral("Out/x.doc"),
                     root + QStringLiteral("/docs/x.doc"), root + QStringLiteral("/Docs2/x.doc"), docs,
                     QStringLiteral("Docs/x.doc"), QString()}) {
        EXPECT_FALSE(IsUnderFolder(outside, docs)) << outside.toStdString();
        EXPECT_EQ(ToStoredPath(outside, docs, holder), QString()) << outside.toStdString();
    }
}

// Each test gets its own tiny practice file with a Documents folder inside it, both strategies at
// 0, and the matter "Alpha v Beta" already added.
class DocumentFileNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
        // Table names point at the temporary file before the ThreadContext is made. TearDown
        // resets the context before clearing them again.
        SetTableNames(true, file->path());
        ctx = std::make_unique<ThreadContext>();
        docs = file->folder() + QStringLiteral("Documents/");
        QDir().mkpath(docs);
        // The documents folder is global to the program, so the old value is kept for TearDown to
        // restore.
        m_savedDocs = AppUtility().DocumentsFolder();
        AppUtility().setDocumentsFolder(docs);
        setStrategies(0, 0);
        matter = addMatter(QStringLiteral("Alpha v Beta"));
    }

    void TearDown() override
    {
        AppUtility().setDocumentsFolder(m_savedDocs);
        ctx.reset();
        SetTableNames(false, QString());
    }

    // Both strategies are stored on the first System row, so that row is read, changed and written
    // back, and later names in the same test use the new values.
    void setStrategies(int directory, int document)
    {
        std::vector<System> rows;
        ASSERT_TRUE(ctx->file<System>().readAll(rows).isOk());
        ASSERT_FALSE(rows.empty());
        System s = rows.front();
        s.DIRECTORYSAVESTRATEGY = uint8_t(directory);
        s.DOCUMENTSAVESTRATEGY = uint8_t(document);
        ASSERT_TRUE(ctx->file<System>().update(s).isOk());
    }

    int32_t addMatter(const QString& shortName)
    {
        // The JobCode read back after insert is the id that tests pass as the matter's record id.
        Matter m = ctx->file<Matter>().prime();
        m.ShortName = shortName;
        EXPECT_TRUE(ctx->file<Matter>().insert(m).isOk());
        return m.JobCode;
    }

    int32_t addInvoice(int32_t job)
    {
        Invoice inv = ctx->file<Invoice>().prime();
        inv.JobCode = job;
        EXPECT_TRUE(ctx->file<Invoice>().insert(inv).isOk());
        return inv.InvoiceCode;
    }

    void allocate(int32_t receipt, int32_t invoice)
    {
        ReceiptAllocation a = ctx->file<ReceiptAllocation>().prime();
        a.ReceiptCode = receipt;
        a.InvoiceCode = invoice;
        a.Amount = Decimal(1, 2);
        EXPECT_TRUE(ctx->file<ReceiptAllocation>().insert(a).isOk());
    }

    QString name(const QString& tpl, const QString& context, int32_t id)
    {
        // The template path need not exist, because only its name and extension reach the result.
        return GetDocumentFileName(*ctx, QStringLiteral("/templates/") + tpl, context, id);
    }

    std::optional<TempDataFile> file;
    std::unique_ptr<ThreadContext> ctx;
    QString docs;
    int32_t matter = 0;

private:
    QString m_savedDocs;
};

// With both strategies at 0, matter, invoice and receipt documents all land in Matters/<first
// letter>/<short name>/. Receipt 900001 reaches the matter only through its allocation to the
// invoice.
TEST_F(DocumentFileNameTest, EachContextIsSavedInItsFolder)
{
    const int32_t inv = addInvoice(matter);
    const int32_t receipt = 900001;
    allocate(receipt, inv);
    const QString folder = docs + QStringLiteral("Matters/A/Alpha v Beta/");
    EXPECT_EQ(name(QStringLiteral("Letter.dot"), QStringLiteral("Matter"), matter),
              folder + QStringLiteral("Alpha v Beta - Letter.doc"));
    EXPECT_EQ(name(QStringLiteral("Invoice.dot"), QStringLiteral("Invoice"), inv),
              folder + QStringLiteral("Alpha v Beta - Inv %1 - Invoice.doc").arg(inv, 8, 10, QLatin1Char('0')));
    EXPECT_EQ(name(QStringLiteral("Receipt.dot"), QStringLiteral("Receipt"), receipt),
              folder + QStringLiteral("Alpha v Beta - Rec 00900001 - Receipt.doc"));
    EXPECT_EQ(name(QStringLiteral("Claim.xfdt"), QStringLiteral("Matter"), matter),
              folder + QStringLiteral("Alpha v Beta - Claim.xfdf"));

    Contact firm = ctx->file<Contact>().prime();
    firm.ContactName = QStringLiteral("Acme/Legal");
    firm.ContactType = 1;
    ASSERT_TRUE(ctx->file<Contact>().insert(firm).isOk());
    // Jo Smith is linked to the firm by CompanyContactCode, and "Acme/Legal" loses its slash in
    // both the folder and the file name.
    Contact person = ctx->file<Contact>().prime();
    person.ContactName = QStringLiteral("Jo Smith");
    person.CompanyContactCode = firm.ContactCode;
    ASSERT_TRUE(ctx->file<Contact>().insert(person).isOk());
    // A person of a firm files under the firm.
    EXPECT_EQ(name(QStringLiteral("Letter.dot"), QStringLiteral("Contact"), person.ContactCode),
              docs + QStringLiteral("Contacts/A/AcmeLegal/AcmeLegal - Letter.doc"));
    // Directory strategy 1 puts the contact's folder straight under the documents folder, and
    // document strategy 3 drops the name and adds the date.
    setStrategies(1, 3);
    // The date is formatted here from today, so the expected name holds on any day.
    const QString date = Picture(u"@d8").format(int64_t(DateTime::today())).trimmed();
    EXPECT_EQ(name(QStringLiteral("Letter.dot"), QStringLiteral("Contact"), person.ContactCode),
              docs + QStringLiteral("AcmeLegal/Letter - ") + date + QStringLiteral(".doc"));
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join(u'\n').toStdString();
}

TEST_F(DocumentFileNameTest, WhatCannotBeNamedIsBlank)
{
    // A name that would climb out of the documents folder stays inside it.
    const int32_t evil = addMatter(QStringLiteral("../../../tmp/evil"));
    // Slashes are dropped and leading dots trimmed, so the name has no ".." and stays under docs.
    const QString evilName = name(QStringLiteral("Letter.dot"), QStringLiteral("Matter"), evil);
    EXPECT_TRUE(evilName.startsWith(docs)) << evilName.toStdString();
    EXPECT_FALSE(evilName.contains(QStringLiteral(".."))) << evilName.toStdString();

    // An unknown matter id and an unsupported context both give an empty name.
    EXPECT_EQ(name(QStringLiteral("Letter.dot"), QStringLiteral("Matter"), 987654), QString());
    EXPECT_EQ(name(QStringLiteral("Letter.dot"), QStringLiteral("Diary"), matter), QString());

    // A receipt over two matters: the user is told and chooses the place.
    const int32_t other = addMatter(QStringLiteral("Gamma"));
    allocate(900002, addInvoice(matter));
    allocate(900002, addInvoice(other));
    // Receipt 900002 is allocated to invoices on two matters, so no single folder follows. An
    // empty name comes back along with exactly one message.
    EXPECT_EQ(name(QStringLiteral("Receipt.dot"), QStringLiteral("Receipt"), 900002), QString());
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Save Receipt Document"));
    prompts().clear();

    // An unknown template type is said and kept.
    EXPECT_TRUE(name(QStringLiteral("Letter.rtf"), QStringLiteral("Matter"), matter).endsWith(QStringLiteral(".rtf")));
    // shown() entries read as title, "|", text, and this one has no title.
    EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral("|Unknown extension : rtf")});

    // No documents folder, or a folder strategy the practice does not know:
    // never a name relative to wherever the program runs.
    setStrategies(7, 0);
    EXPECT_EQ(name(QStringLiteral("Letter.dot"), QStringLiteral("Matter"), matter), QString());
    setStrategies(0, 0);
    AppUtility().setDocumentsFolder(QString());
    EXPECT_EQ(name(QStringLiteral("Letter.dot"), QStringLiteral("Matter"), matter), QString());
}

} // namespace
} // namespace zarn
