#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace zarn {

class ThreadContext;
namespace automation {
class Object;
}

// The date of a store answer written dd/mm/yyyy; 0 for a blank or unset
// date (the store writes 1 January 4501 for "none").
int32_t OutlookDateToDate(const QString& text);
// The time of an answer written HH:mm[:ss] (hundredths since midnight plus one); 0 when blank.
int32_t OutlookTimeToTime(const QString& text);
// A date and a time as the store control reads them.
QString outlookDate(int32_t date);
QString outlookTime(int32_t time);

// The calls the synchronisation makes on the store control, by member name
// with text arguments, for one kind of item ("Appointment", "Contact",
// "Task" or "Note"). Results: 0 success, 5 failure or end of a list, 3 (for
// GetItem) an item that does not exist, 4 (for GetItem) an address reserved
// for a new item that another program's item took.
class OutlookSyncClass {
public:
    OutlookSyncClass(ThreadContext& ctx, automation::Object& control, QString itemType);
    virtual ~OutlookSyncClass();

    ThreadContext& context() const { return m_ctx; }
    automation::Object& control() const { return m_control; }
    const QString& itemType() const { return m_itemType; }

    int StartOutlook();
    int StopOutlook();
    int InitItems(bool deleted, const QString& condition);
    int GetFirstItem();
    int GetNextItem();
    virtual int GetItem(const QString& entryId);
    // A new item; with `entryId` (one a new item had before, kept with its
    // record), at that address.
    virtual int CreateItem(const QString& entryId = {});
    // This station's marks on addresses, kept in its store's mirror. A
    // reservation is made for the current new item before its record is
    // linked to it and lasts until a save of it is answered; while it lasts
    // GetItem answers 4 (and counts no failure) for another program's item
    // found at that address.
    bool ReserveItem(const QString& stamp);
    bool ReservedItem(const QString& entryId);
    // The stamp of the item's record as of which the two last agreed (or of
    // its reservation); empty for none. An empty `stamp` forgets it.
    QString ItemStamp(const QString& entryId);
    void SetItemStamp(const QString& entryId, const QString& stamp);
    int SaveItem();
    int DeleteItem();
    int GetCount();

    // Reads a property of a family: "APPOINTMENT", "RECURRANCE", "TASK",
    // "CONTACT", "NOTE" or "EMAIL" (any letter case); another family is
    // reported and reads as blank.
    QString GetItemProperty(const QString& family, const QString& name);
    QString GetProperty(const QString& name) { return GetItemProperty(m_itemType, name); }
    void SetItemProperty(const QString& family, const QString& name, const QString& value);
    void SetProperty(const QString& name, const QString& value) { SetItemProperty(m_itemType, name, value); }
    // Writes a value of a field of `size` characters, unless the item holds a
    // longer value of which the field keeps the start, and the value is that
    // start: the server's whole value then stays as it is.
    void SetFittedProperty(const QString& name, const QString& value, int size);
    // Whether `whole` is longer than a field of `size` characters and `value`
    // is the start of it the field keeps.
    static bool holdsStart(const QString& whole, const QString& value, int size);
    // Whether a save of `value` to a field of `size` characters would leave
    // the item's `there` as it is: the same text in the server's form (or
    // with the lines an earlier save joined), or a longer value `value` is
    // the start of.
    static bool keepsValue(const QString& there, const QString& value, int size);
    // The text as the server keeps it: line breaks as newlines (a vertical
    // tab or form feed among them, other control characters left out), no
    // trailing blanks, nor leading blanks or tabs.
    static QString serverForm(QString text);
    // Puts `record`'s value of each of `texts` back into `read` where the
    // two differ only in the server's form.
    template <class R>
    static void keepServerForms(const R& record, R& read, std::initializer_list<QString R::*> texts)
    {
        for (QString R::*text : texts)
            if (serverForm(read.*text) == serverForm(record.*text))
                read.*text = record.*text;
    }
    // Whether `read` is `record` as an earlier save of an appointment's
    // texts left it: the breaks of a CR alone dropped, the lines joined.
    static bool joinedLines(const QString& read, const QString& record)
    {
        return record.contains(QLatin1Char('\r'))
               && serverForm(read) == serverForm(QString(record).remove(QLatin1Char('\r')));
    }
    // `value` as a field of `size` characters keeps it; a longer value is
    // cut there and noted, as the field `field` of `item`.
    QString fitted(const QString& value, int size, const QString& item, const QString& field);
    // A member of the control by name, answering its text ("-1" for true).
    QString call(const QString& member, const QStringList& args = {});

    int GetLastErrorNumber();
    QString GetLastErrorDescription();

    bool started() const { return m_started; }
    // Calls that failed for another reason than a missing item (a server
    // that cannot be reached, a refused save): a run with any of them is not
    // complete and keeps its last stamp, so that the next run reads the same
    // changes again.
    int failures() const { return m_failures; }
    void resetFailures() { m_failures = 0; }
    // The last failure was made good (a refused save made again elsewhere).
    void failureMadeGood()
    {
        if (m_failures > 0)
            --m_failures;
    }

    // CURRENTOPERATION: 1 creating, 2 updating, 3 deleting.
    uint8_t CurrentOperation = 0;

    // A value of the store's that a save of the program's values wrote over.
    struct Dropped {
        QString item;
        QString field;
        QString kept;
        QString dropped;
    };
    // From here to keepDropped the properties written on the current item
    // note the store's values they replace that changed there after
    // `window` (the store's condition), as those of `item`.
    void noteDropped(const QString& item, const QString& window);
    // Keeps the values noted when `saved`, else forgets them.
    void keepDropped(bool saved);
    // Notes, for keepDropped, one value of the store's that the save about
    // to be made writes over.
    void noteDroppedValue(Dropped d) { m_noted.push_back(std::move(d)); }
    const std::vector<Dropped>& dropped() const { return m_dropped; }

    // A value of the server's longer than the field that shows it.
    struct Shortened {
        QString item;
        QString field;
        qsizetype length = 0;
        int kept = 0;
    };
    const std::vector<Shortened>& shortened() const { return m_shortened; }
    // A write the server refused: the item, the status and what the store
    // said. One whose answer never came is not known to be refused; one
    // whose item could not be read again was not made.
    struct Refused {
        QString item;
        int status = 0;
        QString why;
        bool answered = true;
        bool sent = true;
    };
    // Notes the last failed save or delete, of `item`.
    void noteRefused(const QString& item);
    // Notes a change made in Zarn to `item` that the run did not send, as
    // its item could not be read (`why`).
    void noteNotSent(const QString& item, const QString& why)
    {
        m_refused.push_back(Refused{item.trimmed(), 0, why, true, false});
    }
    // Whether the last failed call's answer never came: the server may have acted on it.
    bool answerLost();
    const std::vector<Refused>& refused() const { return m_refused; }
    // An item the store's lists could not read from the server, so neither
    // took nor counted as gone: its entry id, its subject as last read
    // (empty when never) and why.
    struct Unreadable {
        QString entryId;
        QString subject;
        QString why;
    };
    const std::vector<Unreadable>& unreadable() const { return m_unreadable; }
    // The run's note of the item at `entryId` that its list could not read; null for none.
    const Unreadable* unreadableAt(const QString& entryId) const
    {
        const auto it = std::find_if(m_unreadable.begin(), m_unreadable.end(),
                                     [&](const Unreadable& u) { return u.entryId == entryId.trimmed(); });
        return it == m_unreadable.end() ? nullptr : &*it;
    }
    // Notes an item the run could not read outside the store's lists, with why.
    void noteUnread(const QString& entryId, const QString& why)
    {
        if (!unreadableAt(entryId))
            m_unreadable.push_back(Unreadable{entryId.trimmed(), QString(), why});
    }
    // Forgets the noted values and writes, as a run begins.
    void resetNotes();

private:
    // Takes from the store the items its list could not read.
    void noteUnreadable();

    ThreadContext& m_ctx;
    automation::Object& m_control;
    QString m_itemType;
    bool m_started = false;
    int m_failures = 0;
    std::optional<QString> m_noting; // the item whose replaced values are noted
    QString m_notingWindow;
    std::vector<Dropped> m_noted;
    std::vector<Dropped> m_dropped;
    std::vector<Shortened> m_shortened;
    std::vector<Refused> m_refused;
    std::vector<Unreadable> m_unreadable;
};

} // namespace zarn
