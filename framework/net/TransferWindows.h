#pragma once

#include <QDialog>

#include "framework/net/TransferMonitor.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace zarn {

// "Sending Email": the progress of an SMTP send with a status line and the
// server's replies in a log box.
class SendingEmailWindow final : public QDialog, public TransferMonitor {
    Q_OBJECT
public:
    explicit SendingEmailWindow(QWidget* parent = nullptr);

    void setStatus(const QString& text) override;
    void setProgress(int percent) override;
    void appendLog(const QString& line) override;

private:
    QProgressBar* m_bar;
    QLabel* m_status;
    QPlainTextEdit* m_log;
};

// "Retrieving File": the progress of a download, with "Cancel".
class RetrievingFileWindow final : public QDialog, public TransferMonitor {
    Q_OBJECT
public:
    explicit RetrievingFileWindow(const QString& address, QWidget* parent = nullptr);

    void setStatus(const QString& text) override;
    void setProgress(int percent) override;
    void setFigures(const QString& bytes, const QString& speed, const QString& percent) override;
    bool cancelRequested() const override { return m_cancelled; }

protected:
    void reject() override; // "Cancel", Escape and closing the window stop the download

private:
    QLabel* m_status;
    QLabel* m_address;
    QProgressBar* m_bar;
    QLabel* m_bytes;
    QLabel* m_speed;
    QLabel* m_percent;
    bool m_cancelled = false;
};

// Makes transfers started on the GUI thread show these windows.
void installTransferWindows();

} // namespace zarn
