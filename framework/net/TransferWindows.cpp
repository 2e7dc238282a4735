/*
 * Builds the two Qt dialogs that implement TransferMonitor and installs a factory that makes them.
 * Each window is shown application-modal as soon as it is made, and the transfer then drives it
 * through the monitor calls. The download window does not close on Cancel: it only records the
 * request, which the transfer reads through cancelRequested.
 */
#include "framework/net/TransferWindows.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace zarn {

namespace {

// The address is cut to 100 characters, then elided in the middle to fit 360 pixels; the tooltip
// keeps the whole address.
constexpr int kAddressChars = 100;
constexpr int kAddressWidth = 360;

// Shows the window at once and lets it paint before the transfer starts.
template <typename W>
std::unique_ptr<TransferMonitor> shown(std::unique_ptr<W> w)
{
    // Application-modal, so the rest of the program takes no input while the window is up.
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    // Returned as the TransferMonitor base; the caller's pointer owns the window and destroys it.
    return w;
}

} // namespace

SendingEmailWindow::SendingEmailWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Sending Email"));
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    m_status = new QLabel(this);
    m_status->setAccessibleName(QStringLiteral("Status"));
    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    m_log->setAccessibleName(QStringLiteral("Log"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_status);
    layout->addWidget(m_log);
    resize(420, 260);
}

void SendingEmailWindow::setStatus(const QString& text)
{
    m_status->setText(text);
}

void SendingEmailWindow::setProgress(int percent)
{
    // QProgressBar ignores a value outside 0..100 and keeps the previous one.
    m_bar->setValue(percent);
}

void SendingEmailWindow::appendLog(const QString& line)
{
    m_log->appendPlainText(line);
}

RetrievingFileWindow::RetrievingFileWindow(const QString& address, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Retrieving File"));
    auto* group = new QGroupBox(QStringLiteral("Status"), this);
    m_status = new QLabel(QStringLiteral("Connecting to"), group);
    m_address = new QLabel(group);
    m_address->setFixedWidth(kAddressWidth);
    // For example, a 300-character address is first cut to its first 100 characters, and whatever
    // of those still exceeds 360 pixels loses its middle to an ellipsis.
    m_address->setText(
        m_address->fontMetrics().elidedText(address.left(kAddressChars), Qt::ElideMiddle, kAddressWidth));
    m_address->setToolTip(address);
    m_bar = new QProgressBar(group);
    m_bar->setRange(0, 100);
    // The percentage is shown in the "Done:" figure, so the bar draws no text of its own.
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    m_bytes = new QLabel(group);
    m_speed = new QLabel(group);
    m_percent = new QLabel(group);
    auto* figures = new QFormLayout;
    auto* bytesLabel = new QLabel(QStringLiteral("Received:"), group);
    auto* speedLabel = new QLabel(QStringLiteral("Speed:"), group);
    auto* percentLabel = new QLabel(QStringLiteral("Done:"), group);
    // Each caption is made the buddy of its figure, linking the two.
    bytesLabel->setBuddy(m_bytes);
    speedLabel->setBuddy(m_speed);
    percentLabel->setBuddy(m_percent);
    figures->addRow(bytesLabel, m_bytes);
    figures->addRow(speedLabel, m_speed);
    figures->addRow(percentLabel, m_percent);

    auto* inner = new QVBoxLayout(group);
    inner->addWidget(m_status);
    inner->addWidget(m_address);
    inner->addWidget(m_bar);
    inner->addLayout(figures);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Cancel goes through reject, so the button, Escape and closing the window all end in the same
    // flag.
    connect(cancel, &QPushButton::clicked, this, &RetrievingFileWindow::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(cancel, 0, Qt::AlignRight);
}

void RetrievingFileWindow::setStatus(const QString& text)
{
    m_status->setText(text);
}

void RetrievingFileWindow::setProgress(int percent)
{
    // With no size known the bar only shows that the download is running.
    if (percent < 0) {
        // A 0..0 range makes QProgressBar show a busy indicator instead of a fill.
        m_bar->setRange(0, 0);
        return;
    }
    // The 0..100 range is restored before the value is set, because an earlier unknown size may
    // have left it at 0..0.
    m_bar->setRange(0, 100);
    m_bar->setValue(percent);
}

void RetrievingFileWindow::setFigures(const QString& bytes, const QString& speed, const QString& percent)
{
    m_bytes->setText(bytes);
    m_speed->setText(speed);
    m_percent->setText(percent);
}

// Overrides QDialog's reject without calling it, so the dialog stays open. The flag is only
// raised, and the window goes away when the transfer holding it destroys it.
void RetrievingFileWindow::reject()
{
    // The window stays until the transfer has stopped and dropped its file.
    m_cancelled = true;
}

void installTransferWindows()
{
    // The factory answers null off the GUI thread or when there is no application object, so such
    // transfers run with no window.
    installTransferMonitorFactory([](TransferKind kind, const QString& address) -> std::unique_ptr<TransferMonitor> {
        // Widgets belong to the GUI thread; work elsewhere runs without a window.
        if (!qApp || QThread::currentThread() != qApp->thread())
            return nullptr;
        if (kind == TransferKind::Email)
            return shown(std::make_unique<SendingEmailWindow>());
        // Every kind other than Email gets the download window.
        return shown(std::make_unique<RetrievingFileWindow>(address));
    });
}

} // namespace zarn
