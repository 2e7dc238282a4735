// The template editor on the office library's Word control: a new template,
// tokens typed at the cursor, the explanation, and the save on close.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "documents/editor/LettersTemplateEditor.h"
#include "documents/editor/TemplateEditing.h"
#include "documents/editor/TemplateEditorWindows.h"
#include "framework/windows/OfficeWaitNote.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/UserFiles.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TestOffice.h"
#include "tests/common/WaitUntil.h"
#include "tests/documents/data/DocumentDataFixture.h"

namespace zarn::test {
namespace {

using automation::Value;

// The body of a document as lines, whatever ends its paragraphs.
QStringList bodyLines(const QString& file)
{
    auto word = TestOffice::get().started();
    EXPECT_TRUE(word->call("CreateDoc", {Value(file)}).ok());
    QString text = word->call("ReadText", {Value::longValue(0), Value::longValue(0)}).text();
    word->call("CloseDoc", {Value::integer(0)});
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return text.split(u'\n', Qt::SkipEmptyParts);
}

bool selectField(QTreeWidget& list, const QString& name)
{
    for (int g = 0; g < list.topLevelItemCount(); ++g)
        for (int i = 0; i < list.topLevelItem(g)->childCount(); ++i)
            if (list.topLevelItem(g)->child(i)->text(1) == name) {
                list.setCurrentItem(list.topLevelItem(g)->child(i));
                return true;
            }
    return false;
}

class TemplateEditorOfficeTest : public DocumentDataFixture {};

TEST_F(TemplateEditorOfficeTest, ANewTemplateTakesTokensIsExplainedAndSavedOnClose)
{
    TestOffice& office = TestOffice::get();
    const QString file = office.folder() + QStringLiteral("/Editor New.dot");
    QFile::remove(file);
    QString multi;
    {
        LettersTemplateEditor editor(file, true);
        ASSERT_EQ(editor.Init(), Level::Done);
        editor.startWordProcessor();
        ASSERT_TRUE(QFile::exists(file)) << "a new template is saved under its name at once";
        EXPECT_EQ(editor.windowTitle(), u"Template Editor : Editor New.dot");

        // The list starts on "Matter".
        EXPECT_FALSE(selectField(*editor.fieldList(), QStringLiteral("f-addr1")));
        ASSERT_TRUE(selectField(*editor.fieldList(), QStringLiteral("m-mat")));
        editor.insertToken(TokenKind::Insert);
        editor.sendText(QStringLiteral("\r"));
        editor.insertAddress(1);

        // A repeated row, explained without any matter's records.
        multi = editor.generator()->GetMultiToken(1);
        ASSERT_FALSE(multi.isEmpty());
        editor.sendText(multi);

        const QString explained = editor.explainTemplate();
        ASSERT_FALSE(explained.isEmpty());
        const QStringList lines = bodyLines(explained);
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(lines.mid(0, 4), (QStringList{"<Matter name>", "<Street address line 1>",
                                                "<Street address line 2><Remove if Street address line 2 has no value>",
                                                "<Suburb> <State> <Postcode>"}));
        EXPECT_TRUE(lines[4].startsWith(u"<Repeat row for every ")) << lines[4].toStdString();
        editor.Kill();
    }
    const QStringList saved = bodyLines(file);
    EXPECT_EQ(saved, (QStringList{"<i:m-mat>", "<i:f-addr1>", "<i:f-addr2><e:f-addr2>",
                                  "<i:f-sub> <i:f-state> <i:f-pc>", multi}));
}

// A template written by the office with one line of text.
void writeTemplate(const QString& file, const QString& text)
{
    QFile::remove(file);
    auto word = TestOffice::get().started();
    ASSERT_TRUE(word->call("CreateDoc", {Value(QString())}).ok());
    word->call("SendText", {Value(text)});
    ASSERT_TRUE(word->call("SaveDoc", {Value(file)}).ok());
    word->call("CloseDoc", {Value::integer(0)});
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "create=true" on a template that is there makes nothing over it: the user
// is asked, No leaves it as it was, Yes edits it as it is.
TEST_F(TemplateEditorOfficeTest, CreatingOverAnExistingTemplateAsksAndReplacesNothing)
{
    const QString file = TestOffice::get().folder() + QStringLiteral("/Editor Existing.dot");
    writeTemplate(file, QStringLiteral("Dear Counsel"));
    const QByteArray before = bytesOf(file);
    ASSERT_FALSE(before.isEmpty());
    for (const int answer : {Button::No, Button::Yes}) {
        SCOPED_TRACE(answer);
        prompts().clear();
        prompts().answer(answer);
        LettersTemplateEditor editor(file, true);
        ASSERT_EQ(editor.Init(), Level::Done);
        editor.startWordProcessor();
        EXPECT_FALSE(prompts().unansweredLeft());
        ASSERT_FALSE(prompts().messages().empty());
        EXPECT_TRUE(prompts().messages()[0].text.startsWith(
            u"The template Editor Existing.dot already exists, so a new one was not made."))
            << prompts().messages()[0].text.toStdString();
        if (answer == Button::No) {
            EXPECT_EQ(bytesOf(file), before);
        }
        editor.Kill();
        EXPECT_EQ(bodyLines(file), QStringList{QStringLiteral("Dear Counsel")});
    }
}

// Two editors on one template: the second, started while the first has it
// open, opens it read-only and says so; the first's edits are saved.
TEST_F(TemplateEditorOfficeTest, ASecondEditorOnATemplateIsReadOnlyAndSaysSo)
{
    const QString file = TestOffice::get().folder() + QStringLiteral("/Editor Shared.dot");
    writeTemplate(file, QStringLiteral("Shared body"));
    prompts().clear();
    LettersTemplateEditor first(file, false);
    ASSERT_EQ(first.Init(), Level::Done);
    first.startWordProcessor();
    EXPECT_FALSE(first.readOnly());
    EXPECT_TRUE(prompts().messages().empty());
    {
        LettersTemplateEditor second(file, false);
        ASSERT_EQ(second.Init(), Level::Done);
        second.startWordProcessor();
        EXPECT_TRUE(second.readOnly());
        EXPECT_EQ(second.windowTitle(), u"Template Editor : Editor Shared.dot (read-only)");
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_TRUE(prompts().messages()[0].text.contains(u"has been opened read-only"));
        second.sendText(QStringLiteral("Second's line\r"));
        second.Kill();
    }
    first.sendText(QStringLiteral("First's line\r"));
    first.Kill();
    EXPECT_EQ(bodyLines(file), (QStringList{"First's line", "Shared body"}));
}

// Started by name into the program's window area, as the Documents window
// starts it: "Close" saves the template and takes the whole window away.
TEST_F(TemplateEditorOfficeTest, CloseTakesTheWholeEditorWindowAway)
{
    QMdiArea area;
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    tm.setMdiArea(&area);
    registerTemplateEditorWindows(tm);
    const QString file = TestOffice::get().folder() + QStringLiteral("/Editor Close.dot");
    QFile::remove(file);
    ASSERT_EQ(tm.StartProcedureByName(QStringLiteral("LettersTemplateEditor"), {file, true}), StartResult::Opened);
    ASSERT_EQ(area.subWindowList().size(), 1);
    auto* editor = area.subWindowList().front()->findChild<LettersTemplateEditor*>();
    ASSERT_NE(editor, nullptr);
    editor->startWordProcessor();
    QPushButton* close = nullptr;
    for (QPushButton* b : editor->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Close"))
            close = b;
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_TRUE(zarn::test::waitUntil([&area] { return area.subWindowList().isEmpty(); }, "the editor to close"));
    EXPECT_TRUE(QFile::exists(file));
    installAppThreadManager(nullptr);
}

// Answers every question Retry after running a step (a folder coming back)
// and keeps what it was shown.
class EditorRetryPrompt final : public Prompt {
public:
    explicit EditorRetryPrompt(std::function<void()> step) : m_step(std::move(step)) {}
    int message(const PromptMessage& m) override
    {
        shown.push_back(m.text);
        if (!(m.buttons & Button::Retry))
            return Button::Ok;
        m_step();
        return Button::Retry;
    }
    QString chooseFile(const FileChoice&) override { return {}; }
    QStringList shown;

private:
    std::function<void()> m_step;
};

// A template whose folder went away (a dropped share): Explain Template and
// Close both tell the failed save; Cancel keeps the editor with its text, and
// Retry once the folder is back saves it.
TEST_F(TemplateEditorOfficeTest, ASaveIntoAFolderThatIsGoneIsToldAndRetriedWhenItIsBack)
{
    QMdiArea area;
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    tm.setMdiArea(&area);
    registerTemplateEditorWindows(tm);
    const QString folder = TestOffice::get().folder() + QStringLiteral("/Dropped Share");
    const QString away = folder + QStringLiteral(" Away");
    QDir(folder).removeRecursively();
    QDir(away).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Share Letter.dot");
    writeTemplate(file, QStringLiteral("Kept body"));
    ASSERT_EQ(tm.StartProcedureByName(QStringLiteral("LettersTemplateEditor"), {file, false}), StartResult::Opened);
    auto* editor = area.subWindowList().front()->findChild<LettersTemplateEditor*>();
    ASSERT_NE(editor, nullptr);
    editor->startWordProcessor();
    ASSERT_FALSE(editor->readOnly());
    editor->sendText(QStringLiteral("Typed line\r"));
    ASSERT_TRUE(QDir().rename(folder, away));

    prompts().clear();
    EXPECT_TRUE(editor->explainTemplate().isEmpty());
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_TRUE(prompts().messages()[0].text.contains(u"could not be saved"))
        << prompts().shown().join(u'\n').toStdString();
    EXPECT_TRUE(prompts().messages()[0].text.contains(u"so it was not explained"));
    EXPECT_TRUE(prompts().messages()[0].text.contains(u"(the folder is not there)"));
    EXPECT_EQ(prompts().messages()[0].text.count(QStringLiteral("Share Letter.dot")), 1);

    // Retry while the folder is still gone asks again; Cancel keeps the editor.
    prompts().clear();
    prompts().answer(Button::Retry);
    prompts().answer(Button::Cancel);
    editor->button(QStringLiteral("Close"))->click();
    EXPECT_FALSE(prompts().unansweredLeft());
    ASSERT_EQ(prompts().messages().size(), 2u);
    EXPECT_TRUE(prompts().messages()[1].text.contains(u"could not be saved"));
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_TRUE(editor->control()->call("ReadAllText").text().contains(u"Typed line"));

    auto retry = std::make_unique<EditorRetryPrompt>([&] { QDir().rename(away, folder); });
    EditorRetryPrompt* retrying = retry.get();
    std::unique_ptr<Prompt> recorder = installPrompt(std::move(retry));
    editor->button(QStringLiteral("Close"))->click();
    const QStringList shown = retrying->shown;
    installPrompt(std::move(recorder));
    EXPECT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(waitUntil([&area] { return area.subWindowList().isEmpty(); }, "the editor to close"));
    EXPECT_EQ(bodyLines(file), (QStringList{"Typed line", "Kept body"}));
    installAppThreadManager(nullptr);
    QDir(folder).removeRecursively();
    QDir(away).removeRecursively();
}

// A save refused (the template's folder went away and was made again without
// its lock) and Cancel: a second editor then opens the template for editing.
// The first editor saves nothing over it: Explain Template while the second
// has it open, and Close once the second has saved, are told and write
// nothing; what the second typed stays.
TEST_F(TemplateEditorOfficeTest, AfterARefusedSaveAnotherEditorsWorkIsNeverSavedOver)
{
    QMdiArea area;
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    tm.setMdiArea(&area);
    registerTemplateEditorWindows(tm);
    const QString folder = TestOffice::get().folder() + QStringLiteral("/Refused Share");
    const QString away = folder + QStringLiteral(" Away");
    QDir(folder).removeRecursively();
    QDir(away).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Refused Letter.dot");
    writeTemplate(file, QStringLiteral("Kept body"));
    ASSERT_EQ(tm.StartProcedureByName(QStringLiteral("LettersTemplateEditor"), {file, false}), StartResult::Opened);
    auto* first = area.subWindowList().front()->findChild<LettersTemplateEditor*>();
    ASSERT_NE(first, nullptr);
    first->startWordProcessor();
    ASSERT_FALSE(first->readOnly());
    first->sendText(QStringLiteral("A-LINE\r"));

    ASSERT_TRUE(QDir().rename(folder, away));
    prompts().clear();
    prompts().answer(Button::Cancel);
    first->button(QStringLiteral("Close"))->click();
    EXPECT_FALSE(prompts().unansweredLeft());
    ASSERT_EQ(area.subWindowList().size(), 1);
    // The folder is made again with the template as it was, and no lock.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(away + QStringLiteral("/Refused Letter.dot"), file));

    prompts().clear();
    {
        LettersTemplateEditor second(file, false);
        ASSERT_EQ(second.Init(), Level::Done);
        second.startWordProcessor();
        ASSERT_FALSE(second.readOnly());
        second.sendText(QStringLiteral("B-LINE\r"));

        EXPECT_TRUE(first->explainTemplate().isEmpty());
        ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join(u'\n').toStdString();
        EXPECT_TRUE(prompts().messages()[0].text.startsWith(
            u"The template Refused Letter.dot was opened in another template editor or word processor"))
            << prompts().messages()[0].text.toStdString();
        second.Kill();
    }
    EXPECT_EQ(bodyLines(file), (QStringList{"B-LINE", "Kept body"}));

    // Saved there since: no Retry is offered; Cancel keeps the editor and
    // its text, Ignore closes it without saving.
    prompts().clear();
    prompts().answer(Button::Cancel);
    prompts().answer(Button::Ignore);
    first->button(QStringLiteral("Close"))->click();
    EXPECT_TRUE(first->control()->call("ReadAllText").text().contains(u"A-LINE"));
    first->button(QStringLiteral("Close"))->click();
    EXPECT_FALSE(prompts().unansweredLeft());
    ASSERT_EQ(prompts().messages().size(), 2u) << prompts().shown().join(u'\n').toStdString();
    for (const auto& m : prompts().messages()) {
        EXPECT_TRUE(m.text.startsWith(u"The template Refused Letter.dot was saved by another template editor"))
            << m.text.toStdString();
        EXPECT_FALSE(m.buttons & Button::Retry);
    }
    EXPECT_TRUE(waitUntil([&area] { return area.subWindowList().isEmpty(); }, "the editor to close"));
    EXPECT_EQ(bodyLines(file), (QStringList{"B-LINE", "Kept body"}));
    EXPECT_FALSE(officeLockOf(file));
    installAppThreadManager(nullptr);
    QDir(folder).removeRecursively();
    QDir(away).removeRecursively();
}

// An editor's office killed with the template open leaves its lock: the next
// editor names the lock file, opens read-only when the user says No, and for
// editing when the user agrees.
TEST_F(TemplateEditorOfficeTest, ALockLeftByAKilledOfficeIsNamedAndGoesWhenTheUserAgrees)
{
    const QString file = TestOffice::get().folder() + QStringLiteral("/Editor Stale.dot");
    writeTemplate(file, QStringLiteral("Stale body"));
    prompts().clear();
    LettersTemplateEditor crashed(file, false);
    ASSERT_EQ(crashed.Init(), Level::Done);
    crashed.startWordProcessor();
    ASSERT_FALSE(crashed.readOnly());
    const std::optional<OfficeLock> held = officeLockOf(file);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->thisHost) << held->host.toStdString();
    EXPECT_FALSE(held->gone);
    QString why;
    const QString office = QFileInfo(QUrl(held->profile).toLocalFile()).absolutePath();
    const std::optional<QByteArray> group = readUserFile(office + QStringLiteral("/pgid"), &why);
    ASSERT_TRUE(group) << why.toStdString();
    ASSERT_GT(group->trimmed().toInt(), 1);
    ::kill(-group->trimmed().toInt(), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return officeLockOf(file) && officeLockOf(file)->gone; }, "the office to end"));

    for (const int answer : {Button::No, Button::Yes}) {
        SCOPED_TRACE(answer);
        prompts().clear();
        prompts().answer(answer);
        LettersTemplateEditor next(file, false);
        ASSERT_EQ(next.Init(), Level::Done);
        next.startWordProcessor();
        EXPECT_FALSE(prompts().unansweredLeft());
        ASSERT_FALSE(prompts().messages().empty());
        EXPECT_TRUE(prompts().messages()[0].text.contains(u"\".~lock.Editor Stale.dot#\""))
            << prompts().messages()[0].text.toStdString();
        EXPECT_EQ(next.readOnly(), answer == Button::No);
        if (answer == Button::No) {
            ASSERT_EQ(prompts().messages().size(), 2u);
            EXPECT_TRUE(prompts().messages()[1].text.contains(u"opened read-only"));
            EXPECT_TRUE(prompts().messages()[1].text.contains(u".~lock.Editor Stale.dot#"));
        } else {
            EXPECT_EQ(prompts().messages().size(), 1u);
            next.sendText(QStringLiteral("After the crash\r"));
        }
        next.Kill();
    }
    EXPECT_EQ(bodyLines(file), (QStringList{"After the crash", "Stale body"}));
    prompts().clear();
    crashed.Kill();
    EXPECT_FALSE(officeLockOf(file));
}

// A lock written on another computer whose name begins as this one's, naming
// an office folder that is not on this computer, is never taken for a stale
// one: the template opens read-only with nothing offered, and the lock stays.
TEST_F(TemplateEditorOfficeTest, ALockOfAComputerSharingThisOnesFirstLabelIsNeverOffered)
{
    const QString file = TestOffice::get().folder() + QStringLiteral("/Editor Branch.dot");
    writeTemplate(file, QStringLiteral("Branch body"));
    const QString host = QSysInfo::machineHostName().section(u'.', 0, 0) + QStringLiteral(".branch-two.example");
    const QString office =
        QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/zarn-office-%1/999999999-1-2/profile").arg(getuid()))
            .toString();
    const QByteArray lockBytes = (u",ann," + host + u",16.12.2026 07:00," + office + u';').toUtf8();
    const QString lockFile = QFileInfo(file).absoluteDir().filePath(officeLockName(file));
    {
        QFile lock(lockFile);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(lockBytes);
    }
    prompts().clear();
    {
        LettersTemplateEditor editor(file, false);
        ASSERT_EQ(editor.Init(), Level::Done);
        editor.startWordProcessor();
        EXPECT_TRUE(editor.readOnly());
        ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join(u'\n').toStdString();
        EXPECT_TRUE(prompts().messages()[0].text.contains(u"on the computer " + host))
            << prompts().messages()[0].text.toStdString();
        editor.sendText(QStringLiteral("Not saved\r"));
        editor.Kill();
    }
    EXPECT_EQ(bytesOf(lockFile), lockBytes);
    ASSERT_TRUE(QFile::remove(lockFile));
    EXPECT_EQ(bodyLines(file), QStringList{QStringLiteral("Branch body")});
}

// Two editors making one new template: one that comes while the name is
// taken but nothing is saved yet opens nothing; one that comes after the
// first save opens it read-only; what the maker typed is saved.
TEST_F(TemplateEditorOfficeTest, TwoEditorsMakingOneTemplateNeverBothEditIt)
{
    const QString file = TestOffice::get().folder() + QStringLiteral("/Editor Twice.dot");
    QFile::remove(file);
    {
        QFile reserved(file); // as a maker takes the name before its first save
        QString why;
        ASSERT_TRUE(openUserFile(reserved, QIODevice::WriteOnly | QIODevice::NewOnly, &why));
    }
    prompts().clear();
    prompts().answer(Button::Yes);
    {
        LettersTemplateEditor early(file, true);
        ASSERT_EQ(early.Init(), Level::Done);
        early.startWordProcessor();
        EXPECT_EQ(early.control(), nullptr);
        ASSERT_EQ(prompts().messages().size(), 2u);
        EXPECT_TRUE(prompts().messages()[1].text.contains(u"another template editor is making it"));
        EXPECT_EQ(QFileInfo(file).size(), 0);
        early.Kill();
    }
    ASSERT_TRUE(QFile::remove(file));

    prompts().clear();
    LettersTemplateEditor first(file, true);
    ASSERT_EQ(first.Init(), Level::Done);
    first.startWordProcessor();
    ASSERT_FALSE(first.readOnly());
    prompts().answer(Button::Yes);
    LettersTemplateEditor second(file, true);
    ASSERT_EQ(second.Init(), Level::Done);
    second.startWordProcessor();
    EXPECT_TRUE(second.readOnly());
    second.sendText(QStringLiteral("Second's line\r"));
    first.sendText(QStringLiteral("First's line\r"));
    second.Kill();
    first.Kill();
    EXPECT_EQ(bodyLines(file), QStringList{QStringLiteral("First's line")});
}

// The template on a volume with no room: a save that does not end is not
// waited for past its bound. The user is told, the editor opens the template
// again as it was saved, and nothing of the unfinished write is left.
TEST_F(TemplateEditorOfficeTest, ASaveOntoAFullVolumeIsBoundedAndTold)
{
    const QString point = TestOffice::get().folder() + QStringLiteral("/Full Volume");
    ASSERT_TRUE(QDir().mkpath(point));
    ASSERT_EQ(QProcess::execute(QStringLiteral("mount"),
                                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                 QStringLiteral("size=512k"), QStringLiteral("tmpfs"), point}),
              0);
    struct FullVolumeMount {
        QString point;
        ~FullVolumeMount()
        {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), point});
            QDir(point).removeRecursively();
        }
    } mounted{point};
    const QString file = point + QStringLiteral("/Full.dot");
    writeTemplate(file, QStringLiteral("Saved before"));
    const QByteArray before = bytesOf(file);
    ASSERT_FALSE(before.isEmpty());
    prompts().clear();
    LettersTemplateEditor editor(file, false);
    ASSERT_EQ(editor.Init(), Level::Done);
    editor.startWordProcessor();
    ASSERT_FALSE(editor.readOnly());
    const QString filler = point + QStringLiteral("/filler");
    {
        QFile fill(filler);
        QString why;
        ASSERT_TRUE(openUserFile(fill, QIODevice::WriteOnly | QIODevice::Unbuffered, &why));
        const QByteArray block(4096, 'f');
        while (fill.write(block) == block.size()) {
        }
    }
    const QStringList names = QDir(point).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (int i = 0; i < 50; ++i)
        editor.sendText(QStringLiteral("A line that does not fit on the volume\r"));

    qputenv("ZARN_OFFICE_SAVE_SECONDS", "5");
    EXPECT_TRUE(editor.explainTemplate().isEmpty());
    qunsetenv("ZARN_OFFICE_SAVE_SECONDS");
    ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join(u'\n').toStdString();
    EXPECT_TRUE(prompts().messages()[0].text.contains(u"could not be saved"))
        << prompts().messages()[0].text.toStdString();
    EXPECT_NE(editor.control(), nullptr);
    EXPECT_FALSE(editor.readOnly());
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_EQ(QDir(point).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);
    ASSERT_TRUE(QFile::remove(filler));
    editor.Kill();
    EXPECT_EQ(bodyLines(file), QStringList{QStringLiteral("Saved before")});
}

// A save the office keeps writing on a volume with no room: while it is
// bounded the program still runs its events and paints, a note that cannot
// be closed says a save of the template is under way and its time limit, and
// a Close meanwhile closes nothing. The failure names the template once in
// plain words; the template opened again afterwards is closed without a
// second wait, as nothing has changed in it.
TEST_F(TemplateEditorOfficeTest, ABoundedSaveKeepsTheProgramAnsweringAndSaysSo)
{
    const QString point = TestOffice::get().folder() + QStringLiteral("/Busy Volume");
    ASSERT_TRUE(QDir().mkpath(point));
    ASSERT_EQ(QProcess::execute(QStringLiteral("mount"),
                                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                 QStringLiteral("size=512k"), QStringLiteral("tmpfs"), point}),
              0);
    struct VolumeMount {
        QString point;
        ~VolumeMount()
        {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), point});
            QDir(point).removeRecursively();
        }
    } mounted{point};
    const QString file = point + QStringLiteral("/Busy Letter.dot");
    writeTemplate(file, QStringLiteral("Saved before"));
    const QByteArray before = bytesOf(file);

    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    tm.setMdiArea(&area);
    registerTemplateEditorWindows(tm);
    prompts().clear();
    ASSERT_EQ(tm.StartProcedureByName(QStringLiteral("LettersTemplateEditor"), {file, false}), StartResult::Opened);
    auto* editor = area.subWindowList().front()->findChild<LettersTemplateEditor*>();
    ASSERT_NE(editor, nullptr);
    editor->startWordProcessor();
    ASSERT_FALSE(editor->readOnly());
    {
        QFile fill(point + QStringLiteral("/filler"));
        QString why;
        ASSERT_TRUE(openUserFile(fill, QIODevice::WriteOnly | QIODevice::Unbuffered, &why));
        const QByteArray block(4096, 'f');
        while (fill.write(block) == block.size()) {
        }
    }
    for (int i = 0; i < 50; ++i)
        editor->sendText(QStringLiteral("A line that does not fit on the volume\r"));

    installOfficeWaitNote();
    int waits = 0;
    automation::WaitHandler note = automation::exchangeWaitHandler({});
    automation::exchangeWaitHandler([&](automation::WaitPhase phase, int seconds, const QString& path) {
        waits += phase == automation::WaitPhase::Begin;
        note(phase, seconds, path);
    });
    // What the program does while the save runs, seen from its own events.
    struct Seen {
        bool saving = false;
        QString noteText;
        bool painted = false;
        bool closedMidSave = false;
        QString secondCall;
    } seen;
    struct PaintWatch final : QObject {
        Seen* seen;
        explicit PaintWatch(Seen* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && seen->saving && !seen->noteText.isEmpty())
                seen->painted = true;
            return false;
        }
    } paints(&seen);
    editor->installEventFilter(&paints);
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!seen.saving || !seen.noteText.isEmpty())
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != u"OfficeWaitNote" || !w->isVisible())
                continue;
            EXPECT_TRUE(w->isModal());
            for (QLabel* l : w->findChildren<QLabel*>())
                seen.noteText += l->text();
            editor->update();
            w->close();
            EXPECT_TRUE(w->isVisible()) << "the note cannot be closed";
            editor->button(QStringLiteral("Close"))->click();
            seen.closedMidSave = area.subWindowList().isEmpty();
            seen.secondCall = editor->control()->call("ReadAllText").errorText;
        }
    });
    watch.start();
    qputenv("ZARN_OFFICE_SAVE_SECONDS", "5");
    seen.saving = true;
    editor->button(QStringLiteral("Explain Template"))->click();
    seen.saving = false;
    qunsetenv("ZARN_OFFICE_SAVE_SECONDS");
    EXPECT_TRUE(seen.noteText.contains(file)) << seen.noteText.toStdString();
    EXPECT_TRUE(seen.noteText.contains(u"5 seconds")) << seen.noteText.toStdString();
    EXPECT_TRUE(seen.painted);
    EXPECT_FALSE(seen.closedMidSave);
    EXPECT_TRUE(seen.secondCall.contains(u"save is under way")) << seen.secondCall.toStdString();
    EXPECT_EQ(waits, 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == u"OfficeWaitNote" && w->isVisible());
    ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join(u'\n').toStdString();
    const QString told = prompts().messages()[0].text;
    EXPECT_EQ(told.count(QStringLiteral("Busy Letter.dot")), 1) << told.toStdString();
    for (const char* internal : {"file:", "0x", ".cxx", "Sfx"})
        EXPECT_FALSE(told.contains(QLatin1String(internal))) << told.toStdString();
    EXPECT_TRUE(told.contains(u"stopped after 5 seconds")) << told.toStdString();
    EXPECT_EQ(bytesOf(file), before);

    // Opened again as saved and left alone: Close writes nothing and waits for nothing.
    ASSERT_NE(editor->control(), nullptr);
    editor->button(QStringLiteral("Close"))->click();
    EXPECT_TRUE(waitUntil([&area] { return area.subWindowList().isEmpty(); }, "the editor to close"));
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(prompts().messages().size(), 1u) << prompts().shown().join(u'\n').toStdString();
    EXPECT_EQ(bytesOf(file), before);
    watch.stop();
    removeOfficeWaitNote();
    installAppThreadManager(nullptr);
}

} // namespace
} // namespace zarn::test
