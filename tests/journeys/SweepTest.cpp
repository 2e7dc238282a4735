// The sweep: from every menu item of the frame, every window a user reaches
// by pressing its buttons and menu items, on a made practice with a record
// highlighted in each list. A press that starts a window by name must open
// it, and neither the press nor the window may show an error; a window opened
// for a record (its row double-clicked, or started with its key) shows it.

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "frame/ZarnMain.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppWindowManager.h"
#include "platform/Prompt.h"
#include "tests/journeys/JourneyFixture.h"

namespace zarn::test {
namespace {

// Controls the sweep leaves alone, by caption (without "&" and "..."), with
// the reason. Everything else that starts a window is pressed.
struct LeftOut {
    const char* caption;
    const char* reason;
};
const LeftOut kLeftOut[] = {
    {"OK", "saves the form; the journeys save through forms"},
    {"Save", "saves the form"},
    {"Cancel", "closes the window"},
    {"Close", "closes the window"},
    {"Exit", "closes the window"},
    {"Delete", "deletes the highlighted record"},
    {"Remove", "deletes the highlighted record"},
    {"Print", "prints on a printer"},
    {"Print Setup", "the printer's own dialog"},
    {"E-mail", "hands a message to the desktop's mail program"},
    {"Email", "hands a message to the desktop's mail program"},
    {"Help", "opens the help in the desktop's browser"},
    {"Open Web Site", "opens the desktop's browser"},
    {"Call using Skype", "hands a call to the desktop"},
    {"Post", "writes the MYOB files, marks the journal and may hand the files to the desktop's mail program"},
    {"Contents", "opens the help in the desktop's browser"},
};

// Frame menu items the sweep does not start from, with the reason.
const LeftOut kFrameLeftOut[] = {
    {"File", "opens, creates, closes or rebuilds data files: the practice's year covers them"},
    {"Help", "opens the desktop's browser"},
    {"Tools>Template Editor", "starts the program again in another mode"},
};

// Questions a window asks only as it closes, answered as the user who closes
// it means them, with the reason. The sweep closes every window it opened, so
// nothing it did there may keep one open.
struct OnClose {
    const char* text;
    int answer;
    const char* reason;
};
const OnClose kOnClose[] = {
    {"Are you sure you want to discard this timer?", Button::Yes,
     "a timer the sweep started and stopped may have counted time, or not, as the machine was quick"},
    {"Are you sure you want to cancel?", Button::Yes, "the sweep's presses change fields of the forms it opens"},
};

// Windows started with a record's key that do not show the record, with the reason.
const LeftOut kRecordNotShown[] = {
    {"LetterGeneratorWindow", "the Documents window names its context (\"Context : Invoice\") and the matter's folder, "
                              "not the invoice or receipt"},
};

QString plain(QString caption)
{
    caption.remove(QLatin1Char('&'));
    caption = caption.trimmed();
    while (caption.endsWith(QLatin1Char('.')))
        caption.chop(1);
    return caption.trimmed();
}

const char* leftOutReason(const QString& caption)
{
    for (const LeftOut& l : kLeftOut)
        if (plain(caption).compare(QLatin1String(l.caption), Qt::CaseInsensitive) == 0)
            return l.reason;
    return nullptr;
}

// A message that tells the user something went wrong rather than asking.
bool isError(const PromptMessage& m)
{
    static const char* const kTexts[] = {"cannot be used", "Invalid Request",  "Invalid", "could not be opened",
                                         "could not read", "is not available", "error"};
    if (m.icon == Icon::Stop)
        return true;
    // A long list copied whole says the clipboard keeps its first 64K: a limit, not a fault.
    if (m.text.contains(QLatin1String("too much data to put it all on the clipboard")))
        return false;
    const QString all = m.title + QLatin1Char(' ') + m.text;
    for (const char* t : kTexts)
        if (all.contains(QLatin1String(t), Qt::CaseInsensitive))
            return true;
    return false;
}

// Whatever the windows ask is answered as a cautious user would (No, else
// Cancel, else the default), but for the questions of closing in kOnClose;
// file choices are cancelled. Every message is kept.
class CautiousUser final : public Prompt {
public:
    int message(const PromptMessage& m) override
    {
        shown.push_back(m);
        if (qEnvironmentVariableIsSet("ZARN_SWEEP_TRACE"))
            std::cerr << "  asked \"" << m.title.toStdString() << ": " << m.text.toStdString() << "\"" << std::endl;
        for (const OnClose& c : kOnClose)
            if (m.text == QLatin1String(c.text))
                return c.answer;
        if (!m.customButtons.isEmpty())
            return m.defaultAnswer();
        if (m.buttons & Button::No)
            return Button::No;
        if (m.buttons & Button::Cancel)
            return Button::Cancel;
        return m.defaultAnswer();
    }
    QString chooseFile(const FileChoice& c) override
    {
        choices.push_back(c.title);
        return {};
    }
    std::vector<PromptMessage> shown;
    QStringList choices;
};

// A control that may start another window.
struct Control {
    QString caption;
    QPointer<QObject> object;
    QString key; // the caption, after the tab pages the control sits on
    // A list's context menu: opened on the list's highlighted row, and this
    // item of it chosen (none: the menu is only opened, to learn its items).
    bool contextMenu = false;
    QString item;
};

// The items of the context menus seen so far, by the key of the control that opened them.
using ContextMenus = std::map<QString, QStringList>;

// The tab pages `w` sits on within `top`, as "Page/Page/".
QString pagesOf(const QWidget* w, const QWidget* top)
{
    QString path;
    for (const QWidget* p = w; p && p != top; p = p->parentWidget())
        if (auto* tabs =
                qobject_cast<const QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
            if (const int at = tabs->indexOf(const_cast<QWidget*>(p)); at >= 0)
                path.prepend(plain(tabs->tabText(at)) + QLatin1Char('/'));
    return path;
}

bool insideOf(const QWidget* w, const QWidget* top, const QMetaObject& type)
{
    for (const QObject* p = w->parent(); p && p != top; p = p->parent())
        if (p->metaObject()->inherits(&type))
            return true;
    return false;
}

void addMenu(QMenu* menu, QList<Control>& out, std::set<QObject*>& seen)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isEnabled() || !a->isVisible() || seen.count(a))
            continue;
        seen.insert(a);
        if (a->menu()) {
            addMenu(a->menu(), out, seen);
            continue;
        }
        if (!a->text().isEmpty())
            out.push_back({plain(a->text()), a, plain(a->text())});
    }
}

// The buttons and menu items of `top` a user can press now.
QList<Control> controlsOf(QWidget* top, const ContextMenus& menus)
{
    QList<Control> out;
    std::set<QObject*> seen;
    for (QMenuBar* bar : top->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->menu() && a->isVisible())
                addMenu(a->menu(), out, seen);
    for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
        // A check box or checkable button is pressed and pressed back; a radio button cannot be.
        if (!b->isVisibleTo(top) || !b->isEnabled() || qobject_cast<QRadioButton*>(b)
            || qobject_cast<QMdiSubWindow*>(b->parentWidget()) || insideOf(b, top, QComboBox::staticMetaObject)
            || insideOf(b, top, QTabBar::staticMetaObject) || insideOf(b, top, QHeaderView::staticMetaObject))
            continue;
        QMenu* menu = nullptr;
        if (auto* push = qobject_cast<QPushButton*>(b))
            menu = push->menu();
        else if (auto* tool = qobject_cast<QToolButton*>(b))
            menu = tool->menu();
        if (menu) {
            addMenu(menu, out, seen);
            continue;
        }
        QString caption = b->text().isEmpty() ? b->toolTip() : b->text();
        if (caption.isEmpty())
            caption = b->accessibleName();
        if (!caption.isEmpty())
            out.push_back({plain(caption), b, pagesOf(b, top) + plain(caption)});
    }
    // The highlighted row of each list that has rows, double-clicked.
    for (QAbstractItemView* view : top->findChildren<QAbstractItemView*>())
        if (view->isVisibleTo(top) && view->isEnabled() && view->model()
            && view->model()->rowCount(view->rootIndex()) > 0 && !insideOf(view, top, QComboBox::staticMetaObject))
            out.push_back({QStringLiteral("Double-click"), view,
                           pagesOf(view, top) + QStringLiteral("Double-click ") + view->accessibleName()});
    // The context menu of each list that has rows, and then each of its items.
    for (QAbstractItemView* view : top->findChildren<QAbstractItemView*>()) {
        if (!view->isVisibleTo(top) || !view->isEnabled() || view->contextMenuPolicy() != Qt::CustomContextMenu
            || !view->model() || view->model()->rowCount(view->rootIndex()) == 0
            || insideOf(view, top, QComboBox::staticMetaObject))
            continue;
        const QString key = pagesOf(view, top) + QStringLiteral("Context menu ") + view->accessibleName();
        out.push_back({QStringLiteral("Context menu"), view, key, true, {}});
        if (const auto items = menus.find(key); items != menus.end())
            for (const QString& item : items->second)
                out.push_back({item, view, key + QStringLiteral(" > ") + item, true, item});
    }
    return out;
}

// The list `view` shows, when it is a list of records.
EditListClass* listOf(QAbstractItemView* view)
{
    // A list's rows are a model the list owns.
    auto* l = view->model() ? qobject_cast<EditListClass*>(view->model()->parent()) : nullptr;
    return l && l->listControl() == view ? l : nullptr;
}

// The row a user sees highlighted in `view`: the list's highlighted record
// (a list may highlight one before the view has a current row), else the
// view's current row, else its first.
QModelIndex highlighted(QAbstractItemView* view)
{
    if (EditListClass* l = listOf(view); l && l->firstHighlightRow() > 0)
        return view->model()->index(l->firstHighlightRow() - 1, 0, view->rootIndex());
    if (view->currentIndex().isValid())
        return view->currentIndex();
    return view->model()->index(0, 0, view->rootIndex());
}

// The texts of the row `at` a window opened for its record would show.
QStringList rowTexts(QAbstractItemView* view, const QModelIndex& at)
{
    QStringList out;
    for (int c = 0; c < view->model()->columnCount(at.parent()); ++c) {
        const QString t = view->model()->index(at.row(), c, at.parent()).data().toString().trimmed();
        if (t.size() >= 3)
            out << t;
    }
    return out;
}

// Whether `w` shows any of `texts` (its title, fields, labels or lists).
bool shows(QWidget* w, const QStringList& texts)
{
    QStringList shown{w->windowTitle()};
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
        shown << e->text();
    for (QLabel* l : w->findChildren<QLabel*>())
        shown << l->text();
    for (QPlainTextEdit* e : w->findChildren<QPlainTextEdit*>())
        shown << e->toPlainText();
    for (QComboBox* b : w->findChildren<QComboBox*>())
        shown << b->currentText();
    for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>())
        for (int r = 0; r < std::min(v->model()->rowCount(), 50); ++r)
            for (int c = 0; c < v->model()->columnCount(); ++c)
                shown << v->model()->index(r, c).data().toString();
    for (const QString& t : texts)
        for (const QString& s : shown)
            if (s.contains(t) || (s.size() >= 3 && t.contains(s)))
                return true;
    return false;
}

// Lets the window finish loading its lists, so a record is highlighted. A
// window may close itself meanwhile (its work done): then there is nothing to wait for.
void waitLoaded(const QPointer<QWidget>& top)
{
    if (!top)
        return;
    (void)waitUntil(
        [top] {
            settle();
            if (!top)
                return true;
            for (EditListClass* list : top->findChildren<EditListClass*>())
                if (list->isLoading())
                    return false;
            return true;
        },
        "the lists of \"" + top->windowTitle().toStdString() + "\" to load");
}

class Sweep : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        auto user = std::make_unique<CautiousUser>();
        m_user = user.get();
        m_previous = installPrompt(std::move(user));
    }
    void TearDown() override
    {
        Journey::TearDown();
        installPrompt(std::move(m_previous));
    }

    // Presses every control of `top` once ("where" is how the user got
    // there), on each page of its tabs. Whenever events run, a window of the
    // program may close itself (a recalculation whose thread has ended, a
    // button that finishes the window's work): `top` is held by a guard and
    // looked at again only while it lives.
    void sweepWindow(const QPointer<QWidget>& top, const QString& where, int depth)
    {
        waitLoaded(top);
        std::set<QString> done;
        pressAll(top, where, depth, done);
        if (!top)
            return;
        for (QPointer<QTabWidget> tabs : top->findChildren<QTabWidget*>())
            for (int i = 0; top && tabs && i < tabs->count(); ++i) {
                if (!top->isVisible() || !tabs->isVisibleTo(top) || !tabs->isTabEnabled(i))
                    continue;
                tabs->setCurrentIndex(i);
                waitLoaded(top);
                pressAll(top, where + QStringLiteral(" {") + plain(tabs->tabText(i)) + '}', depth, done);
            }
    }

    // The controls are looked for again after each press: a press may change
    // what the window offers (tagging on, an edit begun).
    void pressAll(const QPointer<QWidget>& top, const QString& where, int depth, std::set<QString>& done)
    {
        for (;;) {
            if (!top || !top->isVisible())
                return;
            const QList<Control> controls = controlsOf(top, m_menus);
            const auto next = std::find_if(controls.begin(), controls.end(),
                                           [&done](const Control& c) { return !done.count(c.key); });
            if (next == controls.end())
                return;
            done.insert(next->key);
            if (const char* reason = leftOutReason(next->caption)) {
                leftOut.insert(next->caption + QStringLiteral(": ") + QString::fromLatin1(reason));
                continue;
            }
            press(*next, where + QStringLiteral(" > ") + next->caption, depth);
            // An entry begun in place is given up, so the rest of the window can be reached.
            endEdits(top);
        }
    }

    // Presses one control and looks at what it opened.
    void press(const Control& c, const QString& where, int depth)
    {
        const std::size_t startsBefore = starts.size();
        const std::size_t messagesBefore = m_user->shown.size();
        // Guarded: a window that closes meanwhile must not pass for one opened
        // later at the same address.
        std::vector<QPointer<QWidget>> before;
        for (QMdiSubWindow* sub : subWindows())
            before.emplace_back(sub->widget());
        const auto openBefore = [&before](const QWidget* w) {
            return std::any_of(before.begin(), before.end(), [w](const QPointer<QWidget>& b) { return b == w; });
        };
        QStringList opened;
        bool menuDone = false; // the context menu the press opens was seen
        // A double-clicked row's record is what a window it opens shows.
        QStringList record;
        // So is the highlighted record of the window pressed in, when a window is started with its key.
        std::vector<std::pair<int32_t, QStringList>> highlights;
        // A new record's window is started with a request and the matter, not the highlighted record.
        if (auto* b = qobject_cast<QAbstractButton*>(c.object); b && !c.caption.startsWith(QLatin1String("New"))) {
            QWidget* owner = nullptr;
            for (QWidget* p = b; p; p = p->parentWidget())
                if (qobject_cast<AppWindowManager*>(p))
                    owner = p;
            if (owner)
                for (QAbstractItemView* v : owner->findChildren<QAbstractItemView*>())
                    if (EditListClass* l = listOf(v);
                        l && v->isVisibleTo(owner) && l->selectedRecord() > 0 && l->firstHighlightRow() > 0)
                        highlights.emplace_back(l->selectedRecord(), rowTexts(v, highlighted(v)));
        }
        const auto recordOf = [&]() -> QStringList {
            if (!record.isEmpty())
                return record;
            for (std::size_t i = startsBefore; i < starts.size(); ++i) {
                const QString& name = starts[i].name;
                if (std::any_of(std::begin(kRecordNotShown), std::end(kRecordNotShown),
                                [&name](const LeftOut& l) { return name == QLatin1String(l.caption); }))
                    continue;
                for (const QVariant& arg : starts[i].args)
                    for (const auto& [id, texts] : highlights)
                        if (arg.toString().trimmed() == QString::number(id))
                            return texts;
            }
            return {};
        };

        // A dialog the press runs is looked at (and swept) while it runs, then closed.
        QWidget* outerModal = QApplication::activeModalWidget();
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll, outerModal] {
            // A context menu opened by the press: its items noted, the one to press chosen
            // by the keys; any other menu is closed (its items are the window's own).
            if (QWidget* popup = QApplication::activePopupWidget()) {
                auto* menu = qobject_cast<QMenu*>(popup);
                if (menu && c.contextMenu && !menuDone) {
                    menuDone = true;
                    if (c.item.isEmpty()) {
                        QStringList& items = m_menus[c.key];
                        for (QAction* a : menu->actions())
                            if (!a->isSeparator() && a->isVisible() && a->isEnabled() && !a->menu()
                                && !plain(a->text()).isEmpty())
                                items << plain(a->text()).section(QLatin1Char('\t'), 0, 0);
                    } else {
                        for (QAction* a : menu->actions())
                            if (a->isEnabled() && !a->menu()
                                && plain(a->text()).section(QLatin1Char('\t'), 0, 0) == c.item) {
                                menu->setActiveAction(a);
                                QTest::keyClick(menu, Qt::Key_Return);
                                return;
                            }
                    }
                }
                opened << QStringLiteral("popup");
                popup->close();
                return;
            }
            QPointer<QWidget> modal = QApplication::activeModalWidget();
            if (!modal || modal == outerModal || m_inModal.count(modal))
                return;
            // The timer stays on: a press may run several dialogs one after the other.
            QWidget* const held = modal;
            m_inModal.insert(held);
            const QString title = modal->windowTitle();
            opened << title;
            lookAt(modal, where + QStringLiteral(" [") + title + ']');
            const QStringList want = recordOf();
            recordChecks += want.isEmpty() ? 0 : 1;
            if (!want.isEmpty() && !shows(modal, want))
                faults << QStringLiteral("%1 [%2]: opened for the row \"%3\" and shows none of it")
                              .arg(where, title, want.join(QStringLiteral(" | ")));
            if (depth < kDepth && ours(modal) && m_expanded.insert(typeOf(modal)).second)
                sweepWindow(modal, where + QStringLiteral(" [") + title + ']', depth + 1);
            endEdits(modal);
            if (auto* d = qobject_cast<QDialog*>(modal.data()))
                d->reject();
            else if (modal)
                modal->close();
            m_inModal.erase(held);
        });
        poll->start(20);
        if (qEnvironmentVariableIsSet("ZARN_SWEEP_TRACE"))
            std::cerr << "press " << where.toStdString() << std::endl;
        if (auto* view = qobject_cast<QAbstractItemView*>(c.object); view && c.contextMenu) {
            // A right click on the highlighted row.
            const QPoint at = inSight(view, highlighted(view));
            QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
            // Where the platform makes no context-menu event of the click, the event it would make.
            if (!menuDone && view) {
                QContextMenuEvent menuKey(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
                QApplication::sendEvent(view->viewport(), &menuKey);
            }
            // Noted, not a fault: a list may offer no menu in a mode (tagging) a press before turned on.
            if (!menuDone)
                messages << where + QStringLiteral(": a right click on the list opened no menu");
        } else if (auto* a = qobject_cast<QAction*>(c.object)) {
            a->trigger();
        } else if (auto* b = qobject_cast<QAbstractButton*>(c.object)) {
            b->click();
        } else if (auto* view = qobject_cast<QAbstractItemView*>(c.object)) {
            const QModelIndex at = highlighted(view);
            record = rowTexts(view, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, inSight(view, at));
        }
        settle();
        // A checkable button is pressed back, so the window is left as it was.
        if (QPointer<QAbstractButton> b = qobject_cast<QAbstractButton*>(c.object);
            b && b->isCheckable() && b->isVisible() && b->isEnabled()) {
            b->click();
            settle();
        }
        delete poll;

        // What started by name.
        // A window brought forward, or one that opened and closed itself
        // before we looked (a progress window whose work was quick), was seen.
        bool forward = false;
        for (std::size_t i = startsBefore; i < starts.size(); ++i) {
            forward =
                forward || starts[i].result == StartResult::AlreadyOpen || starts[i].result == StartResult::Opened;
            startedFrom[starts[i].name].insert(where);
        }
        for (std::size_t i = messagesBefore; i < m_user->shown.size(); ++i) {
            const PromptMessage& m = m_user->shown[i];
            const QString said = QStringLiteral("%1: says \"%2: %3\"").arg(where, m.title, m.displayText());
            if (isError(m))
                faults << said;
            else
                messages << said;
        }
        // The windows it opened in the frame; sweeping one may close another.
        std::vector<QPointer<QMdiSubWindow>> subs;
        for (QMdiSubWindow* sub : subWindows())
            subs.emplace_back(sub);
        for (const QPointer<QMdiSubWindow>& sub : subs) {
            const QPointer<QWidget> w = sub ? sub->widget() : nullptr;
            if (!w || openBefore(w))
                continue;
            opened << w->windowTitle();
            const QString at = where + QStringLiteral(" [") + w->windowTitle() + ']';
            lookAt(w, at);
            const QStringList want = recordOf();
            recordChecks += want.isEmpty() ? 0 : 1;
            if (!want.isEmpty() && !shows(w, want))
                faults << QStringLiteral("%1: opened for the row \"%2\" and shows none of it")
                              .arg(at, want.join(QStringLiteral(" | ")));
            if (depth < kDepth && ours(w) && m_expanded.insert(typeOf(w)).second)
                sweepWindow(w, at, depth + 1);
            endEdits(w);
            if (sub) {
                sub->close();
                settle();
            }
        }
        // A start by name the user sees nothing of: no window, no message.
        // (A form that was cancelled answers Refused, but it was seen.)
        if (starts.size() > startsBefore && opened.isEmpty() && !forward && m_user->shown.size() == messagesBefore) {
            QStringList names;
            for (std::size_t i = startsBefore; i < starts.size(); ++i)
                names << starts[i].name;
            faults << QStringLiteral("%1: started \"%2\" and nothing opened").arg(where, names.join(", "));
        }
        ++presses;
        if (qEnvironmentVariableIsSet("ZARN_SWEEP_TRACE") && AppThreadManager().GetModalThread() != 0)
            std::cerr << "  busy after " << where.toStdString() << std::endl;
    }

    // Fails when the window shows an error where its content should be.
    void lookAt(QWidget* w, const QString& where)
    {
        for (QLabel* l : w->findChildren<QLabel*>()) {
            const QString t = l->text();
            if (l->isVisibleTo(w)
                && (t.contains(QStringLiteral("cannot be used")) || t.contains(QStringLiteral("Invalid Request"))))
                faults << QStringLiteral("%1: shows \"%2\"").arg(where, t);
        }
    }

    // A window of the program's own (a list or form started by name), whose
    // controls the sweep presses; dialogs of Qt's and of the framework are only looked at.
    static bool ours(QWidget* w) { return qobject_cast<AppWindowManager*>(w) || w->findChild<AppWindowManager*>(); }

    // An edit in place ends as the user's Esc ends it, on whichever tab page
    // it was begun, so the window may close. A window already gone has none.
    static void endEdits(const QPointer<QWidget>& w)
    {
        if (!w || AppThreadManager().GetModalThread() == 0 || qobject_cast<QDialog*>(w))
            return;
        // Esc where the list has its keys, else its Cancel button.
        const auto escape = [&w] {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &key);
            settle();
            if (!w)
                return;
            for (QPointer<QAbstractButton> b : w->findChildren<QAbstractButton*>())
                if (w && b && AppThreadManager().GetModalThread() != 0 && plain(b->text()) == QLatin1String("Cancel")
                    && b->isVisibleTo(w) && b->isEnabled()) {
                    b->click();
                    settle();
                }
        };
        escape();
        if (!w)
            return;
        for (QPointer<QTabWidget> tabs : w->findChildren<QTabWidget*>()) {
            if (!tabs)
                continue;
            const int was = tabs->currentIndex();
            for (int i = 0; tabs && i < tabs->count() && AppThreadManager().GetModalThread() != 0; ++i) {
                tabs->setCurrentIndex(i);
                escape();
            }
            if (tabs)
                tabs->setCurrentIndex(was);
        }
    }

    static QString typeOf(QWidget* w)
    {
        return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/') + w->windowTitle();
    }

    static constexpr int kDepth = 3;
    QStringList faults;
    QStringList messages;
    std::set<QString> leftOut;
    std::map<QString, std::set<QString>> startedFrom;
    int presses = 0;
    int recordChecks = 0; // windows opened for a record, checked to show it

private:
    CautiousUser* m_user = nullptr;
    std::unique_ptr<Prompt> m_previous;
    std::set<QString> m_expanded;
    std::set<QWidget*> m_inModal;
    ContextMenus m_menus;
};

bool frameLeftOut(const QString& path)
{
    for (const LeftOut& l : kFrameLeftOut)
        if (path == QLatin1String(l.caption) || path.startsWith(QLatin1String(l.caption) + QLatin1Char('>')))
            return true;
    return false;
}

// The frame's menu items, as paths.
void menuPaths(QMenu* menu, const QString& prefix, QStringList& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
            continue;
        const QString path = prefix + plain(a->text());
        if (a->menu())
            menuPaths(a->menu(), path + QLatin1Char('>'), out);
        else
            out << path;
    }
}

TEST_F(Sweep, EveryButtonThatStartsAWindowOpensItWithoutAnError)
{
    TempDataFile practice = TempDataFile::practice(TempDataFile::Size::Small);
    open(practice.path());
    closeWindows();
    QStringList paths;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && top->isVisible())
            menuPaths(top->menu(), plain(top->text()) + QLatin1Char('>'), paths);
    ASSERT_FALSE(paths.isEmpty());
    std::set<QWidget*> stuck;
    for (const QString& path : paths) {
        if (frameLeftOut(path))
            continue;
        SCOPED_TRACE(path.toStdString());
        press({path, frame->menuItem(path.split(QLatin1Char('>'))), path}, path, 0);
        std::vector<QPointer<QWidget>> windows;
        for (QMdiSubWindow* sub : subWindows())
            windows.emplace_back(sub->widget());
        for (const QPointer<QWidget>& w : windows)
            endEdits(w);
        // A window whose work runs on refuses to close until it is done, then
        // closes itself (a recalculation): closed again until it has gone.
        const auto left = [this, &stuck] {
            QStringList titles;
            for (QMdiSubWindow* sub : subWindows())
                if (!stuck.count(sub->widget()))
                    titles << sub->widget()->windowTitle();
            return titles;
        };
        closeWindows();
        if (!left().isEmpty())
            (void)waitUntil(
                [&] {
                    closeWindows();
                    return left().isEmpty();
                },
                "the windows opened from " + path.toStdString() + " to close");
        // Once its windows have closed, nothing the user did there keeps the program busy.
        if (AppThreadManager().GetModalThread() != 0 || !left().isEmpty()) {
            faults << QStringLiteral("after %1 the program stays busy; open: %2").arg(path, left().join(", "));
            // Said once: the paths after it do not wait for it again.
            for (QMdiSubWindow* sub : subWindows())
                stuck.insert(sub->widget());
        }
    }
    std::cout << "The sweep pressed " << presses << " controls; " << recordChecks
              << " windows opened for a record showed it; windows started by name:\n";
    for (const auto& [name, from] : startedFrom)
        std::cout << "  " << name.toStdString() << " <- "
                  << QStringList(from.begin(), from.end()).join(QStringLiteral(" | ")).left(300).toStdString() << '\n';
    std::cout << "Left out:\n";
    for (const QString& l : leftOut)
        std::cout << "  " << l.toStdString() << '\n';
    std::cout << "Messages:\n";
    for (const QString& m : messages)
        std::cout << "  " << m.toStdString() << '\n';
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // Whatever the presses wrote (an interest invoice, a recalculation), the books still balance.
    EXPECT_EQ(booksOutOfBalance(practice.path()), QStringList());
}

// A window whose work ends while the sweep looks at it, and which then
// closes itself, as the recalculation of every matter's totals does when its
// thread has ended.
class SelfClosingWindow final : public AppWindowManager {
public:
    enum class Ends {
        OnItsButton,    // "Finish" closes the window at once
        AfterItsButton, // "Finish" ends the work, which closes the window on the next turn
        OnItsOwn,       // a few turns of the event loop after it opened
    };
    SelfClosingWindow(const QString& title, Ends ends) : AppWindowManager(QStringLiteral("SweepSelfClosing"))
    {
        setThreadId(QStringLiteral("SweepSelfClosing"), title);
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        auto* finish = new QPushButton(QStringLiteral("Finish"), this);
        layout->addWidget(finish);
        auto* tabs = new QTabWidget(this);
        tabs->addTab(new QPushButton(QStringLiteral("Look"), tabs), QStringLiteral("Page"));
        layout->addWidget(tabs);
        const auto close = [this] { frameWidget()->close(); };
        if (ends == Ends::OnItsButton)
            connect(finish, &QPushButton::clicked, this, close);
        if (ends == Ends::AfterItsButton)
            connect(finish, &QPushButton::clicked, this,
                    [this, close] { QMetaObject::invokeMethod(this, close, Qt::QueuedConnection); });
        if (ends == Ends::OnItsOwn) {
            auto* work = new QTimer(this);
            connect(work, &QTimer::timeout, this, [this, close] {
                if (++m_turns == 4)
                    close();
            });
            work->start(0);
        }
    }

private:
    int m_turns = 0;
};

TEST_F(Sweep, AWindowThatClosesItselfWhileLookedAtIsLeftAlone)
{
    TempDataFile practice = TempDataFile::practice(TempDataFile::Size::Small);
    open(practice.path());
    closeWindows();
    using Ends = SelfClosingWindow::Ends;
    const struct {
        const char* title;
        Ends ends;
    } cases[] = {
        {"Closed by its button", Ends::OnItsButton},
        {"Closed after its button", Ends::AfterItsButton},
        {"Closed on its own", Ends::OnItsOwn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromLatin1(c.title);
        AppThreadManager().registerProcedure(QStringLiteral("SweepSelfClosing"), [title, c](const QVariantList&) {
            return AppThreadManager().startWindow(new SelfClosingWindow(title, c.ends));
        });
        QAction item(title);
        QObject::connect(&item, &QAction::triggered,
                         [] { AppThreadManager().StartProcedureByName(QStringLiteral("SweepSelfClosing")); });
        press({title, &item, title}, title, 0);
        EXPECT_TRUE(subWindows().empty()) << "the window did not close itself";
        EXPECT_EQ(AppThreadManager().GetModalThread(), 0);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zarn::test
