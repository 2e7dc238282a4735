#include "frame/ClosingDataFile.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

ClosingDataFile::ClosingDataFile(ThreadContext& ctx, QWidget* parent)
    : AppFormManager(QStringLiteral("ClosingDataFile"), ctx, parent)
{
    setWindowTitle(QStringLiteral("Closing Data File"));
    setHelpTopic(QStringLiteral("closingdatafile"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please wait while the system closes the current data file"), this));
    auto* form = new QFormLayout;
    m_remaining = new QLabel(this);
    form->addRow(QStringLiteral("Threads remaining"), m_remaining);
    m_names = new QLabel(this);
    m_names->setWordWrap(true);
    m_names->setAccessibleName(QStringLiteral("Windows open"));
    form->addRow(m_names);
    m_checked = new QLabel(this);
    m_checked->setAccessibleName(QStringLiteral("Last checked"));
    form->addRow(m_checked);
    layout->addLayout(form);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &ClosingDataFile::takeCancel);

    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &ClosingDataFile::TakeTimer);
}

ClosingDataFile::~ClosingDataFile() = default;

Level ClosingDataFile::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    m_cancelled = false;
    m_counts.clear();
    m_timer->start();
    return Level::Done;
}

void ClosingDataFile::Kill()
{
    m_timer->stop();
    AppFormManager::Kill();
}

void ClosingDataFile::TakeTimer()
{
    // A window that is asking its user something (whether to save, say)
    // keeps the wait going; it is not asked to close again meanwhile.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window())
        return;

    ThreadManagerClass& tm = AppThreadManager();
    int count = 0;
    QStringList names;
    tm.Lock();
    while (tm.NextThread() == Level::Done) {
        ++count;
        names << tm.GetThreadId().trimmed();
        tm.SetClosing(true);
    }
    tm.Unlock();
    tm.Lock();
    if (tm.NextThread() == Level::Done) {
        tm.SetClosing(true);
        tm.PostCloseRequest();
    }
    tm.Unlock();

    m_counts.push_back(count);
    m_remaining->setText(QString::number(count));
    m_names->setText(names.join(QStringLiteral(", ")));
    m_checked->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    Q_EMIT remainingChanged(count);
    if (count == 0) {
        m_timer->stop();
        TakeCompleted();
    }
}

void ClosingDataFile::takeCancel()
{
    m_timer->stop();
    m_cancelled = true;
    TakeCancelled();
}

} // namespace zarn
