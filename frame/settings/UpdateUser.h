#pragma once

#include <vector>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Users.h"
#include "framework/windows/AppFormManager.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace zarn {

class DecimalSpinBox;

// "User": one user's name, password, details and rights, one check box per
// right of each area. The request comes in the context's GlobalRequest. A
// new user starts with every right but none on users and no personal diary.
// The password is kept as a hash: the entry starts empty, and what the user
// types there replaces the stored password; an entry left or made empty keeps
// it, and only the "Remove the password" box removes it. Controls carry their
// field's name as object name.
class UpdateUser final : public AppFormManager {
    Q_OBJECT

public:
    UpdateUser(ThreadContext& ctx, const Users& record, QWidget* parent = nullptr);
    ~UpdateUser() override;

    Level Init() override;

    // The record as shown, or as saved once the form has completed.
    const Users& record() const { return m_record; }

    // The box of a right, by its tab, group and caption; null when none.
    QCheckBox* rightBox(const QString& tab, const QString& group, const QString& caption) const;
    const std::vector<QCheckBox*>& rightBoxes() const { return m_boxes; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    void takeSave();
    void LoadUserRights();
    QWidget* securityTab();
    QWidget* detailsTab();
    QLineEdit* addText(QWidget* parent, int length, const char* name);

    Users m_record;
    Users m_before;
    ChangeSet::Ref m_ref;

    QLineEdit* m_userName;
    QLineEdit* m_password;
    QCheckBox* m_removePassword;
    QLineEdit* m_fullName;
    QLineEdit* m_userId = nullptr;
    QLineEdit* m_position = nullptr;
    QPlainTextEdit* m_comment = nullptr;
    QLineEdit* m_phone1 = nullptr;
    QLineEdit* m_phone2 = nullptr;
    QLineEdit* m_fax1 = nullptr;
    QLineEdit* m_fax2 = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_email = nullptr;
    DecimalSpinBox* m_ratePerHour = nullptr;
    DecimalSpinBox* m_ratePerDay = nullptr;
    std::vector<QWidget*> m_rateControls;
    std::vector<QCheckBox*> m_boxes; // one per entry of rightBoxes(), in its order
    QTabWidget* m_tabs;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace zarn
