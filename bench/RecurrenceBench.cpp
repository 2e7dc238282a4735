// 1,000 appointment series expanded over a year two ways in the same run:
// their iCalendar texts (as the store control writes them) parsed and
// expanded with libical, from the texts to the lists of occurrences, beside
// the diary engine testing the same patterns day by day. Run by hand; prints
// both times and their ratio, which is what reading a calendar costs the
// synchronisation over the diary's own expansion.

#include <cstdio>

#include <QByteArray>
#include <QList>

#include "bench/BenchTiming.h"
#include "diary/AppointmentSourceClass.h"
#include "office-control/outlook/Item.h"
#include "office-control/outlook/Recurrence.h"
#include "platform/DateTime.h"

using namespace zarn;
using namespace zarn::office::outlook;

namespace {

constexpr int kSeries = 1000;
constexpr int kDays = 365;

struct Made {
    Appointment record;
    QByteArray ics;
};

// A spread of the diary's patterns: daily, weekly on some days, the monthly
// options and yearly, half of them with an end.
Made makeSeries(int i)
{
    const QDate start = QDate(2025, 1, 1).addDays(i % 60);
    Appointment a;
    a.AppointmentId = i + 1;
    a.APPOINTMENTDATE = DateTime::fromQDate(start);
    a.APPOINTMENTTIME = DateTime::fromHms(8 + i % 9, (i % 4) * 15);
    a.DURATION = 30 + (i % 3) * 30;
    a.RECURRINGUNTIL = i % 2;
    a.RECURRINGUNTILDATE = a.RECURRINGUNTIL ? DateTime::fromQDate(start.addDays(120 + i % 200)) : 0;
    Pattern p;
    p.patternStart = start;
    p.startTime = QTime(8 + i % 9, (i % 4) * 15);
    p.duration = a.DURATION;
    p.noEndDate = !a.RECURRINGUNTIL;
    p.patternEnd = a.RECURRINGUNTIL ? start.addDays(120 + i % 200) : QDate();
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const weeks[] = {"First", "Second", "Third", "Fourth", "Last"};
    switch (i % 6) {
    case 0:
        a.FREQUENCY = 2;
        a.DAYFREQUENCY = 1 + i % 4;
        p.recurrenceType = kRecursDaily;
        p.interval = a.DAYFREQUENCY;
        break;
    case 1:
    case 2:
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = uint8_t(1 + i % 3);
        a.WEEKDAYMASK = uint8_t(1 + (i * 37) % 127);
        p.recurrenceType = kRecursWeekly;
        p.interval = a.WEEKFREQUENCY;
        p.dayOfWeekMask = a.WEEKDAYMASK;
        break;
    case 3:
        a.FREQUENCY = 4;
        a.MONTHFREQUENCY = uint8_t(1 + i % 3);
        a.MONTHOPTIONS = 3;
        a.MONTHOPTIONDAY = uint8_t(1 + i % 31);
        p.recurrenceType = kRecursMonthly;
        p.interval = a.MONTHFREQUENCY;
        p.dayOfMonth = a.MONTHOPTIONDAY;
        break;
    case 4:
        a.FREQUENCY = 4;
        a.MONTHFREQUENCY = 1;
        a.MONTHOPTIONS = 4;
        a.MONTHWHICHWEEK = QString::fromLatin1(weeks[i % 5]);
        a.MONTHWHICHDAY = QString::fromLatin1(days[i % 7]);
        p.recurrenceType = kRecursMonthNth;
        p.instance = 1 + i % 5;
        p.dayOfWeekMask = 1 << (i % 7);
        break;
    default:
        a.FREQUENCY = 5;
        p.recurrenceType = kRecursYearly;
        p.dayOfMonth = start.day();
        p.monthOfYear = start.month();
        break;
    }
    Item item(Kind::Appointment, QString(), QByteArray(), Item::blank(Kind::Appointment, QString::number(i)), true);
    item.edit([&p](Item& it) { Series(it.calendar(), it.mainComponent()).write(p); });
    return {a, item.data()};
}

} // namespace

int main()
{
    qputenv("TZ", "Australia/Sydney");
    std::vector<Made> series;
    series.reserve(kSeries);
    for (int i = 0; i < kSeries; ++i)
        series.push_back(makeSeries(i));

    const QDate first(2025, 1, 1);
    size_t fromText = 0, fromDiary = 0;
    const double ical = bench::best(
        3, [&] { fromText = 0; },
        [&] {
            for (const Made& m : series)
                fromText += size_t(expandCalendarText(m.ics, kDays).size());
        });
    const double diary = bench::best(
        3, [&] { fromDiary = 0; },
        [&] {
            const int32_t from = DateTime::fromQDate(first);
            for (const Made& m : series) {
                QList<int32_t> dates;
                const int32_t start = std::max(from, m.record.APPOINTMENTDATE);
                for (int32_t d = start; d < start + kDays; ++d)
                    if (patternOccursOn(m.record, d))
                        dates.push_back(d);
                fromDiary += size_t(dates.size());
            }
        });
    std::printf("%d series over %d days\n", kSeries, kDays);
    std::printf("iCalendar texts parsed and expanded (libical): %.3f s, %zu occurrences\n", ical, fromText);
    std::printf("diary engine over the same patterns:          %.3f s, %zu occurrences\n", diary, fromDiary);
    std::printf("ratio: %.1f\n", diary > 0 ? ical / diary : 0.0);
    return 0;
}
