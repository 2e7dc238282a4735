/*
 * Lets the signed-on user change their own password. Init loads the user's record and, when it
 * holds no password, disables and greys the old-password entry. takeSave has CheckPasswordChange
 * judge the three entries, builds the changed record with withNewPassword, and completes.
 * collectChanges then queues that record as an update. m_user is the record as read and m_changed
 * the one to write, which only takeSave fills.
 */
#include "frame/settings/UpdatePassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictionary/ChangeSet.h"
#include "frame/PasswordHash.h"
#include "frame/settings/PasswordChange.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/SignedOnUser.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The grey of an entry that cannot be used (red, green and blue 192).
constexpr int32_t kDisabledFill = 12632256;

// A masked entry of the given maximum length, named so that it can be found by object name.
QLineEdit* passwordEntry(QWidget* parent, int length, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(length);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

UpdatePassword::UpdatePassword(ThreadContext& ctx, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdatePassword"), ctx, parent)
{
    setWindowTitle(QStringLiteral("Change Password"));
    setHelpTopic(QStringLiteral("datafilesecurity"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_userName = new QLabel(this);
    m_userName->setObjectName(QStringLiteral("UserName"));
    form->addRow(QStringLiteral("User's Name"), m_userName);
    m_original = passwordEntry(this, kPasswordLength, "LOC:ENTERORIGINALPASSWORD");
    form->addRow(QStringLiteral("Please enter your &password"), m_original);
    m_new = passwordEntry(this, kPasswordLength, "USERPASSWORD");
    form->addRow(QStringLiteral("Please enter your &new password"), m_new);
    m_confirm = passwordEntry(this, kPasswordLength, "LOC:CONFIRMPASSWORD");
    form->addRow(QStringLiteral("Please &confirm your new password"), m_confirm);
    layout->addLayout(form);
    m_save = addSaveCancelRow(layout, &m_cancel);
    connect(m_save, &QPushButton::clicked, this, &UpdatePassword::takeSave);
}

UpdatePassword::~UpdatePassword() = default;

Level UpdatePassword::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    // Silently nothing for a user without a record of their own; a record
    // another station deleted or replaced is named and signs this one off.
    std::optional<Users> user;
    // Fails both when the check fails and when it succeeds without a record; either way the form
    // does not open.
    if (!ConfirmSignedOnUser(context(), &user) || !user)
        return Level::Failed;
    m_user = *user;
    m_userName->setText(m_user.UserName);
    // With no stored password there is nothing to check the old entry against, so the focus starts
    // on the new password.
    if (m_user.USERPASSWORD.isEmpty()) {
        m_original->setEnabled(false);
        QPalette p = m_original->palette();
        p.setColor(QPalette::Base, colourFromValue(kDisabledFill));
        m_original->setPalette(p);
        m_new->setFocus();
    }
    return Level::Done;
}

void UpdatePassword::takeSave()
{
    // Each refusal returns with the focus on the entry to retype; a mismatch puts it on the new
    // password, not on the confirmation.
    switch (CheckPasswordChange(m_user.USERPASSWORD, m_original->text(), m_new->text(), m_confirm->text())) {
    case PasswordChangeCheck::WrongPassword:
        showMessage(QStringLiteral("Error"), QStringLiteral("Password Incorrect"), Icon::Information);
        m_original->setFocus();
        return;
    case PasswordChangeCheck::Mismatch:
        showMessage(QStringLiteral("Password Error"),
                    QStringLiteral("Confirmation Password is different to new Password"), Icon::Information);
        m_new->setFocus();
        return;
    case PasswordChangeCheck::Accepted: break;
    }
    // An empty optional means the new password could not be turned into a stored value; the form
    // stays open and m_changed keeps its earlier contents.
    std::optional<Users> changed = withNewPassword(m_user, m_new->text());
    if (!changed) {
        showMessage(QStringLiteral("Change Password"), QStringLiteral("The password could not be stored."),
                    Icon::Exclamation);
        return;
    }
    m_changed = *changed;
    TakeCompleted();
}

Status UpdatePassword::collectChanges(ChangeSet& changes)
{
    // Queues the record built in takeSave; no other field of the user is touched here.
    changes.update(m_changed);
    return Status::ok();
}

} // namespace zarn
