#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/StartUp.h"
#include "datafile/CommandLine.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "exchange/import/BrevinDeskImport.h"
#include "exchange/import/ImportFromBD.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/exchange/KilledChild.h"
#include "tests/exchange/import/ImportFixture.h"

namespace zarn::test {

namespace {

// The importer as File > "Start Brevin Desk Importer" starts it: a run of
// the program with "mode=import".
void startImporterRun()
{
    setCommandLine(CommandLine::parse({QStringLiteral("zarn"), QStringLiteral("mode=import")}));
    StartUp();
    setCommandLine(CommandLine::parse({QStringLiteral("zarn")}));
}

// Presses a button of the window and waits for its work to end.
void pressAndWait(ImportFromBDWindow& w, QPushButton* button)
{
    QEventLoop loop;
    QObject::connect(&w, &ImportFromBDWindow::workDone, &loop, &QEventLoop::quit);
    button->click();
    if (w.isRunning())
        loop.exec();
}

// The hidden files in a folder (a data file's "-wal" and "-shm" count with it).
QStringList hiddenBeside(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*.ZRN")}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// The child's side of a killed import: ZARN_IMPORT_CHILD holds the data
// file to make and the descriptor to signal on. It loads the files, starts
// the save on the importer's thread and waits to be killed while it saves.
TEST(ImportChild, SavesUntilItIsKilled)
{
    const QStringList lines = childLines("ZARN_IMPORT_CHILD");
    if (lines.size() != 2)
        GTEST_SKIP() << "runs only as the child of a killed import";
    fixturePaths().write(AppUtility());
    prompts().answerFile(lines[0]);
    whenShown<ImportFromBDWindow>([&](ImportFromBDWindow& w) {
        prompts().answer(Button::No); // the two missing accounts
        prompts().answer(Button::No);
        pressAndWait(w, w.loadButton());
        w.saveButton()->click();
        readyToBeKilled(lines);
    });
    startImporterRun();
    ADD_FAILURE() << "the import was not killed";
}

// An import killed while it saves leaves no data file of the name chosen,
// and the next run in the folder removes what it left; a run closed before
// its save leaves no data file either.
TEST(ImportFromBDTest, AKilledOrUnsavedImportLeavesNoDataFile)
{
    QTemporaryDir dir;
    const QString killedFile = dir.filePath(QStringLiteral("Killed.ZRN"));
    ASSERT_TRUE(runChildUntilKilled("ZARN_IMPORT_CHILD", {killedFile}, "ImportChild.SavesUntilItIsKilled"))
        << "the child did not start its save";
    EXPECT_FALSE(QFileInfo::exists(killedFile));
    EXPECT_EQ(hiddenBeside(dir.path()).size(), 1); // the killed run's own

    const QString dataFile = dir.filePath(QStringLiteral("Unsaved.ZRN"));
    prompts().answerFile(dataFile);
    bool ran = false;
    whenShown<ImportFromBDWindow>([&](ImportFromBDWindow& w) {
        ran = true;
        EXPECT_EQ(hiddenBeside(dir.path()).size(), 1); // this run's own
        w.closeButton()->click();
    });
    startImporterRun();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(QFileInfo::exists(dataFile));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Exceptions.txt"});
}

TEST(ImportFromBDTest, CancellingTheNewDataFileEndsTheRunWithNothingWritten)
{
    // A window closed by an earlier test of this process keeps its paths there.
    QFile::remove(paths::iniFile(QStringLiteral("Importer.ini")));
    prompts().answerFile({});
    startImporterRun();
    EXPECT_FALSE(prompts().unansweredLeft());
    ASSERT_EQ(prompts().fileChoices().size(), 1u);
    EXPECT_EQ(prompts().fileChoices()[0].title, QStringLiteral("Create Data File"));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<ImportFromBDWindow*>(top), nullptr);
    EXPECT_FALSE(QFileInfo::exists(paths::iniFile(QStringLiteral("Importer.ini"))));
    EXPECT_FALSE(QFileInfo::exists(paths::defaultDataFileFolder() + QStringLiteral("Exceptions.txt")));
}

TEST(ImportFromBDTest, LoadPreviewSaveAndClose)
{
    // The ten paths as an earlier run left them.
    ImportPaths before = fixturePaths();
    before.CHRONOLOGYPATH = QString(); // chosen in the window
    before.write(AppUtility());

    QTemporaryDir dir;
    const QString dataFile = dir.filePath(QStringLiteral("Imported.ZRN"));
    prompts().answerFile(dataFile);
    bool ran = false;
    whenShown<ImportFromBDWindow>([&](ImportFromBDWindow& w) {
        ran = true;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Import Brevin Desk"));
        EXPECT_EQ(w.pathEntry(0)->text(), before.MATTERFILE);
        EXPECT_EQ(w.pathEntry(9)->text(), QString());
        EXPECT_TRUE(w.includesGST()->isChecked());
        EXPECT_FALSE(w.contactsOnly()->isChecked());
        // "..." beside the chronology file.
        prompts().answerFile(fixture("Chronology.txt"));
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
            if (b->accessibleName() == QLatin1String("Select Chronology File"))
                b->click();
        EXPECT_EQ(w.pathEntry(9)->text(), fixture("Chronology.txt"));

        prompts().answer(Button::No); // the two missing accounts
        prompts().answer(Button::No);
        pressAndWait(w, w.loadButton());
        const int rows[] = {8, 2, 12, 6, 4, 5, 9};
        for (int tab = 0; tab < w.tabs()->count(); ++tab) {
            SCOPED_TRACE(w.tabs()->tabText(tab).toStdString());
            EXPECT_EQ(w.previewRows(tab), rows[tab]);
        }
        const QString log = QFileInfo(dataFile).absolutePath() + QStringLiteral("/Exceptions.txt");
        EXPECT_TRUE(prompts().shown().contains(QStringLiteral("Import Brevin Desk|Loading the data is finished.|9 rows "
                                                              "were logged in ")
                                               + log))
            << prompts().shown().join(u'\n').toStdString();

        // Until a save has finished, the data file is a hidden one beside its name.
        EXPECT_FALSE(QFileInfo::exists(dataFile));
        EXPECT_EQ(hiddenBeside(dir.path()).size(), 1);
        pressAndWait(w, w.saveButton());
        EXPECT_TRUE(QFileInfo::exists(dataFile));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"Exceptions.txt", "Imported.ZRN"}))
            << prompts().shown().join(u'\n').toStdString();
        EXPECT_TRUE(prompts().shown().contains(
            QStringLiteral("Import Brevin Desk|Saving the data is finished.|8 rows were logged in ") + log))
            << prompts().shown().join(u'\n').toStdString();
        EXPECT_FALSE(w.saveButton()->isEnabled()); // a second save would write everything again
        EXPECT_TRUE(w.loadButton()->isEnabled());
        w.closeButton()->click();
    });
    startImporterRun();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(prompts().unansweredLeft());

    // The paths went back to "Importer.ini", the chosen one with them.
    EXPECT_EQ(ImportPaths::read(AppUtility()).CHRONOLOGYPATH, fixture("Chronology.txt"));
    EXPECT_EQ(IniFile(paths::iniFile(QStringLiteral("Importer.ini")))
                  .value(QStringLiteral("Matter"), QStringLiteral("Files")),
              before.MATTERFILE);

    // The new data file holds what the files held.
    ThreadContext ctx(dataFile);
    EXPECT_EQ(allRows(ctx.file<Matter>()).size(), 8u);
    EXPECT_EQ(allRows(ctx.file<Invoice>()).size(), 7u);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Exceptions.txt"))));
}

} // namespace zarn::test
