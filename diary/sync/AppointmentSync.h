#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "diary/sync/RecordSync.h"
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
// of an appointment's values, its pattern and its matter link, in the run
// every kind shares ("Appointment Sync"). The rights are the Diary's.
class AppointmentSyncClass : public RecordSyncBase {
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

    // Makes the occurrence of a replacement appointment, or of a deletion
    // row's removed occurrence, the current item.
    int GetItemAt(const QString& entryId, int32_t occurrenceDate, int32_t masterId);

private:
    void readOccurrence(Appointment& a);
    // The current series' removed and changed occurrences.
    void readExceptions(std::vector<ExceptionValues>& exceptions);
    // Takes into the diary the occurrences of the series just sent that
    // another program changed and the diary did not.
    void takeOccurrences(const Appointment& master);
    // Takes the series of an occurrence just sent, changed there, when the
    // diary did not change it.
    void takeSeries(const QString& id);
    // Tells that the current item's rule (the control's last error names it)
    // is another program's, kept as it is.
    void tellRuleKept(const Appointment& a);
    void readPattern(Appointment& a);
    // "<ShortName>::" of the matter, or empty for none.
    QString matterPrefix(int32_t jobCode);

    QString recordsWord() const override;
    Status countLinked(const QStringList& ids, int64_t& among, int64_t& all) override;
    QString linkedName(const QString& entryId) override;
    void SyncDeleted() override;
    void SyncDeletedOutlook() override;
    void SyncModified() override;
    void SyncModifiedOutlook() override;
    void SyncNew() override;
    void removeOccurrences(const Appointment& master);
    // The diary user's master or single appointment with the entry id.
    Status LocateRecordByEntryId(const QString& entryId, std::optional<Appointment>& out);
    // The exception row that makes `a` a replacement appointment, if any.
    std::optional<AptmntExc> replacementRow(const Appointment& a);
    // Stores the values received from its item, stamped as agreed,
    // unstamped by the file manager.
    Status SaveRecord(Appointment& a);
    // Links the record to the current item the run just saved, stamped as
    // agreed (`a` becomes the record as stored); false when the record was
    // deleted meanwhile (an item made now for it is deleted, or left to a
    // later run with the failures met since `failed`).
    bool storeEntryId(Appointment& a, bool itemMadeNow, int failed);
    // The store's values for the current item, written in one transaction.
    Status storeItem(std::optional<Appointment> found);
    // Sends the record's text the current item, as last read, holds
    // otherwise (a change the record cannot hold, such as a matter's name
    // written another way or taken out of the subject), naming what it
    // writes over: 0 when the item holds it all or the save was answered.
    int sendUnheld(const Appointment& a);
    Status writeExceptions(const Appointment& master, const std::vector<ExceptionValues>& exceptions);

    int32_t m_userCode;
    ChooseMatter m_chooseMatter;
    bool m_ruleKept = false; // SetOutlookValues met another program's rule
    // The current item's text as GetOutlookValues last read it.
    struct {
        QString subject, body, location;
    } m_read;
};

} // namespace zarn
