#include "frame/ClosingDataFile.h"

#include <algorithm>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

namespace {

// The navigation toolbox registers under its procedure's name.
const QString kToolbox = QStringLiteral("Navigation");

} // namespace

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
    connect(m_cancel, &QPushButton::clicked, this, [this] { TakeCancelled(); });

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
    m_closedToolbox = false;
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
    if (m_asking)
        return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window())
        return;

    struct Open {
        QString name;
        QPointer<QWidget> window;
        QString why;
        bool toolbox = false;
    };
    std::vector<Open> open;
    ThreadManagerClass& tm = AppThreadManager();
    tm.Lock();
    while (tm.NextThread() == Level::Done) {
        tm.SetClosing(true);
        Open o{tm.GetThreadId().trimmed(), tm.GetThreadWindow()};
        if (auto* w = qobject_cast<AppWindowManager*>(o.window.data())) {
            o.why = w->unsavedWork();
            if (o.why.isEmpty() && tm.holdsModal(w->context()))
                o.why = QStringLiteral("busy");
        }
        o.toolbox = o.name == kToolbox;
        open.push_back(o);
    }
    tm.Unlock();

    QStringList names;
    for (const Open& o : open)
        names << (o.why.isEmpty() ? o.name : o.name + QStringLiteral(" (") + o.why + QLatin1Char(')'));
    const int count = int(open.size());
    m_counts.push_back(count);
    m_remaining->setText(QString::number(count));
    m_names->setText(names.join(QStringLiteral(", ")));
    m_checked->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    Q_EMIT remainingChanged(count);
    if (count == 0) {
        m_timer->stop();
        TakeCompleted();
        return;
    }

    // Typed work first, so nothing has closed when its user keeps it; the
    // toolbox last, so the frame keeps it while anything else is open.
    const auto holdsWork = [](const Open& o) { return !o.why.isEmpty() && o.why != QLatin1String("busy"); };
    auto next = std::find_if(open.begin(), open.end(), holdsWork);
    if (next == open.end())
        next = std::find_if(open.begin(), open.end(), [](const Open& o) { return !o.toolbox; });
    if (next == open.end())
        next = open.begin();
    QPointer<QWidget> frame = ThreadManagerClass::frameOfWindow(next->window);
    if (!frame)
        return;
    m_asking = true;
    const bool closed = frame->close();
    m_asking = false;
    if (closed && next->toolbox)
        m_closedToolbox = true;
    // The user answered the window's question by keeping the work.
    if (!closed && holdsWork(*next) && next->window) {
        auto* w = qobject_cast<AppWindowManager*>(next->window.data());
        if (w && !w->unsavedWork().isEmpty())
            TakeCancelled();
    }
}

bool ClosingDataFile::TakeCancelled()
{
    m_timer->stop();
    m_cancelled = true;
    return AppFormManager::TakeCancelled();
}

} // namespace zarn
