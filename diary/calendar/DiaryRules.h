#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <type_traits>
#include <utility>
#include <vector>

#include <QString>

#include "diary/PersonalAppointments.h"
#include "dictionary/tables/Appointment.h"

namespace zarn {

class UtilityClass;

// The rules of the diary's views that need no widget: the dates each view
// shows, the texts of a month cell, of a schedule block and of the details
// pane, the colours by type and category, and the window's filters.

// Sorts `items` stably by keyOf(item): each key is worked out once and the
// items are moved once; items already in order (as a load mostly hands them
// out) are left as they are.
template <typename T, typename KeyOf>
void sortByKeys(std::vector<T>& items, KeyOf keyOf)
{
    std::vector<std::invoke_result_t<KeyOf&, const T&>> keys;
    keys.reserve(items.size());
    for (const T& item : items)
        keys.push_back(keyOf(item));
    if (std::is_sorted(keys.begin(), keys.end()))
        return;
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

// The first date of the month calendar: the Sunday on or before the first
// of the date's month; it shows 42 days from there.
int32_t monthViewStart(int32_t date);
// The first and last date of a schedule of `columns` days around `date`:
// 7 columns the week from Sunday, 28 to 31 the date's month, else the date on.
int32_t scheduleStart(int columns, int32_t date);
int32_t scheduleEnd(int columns, int32_t date);

// The background of a month cell: white for Monday to Friday of the current
// date's month, else the shade of weekends and other months (as the settings
// keep colours).
int32_t dateBackColor(int32_t date, int32_t currentDate);
constexpr int32_t kWhite = 16777215;
constexpr int32_t kShade = 15655655;

// One line of a month cell's text.
struct DayTextEntry {
    int32_t APPTDATE = 0;
    int32_t APPTTIME = 0;
    uint8_t ALLDAY = 0;
    QString APPTDESC;
    QString line; // the line as monthCellLine makes it, when made already (APPTDESC is then not read)
};
// Adds an entry in date and time order (a day's all-day entries first, each
// after those already there at the same time).
void insertDayText(std::vector<DayTextEntry>& queue, DayTextEntry entry);
// Puts entries appended in any order into that order.
void sortDayTexts(std::vector<DayTextEntry>& queue);
// The same, keeping the order worked out: entries whose keys come as last
// time (a view reloading the same days) are put in it again without a sort.
class DayTextOrder {
public:
    void sort(std::vector<DayTextEntry>& queue);

private:
    std::vector<std::pair<int32_t, int32_t>> m_arrived; // this time's keys
    std::vector<std::pair<int32_t, int32_t>> m_keys;    // the keys the order is for
    std::vector<uint32_t> m_order;                      // places by key, then place
};
// The text of one date of a queue in date order: a line per entry, "All Day" or the start as hh:mm,
// a blank and the first 8 characters of the entry's text, joined by CR LF.
QString monthCellText(const std::vector<DayTextEntry>& queue, int32_t date);
// The texts of `days` dates from `first`, in one pass over the queue.
std::vector<QString> monthCellTexts(const std::vector<DayTextEntry>& queue, int32_t first, int days);
// One line: "All Day" or the start as hh:mm, a blank and the first 8 characters of the text.
QString monthCellLine(int32_t time, bool allDay, const QString& text);

// What a schedule block says: the text, the location in brackets after it,
// or "No Description".
QString scheduleDescription(const QString& text, const QString& location);

// The details pane's text of a selected appointment, or "Personal" for a
// personal one that the user may not see (Diary right 16).
QString appointmentDetailsText(const Appointment& a, bool seesPersonal);

// Colours as the settings keep them (red in the low byte): a type's from
// section "Diary" or its default, white for a type outside the list; a
// category's fixed colour, black for one outside the list.
int32_t typeColourValue(const UtilityClass& utility, const QString& type);
int32_t categoryColourValue(const QString& category);

// The types' colours as typeColourValue gives them, kept while the settings
// are unchanged: a window marks them stale as it resets, and the first
// question after that reads them again if the settings moved.
class TypeColours {
public:
    void stale() { m_checked = false; }
    int32_t colour(const UtilityClass& utility, const QString& type);
    // Moves each time the colours read again differ.
    uint64_t revision(const UtilityClass& utility);

private:
    void check(const UtilityClass& utility);

    bool m_checked = false;
    bool m_read = false;
    uint64_t m_settings = 0; // the settings' revision they were read at
    uint64_t m_revision = 0;
    std::vector<int32_t> m_values; // in the order of appointmentTypes()
};

// The Diary window's eleven filter boxes: seven types (the last "Other":
// none of the six) and four categories (the last "Other": none of the three).
struct DiaryFilters {
    std::array<bool, 7> types{true, true, true, true, true, true, true};
    std::array<bool, 4> categories{true, true, true, true};
};
// Whether the filters leave the appointment out. Exact comparisons.
bool filterLeavesOut(const DiaryFilters& f, const QString& type, const QString& category);
const std::array<const char*, 7>& filterTypeNames();     // the appointment types the boxes name
const std::array<const char*, 4>& filterCategoryNames(); // the categories

// Lanes of overlapping times within one day: for each (start, end) in the
// list, its lane and the number of lanes of the overlapping group it is in.
std::vector<std::pair<int, int>> assignLanes(const std::vector<std::pair<int, int>>& times);

} // namespace zarn
