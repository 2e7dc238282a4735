/*
 * Drives the program's windows the way a user would in end-to-end journey tests, and checks the
 * data file afterwards on a read-only SQLite connection of its own. The free helpers send real
 * mouse clicks and keys through QTest, and call settle() afterwards so the posted events run
 * before the next step looks at the result. Desktop installs logging shell scripts ahead of the
 * real xdg-open and xdg-email on PATH and reads their logs back. Journey::SetUp installs the
 * process objects and services in a fixed order, wraps every registered window procedure so each
 * start is recorded in `starts`, and shows the frame. TearDown closes everything and uninstalls
 * the same objects in reverse.
 */
#include "tests/journeys/JourneyFixture.h"

#include <algorithm>
#include <functional>

#include <sqlite3.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

#include "app/AppServices.h"
#include "app/AppWindows.h"
#include "app/DocumentQuestions.h"
#include "app/StartUp.h"
#include "datafile/CommandLine.h"
#include "datafile/LifecycleServices.h"
#include "datafile/PracticeSession.h"
#include "diary/AppointmentQueues.h"
#include "diary/reminders/DiaryReminders.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "frame/StartWindow.h"
#include "frame/ZarnMain.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/list/EditListClass.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/IconTable.h"
#include "framework/windows/OfficeWaitNote.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "tests/common/TestEnvironment.h"

namespace zarn::test {

// Defined here rather than in the header because destroying the unique_ptr members needs the
// complete types of the forward-declared classes, which only this file includes.
Journey::Journey() = default;
Journey::~Journey() = default;

namespace {

// Collation callback: compares the shorter length's worth of bytes without regard to ASCII case,
// then breaks a tie by length. For example, "abc" against "ABCD" compares three equal bytes and
// returns 3 - 4 = -1, so the shorter string sorts first.
int asciiNocase(void*, int n1, const void* a, int n2, const void* b)
{
    const int c = sqlite3_strnicmp(static_cast<const char*>(a), static_cast<const char*>(b), std::min(n1, n2));
    return c ? c : n1 - n2;
}

} // namespace

// The connection is read-only, so the checks cannot change the file they inspect.
sqlite3* readDataFile(const QString& dataFile)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "the data file cannot be read: " << sqlite3_errmsg(db);
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here as well.
        sqlite3_close(db);
        return nullptr;
    }
    // The data file's indexes use this collation; without it registered, statements that touch
    // those indexes would fail to prepare.
    sqlite3_create_collation(db, "ZARN_NOCASE", SQLITE_UTF8, nullptr, &asciiNocase);
    return db;
}

// Opens and closes a connection of its own on every call, so it sees whatever the program has
// committed so far.
int64_t sqlNumber(const QString& dataFile, const QString& query, std::initializer_list<int64_t> binds)
{
    sqlite3* db = readDataFile(dataFile);
    if (!db)
        return -1;
    int64_t out = -1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        int at = 0;
        // SQLite parameters are numbered from 1, hence the pre-increment: the first bind goes to
        // "?1".
        for (const int64_t b : binds)
            sqlite3_bind_int64(st, ++at, b);
        // Only the first column of the first row is read. When no row comes back, or the statement
        // fails to prepare, the result stays -1.
        if (sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int64(st, 0);
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << query.toStdString();
    }
    // Finalizing a null statement is a no-op in SQLite, so this also runs after a failed prepare.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Runs four independent checks in order (journals, invoices, accounts, matters) and appends one
// sentence per offending row. An empty list means every check passed. An unreadable file yields a
// single message.
QStringList booksOutOfBalance(const QString& dataFile)
{
    QStringList out;
    sqlite3* db = readDataFile(dataFile);
    if (!db)
        return {QStringLiteral("the data file cannot be read: ") + dataFile};
    // Prepares `sql` and turns each result row into a message with `say`. A prepare error is
    // reported in the list instead of aborting the remaining checks.
    const auto each = [&](const char* sql, const std::function<QString(sqlite3_stmt*)>& say) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            out << QString::fromUtf8(sqlite3_errmsg(db));
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            out << say(st);
        sqlite3_finalize(st);
    };
    // Amounts are stored as integer cents: 12345 becomes "123.45".
    const auto money = [](sqlite3_stmt* st, int c) {
        return QString::number(double(sqlite3_column_int64(st, c)) / 100.0, 'f', 2);
    };
    // Signs each item (DR positive, anything else negative) and keeps only journals whose signed
    // sum is not zero. The SELECT still reports the two sides separately, so DR 100.00 against CR
    // 90.00 reads "debits 100.00 and credits 90.00".
    each("SELECT JournalId, SUM(CASE WHEN DebitCredit = 'DR' THEN Amount ELSE 0 END),"
         " SUM(CASE WHEN DebitCredit = 'DR' THEN 0 ELSE Amount END) FROM JournalItem"
         " GROUP BY JournalId HAVING SUM(CASE WHEN DebitCredit = 'DR' THEN Amount ELSE -Amount END) <> 0",
         [&](sqlite3_stmt* st) {
             return QStringLiteral("journal %1 has debits %2 and credits %3")
                 .arg(sqlite3_column_int64(st, 0))
                 .arg(money(st, 1), money(st, 2));
         });
    // The LEFT JOIN keeps invoices that have no allocations; COALESCE turns their missing sum into
    // 0, so an invoice showing 50.00 paid with nothing allocated is reported.
    each("SELECT i.InvoiceCode, i.AmountPaid, COALESCE(SUM(a.Amount), 0) FROM Invoice i"
         " LEFT JOIN ReceiptAllocation a ON a.InvoiceCode = i.InvoiceCode GROUP BY i.InvoiceCode"
         " HAVING i.AmountPaid <> COALESCE(SUM(a.Amount), 0)",
         [&](sqlite3_stmt* st) {
             return QStringLiteral("invoice %1 shows %2 paid, its allocations add up to %3")
                 .arg(sqlite3_column_int64(st, 0))
                 .arg(money(st, 1), money(st, 2));
         });
    // Gives the opening balance the same sign convention as the items (CR negative), then compares
    // it with the signed sum of the account's journal items; the column aliases b and s let the
    // WHERE compare them.
    each("SELECT a.AccountNumber, a.AccountName,"
         " CASE WHEN a.OpeningBalanceDebitCredit = 'CR' THEN -a.OpeningBalance ELSE a.OpeningBalance END AS b,"
         " COALESCE((SELECT SUM(CASE WHEN j.DebitCredit = 'DR' THEN j.Amount ELSE -j.Amount END) FROM JournalItem j"
         " WHERE j.AccountCode = a.AccountCode), 0) AS s FROM Account a WHERE b <> s",
         [&](sqlite3_stmt* st) {
             return QStringLiteral("account %1 %2 has a balance of %3, its items add up to %4")
                 .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))), money(st, 2),
                      money(st, 3));
         });
    // A GST-free matter shows its work without GST, but for the GST of
    // disbursements it passes on; credits carry their matter, payments of
    // invoices are in the invoices' amount paid.
    each("SELECT m.JobCode, m.TotalValue, m.UNBILLEDVALUE, m.InvoicedValue, m.ReceivedValue,"
         " (SELECT COALESCE(SUM(w.Price + CASE WHEN m.GSTType <> 2 THEN w.GST"
         "   WHEN m.ONCHARGEDISBURSEMENTGST <> 0 AND w.ItemType = 2 THEN w.GST ELSE 0 END), 0)"
         "   FROM WorkItem w WHERE w.JobCode = m.JobCode) AS t,"
         " (SELECT COALESCE(SUM(w.Price + CASE WHEN m.GSTType <> 2 THEN w.GST ELSE 0 END), 0)"
         "   FROM WorkItem w WHERE w.JobCode = m.JobCode AND w.InvoiceCode = 0) AS u,"
         " (SELECT COALESCE(SUM(i.InvoiceTotal + i.GST), 0) FROM Invoice i WHERE i.JobCode = m.JobCode) AS inv,"
         " (SELECT COALESCE(SUM(i.AmountPaid), 0) FROM Invoice i WHERE i.JobCode = m.JobCode)"
         "  + (SELECT COALESCE(SUM(a.Amount), 0) FROM ReceiptAllocation a WHERE a.JobCode = m.JobCode) AS rec"
         " FROM Matter m WHERE t <> m.TotalValue OR u <> m.UNBILLEDVALUE OR inv <> m.InvoicedValue"
         " OR rec <> m.ReceivedValue",
         [&](sqlite3_stmt* st) {
             return QStringLiteral("matter %1 shows total %2, unbilled %3, invoiced %4, received %5; its items "
                                   "add up to total %6, unbilled %7, invoiced %8, received %9")
                 .arg(QString::number(sqlite3_column_int64(st, 0)), money(st, 1), money(st, 2), money(st, 3),
                      money(st, 4), money(st, 5), money(st, 6), money(st, 7), money(st, 8));
         });
    sqlite3_close(db);
    return out;
}

namespace {

// homeFolder() comes from the test environment, so the scripts and their logs live with it.
QString desktopFolder()
{
    return homeFolder() + QStringLiteral("/desktop-programs");
}

// Reads the log of one script. A missing file (no call yet, or cleared) yields an empty list.
QList<QStringList> calls(const QString& program)
{
    QList<QStringList> out;
    QFile f(desktopFolder() + QLatin1Char('/') + program + QStringLiteral(".calls"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Each call ends with a record separator, its arguments separated by a unit separator.
    for (const QByteArray& line : f.readAll().split('\x1e'))
        if (!line.isEmpty())
            out << QString::fromUtf8(line).split(QChar(0x1f));
    return out;
}

} // namespace

// The static flag makes this run once per process; later tests share the scripts and PATH, and
// Desktop::clear resets the logs.
void Desktop::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    const QString dir = desktopFolder();
    QDir().mkpath(dir);
    // Each script joins its arguments with the unit separator, ends the call with the record
    // separator and appends it to <dir>/<name>.calls, the same separators calls() splits on.
    // `${line:+$sep}` adds a separator only once the line already holds an argument.
    for (const char* program : {"xdg-open", "xdg-email"}) {
        const QString name = QString::fromLatin1(program);
        QFile script(dir + QLatin1Char('/') + name);
        script.open(QIODevice::WriteOnly | QIODevice::Truncate);
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "sep=$(printf '\\037')\n"
                                    "line=''\n"
                                    "for a in \"$@\"; do line=\"$line${line:+$sep}$a\"; done\n"
                                    "printf '%s\\036' \"$line\" >> '%1/%2.calls'\n")
                         .arg(dir, name)
                         .toUtf8());
        script.close();
        // The owner execute bit is needed for the shell to run the script via PATH.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Putting the folder first on PATH makes these scripts found before any installed program of
    // the same name.
    qputenv("PATH", (dir + QLatin1Char(':') + qEnvironmentVariable("PATH")).toUtf8());
}

QList<QStringList> Desktop::opened()
{
    return calls(QStringLiteral("xdg-open"));
}

QList<QStringList> Desktop::emailed()
{
    return calls(QStringLiteral("xdg-email"));
}

void Desktop::clear()
{
    // Removing the logs makes opened() and emailed() report only the calls made after this point.
    QFile::remove(desktopFolder() + QStringLiteral("/xdg-open.calls"));
    QFile::remove(desktopFolder() + QStringLiteral("/xdg-email.calls"));
}

// Worked through for "&Save &&Close...": "&&" is parked as \x01, the single "&" goes, and \x01
// turns back into "&". That gives "Save &Close...", and trimming the trailing dots leaves "Save
// &Close".
QString captionOf(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

namespace {

// Describes a widget for failure messages, for example QPushButton "OK". The name comes from the
// accessible name, else the object name, else a button's caption.
std::string nameOf(const QWidget* w)
{
    if (!w)
        return "nothing";
    QString name = w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && name.isEmpty())
        name = captionOf(b->text());
    return std::string(w->metaObject()->className()) + (name.isEmpty() ? "" : " \"" + name.toStdString() + "\"");
}

} // namespace

void activateWindowOf(QWidget* w)
{
    QWidget* top = w->window();
    // Already active: nothing to wait for.
    if (QApplication::activeWindow() == top)
        return;
    top->activateWindow();
    (void)waitUntil([top] { return QApplication::activeWindow() == top; },
                    "the window \"" + top->windowTitle().toStdString() + "\" to become the active one");
}

namespace {

// The pages of tabs `w` sits on, brought forward by clicks on their tabs, outermost first.
void showPagesOf(QWidget* w)
{
    std::vector<std::pair<QTabWidget*, QWidget*>> pages;
    std::vector<std::pair<QStackedWidget*, QWidget*>> listed;
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        // A QTabWidget keeps its pages in an internal QStackedWidget, so a page's tab widget is
        // its grandparent; that internal stack is handled here and not in the plain-stack branch
        // below.
        if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr)) {
            if (tabs->indexOf(p) >= 0)
                pages.emplace_back(tabs, p);
        } else if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget())) {
            listed.emplace_back(stack, p);
        }
    }
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if (it->first->currentWidget() != it->second)
            clickTab(it->first, it->first->indexOf(it->second));
    // Pages chosen from a list beside them, one entry a page.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        QStackedWidget* stack = it->first;
        if (stack->currentWidget() == it->second)
            continue;
        // The list is matched only by being visible in the same window with as many entries as the
        // stack has pages, and row i is taken to select page i; the first such list wins.
        for (QListWidget* list : stack->window()->findChildren<QListWidget*>())
            if (list->count() == stack->count() && list->isVisible()) {
                QListWidgetItem* item = list->item(stack->indexOf(it->second));
                list->scrollToItem(item);
                click(list->viewport(), list->visualItemRect(item).center());
                break;
            }
    }
}

} // namespace

// Visibility is checked twice: a hidden widget is first given the chance to be shown by bringing
// its tab or list page forward. A null `at` (the default, and also an explicit (0,0)) means the
// widget's centre.
void click(QWidget* w, QPoint at)
{
    activateWindowOf(w);
    if (!w->isVisible())
        showPagesOf(w);
    if (!w->isVisible()) {
        ADD_FAILURE() << "a user cannot click " << nameOf(w) << ": it is not shown";
        return;
    }
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
    settle();
}

void typeInto(QWidget* field, const QString& text)
{
    click(field);
    QWidget* focus = QApplication::focusWidget();
    // The focus counts as arriving when it lands on the field itself, on a child of it (an
    // editable combo's line edit), or on a widget whose focus proxy is the field.
    if (!focus || (focus != field && !field->isAncestorOf(focus) && focus->focusProxy() != field)) {
        ADD_FAILURE() << "a click on " << nameOf(field) << " put the focus on " << nameOf(focus);
        return;
    }
    // Ctrl+A selects what the field already holds, so the typed text replaces it instead of being
    // added to it.
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, text);
    // Tab leaves a field; in a text of several lines it would be typed, so the user clicks on.
    auto* lines = qobject_cast<QPlainTextEdit*>(focus);
    if (!lines || lines->tabChangesFocus())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
}

void typeLongText(QWidget* field, const QString& text)
{
    // Held in shared pointers because the editor callback captures them by value and runs later,
    // while this function is still typing.
    auto typed = std::make_shared<qsizetype>(0);
    auto opened = std::make_shared<bool>(false);
    whenShown<AdditionalTextEditor>([text, typed, opened](AdditionalTextEditor& e) {
        *opened = true;
        (void)waitUntil([&e] { return QApplication::activeWindow() == e.window(); },
                        "the long-text editor to become the active window");
        // Types only what the field has not received yet; for "Hello" with the editor opened by
        // the first key, typed is already 1 and the editor gets "ello".
        QTest::keyClicks(QApplication::focusWidget(), text.mid(*typed));
        *typed = text.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2); // Save and Exit
        if (e.isVisible()) {
            ADD_FAILURE() << "F2 did not save the long text";
            e.TakeCancelled();
        }
    });
    // A click may open the editor (once the focus has settled), else the first key does.
    click(field);
    while (!*opened && *typed < text.size()) {
        // The post-increment counts the key before it is sent, so a callback that runs during this
        // key already sees it as typed. Setting typed to the full length in the callback ends this
        // loop.
        QTest::keyClicks(QApplication::focusWidget(), text.mid((*typed)++, 1));
        settle();
    }
    settle();
    if (!*opened) {
        ADD_FAILURE() << "typing into " << nameOf(field) << " opened no long-text editor";
        return;
    }
    // What the field shows once the editor saved is what the window will store.
    QString shown;
    // A QPlainTextEdit or QLineEdit is read directly; any other field through its "text" property.
    if (auto* lines = qobject_cast<QPlainTextEdit*>(field))
        shown = lines->toPlainText();
    else if (auto* line = qobject_cast<QLineEdit*>(field))
        shown = line->text();
    else
        shown = field->property("text").toString();
    if (shown != text)
        ADD_FAILURE() << "the text typed into " << nameOf(field) << " did not arrive: \"" << text.toStdString()
                      << "\" typed, \"" << shown.toStdString() << "\" shown";
}

// Formats through a fresh DateField so the text matches the field's own formatting, whatever it
// is.
QString dateText(int32_t date)
{
    DateField shown;
    shown.setDate(date);
    return shown.edit()->text();
}

void chooseByKeys(QComboBox* box, int at)
{
    if (at < 0 || at >= box->count()) {
        ADD_FAILURE() << nameOf(box) << " has no item " << at;
        return;
    }
    // The list is opened with a click, the item found by the start of its text and taken with Return.
    click(box);
    QAbstractItemView* list = box->view();
    if (!waitUntil([list] { return list->isVisible(); }, "the list of " + nameOf(box) + " to open"))
        return;
    // Types only the first word of the item: "New South Wales" types "New". The check below
    // catches another item that starts with the same word and was chosen instead.
    QTest::keyClicks(list, box->itemText(at).section(QLatin1Char(' '), 0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_EQ(box->currentIndex(), at) << "typing \"" << box->itemText(at).toStdString() << "\" into " << nameOf(box)
                                       << " chose \"" << box->currentText().toStdString() << "\"";
}

void whenMenuChoose(const QString& item)
{
    whenShown<QMenu>([item](QMenu& menu) {
        const QList<QAction*> actions = menu.actions();
        // Looks at the highlighted action before each Down, so an item that is already highlighted
        // is taken at once. The loop stops early if the menu closes.
        for (qsizetype i = 0; i <= actions.size() && menu.isVisible(); ++i) {
            if (QAction* a = menu.activeAction(); a && captionOf(a->text()) == item) {
                QTest::keyClick(&menu, Qt::Key_Return);
                return;
            }
            QTest::keyClick(&menu, Qt::Key_Down);
        }
        ADD_FAILURE() << "the menu offers no \"" << item.toStdString() << "\"";
        // Closing the menu keeps the journey from waiting on a popup that nothing will answer.
        menu.close();
    });
}

void clickTab(QTabWidget* tabs, int at)
{
    QTabBar* bar = tabs->tabBar();
    // Clicks the middle of the tab's own rectangle in the bar, as a user would.
    click(bar, bar->tabRect(at).center());
    EXPECT_EQ(tabs->currentIndex(), at) << "a click on the tab \"" << tabs->tabText(at).toStdString()
                                        << "\" did not show its page";
}

QPoint inSight(QAbstractItemView* view, const QModelIndex& at)
{
    view->scrollTo(at);
    // A hidden column (a list's tag column) has no place on screen: the user clicks the first one shown.
    QModelIndex index = at;
    // Tries the columns from the left until one has a visible rectangle. If none has, the centre
    // of the empty rectangle is returned.
    for (int c = 0; view->visualRect(index).isEmpty() && c < view->model()->columnCount(at.parent()); ++c)
        index = view->model()->index(at.row(), c, at.parent());
    return view->visualRect(index).center();
}

void clickRow(QAbstractItemView* view, int row, int column)
{
    // The row is taken under the view's root index, so a view rooted below the model's top counts
    // rows from there.
    click(view->viewport(), inSight(view, view->model()->index(row, column, view->rootIndex())));
}

void clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    click(tree->viewport(), tree->visualItemRect(item).center());
    // currentItem is compared after the click, and settle() inside click() has already run the
    // selection's events.
    if (tree->currentItem() != item)
        ADD_FAILURE() << "a click on \"" << item->text(0).toStdString() << "\" did not select it";
}

int rowShowing(QAbstractItemView* view, const QString& text)
{
    const QAbstractItemModel* m = view->model();
    // Compares the trimmed display text of each cell, row by row and left to right, and returns
    // the first match.
    for (int r = 0; r < m->rowCount(view->rootIndex()); ++r)
        for (int c = 0; c < m->columnCount(view->rootIndex()); ++c)
            if (m->index(r, c, view->rootIndex()).data().toString().trimmed() == text)
                return r;
    return -1;
}

void clickRecord(EditListClass& list, int32_t id)
{
    const std::vector<DisplayRow>& rows = list.rows();
    // A record can span several display rows; the one that is not a header and has lineNo 1 is its
    // first row.
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [id](const DisplayRow& r) { return r.recordId == id && !r.header && r.lineNo == 1; });
    const std::string name = list.listControl()->accessibleName().toStdString();
    if (it == rows.end()) {
        ADD_FAILURE() << "the list \"" << name << "\" does not show the record " << id;
        return;
    }
    // The highlight range is numbered from 1, while the view row is the zero-based index into
    // rows(). A record at index 4 is clicked at view row 4 and must then lie within the
    // highlighted rows around 5.
    const int row = int(it - rows.begin()) + 1;
    clickRow(list.listControl(), row - 1);
    EXPECT_TRUE(list.selectedRecord() == id && list.firstHighlightRow() <= row && row <= list.lastHighlightRow())
        << "a click on the row of the record " << id << " in the list \"" << name << "\" left rows "
        << list.firstHighlightRow() << " to " << list.lastHighlightRow() << " (the record " << list.selectedRecord()
        << ") highlighted";
}

QAbstractButton* buttonOf(QWidget* w, const QString& caption)
{
    // isVisibleTo(w) judges visibility relative to `w`, so a button on a tab page that is not
    // shown counts as hidden.
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (captionOf(b->text()) == caption && b->isVisibleTo(w) && b->isEnabled())
            return b;
    std::string state;
    // This second pass only explains the failure: since the first pass found no usable button, a
    // visible match must be disabled and any other match hidden.
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (captionOf(b->text()) == caption)
            state += b->isVisibleTo(w) ? " (one is disabled)" : " (one is hidden)";
    ADD_FAILURE() << "the window \"" << w->windowTitle().toStdString() << "\" offers no button \""
                  << caption.toStdString() << "\"" << state;
    return nullptr;
}

void clickButton(QWidget* w, const QString& caption)
{
    if (QAbstractButton* b = buttonOf(w, caption))
        click(b);
}

void Journey::SetUp()
{
    // Removing the settings file keeps choices saved by earlier tests from leaking into this one.
    QFile::remove(paths::iniFile());
    // The office runs without windows of its own; documents and messages
    // handed to the desktop are noted, not shown.
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    Desktop::install();
    // install() runs once per process, but each test starts with empty call logs.
    Desktop::clear();
    // As ProgramMain makes and installs them, in its order.
    m_objects = std::make_unique<ProcessObjects>();
    installProcessObjects(m_objects.get());
    m_security = std::make_unique<AccessRightsClass>();
    installGlobalSecurity(m_security.get());
    m_threads = std::make_unique<AppThreadManagerClass>();
    installAppThreadManager(m_threads.get());
    m_appointments = std::make_unique<AppointmentQueues>();
    installAppointmentQueues(m_appointments.get());
    m_reminders = std::make_unique<DiaryReminderClass>();
    installDiaryReminders(m_reminders.get());
    AppUtility().Init();
    setCommandLine(CommandLine::parse({QStringLiteral("zarn")}));
    installOfficeWaitNote();
    QApplication::setWindowIcon(iconFor(QStringLiteral("zarn.ico")));
    installAppServices();
    registerAppWindows(*m_threads);
    installDocumentQuestions();
    // As StartUp does before the frame opens.
    AppUtility().setApplicationFolder(paths::dataFolder());
    LocateSideFiles(paths::databaseFolder());

    // Each registered window is started through its own procedure; the
    // journey notes the name, its caller's arguments and the result.
    for (const QString& name : m_threads->procedureNames())
        noteStarts(name, m_threads->procedure(name));
    // For a journey that waits on a window nobody answers: what is up, every few seconds.
    if (qEnvironmentVariableIsSet("ZARN_JOURNEY_TRACE")) {
        // Parented to the application, so the timer lives for the rest of the process and keeps
        // printing across tests.
        auto* trace = new QTimer(qApp);
        QObject::connect(trace, &QTimer::timeout, [] {
            QStringList up;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    up << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/') + w->windowTitle();
            std::fprintf(stderr, "up: %s\n", up.join(QStringLiteral(", ")).toUtf8().constData());
        });
        trace->start(5000);
    }
    // The frame is sized and shown so its child widgets are visible; click() refuses widgets that
    // are not shown.
    frame = std::make_unique<ZarnMain>();
    frame->resize(1600, 1000);
    frame->show();
}

void Journey::TearDown()
{
    if (frame) {
        // Sub-windows are closed first, so the data file is closed with no window still using it.
        closeWindows();
        if (frame->dataFileOpen()) {
            // Registered before CloseDataFile so that the start window it may show is answered
            // with Exit rather than left waiting.
            whenShown<StartWindow>([](StartWindow& s) { s.exitButton()->click(); });
            EXPECT_TRUE(frame->CloseDataFile());
        }
        frame.reset();
    }
    settle();
    removeOfficeWaitNote();
    // Clears the table names, practice session, services and command line set up for this test, so
    // the next test starts without them.
    SetTableNames(false, {});
    setPracticeSession({});
    lifecycleServices() = {};
    services() = {};
    setCommandLine({});
    QApplication::setWindowIcon(QIcon());
    // As the program ends: the office the controls shared ends with it (a
    // control still alive keeps the library, and the process then crashes at exit).
    EXPECT_TRUE(automation::unloadUnused()) << "a control of the office is still alive after the windows closed";
    // Each global is cleared before its object is freed, in the reverse of SetUp's order, so no
    // global is left pointing at a freed object.
    installDiaryReminders(nullptr);
    m_reminders.reset();
    installAppointmentQueues(nullptr);
    m_appointments.reset();
    installAppThreadManager(nullptr);
    m_threads.reset();
    installGlobalSecurity(nullptr);
    m_security.reset();
    installProcessObjects(nullptr);
    m_objects.reset();
}

void Journey::open(const QString& path)
{
    frame->setFileToOpen(path);
    frame->OpenDataFile();
    // ASSERT_TRUE returns from this function on failure, so settle() is skipped and the test stops
    // there.
    ASSERT_TRUE(frame->dataFileOpen()) << "the frame did not open " << path.toStdString();
    settle();
}

QAction* Journey::menuItem(const QString& path) const
{
    // "View>Matters" becomes the list {"View", "Matters"}.
    QAction* a = frame->menuItem(path.split(QLatin1Char('>')));
    EXPECT_TRUE(a) << "the frame has no menu item " << path.toStdString();
    return a;
}

QMdiArea* Journey::area() const
{
    return frame->mdiArea();
}

std::vector<QMdiSubWindow*> Journey::subWindows() const
{
    std::vector<QMdiSubWindow*> out;
    // Sub-windows without a widget are left out, so callers can use widget() without a null check.
    for (QMdiSubWindow* sub : area()->subWindowList())
        if (sub->widget())
            out.push_back(sub);
    return out;
}

QWidget* Journey::window(const QString& title) const
{
    // The first sub-window, in the area's list order, whose title starts with `title`.
    for (QMdiSubWindow* sub : subWindows())
        if (sub->widget()->windowTitle().startsWith(title))
            return sub->widget();
    return nullptr;
}

void Journey::noteStarts(const QString& name, ThreadManagerClass::Procedure real)
{
    m_threads->registerProcedure(name, [this, name, real](const QVariantList& args) {
        // An index is kept rather than a reference, because the real procedure may start further
        // windows and grow `starts`. The bounds check allows for the journey having cleared the
        // vector in the meantime.
        const std::size_t at = starts.size();
        starts.push_back({name, args, StartResult::Unknown});
        const StartResult r = real(args);
        if (at < starts.size())
            starts[at].result = r;
        return r;
    });
}

void Journey::makeWindowsWith(const QString& name, std::function<AppWindowManager*(const QVariantList&)> make)
{
    // Goes through noteStarts, so starts made this way are still recorded, with the result of
    // startWindow.
    noteStarts(name, [this, make](const QVariantList& args) { return m_threads->startWindow(make(args)); });
}

void Journey::closeWindows()
{
    area()->closeAllSubWindows();
    // Closing only posts close events; settle() lets them run before anything looks at the area.
    settle();
}

} // namespace zarn::test
