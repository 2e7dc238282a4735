/*
 * Shows the Logon form for a data file that has no users yet. The name, password and confirmation
 * are checked in turn, then the first user is added and signed on. Each failed check shows a
 * message and moves focus to the field to correct, leaving the window open. A failure to add the
 * user closes the window as cancelled instead.
 */
#include "frame/FirstUserWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/Users.h"
#include "frame/LogonRules.h"
#include "frame/PasswordHash.h"
#include "framework/utility/UtilityClass.h"
#include "platform/Prompt.h"

namespace zarn {

FirstUserWindow::FirstUserWindow(ThreadContext& ctx, QWidget* parent)
    : AppFormManager(QStringLiteral("FirstUser"), ctx, parent)
{
    setWindowTitle(QStringLiteral("Logon"));
    setHelpTopic(QStringLiteral("datafilesecurity"));

    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("This data file has no users yet. Enter the name and password of its first "
                                           "user, who may use every part of Zarn and add the other users."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setMaxLength(40);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(kPasswordLength);
    m_confirm = new QLineEdit(this);
    m_confirm->setEchoMode(QLineEdit::Password);
    m_confirm->setMaxLength(kPasswordLength);
    form->addRow(QStringLiteral("&User Name"), m_name);
    form->addRow(QStringLiteral("&Password"), m_password);
    form->addRow(QStringLiteral("&Confirm Password"), m_confirm);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_logon = new QPushButton(QStringLiteral("&Logon"), this);
    m_logon->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_logon);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_logon, &QPushButton::clicked, this, &FirstUserWindow::takeLogon);
    setCancelButton(m_cancel);
}

void FirstUserWindow::takeLogon()
{
    const QString name = m_name->text();
    // Only the trimmed name has to be non-empty. The untrimmed text is what is passed to
    // AddFirstUser, so leading or trailing spaces are kept.
    if (name.trimmed().isEmpty()) {
        showMessage(QStringLiteral("Username"), QStringLiteral("You must enter a user name for the user"),
                    Icon::Information);
        m_name->setFocus();
        return;
    }
    // A password made only of spaces is refused here. The comparison with the confirmation and the
    // value stored both use the text exactly as typed.
    if (m_password->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("Password"), QStringLiteral("You must enter a password for the user"),
                    Icon::Information);
        m_password->setFocus();
        return;
    }
    if (m_password->text() != m_confirm->text()) {
        showMessage(QStringLiteral("Password Error"),
                    QStringLiteral("Confirmation Password is different to new Password"), Icon::Information);
        m_confirm->setFocus();
        return;
    }
    std::optional<System> practice;
    // A failed read shows the file error and keeps the form open for another try. A read that
    // succeeds with no System record is accepted, and a null practice pointer is passed on.
    if (Status s = context().file<System>().readFirst(practice, System::BarristerKey); !s) {
        showFileError(s);
        return;
    }
    Users user;
    // AddFirstUser fills the local user, which is then what gets signed on below.
    if (Status s = AddFirstUser(context(), name, m_password->text(), practice ? &*practice : nullptr, &user); !s) {
        // Without its first user nobody may use the file: the open ends here.
        showMessage(s.title, s.message, Icon::Exclamation);
        CloseCancelled();
        return;
    }
    // Steps run in this order: sign the user on, report success to the throttle, remember the name
    // under [Logon] User, then set m_signedOn. The flag is set before TakeCompleted, so anything
    // reading signedOn() once the window completes sees true.
    SignOnUser(user);
    LogonThrottle::succeeded();
    utility().PutSetting(QStringLiteral("Logon"), QStringLiteral("User"), user.UserName);
    m_signedOn = true;
    TakeCompleted();
}

} // namespace zarn
