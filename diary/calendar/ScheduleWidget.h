#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QStringList>

namespace zarn {

// A schedule of one or more days side by side: a time ruler down the left in
// rows of the time increment (5 to 60 minutes), prime time shaded, an
// all-day band under the day headings, and one block per appointment, its
// task bar in one colour and its body in another. Times are minutes after
// midnight; columns count from 0 here, while the selection's column
// (selectColumn) counts from 1 and is 0 when nothing is selected.
//
//     schedule->setColumns(7);
//     schedule->setFirstDate(sunday);
//     int key = schedule->addAppointment(540, 600, 0, QStringLiteral("Hearing (Court Date)"));
//     schedule->setBackColor(key, Qt::yellow);
//
// Mouse and keys: a click selects a block or starts a time selection; a
// block not locked is dragged by its body and stretched by its lower edge;
// a double-click opens a block or the slot under it; the right button asks
// for the context menu. Arrows move the slot cursor (Shift widens it, Ctrl
// moves the selected block, Ctrl+Shift stretches it), Enter opens, Insert
// and typing start a new appointment on the slot, Delete asks to delete.
class ScheduleWidget : public QAbstractScrollArea {
    Q_OBJECT

public:
    struct Block {
        int key = 0;
        int column = 0;
        int start = 0; // minutes
        int end = 0;   // minutes, at most 1440
        bool allDay = false;
        bool lockTimes = false;
        bool remindIcon = false;
        int code = 0;
        QString text;
        QColor back = Qt::white;
        QColor taskBar = Qt::black;
    };

    explicit ScheduleWidget(QWidget* parent = nullptr);
    ~ScheduleWidget() override;

    void setColumns(int columns);
    int columns() const { return m_columns; }
    // The day number of the first column, for the headings.
    void setFirstDate(int32_t date);
    int32_t firstDate() const { return m_firstDate; }
    void setTimeIncrement(int minutes);
    int timeIncrement() const { return m_increment; }
    // Scrolls so that this minute is at the top.
    void setTopTime(int minute);
    void setColumnColour(int column, const QColor& colour);

    void setColours(const QColor& header, const QColor& background, const QColor& prime, const QColor& nonPrime,
                    const QColor& allDay);
    static constexpr int kPrimeTimeStart = 540;
    static constexpr int kPrimeTimeEnd = 1080;

    // Adds a block from `start` to `end` on the column -dayOffset (0 the
    // first day, -1 the second ...); its key (1 and up), or 0 when that day
    // is not shown.
    int addAppointment(int start, int end, int dayOffset, const QString& text);
    // The same for a block made whole (times, text, flags, colours and code;
    // its key and column are set here), as one change.
    int addBlock(Block b, int dayOffset);
    // While held, additions and clearing change what the schedule shows as
    // one change, made when it is let go (a view holds it over a load).
    void holdChanges(bool on);
    void clearAppointments();
    // For a load that would put back the very blocks shown: what clearing
    // does to the selection and a drag, the blocks and their keys kept.
    void keepAppointments();
    void setAllDay(int key, bool on);
    void setLockTimes(int key, bool on);
    void setRemindIcon(int key, bool on);
    void setTaskBarColor(int key, const QColor& colour);
    void setBackColor(int key, const QColor& colour);
    void setCode(int key, int code);
    const Block* block(int key) const;
    const std::vector<Block>& blocks() const { return m_blocks; }

    // The selected block's key; 0 for none.
    int appointSelect() const { return m_selected; }
    void selectAppointment(int key);
    // The selected time: column from 1 (0 none), start and end in minutes.
    int selectColumn() const { return m_selColumn; }
    int selectStartTime() const { return m_selStart; }
    int selectEndTime() const { return m_selEnd; }
    void setTimeSelection(int column, int start, int end);
    void clearTimeSelection();

    // Moves or stretches a block as a drag would and reports it (appChanged);
    // false for a locked block or a place outside the days shown.
    bool moveAppointment(int key, int column, int start, int end);

    // What a screen reader is told of a day, a block and the selected slot.
    QString dayText(int column) const;
    QString blockText(const Block& b) const;
    QString slotText() const;
    // Bumped whenever what the schedule shows changes.
    int contentVersion() const { return m_version; }
    // Bumped whenever a block is added, changed or taken away.
    int blocksVersion() const { return m_blocksVersion; }

    // Geometry, for tests and the accessibility layer (viewport coordinates).
    QRect columnRect(int column) const;
    QRect blockRect(int key) const;
    QPoint slotPoint(int column, int minute) const;
    // What a block shows and where: lines that each fit the rect. The time
    // leads where it fits beside enough of the subject; otherwise the
    // subject comes alone, wrapped and elided (the tooltip holds the rest).
    struct Label {
        QRect rect;
        QStringList lines;
    };
    Label blockLabel(int key) const;
    // Days are kept wide enough to read a subject, so a month may not fit
    // across: this scrolls sideways until the column is in sight.
    void ensureColumnVisible(int column);
    QSize sizeHint() const override;

Q_SIGNALS:
    void appSelect(int key);
    void appDblClick(int key);
    void appChanged(int key);
    void timeSelect();
    void timeDblClick();
    void textChange(const QString& typed);
    void displayMenu(const QPoint& globalPos);
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Drag { None, Select, Move, Resize };
    struct Hit {
        int column = -1;
        int minute = -1; // -1 in the all-day band
        int key = 0;
        bool lowerEdge = false;
    };

    Block* find(int key);
    Hit hitTest(const QPoint& p) const;
    int rowHeight() const;
    int headerHeight() const;
    int bandHeight() const;
    int rulerWidth() const;
    int readableColumnWidth() const;
    int topArea() const { return headerHeight() + bandHeight(); }
    double columnWidth() const;
    int yOf(int minute) const; // viewport y of a minute
    void updateScrollRange();
    void changed();
    void layoutLanes();
    void moveCursor(int dColumn, int dRows, bool widen);
    void shiftSelected(int dColumn, int dRows, bool stretch);
    void selectUnderCursor();
    void announce(int childIndexHint);

    int m_columns = 1;
    int32_t m_firstDate = 0;
    int m_increment = 30;
    // The ruler's width, measured once per font: shaping text is slow.
    mutable int m_rulerWidth = -1;
    mutable QFont m_rulerFont;
    QColor m_header{Qt::white}, m_background{QColor(207, 199, 221)}, m_prime{QColor(231, 227, 238)},
        m_nonPrime{QColor(207, 199, 221)}, m_allDayColour{QColor(102, 0, 153)};
    QHash<int, QColor> m_columnColours;

    std::vector<Block> m_blocks;
    QHash<int, std::pair<int, int>> m_lanes; // key -> (lane, lanes), laid out when next asked for
    bool m_lanesDirty = false;
    int m_nextKey = 1;
    int m_selected = 0;
    int m_selColumn = 0, m_selStart = 0, m_selEnd = 0;
    int m_version = 0;
    int m_blocksVersion = 0;
    bool m_held = false;
    bool m_heldChange = false;
    bool m_heldRange = false;

    Drag m_drag = Drag::None;
    QPoint m_pressAt;
    Hit m_pressHit;
    bool m_dragging = false;
    int m_dragColumn = 0, m_dragStart = 0, m_dragEnd = 0;
};

} // namespace zarn
