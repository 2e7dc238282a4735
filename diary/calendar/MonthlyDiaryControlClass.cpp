/*
 * Puts a diary's occurrences on a MonthGridWidget. Init builds the grid in the host's layout and
 * routes its signals to TakeControlEvent. ShowDate sets the grid to the 42 days from
 * monthViewStart of the current date and colours each cell. Each occurrence becomes a DayTextEntry
 * in m_dayTexts: with deferral off, it is inserted and its day's cell rewritten at once; with
 * deferral on, entries are only collected until writeTexts sorts them and writes all cells
 * together. printPages builds the printed month from the same entries.
 */
#include "diary/calendar/MonthlyDiaryControlClass.h"

#include <QLayout>
#include <QVBoxLayout>

#include "diary/calendar/DiaryPrint.h"
#include "diary/calendar/MonthGridWidget.h"
#include "framework/windows/AppWindowManager.h"

namespace zarn {

MonthlyDiaryControlClass::MonthlyDiaryControlClass() = default;

MonthlyDiaryControlClass::~MonthlyDiaryControlClass() = default;

void MonthlyDiaryControlClass::Init(QWidget* host, int32_t user, int32_t* currentDate, AppWindowManager* windowManager,
                                    QDateEdit* dateControl, QAbstractButton* newButton, QAbstractButton* editButton,
                                    QAbstractButton* deleteButton)
{
    DiaryControlClass::Init(host, user, currentDate, windowManager, dateControl, newButton, editButton, deleteButton);
    // Parented to the host, which therefore owns and deletes the grid.
    auto* grid = new MonthGridWidget(host);
    grid->setAccessibleName(QStringLiteral("Month calendar"));
    if (host) {
        // A host without a layout gets a vertical one; constructing it with the host installs it
        // there.
        if (!host->layout())
            new QVBoxLayout(host);
        host->layout()->addWidget(grid);
    }
    m_control = grid;
    // The grid is the connection context, so these lambdas stop with it. The date is not passed
    // on; handlers read grid()->date().
    QObject::connect(grid, &MonthGridWidget::dateChange, grid, [this] { TakeControlEvent(DateChange); });
    QObject::connect(grid, &MonthGridWidget::dateDblClick, grid, [this] { TakeControlEvent(DateDblClick); });
    // Set last; every other method does nothing, or returns early, until the grid exists.
    m_ready = true;
}

MonthGridWidget* MonthlyDiaryControlClass::grid() const
{
    // m_control holds the grid made in Init.
    return static_cast<MonthGridWidget*>(m_control.data());
}

int32_t MonthlyDiaryControlClass::GetStartDate() const
{
    return monthViewStart(GetDate());
}

int32_t MonthlyDiaryControlClass::GetEndDate() const
{
    // E.g. start 1000 gives 1041.
    return GetStartDate() + MonthGridWidget::kCells - 1;
}

bool MonthlyDiaryControlClass::ShowDate()
{
    // Before Init there is no grid to show; true is still returned.
    if (!m_ready)
        return true;
    const int32_t start = GetStartDate(), date = GetDate();
    grid()->setRange(start, date);
    DiaryControlClass::ShowDate();
    // Each of the 42 cells gets the background that dateBackColor gives relative to the current
    // date.
    for (int32_t d = start; d < start + MonthGridWidget::kCells; ++d)
        grid()->setDateBackColor(d, colourFromValue(dateBackColor(d, date)));
    return true;
}

void MonthlyDiaryControlClass::ClearDisplay()
{
    m_dayTexts.clear();
    // While deferring, pending is set even if no occurrence arrives, so writeTexts still empties
    // the cells.
    m_textsPending = m_deferTexts;
    // Deferred texts are written to every cell once the load is done.
    if (m_ready && !m_deferTexts)
        grid()->clearTexts();
}

int32_t MonthlyDiaryControlClass::AddOccurrence(const DiaryOccurrence& o)
{
    // 5 is returned on every path. Occurrences outside the range, or arriving before Init, are
    // dropped.
    if (!m_ready || o.date < rangeStart() || o.date > rangeEnd())
        return 5;
    // A prepared occurrence's line is made: its text is not needed.
    DayTextEntry entry{o.date, o.startTime, o.allDay, o.face.isNull() ? o.text : QString(), o.face};
    if (m_deferTexts) {
        m_dayTexts.push_back(std::move(entry));
        m_textsPending = true;
        return 5;
    }
    // Immediate path: the entry is inserted, then only its day's cell text is rebuilt.
    insertDayText(m_dayTexts, std::move(entry));
    grid()->setDateText(o.date, monthCellText(m_dayTexts, o.date));
    return 5;
}

void MonthlyDiaryControlClass::prepareOccurrence(DiaryOccurrence& o)
{
    // The line comes from the start time, the all-day flag and the text; AddOccurrence then keeps
    // this line and not the text.
    o.face = monthCellLine(o.startTime, o.allDay != 0, o.text);
}

void MonthlyDiaryControlClass::deferTexts(bool on)
{
    m_deferTexts = on;
    // Turning deferral off flushes what was collected.
    if (!on)
        writeTexts();
}

void MonthlyDiaryControlClass::DisplayFilled()
{
    writeTexts();
}

std::optional<int> MonthlyDiaryControlClass::displayVersion() const
{
    if (!m_ready)
        return std::nullopt;
    // Callers can compare this version to tell whether cell texts changed; there is none before
    // Init.
    return grid()->textsVersion();
}

void MonthlyDiaryControlClass::writeTexts()
{
    if (!m_textsPending || !m_ready)
        return;
    // Cleared first, so later calls write nothing until new lines are collected.
    m_textsPending = false;
    // Each day's lines in order, then each cell's text once.
    m_order.sort(m_dayTexts);
    const int32_t start = GetStartDate();
    std::vector<QString> texts = monthCellTexts(m_dayTexts, start, MonthGridWidget::kCells);
    // When the grid already starts at this date, one setTexts call writes everything.
    if (grid()->dateStart() == start) {
        grid()->setTexts(std::move(texts));
        return;
    }
    // Otherwise dates outside the grid's current range are dropped by setDateText. E.g. with the
    // grid at 1007 and start 1000, dates 1000 to 1006 are lost and 1007 onward land in cells 0 to
    // 34.
    grid()->clearTexts();
    for (int i = 0; i < MonthGridWidget::kCells; ++i)
        grid()->setDateText(start + i, texts[std::size_t(i)]);
}

std::shared_ptr<const PageModel> MonthlyDiaryControlClass::printPages() const
{
    MonthPrint print;
    print.start = GetStartDate();
    print.current = GetDate();
    // Built from the collected entries, not from the grid's cells.
    const std::vector<QString> texts = monthCellTexts(m_dayTexts, print.start, MonthGridWidget::kCells);
    print.texts = QStringList(texts.begin(), texts.end());
    return layoutMonthPrint(print);
}

} // namespace zarn
