#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include <QString>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "framework/list/EditListClass.h"
#include "framework/text/SpellCheckerClass.h"
#include "platform/Prompt.h"

class QAction;
class QFormLayout;
class QLineEdit;
class QTableView;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zarn {

// What list windows with a record form beside the list share: the height
// that shows their list, a file row, and "Spell Check All" over their list.

// The window's menu "Tools" with "Spell Check All" (F8), put at the top of
// its layout; the caller connects the item.
QAction* addSpellCheckMenu(QWidget* window, QVBoxLayout* layout);

// A row of `form` holding `field` with a folder button beside it, which lets
// the user choose a file and stores it under the documents folder's
// place-holder when it lies there.
QToolButton* addFileRow(QFormLayout* form, const QString& label, QLineEdit* field);

// Makes the window tall enough for its list to show `rows` rows beside the
// other controls.
void showListRows(QWidget* window, QTableView* view, int rows);

// Checks the spelling of one text field of every record the list shows, in
// the list's order: a corrected text is written at once and its rows
// refreshed; a cancelled check, a checker that is not available or a failed
// write stops the pass. Macros in braces are left unchecked. With `include`,
// only the records it accepts are checked.
//
//     spellCheckAll(m_list, m_speller, Chronology::ChronologyKey, &Chronology::AdditionalText);
template <class T>
Level spellCheckAll(EditListClass& list, SpellCheckerClass& checker, const KeyRef& key, QString T::*text,
                    const std::type_identity_t<std::function<bool(const T&)>>& include = {})
{
    if (list.isEditing())
        return Level::NotAvailable;
    list.finishLoading();
    std::vector<int32_t> ids;
    for (const DisplayRow& r : list.rows())
        if (!r.header && r.lineNo == 1)
            ids.push_back(r.recordId);
    ThreadContext& ctx = list.context();
    auto& file = ctx.file<T>();
    for (const int32_t id : ids) {
        std::optional<T> before;
        if (Status s = file.fetch(before, key, {id}); !s) {
            showFileError(s);
            return Level::Failed;
        }
        if (!before)
            continue;
        if (include && !include(*before))
            continue;
        QString checked = (*before).*text;
        if (const Level l = checker.CheckText(checked, true); l != Level::Done)
            return l;
        if (checked == (*before).*text)
            continue;
        T after = *before;
        after.*text = checked;
        WriteTransaction tx(ctx);
        Status s = tx.status();
        if (s)
            s = file.update(*before, after);
        if (s)
            s = tx.commit();
        if (!s) {
            showMessage(s.title.isEmpty() ? QStringLiteral("Spell Check All") : s.title, s.message, Icon::Exclamation);
            return Level::Failed;
        }
        list.UpdateQueue(id, 0, EditListClass::QueueAction::Refresh);
    }
    return Level::Done;
}

} // namespace zarn
