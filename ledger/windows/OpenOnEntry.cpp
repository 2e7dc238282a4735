#include "ledger/windows/OpenOnEntry.h"

#include <QFocusEvent>
#include <QTimer>
#include <QWidget>

namespace zarn {

OpenOnEntry::OpenOnEntry(QWidget* entry, std::function<bool()> open)
    : QObject(entry), m_entry(entry), m_open(std::move(open))
{}

OpenOnEntry* OpenOnEntry::install(QWidget* entry, std::function<bool()> open)
{
    auto* filter = new OpenOnEntry(entry, std::move(open));
    entry->installEventFilter(filter);
    return filter;
}

bool OpenOnEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_entry && event->type() == QEvent::FocusIn && !m_opening) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason
            || reason == Qt::ShortcutFocusReason) {
            const bool backwards = reason == Qt::BacktabFocusReason;
            // After the focus has settled: a window opened inside the focus change would take it back.
            QTimer::singleShot(0, this, [this, backwards] { run(backwards); });
        }
    }
    return QObject::eventFilter(watched, event);
}

void OpenOnEntry::run(bool backwards)
{
    if (!m_entry || m_opening || !m_entry->isEnabled() || !m_entry->isVisible())
        return;
    m_opening = true;
    const bool moveOn = m_open();
    m_opening = false;
    if (!moveOn || !m_entry)
        return;
    // The next control that takes the focus by Tab, the way the user was going.
    QWidget* w = m_entry;
    do
        w = backwards ? w->previousInFocusChain() : w->nextInFocusChain();
    while (w && w != m_entry && !(w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)));
    if (w && w != m_entry)
        w->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

} // namespace zarn
