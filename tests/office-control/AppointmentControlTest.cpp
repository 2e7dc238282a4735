/*
 * Tests an automation control that writes and reads diary appointments and their recurrence on a
 * loopback CalDAV server. Series built from diary records are written through one station and
 * fetched raw over HTTP. A Python script using vobject and dateutil expands them, a second station
 * reads them back, and every view is compared with the diary engine's own occurrences. Other tests
 * put foreign iCalendar events straight on the server and check which rules the control accepts or
 * refuses by name, how deleted and moved occurrences travel as exceptions, and how property texts
 * are converted and checked. Every test sets TZ through ScopedZone, since the control writes local
 * times in the process zone.
 */
#include <ctime>

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "diary/AppointmentSourceClass.h"
#include "platform/DateTime.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"
#include "tests/office-control/ForeignDav.h"

// Appointments with their recurrence through the store control, as the
// diary's synchronisation writes them, read back by another calendar program
// (the iCalendar library the server itself uses) and by a second station.

using namespace zarn;
using namespace zarn::automation;
using namespace zarn::DateTime;
using zarn::test::RadicaleServer;

namespace {

// The single account the suite's server is started with; every station and the raw HTTP client
// sign in as it.
const QString kAppointmentControlUser = QStringLiteral("ann");
const QString kAppointmentControlPassword = QStringLiteral("0ther-Pa55");

// The program's zone for a while: the control writes local times in it.
class ScopedZone {
public:
    // Remembers both the old value and whether TZ was set at all, so the destructor can unset a
    // variable that was absent instead of leaving it empty.
    explicit ScopedZone(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library re-read TZ, so local-time conversions follow the new zone at
        // once and not only in new processes.
        tzset();
    }
    ~ScopedZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        // Re-read after restoring, so later cases and tests see the previous zone again.
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Plain requests as another program makes them, with the server's own
// expansion of a day.
struct Http : zarn::test::ForeignDav {
    // The hrefs of the collection's events that the server finds on a local day (its own expansion).
    QStringList onDay(const QString& collection, const QDate& day)
    {
        // Local midnight of a day in the basic UTC form of a time-range; with Sydney at UTC+11 in
        // summer, 21 January 2025 becomes 20250120T130000Z.
        auto utc = [](const QDate& d) {
            return QDateTime(d, QTime(0, 0)).toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toLatin1();
        };
        const QByteArray from = utc(day);
        const QByteArray to = utc(day.addDays(1));
        const QByteArray query = "<?xml version=\"1.0\"?><C:calendar-query xmlns:D=\"DAV:\" "
                                 "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:getetag/></D:prop>"
                                 "<C:filter><C:comp-filter name=\"VCALENDAR\"><C:comp-filter name=\"VEVENT\">"
                                 "<C:time-range start=\""
                                 + from + "\" end=\"" + to
                                 + "\"/></C:comp-filter></C:comp-filter></C:filter></C:calendar-query>";
        // A Depth 1 calendar-query with a time-range makes the server expand recurrences itself
        // and list each event with an instance overlapping [from, to).
        request("REPORT", collection, query, "Depth: 1");
        QStringList out;
        // Splitting on '<' gives one part per tag; parts holding 'href>' that do not start with
        // '/' are opening href tags, prefixed or not, and the text after their '>' is the href.
        for (const QByteArray& part : body.split('<'))
            if (part.contains("href>") && !part.startsWith('/'))
                out << QString::fromUtf8(part.mid(part.indexOf('>') + 1));
        return out;
    }
};

// Another calendar program reading the server: the iCalendar reader and
// recurrence library the server runs on, expanding the series with its
// overrides up to a date, in the zone of TZ. Prints DTSTART, then each start.
const char* const kOtherProgram = R"(
import sys, datetime, vobject
from dateutil import tz, rrule
limit = sys.argv[1]
cal = vobject.readOne(sys.stdin.read())
events = cal.vevent_list
master = [e for e in events if not hasattr(e, 'recurrence_id')][0]
local = tz.tzlocal()
allday = not isinstance(master.dtstart.value, datetime.datetime)
def zoned(prop, v):
    tzid = prop.params.get('TZID', [None])[0] or getattr(v.tzinfo, 'zone', None)
    if tzid:
        return v.replace(tzinfo=tz.gettz(tzid))
    return v if v.tzinfo is not None else v.replace(tzinfo=local)
def key(prop, v):
    if allday:
        return (v.date() if isinstance(v, datetime.datetime) else v).strftime('%Y-%m-%d')
    return zoned(prop, v).astimezone(local).strftime('%Y-%m-%dT%H:%M')
start = master.dtstart
print('DTSTART', key(start, start.value))
first = datetime.datetime.combine(start.value, datetime.time()) if allday else zoned(start, start.value)
removed, added = set(), []
for x in getattr(master, 'exdate_list', []):
    for v in x.value:
        removed.add(key(x, v))
for e in events:
    if hasattr(e, 'recurrence_id'):
        removed.add(key(e.recurrence_id, e.recurrence_id.value))
        if not (hasattr(e, 'status') and e.status.value.upper() == 'CANCELLED'):
            added.append(key(e.dtstart, e.dtstart.value))
out = []
for v in rrule.rrulestr(master.rrule.value, dtstart=first):
    k = key(start, v) if allday else v.astimezone(local).strftime('%Y-%m-%dT%H:%M')
    if k[:10] > limit:
        break
    if k not in removed:
        out.append(k)
out += [a for a in added if a[:10] <= limit]
print('\n'.join(sorted(out)))
)";

// What the script reported: the series start taken from its DTSTART line and the sorted occurrence
// keys, or only the standard error when it failed.
struct OtherView {
    QString dtstart;
    QStringList starts;
    QString failure;
};

OtherView otherProgram(const QByteArray& ics, const QDate& limit)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // TZ is set in the child's environment to the current value, so the script's tz.tzlocal()
    // resolves to the zone ScopedZone chose and its keys are local times in it.
    env.insert("TZ", QString::fromLatin1(qgetenv("TZ")));
    p.setProcessEnvironment(env);
    // The limit date in yyyy-MM-dd is the script's only argument; it stops expanding once a key's
    // date passes it and drops added overrides beyond it.
    p.start("/usr/bin/python3", {"-c", kOtherProgram, limit.toString("yyyy-MM-dd")});
    p.write(ics);
    p.closeWriteChannel();
    OtherView v;
    // A run longer than a minute or a nonzero exit both count as failure, with standard error kept
    // for the assertion message.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        v.failure = QString::fromUtf8(p.readAllStandardError());
        return v;
    }
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The first line is the master's start key; mid(8) drops the 'DTSTART ' prefix, so 'DTSTART
    // 2025-09-20T09:00' gives '2025-09-20T09:00'. All other lines are occurrence keys.
    if (!lines.isEmpty() && lines.first().startsWith("DTSTART "))
        v.dtstart = lines.takeFirst().mid(8);
    v.starts = lines;
    return v;
}

// One series as the diary holds it.
struct SeriesCase {
    const char* name;
    const char* zone;
    QDate date;
    QTime time; // invalid: all day
    // The diary frequency code as recordOf, writeSeries and readSeries use it: 2 daily, 3 weekly,
    // 4 monthly, 5 yearly.
    int frequency;
    int every;  // days, weeks or months
    // Weekday bits from Sunday as 1 to Saturday as 64, as dayMask builds them; 2 | 8 is Monday and
    // Wednesday and 62 is Monday to Friday.
    int mask;   // weekly
    int option; // monthly 1 first day, 2 last day, 3 a day, 4 a weekday
    int day;    // monthly option 3
    // For monthly option 4, a word of weekNumber's list and a three-letter day of dayMask's, such
    // as "Second" and "Tue".
    const char* whichWeek;
    const char* whichDay;
    // An invalid date means the series has no end.
    QDate until;
    int years = 3; // how far the series is compared
};

// An invalid time makes an all-day record with time 1 and a 1440-minute duration, otherwise a
// 45-minute appointment; each interval goes only into the field of the case's frequency, and an
// invalid until date clears RECURRINGUNTIL.
Appointment recordOf(const SeriesCase& s)
{
    Appointment a;
    a.AppointmentId = 1;
    a.APPOINTMENTDATE = fromQDate(s.date);
    a.APPOINTMENTTIME = s.time.isValid() ? fromHms(s.time.hour(), s.time.minute()) : 1;
    a.ALLDAYEVENT = s.time.isValid() ? 0 : 1;
    a.DURATION = s.time.isValid() ? 45 : 1440;
    a.FREQUENCY = uint8_t(s.frequency);
    a.DAYFREQUENCY = s.frequency == 2 ? s.every : 0;
    a.WEEKFREQUENCY = uint8_t(s.frequency == 3 ? s.every : 0);
    a.WEEKDAYMASK = uint8_t(s.mask);
    a.MONTHFREQUENCY = uint8_t(s.frequency == 4 ? s.every : 0);
    a.MONTHOPTIONS = uint8_t(s.option);
    a.MONTHOPTIONDAY = uint8_t(s.day);
    a.MONTHWHICHWEEK = QString::fromLatin1(s.whichWeek);
    a.MONTHWHICHDAY = QString::fromLatin1(s.whichDay);
    a.RECURRINGUNTIL = s.until.isValid() ? 1 : 0;
    a.RECURRINGUNTILDATE = s.until.isValid() ? fromQDate(s.until) : 0;
    return a;
}

// The diary engine's occurrences, in the other program's form.
QStringList diaryStarts(const Appointment& a, const QDate& limit)
{
    QStringList out;
    const QDate first = toQDate(a.APPOINTMENTDATE);
    const Hms t = toHms(a.APPOINTMENTTIME);
    // Walks every day from the first date through the limit inclusive, asking the diary engine
    // whether the pattern occurs; timed events get the record's time, so 20 September 2025 at 9:00
    // gives '2025-09-20T09:00', the script's own key form, and the two lists compare joined.
    for (QDate d = first; d <= limit; d = d.addDays(1))
        if (patternOccursOn(a, fromQDate(d)))
            out << (a.ALLDAYEVENT ? d.toString("yyyy-MM-dd")
                                  : d.toString("yyyy-MM-dd")
                                        + QStringLiteral("T%1:%2")
                                              .arg(t.hour, 2, 10, QLatin1Char('0'))
                                              .arg(t.minute, 2, 10, QLatin1Char('0')));
    return out;
}

int weekNumber(const QString& word)
{
    const QStringList words{"First", "Second", "Third", "Fourth", "Last"};
    // First to Last map to 1 to 5, the control's instance numbers, with Last as 5.
    return int(words.indexOf(word)) + 1;
}

int dayMask(const QString& word)
{
    // Each name takes three characters, so its index divided by 3 is its weekday number from
    // Sunday: 'Tue' at index 6 gives 1 << 2 = 4.
    return 1 << (QStringLiteral("SunMonTueWedThuFriSat").indexOf(word) / 3);
}

QString ddmmyyyy(const QDate& d)
{
    // The day-first form the control reads and writes dates in, such as 05/03/2008.
    return d.toString("dd/MM/yyyy");
}

// What the synchronisation sends for a diary record (program to store).
void writeSeries(Object& c, const Appointment& a)
{
    const QDate date = toQDate(a.APPOINTMENTDATE);
    const Hms t = toHms(a.APPOINTMENTTIME);
    const QString time =
        QStringLiteral("%1:%2").arg(t.hour, 2, 10, QLatin1Char('0')).arg(t.minute, 2, 10, QLatin1Char('0'));
    // Recurrence properties are set only after GetRecurrencePattern below has opened the pattern.
    auto set = [&](const char* name, const QString& value) {
        c.call("SetRecurrenceProperty", {Value(name), Value(value)});
    };
    // The control answers '-1' for success and '0' for failure as text; an ASSERT in a void
    // function returns from it, so a failed call ends the write there.
    ASSERT_EQ(c.call("CreateItem", {Value("Appointment")}).text(), "-1");
    c.call("SetAppointmentProperty", {Value("Subject"), Value("Series")});
    c.call("SetAppointmentProperty", {Value("AllDayEvent"), Value(a.ALLDAYEVENT ? "True" : "False")});
    // An all-day Start is the date alone; a timed one adds the HH:mm time.
    c.call("SetAppointmentProperty",
           {Value("Start"), Value(a.ALLDAYEVENT ? ddmmyyyy(date) : ddmmyyyy(date) + " " + time)});
    c.call("SetAppointmentProperty", {Value("Duration"), Value(QString::number(a.DURATION))});
    // The pattern is opened only after the appointment's own properties are in place.
    ASSERT_EQ(c.call("GetRecurrencePattern").text(), "-1") << c.call("GetLastErrorDescription").text().toStdString();
    set("StartTime", a.ALLDAYEVENT ? ddmmyyyy(date) : ddmmyyyy(date) + " " + time);
    if (!a.ALLDAYEVENT)
        set("Duration", QString::number(a.DURATION));
    // Diary frequencies become RecurrenceType: daily 2 to 0, weekly 3 to 1, monthly 4 to 2 or 3,
    // yearly 5 to 5.
    switch (a.FREQUENCY) {
    case 2:
        set("RecurrenceType", "0");
        set("Interval", QString::number(a.DAYFREQUENCY));
        break;
    case 3:
        set("RecurrenceType", "1");
        set("Interval", QString::number(a.WEEKFREQUENCY));
        set("DayOfWeekMask", QString::number(a.WEEKDAYMASK));
        break;
    case 4:
        // Options 1 (first day) and 3 (a given day) become a day-of-month rule, option 1 as day 1.
        // Options 2 and 4 become an nth-weekday rule: the last day is instance 5 with all seven
        // day bits (127), and a weekday is its week number and one bit, so Second Tue gives
        // instance 2 and mask 4.
        if (a.MONTHOPTIONS == 1 || a.MONTHOPTIONS == 3) {
            set("RecurrenceType", "2");
            set("Interval", QString::number(a.MONTHFREQUENCY));
            set("DayOfMonth", QString::number(a.MONTHOPTIONS == 1 ? 1 : a.MONTHOPTIONDAY));
        } else {
            set("RecurrenceType", "3");
            set("Interval", QString::number(a.MONTHFREQUENCY));
            set("Instance", QString::number(a.MONTHOPTIONS == 2 ? 5 : weekNumber(a.MONTHWHICHWEEK)));
            set("DayOfWeekMask", QString::number(a.MONTHOPTIONS == 2 ? 127 : dayMask(a.MONTHWHICHDAY)));
        }
        break;
    // A yearly rule takes its day and month from the start date, so 29 February 2008 gives
    // DayOfMonth 29 and MonthOfYear 2.
    case 5:
        set("RecurrenceType", "5");
        set("DayOfMonth", QString::number(date.day()));
        set("MonthOfYear", QString::number(date.month()));
        break;
    }
    // NoEndDate is written as '0' or '-1', though it reads back as 'False' or 'True', as
    // readSeries and the foreign-rule test expect.
    if (a.RECURRINGUNTIL) {
        set("NoEndDate", "0");
        set("PatternEndDate", ddmmyyyy(toQDate(a.RECURRINGUNTILDATE)));
    } else {
        set("NoEndDate", "-1");
    }
    ASSERT_EQ(c.call("SaveItem", {Value("Appointment")}).text(), "-1")
        << c.call("GetLastErrorDescription").text().toStdString();
}

// What the synchronisation makes of a pattern (store to program).
Appointment readSeries(Object& c)
{
    auto get = [&](const char* name) { return c.call("GetRecurrenceProperty", {Value(name)}).text(); };
    Appointment a;
    a.AppointmentId = 1;
    // StartDate and StartTime come in fixed day-first and HH:mm:ss forms; of the start date only
    // its year is used, for a yearly pattern.
    const QDate start = QDate::fromString(c.call("GetAppointmentProperty", {Value("StartDate")}).text(), "dd/MM/yyyy");
    const QTime time = QTime::fromString(c.call("GetAppointmentProperty", {Value("StartTime")}).text(), "HH:mm:ss");
    a.ALLDAYEVENT = c.call("GetAppointmentProperty", {Value("AllDayEvent")}).text() == "True" ? 1 : 0;
    a.APPOINTMENTTIME = a.ALLDAYEVENT ? 1 : fromHms(time.hour(), time.minute());
    // The diary date is the pattern's start, not the appointment's own start.
    a.APPOINTMENTDATE = fromQDate(QDate::fromString(get("PatternStartDate"), "dd/MM/yyyy"));
    const int type = get("RecurrenceType").toInt();
    const int interval = get("Interval").toInt();
    const int mask = get("DayOfWeekMask").toInt();
    const int instance = get("Instance").toInt();
    const QStringList weeks{"First", "Second", "Third", "Fourth", "Last"};
    const QStringList days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Shared by the monthly (type 3) and yearly (type 6) nth rules. Mask 127 means any day, so
    // instance 5 is the diary's last day (option 2) and another instance a fixed day (option 3).
    // Otherwise the instance picks the week word, 1 First to 5 Last, and a single set bit the day
    // name, so mask 4 gives Tue.
    auto nth = [&]() {
        a.FREQUENCY = 4;
        if (mask == 127) {
            a.MONTHOPTIONS = instance == 5 ? 2 : 3;
            a.MONTHOPTIONDAY = uint8_t(instance);
            return;
        }
        a.MONTHOPTIONS = 4;
        a.MONTHWHICHWEEK = weeks.value(instance - 1);
        for (int i = 0; i < 7; ++i)
            if (mask == 1 << i)
                a.MONTHWHICHDAY = days[i];
    };
    // Types follow writeSeries's numbering; type 6, a yearly nth weekday, is held as a monthly nth
    // rule every 12 months.
    switch (type) {
    case 0:
        a.FREQUENCY = 2;
        a.DAYFREQUENCY = interval;
        break;
    case 1:
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = uint8_t(interval);
        a.WEEKDAYMASK = uint8_t(mask);
        break;
    case 2:
        a.FREQUENCY = 4;
        a.MONTHOPTIONS = 3;
        a.MONTHOPTIONDAY = uint8_t(get("DayOfMonth").toInt());
        a.MONTHFREQUENCY = uint8_t(interval);
        break;
    case 3:
        nth();
        a.MONTHFREQUENCY = uint8_t(interval);
        break;
    case 5:
        a.FREQUENCY = 5;
        // The date moves to the pattern's month and day in the start's year: a 2008 start with
        // month 2 and day 29 gives 29 February 2008.
        a.APPOINTMENTDATE = fromYmd(start.year(), get("MonthOfYear").toInt(), get("DayOfMonth").toInt());
        break;
    case 6:
        nth();
        a.MONTHFREQUENCY = 12;
        break;
    }
    // Any text but 'True' counts as an end, read day-first from PatternEndDate.
    if (get("NoEndDate") != "True") {
        a.RECURRINGUNTIL = 1;
        a.RECURRINGUNTILDATE = fromQDate(QDate::fromString(get("PatternEndDate"), "dd/MM/yyyy"));
    }
    return a;
}

class AppointmentControl : public ::testing::Test {
protected:
    // One server serves the whole suite through the static pointer; a failed start is reported
    // with the server's own message.
    static void SetUpTestSuite()
    {
        server = new RadicaleServer({{kAppointmentControlUser, kAppointmentControlPassword}});
        ASSERT_TRUE(server->running()) << server->failure().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Creates a control by its program id, binds it to the server account with its own path under
    // the temporary directory, and starts it. A failed create records the failure and returns
    // null, so callers check the pointer before use.
    std::unique_ptr<Object> station(const QString& mirror)
    {
        QString why;
        std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
        EXPECT_TRUE(c) << why.toStdString();
        if (!c)
            return c;
        c->call("SetDavAccount", {Value(server->url()), Value(kAppointmentControlUser),
                                  Value(kAppointmentControlPassword), Value(m_dir.filePath(mirror))});
        EXPECT_EQ(c->call("StartOutlook").text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
        return c;
    }
    // The collection of the appointments, from an entry id.
    static QString collectionOf(const QString& id) { return id.left(id.lastIndexOf('/') + 1); }

    // Puts an event of another program into the collection and returns its id.
    QString putForeign(const QString& collection, const QByteArray& event)
    {
        // The counter is shared by every test of the suite, so each PUT names a new resource:
        // foreign-1.ics, foreign-2.ics and so on.
        static int serial = 0;
        const QString id = collection + QStringLiteral("foreign-%1.ics").arg(++serial);
        const QByteArray ics =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Calendar//EN\r\n" + event + "END:VCALENDAR\r\n";
        // request answers the HTTP status; dividing by 100 accepts any 2xx, such as 201 for a new
        // resource or 204 for a replaced one.
        EXPECT_EQ(http.request("PUT", id, ics, "Content-Type: text/calendar") / 100, 2) << http.body.constData();
        return id;
    }

    static RadicaleServer* server;
    QTemporaryDir m_dir;
    // Built when gtest constructs the fixture, after SetUpTestSuite; a null server leaves the URL
    // empty instead of being dereferenced.
    Http http{{server ? server->url() : QString(), kAppointmentControlUser, kAppointmentControlPassword}};
};

RadicaleServer* AppointmentControl::server = nullptr;

} // namespace

// For each case, in the case's zone, the diary's own occurrences up to the limit are the
// expectation. Station a writes the series, the raw calendar is checked for named zones, the
// script's expansion must match, and station b must read back a pattern with the same occurrences
// and end.
TEST_F(AppointmentControl, EverySeriesShowsTheDiarysOccurrencesElsewhereAndComesBackAsItsPattern)
{
    // Rows fill SeriesCase in field order; several series cross the daylight-saving changes their
    // titles name, and the two yearly rows compare over 13 and 9 years instead of 3.
    const SeriesCase cases[] = {
        {"every 3 days through the October change", "Australia/Sydney", QDate(2025, 9, 20), QTime(9, 0), 2, 3, 0, 0, 0,
         "", "", QDate(2025, 12, 31)},
        {"fortnightly Mon+Wed from a Wednesday",
         "Australia/Sydney",
         QDate(2025, 1, 1),
         QTime(10, 0),
         3,
         2,
         2 | 8,
         0,
         0,
         "",
         "",
         {}},
        {"weekdays across the March change", "America/New_York", QDate(2025, 3, 3), QTime(9, 0), 3, 1, 62, 0, 0, "", "",
         QDate(2025, 4, 30)},
        {"every 3 weeks Tue+Thu from a Thursday",
         "Asia/Kolkata",
         QDate(2025, 1, 2),
         QTime(7, 15),
         3,
         3,
         4 | 16,
         0,
         0,
         "",
         "",
         {}},
        {"day 31 skips the short months", "Europe/London", QDate(2025, 1, 31), QTime(14, 0), 4, 1, 0, 3, 31, "", "", {}},
        {"every 5 months on day 30 from 30 November",
         "Europe/London",
         QDate(2024, 11, 30),
         QTime(11, 0),
         4,
         5,
         0,
         3,
         30,
         "",
         "",
         {}},
        {"first day of the month from the middle of one",
         "Asia/Kolkata",
         QDate(2025, 1, 15),
         QTime(9, 0),
         4,
         1,
         0,
         1,
         0,
         "",
         "",
         {}},
        {"last day of the month", "America/New_York", QDate(2025, 1, 31), QTime(17, 0), 4, 1, 0, 2, 0, "", "", {}},
        {"last Friday", "Asia/Kolkata", QDate(2025, 1, 31), QTime(16, 0), 4, 1, 0, 4, 0, "Last", "Fri", {}},
        {"second Tuesday every 2 months", "America/Los_Angeles", QDate(2025, 1, 14), QTime(8, 30), 4, 2, 0, 4, 0,
         "Second", "Tue", QDate(2026, 6, 30)},
        {"fourth Monday, in months with five",
         "Australia/Sydney",
         QDate(2025, 3, 1),
         QTime(18, 0),
         4,
         1,
         0,
         4,
         0,
         "Fourth",
         "Mon",
         {}},
        {"29 February: leap years only, all day", "Europe/London", QDate(2008, 2, 29), {}, 5, 0, 0, 0, 0, "", "", {}, 13},
        {"5 March at 2:30 PM until 2015", "Australia/Sydney", QDate(2008, 3, 5), QTime(14, 30), 5, 0, 0, 0, 0, "", "",
         QDate(2015, 12, 31), 9},
        {"all day every 3 weeks on the weekend from a Wednesday",
         "America/Los_Angeles",
         QDate(2025, 1, 8),
         {},
         3,
         3,
         65,
         0,
         0,
         "",
         "",
         QDate(2025, 12, 31)},
        {"daily in UTC ending on a date", "UTC", QDate(2025, 1, 1), QTime(23, 30), 2, 1, 0, 0, 0, "", "",
         QDate(2025, 1, 20)},
    };
    // Two stations with separate paths: a only writes and b only reads, so what b sees has passed
    // through the server's text.
    std::unique_ptr<Object> a = station("mirror-table-a");
    std::unique_ptr<Object> b = station("mirror-table-b");
    ASSERT_TRUE(a && b);
    for (const SeriesCase& s : cases) {
        SCOPED_TRACE(s.name);
        ScopedZone zone(s.zone);
        const Appointment record = recordOf(s);
        // The window runs years past the start, so 20 September 2025 plus 3 years ends on 20
        // September 2028; the diary and the script both stop at a series end inside it.
        const QDate limit = s.date.addYears(s.years);
        const QStringList expected = diaryStarts(record, limit);
        // An empty expectation would make every comparison below pass vacuously.
        ASSERT_FALSE(expected.isEmpty());

        writeSeries(*a, record);
        // The entry id after the save is what the raw requests address.
        const QString id = a->call("GetAppointmentProperty", {Value("EntryID")}).text();
        ASSERT_EQ(http.request("GET", id), 200);
        const QByteArray ics = http.body;
        // Times carry the zone by its own name, with the zone's rules beside them.
        if (QByteArray(s.zone) != "UTC" && s.time.isValid()) {
            EXPECT_TRUE(ics.contains(QByteArray("DTSTART;TZID=" + QByteArray(s.zone) + ":"))) << ics.constData();
            EXPECT_TRUE(ics.contains("BEGIN:VTIMEZONE")) << ics.constData();
            EXPECT_FALSE(ics.contains("freeassociation")) << ics.constData();
        }

        const OtherView other = otherProgram(ics, limit);
        ASSERT_TRUE(other.failure.isEmpty()) << other.failure.toStdString() << ics.constData();
        // The script's start key must equal the diary's first occurrence, so the written DTSTART
        // is itself an occurrence.
        EXPECT_EQ(other.dtstart.toStdString(), expected.first().toStdString()) << ics.constData();
        // Joined with spaces so a mismatch prints both full lists.
        EXPECT_EQ(other.starts.join(' ').toStdString(), expected.join(' ').toStdString()) << ics.constData();

        // A second station reads it back into the same pattern.
        ASSERT_EQ(b->call("GetItem", {Value("Appointment"), Value(id)}).text(), "-1");
        EXPECT_EQ(b->call("GetAppointmentProperty", {Value("IsRecurring")}).text(), "True");
        ASSERT_EQ(b->call("GetRecurrencePattern").text(), "-1")
            << b->call("GetLastErrorDescription").text().toStdString() << ics.constData();
        // The pattern start read back is the case's date, in day-first form.
        EXPECT_EQ(b->call("GetRecurrenceProperty", {Value("PatternStartDate")}).text().toStdString(),
                  ddmmyyyy(s.date).toStdString());
        const Appointment back = readSeries(*b);
        // Compared by the days they yield rather than field by field, so a pattern held in other
        // fields still passes if its occurrences agree.
        EXPECT_EQ(diaryStarts(back, limit).join(' ').toStdString(), expected.join(' ').toStdString());
        EXPECT_EQ(back.RECURRINGUNTIL, record.RECURRINGUNTIL);
        // The end date is compared only when the series has one.
        if (record.RECURRINGUNTIL) {
            EXPECT_EQ(back.RECURRINGUNTILDATE, record.RECURRINGUNTILDATE);
        }
    }
}

// Foreign events are put straight on the server, in Sydney's zone. Accepted rules must read as
// exact pattern properties; refused ones must fail GetRecurrencePattern with a message naming the
// part, and a save must not change them on the server.
TEST_F(AppointmentControl, RulesOfOtherProgramsComeBackExactlyOrAreRefusedByName)
{
    ScopedZone zone("Australia/Sydney");
    std::unique_ptr<Object> c = station("mirror-foreign");
    ASSERT_TRUE(c);
    // A saved empty appointment yields an entry id whose collection the foreign events are put
    // into.
    ASSERT_EQ(c->call("CreateItem", {Value("Appointment")}).text(), "-1");
    ASSERT_EQ(c->call("SaveItem", {Value("Appointment")}).text(), "-1");
    const QString collection = collectionOf(c->call("GetAppointmentProperty", {Value("EntryID")}).text());

    struct Accepted {
        const char* name;
        const char* event;
        std::vector<std::pair<const char*, const char*>> pattern;
    };
    // COUNT=5 weekly from Monday 6 January 2025 ends on the fifth Monday, 3 February. UNTIL
    // 22:59:59 UTC on 9 January is 09:59 on the 10th in Sydney (UTC+11), so the end is 10 January.
    // A daily rule limited to weekdays reads as weekly with mask 62, and the second Tuesday of
    // March as type 6 with instance 2 and mask 4.
    const Accepted accepted[] = {
        {"COUNT becomes an end date",
         "DTSTART;TZID=Australia/Sydney:20250106T090000\r\nRRULE:FREQ=WEEKLY;COUNT=5;BYDAY=MO\r\n",
         {{"RecurrenceType", "1"}, {"DayOfWeekMask", "2"}, {"NoEndDate", "False"}, {"PatternEndDate", "03/02/2025"}}},
        {"UNTIL in UTC is read in the series' zone",
         "DTSTART;TZID=Australia/Sydney:20250106T090000\r\nRRULE:FREQ=DAILY;UNTIL=20250109T225959Z\r\n",
         {{"RecurrenceType", "0"}, {"PatternEndDate", "10/01/2025"}}},
        {"the last day by BYMONTHDAY=-1",
         "DTSTART:20250131T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n",
         {{"RecurrenceType", "3"}, {"DayOfWeekMask", "127"}, {"Instance", "5"}, {"NoEndDate", "True"}}},
        {"every weekday as a daily rule",
         "DTSTART:20250106T083000\r\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR\r\n",
         {{"RecurrenceType", "1"}, {"DayOfWeekMask", "62"}, {"Interval", "1"}}},
        {"the last weekday by BYSETPOS",
         "DTSTART:20250131T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1\r\n",
         {{"RecurrenceType", "3"}, {"DayOfWeekMask", "62"}, {"Instance", "5"}}},
        {"fortnightly with weeks from Sunday",
         "DTSTART:20250107T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;WKST=SU\r\n",
         {{"RecurrenceType", "1"}, {"Interval", "2"}, {"DayOfWeekMask", "20"}, {"PatternStartDate", "07/01/2025"}}},
        {"29 February yearly, all day",
         "DTSTART;VALUE=DATE:20080229\r\nRRULE:FREQ=YEARLY\r\n",
         {{"RecurrenceType", "5"}, {"DayOfMonth", "29"}, {"MonthOfYear", "2"}}},
        {"the second Tuesday of March",
         "DTSTART:20250311T090000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2TU\r\n",
         {{"RecurrenceType", "6"}, {"MonthOfYear", "3"}, {"Instance", "2"}, {"DayOfWeekMask", "4"}}},
    };
    for (const Accepted& a : accepted) {
        SCOPED_TRACE(a.name);
        // The UID is the case name with dashes, so every accepted event is a distinct event.
        const QString id =
            putForeign(collection, QByteArray("BEGIN:VEVENT\r\nUID:" + QByteArray(a.name).replace(' ', '-')
                                              + "\r\nDTSTAMP:20250101T000000Z\r\n" + a.event
                                              + "SUMMARY:Elsewhere\r\nEND:VEVENT\r\n"));
        ASSERT_EQ(c->call("GetItem", {Value("Appointment"), Value(id)}).text(), "-1");
        ASSERT_EQ(c->call("GetRecurrencePattern").text(), "-1")
            << c->call("GetLastErrorDescription").text().toStdString();
        // Each listed property is compared as text; properties not listed are not checked.
        for (const auto& [name, value] : a.pattern)
            EXPECT_EQ(c->call("GetRecurrenceProperty", {Value(name)}).text().toStdString(), value) << name;
    }

    struct Refused {
        const char* event;
        const char* named; // what the message names
    };
    // Each row names the part the control's message must contain; the DTSTART row starts on
    // Tuesday 7 January for a Monday-only weekly rule.
    const Refused refused[] = {
        {"DTSTART:20250106T090000\r\nRRULE:FREQ=WEEKLY\r\nRDATE:20250108T090000\r\n", "RDATE"},
        {"DTSTART:20250106T090000\r\nRRULE:FREQ=DAILY\r\nEXRULE:FREQ=WEEKLY;BYDAY=SA,SU\r\n", "EXRULE"},
        {"DTSTART:20250106T090000\r\nRRULE:FREQ=HOURLY;INTERVAL=4\r\n", "FREQ=HOURLY"},
        {"DTSTART:20250106T090000\r\nRRULE:FREQ=DAILY;BYHOUR=9,15\r\n", "BYHOUR"},
        {"DTSTART:20250113T090000\r\nRRULE:FREQ=YEARLY;BYWEEKNO=3;BYDAY=MO\r\n", "BYWEEKNO"},
        {"DTSTART:20250410T090000\r\nRRULE:FREQ=YEARLY;BYYEARDAY=100\r\n", "BYYEARDAY"},
        {"DTSTART:20250101T090000\r\nRRULE:FREQ=YEARLY;BYMONTH=1,7;BYMONTHDAY=1\r\n", "BYMONTH=1,7"},
        {"DTSTART:20250106T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=1MO,-1FR\r\n", "BYDAY=1MO,-1FR"},
        {"DTSTART:20250131T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=5FR\r\n", "BYDAY=5FR"},
        {"DTSTART:20250124T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=-2FR\r\n", "BYDAY=-2FR"},
        {"DTSTART:20250107T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n", "DTSTART"},
        {"DTSTART:20250109T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;WKST=SU\r\n", "WKST=SU"},
    };
    int n = 0;
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.named);
        // n gives each refused event its own UID.
        const QString id = putForeign(collection, QByteArray("BEGIN:VEVENT\r\nUID:refused-" + QByteArray::number(++n)
                                                             + "\r\nDTSTAMP:20250101T000000Z\r\n" + r.event
                                                             + "SUMMARY:Elsewhere\r\nEND:VEVENT\r\n"));
        ASSERT_EQ(http.request("GET", id), 200);
        // The raw text is kept to prove the refused save leaves it byte for byte.
        const QByteArray before = http.body;
        ASSERT_EQ(c->call("GetItem", {Value("Appointment"), Value(id)}).text(), "-1");
        // '0' is the failed open, and the description must name the refused part.
        EXPECT_EQ(c->call("GetRecurrencePattern").text(), "0");
        EXPECT_TRUE(c->call("GetLastErrorDescription").text().contains(r.named))
            << c->call("GetLastErrorDescription").text().toStdString();
        // Never rewritten: a save is refused and the server keeps the other program's text.
        c->call("SetAppointmentProperty", {Value("Subject"), Value("Changed here")});
        // A save of an item whose pattern cannot be held answers '0', and a fresh GET must return
        // the same text.
        EXPECT_EQ(c->call("SaveItem", {Value("Appointment")}).text(), "0");
        ASSERT_EQ(http.request("GET", id), 200);
        EXPECT_EQ(http.body, before);
    }

    // A change of all later occurrences cannot be held either.
    const QString id = putForeign(collection, "BEGIN:VEVENT\r\nUID:later\r\nDTSTAMP:20250101T000000Z\r\n"
                                              "DTSTART:20250106T090000\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n"
                                              "BEGIN:VEVENT\r\nUID:later\r\nDTSTAMP:20250101T000000Z\r\n"
                                              "RECURRENCE-ID;RANGE=THISANDFUTURE:20250120T090000\r\n"
                                              "DTSTART:20250120T110000\r\nEND:VEVENT\r\n");
    ASSERT_EQ(c->call("GetItem", {Value("Appointment"), Value(id)}).text(), "-1");
    EXPECT_EQ(c->call("GetRecurrencePattern").text(), "0");
    EXPECT_TRUE(c->call("GetLastErrorDescription").text().contains("THISANDFUTURE"));
}

// A weekly series loses one occurrence and has another moved on station a. The raw text, the
// script and the server's own expansion must agree, and station b must read both as exceptions.
// Then another program's edits to the text must be read, and a pattern write from b must keep
// them.
TEST_F(AppointmentControl, DeletedAndMovedOccurrencesReachOtherProgramsAndComeBackAsExceptions)
{
    ScopedZone zone("Australia/Sydney");
    std::unique_ptr<Object> a = station("mirror-x-a");
    std::unique_ptr<Object> b = station("mirror-x-b");
    ASSERT_TRUE(a && b);
    // Weekly on Mondays (mask 2) at 10:00 from Monday 6 January 2025, with no end.
    const SeriesCase weekly{"Mondays", "Australia/Sydney", QDate(2025, 1, 6), QTime(10, 0), 3, 1, 2, 0, 0, "", "", {}};
    writeSeries(*a, recordOf(weekly));
    const QString id = a->call("GetAppointmentProperty", {Value("EntryID")}).text();
    const Value apt("Appointment");

    // One occurrence deleted, one moved to the next afternoon, as the synchronisation does it.
    ASSERT_EQ(a->call("GetAppointmentInstance", {Value("13/01/2025 10:00")}).text(), "-1");
    ASSERT_EQ(a->call("DeleteItem", {apt}).text(), "-1") << a->call("GetLastErrorDescription").text().toStdString();
    ASSERT_EQ(a->call("GetItem", {apt, Value(id)}).text(), "-1");
    ASSERT_EQ(a->call("GetAppointmentInstance", {Value("20/01/2025 10:00")}).text(), "-1");
    EXPECT_EQ(a->call("GetAppointmentProperty", {Value("RecurrenceState")}).text(), "2");
    a->call("SetAppointmentProperty", {Value("Start"), Value("21/01/2025 15:00")});
    a->call("SetAppointmentProperty", {Value("Subject"), Value("Moved")});
    ASSERT_EQ(a->call("SaveItem", {apt}).text(), "-1") << a->call("GetLastErrorDescription").text().toStdString();

    // The deletion must appear as EXDATE and the move as an override keyed by the original 20
    // January at 10:00, both in the Sydney zone.
    ASSERT_EQ(http.request("GET", id), 200);
    const QByteArray ics = http.body;
    EXPECT_TRUE(ics.contains("EXDATE;TZID=Australia/Sydney:20250113T100000")) << ics.constData();
    EXPECT_TRUE(ics.contains("RECURRENCE-ID;TZID=Australia/Sydney:20250120T100000")) << ics.constData();
    const OtherView other = otherProgram(ics, QDate(2025, 2, 10));
    ASSERT_TRUE(other.failure.isEmpty()) << other.failure.toStdString();
    // Up to 10 February: 13 January is gone, 20 January appears as 21 January at 15:00 in sorted
    // order, and the Mondays from 27 January to 10 February remain.
    EXPECT_EQ(other.starts.join(' ').toStdString(),
              "2025-01-06T10:00 2025-01-21T15:00 2025-01-27T10:00 2025-02-03T10:00 2025-02-10T10:00");

    // The server's own expansion agrees on a late day, the deleted day and the moved one.
    const QString calendar = collectionOf(id);
    // onDay bounds each day by local midnights; 1 March 2027 is a Monday long after the start,
    // then come the deleted Monday and the day the occurrence moved to.
    EXPECT_TRUE(http.onDay(calendar, QDate(2027, 3, 1)).contains(id));
    EXPECT_FALSE(http.onDay(calendar, QDate(2025, 1, 13)).contains(id));
    EXPECT_TRUE(http.onDay(calendar, QDate(2025, 1, 21)).contains(id));

    // Another station reads the exceptions.
    ASSERT_EQ(b->call("GetItem", {apt, Value(id)}).text(), "-1");
    ASSERT_EQ(b->call("GetRecurrencePattern").text(), "-1");
    // Exceptions are listed by original date, '-' deleted and '+' changed, and numbered from 1 in
    // that order.
    EXPECT_EQ(b->call("GetRecurrenceProperty", {Value("Exception Count")}).text(), "2");
    EXPECT_EQ(b->call("GetRecurrenceProperty", {Value("Exception List")}).text(), "-13/01/2025,+20/01/2025");
    EXPECT_EQ(b->call("GetExceptionProperty", {Value::integer(1), Value("Deleted")}).text(), "True");
    EXPECT_EQ(b->call("GetExceptionProperty", {Value::integer(2), Value("OriginalDate")}).text(), "20/01/2025");
    EXPECT_EQ(b->call("GetExceptionProperty", {Value::integer(2), Value("Colour")}).text(), "");
    // Loading exception 2 makes the following reads see the moved occurrence: its new start,
    // subject and state 3.
    EXPECT_EQ(b->call("GetExceptionProperty", {Value::integer(2), Value("Get Appointment")}).text(),
              "Appointment Found");
    EXPECT_EQ(b->call("GetAppointmentProperty", {Value("Start")}).text(), "21/01/2025 15:00:00");
    EXPECT_EQ(b->call("GetAppointmentProperty", {Value("Subject")}).text(), "Moved");
    EXPECT_EQ(b->call("GetAppointmentProperty", {Value("RecurrenceState")}).text(), "3");

    // The moved occurrence is found where it was; a moment that is no occurrence is not.
    ASSERT_EQ(b->call("GetItem", {apt, Value(id)}).text(), "-1");
    EXPECT_EQ(b->call("GetAppointmentInstance", {Value("20/01/2025 10:00")}).text(), "-1");
    EXPECT_EQ(b->call("GetAppointmentProperty", {Value("Start")}).text(), "21/01/2025 15:00:00");
    EXPECT_EQ(b->call("GetAppointmentInstance", {Value("14/01/2025 10:00")}).text(), "0");
    EXPECT_NE(b->call("GetLastErrorNumber").text(), "0");

    // Another program writes the deletion in UTC, cancels one more occurrence and adds an alarm.
    QByteArray text = ics;
    text.replace("EXDATE;TZID=Australia/Sydney:20250113T100000", "EXDATE:20250112T230000Z");
    // The UID line is copied whole up to its CRLF, so the added override joins the same event.
    const qsizetype u = text.indexOf("UID:");
    const QByteArray uidLine = text.mid(u, text.indexOf("\r\n", u) - u);
    text.replace("END:VCALENDAR",
                 QByteArray("BEGIN:VEVENT\r\n" + uidLine
                            + "\r\nDTSTAMP:20250101T000000Z\r\nRECURRENCE-ID;TZID=Australia/Sydney:20250127T100000\r\n"
                              "DTSTART;TZID=Australia/Sydney:20250127T100000\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n"
                              "END:VCALENDAR"));
    const qsizetype firstEnd = text.indexOf("END:VEVENT");
    text.insert(firstEnd, "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:theirs\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\n");
    ASSERT_EQ(http.request("PUT", id, text, "Content-Type: text/calendar") / 100, 2) << http.body.constData();
    ASSERT_EQ(b->call("GetItem", {apt, Value(id)}).text(), "-1");
    ASSERT_EQ(b->call("GetRecurrencePattern").text(), "-1") << b->call("GetLastErrorDescription").text().toStdString();
    // The UTC deletion must read as 13 January, and the cancelled override as a third deletion.
    EXPECT_EQ(b->call("GetRecurrenceProperty", {Value("Exception List")}).text(),
              "-13/01/2025,+20/01/2025,-27/01/2025");

    // A write of the pattern keeps the other program's alarm and every exception.
    b->call("SetRecurrenceProperty", {Value("NoEndDate"), Value("False")});
    b->call("SetRecurrenceProperty", {Value("PatternEndDate"), Value("31/12/2025")});
    ASSERT_EQ(b->call("SaveItem", {apt}).text(), "-1") << b->call("GetLastErrorDescription").text().toStdString();
    ASSERT_EQ(http.request("GET", id), 200);
    EXPECT_TRUE(http.body.contains("TRIGGER:-PT30M")) << http.body.constData();
    ASSERT_EQ(a->call("GetItem", {apt, Value(id)}).text(), "-1");
    ASSERT_EQ(a->call("GetRecurrencePattern").text(), "-1");
    EXPECT_EQ(a->call("GetRecurrenceProperty", {Value("Exception List")}).text(),
              "-13/01/2025,+20/01/2025,-27/01/2025");
    EXPECT_EQ(a->call("GetRecurrenceProperty", {Value("PatternEndDate")}).text(), "31/12/2025");
    // Monday 5 January 2026 falls after the new end, so the server no longer lists the series on
    // it.
    EXPECT_FALSE(http.onDay(calendar, QDate(2026, 1, 5)).contains(id));
}

// Checks the fixed forms the control reads values back in, the messages shown for unknown and
// out-of-range properties, and that the saved calendar text carries the values that survived.
TEST_F(AppointmentControl, ValuesReadInFixedFormsAndPatternValuesAreCheckedWithTheirMessages)
{
    ScopedZone zone("Australia/Sydney");
    std::unique_ptr<Object> c = station("mirror-values");
    ASSERT_TRUE(c);
    const Value apt("Appointment");
    ASSERT_EQ(c->call("CreateItem", {apt}).text(), "-1");
    c->call("SetAppointmentProperty", {Value("Subject"), Value("Mention")});
    ASSERT_EQ(c->call("SetAppointmentProperty", {Value("Start"), Value("05/03/2008 14:30")}).text(), "-1");
    EXPECT_EQ(c->call("GetAppointmentProperty", {Value("StartDate")}).text(), "05/03/2008");
    EXPECT_EQ(c->call("GetAppointmentProperty", {Value("StartTime")}).text(), "14:30:00");
    EXPECT_EQ(c->call("GetAppointmentProperty", {Value("Start")}).text(), "05/03/2008 14:30:00");
    EXPECT_EQ(c->call("GetAppointmentProperty", {Value("IsRecurring")}).text(), "False");
    EXPECT_EQ(c->call("GetAppointmentProperty", {Value("Folder")}).text(), "Appointment");

    // Messages the control shows are collected by test::prompts(); clearing it leaves only the
    // messages of the calls below.
    test::prompts().clear();
    // Clearing a pattern that does not exist answers '0'; with the unknown Colour on each getter
    // and setter this records the five texts compared below, in order.
    EXPECT_EQ(c->call("ClearRecurrencePattern").text(), "0");
    EXPECT_EQ(c->call("SetAppointmentProperty", {Value("Colour"), Value("red")}).text(), "-1");
    EXPECT_EQ(c->call("GetAppointmentProperty", {Value("Colour")}).text(), "");
    EXPECT_EQ(c->call("GetLastErrorNumber").text(), "0");
    ASSERT_EQ(c->call("GetRecurrencePattern").text(), "-1");
    EXPECT_EQ(c->call("GetRecurrenceProperty", {Value("Colour")}).text(), "");
    // SetRecurrenceProperty answers empty text here and in every check below, so outcomes are seen
    // only in the read-back and the prompts.
    EXPECT_EQ(c->call("SetRecurrenceProperty", {Value("Colour"), Value("1")}).text(), "");
    QStringList texts;
    for (const PromptMessage& m : test::prompts().messages())
        texts << m.text;
    EXPECT_EQ(texts, QStringList({"not Recurrence", "Unknown Property Colour", "Unknown Property Colour",
                                  "Unknown Property : Colour", "Unknown property Colour"}));

    // Sensitivity: only 2 is private.
    c->call("SetAppointmentProperty", {Value("Sensitivity"), Value("3")});
    // Values other than 2 read back as 0, as 3 does here.
    EXPECT_EQ(c->call("GetAppointmentProperty", {Value("Sensitivity")}).text(), "0");
    c->call("SetAppointmentProperty", {Value("Sensitivity"), Value("2")});
    EXPECT_EQ(c->call("GetAppointmentProperty", {Value("Sensitivity")}).text(), "2");
    EXPECT_EQ(c->call("SetAppointmentProperty", {Value("Duration"), Value("abc")}).text(), "0");
    // A duration that does not convert answers '0' and sets error 13, the number the failed
    // Interval write below sets too.
    EXPECT_EQ(c->call("GetLastErrorNumber").text(), "13");

    struct Check {
        const char* name;
        const char* value;
        const char* message; // empty: none
        const char* reads;
    };
    // Rows run in order on one pattern: an out-of-range value is replaced by the named default and
    // prompts once, so MonthOfYear 13 reads 1. RecurrenceType 5 comes before the month and day
    // rows, and type 1 before the mask rows.
    const Check checks[] = {
        {"RecurrenceType", "4", "The RecurranceType is invalid 4 it will use a default value of Daily", "0"},
        {"RecurrenceType", "-1", "The RecurranceType is invalid -1 it will use a default value of Daily", "0"},
        {"RecurrenceType", "5", "", "5"},
        {"MonthOfYear", "13", "The MonthOfYear is invalid 13 it will use a default value of January", "1"},
        {"MonthOfYear", "12", "", "12"},
        {"DayOfMonth", "32", "The DayOfMonth is invalid 32 it will use a default value of the first day", "1"},
        {"DayOfMonth", "31", "", "31"},
        {"RecurrenceType", "1", "", "1"},
        {"DayOfWeekMask", "0", "The DayOfWeekMask is invalid 0 it will use a default value of Mondays only", "2"},
        {"DayOfWeekMask", "200", "The DayOfWeekMask is invalid 200 it will use a default value of Every Day", "127"},
        {"DayOfWeekMask", "10", "", "10"},
        {"PatternStartDate", "10/03/2008", "", "10/03/2008"},
    };
    for (const Check& k : checks) {
        SCOPED_TRACE(std::string(k.name) + " " + k.value);
        test::prompts().clear();
        // The expected title is the subject with the start as it stands before the write.
        const QString title = "Mention " + c->call("GetAppointmentProperty", {Value("Start")}).text();
        EXPECT_EQ(c->call("SetRecurrenceProperty", {Value(k.name), Value(k.value)}).text(), "");
        EXPECT_EQ(c->call("GetRecurrenceProperty", {Value(k.name)}).text().toStdString(), k.reads);
        if (*k.message) {
            ASSERT_EQ(test::prompts().messages().size(), 1u);
            EXPECT_EQ(test::prompts().messages()[0].title.toStdString(), title.toStdString());
            EXPECT_EQ(test::prompts().messages()[0].text.toStdString(), k.message);
        } else {
            EXPECT_TRUE(test::prompts().messages().empty());
        }
    }
    // The pattern start is what "PatternStartDate" writes; the end stays open.
    EXPECT_EQ(c->call("GetRecurrenceProperty", {Value("PatternEndDate")}).text(), "01/01/4501");
    EXPECT_EQ(c->call("GetRecurrenceProperty", {Value("StartTime")}).text(), "14:30:00");

    // A value that does not convert: the box names it, the error is kept.
    test::prompts().clear();
    // An empty Interval does not convert; the single box is titled with the start the
    // PatternStartDate row moved to Monday 10 March 2008.
    EXPECT_EQ(c->call("SetRecurrenceProperty", {Value("Interval"), Value("")}).text(), "");
    ASSERT_EQ(test::prompts().messages().size(), 1u);
    // Writing the pattern moved the appointment to its first occurrence.
    EXPECT_EQ(test::prompts().messages()[0].title, "Mention 10/03/2008 14:30:00");
    EXPECT_TRUE(test::prompts().messages()[0].text.startsWith("Interval :  : "))
        << test::prompts().messages()[0].text.toStdString();
    EXPECT_EQ(c->call("GetLastErrorNumber").text(), "13");

    // Saved: private, weekly on Monday and Wednesday from the new pattern start.
    ASSERT_EQ(c->call("SaveItem", {apt}).text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
    ASSERT_EQ(http.request("GET", c->call("GetAppointmentProperty", {Value("EntryID")}).text()), 200);
    EXPECT_TRUE(http.body.contains("CLASS:PRIVATE")) << http.body.constData();
    // Weeks from a Monday: the rule's own default week start.
    EXPECT_TRUE(http.body.contains("RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n")) << http.body.constData();
    // The written start is the pattern start, 10 March, at the 14:30 kept from the first Start
    // write.
    EXPECT_TRUE(http.body.contains("DTSTART;TZID=Australia/Sydney:20080310T143000")) << http.body.constData();
    EXPECT_EQ(c->call("GetAppointmentProperty", {Value("IsRecurring")}).text(), "True");
    // With a pattern in place, clearing answers '-1' and the appointment stops being recurring.
    EXPECT_EQ(c->call("ClearRecurrencePattern").text(), "-1");
    EXPECT_EQ(c->call("GetAppointmentProperty", {Value("IsRecurring")}).text(), "False");
}

// Each row writes one appointment property as text. Accepted forms read back in the fixed
// day-first form with seconds, or as the date alone for a date-only Start; rejected texts answer
// '0' and set the listed error number.
TEST_F(AppointmentControl, WrittenTextsConvertByFixedFormsOrFailWithTheirErrors)
{
    ScopedZone zone("Australia/Sydney");
    std::unique_ptr<Object> c = station("mirror-texts");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->call("CreateItem", {Value("Appointment")}).text(), "-1");
    struct Case {
        const char* name;
        const char* value;
        const char* reads; // null: the write fails with the error number below
        const char* error;
    };
    // 12-hour, ISO and single-digit day and month forms all parse, while 31 February fails.
    // Durations round half to even, so 90.5 reads 90 and 91.5 reads 92; 40000 fails with 6 rather
    // than the 13 of an unconvertible '1,5'. ReminderSet takes TRUE, 0 and -1 and rejects 'yes'.
    const Case cases[] = {
        {"Start", "05/03/2008 2:30 PM", "05/03/2008 14:30:00", nullptr},
        {"Start", "2008-03-05T14:30", "05/03/2008 14:30:00", nullptr},
        {"Start", "5/3/2008 14:30:15", "05/03/2008 14:30:15", nullptr},
        {"Start", "06/03/2008", "06/03/2008", nullptr},
        {"Start", "31/02/2008 10:00", nullptr, "13"},
        {"Start", "", nullptr, "13"},
        {"Duration", "90", "90", nullptr},
        {"Duration", "90.5", "90", nullptr},
        {"Duration", "91.5", "92", nullptr},
        {"Duration", "40000", nullptr, "6"},
        {"Duration", "1,5", nullptr, "13"},
        {"ReminderSet", "TRUE", "True", nullptr},
        {"ReminderSet", "0", "False", nullptr},
        {"ReminderSet", "-1", "True", nullptr},
        {"ReminderSet", "yes", nullptr, "13"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + k.value);
        const QString result = c->call("SetAppointmentProperty", {Value(k.name), Value(k.value)}).text();
        if (k.reads) {
            EXPECT_EQ(result, "-1");
            EXPECT_EQ(c->call("GetAppointmentProperty", {Value(k.name)}).text().toStdString(), k.reads);
        } else {
            EXPECT_EQ(result, "0");
            EXPECT_EQ(c->call("GetLastErrorNumber").text().toStdString(), k.error);
        }
    }
}
