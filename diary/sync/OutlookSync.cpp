#include "diary/sync/OutlookSync.h"

#include <algorithm>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>

#include "platform/Characters.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"
#include "platform/automation/Automation.h"

namespace zarn {

using automation::Value;

int32_t OutlookDateToDate(const QString& text)
{
    const QDate d = QDate::fromString(text.trimmed().left(10), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid() || d.year() >= 4501)
        return 0;
    return DateTime::fromQDate(d);
}

int32_t OutlookTimeToTime(const QString& text)
{
    const QString t = text.trimmed();
    QTime q = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    if (!q.isValid())
        q = QTime::fromString(t, QStringLiteral("HH:mm"));
    return q.isValid() ? DateTime::fromHms(q.hour(), q.minute(), q.second()) : 0;
}

QString outlookDate(int32_t date)
{
    const QDate d = DateTime::toQDate(date);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString outlookTime(int32_t time)
{
    const DateTime::Hms t = DateTime::toHms(time);
    return QStringLiteral("%1:%2").arg(t.hour, 2, 10, QLatin1Char('0')).arg(t.minute, 2, 10, QLatin1Char('0'));
}

OutlookSyncClass::OutlookSyncClass(ThreadContext& ctx, automation::Object& control, QString itemType)
    : m_ctx(ctx), m_control(control), m_itemType(std::move(itemType))
{}

OutlookSyncClass::~OutlookSyncClass() = default;

QString OutlookSyncClass::call(const QString& member, const QStringList& args)
{
    QVarLengthArray<Value, 4> values;
    for (const QString& a : args)
        values.push_back(Value(a));
    return m_control.call(member, std::span<const Value>(values.constData(), size_t(values.size()))).text();
}

namespace {
// The control's error for an address reserved for a new item that another program's item took.
constexpr int kAddressTaken = 1409;
// The control's error for a request whose answer never came.
constexpr int kNoAnswer = 1408;
// The control's error for a write whose item could not be read again: it was not made.
constexpr int kNotReadAgain = 1410;

bool isTrue(const QString& answer)
{
    return answer.left(10) == QLatin1String("-1");
}
} // namespace

int OutlookSyncClass::StartOutlook()
{
    if (m_started)
        return 0;
    if (!isTrue(call(QStringLiteral("StartOutlook"))))
        return 5;
    m_started = true;
    return 0;
}

int OutlookSyncClass::StopOutlook()
{
    if (!m_started)
        return 0;
    if (!isTrue(call(QStringLiteral("StopOutlook"))))
        return 5;
    m_started = false;
    return 0;
}

int OutlookSyncClass::InitItems(bool deleted, const QString& condition)
{
    const QString word = deleted ? QStringLiteral("Deleted ") + m_itemType : m_itemType;
    for (;;) {
        if (isTrue(call(QStringLiteral("InitItems"), {word, condition.trimmed()}))) {
            noteUnreadable();
            return 0;
        }
        // Only a list given up on leaves the run incomplete; one read on a retry is whole.
        if (!askYesNo(QStringLiteral("Init Outlook"),
                      QStringLiteral(
                          "There appears to have been a problem while trying to initiate Outlook.||Would you "
                          "like to try again?"),
                      Icon::Question, Button::Yes)) {
            ++m_failures;
            return 5;
        }
    }
}

void OutlookSyncClass::noteUnreadable()
{
    // Both lists of a run come from one read of the server: each item once.
    for (int n = 1;; ++n) {
        const auto told = [&](const char* what) {
            return call(QStringLiteral("UnreadableItem"), {m_itemType, QString::number(n), QString::fromLatin1(what)});
        };
        const QString id = told("EntryID");
        if (id.isEmpty())
            return;
        if (std::none_of(m_unreadable.begin(), m_unreadable.end(),
                         [&](const Unreadable& u) { return u.entryId == id; }))
            m_unreadable.push_back(Unreadable{id, told("Subject"), told("Why")});
    }
}

int OutlookSyncClass::GetFirstItem()
{
    return isTrue(call(QStringLiteral("GetFirstItem"), {m_itemType})) ? 0 : 5;
}

int OutlookSyncClass::GetNextItem()
{
    return isTrue(call(QStringLiteral("GetNextItem"), {m_itemType})) ? 0 : 5;
}

int OutlookSyncClass::GetItem(const QString& entryId)
{
    if (!isTrue(call(QStringLiteral("GetItem"), {m_itemType, entryId.trimmed()}))) {
        // Only the server's "not found" or "gone" means the item is missing.
        const int error = GetLastErrorNumber();
        if (error == kAddressTaken)
            return 4;
        if (error != 404 && error != 410)
            ++m_failures;
        return 3;
    }
    if (GetProperty(QStringLiteral("Folder")).trimmed().toUpper() == QLatin1String("DELETED ITEMS"))
        return 5;
    return 0;
}

int OutlookSyncClass::CreateItem(const QString& entryId)
{
    QStringList args{m_itemType};
    if (!entryId.trimmed().isEmpty())
        args << entryId.trimmed();
    if (isTrue(call(QStringLiteral("CreateItem"), args)))
        return 0;
    ++m_failures;
    return 5;
}

bool OutlookSyncClass::ReserveItem(const QString& stamp)
{
    return isTrue(call(QStringLiteral("ReserveItem"), {m_itemType, stamp}));
}

bool OutlookSyncClass::ReservedItem(const QString& entryId)
{
    return isTrue(call(QStringLiteral("ReservedItem"), {m_itemType, entryId.trimmed()}));
}

QString OutlookSyncClass::ItemStamp(const QString& entryId)
{
    return call(QStringLiteral("ItemStamp"), {m_itemType, entryId.trimmed()});
}

void OutlookSyncClass::SetItemStamp(const QString& entryId, const QString& stamp)
{
    call(QStringLiteral("SetItemStamp"), {m_itemType, entryId.trimmed(), stamp});
}

int OutlookSyncClass::SaveItem()
{
    if (isTrue(call(QStringLiteral("SaveItem"), {m_itemType})))
        return 0;
    ++m_failures;
    return 5;
}

int OutlookSyncClass::DeleteItem()
{
    if (isTrue(call(QStringLiteral("DeleteItem"), {m_itemType})))
        return 0;
    ++m_failures;
    return 5;
}

int OutlookSyncClass::GetCount()
{
    return call(QStringLiteral("GetItemCount"), {m_itemType}).toInt();
}

namespace {
// The control's member of a family, for reading or writing; empty for none.
// Read for every property of every item: no text is made.
QString memberOf(const QString& family, bool write)
{
    const QStringView f = QStringView(family).trimmed();
    const auto is = [&](const char* word) { return f.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0; };
    if (is("APPOINTMENT"))
        return write ? QStringLiteral("SetAppointmentProperty") : QStringLiteral("GetAppointmentProperty");
    if (is("RECURRANCE"))
        return write ? QStringLiteral("SetRecurrenceProperty") : QStringLiteral("GetRecurrenceProperty");
    if (is("TASK"))
        return write ? QStringLiteral("SetTaskProperty") : QStringLiteral("GetTaskProperty");
    if (is("CONTACT"))
        return write ? QStringLiteral("SetContactProperty") : QStringLiteral("GetContactProperty");
    if (is("NOTE"))
        return write ? QStringLiteral("SetNoteProperty") : QStringLiteral("GetNoteProperty");
    if (is("EMAIL") && !write)
        return QStringLiteral("GetEmailProperty");
    return {};
}
} // namespace

QString OutlookSyncClass::GetItemProperty(const QString& family, const QString& name)
{
    const QString member = memberOf(family, false);
    if (member.isEmpty()) {
        showMessage(QString(), QStringLiteral("Unknown Entry Type : ") + family.trimmed());
        return {};
    }
    return m_control.call(member, {Value(name.trimmed())}).text();
}

namespace {
// The date a value starts with, written dd/mm/yyyy or "January 15, 2027";
// `alone` tells whether nothing follows it.
QDate leadingDate(const QString& t, bool& alone)
{
    static const QRegularExpression longForm(QStringLiteral("^[A-Z][a-z]+ \\d{1,2}, \\d{4}"));
    QString date = t.left(10);
    QDate d = QDate::fromString(date, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        if (const QRegularExpressionMatch m = longForm.match(t); m.hasMatch()) {
            date = m.captured();
            d = QLocale::c().toDate(date, QStringLiteral("MMMM d, yyyy"));
        }
    alone = date.size() == t.size();
    return d;
}

// A value as read back and as written, alike when they differ only in line
// breaks (a stray control character taken as the server keeps it), trailing
// blanks or the seconds of a time, or are the same date written two ways
// (one side without a time), or no date either way.
bool sameValue(QString read, QString written)
{
    auto plain = [](QString& t) {
        t = withoutStrayControls(t);
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        t = t.trimmed();
    };
    plain(read);
    plain(written);
    if (read == written || read == written + QStringLiteral(":00"))
        return true;
    // The store reads "no date" as 1 January 4501.
    auto none = [](const QString& t, const QDate& d, bool alone) {
        return t.isEmpty() || (alone && d.isValid() && d.year() >= 4501);
    };
    bool readAlone = false, writtenAlone = false;
    const QDate r = leadingDate(read, readAlone), w = leadingDate(written, writtenAlone);
    if (none(read, r, readAlone) && none(written, w, writtenAlone))
        return true;
    return r.isValid() && r == w && (readAlone || writtenAlone);
}
} // namespace

void OutlookSyncClass::SetItemProperty(const QString& family, const QString& name, const QString& value)
{
    const QString member = memberOf(family, true);
    if (member.isEmpty()) {
        showMessage(QString(), QStringLiteral("Unknown Entry Type : ") + family.trimmed());
        return;
    }
    QString v = value;
    while (v.endsWith(QLatin1Char(' ')))
        v.chop(1);
    // The pattern is compared as a whole elsewhere; sensitivity reads back in other words.
    if (m_noting && family.trimmed().toUpper() != QLatin1String("RECURRANCE") && name != QLatin1String("Sensitivity")) {
        // The value the save writes over: after a save whose answer was lost
        // and which arrived, the one that save replaced.
        const QString was = family.trimmed().compare(m_itemType, Qt::CaseInsensitive) == 0
                                ? call(QStringLiteral("ReplacedValue"), {m_itemType, name.trimmed()})
                                : GetItemProperty(family, name);
        if (!sameValue(was, v) && isTrue(call(QStringLiteral("ChangedSince"), {m_itemType, m_notingWindow, name})))
            m_noted.push_back(Dropped{*m_noting, name.trimmed(), v, was});
    }
    call(member, {name.trimmed(), v});
}

bool OutlookSyncClass::holdsStart(const QString& whole, const QString& value, int size)
{
    return characterCount(whole) > size && sameValue(leftCharacters(whole, size), value);
}

bool OutlookSyncClass::keepsValue(const QString& there, const QString& value, int size)
{
    return serverForm(there) == serverForm(value) || joinedLines(there, value) || holdsStart(there, value, size);
}

QString OutlookSyncClass::serverForm(QString text)
{
    text = withoutStrayControls(text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    // Calendar programs read a value from its first character that is no blank or tab.
    qsizetype lead = 0;
    while (lead < text.size() && (text[lead] == QLatin1Char(' ') || text[lead] == QLatin1Char('\t')))
        ++lead;
    return text.mid(lead);
}

void OutlookSyncClass::SetFittedProperty(const QString& name, const QString& value, int size)
{
    if (holdsStart(GetProperty(name), value, size))
        return;
    SetProperty(name, value);
}

QString OutlookSyncClass::fitted(const QString& value, int size, const QString& item, const QString& field)
{
    // Counted as the data file counts, in characters.
    const qsizetype length = characterCount(value);
    if (length <= size)
        return value;
    QString name = item.trimmed();
    m_shortened.push_back(Shortened{name, field, length, size});
    return leftCharacters(value, size);
}

void OutlookSyncClass::noteRefused(const QString& item)
{
    const int error = GetLastErrorNumber();
    m_refused.push_back(
        Refused{item.trimmed(), error, GetLastErrorDescription(), error != kNoAnswer, error != kNotReadAgain});
}

bool OutlookSyncClass::answerLost()
{
    return GetLastErrorNumber() == kNoAnswer;
}

void OutlookSyncClass::resetNotes()
{
    m_unreadable.clear();
    m_dropped.clear();
    m_shortened.clear();
    m_refused.clear();
}

void OutlookSyncClass::noteDropped(const QString& item, const QString& window)
{
    m_noting = item;
    m_notingWindow = window;
    m_noted.clear();
}

void OutlookSyncClass::keepDropped(bool saved)
{
    if (saved)
        m_dropped.insert(m_dropped.end(), m_noted.begin(), m_noted.end());
    m_noted.clear();
    m_noting.reset();
}

int OutlookSyncClass::GetLastErrorNumber()
{
    return call(QStringLiteral("GetLastErrorNumber")).toInt();
}

QString OutlookSyncClass::GetLastErrorDescription()
{
    return call(QStringLiteral("GetLastErrorDescription")).left(1024);
}

} // namespace zarn
