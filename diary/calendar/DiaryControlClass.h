#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include <QColor>
#include <QPointer>
#include <QString>

#include "diary/AppointmentSourceClass.h"
#include "framework/windows/WindowComponent.h"
#include "platform/Status.h"

class QAbstractButton;
class QDateEdit;
class QWidget;

namespace zarn {

class AppWindowManager;
class PageModel;
class WindowSecurityClass;

// One occurrence as a view puts it on its calendar.
struct DiaryOccurrence {
    int32_t code = 0;
    int32_t appointmentId = 0;
    int32_t date = 0;
    uint8_t allDay = 0;
    int32_t startTime = 0; // hundredths plus one
    int32_t endTime = 0;
    uint8_t reminder = 0;
    uint8_t movable = 1;
    QString type;
    QString category;
    QString location;
    QString text;
    // What the view made of the appointment for its calendar
    // (prepareOccurrence), once for all its occurrences while the
    // appointment is unchanged.
    bool prepared = false;
    bool masked = false; // shown as "Personal": no occurrence has a reminder
    QString face;
    QColor back;
    QColor bar;
};

// The part of a diary window that shows one calendar: it knows the widget
// it made, the window's current date, the user whose diary it shows and the
// window's New, Edit and Delete buttons. It shows the range around the
// current date, puts occurrences on its widget and turns what the user does
// there into TakeControlEvent calls (the event numbers below). What is loaded
// and what the events do belongs to the views derived from the two kinds,
// MonthlyDiaryControlClass and MultiDayDiaryControlClass.
//
// As a window component it reloads when the window resets: always when
// forced, else only when the first date it shows has changed.
class DiaryControlClass : public WindowComponent {
public:
    // The events of the two calendars.
    enum ControlEvent : int {
        AppChanged = 1225,
        AppDblClick = 1226,
        AppSelect = 1229,
        DisplayMenu = 1233,
        TextChange = 1241,
        TimeDblClick = 1243,
        TimeSelect = 1244,
        DateDblClick = 1325,
        DateChange = 1326,
    };

    DiaryControlClass();
    ~DiaryControlClass() override;
    DiaryControlClass(const DiaryControlClass&) = delete;
    DiaryControlClass& operator=(const DiaryControlClass&) = delete;

    // --- window component ---
    void TakeEvent(Event) override {}
    void Reset(bool force) override;
    bool ResetRequired() const { return false; }

    // `host` receives the calendar's widget; `currentDate` is the window's.
    virtual void Init(QWidget* host, int32_t user, int32_t* currentDate, AppWindowManager* windowManager,
                      QDateEdit* dateControl, QAbstractButton* newButton, QAbstractButton* editButton,
                      QAbstractButton* deleteButton);
    // Shows the current date's range and loads it.
    virtual bool ShowDate();
    int32_t GetDate() const { return m_currentDate ? *m_currentDate : 0; }
    virtual int32_t GetStartDate() const = 0;
    virtual int32_t GetEndDate() const = 0;
    int32_t GetUserCode() const { return m_user; }
    virtual QString GetAppointmentKey(int key) const;
    virtual void FreeAppointments();
    virtual void ClearDisplay() = 0;
    // A load that lists exactly what the last one put on the calendar keeps
    // the calendar as it is: what clearing it would do besides.
    virtual void KeepDisplay() {}
    // After a load added every occurrence it shows.
    virtual void DisplayFilled() {}
    // Moves whenever what the calendar shows of the occurrences changes,
    // whoever changed it; a view that cannot tell answers nothing and always
    // fills its calendar afresh.
    virtual std::optional<int> displayVersion() const { return std::nullopt; }
    virtual void LoadAppointments() {}
    // Puts one occurrence on the calendar; its key, 0 when not shown.
    virtual int32_t AddOccurrence(const DiaryOccurrence& o) = 0;
    virtual bool TakeControlEvent(int event);
    // 0 shows the appointment, anything else leaves it out. A load asks it
    // with the appointment lists locked: it reads `a` and calls no source.
    virtual uint8_t FilterAppointment(const Appointment& a);
    virtual bool ClearSelection() { return false; }
    virtual bool SelectAppointment(int32_t id);
    // Lays the calendar out for printing and shows it in the preview.
    virtual Level Print();
    virtual std::shared_ptr<const PageModel> printPages() const = 0;

    void Clear();

    bool ready() const { return m_ready; }
    QWidget* control() const { return m_control; }
    AppointmentInstanceQueue& occurrences() { return m_occurrences; }
    const AppointmentInstanceQueue& occurrences() const { return m_occurrences; }
    int32_t shownStart() const { return m_shownStart; }

protected:
    // Puts the current date in the window's date control.
    void showCurrentDate();
    // The occurrence that carries the calendar's key (after a load).
    const AppointmentInstance* occurrenceOfKey(int key) const;
    void sortByKey();
    // Fills the calendar from the source: the occurrences of the range, each
    // appointment fetched and offered to the filter, its text the subject or,
    // with `withType`, the subject and its type in brackets. A calendar
    // that already shows just that, untouched since, is left as it is.
    void loadOccurrences(AppointmentSourceClass& source, bool withType);
    // A calendar key (1 and up) as QString::number writes it.
    static QString keyText(int key);
    // The first and last dates shown, fixed while a load fills the calendar.
    int32_t rangeStart() const { return m_filling ? m_rangeStart : GetStartDate(); }
    int32_t rangeEnd() const { return m_filling ? m_rangeEnd : GetEndDate(); }
    // Whether the user lacks the Diary right 16 for a personal occurrence,
    // and the occurrence as that user sees it: "Personal", no location, not
    // movable, no reminder.
    static bool hidesPersonal(const DiaryOccurrence& o, const WindowSecurityClass* security);
    static bool hidesPersonal(const WindowSecurityClass* security);
    static DiaryOccurrence masked(DiaryOccurrence o);
    // Whether a button exists, shows and is enabled (the rights allow it).
    static bool usable(const QAbstractButton* button);
    // Makes what the calendar shows of an appointment, once for all its
    // occurrences, before the first is added: a view masks personal ones
    // and makes its texts and colours here.
    virtual void prepareOccurrence(DiaryOccurrence& o) { (void)o; }
    // What was prepared holds while `look` (the colours and rights a view
    // prepares by) stays; another look prepares afresh.
    void prepareFor(uint64_t look);

    QPointer<QWidget> m_control;
    QPointer<QDateEdit> m_dateControl;
    QPointer<QAbstractButton> m_newButton;
    QPointer<QAbstractButton> m_editButton;
    QPointer<QAbstractButton> m_deleteButton;
    bool m_ready = false;
    AppWindowManager* m_windowManager = nullptr;
    AppointmentInstanceQueue m_occurrences;
    int32_t m_user = 0;
    int32_t* m_currentDate = nullptr;
    int32_t m_shownStart = 0;
    bool m_filling = false; // a load is adding its occurrences
    int32_t m_rangeStart = 0;
    int32_t m_rangeEnd = 0;

private:
    // What a load made of each appointment it showed, kept for the next
    // loads while the look stays, each like while its appointment is
    // unchanged in the lists and they keep their places: a load mostly meets
    // the appointments in the order of the last one (its runs, by like), and
    // looks up the others.
    // Each like's appointment (a key, never read) is kept apart, so that a
    // load's walk in the last one's order reads the keys close together.
    // A like whose appointment changed since it was made (`changed`, the
    // lists' changedAt) is made again in its place.
    std::size_t likeOf(const Appointment& a, bool withType, uint64_t changed);
    static DiaryOccurrence lookOf(const Appointment& a, bool withType);
    void dropLikes();
    std::vector<const Appointment*> m_likeKeys;
    std::vector<DiaryOccurrence> m_likes;
    std::vector<uint64_t> m_likeMadeAt; // the lists' revision each like was made at
    // Moves each time the likes are dropped or one is made again.
    uint64_t m_likesMade = 0;
    std::unordered_map<const Appointment*, std::size_t> m_likeIndex; // made at the first miss
    bool m_likesIndexed = false;
    std::vector<uint32_t> m_runs;     // this load's likes, one a run of occurrences
    std::vector<uint32_t> m_lastRuns; // the last load's
    std::size_t m_runAt = 0;             // where this load is in the last one's
    uint64_t m_likesRevision = 0;
    uint64_t m_look = 0;
    // A load's working list, kept for the next load: where each shown
    // occurrence is and what its run shows.
    // (Small: a load writes one for each occurrence and reads the last
    // load's beside it.)
    struct Shown {
        uint32_t at;
        uint32_t like;
        int32_t date;
        int32_t key; // what the calendar gave it
        uint8_t reminder;
    };
    // Whether `shown` puts on the calendar just what the last load put
    // there, the calendar untouched since.
    bool showsAsLast(const std::vector<Shown>& shown) const;
    std::vector<Shown> m_shown;
    // What the last load put on the calendar, and the calendar as it left it.
    std::vector<Shown> m_lastShown;
    uint64_t m_lastLikesMade = 0;
    int32_t m_lastStart = 0;
    int32_t m_lastEnd = -1;
    std::optional<int> m_lastDisplay;
};

} // namespace zarn
