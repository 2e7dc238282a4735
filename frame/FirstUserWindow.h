#pragma once

#include "framework/windows/AppFormManager.h"

class QLineEdit;
class QPushButton;

namespace zarn {

// "Logon" for a data file that has neither users nor a practice name: the
// first user gives a name and a password and becomes a user with every
// right. Nobody signs on to such a file without doing so.
class FirstUserWindow final : public AppFormManager {
    Q_OBJECT

public:
    explicit FirstUserWindow(ThreadContext& ctx, QWidget* parent = nullptr);

    bool signedOn() const { return m_signedOn; }

    QLineEdit* userName() const { return m_name; }
    QLineEdit* password() const { return m_password; }
    QLineEdit* confirmation() const { return m_confirm; }
    QPushButton* logonButton() const { return m_logon; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void takeLogon();

    QLineEdit* m_name;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
    QPushButton* m_logon;
    QPushButton* m_cancel;
    bool m_signedOn = false;
};

} // namespace zarn
