/*
 * Exercises the threaded print preview from the user's side. The fixture's open() builds a report
 * with reportOf, shows it in a TestPreview and wires the thread link to vectors that record each
 * call. Each test first queues answers with the prompt recorder, then triggers a step, and checks
 * what was printed, written, opened or reported to the link. TestPreview counts printer runs and
 * opened paths instead of performing them. Answers must be queued before the step that asks, in
 * the order the preview asks. The last test prints a page range to a PDF and reads its text back
 * with pdftotext.
 */
#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "framework/preview/PreviewPageView.h"
#include "framework/preview/ReportPrinter.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/ReportLayout.h"
#include "tests/common/PromptRecorder.h"

namespace zarn {
namespace {

using test::prompts;

// Answers of the target question: the buttons are "Printer|PDF|HTML|Cancel".
constexpr int kPrinter = 1;
constexpr int kPdf = 2;
constexpr int kHtml = 3;
constexpr int kCancel = 4;

// Each row band is 500 high and the detail area 1000, so two rows fill a page and pages * 2 rows
// give exactly `pages` pages: reportOf(4) has 8 rows, with Row 3 and Row 4 on page 2. The footer's
// number item is marked with pageFields, so its {page} and {pages} are filled in on each page.
std::shared_ptr<const PageModel> reportOf(int pages, const QString& title = QStringLiteral("Fee Summary"))
{
    PageSetup setup;
    setup.footer = {500, 11300, 7270, 200};
    setup.detail = {500, 500, 7270, 1000};
    ReportLayout layout(setup);
    layout.setTitle(title);
    ReportItem number =
        ReportItem::makeText({0, 0, 7270, 180}, QStringLiteral("Page {page} of {pages}"), {}, Align::Right);
    number.pageFields = true;
    layout.setPageFooter(ReportBand{200, {number}});
    // One band shape is shared by every row; its single text item is empty and takes the text
    // passed with each add call.
    auto row = std::make_shared<const ReportBand>(ReportBand{500, {ReportItem::makeText({10, 10, 4000, 180}, {})}});
    for (int i = 0; i < pages * 2; ++i)
        layout.add(row, {QStringLiteral("Row %1").arg(i + 1)});
    return std::make_shared<const PageModel>(layout.finish());
}

// The preview with the printer and the desktop replaced by counters: tests
// never print and never start another program.
class TestPreview final : public ThreadPrintPreviewClass {
public:
    TestPreview()
    {
        // The opener records the path and reports success, so a test can check what would have
        // been opened.
        setDocumentOpener([this](const QString& path) {
            opened << path;
            return true;
        });
    }
    int printed = 0;
    QStringList opened;

protected:
    // Counts the run and reports success without touching a printer.
    Level printOnPrinter() override
    {
        ++printed;
        return Level::Done;
    }
};

class PrintPreviewTest : public testing::Test {
protected:
    // Starts empty; tests that expect nothing written check that it is still empty.
    QTemporaryDir dir;
    // A QPointer because a preview can delete itself when it closes; it then reads as null, and
    // TearDown deletes whatever is left, which is nothing when it is null.
    QPointer<TestPreview> preview;
    // Record the link's callbacks in the order they arrive: SetActiveThread, SetThreadWindow and
    // SetModal.
    std::vector<std::pair<QString, QString>> active;
    std::vector<QWidget*> attached;
    std::vector<bool> modal;

    void open(int pages = 3)
    {
        // Reuses a preview that is still alive; after one was deleted, a fresh one is made.
        if (!preview)
            preview = new TestPreview;
        PreviewThreadLink link;
        link.SetThreadWindow = [this](QWidget* w, const QString&, const QString&) { attached.push_back(w); };
        link.SetActiveThread = [this](const QString& name, const QString& sub) { active.emplace_back(name, sub); };
        link.SetModal = [this](bool on) { modal.push_back(on); };
        preview->InitThreaded(reportOf(pages), link, QStringLiteral("Report"), QStringLiteral("Fee Summary"));
        preview->resize(800, 600);
        preview->Display();
    }
    void TearDown() override { delete preview.data(); }
};

TEST_F(PrintPreviewTest, CancellingTheTargetPrintsNothingAndKeepsThePreview)
{
    open();
    // The cancel answer is queued first because TakeAccepted asks the target question before it
    // returns.
    prompts().answer(kCancel);
    EXPECT_EQ(preview->TakeAccepted(), Level::Failed);
    ASSERT_FALSE(preview.isNull());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->printed, 0);
    EXPECT_TRUE(preview->outputFiles().isEmpty());
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].customButtons, QStringLiteral("Printer|PDF|HTML|Cancel"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(PrintPreviewTest, ThePrinterTargetPrintsAndCloses)
{
    open();
    // The preview deletes itself on close by default; turning that off keeps `printed` readable
    // afterwards.
    preview->setAttribute(Qt::WA_DeleteOnClose, false); // read it after it closes
    prompts().answer(kPrinter);
    preview->printAction()->trigger();
    EXPECT_EQ(preview->printed, 1);
    EXPECT_FALSE(preview->isVisible());
    // Closing reports exactly one SetModal(false) to the link, and nothing turned it on before.
    EXPECT_TRUE(modal == std::vector<bool>{false});
    EXPECT_TRUE(preview->outputFiles().isEmpty());
}

TEST_F(PrintPreviewTest, ADocumentTargetWritesTheFileAndOffersToOpenIt)
{
    struct Case {
        int target;
        QString file;
        int openAnswer;
        QByteArray starts;
    };
    // The third case names a file without a suffix; the written path then gets ".pdf" added, as
    // computed for `written` below.
    const Case cases[] = {
        {kPdf, QStringLiteral("fees.pdf"), Button::No, "%PDF-"},
        {kHtml, QStringLiteral("fees.html"), Button::Yes, "<!DOCTYPE html>"},
        {kPdf, QStringLiteral("no-suffix"), Button::Yes, "%PDF-"}, // named by its type for the desktop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        prompts().clear();
        open();
        // Answers in the order the preview asks: the target, then the file to save, then whether
        // to open it.
        prompts().answer(c.target);
        prompts().answerFile(dir.filePath(c.file));
        prompts().answer(c.openAnswer);
        const int printedBefore = preview->printed;
        // A plain pointer, since this loop deletes the preview itself at the end of each case.
        TestPreview* p = preview;
        p->setAttribute(Qt::WA_DeleteOnClose, false); // read it after it closes

        EXPECT_EQ(p->TakeAccepted(), Level::Done);
        EXPECT_FALSE(p->isVisible());
        EXPECT_EQ(p->printed, printedBefore);
        EXPECT_FALSE(prompts().unansweredLeft());

        const QString written =
            QFileInfo(c.file).suffix().isEmpty() ? dir.filePath(c.file + QStringLiteral(".pdf")) : dir.filePath(c.file);
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(c.starts.size()) == c.starts);

        const auto& messages = prompts().messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1].title, QStringLiteral("Report Document"));
        EXPECT_EQ(messages[1].text, QStringLiteral("Do you want to open the document?"));
        EXPECT_EQ(messages[1].icon, Icon::Question);
        ASSERT_EQ(prompts().fileChoices().size(), 1u);
        EXPECT_EQ(prompts().fileChoices()[0].kind, FileChoice::Kind::Save);
        // The save dialog is offered a name made from the report's title and the target's suffix.
        EXPECT_TRUE(
            prompts().fileChoices()[0].path.endsWith(QStringLiteral("/Fee Summary.") + QFileInfo(written).suffix()));
        EXPECT_EQ(p->opened, c.openAnswer == Button::Yes ? QStringList{written} : QStringList{});
        // Deleting it nulls the fixture's QPointer, so the next case's open() makes a new preview.
        delete p; // the next case opens a fresh preview
    }
}

TEST_F(PrintPreviewTest, ADocumentThatCannotBeWrittenIsReportedAndThePreviewStays)
{
    open();
    // A plain file named "plain" is made where the chosen path needs a directory, so creating
    // "plain/fees.pdf" fails.
    QFile blocker(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    prompts().answer(kPdf);
    prompts().answerFile(dir.filePath(QStringLiteral("plain/fees.pdf")));

    EXPECT_EQ(preview->TakeAccepted(), Level::Failed);
    ASSERT_FALSE(preview.isNull());
    EXPECT_TRUE(preview->isVisible());
    const auto& messages = prompts().messages();
    ASSERT_EQ(messages.size(), 2u); // the target, then the failure; no question about opening
    EXPECT_EQ(messages[1].title, QStringLiteral("Save Report as PDF"));
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("Step: creating the file")));
    EXPECT_TRUE(preview->opened.isEmpty());
}

TEST_F(PrintPreviewTest, CancellingTheFileChoiceWritesNothing)
{
    open();
    prompts().answer(kHtml);
    // An empty path stands for cancelling the file dialog: no file, no further question.
    prompts().answerFile(QString());
    EXPECT_EQ(preview->TakeAccepted(), Level::Failed);
    ASSERT_FALSE(preview.isNull());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(prompts().messages().size(), 1u);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(PrintPreviewTest, TakesPartInTheThreadManagersWindowList)
{
    open();
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0], preview.data());
    ASSERT_FALSE(active.empty());
    EXPECT_EQ(active.back(), std::make_pair(QStringLiteral("Report"), QStringLiteral("Fee Summary")));

    // Focus leaving and coming back marks the report's entry active again.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    active.clear();
    QApplication::setActiveWindow(preview);
    preview->pageView()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(active.empty());

    EXPECT_TRUE(modal.empty());
    preview->close();
    EXPECT_TRUE(modal == std::vector<bool>{false});
    EXPECT_EQ(attached.size(), 1u);
}

TEST_F(PrintPreviewTest, PaintsOnlyThePagesInView)
{
    // 2000 pages, so painting every page would show up in `painted`.
    open(2000);
    PreviewPageView* view = preview->pageView();
    ASSERT_EQ(view->pageCount(), 2000);
    std::set<int> painted;
    QObject::connect(view, &PreviewPageView::pagePainted, [&](int page) { painted.insert(page); });

    // grab() renders the viewport at once, so pagePainted fires before the next check.
    view->viewport()->grab();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(*painted.begin(), 0);
    EXPECT_LE(painted.size(), 2u);

    painted.clear();
    // Pages count from 0; after the jump, only page 1499 and at most the page after it may be
    // painted.
    view->goToPage(1499);
    EXPECT_EQ(view->currentPage(), 1499);
    view->viewport()->grab();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(*painted.begin(), 1499);
    EXPECT_LE(*painted.rbegin(), 1500);

    // Zooming out shows more pages at once, still only those in view.
    painted.clear();
    // A zoom of 0.1 keeps the current page and draws it first, but fewer than 20 pages still fit
    // in the 800 by 600 window.
    view->setZoom(0.1);
    EXPECT_EQ(view->currentPage(), 1499);
    view->viewport()->grab();
    EXPECT_EQ(*painted.begin(), 1499);
    EXPECT_LT(painted.size(), 20u);
}

TEST_F(PrintPreviewTest, PageKeysAndTheLastPage)
{
    open(5);
    PreviewPageView* view = preview->pageView();
    struct Step {
        Qt::Key key;
        int page;
    };
    // Pages count from 0 over five pages: Down and Up move one, PageDown one more, End goes to 4
    // and Home to 0; Down on the last page and Up on the first stay put.
    const Step steps[] = {{Qt::Key_Down, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_Up, 1}, {Qt::Key_End, 4},
                          {Qt::Key_Down, 4}, {Qt::Key_Home, 0},     {Qt::Key_Up, 0}};
    for (const Step& s : steps) {
        QKeyEvent press(QEvent::KeyPress, s.key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        EXPECT_EQ(view->currentPage(), s.page) << s.key;
    }
}

TEST(ReportPrinter, PrintsThePageRangeAskedFor)
{
    // A printer that prints to a PDF file stands in for a real one.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    const auto model = reportOf(4);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    ReportPrinter::prepare(printer, *model);
    printer.setPrintRange(QPrinter::PageRange);
    // Printer pages count from 1, so pages 2 and 3 are asked for; with two rows a page, page 2
    // holds Row 3 and Row 4.
    printer.setFromTo(2, 3);
    const Status s = ReportPrinter::print(printer, *model);
    ASSERT_TRUE(s) << s.message.toStdString();

    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // pdftotext separates pages with form feeds; skipping empty parts drops the one after the last
    // page.
    const QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 2 of 4")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Row 3")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 3 of 4")));
}

} // namespace
} // namespace zarn
