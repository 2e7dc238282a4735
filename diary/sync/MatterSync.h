#pragma once

#include <functional>
#include <utility>

#include "diary/sync/OutlookSync.h"
#include "dictionary/tables/Matter.h"
#include "platform/Status.h"

namespace zarn {

// Matters published one way as notes of the store's "Note" collection: each
// active matter has a note that sums up its parties, rates, fees and
// invoices; an inactive or deleted matter loses it. Nothing is read back.
class MatterSyncClass : public OutlookSyncClass {
public:
    MatterSyncClass(ThreadContext& ctx, automation::Object& control);

    // The note of a matter: lines joined by CR, values trimmed, amounts as
    // @N12.2, at most 10000 characters. A failed read answers its status and
    // no text, so a half-summed note is never sent.
    static Status GetMatterNoteText(ThreadContext& ctx, const Matter& m, QString& text);
    // What to do with a matter's note for a proposed action (1 create,
    // 2 update, 3 delete): an inactive matter's note is never made and an
    // existing one is deleted; 0 leaves it alone.
    static int GetSyncAction(const Matter& m, int proposed);
    static QString RecordDescription(const Matter& m);

    // Reads the last completed run's stamp ("Matter Sync"); 0, 0 before the first.
    Status Init();
    // One run: 5 when the store could not be reached, else 0 (also when the
    // first-run question is declined). `hidden` only hides the progress.
    int Synchronise(bool hidden = false);
    // A full run: every matter with a note, no question.
    int Resynchronise();

    using StatusLine = std::function<void(int line, const QString& text)>;
    void setStatusLine(StatusLine s) { m_status = std::move(s); }
    // The date and the time of day (hundredths plus one) the run reads.
    using Clock = std::function<std::pair<int32_t, int32_t>()>;
    void setClock(Clock c) { m_clock = std::move(c); }
    // The support telephone number of the first-run question.
    void setSupportTelephone(const QString& t) { m_supportTelephone = t; }

    // The start of the last completed run (0, 0 before the first; -1, -1 forced).
    int32_t PreviousSyncDate = 0;
    int32_t PreviousSyncTime = 0;
    int32_t CurrentSyncDate = 0;
    int32_t CurrentSyncTime = 0;

private:
    void SetStatus(int line, const QString& text);
    int ConfirmFirstSync();
    void SyncDeleted();
    void SyncModified();
    void SyncNew();
    // Writes the note of `m` into the current item (not saved); false,
    // after saying why, when the note could not be made.
    bool SetOutlookValues(const Matter& m);
    // Stores the matter's entry id, stamped with the run's start.
    void SaveRecord(Matter& m);
    void cannotCreate(const Matter& m);

    StatusLine m_status;
    Clock m_clock;
    QString m_supportTelephone;
    int m_readFailures = 0;
};

} // namespace zarn
