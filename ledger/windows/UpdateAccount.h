#pragma once

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Account.h"
#include "framework/windows/AppFormManager.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zarn {

// The form "Account": adds, changes, deletes or shows one account
// (GlobalRequest of the caller's context). A new account takes the class it
// is given and files itself under the header its number points to; the class
// cannot change afterwards, an account with postings cannot become a header
// and a header with accounts below it cannot become a detail account. The
// top header of a class (no parent) is neither changed nor deleted here.
//
//     ctx.GlobalRequest = Request::Insert;
//     const Response r = runUpdateAccount(ctx, Account{}, "5", this);   // None: refused before opening
class UpdateAccount final : public AppFormManager {
    Q_OBJECT

public:
    UpdateAccount(ThreadContext& ctx, const Account& record, const QString& accountClass, QWidget* parent = nullptr);

    Level Init() override;

    // The account as the form holds it; after a completed run, as saved.
    Account record;

    QComboBox* classBox() const { return m_class; }
    QComboBox* typeBox() const { return m_type; }
    QCheckBox* activeBox() const { return m_active; }
    QLineEdit* numberEdit() const { return m_number; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* balanceEdit() const { return m_balance; }
    QComboBox* sideBox() const { return m_side; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Whether the type box offers a type (1 header, 2 detail, 3 bank account).
    bool typeOffered(uint8_t type) const;

protected:
    void PrimeFields() override;
    Status validateFields() override;
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    void showRecord();
    void takeFields();
    void showClassDigit();

    QString m_newClass;
    ChangeSet::Ref m_ref;
    QLabel* m_action;
    QComboBox* m_class;
    QCheckBox* m_active;
    QComboBox* m_type;
    QLabel* m_classDigit;
    QLineEdit* m_number;
    QLineEdit* m_name;
    QLineEdit* m_balance;
    QComboBox* m_side;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

// Runs the form with the context's request: Completed, Cancelled, or None
// when it refused before opening (the top header of a class, an account that
// cannot be deleted).
Response runUpdateAccount(ThreadContext& ctx, Account& record, const QString& accountClass, QWidget* parent = nullptr);

} // namespace zarn
