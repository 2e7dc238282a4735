#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>

#include "diary/reminders/DiaryReminders.h"

namespace zarn::test {

// Answers every "Reminder" window that comes up while it lives with `answer`,
// and counts them; `first` runs while the first is up, before it is answered
// (what another station does meanwhile). The third turns the reminders off,
// so that a station held in a loop fails the count rather than the run.
class ReminderAnswers {
public:
    ReminderAnswers(ReminderQueueClass& reminders, std::function<void()> first,
                    std::function<void(ReminderWindow&)> answer)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, &reminders, first, answer] {
            auto* w = qobject_cast<ReminderWindow*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            if (++m_shown == 1 && first)
                first();
            if (m_shown == 3)
                reminders.DONTDISPLAYREMINDERS = true;
            answer(*w);
        });
        m_poll.start(5);
    }

    int shown() const { return m_shown; }

private:
    QTimer m_poll;
    int m_shown = 0;
};

} // namespace zarn::test
