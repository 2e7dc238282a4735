#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <QMdiSubWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QComboBox;
class QTabWidget;
struct sqlite3;
class QMdiArea;

class QModelIndex;
class QTreeWidget;
class QTreeWidgetItem;

namespace zarn {
class AppWindowManager;
class EditListClass;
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

// The user's hands: what a journey does in a window goes through the keys
// and the mouse, so focus, validators and signals run as they do for a user.
// The window of `w` made the active one, as the user's click on it makes it.
void activateWindowOf(QWidget* w);
// A click on `w` (its middle, or `at`): a field takes the focus as it does for a user.
void click(QWidget* w, QPoint at = {});
// Clicks into `field`, selects what it holds and types `text` over it, then
// leaves it by Tab (the field's edit ends as the user's does).
void typeInto(QWidget* field, const QString& text);
// Types `text` into a field that hands its text to the long-text editor: the
// editor opens on the click or the first key, the rest is typed into wherever
// the editor put the focus, and F2 saves it. Fails when the editor never opened
// or the text did not arrive.
void typeLongText(QWidget* field, const QString& text);
// The item `at` of a drop-down list, chosen as a user does: the list opened
// with a click, the item found by typing the start of its text, Return.
void chooseByKeys(QComboBox* box, int at);
// A date as a date field shows it, as the user types it.
QString dateText(int32_t date);
// The popup menu about to open: `item` chosen in it by the arrow keys and Return.
void whenMenuChoose(const QString& item);
// A tab of `tabs` clicked.
void clickTab(QTabWidget* tabs, int at);
// A row of a list clicked.
// The place of cell `at` scrolled into sight (the row's first shown cell when its column is hidden).
QPoint inSight(QAbstractItemView* view, const QModelIndex& at);
void clickRow(QAbstractItemView* view, int row, int column = 0);
// `item` of `tree` brought into view and clicked.
void clickItem(QTreeWidget* tree, QTreeWidgetItem* item);
// The first row of `view` with a cell that shows `text`; -1 when none does.
int rowShowing(QAbstractItemView* view, const QString& text);
// The first row of `list` showing the record `id` clicked; a failure when
// the list does not show it or the click did not highlight it.
void clickRecord(EditListClass& list, int32_t id);
// A caption as the user reads it: "&&" is an ampersand, a single "&" marks a
// key, and a trailing "..." goes.
QString captionOf(QString text);
// The enabled, visible button of `w` whose caption (without "&" and "...")
// is `caption`; a failure when there is none.
QAbstractButton* buttonOf(QWidget* w, const QString& caption);
// That button clicked with the mouse, and the events it posted run.
void clickButton(QWidget* w, const QString& caption);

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
    // From now on a start of `name` makes its window with `make` (given the
    // caller's arguments), still noted in `starts`: for what a journey must
    // set in a window it does not create itself, such as the clock a timer reads.
    void makeWindowsWith(const QString& name, std::function<AppWindowManager*(const QVariantList&)> make);

    std::vector<Start> starts;
    std::unique_ptr<ZarnMain> frame;

private:
    void noteStarts(const QString& name, ThreadManagerClass::Procedure real);

    std::unique_ptr<ProcessObjects> m_objects;
    std::unique_ptr<AccessRightsClass> m_security;
    std::unique_ptr<AppThreadManagerClass> m_threads;
    std::unique_ptr<AppointmentQueues> m_appointments;
    std::unique_ptr<DiaryReminderClass> m_reminders;
};

} // namespace zarn::test
