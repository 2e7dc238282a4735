#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "diary/sync/OutlookSync.h"
#include "dictionary/tables/Appointment.h"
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

private:
    void readOccurrence(Appointment& a);
    void readPattern(Appointment& a);

    int32_t m_userCode;
    ChooseMatter m_chooseMatter;
};

} // namespace zarn
