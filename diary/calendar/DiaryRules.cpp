/*
 * Holds the diary views' widget-free rules: the date ranges the month and schedule views cover,
 * the order and text of month-cell entries, description and details texts, type and category
 * colours, filter checks, and lanes for overlapping times. Day-text entries are ordered by date,
 * then time, with all-day entries keyed to sort first in their day. monthCellTexts depends on that
 * order for its binary search. TypeColours caches the setting colours against the settings'
 * revision until a window calls stale(). assignLanes places overlapping schedule blocks for the
 * schedule print.
 */
#include "diary/calendar/DiaryRules.h"

#include <algorithm>
#include <numeric>

#include "diary/AppointmentRules.h"
#include "framework/utility/UtilityClass.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

int32_t monthViewStart(int32_t date)
{
    const DateTime::Ymd d = DateTime::toYmd(date);
    const int32_t first = DateTime::fromYmd(d.year, d.month, 1);
    // The first of the month minus its weekday, counting Sunday as 0; if the first is a Wednesday
    // (weekday 3), the view starts three days earlier.
    return first - DateTime::weekday(first);
}

int32_t scheduleStart(int columns, int32_t date)
{
    if (columns == 7)
        return date - DateTime::weekday(date);
    if (columns >= 28 && columns <= 31) {
        const DateTime::Ymd d = DateTime::toYmd(date);
        return DateTime::fromYmd(d.year, d.month, 1);
    }
    return date;
}

// A month schedule always ends on the month's last day, whatever the column count; 31 columns in
// February still ends on the 28th or 29th.
int32_t scheduleEnd(int columns, int32_t date)
{
    if (columns >= 28 && columns <= 31) {
        const DateTime::Ymd d = DateTime::toYmd(date);
        return DateTime::fromYmd(d.year, d.month, DateTime::daysInMonth(d.year, d.month));
    }
    return scheduleStart(columns, date) + columns - 1;
}

int32_t dateBackColor(int32_t date, int32_t currentDate)
{
    const DateTime::Ymd d = DateTime::toYmd(date), c = DateTime::toYmd(currentDate);
    const int wd = DateTime::weekday(date);
    return d.year == c.year && d.month == c.month && wd >= 1 && wd <= 5 ? kWhite : kShade;
}

namespace {
std::pair<int32_t, int32_t> dayTextKey(const DayTextEntry& e)
{
    // All-day entries take time -1, so they come before the day's timed entries at times 0 and
    // later.
    return {e.APPTDATE, e.ALLDAY ? -1 : e.APPTTIME};
}
bool dayTextBefore(const DayTextEntry& a, const DayTextEntry& b)
{
    return dayTextKey(a) < dayTextKey(b);
}
} // namespace

void insertDayText(std::vector<DayTextEntry>& queue, DayTextEntry entry)
{
    // upper_bound places the entry after every entry with an equal key, keeping arrival order
    // among ties. The queue must already be in key order.
    const auto at = std::upper_bound(queue.begin(), queue.end(), entry, dayTextBefore);
    queue.insert(at, std::move(entry));
}

void sortDayTexts(std::vector<DayTextEntry>& queue)
{
    DayTextOrder().sort(queue);
}

void DayTextOrder::sort(std::vector<DayTextEntry>& queue)
{
    // m_arrived is reused as the key buffer on each call; after a swap it holds the previous keys
    // and is cleared here.
    std::vector<std::pair<int32_t, int32_t>>& keys = m_arrived;
    keys.clear();
    keys.reserve(queue.size());
    for (const DayTextEntry& e : queue)
        keys.push_back(dayTextKey(e));
    // An ordered queue is left untouched, and the cached order is kept too.
    if (std::is_sorted(keys.begin(), keys.end()))
        return;
    // Keys equal to those the cached order was built for reuse m_order without sorting.
    if (keys != m_keys) {
        // Sorted as (key, place) pairs, which keeps ties in order.
        std::vector<std::pair<std::pair<int32_t, int32_t>, uint32_t>> order;
        order.reserve(keys.size());
        for (uint32_t i = 0; i < keys.size(); ++i)
            order.push_back({keys[i], i});
        std::sort(order.begin(), order.end());
        m_order.clear();
        for (const auto& o : order)
            m_order.push_back(o.second);
        // The new keys become m_keys; the old ones go back to the buffer.
        m_keys.swap(keys);
    }
    // Each entry moved once.
    std::vector<DayTextEntry> sorted;
    sorted.reserve(queue.size());
    for (const uint32_t i : m_order)
        sorted.push_back(std::move(queue[i]));
    queue.swap(sorted);
}

QString monthCellText(const std::vector<DayTextEntry>& queue, int32_t date)
{
    // With days = 1 the vector always has one element, so front() is valid.
    return monthCellTexts(queue, date, 1).front();
}

namespace {
const Picture& hhmm()
{
    // Built once and shared by every call.
    static const Picture picture(u"@t01");
    return picture;
}
QString cellLine(const QString& time, const QString& text)
{
    // Only the first 8 characters of the text are kept; shorter text stays whole.
    return time + QLatin1Char(' ') + QStringView(text).left(8);
}
} // namespace

QString monthCellLine(int32_t time, bool allDay, const QString& text)
{
    return cellLine(allDay ? QStringLiteral("All Day") : hhmm().format(int64_t(time)).trimmed(), text);
}

std::vector<QString> monthCellTexts(const std::vector<DayTextEntry>& queue, int32_t first, int days)
{
    // A negative day count gives no texts.
    std::vector<QString> texts(std::size_t(std::max(days, 0)));
    // Binary search for the entries in [first, first + days), which needs the queue in date order.
    const auto from = std::lower_bound(queue.begin(), queue.end(), first,
                                       [](const DayTextEntry& e, int32_t d) { return e.APPTDATE < d; });
    const auto to = std::lower_bound(from, queue.end(), first + days,
                                     [](const DayTextEntry& e, int32_t d) { return e.APPTDATE < d; });
    // Lines not made already are made here, a month repeating a few start
    // times each formatted once; then each text is made in one piece.
    QStringList times{QStringLiteral("All Day")};
    // Index 0 of both lists stands for all-day; the search below starts at 1 so a timed entry at
    // minute 0 never matches that placeholder.
    std::vector<int32_t> formatted{0};
    std::vector<QString> made(std::size_t(to - from));
    std::vector<qsizetype> lengths(texts.size(), 0);
    for (auto it = from; it != to; ++it) {
        const QString* line = &it->line;
        if (line->isNull()) {
            std::size_t when = 0;
            if (!it->ALLDAY) {
                // Each distinct start time is formatted once: entries at 540, 540 and 600 leave
                // formatted as {0, 540, 600}, with two format calls.
                when = std::size_t(std::find(formatted.begin() + 1, formatted.end(), it->APPTTIME) - formatted.begin());
                if (when == formatted.size()) {
                    formatted.push_back(it->APPTTIME);
                    times << hhmm().format(int64_t(it->APPTTIME)).trimmed();
                }
            }
            // Lines made here are kept so the writing pass reads the same text.
            QString& own = made[std::size_t(it - from)];
            own = cellLine(times[qsizetype(when)], it->APPTDESC);
            line = &own;
        }
        qsizetype& length = lengths[std::size_t(it->APPTDATE - first)];
        // Each cell's length counts its lines plus 2 for the CR LF before every line but the
        // first; lines of 14 and 12 characters give 28.
        length += (length ? 2 : 0) + line->size();
    }
    // Written in place: every line has at least its blank, so a cell's
    // first line is the one written at its start.
    std::vector<QChar*> starts(texts.size(), nullptr), at(texts.size(), nullptr);
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (lengths[i] > 0) {
            // Each text is sized once to its exact length and filled through its buffer; cells
            // with no entries stay empty.
            texts[i].resize(lengths[i]);
            starts[i] = at[i] = texts[i].data();
        }
    for (auto it = from; it != to; ++it) {
        const std::size_t cell = std::size_t(it->APPTDATE - first);
        const QString& line = it->line.isNull() ? made[std::size_t(it - from)] : it->line;
        QChar*& to = at[cell];
        if (to != starts[cell]) {
            *to++ = QLatin1Char('\r');
            *to++ = QLatin1Char('\n');
        }
        std::copy_n(line.constData(), line.size(), to);
        to += line.size();
    }
    return texts;
}

QString scheduleDescription(const QString& text, const QString& location)
{
    QString d = text;
    if (!location.trimmed().isEmpty())
        d = text + QStringLiteral(" (") + location + QLatin1Char(')');
    if (d.trimmed().isEmpty())
        return QStringLiteral("No Description");
    return d;
}

QString appointmentDetailsText(const Appointment& a, bool seesPersonal)
{
    // A masked personal appointment shows only "Personal"; otherwise the lines are joined by CR
    // LF, and Location and Note appear only when not blank.
    if (masksPersonal(a.CATEGORY, seesPersonal))
        return QStringLiteral("Personal");
    QString t = QStringLiteral("Subject: ") + a.SUBJECT.trimmed();
    if (!a.LOCATION.trimmed().isEmpty())
        t += QStringLiteral("\r\nLocation: ") + a.LOCATION.trimmed();
    if (!a.Note.trimmed().isEmpty())
        t += QStringLiteral("\r\nNote: ") + a.Note.trimmed();
    t += QStringLiteral("\r\nDate: ") + Picture(u"@d17").format(int64_t(a.APPOINTMENTDATE)).trimmed() + QLatin1Char(' ')
         + Picture(u"@t7").format(int64_t(a.APPOINTMENTTIME)).trimmed();
    t += QStringLiteral("\r\nType: ") + a.APPOINTMENTTYPE.trimmed();
    t += QStringLiteral("\r\nCategory: ") + a.CATEGORY.trimmed();
    // Reminder reads "Yes" only when REMINDER is exactly 1.
    t += QStringLiteral("\r\nReminder: ") + (a.REMINDER == 1 ? QStringLiteral("Yes") : QStringLiteral("No"));
    return t;
}

namespace {
int32_t storedColour(const UtilityClass& utility, const DiaryColour& c)
{
    bool ok = false;
    // Reads the colour's key from section "Diary", defaulting to the built-in colour in decimal;
    // text that does not parse as an integer falls back to that colour.
    const int32_t v = utility.GetSetting(QStringLiteral("Diary"), QLatin1String(c.key), QString::number(c.colour))
                          .trimmed()
                          .toInt(&ok);
    return ok ? v : c.colour;
}
} // namespace

int32_t typeColourValue(const UtilityClass& utility, const QString& type)
{
    // The setting is read again on every call; a type outside the list is white.
    for (const DiaryColour& c : appointmentTypes())
        if (type == QLatin1String(c.name))
            return storedColour(utility, c);
    return kWhite;
}

void TypeColours::check(const UtilityClass& utility)
{
    // After the first check, no work is done until stale() clears the flag.
    if (m_checked)
        return;
    m_checked = true;
    const uint64_t settings = utility.settingsRevision();
    // An unchanged settings revision means the colours are still current.
    if (m_read && settings == m_settings)
        return;
    std::vector<int32_t> values;
    for (const DiaryColour& c : appointmentTypes())
        values.push_back(storedColour(utility, c));
    m_settings = settings;
    // Settings move for many other keys (a window's place): what was made
    // by the colours holds while they are the same.
    if (m_read && values == m_values)
        return;
    m_values = std::move(values);
    m_read = true;
    ++m_revision;
}

uint64_t TypeColours::revision(const UtilityClass& utility)
{
    check(utility);
    return m_revision;
}

int32_t TypeColours::colour(const UtilityClass& utility, const QString& type)
{
    const std::vector<DiaryColour>& types = appointmentTypes();
    check(utility);
    for (std::size_t i = 0; i < types.size(); ++i)
        if (type == QLatin1String(types[i].name))
            return m_values[i];
    return kWhite;
}

int32_t categoryColourValue(const QString& category)
{
    for (const DiaryColour& c : appointmentCategories())
        if (category == QLatin1String(c.name))
            return c.colour;
    // A category outside the list is 0.
    return 0;
}

const std::array<const char*, 7>& filterTypeNames()
{
    // The trailing null marks the "Other" box and is never compared against.
    static const std::array<const char*, 7> names{"Conference", "Meeting",  "Court Date", "Preparation",
                                                  "Phone Call", "Reminder", nullptr};
    return names;
}

const std::array<const char*, 4>& filterCategoryNames()
{
    static const std::array<const char*, 4> names{"Billable", "Non-Billable", "Personal", nullptr};
    return names;
}

namespace {

// The box that answers for a text: the one naming it, else the last ("Other").
template <std::size_t N>
std::size_t boxOf(const std::array<const char*, N>& names, const QString& text)
{
    // Only the named entries are compared; a text matching none, such as a seventh type, falls to
    // the last box.
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (text == QLatin1String(names[i]))
            return i;
    return N - 1;
}

} // namespace

bool filterLeavesOut(const DiaryFilters& f, const QString& type, const QString& category)
{
    const auto on = [](bool box) { return box; };
    // When every box is ticked, nothing is left out.
    if (std::all_of(f.types.begin(), f.types.end(), on) && std::all_of(f.categories.begin(), f.categories.end(), on))
        return false; // nothing is filtered out: no texts to compare
    // Left out when either the type's box or the category's box is unticked; with "Meeting"
    // unticked, any Meeting is left out whatever its category.
    return !f.types[boxOf(filterTypeNames(), type)] || !f.categories[boxOf(filterCategoryNames(), category)];
}

std::vector<std::pair<int, int>> assignLanes(const std::vector<std::pair<int, int>>& times)
{
    std::vector<std::pair<int, int>> out(times.size(), {0, 1});
    std::vector<std::size_t> order(times.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted by start, with ties in input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return times[a].first < times[b].first; });
    std::size_t first = 0;
    while (first < order.size()) {
        std::vector<int> laneEnds;
        int clusterEnd = times[order[first]].second;
        std::size_t i = first;
        // A group goes on while the next start is before the latest end seen so far.
        for (; i < order.size() && (i == first || times[order[i]].first < clusterEnd); ++i) {
            const auto [start, endRaw] = times[order[i]];
            // A zero-length or reversed time is treated as one minute long, so it still takes a
            // lane.
            const int end = std::max(endRaw, start + 1);
            std::size_t lane = 0;
            // Each time takes the lowest lane whose last end is at or before its start. For
            // (0,60), (30,90), (70,100): lane 0, lane 1, then lane 0 again, since 60 ≤ 70.
            while (lane < laneEnds.size() && laneEnds[lane] > start)
                ++lane;
            if (lane == laneEnds.size())
                laneEnds.push_back(0);
            laneEnds[lane] = end;
            out[order[i]].first = int(lane);
            clusterEnd = std::max(clusterEnd, end);
        }
        for (std::size_t j = first; j < i; ++j)
            out[order[j]].second = int(laneEnds.size());
        first = i;
    }
    return out;
}

} // namespace zarn
