#pragma once

#include "framework/windows/AppFormManager.h"

class QLabel;
class QTimer;

namespace zarn {

// "About Zarn": the program's version and, when the program knows one, the
// address of its support page. Holds the busy flag while it shows and closes
// by itself after ten seconds or as soon as it loses the focus.
class AboutZarn final : public AppFormManager {
    Q_OBJECT

public:
    explicit AboutZarn(ThreadContext& ctx, QWidget* parent = nullptr);
    ~AboutZarn() override;

    Level Init() override;

    QTimer* closeTimer() const { return m_timer; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* addressLabel() const { return m_address; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openAddress(const QString& address);

    QLabel* m_version;
    QLabel* m_address;
    QTimer* m_timer;
    bool m_wasActive = false;
};

} // namespace zarn
