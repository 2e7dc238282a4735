/*
 * Checks the document register in two layers. The free rule functions are tested first, from
 * tables of cases: row icons, descriptions, whether a row can be tagged, the SQL filter and how a
 * path is stored under the "<Documents>/" prefix. Then the DocumentRegister windows are tested on
 * a small temporary practice data file. The fixture installs a thread manager and an MDI area, and
 * registers recording procedures for "LetterGeneratorWindow" and "SelectMatter". It also notes the
 * document ids already in the file, so newEntries() returns only the rows a test adds. Each test
 * opens a register with open(), which starts the procedure, drains events and finishes loading the
 * list, before it drives inserts, drops, deletes, tagging and filters.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>

#include <string>

#include <gtest/gtest.h>

#include "dictionary/Filter.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Matter.h"
#include "documents/registers/DocumentRegister.h"
#include "documents/registers/DocumentRegisterRules.h"
#include "framework/list/ListRowModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/PromptList.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {
namespace {

// Builds an entry with only the class, name, description and template name set, so each rule case
// shows exactly the fields it depends on.
Documents entry(uint8_t cls, const QString& name, const QString& description = {}, const QString& tmpl = {})
{
    Documents d;
    d.DocumentClass = cls;
    d.DocumentName = name;
    d.Description = description;
    d.TEMPLATENAME = tmpl;
    return d;
}

// --- what a row shows ------------------------------------------------------------

TEST(DocumentRegisterRules, IconFollowsTheExtensionOrTheClass)
{
    // Each case gives the icon for the plain call and for a call with 20 as the second argument.
    // Only classes 2 and 5 differ between the two: 8 becomes 20. The ".XLS" case shows the
    // extension is matched regardless of case. An unknown extension, a name with no extension and
    // class 9 all give 0.
    const struct {
        uint8_t cls;
        const char* name;
        int matterIcon;
        int allMattersIcon;
    } cases[] = {
        {1, "<Documents>/Matters/letter.docx", 9, 9},
        {4, "/home/a/Sheet.XLS", 10, 10},
        {4, "deck.pptx", 11, 11},
        {1, "a.b/report.pdf", 12, 12},
        {4, "page.htm", 13, 13},
        {4, "mail.msg", 20, 20},
        {4, "notes.txt", 18, 18},
        {4, "scan.jpeg", 19, 19},
        {4, "archive.zip", 0, 0},
        {4, "no-extension", 0, 0},
        {2, "", 8, 20},
        {5, "0001ABC", 8, 20},
        {3, "", 7, 7},
        {9, "x.doc", 0, 0},
    };
    // SCOPED_TRACE adds the case's name to every failure in this iteration, because several cases
    // share icon numbers.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Documents d = entry(c.cls, QString::fromLatin1(c.name));
        EXPECT_EQ(documentIcon(d), c.matterIcon);
        EXPECT_EQ(documentIcon(d, 20), c.allMattersIcon);
    }
    // iconPicture turns an icon number into a picture file name; 0 gives an empty name, so a row
    // with icon 0 has no picture.
    EXPECT_EQ(iconPicture(9), "~word_small.ico");
    EXPECT_EQ(iconPicture(20), "~icon_email_small_d.ico");
    EXPECT_TRUE(iconPicture(0).isEmpty());
}

TEST(DocumentRegisterRules, DescriptionAndTaggingByClass)
{
    // For class 1, the description falls back from Description to the file part of DocumentName
    // and then to the template name. A class 1 row is taggable only when DocumentName is set.
    // Class 2 shows the template name even when a description exists. Classes 2, 3 and 5 are never
    // taggable here, while class 7 is taggable with an empty description.
    const struct {
        Documents d;
        const char* description;
        bool taggable;
    } cases[] = {
        {entry(1, "<Documents>/M/letter.doc", "Advice", "Advice.dot"), "Advice", true},
        {entry(1, "<Documents>/M/letter.doc", "", "Advice.dot"), "letter.doc", true},
        {entry(1, "", "", "Advice.dot"), "Advice.dot", false},
        {entry(1, "C:\\Old\\scan.pdf", "", ""), "scan.pdf", true},
        {entry(2, "/tmp/sent.eml", "ignored", "Chaser"), "Chaser", false},
        {entry(3, "", "Rang the client", ""), "Rang the client", false},
        {entry(4, "/home/a/plan, final.pdf", "", ""), "plan, final.pdf", true},
        {entry(4, "/home/a/plan.pdf", "The plan", ""), "The plan", true},
        {entry(5, "entry-id", "From the court", ""), "From the court", false},
        {entry(7, "/x.doc", "Whatever", ""), "", true},
    };
    for (const auto& c : cases) {
        // The name alone is ambiguous: the first two cases share one, and two others are empty.
        // The class is therefore added to the trace.
        SCOPED_TRACE(c.d.DocumentName.toStdString() + " class " + std::to_string(c.d.DocumentClass));
        EXPECT_EQ(rowDescription(c.d), QString::fromLatin1(c.description));
        EXPECT_EQ(isTaggable(c.d), c.taggable);
    }
    // Class 0 has no text, which matches icon 0 having no picture above.
    EXPECT_EQ(documentClassText(3), "Phone Call");
    EXPECT_TRUE(documentClassText(0).isEmpty());
}

TEST(DocumentRegisterRules, FiltersAreSqlWithBoundValues)
{
    // Status 0 or 1 filters on DraftStatus and status 2 adds no status condition. With allMatters
    // false, a JobCode condition bound to matter 7 is added. For example, status 1 for one matter
    // gives two conditions with the values {1, 7}.
    const struct {
        int status;
        bool allMatters;
        const char* where;
        std::vector<int64_t> params;
    } cases[] = {
        {0, true, "DraftStatus", {0}},
        {1, true, "DraftStatus", {1}},
        {2, true, "", {}},
        {0, false, "DraftStatus AND JobCode", {0, 7}},
        {1, false, "DraftStatus AND JobCode", {1, 7}},
        {2, false, "JobCode", {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.allMatters ? " all" : " one"));
        Filter::Sql sql;
        // render writes the condition text into sql.where and the values into sql.params; a failed
        // render stops the test here.
        ASSERT_TRUE(registerFilter(c.status, c.allMatters, 7).render(Documents::table(), sql).isOk());
        std::vector<int64_t> params;
        for (const FieldValue& v : sql.params)
            params.push_back(v.integer());
        EXPECT_EQ(params, c.params);
        // The numbers are parameters, never text in the condition.
        EXPECT_FALSE(sql.where.contains(QLatin1Char('7')));
        // SkipEmptyParts turns the empty expectation of status 2 with all matters into no fields
        // at all, so an empty condition passes.
        const QStringList expected = QString::fromLatin1(c.where).split(QStringLiteral(" AND "), Qt::SkipEmptyParts);
        for (const QString& field : expected)
            EXPECT_TRUE(sql.where.contains(field)) << sql.where.toStdString();
        // There must be one placeholder per bound value. For example, {0, 7} means exactly two "?"
        // in the condition.
        EXPECT_EQ(sql.where.count(QStringLiteral("?")), qsizetype(c.params.size()));
    }
}

TEST(DocumentRegisterRules, DocumentsPrefixIsDecidedOnCanonicalPathsWithCase)
{
    // The temporary folder and everything made in it are removed when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Docs/Matters")));
    // "Docs" and "docs" are two separate folders only on a case-sensitive file system; the case
    // test below depends on that.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("docs")));
    const QString docs = dir.path() + QStringLiteral("/Docs/");
    // A failed ASSERT inside this lambda leaves only the lambda, though the test is still marked
    // as failed.
    const auto touch = [](const QString& p) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(docs + QStringLiteral("Matters/a, b.doc"));
    touch(dir.path() + QStringLiteral("/docs/c.doc"));
    // "link" is a symbolic link to the documents folder, so the same file can be reached by a
    // second path.
    ASSERT_TRUE(QFile::link(docs, dir.path() + QStringLiteral("/link")));

    // The documents folder part of the path is replaced by "<Documents>/", and the comma in the
    // file name is kept whole.
    EXPECT_EQ(storedDocumentName(docs + QStringLiteral("Matters/a, b.doc"), docs), "<Documents>/Matters/a, b.doc");
    // The same file reached through a link is still under the folder.
    EXPECT_EQ(storedDocumentName(dir.path() + QStringLiteral("/link/Matters/a, b.doc"), docs),
              "<Documents>/Matters/a, b.doc");
    // Another folder whose name differs only by case is outside.
    const QString other = dir.path() + QStringLiteral("/docs/c.doc");
    // A path outside the folder is stored exactly as it was given.
    EXPECT_EQ(storedDocumentName(other, docs), other);
    // A folder whose name starts like the documents folder is outside too.
    EXPECT_FALSE(isUnderFolder(dir.path() + QStringLiteral("/Docs2/x.doc"), docs));
    // The documents folder itself does not count as being under itself.
    EXPECT_FALSE(isUnderFolder(docs, docs));
}

// --- the windows -----------------------------------------------------------------

class DocumentRegisterTest : public testing::Test {
protected:
    // Setup order matters: the ini file is removed before any setting is read, and the tables
    // point at the temporary data file before any ThreadContext is made. The documents folder and
    // the thread manager are set before any register window can open.
    void SetUp() override
    {
        QFile::remove(paths::iniFile());
        file.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
        SetTableNames(true, file->path());
        // "Desktop/" sits beside "Documents/", so files made there are outside the documents
        // folder but still inside the temporary folder.
        documents = file->folder() + QStringLiteral("Documents/");
        outside = file->folder() + QStringLiteral("Desktop/");
        QDir().mkpath(documents + QStringLiteral("Matters"));
        QDir().mkpath(outside);
        AppUtility().setDocumentsFolder(documents);
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        registerDocumentRegisterWindows(*tm);
        // Records every start of the letter generator and reports it as opened, so the tagging
        // test can read the arguments the register passed.
        tm->registerProcedure(QStringLiteral("LetterGeneratorWindow"), [this](const QVariantList& args) {
            generatorCalls.push_back(args);
            return StartResult::Opened;
        });
        // With selectedMatter at 0, the matter choice is refused, as a cancelled choice would be.
        // Otherwise the chosen JobCode is set as a property on the object passed first, which is
        // where the register picks up the matter.
        tm->registerProcedure(QStringLiteral("SelectMatter"), [this](const QVariantList& args) {
            if (selectedMatter == 0)
                return StartResult::Refused;
            args.value(0).value<QObject*>()->setProperty("JobCode", selectedMatter);
            return StartResult::Opened;
        });
        // Register windows open as subwindows of this area, which is how open() finds them.
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 900);
        area->show();
        tm->setMdiArea(area.get());
        // The user's initials "TST" are what the tests expect in the USERID of each added entry.
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("TST"), allRights());

        ThreadContext c;
        // Matters are read in CodeKey order; the first two become job and otherJob.
        std::vector<Matter> matters = test::rowsOf(c.file<Matter>(), Matter::CodeKey);
        ASSERT_GE(matters.size(), 2u);
        // The all-matters register offers active matters in its drop list.
        matters[0].Active = 1;
        // The Active flag has to be written back to the file before any register reads the matter
        // list.
        ASSERT_TRUE(c.file<Matter>().update(matters[0]).isOk());
        job = matters[0].JobCode;
        otherJob = matters[1].JobCode;
        // The practice's own entries are left out of the counts below.
        for (const Documents& d : test::allRows(c.file<Documents>()))
            preExisting.push_back(d.DOCUMENTID);
    }

    // The area goes first so its windows close, and settle() deletes them before the thread
    // manager is destroyed. The data file is dropped last, after nothing refers to it.
    void TearDown() override
    {
        area.reset();
        settle();
        tm.reset();
        AppUtility().setDocumentsFolder(QString());
        SetTableNames(false, QString());
        GlobalSecurity().SetUser(0, {}, {}, {});
        file.reset();
    }

    // The first pass handles pending events. The second delivers deleteLater requests, which
    // processEvents alone does not run. The last pass handles whatever those deletions posted.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The new entry starts from prime() and is tied to the matter twice, through JobCode and
    // CONTEXTID, with CONTEXT set to "MATTER". A failed insert is recorded, but the test goes on
    // with the returned id.
    int32_t add(int32_t jobCode, uint8_t cls, const QString& name, uint8_t status = 0, const QString& text = {})
    {
        ThreadContext c;
        Documents d = c.file<Documents>().prime();
        d.JobCode = d.CONTEXTID = jobCode;
        d.CONTEXT = QStringLiteral("MATTER");
        d.DocumentClass = cls;
        d.DocumentName = name;
        d.DraftStatus = status;
        d.Description = text;
        EXPECT_TRUE(c.file<Documents>().insert(d).isOk());
        return d.DOCUMENTID;
    }

    // One byte is written so the file exists with content; the path is returned so the call can be
    // used inline.
    QString makeFile(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path;
    }

    // Returns the entries in DocumentKey order, without the ids recorded in SetUp; the tests index
    // the result in that order.
    std::vector<Documents> newEntries()
    {
        ThreadContext c;
        std::vector<Documents> out;
        for (const Documents& d : test::rowsOf(c.file<Documents>(), Documents::DocumentKey))
            if (std::find(preExisting.begin(), preExisting.end(), d.DOCUMENTID) == preExisting.end())
                out.push_back(d);
        return out;
    }

    // The result is null when no subwindow opened or the first one is not a register.
    // finishLoading and a second settle make sure the rows are present before the test reads them.
    DocumentRegister* open(const QString& procedure, const QVariantList& args)
    {
        EXPECT_EQ(tm->StartProcedureByName(procedure, args), StartResult::Opened);
        settle();
        auto* sub = tm->mdiArea()->subWindowList().value(0);
        auto* w = sub ? qobject_cast<DocumentRegister*>(sub->widget()) : nullptr;
        if (w) {
            w->list().finishLoading();
            settle();
        }
        return w;
    }

    // Selects the entry's row as a click would.
    static void choose(DocumentRegister& w, int32_t id)
    {
        // LocateRow moves the list to the entry, and SelectRow on that row makes it the selected
        // record, as a click does.
        ASSERT_EQ(w.list().LocateRow(id, 0), Level::Done);
        w.list().SelectRow(w.list().selectedRow());
        ASSERT_EQ(w.list().selectedRecord(), id);
    }

    // The ids the list shows, in its order.
    static std::vector<int32_t> listed(DocumentRegister& w)
    {
        // A record can take several display lines and the list has header rows. Only the first
        // line of each record is counted, so each id appears once.
        w.list().finishLoading();
        settle();
        std::vector<int32_t> ids;
        for (const DisplayRow& r : w.list().rows())
            if (!r.header && r.lineNo == 1)
                ids.push_back(r.recordId);
        return ids;
    }

    // Held in an optional so TearDown can drop the data file at a chosen point, after everything
    // that uses it.
    std::optional<TempDataFile> file;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<QMdiArea> area;
    QString documents, outside;
    // selectedMatter is read by the recording SelectMatter procedure each time it is started.
    int32_t job = 0, otherJob = 0, selectedMatter = 0;
    std::vector<int32_t> preExisting;
    std::vector<QVariantList> generatorCalls;
};

TEST_F(DocumentRegisterTest, MissingMatterOpensNoWindow)
{
    // No matter has the code 123456, so the start is refused with a message and no subwindow is
    // made.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterDocuments"), {123456}), StartResult::Refused);
    ASSERT_FALSE(prompts().messages().empty());
    EXPECT_EQ(prompts().messages().back().text, "Couldn't locate matter 123456");
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

TEST_F(DocumentRegisterTest, MatterRegisterListsItsMatterAndAddsAPhoneCall)
{
    // Only the first entry belongs to job; the second, on otherJob, must not be listed.
    const int32_t mine = add(job, 4, documents + QStringLiteral("a.pdf"));
    add(otherJob, 4, documents + QStringLiteral("b.pdf"));
    // The matter code is passed here as text and, on the second start below, as a number; both
    // forms name the same window.
    DocumentRegister* w = open(QStringLiteral("EditMatterDocuments"), {QString::number(job)});
    ASSERT_NE(w, nullptr);
    std::vector<int32_t> ids = listed(*w);
    EXPECT_NE(std::find(ids.begin(), ids.end(), mine), ids.end());
    ThreadContext c;
    // Each listed id is fetched to check that the register shows only this matter's entries.
    for (int32_t id : ids)
        EXPECT_EQ(test::fetched(c.file<Documents>(), Documents::DocumentKey, {id})->JobCode, job);
    // A second start for the same matter brings the open window forward.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterDocuments"), {job}), StartResult::AlreadyOpen);

    // Insert(false) starts editing a new row, and the class, date and description fields are then
    // filled as a user would fill them.
    ASSERT_EQ(w->list().Insert(false), Level::Done);
    w->classField()->setCurrentIndex(w->classField()->findData(3));
    // A date of 0 leaves the date empty, which is what makes the first save fail with the date
    // message.
    w->dateField()->setDate(0);
    w->descriptionField()->setPlainText(QStringLiteral("Rang the client"));
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    ASSERT_FALSE(prompts().messages().empty());
    EXPECT_EQ(prompts().messages().back().title, "Document");
    EXPECT_EQ(prompts().messages().back().text, "You must enter a Date From for the document.");
    w->dateField()->setDate(DateTime::fromYmd(2024, 5, 2));
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);

    const std::vector<Documents> added = newEntries();
    // Three entries are new: the two added above and the phone call, which is the last in key
    // order.
    ASSERT_EQ(added.size(), 3u);
    const Documents& call = added.back();
    EXPECT_EQ(call.DocumentClass, 3);
    EXPECT_EQ(call.JobCode, job);
    EXPECT_EQ(call.CONTEXTID, job);
    EXPECT_EQ(call.CONTEXT, "MATTER");
    EXPECT_EQ(call.DraftStatus, 0);
    // The entry is stamped with the signed-on user's initials, and its draft status is 0.
    EXPECT_EQ(call.USERID, "TST");
    EXPECT_EQ(call.Description, "Rang the client");
    ids = listed(*w);
    EXPECT_NE(std::find(ids.begin(), ids.end(), call.DOCUMENTID), ids.end());
}

TEST_F(DocumentRegisterTest, DroppedFilesBecomeExternalDocuments)
{
    DocumentRegister* w = open(QStringLiteral("EditMatterDocuments"), {job});
    ASSERT_NE(w, nullptr);
    const QString inside = makeFile(documents + QStringLiteral("Matters/a, b.doc"));
    // The comma and semicolon in these names check that each dropped URL stays one whole path.
    const QString elsewhere = makeFile(outside + QStringLiteral("c;d.pdf"));
    // Dropped as the desktop drops them: one URL a file.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(inside), QUrl::fromLocalFile(elsewhere)});
    // The answer is queued for the confirmation that takeDrop asks before adding files; takeDrop
    // returns the number of files added.
    prompts().answer(Button::Yes);
    EXPECT_EQ(w->takeDrop(mime), 2);
    std::vector<Documents> added = newEntries();
    ASSERT_EQ(added.size(), 2u);
    // The file inside the documents folder is stored with the "<Documents>/" prefix, and the other
    // with its full path.
    EXPECT_EQ(added[0].DocumentName, "<Documents>/Matters/a, b.doc");
    EXPECT_EQ(added[1].DocumentName, elsewhere);
    for (const Documents& d : added) {
        EXPECT_EQ(d.DocumentClass, 4);
        EXPECT_EQ(d.DraftStatus, 0);
        EXPECT_EQ(d.Description, "External Document");
        EXPECT_EQ(d.JobCode, job);
        EXPECT_EQ(d.USERID, "TST");
        EXPECT_EQ(d.GenerateDate, DateTime::today());
    }
    // The list is refreshed after the drop, so it shows as many rows as the file holds for this
    // matter.
    EXPECT_EQ(listed(*w).size(), test::rowsOf(ThreadContext().file<Documents>(), Documents::JobKey, {job}).size());

    // No: nothing is added.
    prompts().answer(Button::No);
    // When the confirmation is answered No, addFiles adds nothing, returns 0 and leaves the count
    // of new entries at 2.
    EXPECT_EQ(w->addFiles({inside}), 0);
    EXPECT_EQ(newEntries().size(), 2u);
}

TEST_F(DocumentRegisterTest, DeletingMovesOnlyFilesOfTheDocumentsFolderToTheTrash)
{
    const QString inside = makeFile(documents + QStringLiteral("Matters/old.doc"));
    const QString elsewhere = makeFile(outside + QStringLiteral("mine.doc"));
    const int32_t in = add(job, 4, QStringLiteral("<Documents>/Matters/old.doc"));
    const int32_t out = add(job, 4, elsewhere);
    DocumentRegister* w = open(QStringLiteral("EditMatterDocuments"), {job});
    ASSERT_NE(w, nullptr);
    // Selects the entry, puts focus on the list control and then deletes through the list.
    const auto remove = [&](int32_t id) {
        choose(*w, id);
        w->list().listControl()->setFocus();
        w->list().Delete();
    };

    // Outside the folder: the entry goes, the file stays and nothing more is asked.
    prompts().answer(Button::Yes);
    remove(out);
    EXPECT_FALSE(test::fetched(ThreadContext().file<Documents>(), Documents::DocumentKey, {out}));
    EXPECT_TRUE(QFile::exists(elsewhere));
    EXPECT_FALSE(prompts().unansweredLeft());

    // Inside: asked, and Yes moves the file to the trash.
    prompts().answer(Button::Yes);
    prompts().answer(Button::Yes);
    remove(in);
    EXPECT_FALSE(test::fetched(ThreadContext().file<Documents>(), Documents::DocumentKey, {in}));
    EXPECT_FALSE(QFile::exists(inside));
    // The file is expected, under its own name, in the trash folder under the generic data
    // location.
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files/old.doc");
    EXPECT_TRUE(QFile::exists(trash)) << trash.toStdString();
    EXPECT_FALSE(prompts().unansweredLeft());
}

TEST_F(DocumentRegisterTest, TaggedDocumentsReachTheDocumentsWindowAsAttachments)
{
    // These are a class 4 file inside the documents folder, a class 1 file outside it with a
    // semicolon in its name, and a class 2 e-mail entry.
    const int32_t first = add(job, 4, QStringLiteral("<Documents>/Matters/x, y.doc"));
    const int32_t second = add(job, 1, outside + QStringLiteral("z;w.pdf"));
    const int32_t mail = add(job, 2, QStringLiteral("<Documents>/sent.eml"));
    DocumentRegister* w = open(QStringLiteral("EditMatterDocuments"), {job});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->list().StartTagging(), Level::Done);
    // Tagging is tried on all three, but TagItem has no effect on the e-mail row, because class 2
    // is not taggable.
    for (int32_t id : {second, mail, first}) {
        ASSERT_EQ(w->list().LocateRow(id, 0), Level::Done);
        w->list().TagItem(true, false);
    }
    // The e-mail cannot be tagged.
    EXPECT_FALSE(w->list().tagList().IsTagged(mail));
    // emailDocument starts the letter generator procedure once, and the recording procedure keeps
    // the arguments it is passed.
    ASSERT_EQ(w->emailDocument(), Level::Done);
    ASSERT_EQ(generatorCalls.size(), 1u);
    const QVariantList& args = generatorCalls[0];
    ASSERT_EQ(args.size(), 5);
    EXPECT_EQ(args[0].toString(), "Matter");
    EXPECT_EQ(args[1].toStringList(),
              (QStringList{outside + QStringLiteral("z;w.pdf"), documents + QStringLiteral("Matters/x, y.doc")}));
    EXPECT_EQ(args[2].toInt(), job);
    EXPECT_TRUE(args[3].toList().isEmpty());
    EXPECT_EQ(args[4].toInt(), 3);
}

TEST_F(DocumentRegisterTest, OpeningAndManagingEmailsSayWhatIsNotThere)
{
    // The phone call entry is only there so that the list holds more than the e-mail.
    add(job, 3, QString(), 0, QStringLiteral("Call"));
    const int32_t received = add(job, 5, QStringLiteral("entry-id"));
    DocumentRegister* w = open(QStringLiteral("EditMatterDocuments"), {job});
    ASSERT_NE(w, nullptr);
    choose(*w, received);
    // For the received e-mail (class 5), the e-mail button and the document name field are
    // disabled once the row is selected.
    EXPECT_FALSE(w->emailButton()->isEnabled());
    EXPECT_FALSE(w->documentNameField()->isEnabled());
    EXPECT_EQ(w->openDocument(), Level::NotAvailable);
    EXPECT_EQ(prompts().messages().back().text, "The e-mail management is not available in this version.");
    // The e-mail window is started by its name; none is registered here.
    EXPECT_EQ(w->manageEmails(), Level::Failed);

    // A program is never run, even when stored as a document.
    const QString program = makeFile(documents + QStringLiteral("run.sh"));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int32_t script = add(job, 4, QStringLiteral("<Documents>/run.sh"));
    // Reset(true) reloads the list so the entry added after opening can be located.
    w->list().Reset(true);
    listed(*w);
    choose(*w, script);
    // Opening the script is refused with a message that names it as not a document.
    EXPECT_EQ(w->openDocument(), Level::Failed);
    EXPECT_TRUE(prompts().messages().back().text.contains(QStringLiteral("is not a document")));
}

TEST_F(DocumentRegisterTest, AllMattersRegisterFiltersByStatusAndMatter)
{
    // The matter job gets one draft and one complete entry, and otherJob gets one draft, so both
    // filters can be seen to act.
    const int32_t draftA = add(job, 4, QStringLiteral("/a.doc"), 0, QStringLiteral("A draft"));
    const int32_t doneA = add(job, 4, QStringLiteral("/b.doc"), 1, QStringLiteral("A complete"));
    const int32_t draftB = add(otherJob, 4, QStringLiteral("/c.doc"), 0, QStringLiteral("B draft"));
    DocumentRegister* w = open(QStringLiteral("EditDocuments"), {});
    ASSERT_NE(w, nullptr);
    // Lists the register again on each call, so every check sees the filters as they are at that
    // moment.
    const auto has = [&](int32_t id) {
        const std::vector<int32_t> ids = listed(*w);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    ThreadContext c;
    // At the start: Draft entries of every matter.
    for (int32_t id : listed(*w))
        EXPECT_EQ(test::fetched(c.file<Documents>(), Documents::DocumentKey, {id})->DraftStatus, 0);
    EXPECT_TRUE(has(draftA));
    EXPECT_TRUE(has(draftB));
    EXPECT_FALSE(has(doneA));
    // The matter filter stays disabled while the all-matters box is checked.
    EXPECT_FALSE(w->matterFilter()->isEnabled());

    // Status 2 adds no status condition, so every entry in the file is listed, including those
    // that were there before the test.
    w->statusFilter()->setCurrentIndex(w->statusFilter()->findData(2));
    EXPECT_EQ(listed(*w).size(), test::allRows(c.file<Documents>()).size());

    // The job is offered in the drop list because SetUp made it active.
    const int at = w->matterFilter()->findData(job);
    ASSERT_GE(at, 0);
    w->matterFilter()->setCurrentIndex(at);
    // Unchecking the box enables the matter filter. The list then shows both entries of job, draft
    // and complete, and leaves out the one on otherJob.
    w->allMattersBox()->setChecked(false);
    EXPECT_TRUE(w->matterFilter()->isEnabled());
    EXPECT_TRUE(has(draftA));
    EXPECT_TRUE(has(doneA));
    EXPECT_FALSE(has(draftB));
    w->allMattersBox()->setChecked(true);
    EXPECT_FALSE(w->matterFilter()->isEnabled());
}

TEST_F(DocumentRegisterTest, AllMattersInsertAsksForTheMatterAndADescription)
{
    DocumentRegister* w = open(QStringLiteral("EditDocuments"), {});
    ASSERT_NE(w, nullptr);
    selectedMatter = 0; // SelectMatter cancelled
    // A refused matter choice ends the insert before editing starts, so nothing is written.
    EXPECT_EQ(w->list().Insert(false), Level::Failed);
    EXPECT_FALSE(w->list().isEditing());
    EXPECT_TRUE(newEntries().empty());

    selectedMatter = otherJob;
    ASSERT_EQ(w->list().Insert(false), Level::Done);
    // Here the missing description is what stops the save; the new entry has its matter from the
    // chosen JobCode.
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text, "You must enter a description for the document.");
    w->descriptionField()->setPlainText(QStringLiteral("Letter from the bank"));
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    const std::vector<Documents> added = newEntries();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].JobCode, otherJob);
    // CONTEXTID and CONTEXT follow the chosen matter, as they do for entries added in a matter's
    // own register.
    EXPECT_EQ(added[0].CONTEXTID, otherJob);
    EXPECT_EQ(added[0].CONTEXT, "MATTER");

    // A drop asks for the matter too; cancelled, nothing is added.
    const QString f = makeFile(outside + QStringLiteral("e.pdf"));
    // Each attempt queues Yes for the confirmation; whether the file is added then depends on the
    // matter choice.
    selectedMatter = 0;
    prompts().answer(Button::Yes);
    EXPECT_EQ(w->addFiles({f}), 0);
    selectedMatter = job;
    prompts().answer(Button::Yes);
    EXPECT_EQ(w->addFiles({f}), 1);
    EXPECT_EQ(newEntries().back().JobCode, job);
}

// Another station deletes the matter (below the highest number there is)
// while a new entry of it is typed: Save names the matter as the register
// shows it, writes nothing and keeps the entry in the edit; Cancel says the
// entry cannot be saved as it is before it drops what was typed.
TEST_F(DocumentRegisterTest, ANewDocRecordOnAMatterDeletedMeanwhileNamesItAndCancelSaysWhatItDrops)
{
    // The same sequence runs in a matter's own register and in the all-matters register.
    for (const char* procedure : {"EditMatterDocuments", "EditDocuments"}) {
        SCOPED_TRACE(procedure);
        const bool all = QLatin1String(procedure) == QLatin1String("EditDocuments");
        // Matters inserted in the first run stay in the file, so the suffix gives the second run
        // new short names.
        const QString suffix = all ? QStringLiteral("2") : QString();
        const QString name = QStringLiteral("GONEDOC") + suffix;
        int32_t gone = 0;
        {
            ThreadContext c;
            // gone takes the JobCode of the first matter inserted; the second matter stays in the
            // file.
            for (const QString& shortName : QStringList{name, QStringLiteral("KEEPDOC") + suffix}) {
                Matter m = c.file<Matter>().prime();
                m.ShortName = shortName;
                m.Matter = shortName + QStringLiteral(" v Other");
                const Status added = c.file<Matter>().insert(m);
                ASSERT_TRUE(added.isOk()) << added.message.toStdString();
                if (!gone)
                    gone = m.JobCode;
            }
        }
        // In the all-matters register the matter comes from the recording SelectMatter procedure;
        // the matter register gets it from the start argument.
        selectedMatter = gone;
        DocumentRegister* w =
            open(QString::fromLatin1(procedure), all ? QVariantList{} : QVariantList{QString::number(gone)});
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->list().Insert(false), Level::Done);
        w->dateField()->setDate(DateTime::fromYmd(2024, 5, 2));
        w->descriptionField()->setPlainText(QStringLiteral("Letter to the court"));
        {
            // A separate ThreadContext acts as the other station, and it removes the matter
            // through its relations.
            ThreadContext other;
            const Status s =
                other.relate<Matter>().remove(*test::fetched(other.file<Matter>(), Matter::CodeKey, {gone}));
            ASSERT_TRUE(s.isOk()) << s.message.toStdString();
        }
        // Earlier prompts are cleared so that shown() holds only what this save and what follows
        // display. Each entry is the title and the texts joined by "|".
        prompts().clear();
        EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
        const QString refusal =
            QStringLiteral("The matter %1 has been deleted by another station. Nothing was saved.").arg(name);
        EXPECT_EQ(prompts().shown(), QStringList{QStringLiteral("Matter Not Found|") + refusal});
        // The failed save leaves the new entry in the edit with what was typed.
        EXPECT_TRUE(w->list().isEditing());

        // Cancel asks what it drops; No keeps the entry as typed.
        prompts().answer(Button::No);
        EXPECT_EQ(w->list().CancelEdit(), Level::Failed);
        // The cancel question repeats the refusal between its title and the question itself.
        const QString question =
            QStringLiteral("Record Not Saved|") + refusal
            + QStringLiteral("|This record cannot be saved as it is. Do you want to discard your changes?");
        EXPECT_EQ(prompts().shown().back(), question);
        EXPECT_TRUE(w->list().isEditing());
        EXPECT_EQ(w->descriptionField()->toPlainText(), QStringLiteral("Letter to the court"));
        prompts().answer(Button::Yes);
        // Yes discards the edit; the question shown is the same one as before.
        EXPECT_EQ(w->list().CancelEdit(), Level::Done);
        EXPECT_EQ(prompts().shown().back(), question);
        EXPECT_FALSE(w->list().isEditing());
        EXPECT_FALSE(prompts().unansweredLeft());

        // Files dropped on it meet the same refusal once, and are named.
        const QString first = makeFile(outside + name + QStringLiteral("-a.pdf"));
        const QString second = makeFile(outside + name + QStringLiteral("-b.pdf"));
        prompts().clear();
        prompts().answer(Button::Yes);
        EXPECT_EQ(w->addFiles({first, second}), 0);
        ASSERT_EQ(prompts().shown().size(), 2); // the question, then one refusal
        // After "Not added:", the list mark introduces the two paths, separated by a newline, in
        // the order given.
        EXPECT_EQ(prompts().shown().back(), QStringLiteral("Matter Not Found|") + refusal
                                                + QStringLiteral("|Not added:") + kPromptListMark + first
                                                + QLatin1Char('\n') + second);
        EXPECT_TRUE(test::rowsOf(ThreadContext().file<Documents>(), Documents::JobKey, {gone}).empty());
        // Closing the windows before the next run lets open() find the new register as the first
        // subwindow.
        area->closeAllSubWindows();
        settle();
    }
}

} // namespace
} // namespace zarn::test
