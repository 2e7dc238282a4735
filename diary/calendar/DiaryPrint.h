#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QColor>
#include <QString>
#include <QStringList>

namespace zarn {

class PageModel;

// The printed diary: a month of 42 days, or a schedule of its columns from
// 05:00 to midnight, each on one landscape page laid out by the report layer,
// so the preview, the printer and PDF show the same page.

struct MonthPrint {
    int32_t start = 0;   // the first cell's date (a Sunday)
    int32_t current = 0; // the current date, whose month is shown
    QStringList texts;   // each cell's lines, joined by CR LF
};
// "Monthly Diary <first> to <last>", "Printed: <today> : <time>".
std::shared_ptr<const PageModel> layoutMonthPrint(const MonthPrint& print);

struct SchedulePrint {
    struct Block {
        int column = 0;
        int start = 0; // minutes
        int end = 0;
        bool allDay = false;
        QString text;
        QColor back;
        QColor taskBar;
    };
    int32_t start = 0;
    int columns = 1;
    std::vector<Block> blocks;
};
// "ZARN Diary", "Printed : <today> : <time>".
std::shared_ptr<const PageModel> layoutSchedulePrint(const SchedulePrint& print);
constexpr int kPrintTimeStart = 300;
constexpr int kPrintTimeEnd = 1440;

// Opens the print preview of the pages, from which they go to the printer,
// PDF or HTML; false when it could not open.
bool showDiaryPreview(std::shared_ptr<const PageModel> pages);

} // namespace zarn
