/*
 * Filters focus events on one field. When the user moves into the field by Tab, Shift+Tab or a
 * click, it calls the handler through a zero-delay timer, and m_running stops a second run while
 * one is in progress. It is parented to the field, so it is deleted with it.
 */
#include "framework/editor/LongTextEntry.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <QWidget>

namespace zarn {

LongTextEntry* LongTextEntry::attach(QWidget* field, Handler onEnter)
{
    return new LongTextEntry(field, std::move(onEnter));
}

LongTextEntry::LongTextEntry(QWidget* field, Handler onEnter)
    : QObject(field), m_field(field), m_onEnter(std::move(onEnter))
{
    field->installEventFilter(this);
    // Records every focus target other than the field, so it still holds the previous control when
    // the field gains focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != m_field)
            m_lastElsewhere = now;
    });
}

bool LongTextEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::FocusIn && !m_running) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) {
            QPointer<QWidget> from = m_lastElsewhere;
            QTimer::singleShot(0, this, [this, from] {
                // Checks again after the delay, since by then the field may have been destroyed or
                // disabled, or may have lost the focus.
                if (m_running || !m_field || !m_field->isEnabled() || !m_field->hasFocus())
                    return;
                m_running = true;
                m_onEnter(from);
                m_running = false;
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zarn
