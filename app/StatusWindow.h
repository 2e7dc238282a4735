#pragma once

#include <QPointer>
#include <QWidget>

#include "datafile/LifecycleServices.h"

class QLabel;

namespace zarn {

// The small window a long step of the data-file lifecycle shows while it
// works: the start-up window of an open, "Creating Data File" and "Backing
// Up", each with the status line of the step running. One at a time.
class StatusWindow final : public QWidget {
    Q_OBJECT
public:
    static void showStatus(ProgressWindow kind, const QString& status);
    static void end(ProgressWindow kind);

private:
    explicit StatusWindow(ProgressWindow kind);

    ProgressWindow m_kind;
    QLabel* m_status = nullptr;
    static QPointer<StatusWindow> s_current;
};

} // namespace zarn
