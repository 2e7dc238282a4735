// zarn-store-series: writes and reads appointment series through the store
// control, as the diary's synchronisation will, to see them in other calendar
// programs on the same server.
//
//   zarn-store-series write ADDRESS USER MIRROR-FOLDER "dd/MM/yyyy HH:mm" MASK WEEKS
//                     [--delete dd/MM/yyyy] [--move dd/MM/yyyy "dd/MM/yyyy HH:mm"]
//       a weekly series (days as the mask: Sunday 1, Monday 2 ... Saturday 64,
//       every WEEKS weeks) with deleted and moved occurrences; prints its entry id.
//   zarn-store-series read ADDRESS USER MIRROR-FOLDER ENTRY-ID [DAYS]
//       the series' pattern and exceptions and its occurrences over DAYS days
//       (365), or the reason it is refused.
//
// The password is read from the environment (ZARN_DAV_PASSWORD), never from
// the command line, where other users could see it.

#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QDate>
#include <QStringList>

#include "platform/automation/Automation.h"

using namespace zarn::automation;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: zarn-store-series write ADDRESS USER MIRROR-FOLDER \"dd/MM/yyyy HH:mm\" MASK WEEKS\n"
                 "                         [--delete dd/MM/yyyy]... [--move dd/MM/yyyy \"dd/MM/yyyy HH:mm\"]...\n"
                 "       zarn-store-series read ADDRESS USER MIRROR-FOLDER ENTRY-ID [DAYS]\n"
                 "The password is taken from ZARN_DAV_PASSWORD.\n");
    return 2;
}

QString call(Object& c, const char* member, const QList<Value>& args = {})
{
    return c.call(member, args).text();
}

bool check(Object& c, const char* member, const QList<Value>& args = {})
{
    if (call(c, member, args) == QLatin1String("-1"))
        return true;
    std::fprintf(stderr, "%s failed: %s\n", member, qPrintable(call(c, "GetLastErrorDescription")));
    return false;
}

int write(Object& c, const QStringList& a)
{
    if (a.size() < 3)
        return usage();
    const QString start = a[0];
    const Value apt(QStringLiteral("Appointment"));
    if (!check(c, "CreateItem", {apt}))
        return 1;
    c.call("SetAppointmentProperty", {Value("Subject"), Value("Weekly series")});
    c.call("SetAppointmentProperty", {Value("Start"), Value(start)});
    c.call("SetAppointmentProperty", {Value("Duration"), Value("60")});
    if (!check(c, "GetRecurrencePattern"))
        return 1;
    c.call("SetRecurrenceProperty", {Value("StartTime"), Value(start)});
    c.call("SetRecurrenceProperty", {Value("RecurrenceType"), Value("1")});
    c.call("SetRecurrenceProperty", {Value("Interval"), Value(a[2])});
    c.call("SetRecurrenceProperty", {Value("DayOfWeekMask"), Value(a[1])});
    c.call("SetRecurrenceProperty", {Value("NoEndDate"), Value("True")});
    if (!check(c, "SaveItem", {apt}))
        return 1;
    const QString id = call(c, "GetAppointmentProperty", {Value("EntryID")});
    const QString time = start.section(QLatin1Char(' '), 1);
    for (int i = 3; i < a.size(); ++i) {
        if (!check(c, "GetItem", {apt, Value(id)}))
            return 1;
        if (a[i] == QLatin1String("--delete") && i + 1 < a.size()) {
            if (!check(c, "GetAppointmentInstance", {Value(a[++i] + " " + time)}) || !check(c, "DeleteItem", {apt}))
                return 1;
        } else if (a[i] == QLatin1String("--move") && i + 2 < a.size()) {
            if (!check(c, "GetAppointmentInstance", {Value(a[i + 1] + " " + time)}))
                return 1;
            c.call("SetAppointmentProperty", {Value("Start"), Value(a[i + 2])});
            if (!check(c, "SaveItem", {apt}))
                return 1;
            i += 2;
        } else {
            return usage();
        }
    }
    std::printf("%s\n", qPrintable(id));
    return 0;
}

int read(Object& c, const QStringList& a)
{
    if (a.isEmpty())
        return usage();
    const int days = a.size() > 1 ? a[1].toInt() : 365;
    const Value apt(QStringLiteral("Appointment"));
    if (!check(c, "GetItem", {apt, Value(a[0])}))
        return 1;
    if (call(c, "GetRecurrencePattern") != QLatin1String("-1")) {
        std::printf("refused: %s\n", qPrintable(call(c, "GetLastErrorDescription")));
        return 3;
    }
    auto get = [&](const char* name) { return call(c, "GetRecurrenceProperty", {Value(name)}); };
    std::printf("subject: %s\n", qPrintable(call(c, "GetAppointmentProperty", {Value("Subject")})));
    for (const char* name :
         {"RecurrenceType", "Interval", "DayOfWeekMask", "DayOfMonth", "Instance", "MonthOfYear", "PatternStartDate",
          "NoEndDate", "PatternEndDate", "StartTime", "Duration", "Exception List"})
        std::printf("%s: %s\n", name, qPrintable(get(name)));
    // The occurrences as the diary will list them: each day's, moved ones where they went.
    const QDate first = QDate::fromString(get("PatternStartDate"), QStringLiteral("dd/MM/yyyy"));
    const QString time = get("StartTime");
    for (QDate d = first; d.isValid() && d < first.addDays(days); d = d.addDays(1)) {
        if (call(c, "GetAppointmentInstance", {Value(d.toString(QStringLiteral("dd/MM/yyyy")) + " " + time)})
            == QLatin1String("-1"))
            std::printf("occurrence: %s\n", qPrintable(call(c, "GetAppointmentProperty", {Value("Start")})));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments().mid(1);
    if (a.size() < 5)
        return usage();
    const QString mode = a.takeFirst();
    const QString address = a.takeFirst(), user = a.takeFirst(), mirror = a.takeFirst();
    QString why;
    std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
    if (!c) {
        std::fprintf(stderr, "The store control could not be made: %s\n", qPrintable(why));
        return 1;
    }
    setMessageHandler([](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    c->call("SetDavAccount",
            {Value(address), Value(user), Value(qEnvironmentVariable("ZARN_DAV_PASSWORD")), Value(mirror)});
    if (!check(*c, "StartOutlook"))
        return 1;
    if (mode == QLatin1String("write"))
        return write(*c, a);
    if (mode == QLatin1String("read"))
        return read(*c, a);
    return usage();
}
