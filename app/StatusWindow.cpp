/*
 * Keeps one progress window at a time in s_current. showStatus reuses it for the same kind, and
 * closes it and builds a new one for another kind. end closes it only if the kind matches. Windows
 * delete themselves on close, so the QPointer then reads null and the next call builds a new
 * window.
 */
#include "app/StatusWindow.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "datafile/PracticeSession.h"

namespace zarn {

QPointer<StatusWindow> StatusWindow::s_current;

StatusWindow::StatusWindow(ProgressWindow kind) : QWidget(nullptr, Qt::SplashScreen), m_kind(kind)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto line = [&](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
        return l;
    };
    switch (kind) {
    case ProgressWindow::Loading:
        line(QStringLiteral("Total practice managment solution"));
        line(QStringLiteral("Please wait while Zarn loads"));
        break;
    case ProgressWindow::Creating:
        setWindowTitle(QStringLiteral("Creating Data File"));
        line(QStringLiteral("Creating Data File"));
        break;
    case ProgressWindow::BackingUp:
        line(QStringLiteral("Backing Up"));
        line(practiceSession().DataFileName);
        break;
    }
    // The empty last label is the status line that showStatus fills on every call.
    m_status = line({});
    m_status->setAccessibleName(QStringLiteral("Status"));
    setMinimumWidth(420);
}

void StatusWindow::showStatus(ProgressWindow kind, const QString& status)
{
    // When the process has no QApplication, no widget can be made, so the status is dropped.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (s_current && s_current->m_kind != kind)
        s_current->close();
    if (!s_current) {
        s_current = new StatusWindow(kind);
        s_current->show();
    }
    s_current->m_status->setText(status);
    // The steps run on this thread: let the window paint before the next one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void StatusWindow::end(ProgressWindow kind)
{
    if (s_current && s_current->m_kind == kind)
        s_current->close();
}

} // namespace zarn
