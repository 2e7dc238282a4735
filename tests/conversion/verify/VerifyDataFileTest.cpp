/*
 * Runs Verify Data File end to end the way the File menu starts it: by name, through an
 * AppThreadManagerClass that shows its report in a ThreadPrintPreviewClass sub-window of an MDI
 * area. The fixture installs the manager, shows the area and registers the procedure before each
 * test, and tears down in reverse, settling events before the manager goes. saveAs answers the
 * preview's print prompts from a queue and reads the written document back. HTML is read directly,
 * and PDF through the pdftotext program, which must be on the path. The tests cover finding lines
 * in the preview and both document types, a second start, and a check that cannot read its table.
 */
#include <memory>

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>

#include "conversion/verify/VerifyDataFile.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/conversion/verify/VerifyFixture.h"

namespace zarn::test {
namespace {

// Answers of the preview's target question "Printer|PDF|HTML|Cancel".
constexpr int kPdf = 2;
constexpr int kHtml = 3;

// "Verify Data File" as the File menu starts it, by name through the registry.
class VerifyDataFileTest : public VerifyFixture {
protected:
    void SetUp() override
    {
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        area = std::make_unique<QMdiArea>();
        area->resize(1000, 700);
        area->show();
        // The area hosts the preview windows that preview() searches.
        tm->setMdiArea(area.get());
        registerVerifyDataFile(*tm);
    }
    void TearDown() override
    {
        // The area goes first, and the events from its closing windows are settled while the
        // manager still exists.
        area.reset();
        settle();
        tm.reset();
        VerifyFixture::TearDown();
    }

    StartResult start() { return tm->StartProcedureByName(QStringLiteral("VerifyDataFile")); }

    ThreadPrintPreviewClass* preview() const
    {
        // The first sub-window whose widget is a preview is returned, or null when none is open.
        for (QMdiSubWindow* sub : area->subWindowList())
            if (auto* p = qobject_cast<ThreadPrintPreviewClass*>(sub->widget()))
                return p;
        return nullptr;
    }

    // Prints the open preview to a document of the chosen type and answers its text.
    QString saveAs(int target, const QString& name)
    {
        ThreadPrintPreviewClass* p = preview();
        if (!p) {
            ADD_FAILURE() << "no preview";
            return {};
        }
        const QString path = dir.filePath(name);
        // Answers are queued in the order the preview asks for them: target, then file path, then
        // whether to open the result.
        prompts().answer(target);
        prompts().answerFile(path);
        prompts().answer(Button::No); // not opened on the desktop
        // Accepting the preview runs the print, which must finish at Level::Done before the file
        // is read.
        EXPECT_EQ(p->TakeAccepted(), Level::Done);
        settle();
        if (target == kHtml) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            return QString::fromUtf8(f.readAll());
        }
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        // pdftotext writes the text to standard output because of the "-" argument; the wait is
        // bounded at 30 seconds.
        EXPECT_TRUE(pdftotext.waitForFinished(30000));
        return QString::fromUtf8(pdftotext.readAllStandardOutput());
    }

    QTemporaryDir dir;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<QMdiArea> area;
};

TEST_F(VerifyDataFileTest, AMatterRemovedBehindTheProgramsBackListsItsWorkItemsInThePreviewPdfAndHtml)
{
    use(TempDataFile::practice(TempDataFile::Size::Tiny));
    // The first work item's job is the one deleted; every item on that job is expected as an
    // orphan line, cut at 255 like the checks' own lines.
    const std::vector<WorkItems> items = allRows(ctx->file<WorkItems>());
    ASSERT_FALSE(items.empty());
    const int32_t job = items.front().JobCode;
    QStringList expected;
    for (const WorkItems& w : items)
        if (w.JobCode == job)
            expected << QStringLiteral("Error : WorkItem - %1 is orphaned. The id %2 does not exist in table Matter.")
                            .arg(w.AdditionalText)
                            .arg(job)
                            .left(255);
    // Deleting the matter directly in SQL leaves its work items behind as orphans.
    sql(QStringLiteral(R"(DELETE FROM "Matter" WHERE "JobCode" = %1)").arg(job).toUtf8().constData());

    ASSERT_EQ(start(), StartResult::Opened);
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->threadId(), QStringLiteral("Verify Data File"));
    EXPECT_EQ(preview()->subThreadId(), QStringLiteral("Reports"));
    const QStringList shown = textsOf(*preview()->report());
    for (const QString& line : expected)
        EXPECT_TRUE(shown.contains(line)) << line.toStdString();

    // The document's text flows over its rows: compared with single spaces.
    const QString pdf = saveAs(kPdf, QStringLiteral("verify.pdf")).simplified();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Data Verification Report for Data File")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Number of Errors")));
    for (const QString& line : expected)
        EXPECT_TRUE(pdf.contains(line.simplified())) << line.toStdString();
    EXPECT_EQ(preview(), nullptr); // printing closed it

    // A fresh start is needed because printing closed the first preview.
    ASSERT_EQ(start(), StartResult::Opened);
    const QString html = saveAs(kHtml, QStringLiteral("verify.html"));
    for (const QString& line : expected)
        EXPECT_TRUE(html.contains(line.toHtmlEscaped())) << line.toStdString();
}

TEST_F(VerifyDataFileTest, ASecondStartBringsTheOpenReportForward)
{
    use(TempDataFile::withDefaults());
    ASSERT_EQ(start(), StartResult::Opened);
    ThreadPrintPreviewClass* first = preview();
    ASSERT_NE(first, nullptr);
    // A second start reuses the open window instead of adding one, so exactly one sub-window and
    // one thread remain.
    EXPECT_EQ(start(), StartResult::AlreadyOpen);
    settle();
    EXPECT_EQ(preview(), first);
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(tm->Count(), 1);
    // Once closed, it starts afresh.
    first->close();
    settle();
    EXPECT_EQ(tm->Count(), 0);
    EXPECT_EQ(start(), StartResult::Opened);
}

TEST_F(VerifyDataFileTest, ACheckThatCannotReadIsShownAndGivesNoReport)
{
    use(TempDataFile::withDefaults());
    // A layout no version of Zarn wrote: the task check cannot read it.
    sql(R"(ALTER TABLE "Tasks" RENAME COLUMN "Description" TO "Detail")");
    // A read error refuses the start: one message titled Record Retrieval Error names the table,
    // and no preview or thread is left behind.
    EXPECT_EQ(start(), StartResult::Refused);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Record Retrieval Error"));
    EXPECT_TRUE(prompts().messages()[0].text.contains(QStringLiteral("Tasks")));
    EXPECT_EQ(preview(), nullptr);
    EXPECT_EQ(tm->Count(), 0);
}

} // namespace
} // namespace zarn::test
