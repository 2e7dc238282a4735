// The user's commands: the Edit menu, keys, mouse clicks and the row and header menus.

#include "framework/list/EditListClass.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include "framework/list/ListDelegate.h"
#include "framework/list/ListRowModel.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/IconTable.h"

namespace zarn {

namespace {

QString caption(const QAbstractButton* b)
{
    // The '&' accelerator markers are removed from the button text, so "&Insert" shows as
    // "Insert"; a doubled "&&" loses both characters.
    return QString(b->text()).remove(QLatin1Char('&'));
}

bool usable(const QAbstractButton* b)
{
    return b && b->isEnabled();
}

// A key as typed, with the keypad's Enter as Return and the keypad flag gone.
QKeyCombination typed(const QKeyEvent* e)
{
    Qt::Key k = Qt::Key(e->key());
    if (k == Qt::Key_Enter)
        k = Qt::Key_Return;
    return QKeyCombination(e->modifiers() & ~Qt::KeypadModifier, k);
}

// Applies the same normalising to a stored hot key, so that comparing it with typed() matches
// either Enter key.
QKeyCombination plain(QKeyCombination c)
{
    Qt::Key k = c.key();
    if (k == Qt::Key_Enter)
        k = Qt::Key_Return;
    return QKeyCombination(c.keyboardModifiers() & ~Qt::KeypadModifier, k);
}

// The digit of Ctrl+n, Ctrl+Shift+n and Ctrl+Alt+n (a shifted digit arrives
// as its symbol on most keyboards); 0 when none.
int digitOf(const QKeyEvent* e)
{
    const int k = e->key();
    // Only 1 to 9 count. Key_0 is not among them, so Ctrl+0 gives 0, meaning no digit.
    if (k >= Qt::Key_1 && k <= Qt::Key_9)
        return k - Qt::Key_0;
    // The table is in digit order; the position plus one is the digit returned.
    static const int shifted[] = {Qt::Key_Exclam,    Qt::Key_At,       Qt::Key_NumberSign,
                                  Qt::Key_Dollar,    Qt::Key_Percent,  Qt::Key_AsciiCircum,
                                  Qt::Key_Ampersand, Qt::Key_Asterisk, Qt::Key_ParenLeft};
    for (int i = 0; i < 9; ++i)
        if (k == shifted[i])
            return i + 1;
    return 0;
}

bool isTextControl(const QWidget* w)
{
    // Line edits and both kinds of multi-line text editors count as text controls.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
           || qobject_cast<const QPlainTextEdit*>(w);
}

} // namespace

// --- the Edit menu ------------------------------------------------------------------------------

namespace {

// On an Edit menu's action in a menu bar: the list it belongs to.
const char* const kEditListProperty = "zarnEditList";

} // namespace

void EditListClass::buildEditMenu()
{
    // The menu is built once, and later calls return at once.
    if (m_editMenu)
        return;
    // The menu belongs to the window when there is one, otherwise to the view.
    QWidget* owner = THISWINDOW ? static_cast<QWidget*>(THISWINDOW) : m_view.data();
    m_editMenu = new QMenu(Translate(QStringLiteral("Edit")), owner);
    EDITMENUITEMS[EditMenu] = m_editMenu->menuAction();
    // Each item shows its shortcut after a tab and is stored in EDITMENUITEMS at its place.
    // Triggering it goes to TakeAccepted with the action as the control.
    const auto item = [this](QMenu* menu, int place, const QString& text, const QString& shortcut,
                             const QString& icon) {
        QAction* a = menu->addAction(iconFor(icon), shortcut.isEmpty()
                                                        ? Translate(text)
                                                        : Translate(text) + QLatin1Char('\t') + Translate(shortcut));
        EDITMENUITEMS[std::size_t(place)] = a;
        connect(a, &QAction::triggered, this, [this, a] { TakeAccepted(a); });
        return a;
    };
    // Record items appear only when the list has the button and the user has the right.
    const bool insert = m_insertButton && CheckAccess(Right::Create);
    const bool change = m_changeButton && CheckAccess(Right::Edit);
    const bool remove = m_deleteButton && CheckAccess(Right::Delete);
    if (insert) {
        item(m_editMenu, InsertItem, caption(m_insertButton), QStringLiteral("Ins"),
             QStringLiteral("~icon_generic_new_small_d.ico"));
        item(m_editMenu, DuplicateItem, QStringLiteral("Duplicate Record"), QStringLiteral("Ctrl-Ins"),
             QStringLiteral("~icon_duplicate_small_d.ico"));
    }
    if (change)
        item(m_editMenu, ChangeItem, caption(m_changeButton), QStringLiteral("Ctrl-Enter"),
             QStringLiteral("~icon_generic_edit_small_d.ico"));
    if (remove)
        item(m_editMenu, DeleteItem, caption(m_deleteButton), QStringLiteral("Delete"),
             QStringLiteral("~icon_generic_delete_small_d.ico"));
    // The separator is added only when at least one record item was.
    if (insert || change || remove)
        m_editMenu->addSeparator();
    const bool exports = CheckAccess(Right::Export);
    const bool reports = CheckAccess(Right::Report);
    if (exports) {
        item(m_editMenu, CopyItem, QStringLiteral("Copy to Clipboard"), QStringLiteral("Ctrl-C"),
             QStringLiteral("~small_copy.ico"));
        item(m_editMenu, ExportItem, QStringLiteral("Export to File"), QStringLiteral("Ctrl-X"),
             QStringLiteral("~blank_small.ico"));
    }
    if (reports) {
        QMenu* report = m_editMenu->addMenu(iconFor(QStringLiteral("~blank_reports.ico")),
                                            Translate(QStringLiteral("Create Report")));
        EDITMENUITEMS[ReportMenu] = report->menuAction();
        item(report, PortraitItem, QStringLiteral("Portrait"), QStringLiteral("Ctrl-P"), {});
        item(report, LandscapeItem, QStringLiteral("Landscape"), QStringLiteral("Ctrl-L"), {});
    }
    if (exports || reports)
        m_editMenu->addSeparator();
    item(m_editMenu, SearchItem, QStringLiteral("Search"), QStringLiteral("Ctrl-F"),
         QStringLiteral("~small_search.ico"));
    item(m_editMenu, FindNextItem, QStringLiteral("Find Next"), QStringLiteral("F3"),
         QStringLiteral("~blank_small.ico"));
    if (filterable())
        item(m_editMenu, FilterItem, QStringLiteral("Filter Data"), QStringLiteral("F7"),
             QStringLiteral("~small_filter.ico"));
    // The menu is placed as soon as it is built; placeEditMenu returns early when there is no
    // window.
    placeEditMenu();
}

// Second in the window's own menu bar. A window without one gets one above
// its controls once it has a layout to hold it (at the latest when it opens).
void EditListClass::placeEditMenu()
{
    if (!m_editMenu || !THISWINDOW)
        return;
    // Only a menu bar that is a direct child of the window counts.
    QMenuBar* bar = THISWINDOW->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    QLayout* layout = THISWINDOW->layout();
    if (!bar) {
        if (!layout)
            return;
        bar = new QMenuBar(THISWINDOW);
        // A non-native bar stays inside the window.
        bar->setNativeMenuBar(false);
    }
    if (layout && !layout->menuBar())
        layout->setMenuBar(bar);
    const QList<QAction*> menus = bar->actions();
    // A menu already in the bar is not added again.
    if (menus.contains(m_editMenu->menuAction()))
        return;
    // The tag lets settleEditMenus find which list each Edit menu in the bar belongs to.
    m_editMenu->menuAction()->setProperty(kEditListProperty, QVariant::fromValue<QObject*>(this));
    // Inserting before the bar's second menu makes this one second; a bar with fewer menus gets it
    // at the end.
    if (menus.size() >= 2)
        bar->insertMenu(menus[1], m_editMenu);
    else
        bar->addMenu(m_editMenu);
    // Placing a menu may show several lists' Edit menus at once, so settling picks one.
    settleEditMenus(nullptr);
}

void EditListClass::settleEditMenus(EditListClass* preferred, const EditListClass* hiding)
{
    if (!m_editMenu || !THISWINDOW)
        return;
    QMenuBar* bar = THISWINDOW->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    // A menu that is not in the window's bar simply shows while its own list is visible and not
    // hiding.
    if (!bar || !bar->actions().contains(m_editMenu->menuAction())) {
        m_editMenu->menuAction()->setVisible(m_view && m_view->isVisible() && hiding != this);
        return;
    }
    std::vector<std::pair<QAction*, EditListClass*>> lists;
    for (QAction* a : bar->actions())
        if (auto* list = qobject_cast<EditListClass*>(a->property(kEditListProperty).value<QObject*>()))
            lists.emplace_back(a, list);
    const auto seen = [hiding](const EditListClass* list) {
        return list && list != hiding && list->m_view && list->m_view->isVisible();
    };
    // In a bar shared by several lists, only one Edit menu shows. It is the preferred list's when
    // that list is visible and not hiding, otherwise the first visible list's in bar order. When
    // no list is visible, none shows.
    EditListClass* chosen = seen(preferred) ? preferred : nullptr;
    for (const auto& [action, list] : lists)
        if (!chosen && seen(list))
            chosen = list;
    for (const auto& [action, list] : lists)
        action->setVisible(list == chosen);
}

Level EditListClass::TakeAccepted(QObject* control)
{
    if (!control)
        return Level::Done;
    const auto is = [&](EditMenuItem i) {
        return EDITMENUITEMS[std::size_t(i)] && control == EDITMENUITEMS[std::size_t(i)];
    };
    // A button and its menu item lead to the same action. usable() checks the button, so a menu
    // item does nothing while its button is disabled.
    if (control == m_insertButton || is(InsertItem))
        return usable(m_insertButton) ? Insert(false) : Level::Done;
    if (is(DuplicateItem))
        return usable(m_insertButton) ? Insert(true) : Level::Done;
    if (control == m_changeButton || is(ChangeItem))
        return usable(m_changeButton) ? Change() : Level::Done;
    if (control == m_deleteButton || is(DeleteItem))
        return usable(m_deleteButton) ? Delete() : Level::Done;
    if (control == m_saveButton)
        return usable(m_saveButton) ? SaveEdit() : Level::Done;
    if (control == m_cancelButton)
        return CancelEdit();
    if (is(CopyItem))
        return CopyToClipboard();
    // Export and report items check the rights again when chosen.
    if (is(ExportItem))
        return CheckAccess(Right::Export) ? ExportList() : Level::Done;
    if (is(PortraitItem) || is(LandscapeItem))
        return CheckAccess(Right::Report) ? PrintList(is(LandscapeItem)) : Level::Done;
    if (is(SearchItem) || is(FindNextItem))
        return Search(is(SearchItem));
    if (is(FilterItem))
        return FilterData(false);
    // Any other control that is a widget goes to checkRefreshField.
    if (auto* w = qobject_cast<QWidget*>(control))
        checkRefreshField(w);
    return Level::Done;
}

// --- keys --------------------------------------------------------------------------------------

bool EditListClass::eventFilter(QObject* watched, QEvent* event)
{
    // Events on the view are only observed here, except key presses, which handleListKey may
    // consume; the others return false so the view still handles them.
    if (m_view && watched == m_view) {
        switch (event->type()) {
        case QEvent::KeyPress: return handleListKey(static_cast<QKeyEvent*>(event));
        case QEvent::Show:
        case QEvent::FocusIn:
            // The Edit menu is there only while its list can be seen, and acts
            // on the list the user is in.
            settleEditMenus(this);
            break;
        case QEvent::Hide: settleEditMenus(nullptr, this); break;
        case QEvent::Resize:
            // A list made shorter keeps its highlighted record in sight.
            QMetaObject::invokeMethod(
                this, [this] { showHighlight(); }, Qt::QueuedConnection);
            // The fit timer restarts only when a text field is shown as a column (FIELDID above
            // 0).
            if (std::any_of(FIELDSQ.begin(), FIELDSQ.end(),
                            [](const ListField& f) { return f.text && f.FIELDID > 0; })) {
                m_fitKeepsWidth = false;
                m_fitTimer->start();
            }
            break;
        default: break;
        }
        return false;
    }
    // Only a left click on a branch row's expander in a tree, outside editing, is taken; other
    // clicks go through.
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        if (mouse->button() != Qt::LeftButton || !index.isValid() || !USEHIERACHY || EDITING)
            return false;
        // Rows at level 0 have no expander.
        const int level = index.data(ListDelegate::TreeLevelRole).toInt();
        if (level == 0 || !index.data(ListDelegate::TreeBranchRole).toBool())
            return false;
        QStyleOptionViewItem option;
        option.fontMetrics = m_view->fontMetrics();
        if (!ListDelegate::expanderRect(m_view->visualRect(index), level, option).contains(mouse->position().toPoint()))
            return false;
        // The expander: the node's level changes sign, its children show or hide.
        const DisplayRow key = rowAt(index.row() + 1);
        for (DisplayRow& r : m_model->rows())
            if (r.recordId == key.recordId && r.subId == key.subId && !r.header)
                r.indent = -r.indent;
        m_model->rowsChanged(0, rowCount() - 1);
        updateTreeVisibility();
        SelectRow(index.row() + 1);
        return true;
    }
    // Key presses reach the window's filter when the focused control lets them through.
    if (THISWINDOW && watched == THISWINDOW && event->type() == QEvent::KeyPress) {
        // A key the focused control did not take.
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        // A key that belongs to the focused control is left to it and runs no list command.
        if (TakePreAlertKey(key, focus))
            return false;
        return TakeAlertKey(key, m_view && focus == m_view);
    }
    return QObject::eventFilter(watched, event);
}

// On the list itself the arrow and page keys move by record, as the list's
// own movement; everything else is the list's keys.
bool EditListClass::handleListKey(QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Only the unmodified or Ctrl variants are taken here. Ctrl+Up and Ctrl+Down fall through,
    // while Ctrl with the page, Home and End keys moves just as the plain key does.
    if (mods == Qt::NoModifier || mods == Qt::ControlModifier) {
        switch (key->key()) {
        case Qt::Key_Up:
            if (mods == Qt::NoModifier) {
                ScrollUp();
                return true;
            }
            break;
        case Qt::Key_Down:
            if (mods == Qt::NoModifier) {
                ScrollDown();
                return true;
            }
            break;
        case Qt::Key_PageUp: PageUp(); return true;
        case Qt::Key_PageDown: PageDown(); return true;
        case Qt::Key_Home: ScrollTop(); return true;
        case Qt::Key_End: ScrollBottom(); return true;
        default: break;
        }
    }
    if (TakeAlertKey(key, true))
        return true;
    // Letters and keys the list does not use are not handed to the view's own
    // search, which would move the selection within a record.
    return !key->text().isEmpty() && key->text().at(0).isLetterOrNumber();
}

bool EditListClass::TakePreAlertKey(QKeyEvent* key, QWidget* focus)
{
    // With no focus or focus on the list, nothing is held back.
    if (!focus || focus == m_view)
        return false;
    const QString text = key->text();
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Unmodified letters and digits are typing in the focused control.
    if (!text.isEmpty() && text.at(0).isLetterOrNumber() && !(mods & (Qt::ControlModifier | Qt::AltModifier)))
        return true;
    const bool listLike = qobject_cast<QAbstractItemView*>(focus) || qobject_cast<QComboBox*>(focus)
                          || qobject_cast<QAbstractSpinBox*>(focus) || isTextControl(focus);
    // Up and Down belong to lists, combo boxes, spin boxes and text controls.
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && listLike)
        return true;
    const bool entry =
        qobject_cast<QComboBox*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) || isTextControl(focus);
    const bool editingKey = key->key() == Qt::Key_Delete
                            || (mods == Qt::ControlModifier && (key->key() == Qt::Key_C || key->key() == Qt::Key_X));
    // Delete, Ctrl+C and Ctrl+X belong to entry controls only, so on a button they still reach the
    // list.
    return editingKey && entry;
}

bool EditListClass::TakeAlertKey(QKeyEvent* key, bool focusOnList)
{
    const QKeyCombination k = typed(key);
    const Qt::KeyboardModifiers mods = k.keyboardModifiers();
    const auto is = [&](QKeyCombination hot) { return plain(hot) == k; };

    // Hot keys are tried first and only once they are set. Insert, cancel and save need their
    // buttons enabled, and insert needs the right too.
    if (m_hotKeysSet) {
        if (is(HOTKEYS.insert) && usable(m_insertButton) && CheckAccess(Right::Create)) {
            Insert(false);
            return true;
        }
        if (is(HOTKEYS.cancel) && usable(m_cancelButton)) {
            CancelEdit();
            return true;
        }
        if (is(HOTKEYS.save) && usable(m_saveButton)) {
            SaveEdit();
            return true;
        }
        // Next and previous apply only when focus is off the list; on the list, handleListKey's
        // own movement is used.
        if (!focusOnList && (is(HOTKEYS.next) || is(HOTKEYS.previous))) {
            is(HOTKEYS.next) ? ScrollDown() : ScrollUp();
            return true;
        }
        if (is(HOTKEYS.pageDown) || is(HOTKEYS.pageUp)) {
            is(HOTKEYS.pageDown) ? PageDown() : PageUp();
            return true;
        }
        // Ctrl with a digit is always taken: it is swallowed while editing. Ctrl+n sorts by the
        // n-th visible column and Ctrl+Shift+n groups by it, while Ctrl+Alt+n is taken but does
        // nothing. Ctrl+Shift+2 may arrive as Key_At and still gives 2.
        if (const int digit = digitOf(key); digit > 0 && (mods & Qt::ControlModifier)) {
            if (EDITING)
                return true;
            const int column = visibleColumn(digit);
            if (column > 0) {
                if (mods == Qt::ControlModifier)
                    sortBy(column);
                else if (mods == (Qt::ControlModifier | Qt::ShiftModifier))
                    GroupBy(column);
            }
            return true;
        }
    }
    const QString text = key->text();
    // Typing to find a row works even without hot keys, but only for ASCII letters and digits on
    // the list itself.
    if (focusOnList && !text.isEmpty() && text.at(0).isLetterOrNumber() && text.at(0).unicode() < 128
        && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        LocateByKey(text.at(0));
        return true;
    }
    if (!m_hotKeysSet)
        return false;
    const bool ctrl = mods == Qt::ControlModifier;
    // F5, F7, Ctrl+F7 and Ctrl+G are taken even while editing, but then do nothing.
    if (mods == Qt::NoModifier && k.key() == Qt::Key_F5) {
        if (!EDITING)
            Reset(true);
        return true;
    }
    if ((mods == Qt::NoModifier || ctrl) && k.key() == Qt::Key_F7) {
        if (!EDITING)
            FilterData(ctrl);
        return true;
    }
    if (ctrl && k.key() == Qt::Key_G) {
        if (!EDITING)
            GroupBy(-1);
        return true;
    }
    // The commands below need rows; on an empty list the key goes on.
    if (rowCount() == 0)
        return false;
    if (is(HOTKEYS.change) && usable(m_changeButton) && CheckAccess(Right::Edit)) {
        Change();
        return true;
    }
    if (is(HOTKEYS.duplicate) && usable(m_insertButton) && CheckAccess(Right::Create)) {
        Insert(true);
        return true;
    }
    if (is(HOTKEYS.remove) && usable(m_deleteButton) && CheckAccess(Right::Delete)) {
        Delete();
        return true;
    }
    if (mods == Qt::NoModifier && k.key() == Qt::Key_F3) {
        Search(false);
        return true;
    }
    if (ctrl && k.key() == Qt::Key_F) {
        Search(true);
        return true;
    }
    if (ctrl && (k.key() == Qt::Key_C || k.key() == Qt::Key_X) && CheckAccess(Right::Export)) {
        k.key() == Qt::Key_C ? CopyToClipboard() : ExportList();
        return true;
    }
    if (ctrl && (k.key() == Qt::Key_P || k.key() == Qt::Key_L) && CheckAccess(Right::Report)) {
        PrintList(k.key() == Qt::Key_L);
        return true;
    }
    return false;
}

bool EditListClass::columnHidden(int listColumn) const
{
    // Without a view nothing counts as hidden. A zero-width section counts as hidden, just as a
    // hidden one does.
    if (!m_view)
        return false;
    const int section = listColumn - 1;
    const QHeaderView* header = m_view->horizontalHeader();
    return section < 0 || section >= header->count() || header->isSectionHidden(section)
           || header->sectionSize(section) == 0;
}

// The data column shown n-th from the left, hidden columns not counted; 0 when none.
int EditListClass::visibleColumn(int n) const
{
    if (!m_view)
        return 0;
    const QHeaderView* header = m_view->horizontalHeader();
    int seen = 0;
    // Visual order is walked so that columns the user has dragged count in their shown place. The
    // logical index is then mapped back to a FIELDID through modelColumn.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (columnHidden(logical + 1))
            continue;
        if (++seen == n) {
            for (const ListField& f : FIELDSQ)
                if (f.FIELDID >= 1 && modelColumn(f.FIELDID) == logical)
                    return f.FIELDID;
            return 0;
        }
    }
    return 0;
}

Level EditListClass::LocateByKey(QChar key)
{
    const int count = rowCount();
    if (count == 0)
        return Level::Failed;
    // The search runs in a circle, starting after the current row and wrapping past the last. With
    // 5 rows and row 4 current it tries 5, 1, 2 and 3.
    const int start = std::clamp(currentRow(), 1, count);
    for (int i = start % count + 1; i != start; i = i % count + 1) {
        const DisplayRow& r = rowAt(i);
        // Only the first lines of records are tried; headings never match.
        if (r.lineNo != 1 || r.header)
            continue;
        if (KeyMatchesRow(CURRENTSORTORDER, key, r) == Level::Done) {
            SelectRow(i);
            return Level::Done;
        }
    }
    // With no match the starting row is selected again, and the result is still Done.
    SelectRow(start);
    return Level::Done;
}

Level EditListClass::KeyMatchesRow(int column, QChar key, const DisplayRow& row)
{
    // The first displayed character of the sort column's value is compared, ignoring case. An
    // unsortable column, or a row without the slot, never matches.
    const ListField* f = fieldAtColumn(ListColumn(column > 0 ? column : 1, false));
    if (!f || !f->sortable || f->slot >= int(row.values.size()))
        return Level::Failed;
    const FieldValue& v = row.values[std::size_t(f->slot)];
    const QString shown = (f->PICTURESTR.startsWith(QLatin1Char('@')) ? formatValue(*f, v) : v.toDisplay()).trimmed();
    return !shown.isEmpty() && shown.at(0).toUpper() == key.toUpper() ? Level::Done : Level::Failed;
}

// --- the mouse --------------------------------------------------------------------------------

void EditListClass::onCurrentRowChanged(const QModelIndex& current)
{
    // While m_selecting is set, selection changes are ignored.
    if (m_selecting || !current.isValid())
        return;
    // Remembers that the user chose a row before loading finished.
    if (m_loading)
        m_chosenWhileLoading = true;
    TakeListNewSelection(current.row() + 1);
}

Level EditListClass::TakeListNewSelection(int row)
{
    // During an edit the marks are put back from mark2 and redrawn, so the selection stays on the
    // record being edited, and Failed is returned.
    if (EDITING) {
        // The marks stay with the record being worked on.
        for (DisplayRow& r : m_model->rows())
            r.mark = r.mark2;
        showSelection();
        return Level::Failed;
    }
    TakeNewSelection(row);
    return Level::Done;
}

void EditListClass::onHeaderClicked(int section)
{
    // Sections with no field of FIELDID 1 or more are ignored.
    for (const ListField& f : FIELDSQ)
        if (f.FIELDID >= 1 && modelColumn(f.FIELDID) == section) {
            TakeMouseClick(Click::Header, 0, f.FIELDID);
            return;
        }
}

Level EditListClass::TakeMouseClick(Click click, int row, int column)
{
    if (EDITING)
        return Level::Failed;
    // Clicks do nothing while editing. A double click selects the row and opens it for change only
    // with the edit right, and a right click does nothing here.
    switch (click) {
    case Click::Header: sortBy(column); break;
    case Click::Cell:
        if (row >= 1)
            TakeNewSelection(row);
        break;
    case Click::DoubleCell:
        if (row >= 1) {
            TakeNewSelection(row);
            if (CheckAccess(Right::Edit))
                Change();
        }
        break;
    case Click::Right: break;
    }
    return Level::Failed;
}

// --- menus -------------------------------------------------------------------------------------

EditListClass::PopupCommand EditListClass::commandOf(const QAction* action, int* item)
{
    if (!action)
        return PopupCommand::None;
    // The action data is expected to hold a command and an item. Anything else, and a missing
    // action from a dismissed menu, gives None.
    const QVariantList data = action->data().toList();
    if (data.size() != 2)
        return PopupCommand::None;
    if (item)
        *item = data.at(1).toInt();
    return PopupCommand(data.at(0).toInt());
}

QAction* EditListClass::addItem(QMenu& menu, const QString& text, const QString& shortcut, const QString& icon,
                                PopupCommand command, int item)
{
    QAction* a = menu.addAction(iconFor(icon), shortcut.isEmpty() ? text : text + QLatin1Char('\t') + shortcut);
    // Every item carries its command and item number, which commandOf reads back.
    a->setData(QVariantList{int(command), item});
    return a;
}

void EditListClass::ShowPopup(const QPoint& globalPos, bool onHeader)
{
    if (!m_view)
        return;
    QMenu menu;
    int column = 0;
    // Maps a view section to the FIELDID of the field shown there; 0 when no field matches.
    const auto dataColumn = [this](int section) {
        for (const ListField& f : FIELDSQ)
            if (f.FIELDID >= 1 && modelColumn(f.FIELDID) == section)
                return f.FIELDID;
        return 0;
    };
    if (onHeader) {
        QHeaderView* header = m_view->horizontalHeader();
        column = dataColumn(header->logicalIndexAt(header->mapFromGlobal(globalPos)));
        // A click on a header section without a field opens no menu.
        if (column < 1)
            return;
        BuildHeaderPopup(menu, column);
    } else {
        const QModelIndex index = m_view->indexAt(m_view->viewport()->mapFromGlobal(globalPos));
        // Below the last row, the column under the pointer's x position is used.
        column = index.isValid() ? dataColumn(index.column())
                                 : dataColumn(m_view->columnAt(m_view->viewport()->mapFromGlobal(globalPos).x()));
        // Right-clicking a row selects it first, so the row commands act on it.
        if (index.isValid())
            TakeNewSelection(index.row() + 1);
        BuildRowPopup(menu, column, index.isValid());
    }
    // exec blocks until the menu closes and returns null when it is dismissed.
    takePopupAction(menu.exec(globalPos), column, onHeader);
}

void EditListClass::takePopupAction(QAction* action, int column, bool header)
{
    int item = 0;
    const PopupCommand command = commandOf(action, &item);
    if (command == PopupCommand::None)
        return;
    if (header)
        TakeHeaderPopup(command, column);
    else
        TakeRowPopup(command, item, column);
}

void EditListClass::addSortAndGroupItems(QMenu& menu, bool withGroup)
{
    std::vector<const ListField*> columns;
    for (const ListField& f : FIELDSQ)
        if (f.FIELDID >= 1)
            columns.push_back(&f);
    // The columns are listed by FIELDID. Hidden columns are disabled, and the current sort or
    // group column is checked.
    std::sort(columns.begin(), columns.end(),
              [](const ListField* a, const ListField* b) { return a->FIELDID < b->FIELDID; });
    QMenu* sub = withGroup ? menu.addMenu(iconFor(QStringLiteral("~small_groupby.ico")),
                                          Translate(QStringLiteral("Group by")) + QStringLiteral(" ..."))
                           : menu.addMenu(iconFor(QStringLiteral("~small_sort_asc.ico")),
                                          Translate(QStringLiteral("Sort")) + QStringLiteral(" ..."));
    for (const ListField* f : columns) {
        const QString text = f->FIELDDESC.trimmed().isEmpty() ? QStringLiteral("Unknown") : f->FIELDDESC;
        QAction* a = addItem(*sub, text, {}, {}, withGroup ? PopupCommand::GroupBy : PopupCommand::Sort, f->FIELDID);
        a->setEnabled(!columnHidden(ListColumn(f->FIELDID, false)));
        a->setCheckable(true);
        a->setChecked(withGroup ? m_groupColumn == f->FIELDID : CURRENTSORTORDER == f->FIELDID);
    }
    if (withGroup) {
        sub->addSeparator();
        addItem(*sub, Translate(QStringLiteral("Remove Grouping")), Translate(QStringLiteral("Ctrl-G")), {},
                PopupCommand::RemoveGrouping)
            ->setEnabled(m_groupColumn > 0);
    }
}

void EditListClass::BuildRowPopup(QMenu& menu, int column, bool withRecordItems)
{
    // The title item's command is None, so choosing it does nothing.
    addItem(menu, GetColumnHeader(column, true), {}, QStringLiteral("~zarn.ico"), PopupCommand::None);
    menu.addSeparator();
    // A separator follows a block only if that block added something.
    const int afterTitle = int(menu.actions().size());
    const auto shown = [](const QAbstractButton* b) { return b && b->isEnabled() && !b->isHidden(); };
    const int row = currentRow();
    // Change and Delete are offered only for an editable record row, never a heading.
    const bool editable = row >= 1 && row <= rowCount() && rowAt(row).editable && !rowAt(row).header;
    if (m_insertButton && m_insertButton->isEnabled())
        addItem(menu, caption(m_insertButton), Translate(QStringLiteral("Ins")),
                QStringLiteral("~icon_generic_new_small_d.ico"), PopupCommand::Insert);
    if (withRecordItems) {
        if (shown(m_insertButton))
            addItem(menu, Translate(QStringLiteral("Duplicate Record")), Translate(QStringLiteral("Ctrl-Ins")),
                    QStringLiteral("~icon_duplicate_small_d.ico"), PopupCommand::Duplicate)
                ->setEnabled(CanDuplicate());
        if (shown(m_changeButton) && editable)
            addItem(menu, caption(m_changeButton), Translate(QStringLiteral("Ctrl-Enter")),
                    QStringLiteral("~icon_generic_edit_small_d.ico"), PopupCommand::Change);
        if (shown(m_deleteButton) && editable)
            addItem(menu, caption(m_deleteButton), Translate(QStringLiteral("Delete")),
                    QStringLiteral("~icon_generic_delete_small_d.ico"), PopupCommand::Delete);
    }
    if (int(menu.actions().size()) > afterTitle)
        menu.addSeparator();

    // Entries with USERPOPUPID 0 shape the menu: "}" closes the open submenu (never the top menu),
    // "-" adds a separator, and any other text opens a submenu with a trailing "{" dropped. Other
    // entries are numbered 1, 2, … in order. For example, "Tools{", A, "}", B puts A as item 1
    // under Tools and B as item 2 at the top.
    if (!USERPOPUPQ.empty()) {
        std::vector<QMenu*> open{&menu};
        int k = 0;
        for (const UserPopup& u : USERPOPUPQ) {
            QMenu* current = open.back();
            if (u.USERPOPUPID == 0) {
                if (u.DESCRIPTION == QLatin1String("}")) {
                    if (open.size() > 1)
                        open.pop_back();
                } else if (u.DESCRIPTION == QLatin1String("-")) {
                    current->addSeparator();
                } else {
                    QString title = u.DESCRIPTION;
                    if (title.endsWith(QLatin1Char('{')))
                        title.chop(1);
                    open.push_back(current->addMenu(iconFor(u.ICON), Translate(title)));
                }
                continue;
            }
            addItem(*current, Translate(u.DESCRIPTION), {}, u.ICON, PopupCommand::UserItem, ++k)
                ->setEnabled(IsUserPopupEnabled(u.USERPOPUPID));
        }
        if (int(menu.actions().size()) > afterTitle)
            menu.addSeparator();
    }
    if (USEHIERACHY) {
        addItem(menu, Translate(QStringLiteral("Expand All")), {}, QStringLiteral("~small_blank.ico"),
                PopupCommand::ExpandAll);
        addItem(menu, Translate(QStringLiteral("Contract All")), {}, QStringLiteral("~small_blank.ico"),
                PopupCommand::ContractAll);
        menu.addSeparator();
    }
    const bool exports = CheckAccess(Right::Export);
    const bool reports = CheckAccess(Right::Report);
    if (exports) {
        addItem(menu, Translate(QStringLiteral("Copy to Clipboard")), Translate(QStringLiteral("Ctrl-C")),
                QStringLiteral("~small_copy.ico"), PopupCommand::CopyToClipboard);
        addItem(menu, Translate(QStringLiteral("Export to File")), Translate(QStringLiteral("Ctrl-X")),
                QStringLiteral("~small_blank.ico"), PopupCommand::ExportToFile);
    }
    if (reports) {
        QMenu* report =
            menu.addMenu(iconFor(QStringLiteral("~small_reports.ico")), Translate(QStringLiteral("Create Report")));
        addItem(*report, Translate(QStringLiteral("Portrait")), Translate(QStringLiteral("Ctrl-P")), {},
                PopupCommand::ReportPortrait);
        addItem(*report, Translate(QStringLiteral("Landscape")), Translate(QStringLiteral("Ctrl-L")), {},
                PopupCommand::ReportLandscape);
    }
    if (exports || reports)
        menu.addSeparator();
    addSortAndGroupItems(menu, false);
    if (ALLOWGROUPING)
        addSortAndGroupItems(menu, true);
    if (filterable()) {
        addItem(menu, Translate(QStringLiteral("Filter Data")), Translate(QStringLiteral("F7")),
                QStringLiteral("~small_filter.ico"), PopupCommand::FilterData);
        if (!m_userFilter.isEmpty())
            addItem(menu, Translate(QStringLiteral("Clear Filter")), Translate(QStringLiteral("Ctrl-F7")),
                    QStringLiteral("~small_blank.ico"), PopupCommand::ClearFilter);
    }
    addItem(menu, Translate(QStringLiteral("Search")), Translate(QStringLiteral("Ctrl-F")),
            QStringLiteral("~small_search.ico"), PopupCommand::Search);
    // Find Next is offered only once there is search text.
    if (!SEARCHTEXT.isEmpty())
        addItem(menu, Translate(QStringLiteral("Find Next")), Translate(QStringLiteral("F3")),
                QStringLiteral("~small_blank.ico"), PopupCommand::FindNext);
}

void EditListClass::BuildHeaderPopup(QMenu& menu, int column)
{
    const QString header = GetColumnHeader(column, true);
    addItem(menu, header, {}, QStringLiteral("~zarn.ico"), PopupCommand::None);
    menu.addSeparator();
    const int afterTitle = int(menu.actions().size());
    addItem(menu, Translate(QStringLiteral("Reset Formatting")), {}, QStringLiteral("~small_reset.ico"),
            PopupCommand::ResetFormatting);
    addItem(menu, Translate(QStringLiteral("Format")) + QLatin1Char(' ') + header, {},
            QStringLiteral("~small_blank.ico"), PopupCommand::FormatColumn);
    if (ALLOWGROUPING) {
        // The group item carries the column number, though TakeHeaderPopup is given the column
        // anyway.
        addItem(menu, Translate(QStringLiteral("Group by")) + QLatin1Char(' ') + header, {},
                QStringLiteral("~small_groupby.ico"), PopupCommand::GroupBy, column);
        addItem(menu, Translate(QStringLiteral("Remove Grouping")), {}, QStringLiteral("~small_blank.ico"),
                PopupCommand::RemoveGrouping)
            ->setEnabled(m_groupColumn > 0);
    }
    if (filterable()) {
        addItem(menu, Translate(QStringLiteral("Filter Data")), {}, QStringLiteral("~small_filter.ico"),
                PopupCommand::FilterData);
        addItem(menu, Translate(QStringLiteral("Clear Filter")), {}, QStringLiteral("~small_blank.ico"),
                PopupCommand::ClearFilter)
            ->setEnabled(!m_userFilter.isEmpty());
    }
    if (USEHIERACHY) {
        if (int(menu.actions().size()) > afterTitle)
            menu.addSeparator();
        addItem(menu, Translate(QStringLiteral("Expand All")), {}, QStringLiteral("~small_blank.ico"),
                PopupCommand::ExpandAll);
        addItem(menu, Translate(QStringLiteral("Contract All")), {}, QStringLiteral("~small_blank.ico"),
                PopupCommand::ContractAll);
    }
}

Level EditListClass::TakeRowPopup(PopupCommand command, int item, int column)
{
    switch (command) {
    case PopupCommand::Insert: return usable(m_insertButton) ? Insert(false) : Level::Done;
    case PopupCommand::Duplicate: return usable(m_insertButton) ? Insert(true) : Level::Done;
    case PopupCommand::Change: return usable(m_changeButton) ? Change() : Level::Done;
    case PopupCommand::Delete: return usable(m_deleteButton) ? Delete() : Level::Done;
    case PopupCommand::CopyToClipboard: return CopyToClipboard();
    case PopupCommand::ExportToFile: return CheckAccess(Right::Export) ? ExportList() : Level::Done;
    case PopupCommand::ReportPortrait:
    case PopupCommand::ReportLandscape:
        return CheckAccess(Right::Report) ? PrintList(command == PopupCommand::ReportLandscape) : Level::Done;
    // For Sort and GroupBy the item is the chosen field's FIELDID.
    case PopupCommand::Sort: sortBy(item); return Level::Done;
    case PopupCommand::GroupBy: return GroupBy(item);
    case PopupCommand::RemoveGrouping: return GroupBy(-1);
    case PopupCommand::FilterData: return FilterData(false);
    // FilterData(true) clears the filter, and FilterData(false) opens it for editing.
    case PopupCommand::ClearFilter: return FilterData(true);
    // Search(true) starts a new search, and Search(false) finds the next match.
    case PopupCommand::Search: return Search(true);
    case PopupCommand::FindNext: return Search(false);
    case PopupCommand::UserItem: return TakeUserPopup(item);
    case PopupCommand::ExpandAll:
    case PopupCommand::ContractAll: ExpandAll(command == PopupCommand::ExpandAll); return Level::Done;
    default: return Level::Done;
    }
}

Level EditListClass::TakeHeaderPopup(PopupCommand command, int column)
{
    switch (command) {
    // The header menu takes only formatting, grouping, filtering and tree commands; anything else
    // is ignored.
    case PopupCommand::ResetFormatting: ResetFormatting(); return Level::Done;
    case PopupCommand::FormatColumn: FormatColumn(column); return Level::Done;
    case PopupCommand::GroupBy: return GroupBy(column);
    case PopupCommand::RemoveGrouping: return GroupBy(-1);
    case PopupCommand::FilterData: return FilterData(false);
    case PopupCommand::ClearFilter: return FilterData(true);
    case PopupCommand::ExpandAll:
    case PopupCommand::ContractAll: ExpandAll(command == PopupCommand::ExpandAll); return Level::Done;
    default: return Level::Done;
    }
}

Level EditListClass::TakeUserPopup(int)
{
    return Level::Done;
}

bool EditListClass::IsUserPopupEnabled(uint8_t)
{
    return true;
}

} // namespace zarn
