/*
 * Tests the routine that opens a practice data file when called with 1 and a path, and closes the
 * open one when called with 0. Each test makes data files in the fixture's folder by copying a
 * file of default records and, where needed, rewriting its single settings record. It then checks
 * the returned flag, the practice session, the bound data file and the prompts the fixture
 * records. Tests put lambdas into lifecycleServices for conversion, recalculation, the settings
 * form and sign-on, to count the calls or to choose the answers. Each open is closed before the
 * next, because an open made while a file is open keeps the first file.
 */
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "datafile/CommandLine.h"
#include "datafile/LifecycleServices.h"
#include "datafile/OpenCloseDataFile.h"
#include "datafile/PracticeSession.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/System.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"
#include "tests/datafile/LifecycleFixture.h"

namespace zarn::test {

namespace {

// Helpers that build data files in the folder that file() names, and that read tables back through
// a ThreadContext of their own.
class OpenCloseDataFileTest : public LifecycleTest {
protected:
    // A data file with the default records under `name` in the test's folder.
    QString practice(const QString& name, const QString& practitioner = QStringLiteral("Jane Citizen"))
    {
        // QFile::copy does not overwrite, so each name should be used once per test; a repeated
        // name keeps the earlier file and only fails this expectation.
        const QString path = file(name);
        EXPECT_TRUE(QFile::copy(m_defaults.path(), path));
        // An empty practitioner keeps the name the defaults file holds, which is how the
        // settings-form test gets a practice whose form opens.
        if (!practitioner.isEmpty())
            changeSystem(path, [&](System& s) { s.BARRISTERSNAME = practitioner; });
        return path;
    }

    // ASSERT inside a void helper returns only from the helper, so the calling test carries on
    // after a failure here.
    template <class Change>
    static void changeSystem(const QString& path, Change change)
    {
        // The context is made on the path itself, so the record can be changed while nothing is
        // open.
        ThreadContext ctx(path);
        std::vector<System> all = test::rowsOf(ctx.file<System>(), System::BarristerKey);
        ASSERT_EQ(all.size(), 1u);
        change(all.front());
        ASSERT_TRUE(ctx.file<System>().update(all.front()));
    }

    std::vector<FileHistory> history()
    {
        // FileHistory rows are read from that table's own location, not from the named file, so
        // the path given is one that is never created.
        ThreadContext ctx(file(QStringLiteral("unused.ZRN")));
        return test::rowsOf(ctx.file<FileHistory>(), FileHistory::FileHistoryKey);
    }

    // One defaults file per test; practice() copies it for each data file.
    TempDataFile m_defaults = TempDataFile::withDefaults();
};

// Raw bytes with no SQLite header, for files that must be refused as not data files.
void writeText(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// The extension decides what opens. "Other.dat" answered Yes opens and returns 1, while
// "Practice.dat" answered No returns 0. Any name with a .BKP or .bkp part, even with more text
// after it, asks about a backup with Yes as the default.
TEST_F(OpenCloseDataFileTest, NameAndExtensionDecideWhatOpens)
{
    // A backup is offered for restoring (Yes the default); declined, nothing opens.
    struct Case {
        const char* name;
        int answer; // to the question; 0 when none is expected
        int defaultButton;
        // Kept as the same type as the routine's return, so the two are compared directly.
        uint8_t opened;
        const char* message;
    } cases[] = {
        {"Practice.ZRN", 0, 0, 1, nullptr},
        {"Lower.zrn", 0, 0, 1, nullptr},
        {"Practice.ZRN.BKP", Button::No, Button::Yes, 0, "You are attempting to open a backup file in Zarn."},
        {"Practice.ZRN.BKP.07", Button::No, Button::Yes, 0, "You are attempting to open a backup file in Zarn."},
        {"Practice.ZRN.bkp.converted 10 Dec 2026", Button::No, Button::Yes, 0,
         "You are attempting to open a backup file in Zarn."},
        {"Practice.dat", Button::No, Button::No, 0, "does not have the \"ZRN\" extension"},
        {"Other.dat", Button::Yes, Button::No, 1, "does not have the \"ZRN\" extension"},
        {"NoExtension", Button::No, Button::No, 0, "does not have the \"ZRN\" extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round so that messages().front() is this case's first message.
        prompts().clear();
        const QString path = practice(QString::fromUtf8(c.name));
        // An answer is queued only where a question is expected.
        if (c.answer)
            prompts().answer(c.answer);

        EXPECT_EQ(OpenCloseDataFile(1, path), c.opened);

        EXPECT_EQ(practiceSession().DataFileOpened, c.opened == 1);
        EXPECT_EQ(boundDataFile(), c.opened ? path : QString());
        if (c.message) {
            ASSERT_FALSE(prompts().messages().empty());
            EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Open Data File"));
            EXPECT_TRUE(prompts().messages().front().text.contains(QString::fromUtf8(c.message)));
        } else {
            EXPECT_TRUE(prompts().messages().empty());
        }
        if (c.answer) {
            // Checked only for cases that ask a question; the default differs between the backup
            // question (Yes) and the extension question (No).
            EXPECT_EQ(prompts().messages().front().defaultButton, c.defaultButton);
        }
        // Closing before the next case matters because an open made while a file is open keeps the
        // first file.
        OpenCloseDataFile(0, {});
        EXPECT_TRUE(boundDataFile().isEmpty());
        EXPECT_EQ(practiceSession().DataFileOpenText, QStringLiteral("0"));
    }
}

TEST_F(OpenCloseDataFileTest, MissingFileIsReportedAndTheDialogOffered)
{
    // file() only names a path; nothing is created there.
    const QString missing = file(QStringLiteral("Gone.ZRN"));
    // An empty choice leaves the dialog without a file, so the open returns 0 after the error and
    // the dialog.
    prompts().answerFile({});
    EXPECT_EQ(OpenCloseDataFile(1, missing), 0);
    ASSERT_EQ(prompts().messages().size(), 1u);
    const PromptMessage m = prompts().messages().front();
    EXPECT_EQ(m.title, QStringLiteral("Open Data File - Error"));
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("There was a problem attempting to open the data file ") + missing
                                  + QStringLiteral("||Possbile causes:|1. An incorrect file was specified|")));
    ASSERT_EQ(prompts().fileChoices().size(), 1u);
    EXPECT_EQ(prompts().fileChoices().front().title, QStringLiteral("Select file to open"));
    EXPECT_EQ(prompts().fileChoices().front().filter,
              QStringLiteral("Zarn Files (*.ZRN *.zrn);;Zarn Backups (*.BKP *.BKP.* *.bkp *.bkp.*)"));
    EXPECT_FALSE(practiceSession().DataFileOpened);

    // The file picked instead is opened.
    const QString other = practice(QStringLiteral("Other.ZRN"));
    prompts().answerFile(other);
    // With no path given, the file picked in the dialog is the one opened and recorded as
    // DataFileName.
    EXPECT_EQ(OpenCloseDataFile(1, {}), 1);
    EXPECT_EQ(practiceSession().DataFileName, other);
}

TEST_F(OpenCloseDataFileTest, PickedBackupIsTreatedLikeANamedOne)
{
    // Answers are used in the order queued: first the picked file, then No to the backup question.
    prompts().answerFile(practice(QStringLiteral("Practice.ZRN.BKP")));
    prompts().answer(Button::No);
    EXPECT_EQ(OpenCloseDataFile(1, {}), 0);
    // A single title shows that a picked backup gets the same question as a named one, and nothing
    // else is said.
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Open Data File")});
    EXPECT_TRUE(boundDataFile().isEmpty());
}

TEST_F(OpenCloseDataFileTest, ReadOnlyFileIsRefusedBeforeAnythingIsTouched)
{
    const QString path = practice(QStringLiteral("Practice.ZRN"));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The bytes before the open, compared afterwards to show the refusal wrote nothing; the empty
    // history shows no record was added either.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    EXPECT_EQ(OpenCloseDataFile(1, path), 0);

    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Read-Only Data File"));
    EXPECT_EQ(prompts().messages().front().text,
              QStringLiteral("The data file that you are attempting to open is read only and cannot be opened.|To edit "
                             "the data file please set the attributes of the data file so it is not read-only"));
    EXPECT_TRUE(boundDataFile().isEmpty());
    EXPECT_TRUE(history().empty());
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A file counts as read-only only when no class has a write bit. The owner-and-group-read case
// with owner write is writable, group write alone is writable, no write bit or no bits is
// read-only, and a missing file is read-only.
TEST_F(OpenCloseDataFileTest, ReadOnlyIsAMatterOfTheModeBits)
{
    const QString path = file(QStringLiteral("mode.ZRN"));
    writeText(path, "x");
    struct Case {
        QFile::Permissions mode;
        bool readOnly;
    } cases[] = {
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, false},
        {QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, true},
        {QFile::ReadOwner | QFile::WriteGroup, false},
        {{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        ASSERT_TRUE(QFile::setPermissions(path, c.mode));
        EXPECT_EQ(isReadOnlyDataFile(path), c.readOnly);
    }
    EXPECT_TRUE(isReadOnlyDataFile(file(QStringLiteral("absent.ZRN"))));
}

TEST_F(OpenCloseDataFileTest, AFileThatIsNotAZarnDataFileIsRefusedUnchanged)
{
    const QString text = file(QStringLiteral("Letter.ZRN"));
    writeText(text, "Dear Sir");
    const QString foreign = file(QStringLiteral("Foreign.ZRN"));
    sqlite3* db = nullptr;
    sqlite3_open(foreign.toUtf8().constData(), &db);
    sqlite3_exec(db, "CREATE TABLE notes(t TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    // A text file and a SQLite file with another schema are each refused with one message and
    // nothing bound.
    for (const QString& path : {text, foreign}) {
        SCOPED_TRACE(path.toStdString());
        prompts().clear();
        EXPECT_EQ(OpenCloseDataFile(1, path), 0);
        EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Open Data File")});
        EXPECT_TRUE(boundDataFile().isEmpty());
    }
    sqlite3_open(foreign.toUtf8().constData(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // A count of 1 means the foreign file still holds only its own table, so the refused open
    // added no tables to it.
    EXPECT_EQ(sqlite3_column_int(s, 0), 1);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// The hook's answer decides the open: 3 refuses with a conversion error, and 5 opens and
// recalculates once.
TEST_F(OpenCloseDataFileTest, ConversionAnswersAndTheChainArgument)
{
    const QString path = practice(QStringLiteral("Practice.ZRN"));
    int conversions = 0;
    int recalcs = 0;
    uint8_t answer = 0;
    lifecycleServices().ConvertDataFiles = [&](ThreadContext&) {
        ++conversions;
        return answer;
    };
    lifecycleServices().RecalcAllMatterTotals = [&](ThreadContext&) { ++recalcs; };

    answer = 3;
    EXPECT_EQ(OpenCloseDataFile(1, path), 0);
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Conversion Error")});
    EXPECT_EQ(lastMessage().text,
              QStringLiteral(
                  "There was a problem attempting to convert the data file. The conversion was not completed"));
    EXPECT_TRUE(boundDataFile().isEmpty());

    answer = 5;
    EXPECT_EQ(OpenCloseDataFile(1, path), 1);
    EXPECT_EQ(recalcs, 1);
    OpenCloseDataFile(0, {});

    // CHAIN counts only as the third argument after the program name, as StartUpTest shows.
    setCommandLine(CommandLine::parse(
        {QStringLiteral("zarn"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("CHAIN")}));
    answer = 3;
    EXPECT_EQ(OpenCloseDataFile(1, path), 1);
    // The count stays at 2, one from each earlier open, so with CHAIN the conversion is not called
    // and its 3 no longer refuses.
    EXPECT_EQ(conversions, 2);
}

TEST_F(OpenCloseDataFileTest, HistoryRecordIsAddedOnceThenStamped)
{
    const QString path = practice(QStringLiteral("Practice.ZRN"),
                                  QStringLiteral("A practitioner whose name runs past forty characters"));
    ASSERT_EQ(OpenCloseDataFile(1, path), 1);
    OpenCloseDataFile(0, {});
    std::vector<FileHistory> h = history();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h.front().FILENAME, path);
    // The practitioner's name is cut to its first 40 characters: "A practitioner whose name runs
    // past fort" is exactly 40.
    EXPECT_EQ(h.front().DESCRIPTION, QStringLiteral("A practitioner whose name runs past fort"));
    EXPECT_EQ(h.front().LASTOPENEDDATE, DateTime::today());
    EXPECT_GT(h.front().LASTOPENEDTIME, 0);

    {
        // The stored record is edited between opens. The next open keeps the description, puts
        // today's date back, and loads the sync fields into the session.
        ThreadContext ctx(path);
        FileHistory changed = h.front();
        changed.DESCRIPTION = QStringLiteral("Chambers file");
        changed.LASTOPENEDDATE = 4;
        changed.SYNCCONTACTS = 1;
        changed.HOWOFTENMINUTES = 15;
        ASSERT_TRUE(ctx.file<FileHistory>().update(changed));
    }
    ASSERT_EQ(OpenCloseDataFile(1, path), 1);
    h = history();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h.front().DESCRIPTION, QStringLiteral("Chambers file"));
    EXPECT_EQ(h.front().LASTOPENEDDATE, DateTime::today());
    EXPECT_EQ(practiceSession().SyncOptions.SYNCCONTACTS, 1);
    EXPECT_EQ(practiceSession().SyncOptions.HOWOFTENMINUTES, 15);
}

TEST_F(OpenCloseDataFileTest, SessionAndTranslatorTakeThePracticesValues)
{
    const QString path = practice(QStringLiteral("Practice.ZRN"));
    changeSystem(path, [](System& s) {
        s.TAXTYPE = QStringLiteral("VAT");
        s.TAXRATE = Decimal(1500, 2);
        s.CURRENCYSYMBOL = QStringLiteral("NZ$ dollars");
        s.TRACKDOCUMENTS = 9;
        s.SAVEDOCUMENTS = 1;
    });
    // The session's rate before any open, to show that the open replaces it.
    EXPECT_EQ(practiceSession().GSTRate, Decimal(1000, 2));

    ASSERT_EQ(OpenCloseDataFile(1, path), 1);
    PracticeSession s = practiceSession();
    EXPECT_EQ(s.DataFileOpenText, QStringLiteral("1"));
    EXPECT_EQ(s.TaxWord, QStringLiteral("VAT"));
    EXPECT_EQ(s.GSTRate, Decimal(1500, 2));
    // The currency symbol is cut to five characters, so "NZ$ dollars" becomes "NZ$ d".
    EXPECT_EQ(s.CurrencySymbol, QStringLiteral("NZ$ d"));
    EXPECT_EQ(s.CurrentSaveDocuments, 1);
    EXPECT_TRUE(s.TaggingAllowed);
    // The stored 9 is held as 1 in the session's record, and tagging is then allowed.
    EXPECT_EQ(s.SystemRecord.TRACKDOCUMENTS, 1);
    // The translator maps the word "GST" to the practice's tax word.
    EXPECT_EQ(Translator().TranslateString(QStringLiteral("GST")), QStringLiteral("VAT"));
    EXPECT_EQ(Translator().CurrencySymbol, QStringLiteral("NZ$ d"));

    // Opening again while open changes nothing.
    EXPECT_EQ(OpenCloseDataFile(1, practice(QStringLiteral("Second.ZRN"))), 1);
    EXPECT_EQ(practiceSession().DataFileName, path);

    OpenCloseDataFile(0, {});
    s = practiceSession();
    EXPECT_FALSE(s.DataFileOpened);
    EXPECT_EQ(s.DataFileOpenText, QStringLiteral("0"));
    // Closing keeps the last file's name in the session.
    EXPECT_EQ(s.DataFileName, path);
    EXPECT_TRUE(boundDataFile().isEmpty());
}

TEST_F(OpenCloseDataFileTest, SettingsRecordIsMadeOrCompletedThroughTheForm)
{
    struct Call {
        Request request;
        int tab;
        QString name;
    };
    std::vector<Call> calls;
    Response response = Response::Cancelled;
    // Records each call, and saves only when the answer is Completed: it inserts or updates
    // according to the request and names the record as entered.
    lifecycleServices().UpdateSystem = [&](ThreadContext& ctx, Request r, int tab, System& rec) {
        calls.push_back({r, tab, rec.BARRISTERSNAME});
        if (response != Response::Completed)
            return response;
        rec.BARRISTERSNAME = QStringLiteral("Entered Name");
        Status s = r == Request::Insert ? ctx.file<System>().insert(rec) : ctx.file<System>().update(rec);
        return s ? Response::Completed : Response::Cancelled;
    };

    // A file without its settings record gets a new one with the defaults.
    const TempDataFile bare = TempDataFile::schemaOnly();
    EXPECT_EQ(OpenCloseDataFile(1, bare.path()), 0);
    EXPECT_TRUE(boundDataFile().isEmpty());
    // Cancelling the form stored no settings row, so the record is not saved before the form is
    // completed.
    EXPECT_EQ(rows<System>(bare.path()), 0);
    response = Response::Completed;
    EXPECT_EQ(OpenCloseDataFile(1, bare.path()), 1);
    // Two calls, one for each open; the second inserts a new record on the first tab, with default
    // values such as the tax type.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls.back().request, Request::Insert);
    EXPECT_EQ(calls.back().tab, 1);
    EXPECT_EQ(practiceSession().SystemRecord.BARRISTERSNAME, QStringLiteral("Entered Name"));
    EXPECT_EQ(practiceSession().SystemRecord.TAXTYPE, QStringLiteral("GST"));
    OpenCloseDataFile(0, {});

    // A blank practitioner's name opens the form on the record as stored.
    calls.clear();
    const QString unnamed = practice(QStringLiteral("Unnamed.ZRN"), {});
    response = Response::Cancelled;
    EXPECT_EQ(OpenCloseDataFile(1, unnamed), 0);
    response = Response::Completed;
    EXPECT_EQ(OpenCloseDataFile(1, unnamed), 1);
    ASSERT_EQ(calls.size(), 2u);
    // A stored record with a blank name is offered for change rather than inserted.
    EXPECT_EQ(calls.front().request, Request::Change);
    EXPECT_EQ(calls.front().tab, 1);
    OpenCloseDataFile(0, {});

    // A named practice does not see the form.
    calls.clear();
    EXPECT_EQ(OpenCloseDataFile(1, practice(QStringLiteral("Named.ZRN"))), 1);
    // A stored name opens without the form.
    EXPECT_TRUE(calls.empty());
}

TEST_F(OpenCloseDataFileTest, WithoutTheSettingsFormAMissingRecordIsSavedWithDefaults)
{
    const TempDataFile bare = TempDataFile::schemaOnly();
    // With UpdateSystem as the fixture leaves it, a missing record is inserted with its defaults
    // and the open succeeds.
    EXPECT_EQ(OpenCloseDataFile(1, bare.path()), 1);
    EXPECT_EQ(rows<System>(bare.path()), 1);
    EXPECT_EQ(practiceSession().SystemRecord.CURRENCYSYMBOL, QStringLiteral("$"));
}

TEST_F(OpenCloseDataFileTest, RefusedSignOnLeavesNoFileOpen)
{
    // A sign-on that returns false undoes the open: the routine returns 0 and nothing stays bound.
    lifecycleServices().Logon = [](ThreadContext&) { return false; };
    EXPECT_EQ(OpenCloseDataFile(1, practice(QStringLiteral("Practice.ZRN"))), 0);
    EXPECT_FALSE(practiceSession().DataFileOpened);
    EXPECT_TRUE(boundDataFile().isEmpty());
}

} // namespace zarn::test
