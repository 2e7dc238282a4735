#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct Appointment;
struct AptmntExc;

// How a generated document is finished: printed (copies 0: not), left open
// and shown (closeOption 0) or closed, saved by the save flags (1 ask, 2 the
// naming rule, 0 or 3 not saved; 4 also as PDF); documentFile receives the
// saved name.
struct GenerateDocumentOptions {
    bool promptBeforePrint = false;
    int copies = 0;
    int closeOption = 0;
    uint8_t saveFlags = 2;
    QString* documentFile = nullptr;
};

// A change stamp of TableLastChanged: date and time, -1 and -1 while none is stored.
struct ChangeStamp {
    int32_t date = -1;
    int32_t time = -1;
    friend bool operator==(const ChangeStamp&, const ChangeStamp&) = default;
};

// What an appointment or exception write did to the process-wide diary lists,
// handed over after COMMIT. `stored` is the stamp found in TableLastChanged
// before this write put `written` there: the lists may take `written` as the
// stamp they last saw only when they had seen `stored`; otherwise another user
// wrote in between and the lists must reload.
struct QueueChange {
    enum class Action { Added, Changed, Removed };
    Action action = Action::Added;
    ChangeStamp stored;
    ChangeStamp written;
};

// The operations of higher layers that table hooks and the engine call. The
// dictionary is below them, so app/ fills these in at start-up; a member
// nobody filled is "not available" and its caller goes on without it.
struct Services {
    // Recompute the work totals (total and unbilled value) of a matter and
    // save the matter. Called just before COMMIT, once per matter marked.
    std::function<Status(ThreadContext&, int32_t jobCode)> RecalcMatterWorkTotals;
    // Recompute the invoiced and received values of a matter and save it.
    std::function<Status(ThreadContext&, int32_t jobCode)> RecalcMatterInvoiceTotals;

    // Keep the process-wide appointment and exception lists in step with a
    // committed write (the records as written, or as they were when removed).
    std::function<void(const QueueChange&, const Appointment&)> AppointmentQueueChanged;
    std::function<void(const QueueChange&, const AptmntExc&)> ExceptionQueueChanged;
    // Reload the lists when another user changed the diary; true when reloaded.
    std::function<bool(ThreadContext&)> RefreshAppointmentQueues;

    // The data file at `path` is no longer the file this process opened (a
    // backup restored onto its name, a conversion or a move by another
    // station). Called once for each new file at the name, on the GUI thread,
    // outside any write.
    std::function<void(const QString& path)> DataFileReplaced;

    // The name a file error shows for a stored table (the window where the
    // user maintains its records); unfilled, the stored name itself.
    std::function<QString(const QString& storedTable)> FileErrorName;
    // The web address at the end of the support line of file-error messages.
    std::function<QString()> SupportAddress;
    // The support telephone number that some messages end with ([Config]
    // SupportTelephone of "zarn.ini"; blank when not set).
    std::function<QString()> SupportTelephone;

    // The document generator's word-processor route for a record of a
    // context ("Invoice", "Receipt"): one document from a template, or a
    // pack loaded (with its auto-print choice) and generated. A refused or
    // failed generation answers a failure with an empty message (the user
    // has been told).
    std::function<Status(ThreadContext&, const QString& templatePath, const QString& context, int32_t code,
                         const GenerateDocumentOptions& options)>
        GenerateDocument;
    std::function<Status(ThreadContext&, int32_t kitCode, bool autoPrint)> LoadPack;
    std::function<Status(ThreadContext&, const QString& context, int32_t code)> GeneratePack;
    // Puts the default templates the practice's templates folder lacks into
    // it (a template already there is kept), before anything looks for one.
    std::function<Status()> InstallDefaultTemplates;

    // A received e-mail linked to the document register, opened from the
    // entry id the register stores for it. Unfilled, the registers say the
    // e-mail cannot be opened in this version.
    std::function<Status(const QString& storedName)> OpenReceivedEmail;

    // Adds the standard work texts the data file lacks (the editor's "Load
    // Predictive Text Records"); a text already there is not added twice.
    std::function<Status(ThreadContext&)> AddStandardTexts;
};

// The one set of services of the process. Filled before the first window or
// worker starts and not changed while they run.
Services& services();

// The name of a stored table in file-error messages.
QString fileErrorName(const QString& storedTable);

} // namespace zarn
