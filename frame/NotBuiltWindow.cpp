/*
 * Shows, under the window's title, that the window is not built yet, with a Close button that
 * closes the frame around it.
 */
#include "frame/NotBuiltWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zarn {

NotBuiltWindow::NotBuiltWindow(const QString& procedure, const QString& title, QWidget* parent)
    : AppWindowManager(procedure, parent)
{
    // The title, not the procedure name, becomes its thread id.
    setThreadId(title);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("%1 is not built yet.").arg(title), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch();
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    // The frame widget is closed, not this widget, so the window goes away as other windows do.
    connect(close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    layout->addWidget(close, 0, Qt::AlignRight);
    setMinimumSize(300, 110);
}

} // namespace zarn
