#include "framework/preview/ThreadPrintPreviewClass.h"

#include <QApplication>
#include <QEvent>

#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

ThreadPrintPreviewClass::ThreadPrintPreviewClass(QWidget* parent) : PrintPreviewTargetClass(parent)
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

void ThreadPrintPreviewClass::InitThreaded(std::shared_ptr<const PageModel> report, ThreadManagerClass& tm,
                                           ThreadContext& ctx, const QString& name, const QString& subId)
{
    PreviewThreadLink link;
    link.SetThreadWindow = [&tm, &ctx](QWidget* window, const QString& n, const QString& s) {
        tm.SetThreadWindow(ctx, window, n, s);
    };
    link.SetActiveThread = [&tm, &ctx](const QString& n, const QString& s) { tm.SetActiveThread(ctx, n, s); };
    // The busy flag may be another window's: only the report's own count goes down.
    link.SetModal = [&tm, &ctx](bool on) {
        if (on || tm.holdsModal(ctx))
            tm.SetModal(ctx, on);
    };
    InitThreaded(std::move(report), std::move(link), name, subId);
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
    // The manager finds the MDI frame around the preview itself.
    if (TM.SetThreadWindow)
        TM.SetThreadWindow(this, THREADID, SUBTHREADID);
    if (TM.SetActiveThread)
        TM.SetActiveThread(THREADID, SUBTHREADID);
}

void ThreadPrintPreviewClass::focusGained()
{
    if (TM.SetActiveThread)
        TM.SetActiveThread(THREADID, SUBTHREADID);
}

} // namespace zarn
