#include <curl/curl.h>

#include <ctime>

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "diary/AppointmentSourceClass.h"
#include "platform/DateTime.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"

// Appointments with their recurrence through the store control, as the
// diary's synchronisation writes them, read back by another calendar program
// (the iCalendar library the server itself uses) and by a second station.

using namespace zarn;
using namespace zarn::automation;
using namespace zarn::DateTime;
using zarn::test::RadicaleServer;

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("0ther-Pa55");

// The program's zone for a while: the control writes local times in it.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Plain requests as another program makes them.
struct Http {
    QString base;
    long status = 0;
    QByteArray body;

    long request(const char* method, const QString& href, const QByteArray& data = {}, const char* header = nullptr)
    {
        CURL* c = curl_easy_init();
        const QByteArray url = (base + href.mid(1)).toUtf8();
        const QByteArray auth = (kUser + ":" + kPassword).toUtf8();
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_USERPWD, auth.constData());
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
        if (!data.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, data.constData());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(data.size()));
        }
        curl_slist* h = curl_slist_append(nullptr, "Expect:");
        if (header)
            h = curl_slist_append(h, header);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
        body.clear();
        curl_easy_setopt(
            c, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* out) {
                static_cast<QByteArray*>(out)->append(d, qsizetype(s * n));
                return s * n;
            });
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        status = curl_easy_perform(c) == CURLE_OK ? 0 : -1;
        if (status == 0)
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(h);
        curl_easy_cleanup(c);
        return status;
    }

    // The hrefs of the collection's events that the server finds on a day (its own expansion).
    QStringList onDay(const QString& collection, const QDate& day)
    {
        const QByteArray from = day.toString("yyyyMMdd").toLatin1() + "T000000Z";
        const QByteArray to = day.addDays(1).toString("yyyyMMdd").toLatin1() + "T000000Z";
        const QByteArray query = "<?xml version=\"1.0\"?><C:calendar-query xmlns:D=\"DAV:\" "
                                 "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:getetag/></D:prop>"
                                 "<C:filter><C:comp-filter name=\"VCALENDAR\"><C:comp-filter name=\"VEVENT\">"
                                 "<C:time-range start=\""
                                 + from + "\" end=\"" + to
                                 + "\"/></C:comp-filter></C:comp-filter></C:filter></C:calendar-query>";
        request("REPORT", collection, query, "Depth: 1");
        QStringList out;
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

struct OtherView {
    QString dtstart;
    QStringList starts;
    QString failure;
};

OtherView otherProgram(const QByteArray& ics, const QDate& limit)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", QString::fromLatin1(qgetenv("TZ")));
    p.setProcessEnvironment(env);
    p.start("/usr/bin/python3", {"-c", kOtherProgram, limit.toString("yyyy-MM-dd")});
    p.write(ics);
    p.closeWriteChannel();
    OtherView v;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        v.failure = QString::fromUtf8(p.readAllStandardError());
        return v;
    }
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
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
    int frequency;
    int every;  // days, weeks or months
    int mask;   // weekly
    int option; // monthly 1 first day, 2 last day, 3 a day, 4 a weekday
    int day;    // monthly option 3
    const char* whichWeek;
    const char* whichDay;
    QDate until;
    int years = 3; // how far the series is compared
};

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
    return int(words.indexOf(word)) + 1;
}

int dayMask(const QString& word)
{
    return 1 << (QStringLiteral("SunMonTueWedThuFriSat").indexOf(word) / 3);
}

QString ddmmyyyy(const QDate& d)
{
    return d.toString("dd/MM/yyyy");
}

// What the synchronisation sends for a diary record (program to store).
void writeSeries(Object& c, const Appointment& a)
{
    const QDate date = toQDate(a.APPOINTMENTDATE);
    const Hms t = toHms(a.APPOINTMENTTIME);
    const QString time =
        QStringLiteral("%1:%2").arg(t.hour, 2, 10, QLatin1Char('0')).arg(t.minute, 2, 10, QLatin1Char('0'));
    auto set = [&](const char* name, const QString& value) {
        c.call("SetRecurrenceProperty", {Value(name), Value(value)});
    };
    ASSERT_EQ(c.call("CreateItem", {Value("Appointment")}).text(), "-1");
    c.call("SetAppointmentProperty", {Value("Subject"), Value("Series")});
    c.call("SetAppointmentProperty", {Value("AllDayEvent"), Value(a.ALLDAYEVENT ? "True" : "False")});
    c.call("SetAppointmentProperty",
           {Value("Start"), Value(a.ALLDAYEVENT ? ddmmyyyy(date) : ddmmyyyy(date) + " " + time)});
    c.call("SetAppointmentProperty", {Value("Duration"), Value(QString::number(a.DURATION))});
    ASSERT_EQ(c.call("GetRecurrencePattern").text(), "-1") << c.call("GetLastErrorDescription").text().toStdString();
    set("StartTime", a.ALLDAYEVENT ? ddmmyyyy(date) : ddmmyyyy(date) + " " + time);
    if (!a.ALLDAYEVENT)
        set("Duration", QString::number(a.DURATION));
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
    case 5:
        set("RecurrenceType", "5");
        set("DayOfMonth", QString::number(date.day()));
        set("MonthOfYear", QString::number(date.month()));
        break;
    }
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
    const QDate start = QDate::fromString(c.call("GetAppointmentProperty", {Value("StartDate")}).text(), "dd/MM/yyyy");
    const QTime time = QTime::fromString(c.call("GetAppointmentProperty", {Value("StartTime")}).text(), "HH:mm:ss");
    a.ALLDAYEVENT = c.call("GetAppointmentProperty", {Value("AllDayEvent")}).text() == "True" ? 1 : 0;
    a.APPOINTMENTTIME = a.ALLDAYEVENT ? 1 : fromHms(time.hour(), time.minute());
    a.APPOINTMENTDATE = fromQDate(QDate::fromString(get("PatternStartDate"), "dd/MM/yyyy"));
    const int type = get("RecurrenceType").toInt();
    const int interval = get("Interval").toInt();
    const int mask = get("DayOfWeekMask").toInt();
    const int instance = get("Instance").toInt();
    const QStringList weeks{"First", "Second", "Third", "Fourth", "Last"};
    const QStringList days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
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
        a.APPOINTMENTDATE = fromYmd(start.year(), get("MonthOfYear").toInt(), get("DayOfMonth").toInt());
        break;
    case 6:
        nth();
        a.MONTHFREQUENCY = 12;
        break;
    }
    if (get("NoEndDate") != "True") {
        a.RECURRINGUNTIL = 1;
        a.RECURRINGUNTILDATE = fromQDate(QDate::fromString(get("PatternEndDate"), "dd/MM/yyyy"));
    }
    return a;
}

class AppointmentControl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new RadicaleServer({{kUser, kPassword}});
        ASSERT_TRUE(server->running()) << server->failure().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    std::unique_ptr<Object> station(const QString& mirror)
    {
        QString why;
        std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
        EXPECT_TRUE(c) << why.toStdString();
        if (!c)
            return c;
        c->call("SetDavAccount", {Value(server->url()), Value(kUser), Value(kPassword), Value(m_dir.filePath(mirror))});
        EXPECT_EQ(c->call("StartOutlook").text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
        return c;
    }
    // The collection of the appointments, from an entry id.
    static QString collectionOf(const QString& id) { return id.left(id.lastIndexOf('/') + 1); }

    // Puts an event of another program into the collection and returns its id.
    QString putForeign(const QString& collection, const QByteArray& event)
    {
        static int serial = 0;
        const QString id = collection + QStringLiteral("foreign-%1.ics").arg(++serial);
        const QByteArray ics =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Calendar//EN\r\n" + event + "END:VCALENDAR\r\n";
        EXPECT_EQ(http.request("PUT", id, ics, "Content-Type: text/calendar") / 100, 2) << http.body.constData();
        return id;
    }

    static RadicaleServer* server;
    QTemporaryDir m_dir;
    Http http{server ? server->url() : QString()};
};

RadicaleServer* AppointmentControl::server = nullptr;

} // namespace

TEST_F(AppointmentControl, EverySeriesShowsTheDiarysOccurrencesElsewhereAndComesBackAsItsPattern)
{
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
    std::unique_ptr<Object> a = station("mirror-table-a");
    std::unique_ptr<Object> b = station("mirror-table-b");
    ASSERT_TRUE(a && b);
    for (const SeriesCase& s : cases) {
        SCOPED_TRACE(s.name);
        ScopedZone zone(s.zone);
        const Appointment record = recordOf(s);
        const QDate limit = s.date.addYears(s.years);
        const QStringList expected = diaryStarts(record, limit);
        ASSERT_FALSE(expected.isEmpty());

        writeSeries(*a, record);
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
        EXPECT_EQ(other.dtstart.toStdString(), expected.first().toStdString()) << ics.constData();
        EXPECT_EQ(other.starts.join(' ').toStdString(), expected.join(' ').toStdString()) << ics.constData();

        // A second station reads it back into the same pattern.
        ASSERT_EQ(b->call("GetItem", {Value("Appointment"), Value(id)}).text(), "-1");
        EXPECT_EQ(b->call("GetAppointmentProperty", {Value("IsRecurring")}).text(), "True");
        ASSERT_EQ(b->call("GetRecurrencePattern").text(), "-1")
            << b->call("GetLastErrorDescription").text().toStdString() << ics.constData();
        EXPECT_EQ(b->call("GetRecurrenceProperty", {Value("PatternStartDate")}).text().toStdString(),
                  ddmmyyyy(s.date).toStdString());
        const Appointment back = readSeries(*b);
        EXPECT_EQ(diaryStarts(back, limit).join(' ').toStdString(), expected.join(' ').toStdString());
        EXPECT_EQ(back.RECURRINGUNTIL, record.RECURRINGUNTIL);
        if (record.RECURRINGUNTIL) {
            EXPECT_EQ(back.RECURRINGUNTILDATE, record.RECURRINGUNTILDATE);
        }
    }
}
