/*
 * Adds record tagging to the edit list: a check-box column in front of the list's own columns,
 * with tag and untag commands for one row or all rows. Tags are kept in `TAGLIST` by record
 * number; the display rows only mirror that state, through `tagged` and `tagIcon` (0 none, 1 empty
 * box, 2 ticked). `SetTagFields` and `SetControls` may come in either order, and wiring happens
 * once both have run. Tagging is a view mode entered by `StartTagging` and left through `EndEdit`:
 * it hides the record buttons and shows the tag buttons. Buttons, menus, F6/Ctrl keys and double
 * clicks all pass through `TakeAccepted` or the matching handler, which check the Tag right.
 */
#include "framework/list/TagEditListClass.h"

#include <QAbstractButton>
#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTableView>

#include "framework/list/ListDelegate.h"
#include "framework/list/ListRowModel.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/IconTable.h"
#include "framework/windows/WindowSecurityClass.h"

namespace zarn {

namespace {

// The tag column's pictures: an empty box, and the box with a tick.
QIcon tagIcon(bool tagged)
{
    // The two pictures are drawn on the first call only and then reused from the statics.
    static const auto draw = [](bool tick) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        if (tick) {
            p.setPen(QPen(QColor(0x1a, 0x7f, 0x37), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12.5, 4.5)}));
        }
        return QIcon(pixmap);
    };
    static const QIcon off = draw(false);
    static const QIcon on = draw(true);
    return tagged ? on : off;
}

} // namespace

TagEditListClass::TagEditListClass(QObject* parent) : EditListClass(parent), TAGLIST(std::make_unique<TagQueueClass>())
{
    // After every full load the rows show the tags, and tags of records no
    // longer listed go.
    connect(this, &EditListClass::loadFinished, this, [this] {
        // While a record is being edited the rows are left as they are.
        if (!EDITING)
            RefreshTags();
    });
}

TagEditListClass::~TagEditListClass() = default;

void TagEditListClass::SetTagFields(bool allowTagging, const TagControls& c)
{
    ALLOWTAGGING = allowTagging;
    TAGCONTROLS = {c.tagItem, c.untagItem, c.tagAll, c.untagAll, c.taggingOff, c.taggingOn};
    m_tagFieldsSet = true;
    // Wiring waits until `SetControls` has supplied the view and buttons; either call may come
    // first.
    if (m_controlsSet)
        setUpTagging();
}

void TagEditListClass::SetControls(const Controls& controls)
{
    EditListClass::SetControls(controls);
    m_controlsSet = true;
    if (m_tagFieldsSet)
        setUpTagging();
    else
        setTagColumnWidth(0);
}

void TagEditListClass::setUpTagging()
{
    // Guards against wiring twice, which would connect each button's click twice.
    if (m_taggingSetUp)
        return;
    m_taggingSetUp = true;
    setTagColumnWidth(0);
    for (const QPointer<QAbstractButton>& b : TAGCONTROLS)
        if (b) {
            QAbstractButton* button = b;
            // Buttons are connected even when tagging is not allowed; `TakeAccepted` then ignores
            // them.
            connect(button, &QAbstractButton::clicked, this, [this, button] { TakeAccepted(button); });
        }
    if (!ALLOWTAGGING)
        return;
    // The Edit menu items are added only when a Turn Tagging Off button exists.
    if (m_editMenu && TAGCONTROLS[TaggingOffControl]) {
        m_editMenu->addSeparator();
        EDITTAGGINGON = m_editMenu->addAction(iconFor(QStringLiteral("~small_tagall.ico")),
                                              Translate(QStringLiteral("Turn Tagging On")) + QStringLiteral("\tF6"));
        EDITTAGGINGOFF = m_editMenu->addAction(iconFor(QStringLiteral("~small_untagall.ico")),
                                               Translate(QStringLiteral("Turn Tagging Off")) + QStringLiteral("\tF6"));
        EDITTAGGINGOFF->setVisible(false);
        const bool allowed = CheckAccess(Right::Tag);
        EDITTAGGINGON->setEnabled(allowed);
        EDITTAGGINGOFF->setEnabled(allowed);
        for (QAction* a : {EDITTAGGINGON.data(), EDITTAGGINGOFF.data()})
            connect(a, &QAction::triggered, this, [this, a] { TakeAccepted(a); });
    }
    for (Control c : {TagItemControl, UntagItemControl, TagAllControl, UntagAllControl, TaggingOffControl})
        if (TAGCONTROLS[c])
            TAGCONTROLS[c]->hide();
    if (TAGCONTROLS[TaggingOnControl])
        TAGCONTROLS[TaggingOnControl]->setVisible(CheckAccess(Right::Tag));
}

void TagEditListClass::AddColumn(int column, ListField field)
{
    // Column numbers from 1 up are passed to the base one lower; for example, column 3 reaches the
    // base as 2.
    EditListClass::AddColumn(column >= 1 ? column - 1 : column, std::move(field));
}

int TagEditListClass::ListColumn(int column, bool reverse) const
{
    // Shifts by one in each direction: forward 2 becomes 3, reverse 3 becomes 2, matching the tag
    // column at list column 1.
    return reverse ? column - 1 : column + 1;
}

// The tag column is as wide as the list's font size times factor, in
// dialog units; 0 hides it.
void TagEditListClass::setTagColumnWidth(double factor)
{
    if (!m_view || m_model->columnCount() < 1)
        return;
    QHeaderView* header = m_view->horizontalHeader();
    if (factor <= 0) {
        header->setSectionHidden(0, true);
        return;
    }
    // A font set in pixels reports no point size, so 8 points is assumed then.
    const double points = m_view->font().pointSizeF() > 0 ? m_view->font().pointSizeF() : 8;
    const int perChar = std::max(1, QFontMetrics(m_view->font()).averageCharWidth());
    // Average character width / 4 is one dialog unit; for example, 8 points × 1.5 × 7 px / 4 = 21
    // px, and any result below 20 px is raised to 20.
    const int pixels = std::max(20, int(points * factor * perChar / 4 + 0.5));
    header->setSectionHidden(0, false);
    header->resizeSection(0, pixels);
}

bool TagEditListClass::usable(Control c) const
{
    return TAGCONTROLS[c] && TAGCONTROLS[c]->isEnabled();
}

int TagEditListClass::firstLineOf(int row) const
{
    while (row > 1 && rowAt(row).lineNo > 1 && rowAt(row - 1).recordId == rowAt(row).recordId
           && rowAt(row - 1).header == rowAt(row).header)
        --row;
    return row;
}

// --- tagging -------------------------------------------------------------------------------

void TagEditListClass::tagRow(int row, bool tag)
{
    if (row < 1 || row > rowCount())
        return;
    row = firstLineOf(row);
    const DisplayRow& r = rowAt(row);
    // Header and non-taggable rows are skipped; a click on any line of a record acts on its first
    // line.
    if (r.header || r.notTaggable)
        return;
    const int32_t id = r.recordId;
    if (tag) {
        // `m_rowInHand` is set only for the `GetRowText` call and cleared straight after.
        m_rowInHand = row;
        const QString text = GetRowText();
        m_rowInHand = 0;
        TAGLIST->AddTag(id, text);
    } else {
        TAGLIST->RemoveTag(id);
    }
    DisplayRow& changed = m_model->rows()[std::size_t(row - 1)];
    changed.tagged = tag;
    changed.tagIcon = tag ? 2 : 1;
    // During `TagAll` the per-row repaint is skipped, and one repaint of all rows follows the loop
    // instead.
    if (!TAGGINGALL)
        m_model->rowsChanged(row - 1, row - 1);
}

Level TagEditListClass::TagItem(bool tag, bool moveNext)
{
    // Moving down still happens when tagging is off or not allowed.
    if (ALLOWTAGGING && isTagging())
        tagRow(currentRow(), tag);
    if (moveNext)
        ScrollDown();
    return Level::Done;
}

Level TagEditListClass::TagAll(bool tag)
{
    TAGGINGALL = true;
    if (ALLOWTAGGING && isTagging()) {
        // Finishes the load first, so rows not yet fetched are included; `FreeTags` is called
        // before the walk.
        finishLoading();
        TAGLIST->FreeTags();
        for (int row = 1; row <= rowCount(); ++row)
            if (rowAt(row).lineNo == 1)
                tagRow(row, tag);
        m_model->rowsChanged(0, rowCount() - 1);
    }
    TAGGINGALL = false;
    return Level::Done;
}

Level TagEditListClass::RefreshTags()
{
    if (!ALLOWTAGGING)
        return Level::Done;
    QHash<int32_t, QString> listed;
    for (int row = 1; row <= rowCount(); ++row) {
        DisplayRow& r = m_model->rows()[std::size_t(row - 1)];
        // Continuation lines keep their icon from `SetQueueRecord`.
        if (r.lineNo != 1)
            continue;
        if (!r.header && !r.notTaggable && TAGLIST->IsTagged(r.recordId)) {
            r.tagged = true;
            r.tagIcon = 2;
            m_rowInHand = row;
            listed.insert(r.recordId, GetRowText());
            m_rowInHand = 0;
        } else {
            r.tagged = false;
            r.tagIcon = r.header || r.notTaggable ? 0 : 1;
        }
    }
    // Only first-line records found tagged here are passed to `keepOnly`, along with their current
    // text.
    TAGLIST->keepOnly(listed);
    m_model->rowsChanged(0, rowCount() - 1);
    return Level::Done;
}

Level TagEditListClass::StartTagging()
{
    // Calls the base `EndEdit`, not the override below, so an open edit ends without touching the
    // tag controls.
    EditListClass::EndEdit();
    if (!ALLOWTAGGING)
        return Level::Done;
    ALLOWEDITING = false;
    VIEWMODE = Mode::Tagging;
    setTagColumnWidth(12.0 / 8);
    const std::array<QAbstractButton*, 5> record{m_insertButton, m_changeButton, m_deleteButton, m_saveButton,
                                                 m_cancelButton};
    for (std::size_t i = 0; i < record.size(); ++i)
        if (record[i]) {
            // Remembers which record buttons were hidden already, so leaving tagging shows only
            // the ones that were visible.
            m_hiddenBefore[i] = record[i]->isHidden();
            record[i]->hide();
        }
    if (TAGCONTROLS[TaggingOnControl])
        TAGCONTROLS[TaggingOnControl]->hide();
    for (Control c : {TagItemControl, UntagItemControl, TagAllControl, UntagAllControl, TaggingOffControl})
        if (TAGCONTROLS[c])
            TAGCONTROLS[c]->show();
    if (EDITTAGGINGON)
        EDITTAGGINGON->setVisible(false);
    if (EDITTAGGINGOFF)
        EDITTAGGINGOFF->setVisible(true);
    // Refreshes the selection so the item tag buttons are enabled to suit the current row.
    TakeNewSelection(0);
    return Level::Done;
}

Level TagEditListClass::EndEdit()
{
    // Read before `ALLOWEDITING` changes, because the record buttons are restored only when
    // tagging was on.
    const bool wasTagging = isTagging();
    ALLOWEDITING = true;
    if (ALLOWTAGGING) {
        setTagColumnWidth(0);
        if (wasTagging) {
            const std::array<QAbstractButton*, 5> record{m_insertButton, m_changeButton, m_deleteButton, m_saveButton,
                                                         m_cancelButton};
            for (std::size_t i = 0; i < record.size(); ++i)
                if (record[i] && !m_hiddenBefore[i])
                    record[i]->show();
        }
        if (TAGCONTROLS[TaggingOnControl])
            TAGCONTROLS[TaggingOnControl]->setVisible(CheckAccess(Right::Tag));
        for (Control c : {TagItemControl, UntagItemControl, TagAllControl, UntagAllControl, TaggingOffControl})
            if (TAGCONTROLS[c])
                TAGCONTROLS[c]->hide();
        if (EDITTAGGINGON)
            EDITTAGGINGON->setVisible(true);
        if (EDITTAGGINGOFF)
            EDITTAGGINGOFF->setVisible(false);
    }
    return EditListClass::EndEdit();
}

Level TagEditListClass::StartEdit()
{
    // Turn Tagging On stays hidden during an edit; `EndEdit` shows it again if the right allows.
    if (TAGCONTROLS[TaggingOnControl])
        TAGCONTROLS[TaggingOnControl]->hide();
    return EditListClass::StartEdit();
}

Level TagEditListClass::SetInitialMode()
{
    if (INITIALMODE == uint8_t(Mode::Tagging))
        return StartTagging();
    return EditListClass::SetInitialMode();
}

void TagEditListClass::DisableTagControls()
{
    // Only the single-item controls are switched; the all-rows controls are left as they are.
    for (Control c : {TagItemControl, UntagItemControl})
        if (TAGCONTROLS[c])
            TAGCONTROLS[c]->setEnabled(false);
}

void TagEditListClass::EnableTagControls()
{
    const bool allowed = CheckAccess(Right::Tag);
    for (Control c : {TagItemControl, UntagItemControl})
        if (TAGCONTROLS[c])
            TAGCONTROLS[c]->setEnabled(allowed);
}

// --- rows ------------------------------------------------------------------------------------

bool TagEditListClass::SetQueueRecord(DisplayRow& row)
{
    const bool result = EditListClass::SetQueueRecord(row);
    // Continuation lines and non-taggable rows show no box; other rows take their state from
    // `TAGLIST`.
    if (row.lineNo > 1 || row.notTaggable) {
        row.tagged = false;
        row.tagIcon = 0;
    } else {
        row.tagged = TAGLIST->IsTagged(row.recordId);
        row.tagIcon = row.tagged ? 2 : 1;
    }
    return result;
}

void TagEditListClass::SetRowColours(DisplayRow& row, bool highlight)
{
    EditListClass::SetRowColours(row, highlight);
    row.tagFg = 0;
    row.tagSelectedFg = 0xFFFFFF;
    // The tag column keeps fixed colours of its own; only `highlight` changes its backgrounds.
    row.tagBg = highlight ? 0xEEE2E7 : 0xFFFFFF;
    row.tagSelectedBg = highlight ? 0x993366 : 0x800000;
}

QVariant TagEditListClass::cellData(const DisplayRow& row, int listColumn, int role) const
{
    if (listColumn != 1)
        return EditListClass::cellData(row, listColumn, role);
    const bool shown = row.tagIcon > 0 && !row.notTaggable && !row.header;
    // A negative colour value yields no value, leaving that role to the view's default.
    const auto colour = [](int32_t value) { return value >= 0 ? QVariant(colourFromValue(value)) : QVariant(); };
    switch (role) {
    case Qt::DecorationRole: return shown ? QVariant(tagIcon(row.tagIcon == 2)) : QVariant();
    case Qt::AccessibleTextRole:
        return shown ? QVariant(row.tagged ? QStringLiteral("Tagged") : QStringLiteral("Not tagged")) : QVariant();
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::ForegroundRole: return colour(row.tagFg);
    case Qt::BackgroundRole: return colour(row.tagBg);
    case ListDelegate::SelectedForegroundRole: return colour(row.tagSelectedFg);
    case ListDelegate::SelectedBackgroundRole: return colour(row.tagSelectedBg);
    default: return {};
    }
}

// --- commands -----------------------------------------------------------------------------------

bool TagEditListClass::CheckAccess(int32_t right)
{
    if (right != Right::Tag)
        return EditListClass::CheckAccess(right);
    const WindowSecurityClass* s = security();
    // With no security object the Tag right counts as granted.
    return !s || (s->allowed() & Right::Tag) != 0;
}

Level TagEditListClass::TakeNewSelection(int row)
{
    const Level result = EditListClass::TakeNewSelection(row);
    const int current = currentRow();
    // On a header or non-taggable row the item tag buttons are disabled; otherwise their state
    // follows the right.
    if (current >= 1 && current <= rowCount() && (rowAt(current).header || rowAt(current).notTaggable))
        DisableTagControls();
    else
        EnableTagControls();
    return result;
}

Level TagEditListClass::TakeAccepted(QObject* control)
{
    if (ALLOWTAGGING && control) {
        const auto is = [&](Control c) { return TAGCONTROLS[c] && control == TAGCONTROLS[c]; };
        const bool allowed = CheckAccess(Right::Tag);
        if (is(TagItemControl))
            return allowed && usable(TagItemControl) ? TagItem(true, true) : Level::Done;
        if (is(UntagItemControl))
            return allowed && usable(UntagItemControl) ? TagItem(false, true) : Level::Done;
        if (is(TagAllControl))
            return allowed && usable(TagAllControl) ? TagAll(true) : Level::Done;
        if (is(UntagAllControl))
            return allowed && usable(UntagAllControl) ? TagAll(false) : Level::Done;
        if (is(TaggingOnControl))
            return allowed && usable(TaggingOnControl) && VIEWMODE == Mode::View ? StartTagging() : Level::Done;
        // Turning tagging off needs no right and no enabled check.
        if (is(TaggingOffControl))
            return EndEdit();
        if (EDITTAGGINGON && control == EDITTAGGINGON)
            return allowed && VIEWMODE == Mode::View ? StartTagging() : Level::Done;
        if (EDITTAGGINGOFF && control == EDITTAGGINGOFF)
            return EndEdit();
    }
    // Controls that are not tag controls, and every control when tagging is not allowed, go to the
    // base.
    return EditListClass::TakeAccepted(control);
}

Level TagEditListClass::TakeMouseClick(Click click, int row, int column)
{
    // The double click is consumed even without the right, so it never reaches the base while
    // tagging.
    if (isTagging() && click == Click::DoubleCell) {
        // The toggle acts on the selected record and never opens it for change.
        if (CheckAccess(Right::Tag)) {
            const int current = currentRow();
            if (current >= 1 && current <= rowCount())
                TagItem(!TAGLIST->IsTagged(rowAt(firstLineOf(current)).recordId), false);
        }
        return Level::Done;
    }
    return EditListClass::TakeMouseClick(click, row, column);
}

bool TagEditListClass::TakeAlertKey(QKeyEvent* key, bool focusOnList)
{
    if (ALLOWTAGGING) {
        // The keypad modifier is removed, so keypad and main keyboard keys act the same.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const int k = key->key();
        const bool allowed = CheckAccess(Right::Tag);
        if (mods == Qt::NoModifier && k == Qt::Key_F6) {
            if (allowed) {
                if (isTagging()) {
                    // F6 turns tagging off only when a Turn Tagging Off button exists; the key is
                    // consumed in every case.
                    if (TAGCONTROLS[TaggingOffControl])
                        EndEdit();
                } else if (VIEWMODE == Mode::View) {
                    StartTagging();
                }
            }
            return true;
        }
        const bool ctrl = mods == Qt::ControlModifier;
        const bool ctrlAlt = mods == (Qt::ControlModifier | Qt::AltModifier);
        if ((ctrl || ctrlAlt) && (k == Qt::Key_T || k == Qt::Key_U)) {
            const bool tag = k == Qt::Key_T;
            if (ctrl && allowed && usable(tag ? TagItemControl : UntagItemControl))
                TagItem(tag, true);
            else if (ctrlAlt && (allowed || !tag) && usable(tag ? TagAllControl : UntagAllControl))
                TagAll(tag);
            return true;
        }
    }
    return EditListClass::TakeAlertKey(key, focusOnList);
}

void TagEditListClass::ResetFormatting()
{
    EditListClass::ResetFormatting();
    if (ALLOWTAGGING)
        setTagColumnWidth(isTagging() ? 10.0 / 8 : 0);
}

void TagEditListClass::BuildRowPopup(QMenu& menu, int column, bool withRecordItems)
{
    EditListClass::BuildRowPopup(menu, column, withRecordItems);
    if (!ALLOWTAGGING)
        return;
    menu.addSeparator();
    // Outside tagging the popup offers only Turn Tagging On, enabled according to the right.
    if (!isTagging()) {
        addItem(menu, Translate(QStringLiteral("Turn Tagging On")), QStringLiteral("F6"),
                QStringLiteral("~small_tagall.ico"), PopupCommand::TaggingOnOff)
            ->setEnabled(CheckAccess(Right::Tag));
        return;
    }
    if (TAGCONTROLS[TaggingOffControl])
        addItem(menu, Translate(QStringLiteral("Turn Tagging Off")), QStringLiteral("F6"),
                QStringLiteral("~small_untagall.ico"), PopupCommand::TaggingOnOff);
    const auto offered = [this](Control c) {
        // A popup item is enabled only while its button exists, is enabled and is not hidden.
        return TAGCONTROLS[c] && TAGCONTROLS[c]->isEnabled() && !TAGCONTROLS[c]->isHidden();
    };
    addItem(menu, Translate(QStringLiteral("Tag Item")), QStringLiteral("Ctrl-T"), QStringLiteral("~small_tagon.ico"),
            PopupCommand::TagItem)
        ->setEnabled(offered(TagItemControl));
    addItem(menu, Translate(QStringLiteral("Untag Item")), QStringLiteral("Ctrl-U"),
            QStringLiteral("~small_tagoff.ico"), PopupCommand::UntagItem)
        ->setEnabled(offered(UntagItemControl));
    addItem(menu, Translate(QStringLiteral("Tag All")), QStringLiteral("Ctrl-Alt-T"),
            QStringLiteral("~small_tagall.ico"), PopupCommand::TagAll)
        ->setEnabled(offered(TagAllControl));
    addItem(menu, Translate(QStringLiteral("Untag All")), QStringLiteral("Ctrl-Alt-U"),
            QStringLiteral("~small_untagall.ico"), PopupCommand::UntagAll)
        ->setEnabled(offered(UntagAllControl));
    menu.addSeparator();
}

Level TagEditListClass::TakeRowPopup(PopupCommand command, int item, int column)
{
    const bool allowed = CheckAccess(Right::Tag);
    switch (command) {
    case PopupCommand::TaggingOnOff:
        // Turning off needs no right; turning on needs the Tag right.
        if (isTagging())
            return EndEdit();
        return allowed ? StartTagging() : Level::Done;
    case PopupCommand::TagItem:
    case PopupCommand::UntagItem: return allowed ? TagItem(command == PopupCommand::TagItem, false) : Level::Done;
    case PopupCommand::TagAll:
    case PopupCommand::UntagAll: return allowed ? TagAll(command == PopupCommand::TagAll) : Level::Done;
    default: return EditListClass::TakeRowPopup(command, item, column);
    }
}

} // namespace zarn
