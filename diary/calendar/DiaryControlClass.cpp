/*
 * Provides the shared work of the diary calendar views: tying a view to the window's date control
 * and buttons, reloading on reset, printing, and loading a date range onto the calendar.
 * loadOccurrences asks the source to expand the occurrences from GetStartDate to GetEndDate and
 * filters each appointment once per run of its occurrences. Each shown appointment gets a cached
 * look, a "like", from likeOf. If showsAsLast finds the same list as last time, the calendar is
 * kept; otherwise it is cleared and each occurrence goes through AddOccurrence, its returned key
 * written into KEYID. The occurrences are then sorted by KEYID, which occurrenceOfKey's binary
 * search relies on.
 */
#include "diary/calendar/DiaryControlClass.h"

#include <algorithm>

#include <QAbstractButton>
#include <QDateEdit>
#include <QSignalBlocker>

#include "diary/calendar/DiaryPrint.h"
#include "diary/calendar/DiaryRules.h"
#include "framework/windows/WindowSecurityClass.h"
#include "platform/DateTime.h"

namespace zarn {

DiaryControlClass::DiaryControlClass() = default;

DiaryControlClass::~DiaryControlClass() = default;

void DiaryControlClass::Reset(bool force)
{
    // m_shownStart is what the last ShowDate loaded, so a date change that keeps the same first
    // date leaves the calendar as it is.
    if (force || GetStartDate() != m_shownStart)
        ShowDate();
}

void DiaryControlClass::Init(QWidget* host, int32_t user, int32_t* currentDate, AppWindowManager* windowManager,
                             QDateEdit* dateControl, QAbstractButton* newButton, QAbstractButton* editButton,
                             QAbstractButton* deleteButton)
{
    (void)host;
    m_user = user;
    m_currentDate = currentDate;
    m_windowManager = windowManager;
    m_dateControl = dateControl;
    m_newButton = newButton;
    m_editButton = editButton;
    m_deleteButton = deleteButton;
}

bool DiaryControlClass::ShowDate()
{
    // Before the view is ready nothing is shown, yet the answer is true, as for a shown date.
    if (!m_ready)
        return true;
    showCurrentDate();
    LoadAppointments();
    // Recorded only after the load, so Reset compares against the range actually loaded.
    m_shownStart = GetStartDate();
    return true;
}

void DiaryControlClass::showCurrentDate()
{
    // The four views share the window's date control: each sets it only
    // when it shows another date.
    const QDate date = DateTime::toQDate(GetDate());
    if (m_dateControl && m_dateControl->date() != date) {
        // The blocker stops the picker's change signals while it is set here, so whoever listens
        // to them is not called back by a view's own update.
        const QSignalBlocker quiet(m_dateControl);
        m_dateControl->setDate(date);
    }
}

QString DiaryControlClass::GetAppointmentKey(int) const
{
    return {};
}

void DiaryControlClass::FreeAppointments()
{
    m_occurrences.clear();
}

bool DiaryControlClass::TakeControlEvent(int)
{
    return false;
}

uint8_t DiaryControlClass::FilterAppointment(const Appointment&)
{
    return 0;
}

bool DiaryControlClass::SelectAppointment(int32_t)
{
    return false;
}

Level DiaryControlClass::Print()
{
    if (!m_ready)
        return Level::Failed;
    // Done only when the preview was shown; a view not yet ready fails above.
    return showDiaryPreview(printPages()) ? Level::Done : Level::Failed;
}

void DiaryControlClass::Clear()
{
    FreeAppointments();
    ClearDisplay();
}

const AppointmentInstance* DiaryControlClass::occurrenceOfKey(int key) const
{
    // Needs m_occurrences sorted by KEYID, which loadOccurrences ends with; keys below 1 never
    // match, since occurrences the calendar did not show keep no key of 1 or more.
    const auto it = std::lower_bound(m_occurrences.begin(), m_occurrences.end(), key,
                                     [](const AppointmentInstance& e, int k) { return e.KEYID < k; });
    return key >= 1 && it != m_occurrences.end() && it->KEYID == key ? &*it : nullptr;
}

QString DiaryControlClass::keyText(int key)
{
    if (key < 0)
        return QString::number(key);
    // Written here: a load makes one a block, and the locale-aware number is slow.
    char16_t digits[10];
    int n = 0;
    // A do-while, so 0 still writes "0". For 305 the digits land from the end: '5', '0', '3' in
    // digits[9], [8], [7], n = 3, and the text starts at digits + 7; the largest int has 10
    // digits, which fills the buffer exactly.
    do {
        digits[9 - n++] = char16_t(u'0' + key % 10);
        key /= 10;
    } while (key > 0);
    return QString(reinterpret_cast<const QChar*>(digits + 10 - n), n);
}

void DiaryControlClass::sortByKey()
{
    sortByKeys(m_occurrences, [](const AppointmentInstance& e) { return e.KEYID; });
}

void DiaryControlClass::dropLikes()
{
    // The bump makes showsAsLast fail on the next load, so a calendar filled from dropped likes is
    // always filled again.
    ++m_likesMade;
    m_likeKeys.clear();
    m_likes.clear();
    m_likeMadeAt.clear();
    m_likeIndex.clear();
    m_likesIndexed = false;
    m_runs.clear();
    m_lastRuns.clear();
    m_runAt = 0;
}

void DiaryControlClass::prepareFor(uint64_t look)
{
    // A different look (colours or rights) makes every prepared like stale, so all are dropped.
    if (look != m_look)
        dropLikes();
    m_look = look;
}

std::size_t DiaryControlClass::likeOf(const Appointment& a, bool withType, uint64_t changed)
{
    std::size_t at = m_likes.size();
    // Fast path: the next like in the last load's order belongs to this same appointment address.
    if (m_runAt < m_lastRuns.size() && m_likeKeys[m_lastRuns[m_runAt]] == &a) {
        at = m_lastRuns[m_runAt++];
    } else {
        // The address index is built only at the first miss after a drop, so loads that follow the
        // last order never pay for it.
        if (!m_likesIndexed) {
            m_likeIndex.clear();
            for (std::size_t i = 0; i < m_likeKeys.size(); ++i)
                m_likeIndex.emplace(m_likeKeys[i], i);
            m_likesIndexed = true;
        }
        if (const auto it = m_likeIndex.find(&a); it != m_likeIndex.end()) {
            // Met again a little further on in the last load's order (runs
            // left out since): the walk goes on from there.
            const auto from = m_lastRuns.begin() + std::ptrdiff_t(m_runAt);
            // Searches at most 8 runs ahead. With m_runAt 5 and the like found at index 7, m_runAt
            // becomes 8, skipping runs 5 and 6 this load no longer shows.
            const auto to = from + std::min<std::ptrdiff_t>(8, m_lastRuns.end() - from);
            if (const auto found = std::find(from, to, uint32_t(it->second)); found != to)
                m_runAt = std::size_t(found - m_lastRuns.begin()) + 1;
            at = it->second;
        }
    }
    if (at < m_likes.size()) {
        // Reused when it was made at or after the appointment's last change in the lists.
        if (m_likeMadeAt[at] >= changed)
            return at;
        // Changed since its look was made (or another appointment took its
        // place in the lists): made again where it was.
        m_likes[at] = lookOf(a, withType);
        m_likeMadeAt[at] = m_likesRevision;
        // Counts as a change, so the calendar built from the old look is not kept.
        ++m_likesMade;
        return at;
    }
    m_likeKeys.push_back(&a);
    m_likes.push_back(lookOf(a, withType));
    m_likeMadeAt.push_back(m_likesRevision);
    m_likeIndex.emplace(&a, m_likes.size() - 1);
    return m_likes.size() - 1;
}

DiaryOccurrence DiaryControlClass::lookOf(const Appointment& a, bool withType)
{
    DiaryOccurrence o;
    o.appointmentId = a.AppointmentId;
    o.allDay = a.ALLDAYEVENT;
    o.startTime = a.APPOINTMENTTIME;
    // DURATION is in minutes, turned into the time unit through DateTime::kMinute.
    o.endTime = a.APPOINTMENTTIME + a.DURATION * DateTime::kMinute;
    o.movable = 1;
    o.type = a.APPOINTMENTTYPE;
    o.category = a.CATEGORY;
    o.location = a.LOCATION;
    // For subject " Lunch " and type "Meeting " the text is "Lunch (Meeting)"; without the type
    // the subject is kept untrimmed.
    o.text = withType ? a.SUBJECT.trimmed() + QStringLiteral(" (") + a.APPOINTMENTTYPE.trimmed() + QLatin1Char(')')
                      : a.SUBJECT;
    return o;
}

bool DiaryControlClass::showsAsLast(const std::vector<Shown>& shown) const
{
    // The keys are not compared: they are what gets copied over when everything else matches.
    if (m_likesMade != m_lastLikesMade || shown.size() != m_lastShown.size() || rangeStart() != m_lastStart
        || rangeEnd() != m_lastEnd)
        return false;
    const std::optional<int> display = displayVersion();
    // A view without a display version always fills its calendar afresh.
    if (!display || display != m_lastDisplay)
        return false;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Shown &s = shown[i], &last = m_lastShown[i];
        if (s.like != last.like || s.date != last.date || s.reminder != last.reminder)
            return false;
    }
    return true;
}

void DiaryControlClass::loadOccurrences(AppointmentSourceClass& source, bool withType)
{
    FreeAppointments();
    const int32_t first = GetStartDate(), last = GetEndDate();
    // What the calendar needs of each appointment is taken as the expansion
    // lists its occurrences, once for a series' run of them (kept from the
    // last loads while the appointment is unchanged); the calendar is filled
    // after, without the lists' lock.
    std::vector<Shown>& shown = m_shown;
    // shown is swapped with m_lastShown at the end, so the two vectors take turns and keep their
    // capacity.
    shown.clear();
    m_runs.clear();
    m_runAt = 0;
    uint64_t revision = 0;
    bool checked = false;
    std::size_t runs = 0;
    const Appointment* prior = nullptr;
    bool priorShown = false;
    uint32_t current = 0;
    source.ExpandAppointments(
        m_occurrences, GetUserCode(), first, last, AppointmentSourceClass::Occurrences,
        [&](AppointmentInstance& e, const Appointment& a) {
            // The source hands over consecutive occurrences of one appointment as a run: the
            // filter and likeOf run once per run, and a filtered-out run adds nothing.
            if (&a != prior) {
                prior = &a;
                priorShown = FilterAppointment(a) == 0;
                if (!priorShown)
                    return;
                // Likes are keyed by Appointment address; if the source re-placed its appointments
                // after the revision the likes were made at, those addresses may now name others,
                // so all likes are dropped.
                if (!checked) { // the appointments kept by address may have moved
                    checked = true;
                    if (revision != m_likesRevision && source.placedAt() > m_likesRevision)
                        dropLikes();
                    m_likesRevision = revision;
                }
                current = uint32_t(likeOf(a, withType, source.changedAt(a)));
                m_runs.push_back(current);
                ++runs;
            }
            if (priorShown)
                shown.push_back({uint32_t(&e - m_occurrences.data()), current, e.DATE, 0, e.REMINDER});
        },
        &revision);
    m_rangeStart = first;
    m_rangeEnd = last;
    // Holds rangeStart and rangeEnd at this load's range while the view's callbacks run.
    m_filling = true;
    if (showsAsLast(shown)) {
        // The same appointments' looks on the same days: the calendar
        // already shows them, under the keys it gave last time.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            shown[i].key = m_lastShown[i].key;
            if (shown[i].key >= 1)
                m_occurrences[shown[i].at].KEYID = shown[i].key;
        }
        KeepDisplay();
    } else {
        ClearDisplay();
        for (Shown& s : shown) {
            DiaryOccurrence& o = m_likes[s.like];
            // prepareOccurrence runs once per like; a like made again by lookOf starts unprepared.
            if (!o.prepared) {
                prepareOccurrence(o);
                o.prepared = true;
            }
            o.date = s.date;
            // A masked occurrence never carries a reminder.
            o.reminder = o.masked ? 0 : s.reminder;
            // The key the calendar gave, as GetAppointmentKey reads it back.
            s.key = AddOccurrence(o);
            if (s.key >= 1)
                m_occurrences[s.at].KEYID = s.key;
        }
        DisplayFilled();
    }
    m_filling = false;
    m_lastShown.swap(shown);
    m_lastRuns.swap(m_runs);
    m_lastLikesMade = m_likesMade;
    m_lastStart = first;
    m_lastEnd = last;
    m_lastDisplay = displayVersion();
    // A view that moved on keeps a few loads' worth.
    if (m_likes.size() > 4 * runs + 256)
        dropLikes();
    sortByKey();
}

bool DiaryControlClass::hidesPersonal(const WindowSecurityClass* security)
{
    // Without a security object nothing is hidden; otherwise personal ones are hidden when the
    // kSeePersonal bit is not allowed.
    return security && (security->allowed() & kSeePersonal) == 0;
}

bool DiaryControlClass::hidesPersonal(const DiaryOccurrence& o, const WindowSecurityClass* security)
{
    // masksPersonal decides from the category and whether the user may see personal appointments.
    return masksPersonal(o.category, !hidesPersonal(security));
}

DiaryOccurrence DiaryControlClass::masked(DiaryOccurrence o)
{
    // o arrives by value, so the stored like stays whole and only this copy is masked.
    o.text = QStringLiteral("Personal");
    o.location.clear();
    o.movable = 0;
    o.reminder = 0;
    o.masked = true;
    return o;
}

bool DiaryControlClass::usable(const QAbstractButton* button)
{
    return button && !button->isHidden() && button->isEnabled();
}

} // namespace zarn
