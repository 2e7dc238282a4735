/*
 * Shows a report's pages in a PreviewPageView under a tool bar for printing, page moves, zoom and
 * closing, and keeps the page box in step with the view. Every page command goes to the view's
 * goToPage, and the view's currentPageChanged comes back through showPage to the box, whose own
 * signal is blocked meanwhile. Init must run before Display: it hands the report to the view, sets
 * the page range and enables Print only when there are pages. Closing, by Escape or after a
 * finished print, runs Kill once through closeEvent, and the virtual Init, TakeAccepted, Kill and
 * PrintReport let a subclass change where the report goes.
 */
#include "framework/preview/PrintPreviewClass.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "framework/preview/PreviewPageView.h"
#include "framework/preview/ReportPrinter.h"
#include "framework/report/PageModel.h"
#include "framework/windows/IconTable.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Zoom choices: a fit, or a factor of the paper's real size.
struct ZoomChoice {
    const char* text;
    // A fit other than None wins and its zoom, then 0, is never read; with None the zoom is the
    // factor handed to setZoom.
    PreviewPageView::Fit fit;
    double zoom;
};
// The order is the zoom box's item order, because the box's index picks the entry: the two must
// stay in step, and index 0 is the whole page that Display starts with.
constexpr ZoomChoice kZoomChoices[] = {
    {"Whole Page", PreviewPageView::Fit::Page, 0}, {"Page Width", PreviewPageView::Fit::Width, 0},
    {"50%", PreviewPageView::Fit::None, 0.5},      {"75%", PreviewPageView::Fit::None, 0.75},
    {"100%", PreviewPageView::Fit::None, 1.0},     {"150%", PreviewPageView::Fit::None, 1.5},
    {"200%", PreviewPageView::Fit::None, 2.0},
};

// The action is held by the owner as well as shown on the bar, so its shortcut works through the
// owner's widget tree; it fires only while focus is inside the owner, so two open previews do not
// take each other's keys.
QAction* addCommand(QWidget* owner, QToolBar* bar, const QString& text, const QString& icon, const QKeySequence& key)
{
    auto* action = new QAction(QIcon::fromTheme(icon), text, owner);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(action);
    bar->addAction(action);
    return action;
}

} // namespace

PrintPreviewClass::PrintPreviewClass(QWidget* parent)
    : QWidget(parent),
      m_view(new PreviewPageView(this)),
      m_toolBar(new QToolBar(this)),
      m_pageBox(new QSpinBox(this)),
      m_pageCount(new QLabel(this)),
      m_zoomBox(new QComboBox(this))
{
    setWindowTitle(tr("Print Preview"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("document-print-preview")));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // Print goes through the virtual TakeAccepted so a subclass can ask first where the report
    // goes.
    m_printAction = addCommand(this, m_toolBar, tr("&Print..."), QStringLiteral("document-print"), QKeySequence::Print);
    connect(m_printAction, &QAction::triggered, this, [this] { TakeAccepted(); });
    m_toolBar->addSeparator();

    QAction* first = addCommand(this, m_toolBar, tr("First Page"), QStringLiteral("go-first"),
                                QKeySequence(Qt::CTRL | Qt::Key_Home));
    QAction* previous = addCommand(this, m_toolBar, tr("Previous Page"), QStringLiteral("go-previous"),
                                   QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    auto* pageLabel = new QLabel(tr("Pa&ge"), this);
    pageLabel->setBuddy(m_pageBox);
    m_toolBar->addWidget(pageLabel);
    m_toolBar->addWidget(m_pageBox);
    m_toolBar->addWidget(m_pageCount);
    QAction* next = addCommand(this, m_toolBar, tr("Next Page"), QStringLiteral("go-next"),
                               QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    QAction* last =
        addCommand(this, m_toolBar, tr("Last Page"), QStringLiteral("go-last"), QKeySequence(Qt::CTRL | Qt::Key_End));
    m_toolBar->addSeparator();

    auto* zoomLabel = new QLabel(tr("&Zoom"), this);
    zoomLabel->setBuddy(m_zoomBox);
    for (const ZoomChoice& c : kZoomChoices)
        m_zoomBox->addItem(tr(c.text));
    m_toolBar->addWidget(zoomLabel);
    m_toolBar->addWidget(m_zoomBox);
    m_toolBar->addSeparator();
    QAction* close =
        addCommand(this, m_toolBar, tr("&Close"), QStringLiteral("window-close"), QKeySequence(Qt::Key_Escape));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);
    // Focus given to the preview lands on the view, so its scrolling keys work at once.
    setFocusProxy(m_view);

    connect(first, &QAction::triggered, this, [this] { m_view->goToPage(0); });
    // Previous and Next step from the view's own current page, not from the value in the box.
    connect(previous, &QAction::triggered, this, [this] { m_view->goToPage(m_view->currentPage() - 1); });
    connect(next, &QAction::triggered, this, [this] { m_view->goToPage(m_view->currentPage() + 1); });
    connect(last, &QAction::triggered, this, [this] { m_view->goToPage(m_view->pageCount() - 1); });
    connect(close, &QAction::triggered, this, [this] { closePreview(); });
    // The box counts from 1 and the view from 0; a value the view already shows calls no goToPage.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int number) {
        if (number - 1 != m_view->currentPage())
            m_view->goToPage(number - 1);
    });
    // showPage blocks the box's signals, so this link and the one above cannot call each other in
    // a loop.
    connect(m_view, &PreviewPageView::currentPageChanged, this, &PrintPreviewClass::showPage);
    // The index picks the kZoomChoices entry added at that index; a fit entry calls setFit, any
    // other calls setZoom, which ends fitting.
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        const ZoomChoice& c = kZoomChoices[index];
        if (c.fit != PreviewPageView::Fit::None)
            m_view->setFit(c.fit);
        else
            m_view->setZoom(c.zoom);
    });
}

PrintPreviewClass::~PrintPreviewClass() = default;

void PrintPreviewClass::Init(std::shared_ptr<const PageModel> report)
{
    m_report = std::move(report);
    // A missing report, or one with an empty title, keeps the plain title set in the constructor.
    if (m_report && !m_report->title().isEmpty())
        setWindowTitle(tr("Print Preview - %1").arg(m_report->title()));
    const int pages = m_report ? m_report->pageCount() : 0;
    // With 12 pages the box runs 1 to 12 and the label reads " of 12 "; with none it runs 0 to 0
    // so it can show 0.
    m_pageBox->setRange(pages > 0 ? 1 : 0, pages);
    m_pageCount->setText(tr(" of %1 ").arg(pages));
    m_printAction->setEnabled(pages > 0);
    // The view gets the model before showPage reads its page count and current page.
    m_view->setModel(m_report);
    showPage(m_view->currentPage());
}

void PrintPreviewClass::Display(QMdiArea* frame)
{
    // The preview deletes itself once closed; inside an MDI area the sub window also deletes on
    // close and takes the preview, its child, with it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Index 0 is already current once the items are added, so this emits no change; the fit is set
    // on the view directly further down.
    m_zoomBox->setCurrentIndex(0);
    if (windowIcon().isNull())
        setWindowIcon(programIcon());
    if (frame) {
        QMdiSubWindow* sub = frame->addSubWindow(this);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(windowIcon());
        // A page to read: the area's whole height and a page's width at it,
        // or the tool bar's if that is wider.
        const QSize room = frame->viewport()->size();
        const QSizeF paper = m_report ? m_report->setup().pageSize() : QSizeF(827, 1169);
        // For an area 600 pixels tall and the 827 by 1169 paper, pageWidth is 600 * 827 / 1169 =
        // 424, so the window is 484 wide unless the tool bar's hint plus 20 is more; max(1.0, ...)
        // keeps a zero paper height from dividing by zero.
        const int pageWidth = int(room.height() * paper.width() / std::max(1.0, paper.height()));
        const int width = std::max(pageWidth + 60, m_toolBar->sizeHint().width() + 20);
        // Intersecting with the area keeps the window inside it: a tool bar wider than the area is
        // cut back to the area's width.
        sub->setGeometry(QRect(QPoint(0, 0), QSize(width, room.height())).intersected(QRect(QPoint(0, 0), room)));
        sub->show();
    } else {
        show();
    }
    // Whole page and first page are set here whatever the zoom box last showed.
    m_view->setFit(PreviewPageView::Fit::Page);
    m_view->goToPage(0);
    m_view->setFocus();
}

Level PrintPreviewClass::TakeAccepted()
{
    // A closed preview, or one without a report, prints nothing; this also keeps printOnPrinter
    // from reading a null report.
    if (m_killed || !m_report)
        return Level::Failed;
    const Level result = PrintReport();
    // Only a finished print closes the preview; a cancelled dialog or a failed step leaves it open
    // for another try.
    if (result == Level::Done)
        closePreview();
    return result;
}

void PrintPreviewClass::Kill()
{
    // The view drops its hold on the model first, then the preview its own.
    m_view->setModel(nullptr);
    m_report.reset();
}

Level PrintPreviewClass::PrintReport()
{
    return printOnPrinter();
}

Level PrintPreviewClass::printOnPrinter()
{
    // Prepared before the dialog so the dialog opens on the report's paper, orientation and
    // document name.
    QPrinter printer(QPrinter::HighResolution);
    ReportPrinter::prepare(printer, *m_report);
    QPrintDialog dialog(&printer, this);
    // Dialog pages are 1-based, 1 to the count; allowing a page range lets the user pick part of
    // the report, which ReportPrinter::print reads back from the printer.
    dialog.setMinMax(1, m_report->pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return Level::Failed;
    // A failed step is shown to the user here, so the caller only sees Failed.
    if (Status s = ReportPrinter::print(printer, *m_report); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        return Level::Failed;
    }
    return Level::Done;
}

void PrintPreviewClass::closePreview()
{
    // Inside an MDI area the sub window is closed, and its delete-on-close removes this widget as
    // its child; otherwise the widget closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void PrintPreviewClass::closeEvent(QCloseEvent* event)
{
    // m_killed makes Kill run once however many close events arrive, and makes TakeAccepted refuse
    // to print afterwards.
    if (!m_killed) {
        m_killed = true;
        Kill();
    }
    QWidget::closeEvent(event);
}

void PrintPreviewClass::showPage(int page)
{
    // Blocked so the box's valueChanged does not send the page back to goToPage.
    const QSignalBlocker block(m_pageBox);
    // Page index 3 shows as 4; an empty report shows 0, the only value its range then allows.
    m_pageBox->setValue(m_view->pageCount() > 0 ? page + 1 : 0);
}

} // namespace zarn
