#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QDialog>
#include <QString>

#include "diary/reminders/ReminderRules.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zarn {

class ThreadContext;

// The texts of a reminder window.
struct ReminderDetails {
    QString extra;
    QString subject;
    QString description;
};

// The pending reminders of the whole program and the "Reminder" window that
// shows the due ones, one after another, earliest first. It knows nothing of
// tasks or appointments: a derived class loads the list and answers what
// the window's buttons do.
//
// It lives on the GUI thread and holds no lock while a window waits: a load
// asked for while a reminder is up runs when it closes, and one asked for on
// another thread is posted to the GUI thread.
class ReminderQueueClass {
public:
    ReminderQueueClass();
    virtual ~ReminderQueueClass();
    ReminderQueueClass(const ReminderQueueClass&) = delete;
    ReminderQueueClass& operator=(const ReminderQueueClass&) = delete;

    void AddReminderType(uint8_t kind, uint8_t showDetail, const QString& offImage, const QString& onImage,
                         const QString& description);
    void FreeReminders();
    void FreeReminderTypes();
    // Shows the due reminders one after another until none is due, or an
    // answer is refused; shows none on a station signed off.
    void CheckReminders();
    // Rebuilds the list (deferred while a reminder window is up).
    void LoadReminders();

    virtual uint8_t GetReminderDetails(uint8_t kind, int32_t code, int32_t occurrenceDate, ReminderDetails& out) = 0;
    virtual uint8_t OpenItem(uint8_t kind, int32_t code) = 0;
    virtual uint8_t Dismiss(uint8_t kind, int32_t code, int32_t occurrenceDate) = 0;
    virtual uint8_t Snooze(uint8_t kind, int32_t code, int32_t occurrenceDate, int32_t minutes, int32_t days) = 0;
    virtual void AddReminderTypes() = 0;

    const std::vector<ReminderEntry>& TASKQ() const { return m_taskq; }
    const std::vector<ReminderType>& FILEQ() const { return m_fileq; }
    bool showing() const { return m_showing; }

    // When set, CheckReminders shows nothing; the list is still kept.
    bool DONTDISPLAYREMINDERS = false;

protected:
    // Fills `into` from the data file, in any order.
    virtual void loadEntries(std::vector<ReminderEntry>& into) = 0;
    // Runs the window for one entry of a registered kind; false when its
    // answer was not written.
    bool ShowReminder(const ReminderEntry& entry, const ReminderType& kind);
    // Whether the list (as last loaded) still holds the reminder of `e`.
    bool stillListed(const ReminderEntry& e) const;
    // A load or an answer is over: what it held of the data file may go.
    virtual void released() {}

private:
    std::vector<ReminderEntry> m_taskq;
    std::vector<ReminderType> m_fileq;
    bool m_showing = false;
    bool m_checking = false;
    bool m_loadPending = false;
};

// The program's reminders: tasks whose reminder is set (of every user) and
// the occurrences of the diary user's appointments with a reminder, from 90
// days back to 90 days on. Answers are written at once: into the task, or
// into the exception row of the occurrence.
class DiaryReminderClass final : public ReminderQueueClass {
public:
    DiaryReminderClass();
    ~DiaryReminderClass() override;

    uint8_t GetReminderDetails(uint8_t kind, int32_t code, int32_t occurrenceDate, ReminderDetails& out) override;
    uint8_t OpenItem(uint8_t kind, int32_t code) override;
    uint8_t Dismiss(uint8_t kind, int32_t code, int32_t occurrenceDate) override;
    uint8_t Snooze(uint8_t kind, int32_t code, int32_t occurrenceDate, int32_t minutes, int32_t days) override;
    void AddReminderTypes() override;

    // The context the engine reads and writes on (its own unless one is given).
    void setContext(ThreadContext* ctx) { m_external = ctx; }

protected:
    void loadEntries(std::vector<ReminderEntry>& into) override;
    void released() override;

private:
    ThreadContext& context();
    // Writes the exception row of an occurrence: dismissed, or snoozed to `moment`.
    uint8_t answerOccurrence(int32_t code, int32_t occurrenceDate, bool dismiss, const DiaryMoment& moment);

    std::unique_ptr<ThreadContext> m_own;
    ThreadContext* m_external = nullptr;
};

// The "Reminder" window of one reminder.
class ReminderWindow final : public QDialog {
    Q_OBJECT

public:
    enum Answer { Dismissed = 1, Snoozed = 2 };

    ReminderWindow(const ReminderType& kind, const ReminderDetails& details, QWidget* parent = nullptr);

    void showDetails(const ReminderDetails& details);
    // The snooze interval chosen (an index into snoozeIntervals()).
    int interval() const;
    void setInterval(int index);

    QPushButton* dismissButton() const { return m_dismiss; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* snoozeButton() const { return m_snooze; }
    QString subject() const;
    QString description() const;
    QString extra() const;

Q_SIGNALS:
    void openItem();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QLabel* m_subject;
    QPlainTextEdit* m_description;
    QLabel* m_extra;
    QComboBox* m_intervals;
    QPushButton* m_dismiss;
    QPushButton* m_open;
    QPushButton* m_snooze;
};

// The program's one engine: the installed one, or a default one made on first use.
DiaryReminderClass& DiaryReminders();
void installDiaryReminders(DiaryReminderClass* reminders);
// Opening a data file registers the kinds; the toolbox loads, checks and
// frees the reminders; the appointment form and the task windows reload them.
void installReminderServices();

} // namespace zarn
