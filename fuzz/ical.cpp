// The store control's iCalendar reader on arbitrary text, as a server's
// answer reaches it: the item, its series, the pattern its rule is taken as
// and its exceptions. No crash, hang or leak; what is sent again holds no
// control character but the tab and line ends; a rule is judged within
// bounded work however often it repeats; a refused rule says why; the
// exceptions come one per date in date order; and a pattern written back
// reads the same.
//
// Input: the item's text.

#include <optional>

#include "fuzz/FuzzInput.h"
#include "office-control/outlook/Item.h"
#include "office-control/outlook/Recurrence.h"

using namespace zarn::office::outlook;
using zarn::fuzz::check;

namespace {

// What the pattern means; its length follows the written DTEND, not the rule.
bool sameRecurrence(const Pattern& a, const Pattern& b)
{
    return a.recurrenceType == b.recurrenceType && a.interval == b.interval && a.dayOfWeekMask == b.dayOfWeekMask
           && a.dayOfMonth == b.dayOfMonth && a.instance == b.instance && a.monthOfYear == b.monthOfYear
           && a.patternStart == b.patternStart && a.noEndDate == b.noEndDate
           && (a.noEndDate || a.patternEnd == b.patternEnd) && a.startTime == b.startTime && a.allDay == b.allDay;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    auto input = [&]() -> QString { return QString::fromUtf8(text); };
    for (Kind kind : {Kind::Task, Kind::Appointment}) {
        Item item(kind, QStringLiteral("/ann/calendar/item.ics"), "\"1\"", text, false);
        (void)item.ofKind();
        (void)item.uid();
        (void)item.sortKey();
        (void)item.property("SUMMARY");
        check(zarn::fuzz::onlyAllowedControls(item.data()), "what is sent holds no stray control character", input);
        if (kind != Kind::Appointment || !item.mainComponent())
            continue;

        Series series(item.calendar(), item.mainComponent());
        const std::vector<SeriesException> exceptions = series.exceptions();
        for (size_t i = 1; i < exceptions.size(); ++i)
            check(exceptions[i - 1].originalDate < exceptions[i].originalDate, "one exception a date, in order",
                  input);
        QString why;
        const std::optional<Pattern> p = series.pattern(&why);
        check(p || !why.isEmpty(), "a refused rule says why", input);
        if (!p || !series.recurs())
            continue;
        bool cut = false;
        const QList<QDateTime> starts = series.patternStarts(p->patternStart, p->patternStart.addDays(366), &cut);
        check(!cut && starts.size() <= 367, "a year holds at most a start a day", input);

        const Pattern taken = *p;
        item.edit([taken](Item& it) { Series(it.calendar(), it.mainComponent()).write(taken); });
        QString again;
        const std::optional<Pattern> back = Series(item.calendar(), item.mainComponent()).pattern(&again);
        check(back && sameRecurrence(*back, taken), "a pattern written back reads the same",
              [&]() -> QString { return input() + QStringLiteral("\n---\n") + again; });
    }
    return 0;
}
