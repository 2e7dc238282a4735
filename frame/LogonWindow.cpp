/*
 * Builds the logon window and runs its attempts. Init selects the user remembered in the Logon
 * settings and puts back any hold earned earlier in the run; takeLogon checks the password through
 * CheckLogonPassword; holdBack disables Logon for the throttle's delay, with a single-shot timer
 * that enables it again. A success signs the user on, clears the throttle, remembers the name and
 * completes the window, and kAttempts wrong passwords close it as cancelled.
 */
#include "frame/LogonWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "dictionary/tables/Users.h"
#include "frame/LogonRules.h"
#include "frame/PasswordHash.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/IconTable.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The width the user's name is padded to in the "Could not locate user" message.
constexpr int kNameLength = 40;

} // namespace

LogonWindow::LogonWindow(ThreadContext& ctx, const QStringList& userNames, QWidget* parent)
    : AppFormManager(QStringLiteral("Logon"), ctx, parent)
{
    setWindowTitle(QStringLiteral("Logon"));
    setHelpTopic(QStringLiteral("datafilesecurity"));

    auto* grid = new QGridLayout(this);
    auto* logo = new QLabel(this);
    logo->setPixmap(iconFor(QStringLiteral("zarn.ico")).pixmap(48, 48));
    logo->setAccessibleName(QStringLiteral("Zarn"));
    grid->addWidget(logo, 0, 0, 2, 1, Qt::AlignTop);

    m_users = new QListWidget(this);
    m_users->addItems(userNames);
    auto* userLabel = new QLabel(QStringLiteral("&User"), this);
    userLabel->setBuddy(m_users);
    grid->addWidget(userLabel, 0, 1, Qt::AlignTop);
    grid->addWidget(m_users, 0, 2);

    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    // The same limit as every other password entry.
    m_password->setMaxLength(kPasswordLength);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password"), this);
    passwordLabel->setBuddy(m_password);
    grid->addWidget(passwordLabel, 1, 1);
    grid->addWidget(m_password, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_logon = new QPushButton(QStringLiteral("&Logon"), this);
    m_logon->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_logon);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 2, 0, 1, 3);

    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    // Each hold ends with a single timeout, which enables Logon again.
    connect(m_hold, &QTimer::timeout, this, [this] { m_logon->setEnabled(true); });
    connect(m_logon, &QPushButton::clicked, this, &LogonWindow::takeLogon);
    setCancelButton(m_cancel);
    setTabOrder(m_users, m_password);
    setTabOrder(m_password, m_logon);
    setTabOrder(m_logon, m_cancel);
}

LogonWindow::~LogonWindow() = default;

Level LogonWindow::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    // A remembered name that is no longer listed, or no setting at all, selects the first name; an
    // empty list leaves no current item, and takeLogon then does nothing.
    const QString remembered = utility().GetSetting(QStringLiteral("Logon"), QStringLiteral("User"));
    int row = 0;
    for (int i = 0; i < m_users->count(); ++i) {
        if (m_users->item(i)->text() == remembered) {
            row = i;
            break;
        }
    }
    m_users->setCurrentRow(row);
    // The window is not on screen yet; the entry takes the focus once it is.
    QTimer::singleShot(0, m_password, qOverload<>(&QWidget::setFocus));
    // Opening the window again does not skip the wait earned by earlier failures.
    if (LogonThrottle::failures() > 0)
        holdBack();
    return Level::Done;
}

void LogonWindow::holdBack()
{
    // The RetryDelay setting defaults to 1000 ms; text that is not a number converts to 0, and a
    // base of 0 means no hold.
    const int base =
        utility().GetSetting(QStringLiteral("Logon"), QStringLiteral("RetryDelay"), QStringLiteral("1000")).toInt();
    m_lastHoldMs = LogonThrottle::delayMs(LogonThrottle::failures(), base);
    // Without a hold, Logon stays enabled and lastHoldMs reports 0.
    if (m_lastHoldMs <= 0)
        return;
    m_logon->setEnabled(false);
    m_hold->start(m_lastHoldMs);
}

void LogonWindow::takeLogon()
{
    // A press while Logon is held back, or with no user chosen, is ignored.
    if (!m_logon->isEnabled() || !m_users->currentItem())
        return;
    const QString name = m_users->currentItem()->text();
    Users user;
    switch (CheckLogonPassword(context(), name, m_password->text(), &user)) {
    case PasswordCheck::UserNotFound:
        // An unknown user is reported but counts neither as an attempt nor as a throttle failure.
        showMessage({}, QStringLiteral("Could not locate user: ") + name.leftJustified(kNameLength, QLatin1Char(' ')));
        return;
    case PasswordCheck::Accepted:
        SignOnUser(user);
        LogonThrottle::succeeded();
        utility().PutSetting(QStringLiteral("Logon"), QStringLiteral("User"), user.UserName);
        m_signedOn = true;
        TakeCompleted();
        return;
    // The read failure was already shown by CheckLogonPassword and is not counted.
    case PasswordCheck::ReadFailed: return;
    case PasswordCheck::Wrong: break;
    }
    // m_attempts counts this window's wrong passwords, while the throttle counts failures across
    // every window of the run.
    ++m_attempts;
    LogonThrottle::failed();
    showMessage(QStringLiteral("Incorrect Password"), QStringLiteral("The password you have entered is incorrect."),
                Icon::Information);
    // With kAttempts at 3, the third wrong password closes the window without starting a hold.
    if (m_attempts >= kAttempts) {
        CloseCancelled();
        return;
    }
    m_password->setFocus();
    holdBack();
}

} // namespace zarn
