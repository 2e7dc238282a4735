/*
 * A small form showing the program's logo, tagline, version, a no-warranty notice and a support
 * link, which closes itself as cancelled after ten seconds or when focus leaves it. The
 * constructor builds the widgets and prepares a single-shot timer. Init fills in the link from the
 * support-address service and starts the countdown. Clicking the link passes its target to the
 * utility's document opener.
 */
#include "frame/settings/AboutZarn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "dictionary/Services.h"
#include "frame/FrameTexts.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/IconTable.h"

namespace zarn {

namespace {

// Ten seconds in milliseconds, the time before the timer closes the form once.
constexpr int kShownMs = 10000;

} // namespace

AboutZarn::AboutZarn(ThreadContext& ctx, QWidget* parent) : AppFormManager(QStringLiteral("AboutZarn"), ctx, parent)
{
    setWindowTitle(QStringLiteral("About Zarn"));
    setHelpTopic(QStringLiteral("aboutzarn"));
    auto* layout = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setPixmap(iconFor(QStringLiteral("~zarn.ico")).pixmap(48, 48));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    auto* tagline = new QLabel(QStringLiteral("Practice management for independent counsel"), this);
    tagline->setAlignment(Qt::AlignCenter);
    layout->addWidget(tagline);
    // The prompt names the program already.
    m_version = new QLabel(QStringLiteral("Zarn Version ") + VersionNumber(), this);
    m_version->setObjectName(QStringLiteral("APPVERSIONSTRING"));
    m_version->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_version);
    auto* notice = new QLabel(QStringLiteral("Zarn is provided as is, without warranty of any kind."), this);
    notice->setAlignment(Qt::AlignCenter);
    layout->addWidget(notice);
    auto* support = new QHBoxLayout;
    auto* prompt = new QLabel(QStringLiteral("For support details go to"), this);
    m_address = new QLabel(this);
    m_address->setObjectName(QStringLiteral("URL"));
    m_address->setTextFormat(Qt::RichText);
    m_address->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    prompt->setBuddy(m_address);
    support->addWidget(prompt);
    support->addWidget(m_address);
    support->addStretch();
    layout->addLayout(support);
    connect(m_address, &QLabel::linkActivated, this, &AboutZarn::openAddress);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kShownMs);
    // On timeout the form closes as cancelled, the same way as losing focus.
    connect(m_timer, &QTimer::timeout, this, &AppFormManager::CloseCancelled);
}

AboutZarn::~AboutZarn() = default;

Level AboutZarn::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    // The service is checked before it is called, so a missing service gives an empty address and
    // therefore a blank link label; surrounding spaces are trimmed.
    const QString address = services().SupportAddress ? services().SupportAddress().trimmed() : QString();
    // The address is escaped in both the href and the shown text, so "a&b" becomes "a&amp;b".
    m_address->setText(address.isEmpty() ? QString()
                                         : QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    // The countdown starts only after the base Init succeeds; a failed Init returns before this
    // and leaves the timer stopped.
    m_timer->start();
    return Level::Done;
}

void AboutZarn::openAddress(const QString& address)
{
    // The text given here is the link's href, that is, the escaped address set in Init.
    AppUtility().OpenDocument(address);
}

bool AboutZarn::eventFilter(QObject* watched, QEvent* event)
{
    // Another window taking the focus, once it had it, closes the window.
    if (watched == window()) {
        // A deactivation closes the form only after an activation has been seen, so one that comes
        // before the window was ever active is ignored; every event still goes on to the base
        // filter.
        if (event->type() == QEvent::WindowActivate)
            m_wasActive = true;
        else if (event->type() == QEvent::WindowDeactivate && m_wasActive)
            CloseCancelled();
    }
    return AppFormManager::eventFilter(watched, event);
}

} // namespace zarn
