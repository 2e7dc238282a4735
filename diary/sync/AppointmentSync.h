#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "diary/sync/OutlookSync.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "platform/Status.h"

namespace zarn {

// How the matter reference at the start of a subject ("<ShortName>::") reads.
struct MatterReference {
    enum class Kind { Unique, Ambiguous, None };
    Kind kind = Kind::None;
    int32_t jobCode = 0;
};
// The matter whose short name begins with `reference` (any letter case) when
// it is the only one; an empty reference is the beginning of every name.
Status findMatterReference(ThreadContext& ctx, const QString& reference, MatterReference& out);

// One occurrence of a series that the store holds apart from its pattern.
struct ExceptionValues {
    int32_t originalDate = 0;
    bool deleted = false;
    bool changed = false; // a changed occurrence: the values below
    Appointment values;   // date, time, all day, duration, subject, note, location, entry id, reminder
};

// Appointments of the diary's user with the store's calendar: both mappings
// of an appointment's values, its pattern and its matter link.
class AppointmentSyncClass : public OutlookSyncClass {
public:
    // Picks a matter when a subject's reference names none or several: the
    // job code, or 0 when the user chose none.
    using ChooseMatter = std::function<int32_t()>;

    AppointmentSyncClass(ThreadContext& ctx, automation::Object& control, int32_t userCode);

    int32_t userCode() const { return m_userCode; }
    void setChooseMatter(ChooseMatter choose) { m_chooseMatter = std::move(choose); }

    // Copies the record into the current item (not saved). A pattern the
    // item cannot take makes the record a single appointment in `a`.
    void SetOutlookValues(Appointment& a);
    // Reads the current item into `a` (a record as read, or primed) and its
    // exceptions into `exceptions`. Asks and tells on the way; writes nothing.
    void GetOutlookValues(Appointment& a, std::vector<ExceptionValues>& exceptions);

    static QString RecordDescription(const Appointment& a);
    QString ItemDescription() { return GetProperty(QStringLiteral("Subject")); }

    // --- The run ---
    // Reads the last completed run's stamp ("Appointment Sync"); 0, 0 before the first.
    Status Init();
    // One run: 5 when the store could not be reached, else 0 (also when the
    // first-run question is declined). `hidden` only hides the progress.
    int Synchronise(bool hidden = false);
    // A full run: every record and item, no question.
    int Resynchronise();

    using StatusLine = std::function<void(int line, const QString& text)>;
    void setStatusLine(StatusLine s) { m_status = std::move(s); }
    // The date and the time of day (hundredths plus one) the run reads.
    using Clock = std::function<std::pair<int32_t, int32_t>()>;
    void setClock(Clock c) { m_clock = std::move(c); }
    // What the running user may do in the Diary: changes from the store
    // beyond these rights are skipped with a message naming the item.
    struct DiaryRights {
        bool create = true;
        bool change = true;
        bool remove = true;
    };
    void setDiaryRights(DiaryRights r) { m_rights = r; }
    // The support telephone number of the first-run question.
    void setSupportTelephone(const QString& t) { m_supportTelephone = t; }

    // The start of the last completed run (0, 0 before the first; -1, -1 forced).
    int32_t PreviousSyncDate = 0;
    int32_t PreviousSyncTime = 0;
    int32_t CurrentSyncDate = 0;
    int32_t CurrentSyncTime = 0;

    // Lets a pass be left out (tests take a run apart with them).
    bool DontSyncDeleted = false;
    bool DontSyncDeletedOutlook = false;
    bool DontSyncNew = false;
    bool DontSyncModified = false;
    bool DontSyncModifiedOutlook = false;

    // Makes the occurrence of a replacement appointment, or of a deletion
    // row's removed occurrence, the current item.
    int GetItemAt(const QString& entryId, int32_t occurrenceDate, int32_t masterId);

private:
    void readOccurrence(Appointment& a);
    void readPattern(Appointment& a);

    void SetStatus(int line, const QString& text);
    int ConfirmFirstSync();
    QString timeWindow() const;
    void SyncDeleted();
    void SyncDeletedOutlook();
    void SyncModified();
    void SyncModifiedOutlook();
    void SyncNew();
    void removeOccurrences(const Appointment& master);
    // The diary user's master or single appointment with the entry id.
    Status LocateRecordByEntryId(const QString& entryId, std::optional<Appointment>& out);
    // The exception row that makes `a` a replacement appointment, if any.
    std::optional<AptmntExc> replacementRow(const Appointment& a);
    // Stamps the record with the run's start, unstamped by the file manager.
    Status SaveRecord(Appointment& a);
    // Links the record to the current item the run just saved; false when
    // the record was deleted meanwhile (an item made now for it is deleted).
    bool storeEntryId(const Appointment& a, bool itemMadeNow);
    // The store's values for the current item, written in one transaction.
    Status storeItem(std::optional<Appointment> found);
    Status writeExceptions(const Appointment& master, const std::vector<ExceptionValues>& exceptions);

    int32_t m_userCode;
    ChooseMatter m_chooseMatter;
    StatusLine m_status;
    Clock m_clock;
    QString m_supportTelephone;
    DiaryRights m_rights;
    bool allowed(bool right, const char* doing);
};

} // namespace zarn
