#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

// One item of the store as the control holds it: the object as the server
// sent it (an iCalendar object or a vCard), with the writes made on it since
// it was read. A write patches one property and leaves everything else as it
// was, so what other programs put into an item survives; the writes are kept
// so that they can be made again on a newer copy when the server refuses a
// save because someone changed the item meanwhile.

struct icalcomponent_impl;
typedef struct icalcomponent_impl icalcomponent;

namespace zarn::office::outlook {

enum class Kind { Appointment, Contact, Note, Task, Email };

// "VEVENT", "VTODO", "VJOURNAL"; empty for a contact or an e-mail.
QByteArray componentName(Kind kind);
// The word of the kind as the callers pass it ("Appointment" ...).
QString kindWord(Kind kind);

class Item {
public:
    Item(Kind kind, QString href, QByteArray etag, QByteArray data, bool isNew);
    ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // A new object of the kind with this UID and nothing else.
    static QByteArray blank(Kind kind, const QString& uid);

    Kind kind() const { return m_kind; }
    const QString& href() const { return m_href; }
    const QByteArray& etag() const { return m_etag; }
    bool isNew() const { return m_isNew; }
    void saved(const QByteArray& etag);
    // The object as it would be sent now.
    QByteArray data() const;
    // The object as the server last gave it (or as last saved), without the
    // writes made on it since.
    const QByteArray& asRead() const { return m_read; }

    // True when the object is of the item's kind: an event among appointments,
    // a person's card among contacts (not a group).
    bool ofKind() const;
    // False when the data is no iCalendar object (or no vCard) at all, of
    // whatever kind: the item cannot be read.
    bool parsed() const;
    QString uid() const;
    // What the kind's list is sorted by.
    QByteArray sortKey() const;

    // A property of the main component (the series, not an override) by its
    // iCalendar or vCard name; empty when absent.
    QString property(const QByteArray& name) const;
    // Sets (or, with an empty value, removes) a property and records the write.
    void setProperty(const QByteArray& name, const QString& value);
    bool hasWrites() const { return !m_writes.empty(); }
    // The unfolded content lines of a contact's card; changed only inside edit().
    const QList<QByteArray>& cardLines() const { return m_lines; }
    QList<QByteArray>& cardLines() { return m_lines; }
    // Takes a newer copy from the server and makes the recorded writes again on it.
    void rebase(const QByteArray& etag, const QByteArray& data);

    // The VCALENDAR of a calendar item and its main component; null for others.
    icalcomponent* calendar() const { return m_ical; }
    icalcomponent* mainComponent() const { return main(); }
    // A write beyond one property (a recurrence, an occurrence), recorded like
    // setProperty so that it is made again on a newer copy.
    void edit(std::function<void(Item&)> change);
    // Counts the changes of the object (writes, a newer copy): what is worked
    // out from it may be kept while this stays the same.
    quint64 revision() const { return m_revision; }

private:
    struct Write {
        QByteArray name;
        QString value;
        std::function<void(Item&)> change;
    };
    void apply(const Write& w);
    icalcomponent* main() const;

    Kind m_kind;
    QString m_href;
    QByteArray m_etag;
    bool m_isNew;
    icalcomponent* m_ical = nullptr; // the VCALENDAR of a calendar item
    QList<QByteArray> m_lines;       // the unfolded lines of a card
    QByteArray m_raw;                // an e-mail, as the server holds it
    QByteArray m_read;               // the object the writes are made on
    std::vector<Write> m_writes;
    quint64 m_revision = 0;
};

} // namespace zarn::office::outlook
