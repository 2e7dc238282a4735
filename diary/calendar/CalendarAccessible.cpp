/*
 * Gives screen readers a view into the schedule and month-grid widgets. A factory hands each
 * widget a CalendarAccessible, which lists the widget's parts as registered PartAccessible
 * children. For a schedule the parts are each column's day header followed by that column's
 * blocks, plus the selected slot when there is one. For a month grid there is one part per cell.
 * Each part answers its name, screen rectangle and selected state by asking the widget when it is
 * queried. The parent rebuilds the child list whenever the widget's content version changes.
 */
#include "diary/calendar/CalendarAccessible.h"

#include <algorithm>
#include <vector>

#include <QAccessibleWidget>
#include <QPointer>

#include "diary/calendar/MonthGridWidget.h"
#include "diary/calendar/ScheduleWidget.h"

namespace zarn {

namespace {

// One part of a calendar, as the calendar's interface lists it.
struct Part {
    enum Kind { Day, Block, Slot, Cell } kind;
    // For a Block this is the block's key, not its position, so a part keeps naming the same
    // appointment while the blocks are reordered.
    int index = 0; // the column, the block's key or the cell
};

// A part has no QObject of its own. It reads everything through the widget it was made for, and
// the QPointer makes isValid go false once that widget is destroyed.
class PartAccessible final : public QAccessibleInterface {
public:
    PartAccessible(QWidget* widget, Part part) : m_widget(widget), m_part(part) {}

    bool isValid() const override { return m_widget; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!m_widget)
            return {};
        if (t == QAccessible::Name) {
            // Schedule names come from the widget: the column's day text, the block's text (empty
            // once the key no longer finds a block), or the slot text. A month grid names any part
            // by its cell index.
            if (auto* s = qobject_cast<ScheduleWidget*>(m_widget.data())) {
                switch (m_part.kind) {
                case Part::Day: return s->dayText(m_part.index);
                case Part::Block:
                    if (const ScheduleWidget::Block* b = s->block(m_part.index))
                        return s->blockText(*b);
                    return {};
                case Part::Slot: return s->slotText();
                default: return {};
                }
            }
            if (auto* g = qobject_cast<MonthGridWidget*>(m_widget.data()))
                return g->cellName(m_part.index);
        }
        if (t == QAccessible::Description && m_part.kind == Part::Block)
            return QStringLiteral("Enter opens the appointment; Ctrl and the arrows move it");
        if (t == QAccessible::Description && m_part.kind == Part::Slot)
            return QStringLiteral("Enter or Insert makes an appointment here");
        return {};
    }

    QRect rect() const override
    {
        if (!m_widget)
            return {};
        // Schedule rectangles are in viewport coordinates, so they are mapped through the viewport
        // rather than the widget. When nothing matches, the empty rectangle maps to the area's
        // global top-left with no size.
        QRect r;
        QWidget* area = m_widget;
        if (auto* s = qobject_cast<ScheduleWidget*>(m_widget.data())) {
            area = s->viewport();
            if (m_part.kind == Part::Block)
                r = s->blockRect(m_part.index);
            else if (m_part.kind == Part::Day)
                r = s->columnRect(m_part.index);
            else if (s->selectColumn() > 0)
                r = QRect(s->slotPoint(s->selectColumn() - 1, s->selectStartTime()), QSize(1, 1));
        } else if (auto* g = qobject_cast<MonthGridWidget*>(m_widget.data())) {
            r = g->cellRect(m_part.index);
        }
        return QRect(area->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override
    {
        switch (m_part.kind) {
        case Part::Day: return QAccessible::ColumnHeader;
        case Part::Block: return QAccessible::ListItem;
        default: return QAccessible::Cell;
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        if (auto* w = qobject_cast<ScheduleWidget*>(m_widget.data())) {
            // A block is selected when the widget's selected appointment equals its key. The slot
            // counts as selected while no appointment is (appointSelect is 0).
            s.selected = (m_part.kind == Part::Block && w->appointSelect() == m_part.index)
                         || (m_part.kind == Part::Slot && w->appointSelect() == 0);
        } else if (auto* g = qobject_cast<MonthGridWidget*>(m_widget.data())) {
            // A month cell is selected when the grid's first date plus the cell index is the
            // grid's current date. For example, a first date of 100 and a current date of 112
            // select cell 12.
            s.selected = g->dateStart() + m_part.index == g->date();
        }
        // Only the selected part can be focused, and only while the widget itself holds the focus.
        s.focused = s.selected && m_widget->hasFocus();
        return s;
    }

private:
    QPointer<QWidget> m_widget;
    Part m_part;
};

// A calendar's interface: its parts as children, rebuilt whenever the
// calendar's content changed.
class CalendarAccessible final : public QAccessibleWidget {
public:
    explicit CalendarAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::List) {}
    ~CalendarAccessible() override { drop(); }

    // Every query rebuilds first, so the children always match the widget's current content.
    int childCount() const override
    {
        rebuild();
        return int(m_ids.size());
    }
    QAccessibleInterface* child(int index) const override
    {
        rebuild();
        return index >= 0 && index < int(m_ids.size()) ? QAccessible::accessibleInterface(m_ids[std::size_t(index)])
                                                       : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        rebuild();
        for (std::size_t i = 0; i < m_ids.size(); ++i)
            if (QAccessible::accessibleInterface(m_ids[i]) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        rebuild();
        for (std::size_t i = 0; i < m_ids.size(); ++i)
            if (QAccessibleInterface* c = QAccessible::accessibleInterface(m_ids[i]); c && c->state().selected)
                return c;
        return nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        rebuild();
        // Searches from the end so that later parts (blocks after their header, the slot last) win
        // where they overlap. Day headers are skipped because a column's rectangle covers all of
        // its blocks.
        for (auto it = m_ids.rbegin(); it != m_ids.rend(); ++it)
            if (QAccessibleInterface* c = QAccessible::accessibleInterface(*it);
                c && c->role() != QAccessible::ColumnHeader && c->rect().contains(x, y))
                return c;
        return nullptr;
    }

private:
    // The ids were registered by rebuild, so their interfaces are deleted through QAccessible
    // here, on a rebuild and in the destructor.
    void drop() const
    {
        for (QAccessible::Id id : m_ids)
            QAccessible::deleteAccessibleInterface(id);
        m_ids.clear();
    }
    void rebuild() const
    {
        QWidget* w = widget();
        int version = 0;
        std::vector<Part> parts;
        if (auto* s = qobject_cast<ScheduleWidget*>(w)) {
            // The slot's presence is folded into the version so that selecting or clearing a slot
            // also rebuilds. For example, content version 3 gives 7 with a slot and 6 without.
            version = s->contentVersion() * 2 + (s->selectColumn() > 0 ? 1 : 0);
            for (int c = 0; c < s->columns(); ++c) {
                parts.push_back({Part::Day, c});
                std::vector<const ScheduleWidget::Block*> blocks;
                for (const ScheduleWidget::Block& b : s->blocks())
                    if (b.column == c)
                        blocks.push_back(&b);
                // All-day blocks come first (!allDay is false for them), then the rest by start
                // time. A stable sort keeps equal blocks in the widget's order.
                std::stable_sort(blocks.begin(), blocks.end(), [](const auto* a, const auto* b) {
                    return std::pair(!a->allDay, a->start) < std::pair(!b->allDay, b->start);
                });
                for (const auto* b : blocks)
                    parts.push_back({Part::Block, b->key});
            }
            if (s->selectColumn() > 0)
                parts.push_back({Part::Slot, 0});
        } else if (auto* g = qobject_cast<MonthGridWidget*>(w)) {
            version = g->contentVersion();
            for (int i = 0; i < MonthGridWidget::kCells; ++i)
                parts.push_back({Part::Cell, i});
        }
        // An empty list never counts as current, so a widget with no parts is rebuilt on every
        // query.
        if (version == m_version && !m_ids.empty())
            return;
        drop();
        m_version = version;
        for (const Part& p : parts)
            m_ids.push_back(QAccessible::registerAccessibleInterface(new PartAccessible(w, p)));
    }

    // Mutable because the const overrides above all rebuild. -1 never equals a real version, so
    // the first query always builds.
    mutable std::vector<QAccessible::Id> m_ids;
    mutable int m_version = -1;
};

QAccessibleInterface* PartAccessible::parent() const
{
    return m_widget ? QAccessible::queryAccessibleInterface(m_widget.data()) : nullptr;
}

// The widgets are matched by their qualified class names. Any other object gets nullptr, leaving
// it to Qt's other factories.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("zarn::ScheduleWidget") || className == QLatin1String("zarn::MonthGridWidget"))
        return new CalendarAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void installCalendarAccessibility()
{
    // The static initialiser runs once, so repeated calls never install the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace zarn
