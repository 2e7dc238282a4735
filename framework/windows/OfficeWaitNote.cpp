/*
 * Registers a wait handler with automation that is called with Begin, Turn and End phases while an
 * office save runs. Waits are kept on a stack so nested saves each have their own timer. On each
 * Turn, the innermost wait shows a modal note that cannot be closed once 300 ms have passed,
 * updates its progress bar and processes events, keeping user input out until the note is shown.
 */
#include "framework/windows/OfficeWaitNote.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/automation/Automation.h"

namespace zarn {

namespace {

// A quick save shows nothing.
constexpr qint64 kShowAfterMs = 300;

QString boundText(int seconds)
{
    // Whole minutes are given in minutes and anything else in seconds: 120 gives "2 minutes", 90
    // gives "90 seconds", and 60 gives "1 minute".
    if (seconds >= 60 && seconds % 60 == 0)
        return seconds == 60 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(seconds / 60);
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

class WaitNote final : public QDialog {
public:
    WaitNote(const QString& path, int seconds)
        : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("OfficeWaitNote"));
        setWindowTitle(QStringLiteral("Saving"));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        auto* text = new QLabel(QStringLiteral("LibreOffice Writer is saving %1.\n\nPlease wait: a save is given up "
                                               "to %2. One that has not finished by then (a full disk can keep "
                                               "it writing) is stopped, and you are told.")
                                    .arg(path, boundText(seconds)),
                                this);
        text->setWordWrap(true);
        layout->addWidget(text);
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, seconds);
        m_bar->setFormat(QStringLiteral("%v of %m seconds"));
        layout->addWidget(m_bar);
        setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    }

    // The value is clamped to the bar's maximum, so a wait that runs past its bound shows a full
    // bar.
    void setElapsed(int seconds) { m_bar->setValue(std::min(seconds, m_bar->maximum())); }
    // Escape does not close it: the save goes on whatever the user does.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }

private:
    QProgressBar* m_bar;
};

struct Wait {
    QString path;
    int seconds = 0;
    QElapsedTimer since;
    std::unique_ptr<WaitNote> note;
};

// The waits under way, innermost last: a save may start in a turn of another.
std::vector<Wait>& waits()
{
    static std::vector<Wait> w;
    return w;
}

void onWait(automation::WaitPhase phase, int seconds, const QString& path)
{
    std::vector<Wait>& all = waits();
    switch (phase) {
    case automation::WaitPhase::Begin: {
        Wait& w = all.emplace_back();
        w.path = path;
        w.seconds = seconds;
        w.since.start();
        break;
    }
    case automation::WaitPhase::Turn: {
        if (all.empty())
            break;
        Wait& w = all.back();
        // The note is shown only when the application is a QApplication, which widgets need.
        if (!w.note && w.since.elapsed() >= kShowAfterMs && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            w.note = std::make_unique<WaitNote>(w.path, w.seconds);
            w.note->show();
        }
        if (w.note)
            w.note->setElapsed(int(w.since.elapsed() / 1000));
        // Until the note stands in front of every window, nothing the user
        // does reaches one.
        QCoreApplication::processEvents(w.note ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        break;
    }
    case automation::WaitPhase::End:
        if (!all.empty())
            all.pop_back();
        break;
    }
}

} // namespace

void installOfficeWaitNote()
{
    automation::exchangeWaitHandler(&onWait);
}

void removeOfficeWaitNote()
{
    automation::exchangeWaitHandler({});
}

} // namespace zarn
