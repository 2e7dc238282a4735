/*
 * Opens and closes the user's data file and keeps the PracticeSession in step with it.
 * OpenCloseDataFile hands an open to openDataFile. That picks the file (chooseDataFile,
 * checkExtension, perhaps RestoreBackup) and checks it without writing: mode, locks,
 * inspectDataFile and journal mode. It lets the conversion run before the context connects, then
 * records the history, signs on, settles the settings record and replaces the session in one
 * setPracticeSession call. Each refusal after the start goes through abandon, which clears the
 * open state and the loading window and yields 0. rememberTried rewrites the session's
 * DataFileName at each choice, so it names the file last tried even when the open fails.
 */
#include "datafile/OpenCloseDataFile.h"

#include <optional>

#include <QDir>
#include <QFileInfo>

#include "datafile/BackupDataFile.h"
#include "datafile/CommandLine.h"
#include "datafile/DataFileCheck.h"
#include "datafile/DefaultRecords.h"
#include "datafile/LifecycleServices.h"
#include "datafile/PracticeSession.h"
#include "datafile/RestoreBackup.h"
#include "datafile/SharedFolder.h"
#include "datafile/SideFiles.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/System.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "framework/utility/UtilityClass.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kOpenTitle = QStringLiteral("Open Data File");

// Copies the session, sets the name and clears the opened flag, then replaces it whole; closing
// keeps this name, so a failed open still leaves the name that was tried.
void rememberTried(const QString& name)
{
    PracticeSession s = practiceSession();
    s.DataFileName = name;
    s.DataFileOpened = false;
    setPracticeSession(std::move(s));
}

// The extension decides whether a file is opened, whether it was named or
// picked. A backup is restored as a data file first (renaming it into place
// would let a stale "-wal" beside the old name corrupt it), and the restored
// file is the one opened. Empty when nothing is to be opened.
QString checkExtension(const QString& name)
{
    // Compared in upper case, so "data.zrn" and "DATA.ZRN" both pass straight through without a
    // question.
    const QString ext = UtilityClass::GetFileExtension(name).toUpper();
    if (ext == QLatin1String("ZRN"))
        return name;
    if (isBackupFileName(name)) {
        // The question defaults to Yes; a No, or a restore that yields nothing, answers empty and
        // nothing is opened.
        const int answer =
            ask(kOpenTitle,
                QStringLiteral("You are attempting to open a backup file in Zarn. A backup is not opened "
                               "as it is: Zarn can restore it as a data file under a name you choose, "
                               "and then open that.|Do you want to restore this backup?"),
                Icon::Question, Button::Yes | Button::No, Button::Yes);
        if (answer != Button::Yes)
            return {};
        const QString restored = RestoreBackup(name);
        // Only a restore that made a file replaces the remembered name; until then it is the
        // backup's own path, remembered by chooseDataFile.
        if (!restored.isEmpty())
            rememberTried(restored);
        return restored;
    }
    // Any other extension is opened only on an explicit Yes; the default button is No.
    const int answer = ask(kOpenTitle,
                           QStringLiteral("The file you are attempting to open does not have the \"ZRN\" extension. "
                                          "Are you sure you want to open this file in Zarn?"),
                           Icon::Exclamation, Button::Yes | Button::No, Button::No);
    return answer == Button::Yes ? name : QString();
}

void reportMissing(const QString& name)
{
    QString text =
        QStringLiteral("There was a problem attempting to open the data file ") + name
        + QStringLiteral(
            "||Possbile causes:|1. An incorrect file was specified|2. The computer that the data file is "
            "located on, is not turned on|Or|3.The network drive to the data file is not connected properly.");
    // When no SupportAddress service is filled, the message ends without an address.
    const QString address = services().SupportAddress ? services().SupportAddress() : QString();
    text += QStringLiteral(
                "||Please check each of these and try again.|If the problem persists contact Zarn. Details are at ")
            + address;
    showMessage(QStringLiteral("Open Data File - Error"), text, Icon::Information);
}

// The file to open, after the checks of its name; empty when nothing is to be opened.
QString chooseDataFile(const QString& given)
{
    // Surrounding blanks are dropped; a name that is a folder or does not exist falls through to
    // the dialog.
    QString name = given.trimmed();
    if (!name.isEmpty() && QFileInfo(name).isFile()) {
        rememberTried(QFileInfo(name).absoluteFilePath());
        return checkExtension(name);
    }
    // A blank name goes to the dialog with no error; only a non-blank name that is not a file is
    // reported first.
    if (!name.isEmpty())
        reportMissing(name);
    // The session's name is cleared while the user picks, so a cancelled dialog leaves no stale
    // name behind.
    rememberTried({});
    name = prompt().chooseFile({.kind = FileChoice::Kind::Open,
                                .title = QStringLiteral("Select file to open"),
                                .path = QDir::currentPath(),
                                .filter = openDialogFilter()});
    if (name.isEmpty())
        return {};
    // The absolute path is remembered before the existence check, so even a picked name that is
    // not a file becomes the tried name.
    rememberTried(QFileInfo(name).absoluteFilePath());
    if (!QFileInfo(name).isFile()) {
        reportMissing(name);
        return {};
    }
    // A picked file gets the same checks as a named one: a backup typed into
    // the dialog must not be opened as live data.
    return checkExtension(name);
}

Status firstSystem(ThreadContext& ctx, std::optional<System>& out)
{
    // The settings record is the first in BarristerKey order; out stays empty when the table has
    // none.
    return ctx.file<System>().readFirst(out, System::BarristerKey);
}

void report(const Status& s)
{
    // A successful status passes silently, so any call's answer can be wrapped in report.
    if (!s)
        showMessage(s.title, s.message, Icon::Exclamation);
}

// Records this open in the data-file history, keyed by the full file name, and answers that file's
// synchronisation choices. A failed lookup is reported and yields all-zero options. A failed
// update or insert is reported, but the options of the record in memory are still answered. The
// description gets the practitioner's name, cut to 40 characters, only for a new record or a blank
// description.
OutlookSyncOptions updateHistory(ThreadContext& ctx, const QString& name, const QString& practitioner)
{
    auto& fm = ctx.file<FileHistory>();
    const int32_t today = DateTime::today();
    const int32_t now = DateTime::clockNow();
    std::optional<FileHistory> found;
    if (Status s = fm.fetch(found, FileHistory::FileNameKey, {name}); !s) {
        report(s);
        return {};
    }
    FileHistory rec;
    if (found) {
        rec = *found;
        rec.LASTOPENEDDATE = today;
        rec.LASTOPENEDTIME = now;
        if (rec.DESCRIPTION.trimmed().isEmpty())
            rec.DESCRIPTION = practitioner.left(40);
        report(fm.update(rec));
    } else {
        rec = fm.prime();
        rec.FILENAME = name;
        rec.DESCRIPTION = practitioner.left(40);
        rec.LASTOPENEDDATE = today;
        rec.LASTOPENEDTIME = now;
        report(fm.insert(rec));
    }
    return {rec.SYNCAPPOINTMENTS, rec.SYNCCONTACTS, rec.SYNCTASKS, rec.SYNCMATTERS, rec.HOWOFTENMINUTES};
}

// DataFileOpenText becomes "0", not blank, which tells a closed file from no open yet;
// DataFileName is left as it was.
void closeDataFile()
{
    PracticeSession s = practiceSession();
    s.DataFileOpenText = QStringLiteral("0");
    SetTableNames(false, {});
    s.DataFileOpened = false;
    setPracticeSession(std::move(s));
}

// Answers 0 so each refusal in openDataFile can end with return abandon(); it clears the table
// names even when none were set.
uint8_t abandon()
{
    closeDataFile();
    endProgress(ProgressWindow::Loading);
    return 0;
}

// The settings record once the form has had its say: a file without one gets
// the default record, a blank practitioner's name is asked for. Nothing when
// the user cancelled or the record cannot be saved.
std::optional<System> settledSystemRecord(ThreadContext& ctx)
{
    const auto& form = lifecycleServices().UpdateSystem;
    std::optional<System> sys;
    if (Status s = firstSystem(ctx, sys); !s) {
        report(s);
        return std::nullopt;
    }
    if (!sys) {
        // A file without its settings record could never be opened otherwise.
        System primed = defaultSystemRecord(ctx);
        if (form) {
            ctx.GlobalRequest = Request::Insert;
            // Tab 1 of the form; anything but Completed abandons the open, and the primed record
            // is stored only if the form saved it.
            if (form(ctx, Request::Insert, 1, primed) != Response::Completed)
                return std::nullopt;
        } else if (Status s = ctx.file<System>().insert(primed); !s) {
            report(s);
            return std::nullopt;
        }
    } else if (sys->BARRISTERSNAME.trimmed().isEmpty() && form) {
        ctx.GlobalRequest = Request::Change;
        if (form(ctx, Request::Change, 1, *sys) != Response::Completed)
            return std::nullopt;
    }
    // Read again because the form saves by itself: the answer is what the file now holds, not the
    // record handed to the form.
    if (Status s = firstSystem(ctx, sys); !s) {
        report(s);
        return std::nullopt;
    }
    return sys;
}

uint8_t openDataFile(const QString& given)
{
    // An open file wins: the given name is ignored and 1 is answered without any question.
    if (practiceSession().DataFileOpened)
        return 1;
    QString name = chooseDataFile(given);
    if (name.isEmpty())
        return 0;
    // Made absolute once, so the table names, history and session all carry the same full path.
    name = QFileInfo(name).absoluteFilePath();

    showProgress(ProgressWindow::Loading, QStringLiteral("Locating File"));
    // Checked before SetTableNames, so this refusal only closes the window and does not call
    // abandon.
    if (isReadOnlyDataFile(name)) {
        showMessage(QStringLiteral("Read-Only Data File"),
                    QStringLiteral(
                        "The data file that you are attempting to open is read only and cannot be opened.|"
                        "To edit the data file please set the attributes of the data file so it is not read-only"),
                    Icon::Question);
        endProgress(ProgressWindow::Loading);
        return 0;
    }

    showProgress(ProgressWindow::Loading, QStringLiteral("Setting Table Locations"));
    SetTableNames(true, name);

    showProgress(ProgressWindow::Loading, QStringLiteral("Checking Data Definitions"));
    // Said before anything is written to the file, even a stopped writer's
    // journal rolled back.
    warnOfUnsharedLocks(name);
    // What the file is, and its version, are settled before anything writes
    // to it: a file that is refused is left as it was.
    if (const DataFileCheck check = inspectDataFile(name); check.problem != DataFileProblem::None) {
        abandon();
        showMessage(kOpenTitle, dataFileProblemText(name, check),
                    check.problem == DataFileProblem::NotZarn ? Icon::Information : Icon::Exclamation);
        return 0;
    }
    // Runs after inspectDataFile, so the journal mode is only touched on a file known to be a data
    // file.
    if (!readyForStations(name))
        return abandon();
    // An open that fails half-way (a disk that fills meanwhile) must leave
    // nothing beside a file that had nothing.
    const bool hadSideFiles = !sideFileBeside(name).isEmpty();
    ThreadContext ctx;
    // Shared end of a failed connection. The context is closed before the side files are removed.
    // When noRoomToOpen finds the disk full, the disk-full text replaces the status's own message.
    auto failedToReach = [&](const Status& s) {
        ctx.close();
        if (!hadSideFiles)
            removeSideFilesOfFailedOpen(name);
        abandon();
        if (noRoomToOpen(name)) {
            DataFileCheck full;
            full.problem = DataFileProblem::DiskFull;
            showMessage(kOpenTitle, dataFileProblemText(name, full), Icon::Exclamation);
        } else
            report(s);
        return uint8_t(0);
    };
    // The conversion gets a context that has not connected yet and is skipped for a CHAIN command
    // line. Answers other than 0 and 5 abandon; only 3 adds the Conversion Error message, so 4
    // abandons silently. 5 also recomputes every matter's totals when that service is filled.
    if (!commandLine().chain() && lifecycleServices().ConvertDataFiles) {
        const uint8_t converted = lifecycleServices().ConvertDataFiles(ctx);
        if (converted != 0 && converted != 5) {
            if (converted == 3)
                showMessage(
                    QStringLiteral("Conversion Error"),
                    QStringLiteral(
                        "There was a problem attempting to convert the data file. The conversion was not completed"),
                    Icon::Question);
            return abandon();
        }
        if (converted == 5 && lifecycleServices().RecalcAllMatterTotals)
            lifecycleServices().RecalcAllMatterTotals(ctx);
    }

    showProgress(ProgressWindow::Loading, QStringLiteral("Locating System Data ........"));
    Status reach;
    // The first connection to the file; its failure goes to failedToReach, which also covers a
    // disk that filled up.
    if (!ctx.connection(nullptr, &reach))
        return failedToReach(reach);
    std::optional<System> sys;
    // A read failure abandons, but a missing record does not: settledSystemRecord adds one after
    // logon.
    if (Status s = firstSystem(ctx, sys); !s) {
        report(s);
        return abandon();
    }
    // A TRACKDOCUMENTS above 5 is written back as 1 (7 becomes 1, 5 stays); a failed update is
    // shown and the open goes on.
    if (sys && sys->TRACKDOCUMENTS > 5) {
        sys->TRACKDOCUMENTS = 1;
        report(ctx.file<System>().update(*sys));
    }

    showProgress(ProgressWindow::Loading, QStringLiteral("Updating History ........"));
    // The history gets the practitioner's name as read before logon, blank when the file has no
    // settings record yet.
    const OutlookSyncOptions sync = updateHistory(ctx, name, sys ? sys->BARRISTERSNAME : QString());

    showProgress(ProgressWindow::Loading, QStringLiteral("Loading System Components ........"));
    showProgress(ProgressWindow::Loading, QStringLiteral("Logging On"));
    // An unfilled Logon lets the open go on with nobody signed on; a filled one that answers false
    // abandons it.
    if (lifecycleServices().Logon && !lifecycleServices().Logon(ctx))
        return abandon();

    // Read again after logon and the form, so the session below is built from the stored record.
    sys = settledSystemRecord(ctx);
    if (!sys)
        return abandon();

    if (lifecycleServices().AddReminderTypes)
        lifecycleServices().AddReminderTypes();

    showProgress(ProgressWindow::Loading, QStringLiteral("Preparing Translation Engine ........"));
    // Built from a copy of the current session and installed in one call; TaggingAllowed set here
    // stays true after a close, because closeDataFile does not touch it.
    PracticeSession session = practiceSession();
    session.DataFileName = name;
    session.GSTRate = sys->TAXRATE;
    session.TaxWord = sys->TAXTYPE;
    // Cut to five characters, e.g. "AUD $$" becomes "AUD $", and the Translator takes the same cut
    // symbol.
    session.CurrencySymbol = sys->CURRENCYSYMBOL.left(5);
    session.TaggingAllowed = true;
    session.CurrentSaveDocuments = sys->SAVEDOCUMENTS;
    session.SyncOptions = sync;
    session.SystemRecord = *sys;
    session.DataFileOpenText = QStringLiteral("1");
    session.DataFileOpened = true;
    // The tax word becomes the translation of "GST", so a TAXTYPE of "VAT" shows VAT wherever GST
    // is translated.
    Translator().AddTranslation(QStringLiteral("GST"), session.TaxWord);
    Translator().CurrencySymbol = session.CurrencySymbol;
    if (lifecycleServices().ResetAppointmentQueueStamps)
        lifecycleServices().ResetAppointmentQueueStamps();
    setPracticeSession(std::move(session));
    endProgress(ProgressWindow::Loading);
    return 1;
}

} // namespace

QString openDialogFilter()
{
    return QStringLiteral("Zarn Files (*.ZRN *.zrn);;Zarn Backups (*.BKP *.BKP.* *.bkp *.bkp.*)");
}

bool isZarnDataFile(const QString& path)
{
    return inspectDataFile(path).zarn;
}

bool isReadOnlyDataFile(const QString& path)
{
    const QFileInfo info(path);
    const QFile::Permissions p = info.permissions();
    // Either test alone makes the file read-only: no write bit for owner, group or others, or a
    // file this process cannot write.
    const bool anyWriteBit = p & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    return !anyWriteBit || !info.isWritable();
}

uint8_t OpenCloseDataFile(uint8_t open, const QString& fileName)
{
    // Any non-zero open opens; closing always answers 1.
    if (open)
        return openDataFile(fileName);
    closeDataFile();
    return 1;
}

} // namespace zarn
