/*
 * Shows one tip at a time and keeps its place between sessions through two settings in the "Tips"
 * section. When the mode is blank, start reads ShowAtStartup before it opens the window. Init
 * ticks the box from that same setting, reads LastTip and asks FirstTip for the tip to show. The
 * Next Tip button steps on with NextTip from the code on screen. Kill writes back the box and the
 * code of the tip on screen, so the next Init carries on after it.
 */
#include "frame/settings/TipsWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "frame/settings/TipSequence.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/IconTable.h"

namespace zarn {

namespace {

const QString kSection = QStringLiteral("Tips");

bool showsAtStartup(const UtilityClass& utility)
{
    // A missing setting reads as "1", so tips show until the user turns them off; any text that
    // toInt reads as 0, such as "0" or "no", turns them off.
    return utility.GetSetting(kSection, QStringLiteral("ShowAtStartup"), QStringLiteral("1")).trimmed().toInt() != 0;
}

} // namespace

TipsWindow::TipsWindow() : AppWindowManager(QStringLiteral("TipsWindow"))
{
    setThreadId(QStringLiteral("Tips"));
    setWindowTitle(QStringLiteral("Tip of the day"));
    setWindowIcon(iconFor(QStringLiteral("~zarn.ico")));
    auto* layout = new QVBoxLayout(this);
    auto* wide = new QGroupBox(this);
    wide->setObjectName(QStringLiteral("WIDEGROUP"));
    auto* box = new QVBoxLayout(wide);
    box->addWidget(new QLabel(QStringLiteral("Did you know ..."), wide));
    m_name = new QLabel(wide);
    m_name->setObjectName(QStringLiteral("TIP:NAME"));
    m_name->setWordWrap(true);
    QFont f = m_name->font();
    f.setBold(true);
    m_name->setFont(f);
    box->addWidget(m_name);
    m_description = new QPlainTextEdit(wide);
    m_description->setObjectName(QStringLiteral("TIP:DESCRIPTION"));
    m_description->setAccessibleName(QStringLiteral("Tip"));
    m_description->setReadOnly(true);
    box->addWidget(m_description, 1);
    layout->addWidget(wide, 1);
    auto* buttons = new QHBoxLayout;
    m_showAtStartup = new QCheckBox(QStringLiteral("&Show On Start Up"), this);
    m_next = new QPushButton(QStringLiteral("&Next Tip"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addWidget(m_showAtStartup);
    buttons->addStretch();
    buttons->addWidget(m_next);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_next, &QPushButton::clicked, this, &TipsWindow::NextTip);
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    resize(420, 240);
}

TipsWindow::~TipsWindow() = default;

StartResult TipsWindow::start(ThreadManagerClass& tm, const QString& mode)
{
    UtilityClass utility;
    utility.Init();
    // Only a blank mode looks at the setting. With ShowAtStartup "0" a blank mode gives Refused,
    // while any other mode, even "x", opens the window.
    if (mode.trimmed().isEmpty() && !showsAtStartup(utility))
        return StartResult::Refused;
    return tm.startWindow(new TipsWindow);
}

Level TipsWindow::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    m_showAtStartup->setChecked(showsAtStartup(utility()));
    // A missing or unreadable LastTip gives 0, which FirstTip takes as no tip shown before.
    const int32_t last =
        utility().GetSetting(kSection, QStringLiteral("LastTip"), QStringLiteral("0")).trimmed().toInt();
    m_tip = FirstTip(context(), last);
    showTip();
    return Level::Done;
}

void TipsWindow::NextTip()
{
    // The qualified name calls the free function, not this member. It steps on from the code on
    // screen: with tips 3, 7 and 9 and tip 9 shown, the read from 10 finds nothing and wraps round
    // to 3.
    m_tip = zarn::NextTip(context(), m_tip.TIPCODE);
    showTip();
}

void TipsWindow::showTip()
{
    m_name->setText(m_tip.NAME);
    m_description->setPlainText(m_tip.Description);
}

void TipsWindow::Kill()
{
    utility().PutSetting(kSection, QStringLiteral("ShowAtStartup"),
                         m_showAtStartup->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Stores the code on screen, so FirstTip next time counts it as the last one shown and starts
    // at the tip after it; an empty tip stores 1.
    utility().PutSetting(kSection, QStringLiteral("LastTip"), QString::number(m_tip.TIPCODE));
    AppWindowManager::Kill();
}

} // namespace zarn
