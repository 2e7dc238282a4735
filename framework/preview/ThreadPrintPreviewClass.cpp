#include "framework/preview/ThreadPrintPreviewClass.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>

namespace zarn {

ThreadPrintPreviewClass::ThreadPrintPreviewClass(QWidget* parent)
    : PrintPreviewTargetClass(parent)
{
    // Focus moving into the preview from elsewhere, in an MDI child as in a
    // window of its own, is the preview gaining focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
        if (inside(now) && !inside(old))
            focusGained();
    });
}

ThreadPrintPreviewClass::~ThreadPrintPreviewClass() = default;

void ThreadPrintPreviewClass::InitThreaded(std::shared_ptr<const PageModel> report, PreviewThreadLink tm,
                                           const QString& name, const QString& subId)
{
    THREADID = name;
    SUBTHREADID = subId;
    TM = std::move(tm);
    Init(std::move(report));
}

void ThreadPrintPreviewClass::Kill()
{
    if (TM.SetModal)
        TM.SetModal(false);
    PrintPreviewTargetClass::Kill();
}

bool ThreadPrintPreviewClass::event(QEvent* event)
{
    const bool handled = PrintPreviewTargetClass::event(event);
    if (event->type() == QEvent::Show && !m_opened) {
        m_opened = true;
        windowOpened();
    }
    return handled;
}

void ThreadPrintPreviewClass::windowOpened()
{
    QWidget* window = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    if (TM.SetThreadWindow)
        TM.SetThreadWindow(window, THREADID, SUBTHREADID);
    if (TM.SetActiveThread)
        TM.SetActiveThread(THREADID, SUBTHREADID);
}

void ThreadPrintPreviewClass::focusGained()
{
    if (TM.SetActiveThread)
        TM.SetActiveThread(THREADID, SUBTHREADID);
}

} // namespace zarn
