#pragma once

#include <memory>

#include <QWidget>

#include "platform/Status.h"

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QSpinBox;
class QToolBar;

namespace zarn {

class PageModel;
class PreviewPageView;

// The print preview of a laid-out report: its pages with zoom and page
// navigation, and a Print command. Made on the heap; it deletes itself once
// Display has shown it and it closes.
class PrintPreviewClass : public QWidget {
    Q_OBJECT

public:
    explicit PrintPreviewClass(QWidget* parent = nullptr);
    ~PrintPreviewClass() override;

    // The report to show; the preview holds it while it is open.
    virtual void Init(std::shared_ptr<const PageModel> report);
    // Shows the preview from its first page with a whole page in view: as an
    // MDI child of the frame's area when one is given, else as a window.
    void Display(QMdiArea* frame = nullptr);
    // The Print command. Done when the report went out, and the preview then
    // closes; Failed when the user cancelled or a step failed, and the preview
    // stays open.
    virtual Level TakeAccepted();
    // Releases what the preview holds, once, when it closes.
    virtual void Kill();

    const PageModel* report() const { return m_report.get(); }
    PreviewPageView* pageView() const { return m_view; }
    QAction* printAction() const { return m_printAction; }

protected:
    // Sends the report out once the user has asked to print; here, to the printer.
    virtual Level PrintReport();
    // Asks for a printer and prints on it.
    virtual Level printOnPrinter();
    // Closes the preview, and the MDI window around it when there is one.
    void closePreview();
    void closeEvent(QCloseEvent* event) override;

private:
    void showPage(int page);

    std::shared_ptr<const PageModel> m_report;
    PreviewPageView* m_view;
    QToolBar* m_toolBar;
    QSpinBox* m_pageBox;
    QLabel* m_pageCount;
    QComboBox* m_zoomBox;
    QAction* m_printAction;
    bool m_killed = false;
};

} // namespace zarn
