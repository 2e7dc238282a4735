/*
 * Tests the diary's calendar rules and one printed week layout: which dates each view covers, how
 * days are shaded, how a day's entries become cell text, how block labels, detail text, colours
 * and filters come out, and how overlapping times split into lanes. Most tests pass fixed dates
 * built with ymd and compare exact results, so each expected value is a worked example of its
 * rule. The print test lays out a crowded week, writes it to PDF and reads it back with the
 * external pdftotext tool, so that tool must be installed. It also checks the laid-out rectangles
 * directly.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "diary/calendar/DiaryPrint.h"
#include "diary/calendar/DiaryRules.h"
#include "framework/report/PageModel.h"
#include "framework/report/PdfReportWriter.h"
#include "framework/utility/UtilityClass.h"
#include "platform/DateTime.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {
namespace {

// Builds a date value with DateTime::fromYmd. The tests add and subtract whole days from it, as in
// day + 1 and first + 41, so one unit is one day.
int32_t ymd(int y, int m, int d)
{
    return DateTime::fromYmd(y, m, d);
}

// The dates each view shows, around month and year ends (31 December 2026
// is a Thursday; February 2028 has 29 days).
TEST(DiaryRules, EachViewShowsItsRangeAroundTheCurrentDate)
{
    // Each case gives a view width, the current date, and the first and last dates the view should
    // show.
    struct Case {
        int columns; // 0: the month calendar
        int32_t date, first, last;
    };
    // Widths 28 to 31 all show the calendar month that holds the date, whatever the count, so 31
    // columns set in a 29-day February end on the 29th.
    const Case cases[] = {
        {0, ymd(2026, 12, 31), ymd(2026, 11, 29), ymd(2027, 1, 9)},  // the 1st a Tuesday
        {0, ymd(2026, 11, 15), ymd(2026, 11, 1), ymd(2026, 12, 12)}, // the 1st a Sunday
        {0, ymd(2027, 2, 28), ymd(2027, 1, 31), ymd(2027, 3, 13)},
        {1, ymd(2026, 12, 31), ymd(2026, 12, 31), ymd(2026, 12, 31)},
        {7, ymd(2026, 12, 31), ymd(2026, 12, 27), ymd(2027, 1, 2)},
        {7, ymd(2027, 1, 3), ymd(2027, 1, 3), ymd(2027, 1, 9)}, // a Sunday starts its own week
        {28, ymd(2027, 2, 14), ymd(2027, 2, 1), ymd(2027, 2, 28)},
        {29, ymd(2028, 2, 29), ymd(2028, 2, 1), ymd(2028, 2, 29)},
        {30, ymd(2026, 11, 30), ymd(2026, 11, 1), ymd(2026, 11, 30)},
        {31, ymd(2026, 12, 31), ymd(2026, 12, 1), ymd(2026, 12, 31)},
        // A month-long schedule set up for 31 columns shows the month it is in.
        {31, ymd(2028, 2, 10), ymd(2028, 2, 1), ymd(2028, 2, 29)},
    };
    for (const Case& c : cases) {
        // Prints the width and the raw date with any failure, since one loop checks every case.
        SCOPED_TRACE(testing::Message() << c.columns << " columns on day " << c.date);
        // The month calendar has no end function. Its last date is taken as 41 days past its
        // start, which makes six full weeks: from 2026-11-29 that gives 2027-01-09.
        const int32_t first = c.columns == 0 ? monthViewStart(c.date) : scheduleStart(c.columns, c.date);
        const int32_t last = c.columns == 0 ? first + 41 : scheduleEnd(c.columns, c.date);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        if (c.columns == 0) {
            // Every month view must start on weekday 0, the day the cases call Sunday, so
            // 2026-11-01 begins its own grid.
            EXPECT_EQ(DateTime::weekday(first), 0);
        }
    }
}

TEST(DiaryRules, OnlyWeekdaysOfTheCurrentMonthAreWhite)
{
    // With the current date in December 2026, only Monday to Friday dates of that month and year
    // get kWhite; weekends and days of other months get kShade, even inside the visible grid.
    const int32_t current = ymd(2026, 12, 31);
    EXPECT_EQ(dateBackColor(ymd(2026, 11, 30), current), kShade); // a Monday of November
    EXPECT_EQ(dateBackColor(ymd(2026, 12, 1), current), kWhite);  // a Tuesday
    EXPECT_EQ(dateBackColor(ymd(2026, 12, 5), current), kShade);  // a Saturday
    EXPECT_EQ(dateBackColor(ymd(2026, 12, 6), current), kShade);  // a Sunday
    EXPECT_EQ(dateBackColor(ymd(2027, 1, 1), current), kShade);   // a Friday of January
    // The same month number in another year still shades, so both month and year are compared.
    EXPECT_EQ(dateBackColor(ymd(2025, 12, 1), current), kShade);  // December of another year
}

// A day's lines: all-day first, then by start time whatever the order they
// came in (ties in that order), eight characters of each text; other days
// stay apart. Entries put in place one by one and entries appended and
// sorted after read the same, a day at a time or a range at once.
TEST(DiaryRules, AMonthCellListsItsDayByTime)
{
    const int32_t day = ymd(2027, 3, 3);
    // Each entry is a date, a start time, an all-day flag and a text. The order is mixed, with two
    // 9:00 entries and one for the next day.
    const std::vector<DayTextEntry> arrivals = {
        {day, DateTime::fromHms(14, 0), 0, QStringLiteral("Conference call")},
        {day + 1, DateTime::fromHms(8, 0), 0, QStringLiteral("Tomorrow")},
        {day, DateTime::fromHms(9, 0), 0, QStringLiteral("Hearing at court")},
        {day, DateTime::fromHms(11, 0), 1, QStringLiteral("Holiday")},
        {day, DateTime::fromHms(9, 0), 0, QStringLiteral("Call")},
    };
    std::vector<DayTextEntry> inserted;
    // insertDayText keeps the vector ordered as each entry arrives, while sortDayTexts orders the
    // whole vector at once; both results must read the same.
    for (const DayTextEntry& e : arrivals)
        insertDayText(inserted, e);
    std::vector<DayTextEntry> sorted = arrivals;
    sortDayTexts(sorted);
    // Holiday has flag 1, so it leads as "All Day" with no time. "Hearing at court" is cut to
    // eight characters, "Hearing ", keeping its trailing space. Hearing comes before Call because
    // it arrived first at the same 9:00. Lines join with CRLF and there is no final break.
    const QString first = QStringLiteral("All Day Holiday\r\n09:00 Hearing \r\n09:00 Call\r\n14:00 Conferen");
    for (const std::vector<DayTextEntry>* q : {&inserted, &sorted}) {
        EXPECT_EQ(monthCellText(*q, day), first);
        EXPECT_EQ(monthCellText(*q, day + 1), QStringLiteral("08:00 Tomorrow"));
        EXPECT_EQ(monthCellText(*q, day + 2), QString());
        // A range of four days starting at day - 1 gives one string per day, empty where a day has
        // nothing.
        EXPECT_EQ(monthCellTexts(*q, day - 1, 4),
                  (std::vector<QString>{QString(), first, QStringLiteral("08:00 Tomorrow"), QString()}));
    }
}

TEST(DiaryRules, AScheduleBlockSaysItsTextAndLocation)
{
    // The location follows the text in parentheses, even when the text already ends in a
    // parenthesis.
    EXPECT_EQ(scheduleDescription(QStringLiteral("Hearing (Court Date)"), QStringLiteral("Court 3")),
              QStringLiteral("Hearing (Court Date) (Court 3)"));
    // A location of only spaces adds nothing.
    EXPECT_EQ(scheduleDescription(QStringLiteral("Hearing (Court Date)"), QStringLiteral("   ")),
              QStringLiteral("Hearing (Court Date)"));
    // Quotes show as typed.
    EXPECT_EQ(scheduleDescription(QStringLiteral("Say \"yes\" (Meeting)"), QString()),
              QStringLiteral("Say \"yes\" (Meeting)"));
    // A text of only spaces becomes "No Description".
    EXPECT_EQ(scheduleDescription(QStringLiteral("  "), QString()), QStringLiteral("No Description"));
}

TEST(DiaryRules, TheDetailsShowEverythingUnlessPersonalIsHidden)
{
    Appointment a;
    // Trailing spaces are trimmed in the output, which reads "Subject: Hearing".
    a.SUBJECT = QStringLiteral("Hearing  ");
    a.LOCATION = QStringLiteral("Court 3");
    a.Note = QStringLiteral("Bring the brief");
    a.APPOINTMENTDATE = ymd(2027, 3, 3);
    a.APPOINTMENTTIME = DateTime::fromHms(14, 30);
    a.APPOINTMENTTYPE = QStringLiteral("Court Date");
    a.CATEGORY = QStringLiteral("Billable");
    a.REMINDER = 1;
    // One labelled line per field, joined by CRLF; 14:30 shows as 2:30 PM and REMINDER 1 shows as
    // Yes.
    const QString full = QStringLiteral("Subject: Hearing\r\nLocation: Court 3\r\nNote: Bring the brief\r\n"
                                        "Date: 03/03/2027 2:30 PM\r\nType: Court Date\r\nCategory: Billable\r\n"
                                        "Reminder: Yes");
    EXPECT_EQ(appointmentDetailsText(a, false), full);

    a.CATEGORY = QStringLiteral("Personal");
    a.LOCATION.clear();
    a.Note.clear();
    a.REMINDER = 0;
    // A Personal appointment, with false as the second argument, shows only the word Personal.
    EXPECT_EQ(appointmentDetailsText(a, false), QStringLiteral("Personal"));
    // With true, the details show, but the empty Location and Note lines are dropped rather than
    // shown blank, and REMINDER 0 reads No.
    EXPECT_EQ(appointmentDetailsText(a, true),
              QStringLiteral("Subject: Hearing\r\nDate: 03/03/2027 2:30 PM\r\nType: Court Date\r\n"
                             "Category: Personal\r\nReminder: No"));
}

TEST(DiaryRules, BlocksTakeTheirTypeColourFromTheSettings)
{
    // A fresh UtilityClass, so the defaults below are expected before any setting is stored.
    UtilityClass utility;
    struct Case {
        const char* type;
        int32_t colour;
    };
    // Types without a value of their own, including "Hearing" and the lower-case "court date",
    // share one value, so the lookup is exact and case-sensitive.
    const Case defaults[] = {{"Conference", 15178884},  {"Meeting", 15198166},   {"Court Date", 8165599},
                             {"Preparation", 12706021}, {"Phone Call", 7596031}, {"Reminder", 13029029},
                             {"Other", 16229830},       {"Hearing", 16777215},   {"court date", 16777215}};
    for (const Case& c : defaults) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(typeColourValue(utility, QLatin1String(c.type)), c.colour);
    }
    // Storing "255" under Diary/CourtDates overrides only Court Date; Meeting keeps its default.
    ASSERT_TRUE(utility.PutSetting(QStringLiteral("Diary"), QStringLiteral("CourtDates"), QStringLiteral("255")));
    EXPECT_EQ(typeColourValue(utility, QStringLiteral("Court Date")), 255);
    EXPECT_EQ(typeColourValue(utility, QStringLiteral("Meeting")), 15198166);
    ASSERT_TRUE(utility.PutSetting(QStringLiteral("Diary"), QStringLiteral("CourtDates"), QStringLiteral("red")));
    // A stored value that does not parse as a number is ignored, and the default comes back.
    EXPECT_EQ(typeColourValue(utility, QStringLiteral("Court Date")), 8165599);

    // Category colours take no settings; Billable and the unlisted "Private" both give 0.
    EXPECT_EQ(categoryColourValue(QStringLiteral("Personal")), 32768);
    EXPECT_EQ(categoryColourValue(QStringLiteral("Billable")), 0);
    EXPECT_EQ(categoryColourValue(QStringLiteral("Non-Billable")), 8165599);
    EXPECT_EQ(categoryColourValue(QStringLiteral("Other")), 15065281);
    EXPECT_EQ(categoryColourValue(QStringLiteral("Private")), 0);
}

// Each of the eleven boxes turned off alone: what it leaves out and what it
// keeps. Texts compare exactly, so a type in other letter case is "Other".
TEST(DiaryRules, EachFilterBoxLeavesOutItsOwn)
{
    struct Case {
        int box;
        const char* type;
        const char* category;
        bool leftOut;
    };
    // Boxes 6 and 10 catch everything not named elsewhere. Turning off box 6 hides Hearing, Other
    // and "court date". Turning off box 10 hides "Other", an empty category and "personal".
    const Case cases[] = {
        {0, "Conference", "Billable", true},  {0, "Meeting", "Billable", false},  {1, "Meeting", "Other", true},
        {1, "Conference", "Other", false},    {2, "Court Date", "Other", true},   {2, "court date", "Other", false},
        {3, "Preparation", "Other", true},    {3, "Phone Call", "Other", false},  {4, "Phone Call", "Other", true},
        {4, "Reminder", "Other", false},      {5, "Reminder", "Other", true},     {5, "Preparation", "Other", false},
        {6, "Hearing", "Billable", true},     {6, "Other", "Billable", true},     {6, "court date", "Billable", true},
        {6, "Conference", "Billable", false}, {7, "Meeting", "Billable", true},   {7, "Meeting", "Non-Billable", false},
        {8, "Meeting", "Non-Billable", true}, {8, "Meeting", "Billable", false},  {9, "Meeting", "Personal", true},
        {9, "Meeting", "personal", false},    {10, "Meeting", "Other", true},     {10, "Meeting", "", true},
        {10, "Meeting", "personal", true},    {10, "Meeting", "Personal", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "box " << c.box << ": " << c.type << ", " << c.category);
        // A default DiaryFilters has every box on, and the second check confirms it leaves nothing
        // out. Indices below 7 switch off a type flag; the rest switch off a category flag at box
        // - 7.
        DiaryFilters f;
        if (c.box < 7)
            f.types[std::size_t(c.box)] = false;
        else
            f.categories[std::size_t(c.box - 7)] = false;
        EXPECT_EQ(filterLeavesOut(f, QLatin1String(c.type), QLatin1String(c.category)), c.leftOut);
        EXPECT_FALSE(filterLeavesOut(DiaryFilters{}, QLatin1String(c.type), QLatin1String(c.category)));
    }
}

TEST(DiaryRules, OverlappingTimesShareLanes)
{
    // 9-10 and 9:30-11 overlap; 10:30 joins the same group; 12-13 is alone.
    const auto lanes = assignLanes({{540, 600}, {570, 660}, {630, 690}, {720, 780}});
    // Each pair is read as lane index and lane count for the group. 630-690 starts after 540-600
    // ends, so it reuses lane 0 while its group still needs two lanes; 720-780 overlaps nothing
    // and gets a single lane.
    const std::vector<std::pair<int, int>> expected{{0, 2}, {1, 2}, {0, 2}, {0, 1}};
    EXPECT_EQ(lanes, expected);
}

// A week printed with twelve appointments at one time prints the ones its
// slot holds whole and "+N more" for the rest; six back-to-back five-minute
// ones never print over each other.
TEST(DiaryPrint, ACrowdedSlotPrintsWhatFitsAndSaysHowManyMore)
{
    // A seven-column week starting 2026-03-08. Each block names its column, its start and end in
    // minutes, and its text.
    SchedulePrint week;
    week.start = ymd(2026, 3, 8);
    week.columns = 7;
    QStringList subjects;
    for (int i = 1; i <= 12; ++i) {
        // Zero-padded names, Call01 to Call12, so one name is never a substring of another when
        // counted later.
        subjects << QStringLiteral("Call%1").arg(i, 2, 10, QLatin1Char('0'));
        week.blocks.push_back({.column = 3, .start = 540, .end = 570, .text = subjects.back()});
    }
    // Six five-minute briefs in column 5 run back to back from 10:00 to 10:30, each ending where
    // the next starts.
    for (int i = 0; i < 6; ++i)
        week.blocks.push_back(
            {.column = 5, .start = 600 + 5 * i, .end = 605 + 5 * i, .text = QStringLiteral("Brief%1").arg(i)});
    const auto pages = layoutSchedulePrint(week);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("week.pdf"));
    ASSERT_TRUE(PdfReportWriter().write(*pages, path).isOk());
    QProcess p;
    // -layout keeps the page's arrangement in the text, and "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Waits up to 60 seconds, so a missing tool or a hang fails here.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Counts how many of prefix0 to prefix(count - 1) appear as whole words, and sums every "+N
    // more" figure on the page, not only those for this prefix.
    const auto shownAndMore = [&](const QString& prefix, int count) {
        int shown = 0;
        for (int i = 0; i < count; ++i)
            shown += text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(prefix + QString::number(i))));
        int more = 0;
        const QRegularExpression moreText(QStringLiteral("\\+(\\d+) more"));
        for (auto m = moreText.globalMatch(text); m.hasNext();)
            more += m.next().captured(1).toInt();
        return std::pair{shown, more};
    };
    int shown = 0;
    for (const QString& s : subjects)
        shown += text.contains(s);
    EXPECT_GT(shown, 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("09:00 Call01"))) << text.toStdString();
    const auto [briefs, more] = shownAndMore(QStringLiteral("Brief"), 6);
    // Each of the 18 appointments must be either printed or counted in a "+N more", with none lost
    // or counted twice. Because more sums every slot, the calls' overflow is counted here too.
    EXPECT_EQ(shown + briefs + more, 12 + 6) << text.toStdString();

    // No two boxes of appointments overlap.
    std::vector<QRectF> boxes;
    // Reads page 0's laid-out items directly rather than the extracted text; each text item naming
    // a call, a brief or "more" counts as one box.
    for (const ReportItem& i : pages->itemsOf(0))
        if (i.kind == ReportItem::Kind::Text && (i.text.contains(QLatin1String("Call")) || i.text.contains(QLatin1String("Brief"))
                                                 || i.text.contains(QLatin1String("more"))))
            boxes.push_back(i.rect);
    // Compares every pair once; a failure names the two indices.
    for (std::size_t a = 0; a < boxes.size(); ++a)
        for (std::size_t b = a + 1; b < boxes.size(); ++b)
            EXPECT_FALSE(boxes[a].intersects(boxes[b])) << a << " and " << b;
}

} // namespace
} // namespace zarn::test
