#include "conversion/engine/ConvertDataFiles.h"

#include <optional>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

#include <sqlite3.h>

#include "conversion/engine/ConversionFile.h"
#include "conversion/engine/ConversionServices.h"
#include "conversion/engine/Ladder.h"
#include "datafile/BackupDataFile.h"
#include "datafile/DataFileCheck.h"
#include "datafile/DefaultRecords.h"
#include "dictionary/Schema.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "ledger/posting/JournalRebuild.h"
#include "platform/Prompt.h"
#include "platform/PromptList.h"

namespace zarn {

namespace {

const QString kConvertTitle = QStringLiteral("Convert Data File");

// Runs `work` on a thread of its own while this thread keeps its window
// painted and shows the progress the work reports. Without an event loop to
// serve it (a tool, a worker thread) the work runs here.
void runWithProgress(ConversionRun& run, const std::function<void()>& work)
{
    ConversionServices& window = conversionServices();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        run.progress = window.ShowProgress;
        run.endProgress = window.EndProgress;
        run.journalProgress = window.ShowJournalProgress;
        run.endJournalProgress = window.EndJournalProgress;
        work();
        return;
    }
    QObject relay; // lives on this thread: what the worker posts to it runs here
    run.progress = [&relay](const ConversionProgress& p) {
        QMetaObject::invokeMethod(
            &relay,
            [p] {
                if (conversionServices().ShowProgress)
                    conversionServices().ShowProgress(p);
            },
            Qt::QueuedConnection);
    };
    run.endProgress = [&relay] {
        QMetaObject::invokeMethod(
            &relay,
            [] {
                if (conversionServices().EndProgress)
                    conversionServices().EndProgress();
            },
            Qt::QueuedConnection);
    };
    run.journalProgress = [&relay](const JournalProgress& p) {
        QMetaObject::invokeMethod(
            &relay,
            [p] {
                if (conversionServices().ShowJournalProgress)
                    conversionServices().ShowJournalProgress(p);
            },
            Qt::QueuedConnection);
    };
    run.endJournalProgress = [&relay] {
        QMetaObject::invokeMethod(
            &relay,
            [] {
                if (conversionServices().EndJournalProgress)
                    conversionServices().EndJournalProgress();
            },
            Qt::QueuedConnection);
    };
    QEventLoop loop;
    QThread* thread = QThread::create(work);
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // The open waits for the conversion: windows repaint, the user's input waits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
    // What the worker posted last is shown before the run's messages.
    QCoreApplication::sendPostedEvents(&relay);
    run.progress = {};
    run.endProgress = {};
    run.journalProgress = {};
    run.endJournalProgress = {};
}

void showAll(const ConversionRun& run)
{
    for (const PromptMessage& m : run.messages)
        prompt().message(m);
}

QString refusalText(const QString& path, ConversionFile::Refusal refusal, const QString& error)
{
    if (refusal == ConversionFile::Refusal::Busy)
        return QStringLiteral("The data file ") + path
               + QStringLiteral(" is open in another window or another copy of Zarn, so it cannot be converted now.|"
                                "Close it there, then open it again here to convert it.");
    return QStringLiteral("The data file ") + path + QStringLiteral(" could not be opened for conversion (") + error
           + QStringLiteral("). It has not been changed.");
}

// A conversion stopped part-way (the process killed, the power cut) is rolled
// back by SQLite to the last step it completed, and nothing in the file says
// that it was ever begun. This mark beside the file, made once the backup is
// taken and removed when the run ends, survives the rollback; it holds the
// backup's name.
QString unfinishedMark(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".converting");
}

void markUnfinished(const QString& path, const QString& backup)
{
    QSaveFile mark(unfinishedMark(path));
    if (mark.open(QIODevice::WriteOnly))
        mark.write(backup.toUtf8());
    mark.commit();
}

// What the question says of a conversion that did not finish; empty when the
// last one did (or none was begun).
QString unfinishedNote(const QString& path, int version)
{
    QFile mark(unfinishedMark(path));
    if (!mark.open(QIODevice::ReadOnly))
        return {};
    const QString backup = QString::fromUtf8(mark.read(64 * 1024)).trimmed();
    QString note = QStringLiteral("The last conversion of this data file did not finish: Zarn stopped while it ran. "
                                  "The data file is still at version %1.")
                       .arg(version);
    if (!backup.isEmpty())
        note += QStringLiteral(" The copy taken before that conversion is ") + backup + QLatin1Char('.');
    return note + QStringLiteral("||");
}

// The version the file holds, read through the conversion's connection: 1
// without a version record; nothing when it cannot be read or is no whole
// number.
std::optional<int> versionOf(ConversionFile& file)
{
    Statement read(file.db(), "SELECT \"VERSION\" FROM \"Version\" ORDER BY \"zRowId\" LIMIT 1");
    if (!read)
        return std::nullopt;
    const int rc = sqlite3_step(read.get());
    if (rc == SQLITE_DONE)
        return 1;
    if (rc != SQLITE_ROW)
        return std::nullopt;
    const int64_t units = sqlite3_column_int64(read.get(), 0);
    if (units % 100 != 0)
        return 0; // no version of this program's: told as a later one
    return int(units / 100);
}

ConversionOutcome laterVersion()
{
    showMessage(QStringLiteral("Data File"),
                QStringLiteral("You are attempting to open a later version of the data file. Please upgrade Zarn "
                               "to the appropriate version so that you can open the data file."),
                Icon::Question);
    return {3, true, {}};
}

// A No stands for the file as the question found it: another station may
// have converted it meanwhile, and then it opens as it now is. Still at its old
// version, the open says that it was not converted.
ConversionOutcome declined(const QString& path)
{
    ConversionFile::Refusal refusal;
    QString error;
    std::unique_ptr<ConversionFile> look = ConversionFile::open(path, false, refusal, error);
    const std::optional<int> now = look ? versionOf(*look) : std::nullopt;
    const bool busy = look && (sqlite3_extended_errcode(look->db()) & 0xff) == SQLITE_BUSY;
    look.reset();
    if (now == DataVersion) {
        showMessage(kConvertTitle,
                    QStringLiteral("Another station converted the data file ") + path
                        + QStringLiteral(" to the new version while the question was open here, so it is opened as it "
                                         "now is."),
                    Icon::Information);
        return {};
    }
    if (busy) {
        showMessage(kConvertTitle,
                    QStringLiteral("Another station is converting the data file ") + path
                        + QStringLiteral(" now. Open it again once that has finished."),
                    Icon::Information);
        return {3, true, {}};
    }
    return {3, false, {}};
}

bool writeVersion(ConversionFile& file, int version)
{
    sqlite3* db = file.db();
    Statement update(db, "UPDATE \"Version\" SET \"VERSION\"=?1, \"zRowVersion\"=\"zRowVersion\"+1 "
                         "WHERE \"zRowId\"=(SELECT min(\"zRowId\") FROM \"Version\")");
    if (!update)
        return false;
    sqlite3_bind_int64(update.get(), 1, int64_t(version) * 100);
    if (sqlite3_step(update.get()) != SQLITE_DONE)
        return false;
    if (sqlite3_changes(db) > 0)
        return true;
    Statement insert(db, "INSERT INTO \"Version\"(\"VERSION\") VALUES(?1)");
    if (!insert)
        return false;
    sqlite3_bind_int64(insert.get(), 1, int64_t(version) * 100);
    return sqlite3_step(insert.get()) == SQLITE_DONE;
}

} // namespace

ConversionFault& conversionFault()
{
    static ConversionFault f;
    return f;
}

ConversionServices& conversionServices()
{
    static ConversionServices s;
    return s;
}

bool runLadder(ConversionRun& run, int& version)
{
    ConversionFile& file = *run.file;
    for (const LadderStep& step : conversionLadder()) {
        if (step.from != version)
            continue;
        // The step's context works on the run's own connection, so that what
        // the ledger writes in the closing work joins the step's transaction.
        ThreadContext ctx(file.path(), file.db());
        run.ctx = &ctx;
        run.stepListed.clear();
        // What is said inside the step waits, and goes to the caller with the
        // run's own messages.
        holdMessages();
        const std::size_t said = run.messages.size();
        bool ok = true;
        {
            WriteTransaction tx(ctx);
            if (!tx) {
                run.say(QStringLiteral("The conversion could not start ") + QString::fromLatin1(step.operation)
                            + QStringLiteral(" (") + tx.status().message + QStringLiteral(")."),
                        kConvertTitle, Icon::Exclamation);
                ok = false;
            }
            if (ok && step.check)
                ok = step.check(run);
            // A routine that fails undoes the whole step, so the routines after
            // it would only be undone too.
            for (const TableRoutine& routine : step.routines)
                if (ok && !(ok = routine.elsewhere ? routine.elsewhere(run) : convertTable(run, routine)))
                    break;
            if (ok && step.closing)
                step.closing(run);
            // SQLite ends a transaction itself after some failures (a full disk).
            ok = ok && file.inTransaction();
            if (ok && !writeVersion(file, step.from + 1)) {
                run.say(QStringLiteral("The new data file version could not be written (") + file.errorText()
                            + QStringLiteral(")."),
                        kConvertTitle, Icon::Exclamation);
                ok = false;
            }
            if (ok) {
                if (const Status s = tx.commit(); !s) {
                    run.say(QStringLiteral("The conversion to version %1 could not be saved (").arg(step.from + 1)
                                + s.message + QStringLiteral(")."),
                            kConvertTitle, Icon::Exclamation);
                    ok = false;
                }
            }
            // Leaving the scope without a commit rolls the whole step back.
        }
        std::vector<PromptMessage> held = takeHeldMessages();
        run.messages.insert(run.messages.begin() + std::ptrdiff_t(std::min(said, run.messages.size())),
                            std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
        releaseMessages();
        run.ctx = nullptr;
        if (!ok)
            return false;
        run.listed += run.stepListed;
        version = step.from + 1;
    }
    return version == DataVersion;
}

ConversionOutcome ConvertDataFile(const QString& path)
{
    ConversionOutcome out;
    const DataFileCheck check = inspectDataFile(path);
    if (check.problem != DataFileProblem::None) {
        showMessage(QStringLiteral("Data File"), dataFileProblemText(path, check), Icon::Exclamation);
        return {3, true, {}};
    }
    int64_t whole = 0;
    const bool isWhole = check.version.unitsAt(0, whole) && Decimal(whole * 100, 2) == check.version;
    if (isWhole && whole == DataVersion) {
        // Stopped after its last step was saved: the conversion is complete.
        QFile::remove(unfinishedMark(path));
        return out;
    }
    if (!isWhole || whole < 1 || whole > DataVersion) {
        return laterVersion();
    }
    ConversionFile::Refusal refusal;
    QString error;
    {
        // Refused before the question when another connection has the file open.
        std::unique_ptr<ConversionFile> look = ConversionFile::open(path, true, refusal, error);
        if (!look) {
            showMessage(kConvertTitle, refusalText(path, refusal, error), Icon::Exclamation);
            return {3, true, {}};
        }
        // A version-1 file without its system record cannot take the first
        // step: it is neither backed up nor changed, and the open says that
        // the conversion failed.
        if (whole == 1 && !hasOldSystemRecord(*look))
            return {3, false, {}};
    }
    if (ask(kConvertTitle,
            unfinishedNote(path, int(whole))
                + QStringLiteral("The system needs to convert the data file to the new version.|Once this is done you "
                                 "will not be able to open it in an earlier version of Zarn.|Do you want to continue?"),
            Icon::Question, Button::Yes | Button::No, Button::No)
        != Button::Yes)
        return declined(path);

    // The answer counts for the file as it is once nobody else may write to
    // it: another station may have converted it while the question was open.
    std::unique_ptr<ConversionFile> file = ConversionFile::open(path, true, refusal, error);
    if (!file) {
        showMessage(kConvertTitle, refusalText(path, refusal, error), Icon::Exclamation);
        return {3, true, {}};
    }
    std::optional<int> now = versionOf(*file);
    if (!now) {
        showMessage(kConvertTitle, refusalText(path, ConversionFile::Refusal::Failed, file->errorText()),
                    Icon::Exclamation);
        return {3, true, {}};
    }
    if (*now == DataVersion)
        return out;
    if (*now < 1 || *now > DataVersion) {
        return laterVersion();
    }
    if (*now == 1 && !hasOldSystemRecord(*file))
        return {3, false, {}};
    // Copied through the conversion's own connection, under its lock: what is
    // backed up is what is converted.
    if (!BackupDataFile(1, path, &out.backup, file->db()))
        return {3, true, {}};

    ConversionRun run;
    run.file = file.get();
    run.failRoutine = conversionFault().routine;
    run.failAtAdd = conversionFault().atAdd;
    run.reached = conversionFault().reached;
    int version = *now;
    bool done = false;
    markUnfinished(path, out.backup);
    runWithProgress(run, [&] {
        done = runLadder(run, version);
        // Every table was written anew: the planner's statistics follow. The
        // file is converted without them, so a failure here is no failure of it.
        if (done)
            schema::gatherStatistics(file->db());
    });
    file.reset();
    // Ended, whether converted or failed with its reasons told below.
    QFile::remove(unfinishedMark(path));
    if (!done) {
        const QString note =
            QStringLiteral("The data file stays at version %1, as the last completed step left it; opening it again "
                           "goes on from there. The copy taken before the conversion is ")
                .arg(version)
            + out.backup + QLatin1Char('.');
        if (run.messages.empty() || run.messages.back().title == QLatin1String("Fix Write Offs"))
            run.say(note, kConvertTitle, Icon::Exclamation);
        else
            run.messages.back().text += QStringLiteral("||") + note;
    }
    if (!run.listed.isEmpty()) {
        // Each is in the converted file as near as it could stand (a text
        // note left out has its text there under another number, a cut one
        // its first characters), and Verify Data File finds the orphans again.
        // The first are in the text; all of them, whole, beside it.
        constexpr int kShown = 20;
        QStringList lines = run.listed.mid(0, kShown);
        if (run.listed.size() > kShown)
            lines << QStringLiteral("... and %1 more, listed whole under Show Details.").arg(run.listed.size() - kShown);
        run.say(QStringLiteral("These records could not be converted exactly as they stood:||")
                    + lines.join(QLatin1Char('|')) + kPromptListMark + run.listed.join(QLatin1Char('\n')),
                kConvertTitle, Icon::Information);
    }
    showAll(run);
    out.result = done ? 5 : 3;
    out.explained = !done;
    return out;
}

uint8_t ConvertDataFiles(ThreadContext& ctx)
{
    const ConversionOutcome o = ConvertDataFile(ctx.dataFile());
    return o.result == 3 && o.explained ? 4 : o.result;
}

void ConvertHistoryFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return;
    static const TableRoutine routines[] = {{"ConvertHistoryV1", "FHV1", {}}, {"ConvertHistoryV2", "FHV2", {}}};
    ConversionFile::Refusal refusal;
    QString error;
    {
        // A current file, the common case, is only read.
        std::unique_ptr<ConversionFile> look = ConversionFile::open(path, false, refusal, error);
        if (!look)
            return;
        bool old = false;
        for (const TableRoutine& r : routines) {
            LayoutState state = LayoutState::Other;
            if (layoutState(*look, oldShape(*oldLayout(QString::fromLatin1(r.layout))), state, error)
                && state == LayoutState::At)
                old = true;
        }
        if (!old)
            return;
    }
    std::unique_ptr<ConversionFile> file = ConversionFile::open(path, true, refusal, error);
    if (!file) {
        showMessage(QStringLiteral("Converting Database"),
                    QStringLiteral("The list of recent data files in ") + path
                        + QStringLiteral(" could not be converted now (")
                        + (refusal == ConversionFile::Refusal::Busy ? QStringLiteral("another copy of Zarn has it open")
                                                                    : error)
                        + QStringLiteral("). Zarn tries again at its next start."),
                    Icon::Exclamation);
        return;
    }
    ConversionRun run;
    run.file = file.get();
    runWithProgress(run, [&] {
        if (!file->exec("BEGIN IMMEDIATE")) {
            run.say(QStringLiteral("open FileHistory : ConvertHistoryV1 ") + path + QLatin1Char(' ')
                    + file->errorText());
            return;
        }
        bool ok = true;
        for (const TableRoutine& r : routines)
            ok = ok && convertTable(run, r);
        if (!ok || !file->exec("COMMIT"))
            file->exec("ROLLBACK");
    });
    file.reset();
    showAll(run);
}

} // namespace zarn
