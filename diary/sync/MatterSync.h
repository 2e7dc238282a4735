#pragma once

#include "diary/sync/RecordSync.h"
#include "dictionary/tables/Matter.h"
#include "platform/Status.h"

namespace zarn {

// Matters published one way as notes of the store's "Note" collection: each
// active matter has a note that sums up its parties, rates, fees and
// invoices; an inactive or deleted matter loses it. Nothing is read back.
class MatterSyncClass final : public RecordSyncBase {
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

protected:
    QString recordsWord() const override { return QStringLiteral("matters"); }

    void SyncDeleted() override;
    void SyncModified() override;
    void SyncNew() override;
    // Notes go one way: nothing done to them elsewhere is read back.
    void SyncDeletedOutlook() override {}
    void SyncModifiedOutlook() override {}
    Status countLinked(const QStringList&, int64_t& among, int64_t& all) override
    {
        among = all = 0; // no note removed elsewhere deletes a matter
        return Status::ok();
    }

private:
    // Writes the note of `m` into the current item (not saved); false,
    // after saying why, when the note could not be made.
    bool SetOutlookValues(const Matter& m);
    // Stores the matter's entry id, stamped with the run's start.
    void SaveRecord(Matter& m);
};

} // namespace zarn
