#pragma once

#include "framework/windows/AppWindowManager.h"

class QLabel;
class QThread;

namespace zarn {

class RecalcAllMatterTotalsJob;
class ThreadContext;

// The window of the recalculation of every matter's totals, started from the
// matter list: "Recalculating Totals for " and the matter being worked on.
// The work runs on a thread of its own with its own connection, so the other
// windows go on meanwhile; it cannot be cancelled, the window refuses to
// close until it is done, and it closes itself at the end (after saying why
// when a matter could not be saved).
class RecalcAllMatterTotalsWindow final : public AppWindowManager {
    Q_OBJECT

public:
    RecalcAllMatterTotalsWindow();
    ~RecalcAllMatterTotalsWindow() override;

    Level Init() override;
    bool isRunning() const { return m_running; }
    QString statusText() const;

Q_SIGNALS:
    void finished(bool ok);

protected:
    bool TakeCloseEvent() override;

private:
    void done(bool ok, const QString& title, const QString& message);

    QLabel* m_text;
    QThread* m_thread = nullptr;
    RecalcAllMatterTotalsJob* m_job = nullptr;
    bool m_running = false;
};

// The recalculation called directly on the caller's context (after a data
// file was converted): the same window, shown while it runs, and back when
// every matter is done. A failure is shown and answered.
Status RecalcAllMatterTotals(ThreadContext& ctx);

} // namespace zarn
