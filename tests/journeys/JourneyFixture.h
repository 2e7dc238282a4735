#pragma once

#include <cstdint>
#include <initializer_list>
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
struct sqlite3;
class QMdiArea;

namespace zarn {
class ZarnMain;
class AccessRightsClass;
class AppointmentQueues;
class DiaryReminderClass;
struct ProcessObjects;
} // namespace zarn

namespace zarn::test {

// What an independent reading of the data file (SQL of its own, on a
// connection of its own) finds out of balance, each as a user would say it:
// a journal whose debits and credits differ, an invoice whose amount paid is
// not the sum of what was allocated to it, an account whose balance is not
// the sum of its items, a matter whose totals are not those of its work,
// invoices and receipts.
QStringList booksOutOfBalance(const QString& dataFile);

// The desktop's programs the windows hand files and messages to (xdg-open,
// xdg-email), first on the PATH of this executable: each notes its
// arguments, one line per call, in a file of its own. Installed by Journey.
struct Desktop {
    static void install();
    // The calls since the last clear, each as its arguments.
    static QList<QStringList> opened();
    static QList<QStringList> emailed();
    static void clear();
};

// The data file opened read-only by SQLite alone (with the file's own
// collation, which its indexes use), as another program reads it; null with
// a failure when it cannot be opened. Close it with sqlite3_close.
::sqlite3* readDataFile(const QString& dataFile);
// A number the data file answers to `query`, its "?" bound in order; -1 when none.
int64_t sqlNumber(const QString& dataFile, const QString& query, std::initializer_list<int64_t> binds = {});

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
    std::unique_ptr<DiaryReminderClass> m_reminders;
};

} // namespace zarn::test
