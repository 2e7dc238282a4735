#pragma once

#include <cstdint>

#include <QString>

#include "costing/timecosting/WorkItemStopwatch.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/FieldSnapshot.h"

class QLabel;
class QPushButton;
class QTimer;

namespace zarn {

class TimeEntryControls;

// The window "Timer": a stopwatch that times work on one matter and turns
// it into a time entry. Started with a work item it resumes that entry from
// its recorded duration and updates it; otherwise Save creates a new entry.
// One timer per matter; it writes nothing until Save, which goes through the
// shared time-entry routines (a resumed entry keeps whatever else changed on
// it meanwhile, and one invoiced meanwhile is refused).
class UpdateWorkItemTimer final : public AppWindowManager {
    Q_OBJECT

public:
    // The matter's and the work item's codes as texts ("0": a new entry).
    UpdateWorkItemTimer(const QString& matterText, const QString& workItemText, WorkItemStopwatch::Clock clock = {});
    ~UpdateWorkItemTimer() override;

    Level Init() override;

    bool resuming() const { return m_workItem > 0; }
    void start();
    void stop();
    // Shows the elapsed time and prices the entry for it.
    void tick();
    // Checks and writes the entry; the window closes when it is written.
    bool save();

    const WorkItemStopwatch& stopwatch() const { return m_watch; }
    TimeEntryControls* controls() const { return m_controls; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }

    // Time counted, or anything typed into the entry since it opened.
    QString unsavedWork() const override;

protected:
    bool TakeCloseEvent() override;
    void changeEvent(QEvent* event) override;

private:
    void showCaption();

    int32_t m_matter = 0;
    int32_t m_workItem = 0;
    QString m_shortName;
    WorkItemStopwatch m_watch;
    int64_t m_resumedFrom = 0; // the time a resumed entry held when the timer opened
    FieldSnapshot m_opened;
    bool m_sessionEnding = false;
    QTimer* m_ticker;
    QLabel* m_matterName;
    QLabel* m_elapsed;
    TimeEntryControls* m_controls;
    QPushButton* m_start;
    QPushButton* m_stop;
    QPushButton* m_save;
    QPushButton* m_close;
};

} // namespace zarn
