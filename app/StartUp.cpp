#include "app/StartUp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "conversion/engine/ConvertDataFiles.h"
#include "datafile/BackupDataFile.h"
#include "datafile/CommandLine.h"
#include "datafile/OpenCloseDataFile.h"
#include "datafile/PracticeSession.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Fields.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/Tips.h"
#include "documents/editor/TemplateEditorWindows.h"
#include "exchange/import/ImportFromBD.h"
#include "frame/RecentDataFiles.h"
#include "frame/ZarnMain.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The template editor run changes the catalogue every user's documents
// read, so its user signs on first, to the practice opened last (or one the
// user picks); the data file closes when the editor does.
void runTemplateEditor()
{
    QString last;
    {
        ThreadContext ctx;
        const std::vector<RecentDataFile> recent = RecentDataFiles(ctx, 1);
        if (!recent.empty() && recent.front().exists)
            last = recent.front().fileName;
    }
    if (!OpenCloseDataFile(1, last))
        return;
    RunTemplateEditorAlone(commandLine().arguments());
    OpenCloseDataFile(0, {});
}

// The importer is a run of its own: a new data file, then its window; the
// run ends when the window closes (or at once when no file was created).
void runImporter()
{
    ImportFromBD();
}

void runFrame()
{
    ZarnMain frame;
    frame.Run();
    // The frame closes the data file as it closes; this covers a quit from elsewhere.
    if (practiceSession().DataFileOpened)
        OpenCloseDataFile(0, {});
}

} // namespace

RunMode runModeOf(const CommandLine& line)
{
    const QString mode = line.mode();
    if (mode == QLatin1String("TEMPLATE"))
        return RunMode::TemplateEditor;
    if (mode == QLatin1String("IMPORT"))
        return RunMode::Importer;
    return RunMode::Frame;
}

SideFileLocations LocateSideFiles(const QString& databaseFolder)
{
    SideFileLocations where;
    if (QFileInfo(databaseFolder).isDir()) {
        where.fields = withSlash(databaseFolder) + QStringLiteral("Fields.dat");
    } else {
        where.databaseFolderMissing = true;
        showMessage(QStringLiteral("Folder missing"),
                    QStringLiteral("It appears that Zarn's internal database folder (") + databaseFolder
                        + QStringLiteral(
                            ") is missing. Zarn may not have been installed properly and may not work properly."),
                    Icon::None);
        where.fields = QStringLiteral("./Fields.dat");
    }

    paths::ensureFolder(paths::dataFolder());
    const QString historyFolder =
        IniFile(paths::machineFile()).value(QStringLiteral("Zarn"), QStringLiteral("HistoryPath"), {}).trimmed();
    where.history = (historyFolder.isEmpty() ? paths::dataFolder() : withSlash(paths::fromStored(historyFolder)))
                    + QStringLiteral("History.dat");

    where.tips = paths::dataFolder() + QStringLiteral("Tips.dat");
    const QString seedTips = withSlash(databaseFolder) + QStringLiteral("Tips.dat");
    if (!QFileInfo::exists(where.tips) && QFileInfo(seedTips).isFile())
        (void)copyUserFile(seedTips, where.tips, nullptr);

    SetTableLocation(Fields::table(), where.fields);
    SetTableLocation(FileHistory::table(), where.history);
    SetTableLocation(Tips::table(), where.tips);
    return where;
}

void StartUp()
{
    // Default documents and templates folders sit in the user's data folder.
    AppUtility().setApplicationFolder(paths::dataFolder());
    LocateSideFiles(paths::databaseFolder());
    removeOldMailedBackups();
    switch (runModeOf(commandLine())) {
    case RunMode::TemplateEditor: runTemplateEditor(); return;
    case RunMode::Importer: runImporter(); return;
    case RunMode::Frame:
        // The list of recent data files, as earlier versions left it, before anything reads it.
        ConvertHistoryFile(TableLocation(FileHistory::table()));
        runFrame();
        return;
    }
}

} // namespace zarn
