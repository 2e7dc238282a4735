#pragma once

#include <QStringList>

#include "framework/windows/AppFormManager.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace zarn {

// "Logon": the users of the data file by name and the password of the one
// chosen. Three wrong passwords in all end the sign-on; after each wrong one
// "Logon" stays disabled for a while that doubles with every failure in a
// row ([Logon] RetryDelay milliseconds at first, 30 s at most).
class LogonWindow final : public AppFormManager {
    Q_OBJECT

public:
    LogonWindow(ThreadContext& ctx, const QStringList& userNames, QWidget* parent = nullptr);
    ~LogonWindow() override;

    Level Init() override;
    // True once a user has signed on.
    bool signedOn() const { return m_signedOn; }

    QListWidget* users() const { return m_users; }
    QLineEdit* password() const { return m_password; }
    QPushButton* logonButton() const { return m_logon; }
    QPushButton* cancelButton() const { return m_cancel; }
    // How long "Logon" was held back after the last failure (0: not at all).
    int lastHoldMs() const { return m_lastHoldMs; }

    static constexpr int kAttempts = 3;

private:
    void takeLogon();
    void holdBack();

    QListWidget* m_users;
    QLineEdit* m_password;
    QPushButton* m_logon;
    QPushButton* m_cancel;
    QTimer* m_hold;
    int m_attempts = 0;
    int m_lastHoldMs = 0;
    bool m_signedOn = false;
};

} // namespace zarn
