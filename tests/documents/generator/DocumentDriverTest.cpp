/*
 * Runs DocumentDriver end to end against the test office and loopback mail servers. The tests
 * cover making a document from a template and saving it by its save flags, entering each save in
 * the Documents register, building packs of documents and e-mails, and sending e-mails by SMTP, by
 * the data file's mailbox or through the desktop mail program. DocumentDriverTest points the
 * documents and templates folders into the fixture's folder, logs a user in and switches document
 * tracking on. It also builds one driver whose makeControl counts each office control it starts.
 * Prompt answers are queued before each run in the order they are asked, and the checks read what
 * was saved, entered, shown and sent.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "dictionary/TableNames.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Emails.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/KitItem.h"
#include "documents/generator/DocumentDriver.h"
#include "documents/generator/DocumentFileNames.h"
#include "documents/generator/GeneratorServices.h"
#include "framework/net/EmailSendLog.h"
#include "framework/net/StoreAccount.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TestOffice.h"
#include "tests/common/WaitUntil.h"
#include "tests/documents/data/DocumentDataFixture.h"
#include "tests/framework/net/TestServers.h"
#include <QScopeGuard>

using namespace zarn;

namespace {

using test::prompts;

// Who holds the file's read locks, as another process sees them.
std::string lockProbe(const QString& file)
{
    // The probe runs as a separate process, so the locks are seen from outside this one. If the
    // probe takes over 20 seconds, crashes or exits non-zero, the result is "probe failed", which
    // never equals an expected lock string.
    QProcess p;
    p.start(QStringLiteral(ZARN_LOCK_PROBE), {QStringLiteral("locks"), file});
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "probe failed";
    // Trimmed so a trailing newline does not spoil the comparison with the expected "db=R:<pid>
    // shm=R:<pid>" text.
    return p.readAllStandardOutput().trimmed().toStdString();
}

// The drivers over the tiny practice with the test office: documents saved
// under a documents folder of the test's own, the register, packs and e-mails.
class DocumentDriverTest : public test::DocumentDataFixture {
protected:
    void SetUp() override
    {
        DocumentDataFixture::SetUp();
        // Both folders lie under the fixture's folder, so each test's files go with it. Only the
        // documents folder is created here.
        docs = file->folder() + QStringLiteral("Documents/");
        templates = file->folder() + QStringLiteral("Templates/");
        QDir().mkpath(docs);
        // The folders in force before the test are kept for TearDown to restore, since AppUtility
        // is shared by every test.
        m_saved = {AppUtility().DocumentsFolder(), AppUtility().TemplatesFolder()};
        AppUtility().setDocumentsFolder(docs);
        AppUtility().setTemplatesFolder(templates);
        // The user code "ANNCO" logged in here is what the register entries are later checked to
        // carry as USERID.
        GlobalSecurity().SetUser(7, QStringLiteral("Ann Counsel"), QStringLiteral("ANNCO"), {});
        // Tracking is switched on before anything is generated, so saved documents reach the
        // register that entries() reads.
        setTracking();
        drv = std::make_unique<DocumentDriver>(*ctx);
        drv->Prepare(templates, false, true, 1);
        // Every office control the driver asks for comes from the shared test office and bumps
        // controlsMade. Tests use that count to check, for example, that a whole pack started the
        // office once.
        drv->makeControl = [this](const QString& progId, QString*) {
            ++controlsMade;
            return test::TestOffice::get().make(progId);
        };
        // The matter "Alpha v Beta" gives the job code most tests generate for. Its name appears
        // in the rule-built paths and in merged subjects.
        job = matter(QStringLiteral("Alpha v Beta"), 0).JobCode;
        // Rows already in the register, fixture data included, are counted here so entries() can
        // skip them.
        m_registered = test::allRows(ctx->file<Documents>()).size();
        // Cleared so that later checks of the test office's messages and handovers see only what
        // this test caused.
        test::TestOffice::get().clear();
    }

    void TearDown() override
    {
        // The driver is dropped first, while the context it was built over still exists. The user
        // and folders are reset before the fixture's own teardown.
        drv.reset();
        GlobalSecurity().SetUser(0, {}, {}, {});
        AppUtility().setDocumentsFolder(m_saved.first);
        AppUtility().setTemplatesFolder(m_saved.second);
        DocumentDataFixture::TearDown();
    }

    void setTracking()
    {
        std::vector<System> rows = test::allRows(ctx->file<System>());
        ASSERT_FALSE(rows.empty());
        // Only the first System row is changed. The save strategy values are fixed so that the
        // rule-built paths the tests expect do not depend on what the fixture stored.
        rows.front().TRACKDOCUMENTS = 1;
        rows.front().DOCUMENTSAVESTRATEGY = 0;
        rows.front().DIRECTORYSAVESTRATEGY = 2;
        ASSERT_TRUE(ctx->file<System>().update(rows.front()).isOk());
    }

    // The data file's own mailbox (as "Configure File" keeps it in the history
    // of data files) and no SMTP server of the program's own: e-mails sent at
    // once go through the store control. The caller names the history's table
    // back to nothing when done.
    void useDataFileMailbox(int imapPort, const QString& user, const QString& password, int smtpPort,
                            FileHistory& entry)
    {
        // Blanking the backup SMTP server removes the program's own SMTP setting, so an auto-sent
        // e-mail has to go through the data file's mailbox.
        AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPServer"), QString());
        paths::ensureFolder(paths::dataFolder());
        // ensureFolder runs first so the history table's file can be created in the data folder.
        SetTableLocation(FileHistory::table(), paths::dataFolder() + QStringLiteral("History.dat"));
        std::optional<FileHistory> known;
        ASSERT_TRUE(ctx->file<FileHistory>().fetch(known, FileHistory::FileNameKey, {ctx->dataFile()}).isOk());
        // An existing history row for this data file is edited; otherwise a primed new row is
        // filled in. Running the helper twice therefore never adds a second row for the same file.
        entry = known ? *known : ctx->file<FileHistory>().prime();
        entry.FILENAME = ctx->dataFile();
        entry.IMAPSERVER = QStringLiteral("127.0.0.1");
        entry.IMAPPORT = imapPort;
        entry.IMAPUSER = user;
        entry.SMTPSERVER = QStringLiteral("127.0.0.1");
        entry.SMTPPORT = smtpPort;
        // update takes the row as stored plus the changed one, while insert takes only the new
        // row. Which one runs follows from whether the fetch found a row.
        const Status written =
            known ? ctx->file<FileHistory>().update(*known, entry) : ctx->file<FileHistory>().insert(entry);
        ASSERT_TRUE(written.isOk()) << written.message.toStdString();
        // The password is not a field of the history row. It is stored separately through
        // setStoreMailPassword, keyed by the data file.
        ASSERT_TRUE(setStoreMailPassword(ctx->dataFile(), password));
    }

    // The register's entries made since the test began.
    std::vector<Documents> entries()
    {
        std::vector<Documents> rows = test::allRows(ctx->file<Documents>());
        // Cutting the first m_registered rows leaves the ones added since SetUp, provided allRows
        // lists new rows last. std::min keeps the erase in range if there are fewer rows than were
        // counted.
        rows.erase(rows.begin(), rows.begin() + std::ptrdiff_t(std::min(rows.size(), m_registered)));
        return rows;
    }
    QString folderOf(const QString& shortName) const
    {
        // The matter folder the save rule uses. For example, "Alpha v Beta" gives
        // <docs>Matters/Alpha v Beta/, and the trailing slash lets a file name be appended
        // directly.
        return docs + QStringLiteral("Matters/") + shortName + QLatin1Char('/');
    }

    std::unique_ptr<DocumentDriver> drv;
    QString docs, templates;
    int32_t job = 0;
    // Counts makeControl calls since SetUp and is never reset, so a test reads it as the number of
    // office starts so far.
    int controlsMade = 0;

private:
    // The documents and templates folders in force before SetUp, restored by TearDown.
    std::pair<QString, QString> m_saved;
    // The register's row count at the end of SetUp, which entries() skips.
    std::size_t m_registered = 0;
};

TEST_F(DocumentDriverTest, SaveFlagsDecideWhereTheDocumentGoes)
{
    const QString tpl = templates + QStringLiteral("Fee Agreement.dot");
    const QString built = folderOf(QStringLiteral("Alpha v Beta")) + QStringLiteral("Alpha v Beta - Fee Agreement.doc");
    const QString chosen = docs + QStringLiteral("Chosen/typed");
    QDir().mkpath(docs + QStringLiteral("Chosen"));
    // The PDF copy's expected place: beside the rule-built document, with the same name ending in
    // .pdf.
    const QString pdf = QFileInfo(built).path() + QStringLiteral("/Alpha v Beta - Fee Agreement.pdf");
    struct Case {
        const char* name;
        uint8_t flags;
        bool fileExists;      // the built name is taken before the run
        QString dialog;       // the save dialog's answer; empty: no dialog expected
        QString saved;        // what the run answers as saved
        bool pdfHeld = false; // a PDF of the document's name is there before the run
        QString told = {};    // the message naming the PDF copy, if any
    } cases[] = {
        {"2 saves under the rule", 2, false, {}, built},
        {"2 with the name taken asks and appends the extension", 2, true, chosen, chosen + QStringLiteral(".doc")},
        {"1 appends the extension", 1, false, chosen, chosen + QStringLiteral(".doc")},
        {"6 adds a PDF", 6, false, {}, built},
        {"6 beside a PDF of its name keeps that one and names the copy",
         6,
         false,
         {},
         built,
         true,
         QStringLiteral("Save Document|The folder already holds Alpha v Beta - Fee Agreement.pdf, which has been "
                        "kept. The PDF copy of this document was saved as Alpha v Beta - Fee Agreement (2).pdf (")
             + QFileInfo(built).path() + QStringLiteral("/Alpha v Beta - Fee Agreement (2).pdf).")},
        {"0 saves nothing", 0, false, {}, {}},
        {"3 saves nothing", 3, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied and rebuilt every round, so files saved by one case cannot make
        // the built name taken for the next.
        QDir(docs).removeRecursively();
        QDir().mkpath(docs + QStringLiteral("Chosen"));
        if (c.fileExists || c.pdfHeld)
            QDir().mkpath(QFileInfo(built).path());
        if (c.fileExists) {
            QFile f(built);
            // Opening for write creates an empty file, which is enough to make the built name
            // taken.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        if (c.pdfHeld) {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The held PDF has known content, so the test can later show it was kept rather than
            // overwritten. The copy goes to the "(2)" name instead.
            f.write("signed");
        }
        // A dialog answer is queued only where the case expects the save dialog. unansweredLeft
        // fails the case if that dialog never came.
        if (!c.dialog.isEmpty())
            prompts().answerFile(c.dialog);
        if (c.flags == 1)
            prompts().answer(Button::Yes); // create the matter's folder
        // The register size before the run, so that exactly one new entry can be required for each
        // saved document.
        const std::size_t before = entries().size();
        QString saved;
        // The run answers 0 in every case, including those that save nothing. Whether a file was
        // saved shows only in documentFile, which stays empty when nothing was saved.
        ASSERT_EQ(drv->GenerateDocument(tpl, QStringLiteral("Matter"), job,
                                        {.copies = 0, .closeOption = 1, .saveFlags = c.flags, .documentFile = &saved}),
                  0)
            << prompts().shown().join(u'\n').toStdString();
        EXPECT_EQ(saved, c.saved);
        EXPECT_FALSE(prompts().unansweredLeft());
        if (!c.saved.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.saved).size() > 0);
            const std::vector<Documents> after = entries();
            ASSERT_EQ(after.size(), before + 1);
            // The register keeps the path in stored form under "<Documents>/". The template is
            // kept as "<Templates>/Fee Agreement.dot" rather than the absolute path passed in.
            EXPECT_EQ(after.back().DocumentName, StoredDocumentPath(c.saved));
            EXPECT_TRUE(after.back().DocumentName.startsWith(QStringLiteral("<Documents>/")));
            EXPECT_EQ(after.back().TEMPLATENAME, QStringLiteral("<Templates>/Fee Agreement.dot"));
            EXPECT_EQ(after.back().USERID, QStringLiteral("ANNCO"));
            EXPECT_EQ(after.back().JobCode, job);
            EXPECT_EQ(after.back().CONTEXT, QStringLiteral("MATTER"));
        } else {
            EXPECT_EQ(entries().size(), before);
        }
        // A PDF exists only for flag 6: either the one the run made, or the held one kept beside
        // the copy.
        EXPECT_EQ(QFileInfo::exists(pdf), c.flags == 6);
        if (c.pdfHeld) {
            QFile signedCopy(pdf);
            ASSERT_TRUE(signedCopy.open(QIODevice::ReadOnly));
            EXPECT_EQ(signedCopy.readAll(), QByteArray("signed"));
        }
        // Cases with no told message must show nothing about a PDF copy, so an unneeded notice
        // also fails them.
        if (c.told.isEmpty())
            EXPECT_FALSE(prompts().shown().join(u'\n').contains(QStringLiteral("PDF copy")));
        else
            EXPECT_TRUE(prompts().shown().contains(c.told)) << prompts().shown().join(u'\n').toStdString();
        // Clearing the recorder keeps one case's messages and any leftover answers out of the next
        // case.
        prompts().clear();
    }
    // Every case starts exactly one office control, even those that save nothing, so seven cases
    // mean seven starts.
    EXPECT_EQ(controlsMade, int(std::size(cases)));
}

TEST_F(DocumentDriverTest, ATypedNameIsAskedAboutWithTheExtensionItGains)
{
    const QString tpl = templates + QStringLiteral("Fee Agreement.dot");
    QDir(docs).removeRecursively();
    QDir().mkpath(docs + QStringLiteral("Chosen"));
    const QString earlier = docs + QStringLiteral("Chosen/Smith advice.doc");
    // Reads the earlier file fresh on each call. "(unreadable)" never matches an expected text, so
    // a missing file fails the check.
    const auto earlierText = [&] {
        QFile f(earlier);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    };
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the earlier advice");
    }
    // "Smith advice" typed: asked about "Smith advice.doc"; No goes back to
    // the dialog, and cancelling there saves nothing.
    prompts().answer(Button::Yes); // create the matter's folder
    // The typed name has no extension. The overwrite question is about the name with ".doc" added,
    // which is the earlier file.
    prompts().answerFile(docs + QStringLiteral("Chosen/Smith advice"));
    prompts().answer(Button::No);
    // An empty file answer cancels the dialog that the No led back to.
    prompts().answerFile(QString());
    const std::size_t before = entries().size();
    QString saved;
    ASSERT_EQ(drv->GenerateDocument(tpl, QStringLiteral("Matter"), job,
                                    {.copies = 0, .closeOption = 1, .saveFlags = 1, .documentFile = &saved}),
              0)
        << prompts().shown().join(u'\n').toStdString();
    EXPECT_TRUE(prompts().shown().join(u'\n').contains(QStringLiteral("Save Document|The file (") + earlier
                                                          + QStringLiteral(") already exists.")))
        << prompts().shown().join(u'\n').toStdString();
    EXPECT_FALSE(prompts().unansweredLeft());
    EXPECT_TRUE(saved.isEmpty());
    // The refused overwrite plus the cancel leave the earlier file as it was, add no entry and
    // still return 0.
    EXPECT_EQ(earlierText(), QByteArray("the earlier advice"));
    EXPECT_EQ(entries().size(), before);
    prompts().clear();
    // Yes replaces it, as the user said.
    prompts().answer(Button::Yes);
    prompts().answerFile(docs + QStringLiteral("Chosen/Smith advice"));
    prompts().answer(Button::Yes);
    ASSERT_EQ(drv->GenerateDocument(tpl, QStringLiteral("Matter"), job,
                                    {.copies = 0, .closeOption = 1, .saveFlags = 1, .documentFile = &saved}),
              0);
    EXPECT_EQ(saved, earlier);
    EXPECT_NE(earlierText(), QByteArray("the earlier advice"));
    EXPECT_EQ(entries().size(), before + 1);
    prompts().clear();
}

TEST_F(DocumentDriverTest, PrintingAsksOnlyWhenThereIsSomethingToPrint)
{
    const QString tpl = templates + QStringLiteral("Fee Agreement.dot");
    // No copies: no question, even with the prompt set.
    EXPECT_EQ(drv->GenerateDocument(tpl, QStringLiteral("Matter"), job,
                                    {.promptBeforePrint = true, .copies = 0, .closeOption = 1, .saveFlags = 0}),
              0);
    // With copies 0 the print question is never raised, and no other message is shown either.
    EXPECT_TRUE(prompts().shown().isEmpty());
    // Copies with the prompt: the question, and Cancel prints nothing.
    prompts().answer(Button::Cancel);
    // Cancelling the print question still returns 0, so declining to print is not treated as a
    // failure.
    EXPECT_EQ(drv->GenerateDocument(tpl, QStringLiteral("Matter"), job,
                                    {.promptBeforePrint = true, .copies = 2, .closeOption = 1, .saveFlags = 0}),
              0);
    // Exactly one message: the print question. With saveFlags 0 nothing is saved, so no save
    // question comes.
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Print Document"));
}

TEST_F(DocumentDriverTest, ReceiptOverSeveralMattersIsRecordedForEachRun)
{
    const int32_t a = job;
    const int32_t b = matter(QStringLiteral("Gamma"), 0).JobCode;
    // The receipt pays invoices of matters a, b and a, in that order. The register gets one entry
    // per paid invoice in the same order, so a appears twice.
    const Income r =
        receipt(0, {{invoice(a).InvoiceCode, 0}, {invoice(b).InvoiceCode, 0}, {invoice(a).InvoiceCode, 0}});
    // No one folder for it: the user is told and asked where to save.
    const QString chosen = docs + QStringLiteral("Receipt 1.doc");
    prompts().answerFile(chosen);
    ASSERT_EQ(drv->GenerateDocument(templates + QStringLiteral("Receipt.dot"), QStringLiteral("Receipt"), r.IncomeCode,
                                    {.closeOption = 1, .saveFlags = 2}),
              0)
        << prompts().shown().join(u'\n').toStdString();
    std::vector<int32_t> jobs;
    for (const Documents& d : entries())
        jobs.push_back(d.JobCode);
    EXPECT_EQ(jobs, (std::vector<int32_t>{a, b, a}));
    // The description zero-pads the receipt code to 8 digits, so a code of 42 reads "00000042".
    EXPECT_EQ(entries().front().Description,
              QStringLiteral("Generated by Zarn for Receipt %1").arg(r.IncomeCode, 8, 10, QLatin1Char('0')));

    // Saved outside the documents folder: asked, and No records nothing.
    QTemporaryDir outside;
    prompts().clear();
    // The file answer lies outside the documents folder. The queued No answers the warning about
    // that.
    prompts().answerFile(outside.filePath(QStringLiteral("x.doc")));
    prompts().answer(Button::No);
    ASSERT_EQ(drv->GenerateDocument(templates + QStringLiteral("Receipt.dot"), QStringLiteral("Receipt"), r.IncomeCode,
                                    {.closeOption = 1, .saveFlags = 2}),
              0);
    // Still three entries: the refused save added none, and only the first run's entries remain.
    EXPECT_EQ(entries().size(), 3u);
    EXPECT_TRUE(prompts().shown().join(u'\n').contains(QStringLiteral("Save File|WARNING")));
}

TEST_F(DocumentDriverTest, PackSharesOneOfficeStartAndAsksToContinue)
{
    test::SmtpTestServer server;
    // The backup SMTP server, port and sender point the driver's direct sending at this loopback
    // server.
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPServer"), QStringLiteral("127.0.0.1"));
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPPort"), QString::number(server.port()));
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPFrom"),
                            QStringLiteral("counsel@example.com"));
    Kit kit = ctx->file<Kit>().prime();
    kit.KITNAME = QStringLiteral("Test Pack");
    kit.Context = QStringLiteral("Matter");
    kit = insert(kit);
    Emails mail = ctx->file<Emails>().prime();
    mail.NAME = QStringLiteral("Test Welcome");
    mail.TOADDRESS = QStringLiteral("client@example.com");
    // The subject holds a token, so the mail that arrives proves merging: "About <i:m-mat>" comes
    // as "About Alpha v Beta".
    mail.SUBJECT = QStringLiteral("About <i:m-mat>");
    mail.Text = QStringLiteral("Dear client");
    insert(mail);
    int order = 0;
    // Items get ORDER 1 to 4. Type 0 goes with the stored .dot paths and type 1 with e-mail
    // template names. "Gone" has no Emails row.
    for (const auto& [file, type] :
         {std::pair{QStringLiteral("<Templates>/Fee Agreement.dot"), 0}, std::pair{QStringLiteral("Test Welcome"), 1},
          std::pair{QStringLiteral("Gone"), 1}, std::pair{QStringLiteral("<Templates>/Bill Cover Letter.dot"), 0}}) {
        KitItem item = ctx->file<KitItem>().prime();
        item.KitCode = kit.KITCODE;
        item.ORDER = uint8_t(++order);
        item.TEMPLATEFILE = file;
        item.TEMPLATETYPE = uint8_t(type);
        insert(item);
    }
    // Loading reports the e-mail item with no template and leaves it out, so three of the four
    // items remain.
    drv->LoadPack(kit.KITCODE, true);
    EXPECT_EQ(prompts().shown(),
              QStringList{
                  QStringLiteral("Add Pack Email|The email template Gone does not exist! It will not be generated.")});
    ASSERT_EQ(drv->PackItemCount(), 3);
    prompts().clear();

    ASSERT_EQ(drv->GeneratePack(QStringLiteral("Matter"), job, SaveFlags::ByRule), 0)
        << prompts().shown().join(u'\n').toStdString();
    // The two documents and the e-mail between them share a single office control for the whole
    // pack.
    EXPECT_EQ(controlsMade, 1);
    ASSERT_EQ(server.mails().size(), 1u);
    EXPECT_TRUE(server.mails().front().data.contains("Subject: About Alpha v Beta"));
    std::vector<uint8_t> classes;
    for (const Documents& d : entries())
        classes.push_back(d.DocumentClass);
    // Every item is entered in pack order: the document, the e-mail and the second document, with
    // the dropped item taking no place.
    EXPECT_EQ(classes, (std::vector<uint8_t>{1, 2, 1}));

    // A failing item asks to go on; No stops before the next.
    drv->DONTGENERATEWITHOUTEMAIL = true;
    // PACKLETTERS[1] is the e-mail, since "Gone" was dropped at load. Its To becomes a token that
    // merges to the matter name, and with DONTGENERATEWITHOUTEMAIL set that item fails.
    drv->PACKLETTERS[1].email.to = QStringLiteral("<i:m-mat>");
    prompts().answer(Button::No);
    // No to the continue question stops the pack before the next item. The run answers 5, and the
    // server still holds only the first run's mail.
    EXPECT_EQ(drv->GeneratePack(QStringLiteral("Matter"), job, 0), 5);
    EXPECT_TRUE(prompts().shown().join(u'\n').contains(QStringLiteral("Do you want to continue?")));
    EXPECT_EQ(server.mails().size(), 1u);
}

// LibreOffice killed while a pack's first document is saved: the user is
// told once, in the program's words, that it failed; nothing is entered in
// the register for the file that was not saved; the next document starts a
// fresh office and is saved and entered as usual.
TEST_F(DocumentDriverTest, AnOfficeLostMidPackFailsThatDocumentOnceAndTheNextGoesOn)
{
    Kit kit = ctx->file<Kit>().prime();
    kit.KITNAME = QStringLiteral("Two Letters");
    kit.Context = QStringLiteral("Matter");
    kit = insert(kit);
    int order = 0;
    for (const QString& file :
         {QStringLiteral("<Templates>/Fee Agreement.dot"), QStringLiteral("<Templates>/Bill Cover Letter.dot")}) {
        KitItem item = ctx->file<KitItem>().prime();
        item.KitCode = kit.KITCODE;
        item.ORDER = uint8_t(++order);
        item.TEMPLATEFILE = file;
        insert(item);
    }
    drv->LoadPack(kit.KITCODE, true);
    ASSERT_EQ(drv->PackItemCount(), 2);
    bool killed = false;
    // progress reports each step's text. The first "Saving Document" calls test::killOffices once,
    // so only the first item's save loses its office.
    drv->progress = [&killed](const QString& line) {
        if (line == QStringLiteral("Saving Document") && !killed) {
            killed = true;
            test::killOffices();
        }
    };
    prompts().answer(Button::Yes); // go on after the failed document

    // The result is not checked here; the outcome is read from the prompts, the files and the
    // register instead.
    drv->GeneratePack(QStringLiteral("Matter"), job, SaveFlags::ByRule);

    ASSERT_TRUE(killed);
    const QStringList shown = prompts().shown();
    // Exactly two messages: one error for the lost office, not one for each failed call, and then
    // the continue question.
    ASSERT_EQ(shown.size(), 2) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Document Error|Zarn lost its connection to LibreOffice Writer "
                                                   "while generating the document from Fee Agreement.dot. The "
                                                   "document has not been saved.")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("Do you want to continue?")));
    // The first document's rule-built file must not exist, and its entry must be missing from the
    // register.
    EXPECT_FALSE(QFileInfo::exists(folderOf(QStringLiteral("Alpha v Beta"))
                                   + QStringLiteral("Alpha v Beta - Fee Agreement.doc")));
    const std::vector<Documents> added = entries();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added.front().TEMPLATENAME, QStringLiteral("<Templates>/Bill Cover Letter.dot"));
    // The second entry expands back to a non-empty file, so a fresh office saved it after the
    // first was killed.
    EXPECT_TRUE(
        QFileInfo(AppUtility().ExpandPath(added.front().DocumentName, QStringLiteral("DOCUMENTS"), false)).size() > 0);
    // The test office itself recorded no messages, so the user learned of the lost connection only
    // from the program's own error.
    EXPECT_TRUE(test::TestOffice::get().messages().isEmpty())
        << test::TestOffice::get().messages().join(u'|').toStdString();
}

// Files are attached whole by SMTP, whatever their names hold.
TEST_F(DocumentDriverTest, AttachmentsWithSeparatorsInTheirNamesAreSentWhole)
{
    test::SmtpTestServer server;
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPServer"), QStringLiteral("127.0.0.1"));
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPPort"), QString::number(server.port()));
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPFrom"),
                            QStringLiteral("counsel@example.com"));
    const QString folder = docs + QStringLiteral("MITCHELL1/");
    QDir().mkpath(folder);
    // The names hold ";" and ", ", which could be read as list separators. Each file must still
    // arrive as one whole attachment.
    for (const QString& name : {QStringLiteral("a;b.txt"), QStringLiteral("c, d.txt")}) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const EmailRequest mail{.templateName = QStringLiteral("Copy"),
                            .to = QStringLiteral("client@example.com"),
                            .subject = QStringLiteral("Copy"),
                            .text = QStringLiteral("Attached"),
                            .files = {folder + QStringLiteral("a;b.txt"), folder + QStringLiteral("c, d.txt")},
                            .autoSend = true};
    ASSERT_EQ(drv->GenerateEmail(mail, QStringLiteral("Matter"), job, 0), 0) << drv->EMAILERRORSTRING.toStdString();
    ASSERT_EQ(server.mails().size(), 1u);
    const QByteArray data = server.mails().front().data;
    // Two attachment parts, each with its full name quoted, show that neither name was split.
    EXPECT_EQ(data.count("Content-Disposition: attachment"), 2) << data.toStdString();
    EXPECT_TRUE(data.contains("filename=\"a;b.txt\"")) << data.toStdString();
    EXPECT_TRUE(data.contains("filename=\"c, d.txt\"")) << data.toStdString();
}

// Without the program's own SMTP settings, an e-mail sent at once goes
// through the data file's mailbox: its SMTP server, and a copy in Sent.
TEST_F(DocumentDriverTest, AutoSentHtmlEmailsGoOutByTheDataFilesMailboxAndAreKeptInSent)
{
    const QString user = QStringLiteral("counsel@example.com"), password = QStringLiteral("Mbx-pass-9");
    // An IMAP test server holding the mailbox whose Sent folder should receive the copy.
    test::DovecotServer imap({{user, password}});
    ASSERT_TRUE(imap.running()) << imap.failure().toStdString();
    test::SmtpTestServer smtp;
    // The guard runs on every exit, ASSERT failures included, so the history table never stays
    // pointed at this test's file.
    const auto unname = qScopeGuard([] { SetTableLocation(FileHistory::table(), QString()); });
    FileHistory entry;
    // A failed ASSERT inside the helper only returns from it, so this wrapper is what stops the
    // test.
    ASSERT_NO_FATAL_FAILURE(useDataFileMailbox(imap.port(), user, password, smtp.port(), entry));

    const EmailRequest mail{.templateName = QStringLiteral("Html"),
                            .to = QStringLiteral("client@example.com"),
                            .subject = QStringLiteral("About <i:m-mat>"),
                            .text = QStringLiteral("<p>Dear client</p>"),
                            .html = true,
                            .autoSend = true};
    // Each matter code is paired with a label. The label begins the matter's error line, as "Alpha
    // : " in the send log below.
    ASSERT_EQ(drv->GenerateEmails(mail, QStringLiteral("Matter"), {job}, {"Alpha "}, 0), 0);
    EXPECT_TRUE(drv->emailErrors.isEmpty()) << drv->emailErrors.join(u'|').toStdString();
    ASSERT_EQ(smtp.mails().size(), 1u);
    EXPECT_TRUE(smtp.mails()[0].data.contains("text/html"));
    // The SMTP server saw the mailbox password, so sending used the data file's mailbox settings.
    EXPECT_EQ(smtp.mails()[0].password, password);

    std::unique_ptr<automation::Object> store = openStoreControl(*ctx, nullptr);
    ASSERT_TRUE(store);
    // The store control is opened on its own to read the Sent folder. Each step is expected to
    // answer "-1" before the next is tried.
    ASSERT_EQ(store->call(QStringLiteral("StartOutlook")).text(), QStringLiteral("-1"));
    ASSERT_EQ(store->call(QStringLiteral("InitItems"), {automation::Value("Sent Items"), automation::Value("")}).text(),
              QStringLiteral("-1"));
    ASSERT_EQ(store->call(QStringLiteral("GetFirstItem"), {automation::Value("Email")}).text(), QStringLiteral("-1"));
    EXPECT_EQ(store->call(QStringLiteral("GetEmailProperty"), {automation::Value("Subject")}).text(),
              QStringLiteral("About Alpha v Beta"));

    // A mailbox that refuses: the failure is logged, and nothing is sent.
    ASSERT_TRUE(setStoreMailPassword(ctx->dataFile(), QStringLiteral("wrong")));
    imap.stop();
    smtp.mails();
    std::optional<FileHistory> now;
    ASSERT_TRUE(ctx->file<FileHistory>().fetch(now, FileHistory::FileNameKey, {ctx->dataFile()}).isOk());
    entry = *now;
    // update needs the row exactly as stored, so entry is fetched again first and noSmtp is the
    // changed copy.
    FileHistory noSmtp = entry;
    noSmtp.SMTPSERVER.clear();
    ASSERT_TRUE(ctx->file<FileHistory>().update(entry, noSmtp).isOk());
    prompts().clear();
    ASSERT_EQ(drv->GenerateEmails(mail, QStringLiteral("Matter"), {job}, {"Alpha "}, 0), 0);
    ASSERT_EQ(drv->emailErrors.size(), 1);
    // A single error that names SMTP, with no new mail on the server.
    EXPECT_TRUE(drv->emailErrors.front().contains(QStringLiteral("SMTP"))) << drv->emailErrors.front().toStdString();
    EXPECT_EQ(smtp.mails().size(), 1u);
    QFile log(EmailSendLog::path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // The log records the failure under the matter's label and must never contain the mailbox
    // password.
    EXPECT_TRUE(logged.contains("Alpha : ")) << logged.toStdString();
    EXPECT_FALSE(logged.contains(password.toUtf8()));
}

// The data file itself chosen as an attachment (it lies in the documents
// folder): the store control never opens it as a plain file, whose close would
// drop the program's locks on it, and the user is told why nothing was sent.
TEST_F(DocumentDriverTest, TheOpenDataFileIsNeverAttachedAndKeepsItsLocks)
{
    const QString user = QStringLiteral("counsel@example.com"), password = QStringLiteral("Mbx-pass-9");
    test::DovecotServer imap({{user, password}});
    ASSERT_TRUE(imap.running()) << imap.failure().toStdString();
    test::SmtpTestServer smtp;
    const auto unname = qScopeGuard([] { SetTableLocation(FileHistory::table(), QString()); });
    FileHistory entry;
    ASSERT_NO_FATAL_FAILURE(useDataFileMailbox(imap.port(), user, password, smtp.port(), entry));
    // The documents folder becomes the fixture's folder, which holds the data file. The attachment
    // is then inside the practice's folders and is refused only for being the open data file.
    AppUtility().setDocumentsFolder(file->folder());
    const std::string pid = std::to_string(::getpid());
    const std::string held = "db=R:" + pid + " shm=R:" + pid;
    // Checked before sending, so the equal check afterwards shows the refused attachment left both
    // locks held for read by this process.
    ASSERT_EQ(lockProbe(ctx->dataFile()), held);

    test::TestOffice::get().clear();
    const EmailRequest mail{.templateName = QStringLiteral("Backup"),
                            .to = QStringLiteral("client@example.com"),
                            .subject = QStringLiteral("The practice"),
                            .text = QStringLiteral("Attached"),
                            .files = {ctx->dataFile()},
                            .autoSend = true};
    // The refusal answers 5, and EMAILERRORSTRING gives the reason.
    EXPECT_EQ(drv->GenerateEmail(mail, QStringLiteral("Matter"), job, 0), 5);
    EXPECT_TRUE(drv->EMAILERRORSTRING.contains(QStringLiteral("belongs to a data file Zarn has open")))
        << drv->EMAILERRORSTRING.toStdString();
    // The store control's own message, which the program shows.
    const QString told = test::TestOffice::get().messages().join(u'|');
    // The store control's message reaches the test office. It must begin with "New Email " and
    // give the data-file reason.
    EXPECT_TRUE(told.startsWith(QStringLiteral("New Email ")) && told.contains(QStringLiteral("belongs to a data file")))
        << told.toStdString();
    EXPECT_TRUE(smtp.mails().empty());
    EXPECT_EQ(lockProbe(ctx->dataFile()), held);
}

TEST_F(DocumentDriverTest, TaggedEmailsLogTheOneThatFailed)
{
    // The server refuses the recipient merged for the matter "Two", so only the middle of the
    // three sends fails.
    test::SmtpTestServer server({.rejectRecipient = QStringLiteral("Two")});
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPServer"), QStringLiteral("127.0.0.1"));
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPPort"), QString::number(server.port()));
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPFrom"),
                            QStringLiteral("counsel@example.com"));
    const std::vector<int32_t> ids{matter(QStringLiteral("One"), 0).JobCode, matter(QStringLiteral("Two"), 0).JobCode,
                                   matter(QStringLiteral("Three"), 0).JobCode};
    EmailRequest mail{.templateName = QStringLiteral("Notice"),
                      .to = QStringLiteral("<i:m-mat>@example.com"),
                      .subject = QStringLiteral("Notice\r\nBcc: evil@example.com"),
                      .text = QStringLiteral("Text"),
                      .autoSend = true};
    // The run answers 0 even though one mail failed. The failure appears only in emailErrors,
    // under its label "Two : ".
    EXPECT_EQ(drv->GenerateEmails(mail, QStringLiteral("Matter"), ids, {"One ", "Two ", "Three "}, 0), 0);
    EXPECT_EQ(server.mails().size(), 2u);
    ASSERT_EQ(drv->emailErrors.size(), 1);
    EXPECT_TRUE(drv->emailErrors.front().startsWith(QStringLiteral("Two : ")))
        << drv->emailErrors.front().toStdString();
    QFile log(EmailSendLog::path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().trimmed().split('\n').size(), 1);
    // The send log must not be readable by the group or by others.
    EXPECT_EQ(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // The subject's line break never starts a header of its own.
    for (const auto& m : server.mails()) {
        EXPECT_FALSE(m.data.contains("\r\nBcc: evil")) << m.data.toStdString();
        EXPECT_EQ(m.recipients.size(), 1);
    }
    // An attachment outside the practice's folders is never sent unseen.
    mail.attachment = QStringLiteral("/etc/hostname");
    // A system file outside the practice's folders is refused with 5. The error names the path,
    // and the server gets nothing more.
    EXPECT_EQ(drv->GenerateEmail(mail, QStringLiteral("Matter"), ids[0], 0), 5);
    EXPECT_TRUE(drv->EMAILERRORSTRING.contains(QStringLiteral("/etc/hostname")));
    EXPECT_EQ(server.mails().size(), 2u);
    // E-mails sent are in the register, once each.
    EXPECT_EQ(entries().size(), 2u);
}

TEST_F(DocumentDriverTest, EmailsNotSentDirectlyOpenTheMailProgram)
{
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("args"));
    QFile script(bin.filePath(QStringLiteral("xdg-email")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Whole or not at all.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" '"
                 + record.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // PATH is restored right after the call. The script may still run later, which is why the test
    // waits for the record file.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    EmailRequest mail{.templateName = QStringLiteral("Html"),
                      .to = QStringLiteral("a@example.com"),
                      .cc = QStringLiteral("b@example.com"),
                      .bcc = QStringLiteral("c@example.com"),
                      .subject = QStringLiteral("About <i:m-mat>"),
                      .text = QStringLiteral("<p>Hello from Ahmed &amp; Lewis&nbsp;&#8212; &quot;<b>urgent</b>&quot; "
                                             "&amp;lt; &bogus;</p>"),
                      .html = true};
    EXPECT_EQ(drv->GenerateEmail(mail, QStringLiteral("Matter"), job, 0), 0);
    qputenv("PATH", path);
    QFile args(record);
    ASSERT_TRUE(test::waitUntil([&args] { return args.exists(); }, "the mail program to run"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QString got = QString::fromUtf8(args.readAll());
    // The arguments are --utf8, the cc, the bcc and the subject with its token merged. The body
    // follows as plain text: tags are dropped, &amp;, &quot;, &nbsp; and the numeric reference are
    // decoded, "&amp;lt;" becomes "&lt;" only once, and the unknown entity stays. The To address
    // comes last.
    EXPECT_EQ(got.split(QLatin1Char('\n')).join(QLatin1Char('|')).toStdString(),
              "--utf8|--cc|b@example.com|--bcc|c@example.com|--subject|About Alpha v Beta|--body|Hello from Ahmed & "
              "Lewis \u2014 \"urgent\" &lt; &bogus;|a@example.com|");
    // No address once merged, and the practice wants one: nothing opens.
    drv->DONTGENERATEWITHOUTEMAIL = true;
    mail.to = mail.cc = mail.bcc = QString();
    prompts().clear();
    // With every address empty and DONTGENERATEWITHOUTEMAIL set, the run answers 5 and shows one
    // message instead of opening the mail program.
    EXPECT_EQ(drv->GenerateEmail(mail, QStringLiteral("Matter"), job, 0), 5);
    EXPECT_EQ(prompts().messages().size(), 1u);
}

} // namespace

namespace {

// What looks for a default template first (invoice printing) has the
// practice's missing defaults put in its templates folder; its own stay.
TEST_F(DocumentDriverTest, TheDefaultTemplatesServiceFillsInWhatTheFolderLacks)
{
    // Installs the generator's services into the shared services object, so calls made through it
    // reach this generator.
    installGeneratorServices(services());
    QTemporaryDir fresh;
    const QString folder = fresh.path() + QStringLiteral("/Templates/");
    AppUtility().setTemplatesFolder(folder);
    QDir().mkpath(folder);
    QFile own(folder + QStringLiteral("Receipt.dot"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("the practice's own");
    own.close();
    // Only missing defaults are added: Invoice.dot arrives with content, while the practice's
    // Receipt.dot keeps its own text.
    ASSERT_TRUE(services().InstallDefaultTemplates().isOk());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Invoice.dot")).size() > 0);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Fee Agreement.dot")));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("the practice's own"));
}

TEST_F(DocumentDriverTest, InvoicePrintingReachesTheGeneratorThroughItsService)
{
    installGeneratorServices(services());
    const Invoice inv = invoice(job);
    QString saved;
    // Only documentFile is set. The document is still saved in the matter's folder, with the
    // invoice code zero-padded to 8 digits, so 17 reads "00000017".
    const Status s = services().GenerateDocument(*ctx, templates + QStringLiteral("Invoice.dot"),
                                                 QStringLiteral("Invoice"), inv.InvoiceCode, {.documentFile = &saved});
    ASSERT_TRUE(s.isOk()) << prompts().shown().join(u'\n').toStdString();
    EXPECT_EQ(saved,
              folderOf(QStringLiteral("Alpha v Beta"))
                  + QStringLiteral("Alpha v Beta - Inv %1 - Invoice.doc").arg(inv.InvoiceCode, 8, 10, QLatin1Char('0')));
    EXPECT_TRUE(QFileInfo(saved).size() > 0);
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries().front().Description,
              QStringLiteral("Generated by Zarn for Invoice# %1").arg(inv.InvoiceCode, 8, 10, QLatin1Char('0')));
    // Left open for the user: handed to the desktop's word processor.
    EXPECT_FALSE(test::TestOffice::get().handedOver().isEmpty());
}

} // namespace
