#pragma once

#include <memory>
#include <vector>

#include <QMdiSubWindow>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"

class QAction;
class QMdiArea;

namespace zarn {
class ZarnMain;
class AccessRightsClass;
class AppointmentQueues;
struct ProcessObjects;
} // namespace zarn

namespace zarn::test {

// What an independent reading of the data file (SQL of its own, on a
// connection of its own) finds out of balance, each as a user would say it:
// a journal whose debits and credits differ, an invoice whose amount paid is
// not the sum of what was allocated to it.
QStringList booksOutOfBalance(const QString& dataFile);

// A window started by name while a journey ran: its name, the arguments its
// caller passed and how the start went.
struct Start {
    QString name;
    QVariantList args;
    StartResult result = StartResult::Unknown;
};

// The program as ProgramMain starts it (its process objects, services,
// windows and document questions, the frame) over a data file the frame
// opens as the start window would. Every window started by name is noted.
class Journey : public testing::Test {
protected:
    Journey();
    ~Journey() override;
    void SetUp() override;
    void TearDown() override;

    // Opens the file through the frame and signs on (a practice made by the
    // practice maker has one user without a password).
    void open(const QString& path);
    // A menu item of the frame by its path, "View>Matters".
    QAction* menuItem(const QString& path) const;
    QMdiArea* area() const;
    // The open window whose title is `title` (the first that starts with it).
    QWidget* window(const QString& title) const;
    template <class W>
    W* window() const
    {
        for (QMdiSubWindow* sub : subWindows())
            if (auto* w = qobject_cast<W*>(sub->widget()))
                return w;
        return nullptr;
    }
    std::vector<QMdiSubWindow*> subWindows() const;
    void closeWindows();

    std::vector<Start> starts;
    std::unique_ptr<ZarnMain> frame;

private:
    std::unique_ptr<ProcessObjects> m_objects;
    std::unique_ptr<AccessRightsClass> m_security;
    std::unique_ptr<AppThreadManagerClass> m_threads;
    std::unique_ptr<AppointmentQueues> m_appointments;
};

} // namespace zarn::test
