#pragma once

#include "dictionary/tables/Users.h"
#include "framework/windows/AppFormManager.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zarn {

// "Change Password": the signed-on user's own password. The old password is
// checked against the stored hash (its entry is disabled when the user has
// none), the new one must be typed twice, and a blank new password removes
// it. The window does not open when the signed-on user has no record.
class UpdatePassword final : public AppFormManager {
    Q_OBJECT

public:
    explicit UpdatePassword(ThreadContext& ctx, QWidget* parent = nullptr);
    ~UpdatePassword() override;

    Level Init() override;

    QLineEdit* originalPassword() const { return m_original; }
    QLineEdit* newPassword() const { return m_new; }
    QLineEdit* confirmPassword() const { return m_confirm; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    Status collectChanges(ChangeSet& changes) override;

private:
    void takeSave();

    Users m_user;
    Users m_changed;
    QLabel* m_userName;
    QLineEdit* m_original;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace zarn
