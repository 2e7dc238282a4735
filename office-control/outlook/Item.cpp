/*
 * Holds one object of the store in the form its kind needs: the raw bytes of an e-mail, the
 * unfolded lines of a contact's card, or a libical tree for an appointment, task or note. Reads go
 * to that form. setProperty() and edit() change it at once through apply() and also record the
 * write, so rebase() can parse a newer server copy and make every recorded write again in order.
 * saved() makes the current text the new base and drops the record. data() writes the form back
 * out, cleaning stray control bytes and keeping commas inside CATEGORIES names, and m_revision
 * rises on every applied write and every rebase.
 */
#include "office-control/outlook/Item.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <libical/ical.h>

#include "office-control/outlook/LineBreaks.h"
#include "office-control/outlook/Recurrence.h"
#include "office-control/outlook/VCard.h"
#include "platform/Characters.h"

namespace zarn::office::outlook {

namespace {

// A name libical does not know gives ICAL_NO_PROPERTY, which property() answers as absent and
// apply() ignores.
icalproperty_kind icalKind(const QByteArray& name)
{
    return icalproperty_string_to_kind(name.constData());
}

// libical writes a comma inside a CATEGORIES value as it is, where a comma
// separates names: "Smith, Jones" would come back as two. Such a comma is
// written as this stand-in and escaped in the text afterwards.
constexpr char16_t kCommaStandIn = u'\uE000';

using Originals = std::vector<std::pair<icalvalue*, QByteArray>>;

// Puts kCommaStandIn in place of each comma of every CATEGORIES text value in c and, by recursion,
// in every nested component, recording each value with its original bytes so data() can put them
// back. A value that already holds kCommaStandIn is left alone, since its own character could not
// later be told from a replaced comma.
void standInCommas(icalcomponent* c, Originals& originals)
{
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_CATEGORIES_PROPERTY)) {
        icalvalue* v = icalproperty_get_value(p);
        if (!v || icalvalue_isa(v) != ICAL_TEXT_VALUE || !icalvalue_get_text(v))
            continue;
        const QByteArray text(icalvalue_get_text(v));
        const QString name = QString::fromUtf8(text);
        if (!name.contains(QLatin1Char(',')) || name.contains(QChar(kCommaStandIn)))
            continue;
        originals.emplace_back(v, text);
        icalvalue_set_text(v, QString(name).replace(QLatin1Char(','), QChar(kCommaStandIn)).toUtf8().constData());
    }
    for (icalcomponent* sub = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); sub;
         sub = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        standInCommas(sub, originals);
}

} // namespace

QByteArray componentName(Kind kind)
{
    switch (kind) {
    case Kind::Appointment: return "VEVENT";
    case Kind::Task: return "VTODO";
    case Kind::Note: return "VJOURNAL";
    default: return {};
    }
}

QString kindWord(Kind kind)
{
    switch (kind) {
    case Kind::Appointment: return QStringLiteral("Appointment");
    case Kind::Contact: return QStringLiteral("Contact");
    case Kind::Note: return QStringLiteral("Note");
    case Kind::Task: return QStringLiteral("Task");
    case Kind::Email: return QStringLiteral("Email");
    }
    return {};
}

// Parsing goes through rebase(), so it lives in one place; with no writes recorded nothing is
// replayed, and m_revision goes from 0 to 1.
Item::Item(Kind kind, QString href, QByteArray etag, QByteArray data, bool isNew)
    : m_kind(kind), m_href(std::move(href)), m_etag(std::move(etag)), m_isNew(isNew)
{
    rebase(m_etag, data);
    m_writes.clear();
}

Item::~Item()
{
    if (m_ical)
        icalcomponent_free(m_ical);
}

// A contact gets a vCard 3.0 with the escaped UID and empty FN and N. Any other kind gets a
// VCALENDAR around its component with the UID's raw UTF-8 and a UTC DTSTAMP, and an appointment
// also gets DTSTART and DTEND.
QByteArray Item::blank(Kind kind, const QString& uid)
{
    if (kind == Kind::Contact)
        return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + vcard::escape(uid) + "\r\nFN:\r\nN:;;;;\r\nEND:VCARD\r\n";
    const icaltimetype now = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    const QByteArray stamp = QByteArray(icaltime_as_ical_string(now));
    QByteArray body = "UID:" + uid.toUtf8() + "\r\nDTSTAMP:" + stamp + "\r\n";
    if (kind == Kind::Appointment) {
        // A new appointment starts at the next half hour and lasts half an hour.
        icaltimetype start = icaltime_current_time_with_zone(nullptr);
        start.second = 0;
        // Example: at 10:17 the minute becomes 30, giving 10:30 to 11:00; at 10:45 it becomes 60,
        // which normalising carries into 11:00, giving 11:00 to 11:30.
        start.minute = start.minute < 30 ? 30 : 60;
        start = icaltime_normalize(start);
        icaltimetype end = start;
        end.minute += 30;
        end = icaltime_normalize(end);
        body += "DTSTART:" + QByteArray(icaltime_as_ical_string(start))
                + "\r\nDTEND:" + QByteArray(icaltime_as_ical_string(end)) + "\r\n";
    }
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Zarn//Zarn Office//EN\r\nBEGIN:" + componentName(kind) + "\r\n"
           + body + "END:" + componentName(kind) + "\r\nEND:VCALENDAR\r\n";
}

// The text just sent becomes the base and the recorded writes are dropped, since the server now
// holds them, so a later rebase replays nothing; the parsed form and m_revision stay as they are.
void Item::saved(const QByteArray& etag)
{
    m_etag = etag;
    m_isNew = false;
    m_read = data();
    m_writes.clear();
}

// The old parsed form is freed and the new data parsed by kind before the writes are replayed in
// the order they were made, so later writes still win. A calendar text that does not parse leaves
// m_ical null, and property writes then find no component.
void Item::rebase(const QByteArray& etag, const QByteArray& data)
{
    ++m_revision;
    m_etag = etag;
    m_read = data;
    if (m_ical) {
        icalcomponent_free(m_ical);
        m_ical = nullptr;
    }
    m_lines.clear();
    m_raw.clear();
    if (m_kind == Kind::Email)
        m_raw = data;
    else if (m_kind == Kind::Contact)
        m_lines = vcard::unfold(data);
    else // read as it is sent: libical stops at a NUL and drops a form feed
        m_ical = icalparser_parse_string(setAsideUnheldRules(withoutStrayControlBytes(data)).constData());
    for (const Write& w : m_writes)
        apply(w);
}

// The libical tree is changed for the length of this call when CATEGORIES values hold commas, and
// put back before returning.
QByteArray Item::data() const
{
    if (m_kind == Kind::Email)
        return m_raw;
    if (m_kind == Kind::Contact) {
        // What another program left in a line goes as the card's own texts do.
        QList<QByteArray> lines = m_lines;
        for (QByteArray& l : lines)
            l = withoutStrayControlBytes(std::move(l));
        return vcard::fold(lines);
    }
    if (!m_ical)
        return {};
    const auto written = [this] {
        char* text = icalcomponent_as_ical_string_r(m_ical);
        QByteArray out(text ? text : "");
        free(text);
        return withoutStrayControlBytes(std::move(out));
    };
    Originals originals;
    standInCommas(m_ical, originals);
    if (originals.empty())
        return written();
    QByteArray out = written();
    // The original texts go back into the tree before anything is returned, so the item keeps its
    // values for later reads and writes.
    for (const auto& [value, original] : originals)
        icalvalue_set_text(value, original.constData());
    const QByteArray standIn = QString(QChar(kCommaStandIn)).toUtf8();
    // The stand-in held by the item itself elsewhere: written as libical writes it.
    const QByteArray plain = written();
    return plain.contains(standIn) ? plain : out.replace(standIn, "\\,");
}

// The root itself when the object is a bare component of the kind; otherwise the first child of
// the kind without RECURRENCE-ID, so an override of one occurrence is passed over. Null when there
// is no tree or no such child.
icalcomponent* Item::main() const
{
    if (!m_ical)
        return nullptr;
    const icalcomponent_kind want = icalcomponent_string_to_kind(componentName(m_kind).constData());
    if (icalcomponent_isa(m_ical) == want)
        return m_ical;
    for (icalcomponent* c = icalcomponent_get_first_component(m_ical, want); c;
         c = icalcomponent_get_next_component(m_ical, want))
        if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            return c;
    return nullptr;
}

bool Item::ofKind() const
{
    if (m_kind == Kind::Email)
        return !m_raw.isEmpty();
    if (m_kind == Kind::Contact) {
        if (!parsed())
            return false;
        for (const QByteArray& l : m_lines) {
            // Every item of a walk is checked: names are compared in place, without copies.
            const QByteArrayView name = vcard::nameIn(l);
            const auto is = [&](const char* n) { return name.compare(n, Qt::CaseInsensitive) == 0; };
            // A group of contacts (a distribution list) is not a contact.
            if ((is("KIND") || is("X-ADDRESSBOOKSERVER-KIND"))
                && l.mid(vcard::valueOffset(l)).trimmed().toLower() == "group")
                return false;
        }
        return true;
    }
    return main() != nullptr;
}

// A card is parsed when any line is BEGIN with the value VCARD, ignoring case; a calendar item
// when libical's root is a VCALENDAR or a bare VEVENT, VTODO or VJOURNAL. A VTODO among
// appointments is parsed but not of the kind.
bool Item::parsed() const
{
    if (m_kind == Kind::Email)
        return true;
    if (m_kind == Kind::Contact)
        return std::any_of(m_lines.begin(), m_lines.end(), [](const QByteArray& l) {
            return vcard::nameIn(l).compare("BEGIN", Qt::CaseInsensitive) == 0
                   && l.mid(vcard::valueOffset(l)).trimmed().toUpper() == "VCARD";
        });
    if (!m_ical)
        return false;
    switch (icalcomponent_isa(m_ical)) {
    case ICAL_VCALENDAR_COMPONENT:
    case ICAL_VEVENT_COMPONENT:
    case ICAL_VTODO_COMPONENT:
    case ICAL_VJOURNAL_COMPONENT: return true;
    default: return false;
    }
}

QString Item::uid() const
{
    return property("UID");
}

// Times are compared as libical's iCalendar text; a missing component or property gives
// "99999999T999999", which sorts after those texts. Notes and contacts sort by case-folded text,
// and e-mails all share an empty key.
QByteArray Item::sortKey() const
{
    auto timeKey = [this](icalproperty_kind k) -> QByteArray {
        icalcomponent* c = main();
        icalproperty* p = c ? icalcomponent_get_first_property(c, k) : nullptr;
        if (!p)
            return "99999999T999999";
        const icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(p));
        return QByteArray(icaltime_as_ical_string(t));
    };
    switch (m_kind) {
    case Kind::Appointment: return timeKey(ICAL_DTSTART_PROPERTY);
    case Kind::Task: return timeKey(ICAL_DUE_PROPERTY);
    case Kind::Note: return property("SUMMARY").toCaseFolded().toUtf8();
    case Kind::Contact: return property("FN").toCaseFolded().toUtf8();
    case Kind::Email: return {};
    }
    return {};
}

// Only the first matching card line, or the first property of the kind on the main component, is
// read; a text value comes through libical's text getter, any other through its string form.
QString Item::property(const QByteArray& name) const
{
    if (m_kind == Kind::Contact) {
        const QByteArray want = name.toUpper();
        for (const QByteArray& l : m_lines)
            if (vcard::nameOf(l) == want)
                return vcard::unescape(l.mid(vcard::valueOffset(l)));
        return {};
    }
    icalcomponent* c = main();
    const icalproperty_kind k = icalKind(name);
    icalproperty* p = c && k != ICAL_NO_PROPERTY ? icalcomponent_get_first_property(c, k) : nullptr;
    if (!p)
        return {};
    icalvalue* v = icalproperty_get_value(p);
    if (v && icalvalue_isa(v) == ICAL_TEXT_VALUE)
        return QString::fromUtf8(icalvalue_get_text(v));
    return QString::fromUtf8(icalproperty_get_value_as_string(p));
}

void Item::setProperty(const QByteArray& name, const QString& value)
{
    Write w{name.toUpper(), value, {}};
    apply(w);
    m_writes.push_back(std::move(w));
}

// The change runs now and again after every rebase until a save, so it has to work from whatever
// content the item has when it runs.
void Item::edit(std::function<void(Item&)> change)
{
    Write w{{}, {}, std::move(change)};
    apply(w);
    m_writes.push_back(std::move(w));
}

// Every application, first or replayed, raises m_revision. A property write touches only the first
// line or property of that name.
void Item::apply(const Write& w)
{
    ++m_revision;
    if (w.change) {
        w.change(*this);
        return;
    }
    if (m_kind == Kind::Contact) {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (vcard::nameOf(m_lines[i]) != w.name)
                continue;
            if (w.value.isEmpty())
                m_lines.removeAt(i);
            else if (vcard::hasValue(m_lines[i]))
                m_lines[i] = m_lines[i].left(vcard::valueOffset(m_lines[i])) + vcard::escape(w.value);
            else // a line cut before its value: its head cannot be trusted either
                m_lines[i] = w.name + ':' + vcard::escape(w.value);
            return;
        }
        if (w.value.isEmpty())
            return;
        // A new line goes before the last END line so it stays inside the card; with no END line
        // it goes last, and with no lines end is 0.
        qsizetype end = m_lines.size();
        for (qsizetype i = m_lines.size() - 1; i >= 0; --i)
            if (vcard::nameOf(m_lines[i]) == "END") {
                end = i;
                break;
            }
        m_lines.insert(end, w.name + ':' + vcard::escape(w.value));
        return;
    }
    icalcomponent* c = main();
    const icalproperty_kind k = icalKind(w.name);
    if (!c || k == ICAL_NO_PROPERTY)
        return;
    icalproperty* p = icalcomponent_get_first_property(c, k);
    if (w.value.isEmpty()) {
        if (p) {
            icalcomponent_remove_property(c, p);
            icalproperty_free(p);
        }
        return;
    }
    // libical drops a CR in a text: every break goes as a newline, so no words are joined.
    const icalvalue_kind vk = icalproperty_kind_to_value_kind(k);
    // Text values keep only LF breaks, CR and CR LF becoming LF; other values only lose stray
    // controls before libical parses them.
    const QByteArray text =
        (vk == ICAL_TEXT_VALUE ? storedText(w.value).text : zarn::withoutStrayControls(w.value)).toUtf8();
    icalvalue* v =
        vk == ICAL_TEXT_VALUE ? icalvalue_new_text(text.constData()) : icalvalue_new_from_string(vk, text.constData());
    // An unparseable value leaves the item untouched; the property is created only after this
    // check, so no empty property is added.
    if (!v)
        return;
    if (!p) {
        p = icalproperty_new(k);
        icalcomponent_add_property(c, p);
    }
    icalproperty_set_value(p, v);
}

} // namespace zarn::office::outlook
