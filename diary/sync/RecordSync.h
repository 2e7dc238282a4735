#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <QSet>

#include "diary/sync/OutlookSync.h"
#include "diary/sync/RecordLink.h"
#include "dictionary/Filter.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "platform/Prompt.h"
#include "platform/Status.h"

namespace zarn {

// The size of a text field of table `R` as declared (a value longer is
// refused there, never cut).
template <class R>
int fieldSize(const char* name)
{
    for (const auto& c : R::table().columns())
        if (c.name.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
            return c.size;
    return std::numeric_limits<int>::max();
}

// One run of one kind between a table and its collection on the store,
// whatever its records are: the first-run question, the five passes in their
// order and the stamp of the last completed run ("<Kind> Sync").
class RecordSyncBase : public OutlookSyncClass {
public:
    RecordSyncBase(ThreadContext& ctx, automation::Object& control, QString itemType, QString stampName);

    // Whether a run stamped `date`, `time` waits for the clock, now at
    // `clockDate`, `clockTime`, to leave the run's hundredth before it reads:
    // only while the stamp is at most the run's wait ahead of it.
    static bool waitsForClock(int32_t date, int32_t time, int32_t clockDate, int32_t clockTime);

    // Reads the last completed run's stamp; 0, 0 before the first.
    Status Init();
    // One run: 5 when the store could not be reached, else 0 (also when the
    // first-run question is declined). `hidden` only hides the progress.
    int Synchronise(bool hidden = false);
    // A full run: every record and item, no question. It compares as any
    // run does, by the last completed run's stamp and the versions agreed,
    // and sends again each record whose item did not change since.
    int Resynchronise();

    using StatusLine = std::function<void(int line, const QString& text)>;
    void setStatusLine(StatusLine s) { m_status = std::move(s); }
    // The date and the time of day (hundredths plus one) the run reads.
    using Clock = std::function<std::pair<int32_t, int32_t>()>;
    void setClock(Clock c) { m_clock = std::move(c); }
    void setSupportTelephone(const QString& t) { m_supportTelephone = t; }
    // What the running user may do with these records: changes from the
    // store beyond them are skipped with a message naming the item.
    struct Rights {
        bool create = true;
        bool change = true;
        bool remove = true;
    };
    void setRights(Rights r) { m_rights = r; }

    // The start of the last completed run (0, 0 before the first).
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

protected:
    void SetStatus(int line, const QString& text);
    int ConfirmFirstSync();
    // A forced run (Resynchronise) is under way.
    bool forced() const { return m_forced; }
    // The store's condition for items changed since the previous run.
    QString timeWindow() const;
    // The records modified since the previous run began, by the fields
    // holding their modified date and time (every record in a forced run).
    Filter changedSince(const QString& dateField = QStringLiteral("ModifiedDate"),
                        const QString& timeField = QStringLiteral("ModifiedTime")) const;
    const Rights& rights() const { return m_rights; }
    // True when the right is held; otherwise tells the user which item was left.
    bool allowed(bool right, const char* doing, const QString& item);
    // "contacts", "tasks": the records in the rights message.
    virtual QString recordsWord() const = 0;
    // Of the records linked to an item, how many are linked to one of `ids`
    // and how many there are in all.
    virtual Status countLinked(const QStringList& ids, int64_t& among, int64_t& all) = 0;
    // What the run calls the record linked to the item at `entryId`; empty for none.
    virtual QString linkedName(const QString&) { return {}; }
    // Whether the current item changed on the store since its record and
    // it last agreed on this station (judged by its version, so a record
    // held back by one run still meets the change at the next): a save now
    // writes over another program's change.
    bool changedThere();
    // Whether the current item's `property` changed on the store since it
    // and its record last agreed on this station; false when no agreement
    // is known here.
    bool changedSinceAgreed(const QString& property);
    // Sends the record's values to the current item by `setValues` and saves
    // it (0 when saved), noting (with `note`) the store's values it writes
    // over when the item changed there too. -1 when `setValues` declined to save.
    int sendValues(const QString& description, const std::function<bool()>& setValues, bool note = true);

    virtual void SyncDeleted() = 0;
    virtual void SyncDeletedOutlook() = 0;
    virtual void SyncModified() = 0;
    virtual void SyncModifiedOutlook() = 0;
    virtual void SyncNew() = 0;

    // The items of this kind's deletion rows (rows of `rowType`): each row's
    // item, made current by `locate` (0 when found), is deleted and the row
    // removed; a row whose item is gone already is done, one whose item the
    // server did not answer about or would not delete waits for the next run
    // (a refused delete told as a refused save is).
    // The progress names the item by `describe` once found, or else the row's
    // entry id.
    void removeDeletedItems(const QString& rowType, const std::function<int(const DeletedOutlookItem&)>& locate,
                            const std::function<QString()>& describe = {});

    // Each item the store changed (with `deleted`, deleted and confirmed
    // gone by the server, many only as the user agrees) since the previous
    // run, made current in turn and handed to `take` by its entry id. A
    // changed item whose deletion row waits is left out: its record stays
    // deleted and the deletion is sent again.
    void forEachStoreChange(bool deleted, const std::function<void(const QString& id)>& take);
    // Removes, inside the caller's transaction, the deletion rows that the
    // delete of item `id`'s record wrote: the store has it deleted already.
    Status removeEchoes(const QString& id);

    // A deletion the server refused, told after the run like a refused
    // save: of a record deleted in Zarn, or (`deleted` false) of one no
    // longer published.
    void noteRefusedDeletion(const QString& description, bool deleted = true);

    // The messages of a store that would not make or save an item.
    void tellNotCreated(const QString& description);
    // A new item's save that failed: one whose answer was lost is told with
    // the run's other lost answers (the server may hold it), else as above.
    void tellNewNotSaved(const QString& description);
    // Makes the item at the address chosen for it, current and not saved;
    // false after telling why not.
    bool createAt(const QString& entryId, const QString& description);

    // A record's stamp (its modified date and time) as this station's marks keep it.
    static QString stampText(int32_t date, int32_t time) { return QStringLiteral("%1 %2").arg(date).arg(time); }
    QString runStampText() const { return stampText(CurrentSyncDate, CurrentSyncTime); }
    // This station's mark on a record's address.
    struct Mark {
        bool reserved = false; // for its new item, whose save had no answer yet
        QString stamp;         // the record's stamp as of which the two agreed
    };
    Mark markOf(const QString& entryId) { return Mark{ReservedItem(entryId), ItemStamp(entryId)}; }
    // Whether a record (its stamp `stamp`) has nothing to send: its item
    // holds its values as of that stamp.
    bool agreed(const Mark& mark, const QString& stamp) const
    {
        return PreviousSyncDate > 0 && !mark.reserved && mark.stamp == stamp;
    }
    // Whether the run sends a record, its item current: one with a change
    // made here (not `held`) always; one with nothing to send only in a
    // forced run, and only while its item did not change on the store since
    // the two last agreed. Such a change is taken by the pass that reads the
    // store, as in any run.
    bool sends(bool held) { return !held || (m_forced && !changedThere()); }
    // Whether a record stamped `date`, `time` changed after the previous
    // run began (every record in a first run).
    bool changedHere(int32_t date, int32_t time) const
    {
        return PreviousSyncDate <= 0 || date > PreviousSyncDate
               || (date == PreviousSyncDate && time > PreviousSyncTime);
    }
    // Whether the record linked to `entryId` holds a change made in Zarn
    // that its item has not had: changed after the previous run began, not
    // written by this run, and not the stamp this station's item last agreed
    // with. Its send was refused, unanswered or stopped, or this station's
    // mirror never saw it sent: the store's values must not replace it, and
    // the next run sends it (the program's values winning where the item
    // changed too).
    bool changeUnsent(int32_t date, int32_t time, const QString& entryId)
    {
        if ((date == CurrentSyncDate && time == CurrentSyncTime) || !changedHere(date, time))
            return false;
        return ItemStamp(entryId) != stampText(date, time);
    }
    // How an update goes on once GetItem answered `found` for the record
    // (its stamp `stamp`) linked to `entryId`.
    enum class Update {
        Send,       // the item is current: send the record's values
        Made,       // a new item is current at the record's address
        NewAddress, // make a new item at a new address (takeNewAddress)
        Skip,       // leave the record (said why where it matters)
        Stop,       // the user stopped the pass
    };
    // Only a missing item at an address this station reserved for it is
    // made there unasked (its save never arrived: its answer lost, or the
    // run stopped); any other missing item is asked about. An item found at
    // a reserved address is that save arrived: a record not changed since
    // has nothing to send (but in a forced run), and the server's later
    // changes come to it. Another program's item found there is left alone.
    Update itemForUpdate(int found, const QString& entryId, const Mark& mark, const QString& stamp,
                         const QString& description);

    // Stores the entry id of the new current item in `rec` before the item
    // is sent (reserveLink), stamping it with the run's start in the fields
    // `date` and `time`, and reserves the address on this station first:
    // false when the record was deleted meanwhile or linked to another
    // address than `from`, or the data file or the store refused (then shown).
    template <class Record, class ReadAgain>
    bool reserveCurrent(Record& rec, int32_t Record::*date, int32_t Record::*time, ReadAgain readAgain,
                        const QString& from = {})
    {
        const QString id = GetProperty(QStringLiteral("EntryID"));
        if (!ReserveItem(runStampText())) {
            reserveFailed();
            return false;
        }
        bool taken = false;
        const Status s = reserveLink(context(), rec, id, runStamp(date, time), readAgain, taken, from);
        if (!s)
            fileFailed(s);
        if (!taken)
            SetItemStamp(id, {}); // no record holds the address
        return s && taken;
    }
    // A new item at a new address for `rec`, linked to `rec` in place of
    // `from` before anything is sent; false after telling why not. The old
    // address's mark goes: what is there now is another program's item.
    template <class Record, class ReadAgain>
    bool takeNewAddress(Record& rec, int32_t Record::*date, int32_t Record::*time, ReadAgain readAgain,
                        const QString& from, const QString& description)
    {
        if (CreateItem() != 0) {
            tellNotCreated(description);
            return false;
        }
        if (!reserveCurrent(rec, date, time, readAgain, from))
            return false;
        SetItemStamp(from, {});
        return true;
    }
    // Saves the current new item of `rec` with the values `setValues` puts
    // there (-1 when it declined to save): a save refused because another
    // program's item already holds the address (412) keeps that item and is
    // made once more at a new address.
    template <class Record, class ReadAgain>
    int saveNewItem(Record& rec, int32_t Record::*date, int32_t Record::*time, ReadAgain readAgain,
                    const std::function<bool()>& setValues, const QString& description)
    {
        if (!setValues())
            return -1;
        if (SaveItem() == 0)
            return 0;
        if (GetLastErrorNumber() != 412)
            return 5;
        if (!takeNewAddress(rec, date, time, readAgain, GetProperty(QStringLiteral("EntryID")), description))
            return 5;
        if (!setValues())
            return -1;
        if (SaveItem() != 0)
            return 5;
        failureMadeGood();
        return 0;
    }
    // Keeps a change made in Zarn to `rec` that the run does not send, as
    // its item could not be read (`why`): named as not sent, and `rec`
    // stamped just after the run's start in its fields `date` and `time`,
    // so that the next run, on any station, sends it while the stamp moves
    // on. A record written meanwhile keeps its own, later stamp.
    template <class Record, class ReadAgain>
    void keepUnsent(const Record& rec, int32_t Record::*date, int32_t Record::*time, ReadAgain readAgain,
                    const QString& description, const QString& why)
    {
        noteNotSent(description, why);
        restampUnsent(rec, date, time, readAgain);
    }
    // The same for a change whose item the run's read of it, met with the
    // failures since `failed`, could not give: named with what the server
    // said, the failures hold back nothing else.
    template <class Record, class ReadAgain>
    void keepUnread(const Record& rec, int32_t Record::*date, int32_t Record::*time, ReadAgain readAgain,
                    const QString& description, int failed)
    {
        const QString why = GetLastErrorDescription();
        madeGoodSince(failed);
        keepUnsent(rec, date, time, readAgain, description, why);
    }
    // A change made in Zarn to `rec` that the run could not complete on the
    // server (a save or a deletion refused or unanswered, an item not made
    // or not read), told where it failed: the failures met since `failed`
    // hold back nothing else, and `rec` is stamped just after the run's
    // start so that the next run, on any station, does it again while the
    // stamp moves on. A record written meanwhile keeps its own, later stamp.
    // Whether it was stamped so.
    template <class Record, class ReadAgain>
    bool holdChange(const Record& rec, int32_t Record::*date, int32_t Record::*time, ReadAgain readAgain, int failed)
    {
        if (failures() <= failed || writesRefused())
            return false;
        madeGoodSince(failed);
        return restampUnsent(rec, date, time, readAgain);
    }
    // The same for a new item's save that failed (told already): its address
    // stays reserved on this station under the record's new stamp, so that
    // the save, should it have arrived, is found as the record's own.
    template <class Record, class ReadAgain>
    void holdNew(const Record& rec, int32_t Record::*date, int32_t Record::*time, ReadAgain readAgain, int failed)
    {
        const QString id = GetProperty(QStringLiteral("EntryID"));
        if (holdChange(rec, date, time, readAgain, failed) && ReservedItem(id)) {
            const auto [d, t] = afterRunStart();
            ReserveItem(stampText(d, t));
        }
    }
    // The item of a record deleted before it was linked to it, which the
    // server would not delete now: a deletion row has a later run delete it,
    // and the failures met since `failed` hold back nothing else.
    void deleteLater(const QString& entryId, int32_t userCode, int failed)
    {
        if (Status s = RecordDeletedOutlookItem(context(), entryId, itemType(), userCode, 0, 0); !s) {
            fileFailed(s);
            return;
        }
        madeGoodSince(failed);
    }
    // The failures met since `failed` hold nothing back: what they left is
    // kept item by item.
    void madeGoodSince(int failed)
    {
        while (failures() > failed)
            failureMadeGood();
    }
    // Stamps `rec` just after the run's start, unless it was written
    // meanwhile; whether it did.
    template <class Record, class ReadAgain>
    bool restampUnsent(const Record& rec, int32_t Record::*date, int32_t Record::*time, ReadAgain readAgain)
    {
        WriteTransaction tx(context());
        Status s = tx.status();
        std::optional<Record> now;
        if (s)
            s = readAgain(now);
        bool restamped = false;
        if (s && now && (*now).*date == rec.*date && (*now).*time == rec.*time) {
            StampsSuppressed quiet(context());
            std::tie((*now).*date, (*now).*time) = afterRunStart();
            s = context().file<Record>().update(*now);
            restamped = bool(s);
        }
        if (s)
            s = tx.commit();
        if (!s) {
            tx.rollback();
            report(s);
            return false;
        }
        return restamped;
    }
    // The hundredth after the run's start.
    std::pair<int32_t, int32_t> afterRunStart() const
    {
        return CurrentSyncTime >= 8640000 ? std::pair{CurrentSyncDate + 1, 1}
                                          : std::pair{CurrentSyncDate, CurrentSyncTime + 1};
    }
    // The run's start stamped into a record's fields `date` and `time`.
    template <class Record>
    auto runStamp(int32_t Record::*date, int32_t Record::*time)
    {
        return [this, date, time](Record& stamped) {
            stamped.*date = CurrentSyncDate;
            stamped.*time = CurrentSyncTime;
        };
    }
    // The stamp of a record that holds its item's values, as the run that
    // sent or received them writes it: the last completed run's start, which
    // no run on any station counts as a change made in Zarn, whether or not
    // this run completes. A first run has none and writes its own start.
    std::pair<int32_t, int32_t> agreedStampValue() const
    {
        return PreviousSyncDate > 0 ? std::pair{PreviousSyncDate, PreviousSyncTime}
                                    : std::pair{CurrentSyncDate, CurrentSyncTime};
    }
    QString agreedStampText() const
    {
        const auto [date, time] = agreedStampValue();
        return stampText(date, time);
    }
    template <class Record>
    auto agreedStamp(int32_t Record::*date, int32_t Record::*time)
    {
        return [this, date, time](Record& stamped) { std::tie(stamped.*date, stamped.*time) = agreedStampValue(); };
    }
    // The items this run sent a record's values to: what the store listed
    // of them before holds nothing the record lacks.
    void noteSent(const QString& entryId) { m_sent.insert(entryId.trimmed()); }
    bool sentByThisRun(const QString& entryId) const { return m_sent.contains(entryId.trimmed()); }
    // A read of the record with `code` again, through its key `key`.
    template <class Record>
    auto readAgain(const KeyRef& key, int32_t code)
    {
        return
            [this, key, code](std::optional<Record>& now) { return context().file<Record>().fetch(now, key, {code}); };
    }
    // The Create / Skip / Stop question for an item that is gone: 1, 2 or 3.
    // Stop keeps the previous run's stamp, so the next run reads again
    // what the pass left.
    int askMissing(const QString& description);
    // A data-file error that leaves the run's work undone: shown, and the
    // previous stamp kept so the next run does that work again. The write
    // check's refusal (the station signed off) ends the run: every later
    // write would meet it too, so it is told once and the passes stop.
    void fileFailed(const Status& s);
    // Whether the write check refused a write of this run; each pass ends
    // at the item it refused, leaving the rest for a later run.
    bool writesRefused() const { return m_writesRefused; }
    // A record written meanwhile by someone else waits for the next run;
    // any other failure keeps the run's stamp, so the next run reads the
    // same changes again.
    void report(const Status& s)
    {
        if (!s && s.code != Status::Code::Changed)
            fileFailed(s);
    }

private:
    // The store could not keep a reservation: shown, and the run incomplete.
    void reserveFailed();
    // Whether the store's removal of `ids` may delete their records: asked
    // when they are many of the linked ones; a hidden run only tells.
    bool removalsConfirmed(const QStringList& ids);
    // Has the store list the removal of the item at `id` again at the next
    // run; false when it could not.
    bool keepRemoval(const QString& id);
    void tellDropped();
    void tellShortened();
    void tellRefused();
    // The items the store could not read; whether there were any.
    bool tellUnreadable();
    // One message of the run: `intro`, then each of `lines`; none without lines.
    void tellLines(const QString& intro, const QStringList& lines, Icon icon);

    QString m_stampName;
    bool m_forced = false;
    int m_fileFailures = 0;
    int m_heldBack = 0; // removals left for the user to confirm, passes stopped
    bool m_writesRefused = false;
    bool m_hidden = false;
    StatusLine m_status;
    Clock m_clock;
    QString m_supportTelephone;
    Rights m_rights;
    QSet<QString> m_sent;
};

// The passes of a kind whose records are rows of one table `R`, with an
// entry id and modified date and time of their own. A class of a kind says
// how a record and an item map and which records take part.
template <class R>
class RecordSyncClass : public RecordSyncBase {
public:
    struct Fields {
        QString R::*entryId;
        int32_t R::*modifiedDate;
        int32_t R::*modifiedTime;
        KeyRef order;     // the primary key: records are created in its order
        int32_t R::*code; // the primary key's one field
    };

    RecordSyncClass(ThreadContext& ctx, automation::Object& control, QString itemType, QString stampName, Fields fields)
        : RecordSyncBase(ctx, control, std::move(itemType), std::move(stampName)), m_fields(fields)
    {}

    virtual QString RecordDescription(const R& r) = 0;
    virtual QString ItemDescription() = 0;
    // 0 leave alone, 1 create its item, 2 update it, 3 delete it.
    virtual int GetSyncAction(const R&, int proposed) { return proposed; }
    // Copies the record into the current item (not saved); the record may
    // take copies of its own (they are saved with it).
    virtual void SetOutlookValues(R& r) = 0;
    // Reads the current item into `r` (a record as read, or primed). Asks
    // and tells on the way; writes nothing.
    virtual void GetOutlookValues(R& r) = 0;
    // Writes what GetOutlookValues left to write besides the record, inside
    // the record's transaction.
    virtual Status storeExtras(R&) { return Status::ok(); }
    // The records SyncNew may publish, narrowed in the read so records that
    // never take part are not read on every run; GetSyncAction still decides.
    virtual Filter candidates() const { return {}; }
    // The values the store carries, so an item read again unchanged writes nothing.
    virtual bool sameMapped(const R& x, const R& y) const = 0;
    // Puts back into `read`, the record's item as read, what the item did
    // not change: the record's own value of each text the item holds only
    // in the server's form, and of what the item does not carry.
    virtual void keepUnchanged(const R& record, R& read) const = 0;

    // The record with the entry id, whoever's it is.
    Status LocateRecordByEntryId(const QString& entryId, std::optional<R>& out)
    {
        return context().file<R>().readFirst(out, m_fields.order, {}, Filter::eq(entryIdName(), entryId.trimmed()));
    }
    // Stamps the record with the run's start, unstamped by the file manager.
    Status SaveRecord(R& r)
    {
        StampsSuppressed quiet(context());
        r.*m_fields.modifiedDate = CurrentSyncDate;
        r.*m_fields.modifiedTime = CurrentSyncTime;
        return context().file<R>().update(r);
    }

protected:
    static QString entryIdName() { return QStringLiteral("OutlookEntryId"); }

    void SyncDeleted() override
    {
        removeDeletedItems(
            itemType(), [this](const DeletedOutlookItem& row) { return GetItem(row.OUTLOOKENTRYID.trimmed()); },
            [this] { return ItemDescription(); });
    }

    void SyncDeletedOutlook() override
    {
        forEachStoreChange(true, [this](const QString& id) {
            std::optional<R> found;
            if (Status s = LocateRecordByEntryId(id, found); !s) {
                fileFailed(s);
                return;
            }
            if (!found || !allowed(rights().remove, "delete", ItemDescription()))
                return;
            SetStatus(2, QStringLiteral("Deleting ") + ItemDescription());
            removeRecord(*found, id);
        });
    }

    void SyncModified() override
    {
        CurrentOperation = 2;
        SetStatus(1, QStringLiteral("Synchronising Updated ") + itemType() + QStringLiteral("s"));
        std::vector<R> records;
        if (Status s = context().file<R>().read(records, m_fields.order, {},
                                                !Filter::isBlank(entryIdName()) && changedSince());
            !s) {
            fileFailed(s);
            return;
        }
        for (R& r : records) {
            if (writesRefused())
                return;
            const int action = GetSyncAction(r, 2);
            if (action == 3) {
                SetStatus(2, QStringLiteral("Deleting ") + RecordDescription(r));
                unpublish(r);
                continue;
            }
            if (action != 2)
                continue;
            const QString id = r.*m_fields.entryId;
            const QString stamp = stampText(r.*m_fields.modifiedDate, r.*m_fields.modifiedTime);
            const Mark mark = markOf(id);
            // Its item holds these values: a later change there comes to it.
            const bool held =
                agreed(mark, stamp) || !changedHere(r.*m_fields.modifiedDate, r.*m_fields.modifiedTime);
            if (held && !forced())
                continue;
            if (const Unreadable* u = unreadableAt(id)) {
                if (!held)
                    keepUnsent(r, m_fields.modifiedDate, m_fields.modifiedTime,
                               readAgain<R>(m_fields.order, r.*m_fields.code), RecordDescription(r), u->why);
                continue;
            }
            SetStatus(2, QStringLiteral("Updating ") + RecordDescription(r));
            const auto again = readAgain<R>(m_fields.order, r.*m_fields.code);
            const int failed = failures();
            const int found = GetItem(id);
            if (failures() != failed) {
                // Its item could not be read: the change waits, named, for a later run.
                keepUnread(r, m_fields.modifiedDate, m_fields.modifiedTime, again, RecordDescription(r), failed);
                continue;
            }
            if (found == 0 && !sends(held))
                continue;
            const Update step = itemForUpdate(found, id, mark, stamp, RecordDescription(r));
            if (step == Update::Stop)
                return;
            if (step == Update::Skip
                || (step == Update::NewAddress
                    && !takeNewAddress(r, m_fields.modifiedDate, m_fields.modifiedTime, again, id,
                                       RecordDescription(r)))) {
                holdChange(r, m_fields.modifiedDate, m_fields.modifiedTime, again, failed);
                continue;
            }
            const auto setValues = [&] {
                SetOutlookValues(r);
                return true;
            };
            if (step != Update::Send) {
                if (saveNewItem(r, m_fields.modifiedDate, m_fields.modifiedTime, again, setValues, RecordDescription(r))
                    != 0) {
                    tellNewNotSaved(RecordDescription(r));
                    // The record keeps its link and its item is made there by a later run.
                    holdNew(r, m_fields.modifiedDate, m_fields.modifiedTime, again, failed);
                    continue;
                }
            } else if (const int sent = sendValues(RecordDescription(r), setValues); sent != 0) {
                if (sent > 0)
                    holdChange(r, m_fields.modifiedDate, m_fields.modifiedTime, again, failed);
                continue;
            }
            r.*m_fields.entryId = GetProperty(QStringLiteral("EntryID"));
            storeEntryId(r, failed);
        }
    }

    void SyncModifiedOutlook() override
    {
        forEachStoreChange(false, [this](const QString& id) {
            std::optional<R> found;
            if (Status s = LocateRecordByEntryId(id, found); !s) {
                fileFailed(s);
                return;
            }
            // Written by this run, the program's values are already on both
            // sides; a change not sent is kept for the next run.
            if (found
                && (sentByThisRun(id)
                    || ((*found).*m_fields.modifiedDate == CurrentSyncDate
                        && (*found).*m_fields.modifiedTime == CurrentSyncTime)
                    || changeUnsent((*found).*m_fields.modifiedDate, (*found).*m_fields.modifiedTime, id)))
                return;
            if (!allowed(found ? rights().change : rights().create, found ? "change" : "add", ItemDescription()))
                return;
            SetStatus(2, (found ? QStringLiteral("Updating ") : QStringLiteral("Creating ")) + ItemDescription());
            report(storeItem(std::move(found), id));
        });
    }

    void SyncNew() override
    {
        CurrentOperation = 1;
        SetStatus(1, QStringLiteral("Synchronising New ") + itemType() + QStringLiteral("s"));
        std::vector<R> records;
        if (Status s =
                context().file<R>().read(records, m_fields.order, {}, Filter::isBlank(entryIdName()) && candidates());
            !s) {
            fileFailed(s);
            return;
        }
        for (R& r : records) {
            if (writesRefused())
                return;
            if (GetSyncAction(r, 1) != 1)
                continue;
            SetStatus(2, QStringLiteral("Creating ") + RecordDescription(r));
            const int failed = failures();
            if (CreateItem() != 0) {
                // Still without an item, the record is made by a later run.
                tellNotCreated(RecordDescription(r));
                madeGoodSince(failed);
                continue;
            }
            // The record holds the item's address before the item is sent.
            const auto again = readAgain<R>(m_fields.order, r.*m_fields.code);
            if (!reserveCurrent(r, m_fields.modifiedDate, m_fields.modifiedTime, again))
                continue;
            // Refused: the record keeps its link and its item is made there by a later run.
            if (saveNewItem(
                    r, m_fields.modifiedDate, m_fields.modifiedTime, again,
                    [&] {
                        SetOutlookValues(r);
                        return true;
                    },
                    RecordDescription(r))
                != 0) {
                tellNewNotSaved(RecordDescription(r));
                holdNew(r, m_fields.modifiedDate, m_fields.modifiedTime, again, failed);
                continue;
            }
            r.*m_fields.entryId = GetProperty(QStringLiteral("EntryID"));
            storeEntryId(r, failed);
        }
    }

private:
    // The entry id of the item just sent, stored even on a record a user
    // saved meanwhile (else the item would be made again next run), stamped
    // as agreed: the record holds its item's values, no change made in Zarn
    // for any station. The item of a record deleted meanwhile goes again,
    // still the current item, or is left to a later run.
    void storeEntryId(const R& r, int failed)
    {
        bool gone = false;
        const Status s = storeLink(context(), r, agreedStamp(m_fields.modifiedDate, m_fields.modifiedTime),
                                   readAgain<R>(m_fields.order, r.*m_fields.code), gone);
        report(s);
        noteSent(r.*m_fields.entryId);
        if (s && gone) {
            if (DeleteItem() != 0) {
                noteRefusedDeletion(RecordDescription(r));
                deleteLater(r.*m_fields.entryId, 0, failed);
            }
        } else if (s) {
            SetItemStamp(r.*m_fields.entryId, agreedStampText()); // a record saved meanwhile keeps its own
        }
    }

    // Deletes the item of a record that no longer takes part; the record
    // forgets it once the item is gone, not while the server cannot say.
    void unpublish(R& r)
    {
        const auto again = readAgain<R>(m_fields.order, r.*m_fields.code);
        const int failed = failures();
        const int found = GetItem(r.*m_fields.entryId);
        if (failures() != failed) {
            keepUnread(r, m_fields.modifiedDate, m_fields.modifiedTime, again,
                       RecordDescription(r) + QStringLiteral(" (no longer published)"), failed);
            return;
        }
        if (found == 0 && DeleteItem() != 0) {
            noteRefusedDeletion(RecordDescription(r), false);
            holdChange(r, m_fields.modifiedDate, m_fields.modifiedTime, again, failed);
            return;
        }
        r.*m_fields.entryId = QString();
        report(SaveRecord(r));
    }

    // Deletes the record of an item deleted on the store, with the deletion
    // row its delete wrote (the item is gone already). A record the data
    // file keeps (one still in use) forgets the item and is sent again.
    void removeRecord(R& r, const QString& id)
    {
        WriteTransaction tx(context());
        Status s = tx.status();
        if (s)
            s = context().template relate<R>().remove(r);
        if (s)
            s = removeEchoes(id);
        if (s)
            s = tx.commit();
        if (s)
            return;
        tx.rollback();
        if (s.code == Status::Code::Changed)
            return;
        fileFailed(s);
        if (s.code == Status::Code::Restricted && !writesRefused()) {
            r.*m_fields.entryId = QString();
            report(SaveRecord(r));
        }
    }

    // The store's values for the current item, written in one transaction.
    Status storeItem(std::optional<R> found, const QString& id)
    {
        R r = found ? *found : context().template file<R>().prime();
        // Everything is read and asked before the data file is locked.
        GetOutlookValues(r);
        if (found)
            keepUnchanged(*found, r);
        if (found && sameMapped(*found, r)) {
            // They agree as of the record's own stamp: the item's version now
            // is the one a later change on the server is judged against.
            SetItemStamp(id, stampText((*found).*m_fields.modifiedDate, (*found).*m_fields.modifiedTime));
            return Status::ok();
        }
        WriteTransaction tx(context());
        if (!tx)
            return tx.status();
        Status s = storeExtras(r);
        if (s) {
            // Received, the record holds its item's values: no station takes it
            // for a change made in Zarn, whether or not this run completes.
            StampsSuppressed quiet(context());
            std::tie(r.*m_fields.modifiedDate, r.*m_fields.modifiedTime) = agreedStampValue();
            if (!found) {
                r.*m_fields.entryId = id.trimmed();
                s = context().template file<R>().insert(r);
            } else {
                s = context().template file<R>().update(r);
            }
        }
        if (s)
            s = tx.commit();
        if (!s)
            tx.rollback();
        else
            SetItemStamp(id, agreedStampText()); // the record holds the item's values as of this run
        return s;
    }

    QString linkedName(const QString& entryId) override
    {
        std::optional<R> found;
        return LocateRecordByEntryId(entryId, found) && found ? RecordDescription(*found) : QString();
    }

    Status countLinked(const QStringList& ids, int64_t& among, int64_t& all) override
    {
        std::vector<FieldValue> values(ids.begin(), ids.end());
        auto& file = context().template file<R>();
        if (Status s = file.count(all, !Filter::isBlank(entryIdName())); !s)
            return s;
        return file.count(among, Filter::in(entryIdName(), std::move(values)));
    }

    Fields m_fields;
};

} // namespace zarn
