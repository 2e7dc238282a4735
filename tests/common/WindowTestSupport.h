#pragma once

#include <functional>
#include <memory>
#include <ostream>

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/common/WaitUntil.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace zarn::test {

// Runs the events posted so far, deferred deletes included.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Runs `step` on the first visible window of type W (a form runs in a dialog
// of its own, so a test reaches it only once its run has begun). A window
// that never comes fails the test and closes whatever modal window is up.
template <class W>
void whenShown(std::function<void(W&)> step)
{
    auto* poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, step] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            W* w = qobject_cast<W*>(top);
            if (!w)
                w = top->findChild<W*>();
            if (w && w->isVisible()) {
                poll->stop();
                poll->deleteLater();
                step(*w);
                return;
            }
        }
        // A watchdog, not a measure: a window that has not come after half a
        // minute is not coming.
        if (++*waited > 6000) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "the window " << W::staticMetaObject.className() << " never showed";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    poll->start(5);
}

} // namespace zarn::test
