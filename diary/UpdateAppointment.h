#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "diary/AppointmentRules.h"
#include "diary/AppointmentSourceClass.h"
#include "dictionary/tables/Appointment.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/ShownText.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QWidget;

namespace zarn {

class DateField;

// The form of one diary appointment: creates one (or a copy), changes one,
// one occurrence of a series or the whole series, shows one, or deletes one,
// one occurrence, the rest of a series or the whole series
// (GlobalRequest insert, change, view or delete of the caller's context).
//
//     ctx.GlobalRequest = Request::Change;
//     UpdateAppointment form(ctx, stored, {.user = 1, .date = day, .occurrenceDate = day}, this);
//     form.Run();
//
// A change of a series first asks whether it concerns this instance or all
// of them; an instance becomes a once-only appointment of its own that the
// series' exception for that date names. Every save and deletion is one
// transaction over Appointment and AptmntExc. Use runUpdateAppointment,
// which also gives the "Diary" notice and reloads the reminders afterwards.
class UpdateAppointment final : public AppFormManager {
    Q_OBJECT

public:
    // What the caller passes: the diary's user, the date the appointment is
    // to lie on, the occurrence picked, a start and a duration (minutes)
    // from the diary's slot, and whether an insert copies the record given.
    struct Call {
        int32_t user = 0;
        int32_t date = 0;
        int32_t occurrenceDate = 0;
        int32_t start = 0;
        bool copy = false;
        int32_t duration = 0;
    };

    UpdateAppointment(ThreadContext& ctx, const Appointment& record, const Call& call, QWidget* parent = nullptr);
    ~UpdateAppointment() override;

    // Refuses a change without an appointment or a call without a user, and
    // primes the record (asking, for a series, what the change concerns).
    Level Init() override;
    void Open() override;

    // A delete request, without the window: asks what goes and deletes it.
    Response runDelete();

    // Save: the checks in order, the past and conflict questions, then the
    // writes; false while the form stays open.
    bool save();

    // The record as the form holds it; after a completed run, as saved.
    Appointment record;
    bool changesInstance() const { return m_instance; }

    QLineEdit* subjectEdit() const { return m_subject; }
    QLineEdit* locationEdit() const { return m_location; }
    QCheckBox* allDayBox() const { return m_allDay; }
    DateField* dateField() const { return m_date; }
    QComboBox* startBox() const { return m_start; }
    QComboBox* finishBox() const { return m_finish; }
    QComboBox* typeBox() const { return m_type; }
    QCheckBox* reminderBox() const { return m_reminder; }
    QComboBox* reminderList() const { return m_reminderList; }
    QComboBox* categoryBox() const { return m_category; }
    QLineEdit* matterEdit() const { return m_matter; }
    QToolButton* matterButton() const { return m_matterButton; }
    QPlainTextEdit* noteEdit() const { return m_note; }
    QAbstractButton* frequencyButton(uint8_t frequency) const;
    QSpinBox* dayFrequencyBox() const { return m_dayFrequency; }
    QSpinBox* weekFrequencyBox() const { return m_weekFrequency; }
    QCheckBox* dayBox(int weekday) const { return m_days[std::size_t(weekday)]; } // 0 Sunday
    QAbstractButton* monthOptionButton(uint8_t option) const;
    QSpinBox* monthDayBox() const { return m_monthDay; }
    QComboBox* monthWeekBox() const { return m_monthWeek; }
    QComboBox* monthWeekdayBox() const { return m_monthWeekday; }
    QSpinBox* monthFrequencyBox() const { return m_monthFrequency; }
    QAbstractButton* endByButton() const;
    QAbstractButton* noEndButton() const;
    DateField* endByField() const { return m_endBy; }
    QGroupBox* endGroup() const { return m_endGroup; }
    QWidget* timeGroup() const { return m_timeGroup; }
    QTabWidget* tabs() const { return m_tabs; }
    // The control a save check names, which it gives the focus.
    QWidget* fieldWidget(AppointmentField field) const;
    QWidget* lastFocused() const { return m_lastFocused; }

    // Start and finish as the entries read them (0 when unreadable).
    int32_t startTime() const;
    int32_t finishTime() const;
    void setStartTime(int32_t time);
    void setFinishTime(int32_t time);

protected:
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    void buildDetails(QWidget* page);
    void buildPattern(QWidget* page);
    bool prime();
    void showRecord();
    void readControls();
    void refuse(AppointmentField field, const QString& message);

    void startChanged();
    void finishChanged();
    void allDayChanged();
    void reminderChanged();
    void categoryChanged();
    void frequencyChanged();
    void monthOptionChanged();
    void endChanged();
    void selectMatter();
    void showMatter();
    // Asks about the moved occurrences the changed pattern leaves behind: the
    // list agreed to (empty when there are none), or nothing for No. After
    // another station changed them (`changedMeanwhile`) it asks even about
    // none, saying so first.
    std::optional<std::vector<Appointment>> askMovedLeftBehind(bool changedMeanwhile);

    Call m_call;
    Appointment m_stored;    // as read, for a change
    bool m_instance = false; // the change concerns one occurrence of m_stored
    AppointmentSourceClass m_source;
    QWidget* m_lastFocused = nullptr;
    ChangeSet::Ref m_written;
    std::vector<Appointment> m_movedAsked; // the moved occurrences a change of the series lets go
    bool m_movedChanged = false;           // another station moved one while the question was open

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_subject = nullptr;
    QLineEdit* m_location = nullptr;
    QCheckBox* m_allDay = nullptr;
    DateField* m_date = nullptr;
    QWidget* m_timeGroup = nullptr;
    QComboBox* m_start = nullptr;
    QComboBox* m_finish = nullptr;
    QComboBox* m_type = nullptr;
    QCheckBox* m_reminder = nullptr;
    QComboBox* m_reminderList = nullptr;
    QLabel* m_beforeStart = nullptr;
    QComboBox* m_category = nullptr;
    QLabel* m_matterLabel = nullptr;
    QLineEdit* m_matter = nullptr;
    QToolButton* m_matterButton = nullptr;
    QPlainTextEdit* m_note = nullptr;
    ShownText m_noteShown; // the note as the record gave it
    QButtonGroup* m_frequency = nullptr;
    QStackedWidget* m_pages = nullptr;
    QSpinBox* m_dayFrequency = nullptr;
    QSpinBox* m_weekFrequency = nullptr;
    std::array<QCheckBox*, 7> m_days{};
    QButtonGroup* m_monthOption = nullptr;
    QSpinBox* m_monthDay = nullptr;
    QComboBox* m_monthWeek = nullptr;
    QComboBox* m_monthWeekday = nullptr;
    QSpinBox* m_monthFrequency = nullptr;
    QGroupBox* m_endGroup = nullptr;
    QButtonGroup* m_end = nullptr;
    DateField* m_endBy = nullptr;
};

// Runs the form for a request as its callers start it (a delete without the
// window), then gives the "Diary" notice and reloads the reminders, whatever
// the outcome. Answers the response; `written`, when given, receives what a
// completed save wrote last (the record, or the replacement of the changed
// occurrence), and an empty record after a deletion or a cancel.
Response runUpdateAppointment(ThreadContext& ctx, Request request, const Appointment& record,
                              const UpdateAppointment::Call& call, QWidget* parent = nullptr,
                              Appointment* written = nullptr);

} // namespace zarn
