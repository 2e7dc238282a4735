/*
 * Produces a receipt's acknowledgement in one of two ways: through the document generator with a
 * configured word-processor template, or with the internal layout shown in a preview or printed
 * directly. The last preview window opened is remembered for lastReceiptPreview.
 */
#include "billing/receipts/windows/PrintReceipt.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include "billing/invoices/InvoicePreparation.h"
#include "billing/invoices/windows/PrintInvoice.h"
#include "billing/receipts/ReceiptLayout.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "framework/report/PageModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// QPointer goes null once the preview widget is destroyed, so lastReceiptPreview returns nullptr
// rather than a dangling pointer.
QPointer<QWidget> g_lastPreview;

} // namespace

void PrintReceipt(ThreadContext& ctx, qint32 receiptCode, bool preview, QWidget*)
{
    // A system record that cannot be read is treated as a default System.
    const System sys = practiceSystemRecord(ctx).value_or(System{});
    const QString setting = sys.RECEIPTTEMPLATE.trimmed();
    // The external path requires a template setting that is not empty, does not start with
    // "Internal:" (in any case), Letters Access, and a registered GenerateDocument service; if any
    // of these fails, the internal layout is used.
    if (!setting.isEmpty() && !setting.startsWith(QLatin1String("Internal:"), Qt::CaseInsensitive)
        && (GlobalSecurity().GetPermissions(Area::Letters) & Right::Access) != 0 && services().GenerateDocument) {
        AppUtilityClass& utility = AppUtility();
        // Only a template under the templates folder is used.
        const QString path = confineInvoiceTemplate(utility.ExpandPath(setting, QStringLiteral("TEMPLATES"), false),
                                                    utility.TemplatesFolder());
        // Once the generator has been called, this returns whatever its status; a failure with an
        // empty message is not shown.
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            const Status s = services().GenerateDocument(ctx, path, QStringLiteral("Receipt"), receiptCode, {});
            if (!s && !s.message.isEmpty())
                showMessage(s.title, s.message, Icon::Exclamation);
            return;
        }
    }
    const std::optional<ReceiptPrint> data = collectReceiptPrint(ctx, receiptCode);
    // A nullopt from collectReceiptPrint leaves nothing to print, so the function just returns.
    if (!data)
        return;
    const std::shared_ptr<const PageModel> pages = layoutReceipt(*data);
    // Only a preview replaces g_lastPreview; a direct print leaves the earlier preview recorded.
    if (preview)
        g_lastPreview = showReportPreview(pages, QStringLiteral("Print Receipt"));
    else
        printReportDirect(pages);
}

QWidget* lastReceiptPreview()
{
    return g_lastPreview;
}

} // namespace zarn
