/*
 * Tests the start window, which lists recently opened data files from the FileHistory table, and
 * the form that edits one history entry. The fixture adds FileHistory rows through its
 * ThreadContext and creates each named file on disk unless told not to. It then builds a
 * StartWindow, reads its file menu as plain text and drives it through whenShown callbacks, which
 * act once the next window of that type shows. UpdateFileHistoryTest runs the edit form as a
 * change to an entry and reads the stored row back by file name. Prompt answers are queued with
 * prompts() before the click that asks, so the order of answer() calls matters.
 */
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/TableLastChanged.h"
#include "frame/StartWindow.h"
#include "frame/StoreAccountFields.h"
#include "frame/UpdateFileHistory.h"
#include "framework/net/StoreAccount.h"
#include "tests/common/TempDataFile.h"

#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/frame/FrameFixture.h"
#include <sqlite3.h>

namespace zarn::test {
namespace {

class StartWindowTest : public FrameTest {
protected:
    // A history entry; the file is made unless `exists` is false.
    FileHistory addEntry(const QString& name, int32_t date, const QString& description = {}, bool exists = true)
    {
        // file() turns the bare name into the full path. That same path is stored as FILENAME, so
        // menu texts and FileNameKey lookups compare against it.
        const QString path = file(name);
        // Opening for writing creates an empty file. An entry made with exists=false has no file,
        // and the menu disables it.
        if (exists) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // Only the fields the tests read are filled. LASTOPENEDDATE sets the menu order, newest
        // first, so a larger date puts an entry higher.
        FileHistory h = ctx.file<FileHistory>().prime();
        h.FILENAME = path;
        h.DESCRIPTION = description;
        h.LASTOPENEDDATE = date;
        h.LASTOPENEDTIME = 1;
        // Both folders end in the entry's name, so a test can tell whose folders Choose handed
        // back.
        h.TEMPLATEFOLDER = QStringLiteral("/srv/templates/") + name;
        h.DOCUMENTSFOLDER = QStringLiteral("/srv/documents/") + name;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(ctx.file<FileHistory>().insert(h).isOk());
        return h;
    }

    // Separators become "-", so a whole menu compares as one string list.
    static QStringList texts(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }

    // The last file-menu action, "Configure Data Files", carries a submenu with one item per
    // listed history entry.
    static QMenu* configureMenu(QMenu* menu) { return menu->actions().last()->menu(); }

    ThreadContext ctx;
};

TEST_F(StartWindowTest, TheTenFilesOpenedLastComeFirstEachBoundToItsEntry)
{
    // Twelve entries, File01..File12, dated 1001..1012. The %1 is padded to two digits, so File05
    // sorts and reads as written.
    for (int i = 1; i <= 12; ++i)
        addEntry(QStringLiteral("File%1.ZRN").arg(i, 2, 10, QLatin1Char('0')), 1000 + i);
    addEntry(QStringLiteral("Gone.ZRN"), 2000, {}, false);
    // Menu syntax of old ("|", "{", "~", "&") in a description is just text.
    const FileHistory odd = addEntry(QStringLiteral("Odd.ZRN"), 2001, QStringLiteral("Smith | Jones {~&}"));

    // Menu order: Odd (2001), Gone (2000), then File12 down to File05. That is ten entries, so
    // File01..File04 are dropped.
    StartWindow w(ctx);
    QMenu* menu = w.FileMenu();
    const QStringList shown = texts(menu);
    // Ten entries, a separator and four fixed actions make 15.
    ASSERT_EQ(shown.size(), 15);
    // Qt reads a single "&" as a shortcut marker, so the entry text doubles it to show it
    // literally. A tab follows the description.
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Smith | Jones {~&&}\t")));
    // An entry without a description shows its path.
    EXPECT_EQ(shown[1], file(QStringLiteral("Gone.ZRN")));
    EXPECT_EQ(shown[2], file(QStringLiteral("File12.ZRN")));
    // Index 2 is File12, so index 9 is seven files older: File05.
    EXPECT_EQ(shown[9], file(QStringLiteral("File05.ZRN")));
    EXPECT_EQ(shown.mid(10),
              (QStringList{QStringLiteral("-"), QStringLiteral("Open Existing Data File"),
                           QStringLiteral("Open Example Data File"), QStringLiteral("Create New Data File"),
                           QStringLiteral("Configure Data Files")}));
    EXPECT_FALSE(menu->actions()[1]->isEnabled()); // its file is missing
    EXPECT_TRUE(menu->actions()[2]->isEnabled());
    // A missing file can still be configured.
    ASSERT_EQ(configureMenu(menu)->actions().size(), 10);
    EXPECT_TRUE(configureMenu(menu)->actions()[1]->isEnabled());

    // The callback must be queued before Choose, because Choose blocks until the window closes.
    // Triggering the first entry closes it with Open.
    whenShown<StartWindow>([](StartWindow& s) { s.FileMenu()->actions()[0]->trigger(); });
    QString name, templates, documents;
    // The chosen row's FILENAME, TEMPLATEFOLDER and DOCUMENTSFOLDER come back through the three
    // out-parameters.
    EXPECT_EQ(w.Choose(name, templates, documents), StartWindow::Open);
    EXPECT_EQ(name, odd.FILENAME);
    EXPECT_EQ(templates, odd.TEMPLATEFOLDER);
    EXPECT_EQ(documents, odd.DOCUMENTSFOLDER);
}

TEST_F(StartWindowTest, WithoutHistoryTheMenuOffersTheOtherWays)
{
    StartWindow w(ctx);
    QMenu* menu = w.FileMenu();
    // With no history, the fixed actions start the menu and the configure submenu is empty.
    EXPECT_EQ(texts(menu).first(), QStringLiteral("Open Existing Data File"));
    EXPECT_TRUE(configureMenu(menu)->actions().isEmpty());

    // A cancelled file dialog leaves the window open; the example is in the
    // program's database folder; Create and Exit answer their choices.
    struct Case {
        std::function<void(StartWindow&)> act;
        uint8_t choice;
        QString file;
    } cases[] = {
        {[](StartWindow& s) {
             // An empty queued answer stands for a cancelled file dialog.
             prompts().answerFile({});
             s.FileMenu()->actions()[0]->trigger();
             EXPECT_TRUE(s.isVisible());
             s.exampleButton()->click();
         },
         StartWindow::Open, paths::databaseFolder() + QStringLiteral("Example.ZRN")},
        {[this](StartWindow& s) {
             prompts().answerFile(file(QStringLiteral("Other.ZRN")));
             s.FileMenu()->actions()[0]->trigger();
         },
         StartWindow::Open, file(QStringLiteral("Other.ZRN"))},
        {[](StartWindow& s) { s.createButton()->click(); }, StartWindow::Create, {}},
        {[](StartWindow& s) { s.exitButton()->click(); }, StartWindow::Exit, {}},
        {[](StartWindow& s) { s.window()->close(); }, StartWindow::None, {}},
    };
    for (Case& c : cases) {
        // Failures are labelled with the case's choice value.
        SCOPED_TRACE(int(c.choice));
        whenShown<StartWindow>(c.act);
        QString name, templates, documents;
        EXPECT_EQ(w.Choose(name, templates, documents), c.choice);
        EXPECT_EQ(name, c.file);
        // Choices that don't come from a history entry carry no folders.
        EXPECT_TRUE(templates.isEmpty());
    }
    // The first case's cancelled dialog is the first file dialog recorded.
    ASSERT_FALSE(prompts().fileChoices().empty());
    EXPECT_EQ(prompts().fileChoices().front().title, QStringLiteral("Select File to open"));
}

TEST_F(StartWindowTest, ConfiguringAnEntryEditsItAndAVanishedOneIsReported)
{
    // Chambers (1000) is newer than Other (900), so it is item 0 of the configure submenu.
    const FileHistory entry = addEntry(QStringLiteral("Chambers.ZRN"), 1000, QStringLiteral("Chambers"));
    addEntry(QStringLiteral("Other.ZRN"), 900);
    StartWindow w(ctx);
    QMenu* menu = w.FileMenu();

    whenShown<UpdateFileHistory>([](UpdateFileHistory& f) {
        // Opened from the configure menu, the form starts on its first tab.
        EXPECT_EQ(f.tabs()->currentIndex(), 0);
        f.description()->setText(QStringLiteral("My Chambers"));
        f.saveButton()->click();
    });
    // The form runs while the trigger is handled, so the saved description can be read right
    // after.
    configureMenu(menu)->actions()[0]->trigger();
    EXPECT_EQ(test::fetched(ctx.file<FileHistory>(), FileHistory::FileNameKey, {entry.FILENAME})->DESCRIPTION,
              QStringLiteral("My Chambers"));

    // The row is removed while the menu built earlier still holds its item.
    ASSERT_TRUE(ctx.file<FileHistory>()
                    .remove(*test::fetched(ctx.file<FileHistory>(), FileHistory::FileNameKey, {entry.FILENAME}))
                    .isOk());
    // The same item now finds no row. It reports this in an untitled message and opens no form.
    configureMenu(menu)->actions()[0]->trigger();
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QString());
    EXPECT_EQ(prompts().messages().front().text, QStringLiteral("Couldnt locate configuration for ") + entry.FILENAME);
}

class UpdateFileHistoryTest : public StartWindowTest {
protected:
    // Runs the form on the entry, doing `step` once it shows.
    Response run(const FileHistory& entry, std::function<void(UpdateFileHistory&)> step, int tab = 1)
    {
        // The form is run as a change to an existing entry. The request is set before the form is
        // built.
        ctx.GlobalRequest = Request::Change;
        UpdateFileHistory form(ctx, entry, tab);
        whenShown<UpdateFileHistory>(std::move(step));
        // Run returns once the form closes, and the queued step runs while it is up.
        return form.Run();
    }
    FileHistory stored(const QString& name)
    {
        // Reads the stored row by file name. Only called for names known to be stored.
        return *test::fetched(ctx.file<FileHistory>(), FileHistory::FileNameKey, {name});
    }
};

TEST_F(UpdateFileHistoryTest, TheSameFileCannotBeListedTwice)
{
    const FileHistory a = addEntry(QStringLiteral("A.ZRN"), 1000);
    const FileHistory b = addEntry(QStringLiteral("B.ZRN"), 1001);
    // b is edited to take a's file name, which is refused.
    const Response r = run(b, [&a](UpdateFileHistory& f) {
        f.fileName()->setText(a.FILENAME);
        f.saveButton()->click();
        // An ASSERT failing here leaves only the lambda, not the test.
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages().front().title, QStringLiteral("File Name"));
        EXPECT_EQ(prompts().messages().front().icon, Icon::Information);
        // The refusal leaves the form open for another try.
        EXPECT_TRUE(f.isVisible());
        // Linux file names differ by letter case: that is another file.
        f.fileName()->setText(a.FILENAME.toLower());
        f.saveButton()->click();
    });
    EXPECT_EQ(r, Response::Completed);
    // The lower-case name now holds b's FILEID, so saving renamed b's row rather than adding one.
    EXPECT_EQ(stored(a.FILENAME.toLower()).FILEID, b.FILEID);
}

// A caption with a key letter shows the letter, not an "&": it reaches a field.
TEST_F(UpdateFileHistoryTest, EveryCaptionWithAKeyLetterReachesItsField)
{
    const FileHistory a = addEntry(QStringLiteral("A.ZRN"), 1000);
    ctx.GlobalRequest = Request::Change;
    UpdateFileHistory form(ctx, a, 1);
    QStringList captions;
    // Every label showing an "&" must have a buddy, or its Alt+letter would focus nothing.
    for (QLabel* label : form.findChildren<QLabel*>())
        if (label->text().contains(QLatin1Char('&'))) {
            captions << label->text();
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
    // These three captions must be among those checked, so the test can't pass with no labels
    // found.
    for (const char* caption : {"&File Name", "&Template Folder", "D&ocuments Folder"})
        EXPECT_TRUE(captions.contains(QLatin1String(caption))) << caption;
}

TEST_F(UpdateFileHistoryTest, SynchronisingAsksFirstAndNoKeepsTheFormOpen)
{
    const FileHistory a = addEntry(QStringLiteral("A.ZRN"), 1000);
    const Response r = run(
        a,
        [](UpdateFileHistory& f) {
            // Run's tab argument of 2 chooses the form's starting tab, which is index 1 here,
            // unlike the 0 used from the configure menu.
            EXPECT_EQ(f.tabs()->currentIndex(), 1);
            f.syncBox(2)->setChecked(true);
            f.howOften()->setValue(0);
            // Answering No to the synchronisation question cancels the save. The form stays open
            // and the box stays checked.
            prompts().answer(Button::No);
            f.saveButton()->click();
            EXPECT_TRUE(f.isVisible());
            EXPECT_TRUE(f.syncBox(2)->isChecked());
            EXPECT_EQ(prompts().messages().back().title, QStringLiteral("Syncronise with Outlook"));
            EXPECT_EQ(prompts().messages().back().defaultButton, Button::No);
            // A cancelled folder dialog leaves the folder as it was.
            prompts().answerFile({});
            f.selectFolderButton(0)->click();
            EXPECT_EQ(f.templateFolder()->text(), QStringLiteral("/srv/templates/A.ZRN"));
            prompts().answer(Button::Yes);
            f.saveButton()->click();
        },
        2);
    EXPECT_EQ(r, Response::Completed);
    const FileHistory saved = stored(a.FILENAME);
    EXPECT_EQ(saved.SYNCTASKS, 1);
    EXPECT_EQ(saved.SYNCAPPOINTMENTS, 0);
    // A HOWOFTENMINUTES of 0 is saved as typed once the question is answered Yes.
    EXPECT_EQ(saved.HOWOFTENMINUTES, 0);

    // Without a synchronisation nothing is asked; Delete asks and removes.
    const FileHistory b = addEntry(QStringLiteral("B.ZRN"), 1001);
    // With no synchronisation box ticked, Save asks nothing and writes straight away.
    run(b, [](UpdateFileHistory& f) {
        f.description()->setText(QStringLiteral("Bee"));
        f.saveButton()->click();
    });
    EXPECT_EQ(stored(b.FILENAME).DESCRIPTION, QStringLiteral("Bee"));
    // The form is run on the re-read row, which carries the saved description.
    run(stored(b.FILENAME), [](UpdateFileHistory& f) {
        prompts().answer(Button::Yes);
        f.deleteButton()->click();
    });
    // After "Confirm Delete" is answered Yes, the row is gone from FileHistory.
    EXPECT_FALSE(test::fetched(ctx.file<FileHistory>(), FileHistory::FileNameKey, {b.FILENAME}));
    EXPECT_EQ(prompts().messages().back().title, QStringLiteral("Confirm Delete"));
}

// Raw SQL on a data file of the test's own, through a connection of its own.
int64_t sqlValue(const QString& path, const QString& sql)
{
    // Opens a separate ThreadContext on the given path and steps the statement once. It returns
    // the first column of the first row, 0 when the statement finishes without a row, or -1 if
    // preparing or stepping fails. For example, an INSERT finishes with SQLITE_DONE and gives 0,
    // while COUNT(*) gives its count.
    ThreadContext own(path);
    Connection* c = own.connection(nullptr);
    Stmt s = c->prepare(sql.toUtf8());
    if (!s)
        return -1;
    // Only one step is taken, so only the first row is ever read.
    const int rc = sqlite3_step(s.get());
    return rc == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : rc == SQLITE_DONE ? 0 : -1;
}

TEST_F(UpdateFileHistoryTest, AnotherCalendarServerAsksThenClearsTheLinksAndPasswordsStaySecret)
{
    TempDataFile data = TempDataFile::schemaOnly();
    // stored() gives each table's name as held in the data file. The statements below quote that
    // name.
    const QString apt = Appointment::table().stored(), mat = Matter::table().stored();
    const QString doi = DeletedOutlookItem::table().stored(), tlc = TableLastChanged::table().stored();
    for (const QString& sql :
         {QStringLiteral("INSERT INTO \"%1\"(SUBJECT, OutlookEntryId) VALUES('Mention', '/old/appointment/1.ics')")
              .arg(apt),
          QStringLiteral("INSERT INTO \"%1\"(OutlookEntryId) VALUES('/old/note/2.ics')").arg(mat),
          QStringLiteral("INSERT INTO \"%1\"(ItemType, OUTLOOKENTRYID) VALUES('Task', '/old/task/3.ics')").arg(doi),
          QStringLiteral("INSERT INTO \"%1\"(TABLEID, DATECHANGED) VALUES('Appointment Sync', 80000), ('Diary', 80000)")
              .arg(tlc)})
        ASSERT_EQ(sqlValue(data.path(), sql), 0) << sql.toStdString();
    FileHistory h = ctx.file<FileHistory>().prime();
    h.FILENAME = data.path();
    h.DAVADDRESS = QStringLiteral("https://old.example/");
    h.DAVUSER = QStringLiteral("ann");
    ASSERT_TRUE(ctx.file<FileHistory>().insert(h).isOk());

    // edit(answer) builds a step that makes the same changes each time and answers the "Configure
    // File" question with the given answer.
    auto edit = [](int answer) {
        return [answer](UpdateFileHistory& f) {
            EXPECT_EQ(f.account()->davAddress()->text(), QStringLiteral("https://old.example/"));
            f.account()->davAddress()->setText(QStringLiteral("https://new.example/dav/"));
            f.account()->davPassword()->setText(QStringLiteral("Dav-Secret-1"));
            f.account()->imapServer()->setText(QStringLiteral("mail.example"));
            f.account()->imapPort()->setValue(993);
            f.account()->mailPassword()->setText(QStringLiteral("Mail-Secret-2"));
            prompts().answer(answer);
            f.saveButton()->click();
            EXPECT_EQ(prompts().messages().back().title, QStringLiteral("Configure File"));
            if (answer == Button::No) {
                EXPECT_TRUE(f.isVisible());
                // Cancelling asks as well. Yes throws away the typed changes.
                prompts().answer(Button::Yes); // the typed changes are given up
                f.cancelButton()->click();
            }
        };
    };
    // No: nothing is saved or cleared.
    run(h, edit(Button::No));
    // After No, the old DAV address is still stored.
    EXPECT_EQ(stored(h.FILENAME).DAVADDRESS, QStringLiteral("https://old.example/"));
    // The appointment's link still has its entry ID, so nothing was cleared.
    EXPECT_EQ(sqlValue(data.path(), QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE OutlookEntryId<>''").arg(apt)),
              1);

    EXPECT_EQ(run(h, edit(Button::Yes)), Response::Completed);
    const FileHistory saved = stored(h.FILENAME);
    EXPECT_EQ(saved.DAVADDRESS, QStringLiteral("https://new.example/dav/"));
    EXPECT_EQ(saved.IMAPSERVER, QStringLiteral("mail.example"));
    EXPECT_EQ(saved.IMAPPORT, 993);
    // With Yes, the appointment and matter links are emptied.
    for (const QString& table : {apt, mat})
        EXPECT_EQ(sqlValue(data.path(),
                           QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE OutlookEntryId<>''").arg(table)),
                  0);
    // Every deleted-item record is removed.
    EXPECT_EQ(sqlValue(data.path(), QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(doi)), 0);
    // Only the 'Appointment Sync' change marker goes. The 'Diary' row from the same INSERT is
    // kept.
    EXPECT_EQ(sqlValue(data.path(),
                       QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE TABLEID='Appointment Sync'").arg(tlc)),
              0);
    EXPECT_EQ(sqlValue(data.path(), QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE TABLEID='Diary'").arg(tlc)), 1);

    // The passwords are in the secrets file only, never in the history.
    EXPECT_EQ(storeDavPassword(data.path()), QStringLiteral("Dav-Secret-1"));
    EXPECT_EQ(storeMailPassword(data.path()), QStringLiteral("Mail-Secret-2"));
    // Searched by another process: a descriptor of the open history file
    // opened and closed here would drop this process's SQLite locks on it.
    const int found = QProcess::execute(QStringLiteral("grep"),
                                        {QStringLiteral("-a"), QStringLiteral("-q"), QStringLiteral("-e"),
                                         QStringLiteral("Dav-Secret-1"), QStringLiteral("-e"),
                                         QStringLiteral("Mail-Secret-2"), TableLocation(FileHistory::table())});
    // grep exits with 0 on a match, 1 on none and 2 on error, so only 1 passes.
    EXPECT_EQ(found, 1) << "grep answers 1 when no line holds either password, 0 when one does";

    // Left empty, a password field keeps what is stored; the same server asks nothing.
    const size_t shown = prompts().messages().size();
    run(stored(h.FILENAME), [](UpdateFileHistory& f) {
        // The stored password is not shown when the form opens.
        EXPECT_TRUE(f.account()->davPassword()->text().isEmpty());
        f.account()->imapUser()->setText(QStringLiteral("ann@example"));
        f.saveButton()->click();
    });
    EXPECT_EQ(prompts().messages().size(), shown);
    EXPECT_EQ(storeDavPassword(data.path()), QStringLiteral("Dav-Secret-1"));
}

} // namespace
} // namespace zarn::test
