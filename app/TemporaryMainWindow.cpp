/*
 * Gives the main window a File menu whose actions go through CreateDataFile and OpenCloseDataFile,
 * and a status-bar label that showState refreshes from practiceSession after each change. Each new
 * or open closes the current file first, and closing the window closes the file too.
 */
#include "app/TemporaryMainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

#include "dictionary/lifecycle/CreateDataFile.h"
#include "dictionary/lifecycle/OpenCloseDataFile.h"
#include "dictionary/lifecycle/PracticeSession.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/Picture.h"

namespace zarn {

TemporaryMainWindow::TemporaryMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Zarn"));
    resize(1024, 700);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    m_new = file->addAction(QStringLiteral("&New Data File..."), this, &TemporaryMainWindow::newDataFile);
    m_new->setShortcut(QKeySequence::New);
    m_open = file->addAction(QStringLiteral("&Open Data File..."), this, &TemporaryMainWindow::openDataFile);
    m_open->setShortcut(QKeySequence::Open);
    m_close = file->addAction(QStringLiteral("&Close Data File"), this, &TemporaryMainWindow::closeDataFile);
    m_close->setShortcut(QKeySequence::Close);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    exit->setShortcut(QKeySequence::Quit);

    m_file = new QLabel(this);
    m_file->setAccessibleName(QStringLiteral("Data file"));
    statusBar()->addWidget(m_file, 1);
    showState();
}

void TemporaryMainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window closes the data file first, so quitting does not leave it open or a user
    // signed on.
    closeDataFile();
    event->accept();
}

void TemporaryMainWindow::newDataFile()
{
    QString name;
    // When creation does not succeed, the file already open stays open; only on success is the
    // current file closed and the new name opened.
    if (!CreateDataFile(name, uint8_t(CreateMode::NewFile)))
        return;
    closeDataFile();
    OpenCloseDataFile(1, name);
    showState();
}

void TemporaryMainWindow::openDataFile()
{
    closeDataFile();
    OpenCloseDataFile(1, {});
    showState();
}

void TemporaryMainWindow::closeDataFile()
{
    if (practiceSession().DataFileOpened) {
        OpenCloseDataFile(0, {});
        // Nobody stays signed on to a file that is closed.
        GlobalSecurity().SetUser(0, {}, {}, {});
    }
    showState();
}

void TemporaryMainWindow::showState()
{
    const PracticeSession s = practiceSession();
    m_close->setEnabled(s.DataFileOpened);
    if (!s.DataFileOpened) {
        m_file->setText(QStringLiteral("No data file is open"));
        return;
    }
    // The rate is formatted by the picture and trimmed of its padding before it goes between the
    // tax word and the percent sign.
    const QString rate = Picture(QStringLiteral("@n-7.2")).format(s.GSTRate).trimmed();
    m_file->setText(QStringLiteral("%1    %2 %3%    Currency %4")
                        .arg(s.DataFileName, s.TaxWord, rate, s.CurrencySymbol));
}

} // namespace zarn
