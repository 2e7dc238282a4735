/*
 * Tests the preview joined to a real ThreadManagerClass and an MDI area, as a report runs in the
 * application. startReport registers the report's context with the manager first, then initialises
 * the preview with that manager and context and shows it as a subwindow. The tests check that the
 * entry gets the preview as its window, that a second AddThread under the same name fails and
 * brings the preview forward instead of adding an entry, and that closing the preview releases
 * only the modal flag held by the report's own context.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "dictionary/ThreadContext.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/ReportLayout.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/PromptRecorder.h"

namespace zarn {
namespace {

const QString kName = QStringLiteral("Report");
const QString kTitle = QStringLiteral("GST Statement");

std::shared_ptr<const PageModel> oneLineReport()
{
    PageSetup setup;
    setup.detail = {500, 500, 7270, 1000};
    ReportLayout layout(setup);
    layout.setTitle(kTitle);
    auto row = std::make_shared<const ReportBand>(ReportBand{500, {ReportItem::makeText({10, 10, 4000, 180}, {})}});
    layout.add(row, {QStringLiteral("GST collected")});
    return std::make_shared<const PageModel>(layout.finish());
}

// Two passes, so events posted while the first pass runs are handled as well.
void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

// A report as every report runs: it registers under its context, then shows
// its preview in the frame's MDI area, joined to that entry.
class ThreadPrintPreviewTest : public testing::Test {
protected:
    ThreadPrintPreviewTest()
    {
        area.resize(900, 700);
        area.show();
        tm.setMdiArea(&area);
    }

    ThreadPrintPreviewClass* startReport()
    {
        // The entry is added before the preview is initialised, so the preview has an entry to
        // join.
        EXPECT_EQ(tm.AddThread(reportCtx, 1, kName, kTitle), Level::Done);
        auto* preview = new ThreadPrintPreviewClass;
        preview->InitThreaded(oneLineReport(), tm, reportCtx, kName, kTitle);
        preview->Display(&area);
        settle();
        return preview;
    }

    QMdiSubWindow* frameOf(QWidget* w) const { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

    ThreadManagerClass tm;
    ThreadContext reportCtx;
    ThreadContext otherCtx;
    QMdiArea area; // last: its windows go before the contexts they use
};

TEST_F(ThreadPrintPreviewTest, TheReportsEntryGetsThePreviewAsItsWindow)
{
    ThreadPrintPreviewClass* preview = startReport();

    // NextThread walks the entries while the manager is locked; the first step finds the report
    // and the second finds none, so there is exactly one entry.
    tm.Lock();
    ASSERT_EQ(tm.NextThread(), Level::Done);
    EXPECT_EQ(tm.GetThreadWindow(), preview);
    EXPECT_EQ(tm.GetThread(), reportCtx.threadId());
    EXPECT_EQ(tm.NextThread(), Level::Failed);
    tm.Unlock();
    EXPECT_EQ(tm.GetActiveThread(), reportCtx.threadId());
    EXPECT_EQ(tm.GetActiveThreadId(), kName);
}

TEST_F(ThreadPrintPreviewTest, ASecondStartOfTheReportBringsThePreviewForward)
{
    ThreadPrintPreviewClass* preview = startReport();
    QWidget* other = new QWidget;
    area.addSubWindow(other)->show();
    area.setActiveSubWindow(frameOf(other));
    ASSERT_NE(area.activeSubWindow(), frameOf(preview));

    // Another context under the report's name is refused; the manager raises the existing preview,
    // shows no message and keeps one entry.
    EXPECT_EQ(tm.AddThread(otherCtx, 1, kName, kTitle), Level::Failed);
    settle();
    EXPECT_EQ(area.activeSubWindow(), frameOf(preview));
    EXPECT_EQ(tm.Count(), 1);
    EXPECT_TRUE(test::prompts().messages().empty());
}

TEST_F(ThreadPrintPreviewTest, ClosingReleasesTheBusyFlagOnlyWhereTheReportHoldsIt)
{
    struct Case {
        const char* name;
        bool reportHolds;
        bool otherHolds;
    };
    const Case cases[] = {
        {"the report holds it", true, false},
        {"another window holds it", false, true},
        {"both hold it", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ThreadPrintPreviewClass> preview = startReport();
        // Each case sets the busy flag for the report, for the other context, or for both, before
        // the preview closes.
        if (c.reportHolds)
            tm.SetModal(reportCtx, true);
        if (c.otherHolds)
            tm.SetModal(otherCtx, true);

        frameOf(preview)->close();
        settle();
        EXPECT_TRUE(preview.isNull());
        EXPECT_FALSE(tm.holdsModal(reportCtx));
        EXPECT_EQ(tm.holdsModal(otherCtx), c.otherHolds);
        // After closing, only the other context can still hold the flag; with none left the modal
        // thread is 0.
        EXPECT_EQ(tm.GetModalThread(), c.otherHolds ? otherCtx.threadId() : 0);

        // The report's run ends; the next case starts it again.
        tm.SetModal(otherCtx, false);
        EXPECT_EQ(tm.RemoveThread(reportCtx, kName, kTitle), Level::Done);
    }
}

} // namespace
} // namespace zarn
