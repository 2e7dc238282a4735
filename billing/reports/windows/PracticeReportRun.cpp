/*
 * Runs the four practice reports as report jobs. Each run function fills a ReportJob with a window
 * name, a rights bit and three steps, then hands it to runReportJob: ask for the options, collect
 * the data on a ThreadContext with a cancel flag, and lay out the pages. The steps share the
 * function's locals by reference, so collect sees what ask stored and layout sees what collect
 * filled. A source function, when given, replaces the options dialog. The dialogs only build
 * widgets; the run functions read them once exec() returns Accepted.
 */
#include "billing/reports/windows/PracticeReportRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "datafile/PracticeSession.h"
#include "dictionary/ThreadContext.h"
#include "framework/preview/ReportFilter.h"
#include "framework/preview/ReportRun.h"
#include "framework/report/PageModel.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The report bits of the practice reports.
constexpr int32_t kAgedDebtorsBit = 64;
constexpr int32_t kPaymentHistoryBit = 128;
constexpr int32_t kUnbilledWorkBit = 256;
constexpr int32_t kGstStatementBit = 512;

// OK and Cancel below the options.
QPushButton* addButtons(QDialog* dialog, QVBoxLayout* layout)
{
    // The stretch pushes both buttons to the right, and OK is the default button, so Enter accepts
    // the dialog.
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("&OK"), dialog);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), dialog);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // OK is returned so the window can keep it for okButton().
    return ok;
}

PictureContext pictures()
{
    PictureContext pc;
    // Amounts in the laid-out pages show the practice's own currency symbol.
    pc.currencySymbol = practiceSession().CurrencySymbol;
    return pc;
}

// Shows what the collection left to say and answers the pages unless cancelled.
template <class Data, class Layout>
std::shared_ptr<const PageModel> finish(const Data& data, const FirmLines& firm, Layout layout)
{
    // A cancelled collection shows no messages and gives no pages.
    if (data.cancelled)
        return nullptr;
    // Messages are shown in the order collected, before the pages are laid out.
    for (const QString& m : data.messages)
        showMessage({}, m);
    return layout(data, firm, pictures());
}

} // namespace

AgedDebtorsOptionsWindow::AgedDebtorsOptionsWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Options"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_sort = new QComboBox(this);
    // The first sort order is selected at first, the same one runAgedDebtors starts with.
    m_sort->addItems(agedDebtorsSortOrders());
    form->addRow(QStringLiteral("Sort by"), m_sort);
    m_detail = new QCheckBox(QStringLiteral("Show Detail"), this);
    form->addRow(QString(), m_detail);
    layout->addLayout(form);
    m_ok = addButtons(this, layout);
}

UnbilledOptionsWindow::UnbilledOptionsWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Report Options"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_sort = new QComboBox(this);
    m_sort->addItems(unbilledSortOrders());
    form->addRow(QStringLiteral("Sort Order"), m_sort);
    m_detail = new QCheckBox(QStringLiteral("Show Detail"), this);
    // Show Detail and Include Pro Bono start checked and Active Matters Only starts unchecked, as
    // in UnbilledOptions' own defaults.
    m_detail->setChecked(true);
    m_active = new QCheckBox(QStringLiteral("Active Matters Only"), this);
    m_proBono = new QCheckBox(QStringLiteral("Include Pro Bono and Speculative Matters"), this);
    m_proBono->setChecked(true);
    for (QCheckBox* box : {m_detail, m_active, m_proBono})
        form->addRow(QString(), box);
    layout->addLayout(form);
    m_ok = addButtons(this, layout);
}

UnbilledOptions UnbilledOptionsWindow::options() const
{
    UnbilledOptions o;
    o.SORTORDER = m_sort->currentText();
    o.SHOWDETAIL = m_detail->isChecked();
    o.ACTIVEMATTERSONLY = m_active->isChecked();
    o.INCLUDEPROBONO = m_proBono->isChecked();
    return o;
}

StartResult runGstStatement(std::function<bool(int32_t&, int32_t&)> source)
{
    ReportOptions options;
    GstStatement data;
    // The rate is read from the session once, before the job runs, and passed into the collection.
    const Decimal rate = practiceSession().GSTRate;
    ReportJob job;
    job.windowName = QStringLiteral("GST Statement");
    job.bit = kGstStatementBit;
    // With a source the dates are written straight into options; otherwise ReportFilter fills
    // them, and only a result of 1 goes on.
    job.ask = [&] {
        return source ? source(options.DATEFROM, options.DATETO)
                      : ReportFilter(QStringLiteral("GST Statement"), options) == 1;
    };
    job.collect = [&](ThreadContext& ctx, const std::atomic<bool>& cancel) {
        // collect replaces the whole of data, so DATESTRING must be set after it; set before, it
        // would be lost.
        data = collectGstStatement(ctx, options.DATEFROM, options.DATETO, rate, &cancel);
        const Picture d17(u"@d17");
        data.DATESTRING = d17.format(int64_t(options.DATEFROM)).trimmed() + QStringLiteral(" through ")
                          + d17.format(int64_t(options.DATETO)).trimmed();
    };
    job.layout = [&](const FirmLines& firm) { return finish(data, firm, layoutGstStatement); };
    return runReportJob(job);
}

StartResult runAgedDebtors(std::function<bool(QString&, bool&)> source)
{
    QString sortOrder = agedDebtorsSortOrders().front();
    bool showDetail = false;
    AgedDebtorsData data;
    ReportJob job;
    job.windowName = QStringLiteral("Aged Debtors");
    job.bit = kAgedDebtorsBit;
    job.ask = [&] {
        if (source)
            return source(sortOrder, showDetail);
        AgedDebtorsOptionsWindow w;
        if (w.exec() != QDialog::Accepted)
            return false;
        // The dialog's choices are copied into the locals that collect reads.
        sortOrder = w.sortOrder()->currentText();
        showDetail = w.showDetail()->isChecked();
        return true;
    };
    // today is read once, so every invoice in one run is aged against that same day.
    const int32_t today = DateTime::today();
    job.collect = [&](ThreadContext& ctx, const std::atomic<bool>& cancel) {
        data = collectAgedDebtors(ctx, today, sortOrder, showDetail, &cancel);
    };
    job.layout = [&](const FirmLines& firm) { return finish(data, firm, layoutAgedDebtors); };
    return runReportJob(job);
}

StartResult runPaymentHistory()
{
    PaymentHistoryData data;
    ReportJob job;
    job.windowName = QStringLiteral("Solicitor Payment History");
    job.bit = kPaymentHistoryBit;
    // This report has no options, so asking always goes on.
    job.ask = [] { return true; };
    job.collect = [&](ThreadContext& ctx, const std::atomic<bool>& cancel) {
        data = collectPaymentHistory(ctx, &cancel);
    };
    job.layout = [&](const FirmLines& firm) { return finish(data, firm, layoutPaymentHistory); };
    return runReportJob(job);
}

StartResult runUnbilledWork(std::function<bool(UnbilledOptions&)> source)
{
    UnbilledOptions options;
    UnbilledWorkData data;
    ReportJob job;
    job.windowName = QStringLiteral("Unbilled Work");
    job.bit = kUnbilledWorkBit;
    job.ask = [&] {
        if (source)
            return source(options);
        UnbilledOptionsWindow w;
        if (w.exec() != QDialog::Accepted)
            return false;
        options = w.options();
        return true;
    };
    job.collect = [&](ThreadContext& ctx, const std::atomic<bool>& cancel) {
        data = collectUnbilledWork(ctx, options, &cancel);
    };
    job.layout = [&](const FirmLines& firm) { return finish(data, firm, layoutUnbilledWork); };
    return runReportJob(job);
}

void registerPracticeReports(ThreadManagerClass& tm)
{
    // The procedures ignore their arguments and pass no source, so each asks through its options
    // window or ReportFilter.
    tm.registerProcedure(QStringLiteral("PrintGSTStatement"), [](const QVariantList&) { return runGstStatement(); });
    tm.registerProcedure(QStringLiteral("PrintAgedDebtors"), [](const QVariantList&) { return runAgedDebtors(); });
    tm.registerProcedure(QStringLiteral("PrintSolicitorPaymentHistory"),
                         [](const QVariantList&) { return runPaymentHistory(); });
    tm.registerProcedure(QStringLiteral("PrintUnbilledWork"), [](const QVariantList&) { return runUnbilledWork(); });
}

} // namespace zarn
