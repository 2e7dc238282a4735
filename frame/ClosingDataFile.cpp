#include "frame/ClosingDataFile.h"

#include <algorithm>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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
    // One name a line; the window grows with them up to the screen and
    // scrolls beyond, so every window waited for can be read.
    m_names = new QLabel;
    m_names->setAccessibleName(QStringLiteral("Windows open"));
    m_names->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_names->setTextFormat(Qt::PlainText);
    m_namesArea = new QScrollArea(this);
    m_namesArea->setWidget(m_names);
    m_namesArea->setWidgetResizable(true);
    m_namesArea->setFrameShape(QFrame::NoFrame);
    form->addRow(m_namesArea);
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
    m_names->setText(names.join(QLatin1Char('\n')));
    fitNames();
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

void ClosingDataFile::fitNames()
{
    // The area asks for room for every line, and the window grows with it as
    // far as the screen lets it (the layout makes it); past that it scrolls.
    const QSize text = m_names->sizeHint();
    const QScreen* screen = window()->screen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    const int bar = m_namesArea->verticalScrollBar()->sizeHint().width();
    m_namesArea->setMinimumSize(std::min(text.width() + bar, room.width() - 120),
                                std::min(text.height(), room.height() - 240));
}

bool ClosingDataFile::TakeCancelled()
{
    m_timer->stop();
    m_cancelled = true;
    return AppFormManager::TakeCancelled();
}

} // namespace zarn
