/*
 * Prints an invoice, or a draft of a matter's unbilled work, by one of two routes. PrintInvoice
 * gathers the data with collectInvoicePrint and reads the practice's template setting and the
 * user's Letters right. decideInvoicePrintRoute then picks the route. The word-processor route
 * goes through SelectInvoicePack and the document-generator services. Whatever that route does not
 * handle is laid out internally and either previewed or sent to the printer. Each preview gets a
 * ThreadContext of its own, held until the preview is destroyed, and g_lastPreview keeps the
 * latest preview for lastInvoicePreview.
 */
#include "billing/invoices/windows/PrintInvoice.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "billing/invoices/InvoiceLayout.h"
#include "billing/invoices/InvoicePreparation.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/System.h"
#include "framework/list/TagQueueClass.h"
#include "framework/preview/ReportPrinter.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/PageModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kPrintInvoice = QStringLiteral("Print Invoice");

// A QPointer turns null once its widget is destroyed, so lastInvoicePreview returns null after the
// last preview has closed.
QPointer<QWidget> g_lastPreview;

// What one preview keeps until it closes: a context of its own, so the
// window that asked for it may close first.
struct PreviewRun {
    ThreadContext ctx;
};

} // namespace

QWidget* showReportPreview(const std::shared_ptr<const PageModel>& pages, const QString& title)
{
    ThreadManagerClass& tm = AppThreadManager();
    // Shared with the destroyed handler below, so the context outlives this call and lasts as long
    // as the preview window does.
    auto run = std::make_shared<PreviewRun>();
    const QString sub = pages->title();
    // If the thread manager refuses to register the preview, nothing is shown and the caller gets
    // null.
    if (tm.AddThread(run->ctx, 1, title, sub) != Level::Done)
        return nullptr;
    auto* preview = new ThreadPrintPreviewClass;
    preview->InitThreaded(pages, tm, run->ctx, title, sub);
    // Capturing `run` keeps the context alive until the preview is destroyed; the thread is then
    // removed under the same title and subtitle it was added with.
    QObject::connect(preview, &QObject::destroyed, [&tm, run, title, sub] { tm.RemoveThread(run->ctx, title, sub); });
    preview->Display(tm.mdiArea());
    return preview;
}

void printReportDirect(const std::shared_ptr<const PageModel>& pages)
{
    QPrinter printer;
    // The printer is set up from the page model before printing, and a failed print is reported to
    // the user here rather than to the caller.
    ReportPrinter::prepare(printer, *pages);
    if (const Status s = ReportPrinter::print(printer, *pages); !s)
        showMessage(s.title, s.message, Icon::Exclamation);
}

namespace {

// The word-processor route; false when it could not run and the internal
// layout prints instead.
bool generateThroughTemplate(ThreadContext& ctx, int32_t code, const QString& path, QWidget* parent)
{
    const Services& sv = services();
    // If any of the three generator services is missing, the user is told and false is returned,
    // so PrintInvoice falls back to the internal layout.
    if (!sv.GenerateDocument || !sv.LoadPack || !sv.GeneratePack) {
        showMessage(QStringLiteral("Generate Invoice"),
                    QStringLiteral("Invoices from word-processor templates are not built yet. Zarn will use the "
                                   "internal invoice format instead."),
                    Icon::Information);
        return false;
    }
    bool autoPrint = false;
    Kit kit;
    ctx.GlobalRequest = Request::Select;
    Status s = Status::ok();
    // 1 generates the single invoice document from the template path, 2 loads the chosen pack and
    // then generates it, and 0 (cancelled) does nothing.
    switch (SelectInvoicePack(ctx, autoPrint, &kit, parent)) {
    case 1: s = sv.GenerateDocument(ctx, path, QStringLiteral("Invoice"), code, {}); break;
    case 2:
        s = sv.LoadPack(ctx, kit.KITCODE, autoPrint);
        if (s)
            s = sv.GeneratePack(ctx, QStringLiteral("Invoice"), code);
        break;
    default: break;
    }
    // An error is shown only when it carries a message, so a failure without text passes silently.
    if (!s && !s.message.isEmpty())
        showMessage(s.title, s.message, Icon::Exclamation);
    // True even after a cancel or a failed generation: once the user has seen the pack dialog, the
    // internal layout must not print as well.
    return true;
}

} // namespace

void PrintInvoice(ThreadContext& ctx, qint32 code, bool preview, TagQueueClass* tags, const QString& mode,
                  QWidget* parent)
{
    // A null tag list leaves this empty, so the draft is not limited to tagged items.
    std::vector<int32_t> tagged;
    if (tags)
        for (const TagQueue& t : tags->entries())
            tagged.push_back(t.RECORDID);
    const std::optional<InvoicePrint> data = collectInvoicePrint(ctx, code, tagged, mode);
    // With no data collected, nothing is printed or previewed.
    if (!data)
        return;

    // If there is no System record, an empty template setting is used, so the internal route is
    // taken.
    const System sys = practiceSystemRecord(ctx).value_or(System{});
    const QString setting = sys.INVOICETEMPLATE.trimmed();
    QString expanded;
    bool exists = false;
    // An empty setting, or one that starts with "Internal:" (in any case), is neither expanded nor
    // checked on disk; `expanded` stays empty and `exists` false.
    if (!setting.isEmpty() && !setting.startsWith(QLatin1String("Internal:"), Qt::CaseInsensitive)) {
        // A new practice's folder gets the default templates it lacks first.
        if (const Services& sv = services(); sv.InstallDefaultTemplates)
            if (const Status s = sv.InstallDefaultTemplates(); !s.isOk())
                showMessage(s.title, s.message, Icon::Exclamation);
        AppUtilityClass& utility = AppUtility();
        expanded = confineInvoiceTemplate(utility.ExpandPath(setting, QStringLiteral("TEMPLATES"), false),
                                          utility.TemplatesFolder());
        // The template counts as present only if the confined path is non-empty and names an
        // existing regular file.
        exists = !expanded.isEmpty() && QFileInfo(expanded).isFile();
    }
    const bool letters = (GlobalSecurity().GetPermissions(Area::Letters) & Right::Access) != 0;
    const InvoicePrintRoute route = decideInvoicePrintRoute(setting, mode, letters, expanded, exists);
    // When the generator is unavailable, generateThroughTemplate returns false and control falls
    // through to the internal layout below.
    if (route.wordProcessor && generateThroughTemplate(ctx, code, route.templatePath, parent))
        return;
    if (route.missingTemplateMessage)
        showMessage(QStringLiteral("Invoice Template not found"),
                    QStringLiteral("The invoice template (") + route.templatePath
                        + QStringLiteral(") cannot be located, Zarn will use the internal invoice format instead."),
                    Icon::Information);

    // Reached on the internal route, after a missing template, or after the generator services
    // were found missing.
    const std::shared_ptr<const PageModel> pages = layoutInvoice(*data);
    if (preview)
        g_lastPreview = showReportPreview(pages, kPrintInvoice);
    else
        printReportDirect(pages);
}

void PrintInvoice(qint32 code, bool preview, TagQueueClass* tags, const QString& mode)
{
    ThreadContext ctx;
    PrintInvoice(ctx, code, preview, tags, mode, nullptr);
}

QWidget* lastInvoicePreview()
{
    return g_lastPreview;
}

uint8_t SelectInvoicePack(ThreadContext& ctx, bool& autoPrint, Kit* chosen, QWidget* parent)
{
    std::vector<Kit> kits;
    // A failed read is reported and answers 0, the same as a cancel.
    if (Status s = ctx.file<Kit>().read(kits, Kit::KitNameKey); !s) {
        showFileError(s);
        return 0;
    }
    // Only packs whose trimmed Context is "Invoice", in any case, are offered.
    std::erase_if(kits, [](const Kit& k) {
        return k.Context.trimmed().compare(QLatin1String("Invoice"), Qt::CaseInsensitive) != 0;
    });

    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Select Invoice Pack"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Select the Pack you want to generate for this Invoice."), &dialog));
    layout->addWidget(
        new QLabel(QStringLiteral("Click on Generate Invoice Only to generate only the default invoice."), &dialog));
    auto* list = new QTableWidget(int(kits.size()), 1, &dialog);
    list->setAccessibleName(QStringLiteral("Packs"));
    list->setHorizontalHeaderLabels({QStringLiteral("Pack")});
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < int(kits.size()); ++i)
        list->setItem(i, 0, new QTableWidgetItem(kits[i].KITNAME));
    if (!kits.empty())
        list->selectRow(0);
    layout->addWidget(list);
    auto* autoPrintBox = new QCheckBox(QStringLiteral("Auto Print"), &dialog);
    autoPrintBox->setChecked(autoPrint);
    auto* pack = new QPushButton(QStringLiteral("Generate Document Pack"), &dialog);
    // With no packs there is nothing to select, so only "Generate Invoice Only" and "Cancel" can
    // be chosen.
    pack->setEnabled(!kits.empty());
    auto* only = new QPushButton(QStringLiteral("Generate Invoice Only"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pack);
    buttons->addWidget(autoPrintBox);
    buttons->addStretch();
    buttons->addWidget(only);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The dialog's result code is the value returned to the caller; closing with Escape also gives
    // 0.
    QObject::connect(pack, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(2); });
    QObject::connect(only, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(1); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(0); });
    dialog.resize(520, 320);

    ThreadManagerClass& tm = AppThreadManager();
    // The thread manager is told the context is modal for exactly the duration of exec.
    tm.SetModal(ctx, true);
    int result = dialog.exec();
    tm.SetModal(ctx, false);
    if (result == 2) {
        const int row = list->currentRow();
        // A pack answer with no current row becomes a cancel, so the caller never gets 2 without a
        // pack.
        if (row < 0 || row >= int(kits.size()))
            result = 0;
        else if (chosen)
            *chosen = kits[row];
    }
    // The checkbox is copied back whichever button closed the dialog, Cancel included.
    autoPrint = autoPrintBox->isChecked();
    return uint8_t(result);
}

} // namespace zarn
