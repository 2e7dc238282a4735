#pragma once

#include "framework/windows/AppFormManager.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

namespace zarn {

// "Closing Data File": asks the open windows to close, one on each tick of
// its timer, and shows how many are left, naming each, a line each, and why
// it is waited for. It completes once none is left. Windows holding typed work are asked
// first (each comes forward and asks its own question), the navigation
// toolbox last. A window whose user keeps the work stops the close as Cancel
// does: the windows still open stay open with the data file, which nothing
// may close from under them.
class ClosingDataFile final : public AppFormManager {
    Q_OBJECT

public:
    explicit ClosingDataFile(ThreadContext& ctx, QWidget* parent = nullptr);
    ~ClosingDataFile() override;

    Level Init() override;
    void Kill() override;

    // One tick: counts and lists the registered windows, marks them closing
    // and asks the first of them to close; completes when none was left.
    void TakeTimer();

    // Cancel, Escape or the close button: stops the wait.
    bool TakeCancelled() override;

    // The counts of the ticks so far, in order.
    const std::vector<int>& counts() const { return m_counts; }
    bool cancelled() const { return m_cancelled; }
    // Whether the navigation toolbox was closed before the close stopped.
    bool closedToolbox() const { return m_closedToolbox; }
    QLabel* names() const { return m_names; }
    QScrollArea* namesArea() const { return m_namesArea; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* remaining() const { return m_remaining; }

    static constexpr int kTickMs = 100;

Q_SIGNALS:
    // After each tick, with the number of windows that were still open.
    void remainingChanged(int count);

private:
    // Gives the names the room they need.
    void fitNames();

    QLabel* m_remaining;
    QLabel* m_names;
    QScrollArea* m_namesArea;
    QLabel* m_checked;
    QPushButton* m_cancel;
    QTimer* m_timer;
    std::vector<int> m_counts;
    bool m_cancelled = false;
    bool m_closedToolbox = false;
    bool m_asking = false;
};

} // namespace zarn
