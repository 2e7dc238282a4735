#include "diary/sync/RecordSync.h"

#include <chrono>
#include <thread>
#include <tuple>
#include <utility>

#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>

#include "dictionary/WriteCheck.h"
#include "dictionary/tables/TableLastChanged.h"
#include "platform/DateTime.h"

namespace zarn {

RecordSyncBase::RecordSyncBase(ThreadContext& ctx, automation::Object& control, QString itemType, QString stampName)
    : OutlookSyncClass(ctx, control, std::move(itemType)), m_stampName(std::move(stampName))
{}

Status RecordSyncBase::Init()
{
    const std::optional<ChangeStamp> stamp = GetTableLastChanged(context(), m_stampName);
    if (!stamp)
        return Status::fail(Status::Code::IoError, QStringLiteral("Synchronise"),
                            QStringLiteral("The last synchronisation could not be read."));
    PreviousSyncDate = stamp->date < 0 ? 0 : stamp->date;
    PreviousSyncTime = stamp->time < 0 ? 0 : stamp->time;
    return Status::ok();
}

void RecordSyncBase::SetStatus(int line, const QString& text)
{
    if (m_status)
        m_status(line, text);
}

int RecordSyncBase::ConfirmFirstSync()
{
    if (m_forced || (PreviousSyncDate != 0 && PreviousSyncTime != 0))
        return 0;
    const QString kind = itemType();
    QString text = QStringLiteral("It appears that this is the first time you have synchronised ") + kind
                   + QStringLiteral("s.||This may take quite a while (more than 10 minutes depending on how much data "
                                    "you have)|as it will need go through every ")
                   + kind
                   + QStringLiteral(" in both Outlook and ZARN.||Also due to the nature of the synchronisation, if you "
                                    "already have ")
                   + kind
                   + QStringLiteral("s in both Outlook and ZARN|then those items may get duplicated as part of the "
                                    "synchronisation.||If you are unsure whether you should proceed, click \"No\" and "
                                    "contact ZARN");
    const QString phone = m_supportTelephone.trimmed();
    if (!phone.isEmpty())
        text += QStringLiteral(" on ") + phone;
    text += QStringLiteral(".||Do you want to synchronise?");
    return ask(QStringLiteral("Synchronise ") + kind + QStringLiteral("s"), text, Icon::Question,
               Button::Yes | Button::No, Button::No)
                   == Button::Yes
               ? 0
               : 5;
}

int RecordSyncBase::Resynchronise()
{
    // The last completed run's stamp stays what either side's changes are
    // judged by: only what is read, and what is sent again, differ.
    m_forced = true;
    const int result = Synchronise(false);
    m_forced = false;
    return result;
}

bool RecordSyncBase::waitsForClock(int32_t date, int32_t time, int32_t clockDate, int32_t clockTime)
{
    // Hundredths: the wait lasts at most 50 ms.
    constexpr int64_t kMostAhead = 5;
    const int64_t ahead = (int64_t(date) - clockDate) * 8640000 + (int64_t(time) - clockTime);
    return ahead >= 0 && ahead <= kMostAhead;
}

int RecordSyncBase::Synchronise(bool hidden)
{
    m_hidden = hidden;
    std::tie(CurrentSyncDate, CurrentSyncTime) =
        m_clock ? m_clock() : std::pair<int32_t, int32_t>{DateTime::today(), DateTime::clockNow()};
    // A run starts after the last completed one, even within its hundredth
    // of a second: what it stamps with its start is then read again by the
    // next run should this one not complete.
    if (CurrentSyncDate == PreviousSyncDate && CurrentSyncTime <= PreviousSyncTime) {
        if (PreviousSyncTime < 8640000) {
            CurrentSyncTime = PreviousSyncTime + 1;
        } else {
            CurrentSyncDate = PreviousSyncDate + 1;
            CurrentSyncTime = 1;
        }
    }
    // A record saved within the run's own hundredth, after the run read it,
    // would pass for one the run saw and never be sent: the reads begin once
    // the clock has left that hundredth. A clock behind the stamp by more
    // than that (set back, or another computer's ahead) is not waited for.
    if (!m_clock && waitsForClock(CurrentSyncDate, CurrentSyncTime, DateTime::today(), DateTime::clockNow())) {
        QElapsedTimer waited;
        waited.start();
        while (std::pair{DateTime::today(), DateTime::clockNow()} <= std::pair{CurrentSyncDate, CurrentSyncTime}
               && waited.elapsed() < 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const QString kind = itemType();
    SetStatus(1, QStringLiteral("Synchronising ") + kind + QStringLiteral("s"));
    SetStatus(1, QStringLiteral("Connecting to Outlook"));
    SetStatus(1, QStringLiteral("Starting Outlook"));
    if (StartOutlook() != 0) {
        showMessage(QStringLiteral("Synchronise"),
                    QStringLiteral("ZARN was unable to connect to Outlook.||") + GetLastErrorDescription()
                        + QStringLiteral(
                            "||Try to synchronise again. If this problem persists please contact support."),
                    Icon::Exclamation);
        SetStatus(1, QStringLiteral("Disconnecting from Outlook"));
        return 5;
    }
    SetStatus(1, QStringLiteral("Beginning Synchronisation"));
    resetFailures();
    resetNotes();
    m_fileFailures = 0;
    m_heldBack = 0;
    m_writesRefused = false;
    m_sent.clear();
    if (ConfirmFirstSync() == 0) {
        // A pass the write check refused ends the run: the rest would meet it too.
        if (!DontSyncDeleted)
            SyncDeleted();
        if (!DontSyncDeletedOutlook && !writesRefused())
            SyncDeletedOutlook();
        if (!DontSyncModified && !writesRefused())
            SyncModified();
        if (!DontSyncModifiedOutlook && !writesRefused())
            SyncModifiedOutlook();
        if (!DontSyncNew && !writesRefused())
            SyncNew();
        SetStatus(1, QStringLiteral("Finalising Synchronisation"));
        // The stamp is the run's start: whatever changed after it, here or
        // on the server, is read by the next run. A run the server or the
        // data file broke off, or the user stopped, keeps the previous
        // stamp, so the next one reads the same changes.
        tellDropped();
        tellShortened();
        tellRefused();
        // An item not read holds back only itself: the store lists it again
        // until it is read, so the stamp moves on and every other change,
        // this station's receipts among them, counts as taken.
        tellUnreadable();
        if (failures() == 0 && m_fileFailures == 0 && m_heldBack == 0) {
            if (Status s = SetTableLastChanged(context(), m_stampName, CurrentSyncDate, false, CurrentSyncTime, false);
                !s) {
                showFileError(s);
            } else {
                PreviousSyncDate = CurrentSyncDate;
                PreviousSyncTime = CurrentSyncTime;
                // Only now does what this run read count as taken: a run
                // killed or broken off leaves it to be read again. Should the
                // store fail to note it, the next run reads it again.
                call(QStringLiteral("ItemsTaken"), {itemType()});
            }
        }
    }
    SetStatus(1, QStringLiteral("Stopping Outlook"));
    StopOutlook();
    SetStatus(1, QStringLiteral("Disconnecting from Outlook"));
    return 0;
}

QString RecordSyncBase::timeWindow() const
{
    if (PreviousSyncDate <= 0)
        return {};
    const QDateTime t(DateTime::toQDate(PreviousSyncDate), DateTime::toQTime(PreviousSyncTime));
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Filter RecordSyncBase::changedSince(const QString& dateField, const QString& timeField) const
{
    if (m_forced)
        return {};
    return Filter::gt(dateField, PreviousSyncDate)
           || (Filter::eq(dateField, PreviousSyncDate) && Filter::gt(timeField, PreviousSyncTime));
}

bool RecordSyncBase::allowed(bool right, const char* doing, const QString& item)
{
    if (right)
        return true;
    QString name = item;
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    showMessage(QStringLiteral("Synchronise ") + itemType() + QStringLiteral("s"),
                QStringLiteral("You are not allowed to %1 %2, so \"%3\" was not taken from Outlook.")
                    .arg(QString::fromLatin1(doing), recordsWord(), name),
                Icon::Exclamation);
    return false;
}

void RecordSyncBase::removeDeletedItems(const QString& rowType,
                                        const std::function<int(const DeletedOutlookItem&)>& locate,
                                        const std::function<QString()>& describe)
{
    CurrentOperation = 3;
    SetStatus(1, QStringLiteral("Synchronising Deleted ") + itemType() + QStringLiteral("s"));
    auto& rows = context().file<DeletedOutlookItem>();
    std::vector<DeletedOutlookItem> all;
    if (Status s = rows.readAll(all, Filter::eq(QStringLiteral("ItemType"), rowType)); !s) {
        fileFailed(s);
        return;
    }
    for (const DeletedOutlookItem& row : all) {
        if (writesRefused())
            return;
        if (!describe)
            SetStatus(2, QStringLiteral("Deleting ") + row.OUTLOOKENTRYID.trimmed());
        const int failed = failures();
        const int found = locate(row);
        // The row waits, named, for a later run: the stamp keeps no deletion,
        // so what failed here holds back nothing else.
        if (failures() != failed) {
            madeGoodSince(failed);
            noteNotSent(row.OUTLOOKENTRYID.trimmed() + QStringLiteral(" (deleted in Zarn)"), GetLastErrorDescription());
            continue;
        }
        if (found == 0) {
            if (describe)
                SetStatus(2, QStringLiteral("Deleting ") + describe());
            if (DeleteItem() != 0) {
                noteRefusedDeletion(describe ? describe() : row.OUTLOOKENTRYID);
                madeGoodSince(failed);
                continue;
            }
        }
        if (Status s = rows.remove(row); !s)
            fileFailed(s);
        else if (found == 4)
            SetItemStamp(row.OUTLOOKENTRYID.trimmed(), {}); // the item there was never the record's
    }
}

void RecordSyncBase::forEachStoreChange(bool deleted, const std::function<void(const QString& id)>& take)
{
    CurrentOperation = deleted ? 3 : 2;
    SetStatus(1, (deleted ? QStringLiteral("Synchronising Deleted Outlook ")
                          : QStringLiteral("Synchronising Updated Outlook "))
                     + itemType() + QStringLiteral("s"));
    // A forced run visits every item.
    if (InitItems(deleted, m_forced ? QString() : timeWindow()) != 0 || GetFirstItem() != 0)
        return;
    if (!deleted) {
        // An item whose deletion waits for the server is deleted in Zarn:
        // a change made to it there never brings it back.
        std::vector<DeletedOutlookItem> waiting;
        if (Status s = context().file<DeletedOutlookItem>().readAll(waiting,
                                                                    Filter::eq(QStringLiteral("ItemType"), itemType()));
            !s) {
            fileFailed(s);
            return;
        }
        QSet<QString> deleting;
        for (const DeletedOutlookItem& row : waiting)
            deleting.insert(row.OUTLOOKENTRYID.trimmed());
        do
            if (const QString id = GetProperty(QStringLiteral("EntryID")); !deleting.contains(id.trimmed()))
                take(id);
        while (!writesRefused() && GetNextItem() == 0);
        return;
    }
    QStringList listed;
    do
        listed << GetProperty(QStringLiteral("EntryID"));
    while (GetNextItem() == 0);
    // A record goes only when the server says its item is gone: one it
    // still serves (an answer that left it out) is taken back and stays.
    // One the server would not answer about waits, named, for a later run.
    QStringList gone;
    for (const QString& id : listed) {
        const int failed = failures();
        if (GetItem(id) != 3)
            continue;
        if (failures() == failed)
            gone << id;
        else if (const QString why = GetLastErrorDescription(); keepRemoval(id)) {
            madeGoodSince(failed);
            noteUnread(id, why);
        }
    }
    if (gone.isEmpty() || !removalsConfirmed(gone) || GetFirstItem() != 0)
        return;
    do
        if (const QString id = GetProperty(QStringLiteral("EntryID")); gone.contains(id))
            take(id);
    while (!writesRefused() && GetNextItem() == 0);
}

bool RecordSyncBase::removalsConfirmed(const QStringList& ids)
{
    int64_t among = 0, all = 0;
    if (Status s = countLinked(ids, among, all); !s) {
        fileFailed(s);
        return false;
    }
    // A few, or up to a quarter of them, go without a question.
    if (among <= 5 || among * 4 <= all)
        return true;
    const QString title = QStringLiteral("Synchronise ") + itemType() + QStringLiteral("s");
    const QString what = QStringLiteral("The server no longer holds %1 of the %2 %3 that Zarn has linked to it.")
                             .arg(among)
                             .arg(all)
                             .arg(recordsWord());
    if (!m_hidden
        && ask(title, what + QStringLiteral("||Delete them from Zarn as well?"), Icon::Question,
               Button::Yes | Button::No, Button::No)
               == Button::Yes)
        return true;
    if (m_hidden)
        showMessage(title,
                    what + QStringLiteral("||None of them was deleted. Synchronise from the Outlook menu to decide."),
                    Icon::Exclamation);
    // Kept: the store lists them again, so the next run asks again while
    // the stamp moves on. Should it fail to, the run keeps its stamp.
    for (const QString& id : ids)
        if (!keepRemoval(id)) {
            ++m_heldBack;
            break;
        }
    return false;
}

bool RecordSyncBase::keepRemoval(const QString& id)
{
    return call(QStringLiteral("RemovalKept"), {itemType(), id.trimmed()}).left(10) == QLatin1String("-1");
}

bool RecordSyncBase::changedThere()
{
    return PreviousSyncDate > 0
           && call(QStringLiteral("ChangedSince"), {itemType(), timeWindow()}).left(10) == QLatin1String("-1");
}

bool RecordSyncBase::changedSinceAgreed(const QString& property)
{
    // Without a window only an agreement this station knows answers.
    return call(QStringLiteral("ChangedSince"), {itemType(), QString(), property}).left(10) == QLatin1String("-1");
}

int RecordSyncBase::sendValues(const QString& description, const std::function<bool()>& setValues, bool note)
{
    if (note && changedThere())
        noteDropped(description, timeWindow());
    if (!setValues()) {
        keepDropped(false);
        return -1;
    }
    const int saved = SaveItem();
    keepDropped(saved == 0);
    if (saved != 0)
        noteRefused(description);
    return saved;
}

RecordSyncBase::Update RecordSyncBase::itemForUpdate(int found, const QString& entryId, const Mark& mark,
                                                     const QString& stamp, const QString& description)
{
    if (found == 0) {
        if (!mark.reserved)
            return Update::Send;
        // The save whose answer was lost arrived: the reservation has served.
        SetItemStamp(entryId, mark.stamp);
        return !m_forced && PreviousSyncDate > 0 && mark.stamp == stamp ? Update::Skip : Update::Send;
    }
    if (found == 4)
        return Update::NewAddress; // another program's item keeps the reserved address
    if (found == 3 && mark.reserved)
        return createAt(entryId, description) ? Update::Made : Update::Skip;
    switch (askMissing(description)) {
    case 1: return Update::NewAddress;
    case 2: return Update::Skip;
    default: return Update::Stop;
    }
}

void RecordSyncBase::reserveFailed()
{
    showMessage(QStringLiteral("Synchronise ") + itemType() + QStringLiteral("s"), GetLastErrorDescription(),
                Icon::Exclamation);
    ++m_fileFailures;
}

bool RecordSyncBase::createAt(const QString& entryId, const QString& description)
{
    SetStatus(2, QStringLiteral("Creating ") + description);
    // Saved only where nothing is yet: a save that arrived meanwhile is refused, never made twice.
    if (CreateItem(entryId) == 0)
        return true;
    tellNotCreated(description);
    return false;
}

void RecordSyncBase::tellShortened()
{
    QStringList lines;
    for (const Shortened& s : shortened())
        lines << QStringLiteral("%1: %2 (%3 characters, Zarn shows the first %4)")
                     .arg(s.item, s.field)
                     .arg(s.length)
                     .arg(s.kept);
    tellLines(QStringLiteral("These values on the server are longer than Zarn keeps. Zarn shows them shortened, and "
                             "the server keeps each whole until it is changed in Zarn:"),
              lines, Icon::Information);
}

void RecordSyncBase::tellRefused()
{
    QStringList lines, unanswered, unsent;
    for (const Refused& r : refused())
        (!r.sent ? unsent : r.answered ? lines : unanswered) << QStringLiteral("%1: %2").arg(r.item, r.why);
    tellLines(QStringLiteral("The server refused these changes. Zarn keeps them and sends them again at the next "
                             "synchronisation:"),
              lines, Icon::Exclamation);
    tellLines(QStringLiteral("These changes made in Zarn were not sent, as Zarn could not read their %1s from the "
                             "server. Zarn keeps them and sends them at a later synchronisation:")
                  .arg(itemType().toLower()),
              unsent, Icon::Exclamation);
    // Such a change may have arrived: the next run finds it done, or sends it again.
    tellLines(QStringLiteral("The server's answer to these changes was lost, so whether it took them is not known. "
                             "Zarn keeps them, and the next synchronisation sends again each one the server did "
                             "not take:"),
              unanswered, Icon::Exclamation);
}

bool RecordSyncBase::tellUnreadable()
{
    QStringList lines;
    for (const Unreadable& u : unreadable()) {
        // The record's name where one is linked to it, else the item's subject as last read.
        QString name = linkedName(u.entryId).simplified();
        if (name.isEmpty())
            name = u.subject.simplified();
        lines << QStringLiteral("%1: %2").arg(name.isEmpty() ? u.entryId
                                                             : name + QStringLiteral(" (%1)").arg(u.entryId),
                                              u.why);
    }
    tellLines(QStringLiteral("Zarn could not read these %1s from the server. It left each as it is, here and on "
                             "the server, took every other change, and reads these again at the next "
                             "synchronisation. Should one stay unreadable, open it in the program that last changed "
                             "it and save it again there:")
                  .arg(itemType().toLower()),
              lines, Icon::Exclamation);
    return !lines.isEmpty();
}

void RecordSyncBase::tellLines(const QString& intro, const QStringList& lines, Icon icon)
{
    if (lines.isEmpty())
        return;
    QString text = intro + QLatin1Char('|');
    for (const QString& line : lines)
        text += QLatin1Char('|') + line;
    showMessage(QStringLiteral("Synchronise ") + itemType() + QStringLiteral("s"), text, icon);
}

void RecordSyncBase::tellDropped()
{
    auto cut = [](QString v) {
        v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return v.size() > 60 ? v.left(60) + QStringLiteral("...") : v;
    };
    QStringList lines;
    for (const Dropped& d : dropped())
        lines << QStringLiteral("%1: %2 kept \"%3\", dropped \"%4\"").arg(d.item, d.field, cut(d.kept), cut(d.dropped));
    tellLines(QStringLiteral("These were changed both in Zarn and on the server since the last synchronisation. "
                             "Zarn's values were kept, and the server's dropped:"),
              lines, Icon::Information);
}

Status RecordSyncBase::removeEchoes(const QString& id)
{
    auto& rows = context().file<DeletedOutlookItem>();
    std::vector<DeletedOutlookItem> echoes;
    Status s = rows.readAll(echoes, Filter::eq(QStringLiteral("ItemType"), itemType())
                                        && Filter::eq(QStringLiteral("OUTLOOKENTRYID"), id.trimmed()));
    for (const DeletedOutlookItem& e : echoes)
        if (s)
            s = rows.remove(e);
    return s;
}

void RecordSyncBase::noteRefusedDeletion(const QString& description, bool deleted)
{
    noteRefused(description.trimmed()
                + (deleted ? QStringLiteral(" (deleted in Zarn)") : QStringLiteral(" (no longer published)")));
}

void RecordSyncBase::tellNotCreated(const QString& description)
{
    const QString kind = itemType();
    showMessage(QStringLiteral("Create ") + kind,
                QStringLiteral("ZARN was unable to create the ") + kind + QStringLiteral(" for ") + description
                    + QStringLiteral("||") + GetLastErrorDescription(),
                Icon::Exclamation);
}

void RecordSyncBase::tellNewNotSaved(const QString& description)
{
    if (answerLost())
        noteRefused(description);
    else
        tellNotCreated(description);
}

void RecordSyncBase::fileFailed(const Status& s)
{
    ++m_fileFailures;
    if (!refusedByWriteCheck(s)) {
        showFileError(s);
        return;
    }
    if (std::exchange(m_writesRefused, true))
        return;
    showMessage(s.title,
                s.message + QStringLiteral("||The synchronisation of ") + itemType()
                    + QStringLiteral("s stopped there: nothing more was changed in Zarn or on the server, and a later "
                                     "run takes up the changes this one did not reach."),
                Icon::Exclamation);
}

int RecordSyncBase::askMissing(const QString& description)
{
    const QString kind = itemType();
    const int answer =
        askCustom(QStringLiteral("Update ") + kind,
                  QStringLiteral("ZARN was unable to locate the ") + kind + QStringLiteral(" (") + description
                      + QStringLiteral(") so it has not been updated in Outlook||What do you want to do?||Create "
                                       ":\tCreate a new ")
                      + kind + QStringLiteral(" in Outlook|Skip:\tSkip this ") + kind
                      + QStringLiteral("|Stop:\t Stop synchronising"),
                  Icon::Exclamation, QStringLiteral("Create|Skip|Stop"), 3);
    // Stopped: the changes the pass did not reach are read again next run.
    if (answer != 1 && answer != 2)
        ++m_heldBack;
    return answer;
}

} // namespace zarn
