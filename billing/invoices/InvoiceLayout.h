#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "platform/Decimal.h"

namespace zarn {

class PageModel;
class ReportLayout;
struct ReportBand;
class ThreadContext;
struct Contact;
struct Matter;
struct System;

// The system's own invoice layouts ("Internal:Normal", "Internal:Matter-
// Outstanding", "Internal:ClientOutstanding") and drafts: the invoice is
// collected into an InvoicePrint, then laid out once into pages that the
// preview, the printer, PDF and HTML all read.
//
//     if (auto data = collectInvoicePrint(ctx, code, {}, {}))
//         PdfReportWriter().write(*layoutInvoice(*data), path);

// One printed line with its charged amounts (for a draft, worked out in
// memory: the records are not written).
struct InvoicePrintLine {
    int32_t date = 0;
    QString text;
    Decimal price{0, 2};
    Decimal gst{0, 2};
    Decimal priceIncGST{0, 2};
};

// One row of an outstanding table, interest invoices folded into their parent.
struct OutstandingRow {
    int32_t invoiceCode = 0;
    int32_t dueDate = 0;
    Decimal total{0, 2};
    Decimal paid{0, 2};
    Decimal outstanding{0, 2};
    Decimal interest{0, 2};
};

struct OutstandingGroup {
    QString matter; // blank for the matter's own table
    std::vector<OutstandingRow> rows;
};

struct InvoicePrint {
    enum class Outstanding { None, Matter, Client };

    QString title;   // "Invoice # 00000012"
    QString Address; // the letterhead lines
    QString PhoneNumbers;
    QString Barrister;
    QString ABN;
    QString SolicitorAddress; // lines separated by "\r\n"
    QString FeeAgreement;
    QString Watermark;       // "DRAFT" on drafts
    int32_t invoiceCode = 0; // 0 on a draft
    int32_t invoiceDate = 0;
    QString matter;
    uint8_t gstType = 0;
    std::vector<InvoicePrintLine> fees;
    std::vector<InvoicePrintLine> disbursements;
    std::vector<InvoicePrintLine> interest; // an interest invoice's charge
    int32_t parentInvoiceCode = 0;          // the invoice an interest invoice charges on
    Decimal totalExGST{0, 2};
    Decimal totalGST{0, 2};
    Decimal total{0, 2};
    Outstanding outstanding = Outstanding::None;
    std::vector<OutstandingGroup> outstandingGroups;
};

// The address block of a printout: the primary contact's name (when there is
// one), the firm's name, its DX or street lines, the matter's reference;
// lines separated by "\r\n".
QString solicitorAddress(const Contact& con, const Matter& mat, const QString& primary);
// Adds the outstanding invoices of one matter, interest invoices folded into
// their parent; a failed read is told and answers false.
bool outstandingRows(ThreadContext& ctx, int32_t job, std::vector<OutstandingRow>& rows);

// The letterhead texts of the practice's settings.
QString invoiceLetterheadAddress(const System& sys);
QString invoicePhoneNumbers(const System& sys);

// Reads what an invoice (mode other than "DRAFT": `code` is the invoice) or
// a draft (`code` is the matter; with tagged ids, only those unbilled items)
// prints. A missing invoice, matter or contact is told under "Generate
// Invoice" and answers nothing; so does a read that fails.
std::optional<InvoicePrint> collectInvoicePrint(ThreadContext& ctx, int32_t code, const std::vector<int32_t>& tagged,
                                                const QString& mode);

std::shared_ptr<const PageModel> layoutInvoice(const InvoicePrint& data);

// Bands the internal printouts share: the practice's letterhead with the
// document's date, the address block (lines separated by "\r\n"), and the
// outstanding tables with their "Total Outstanding".
ReportBand printLetterheadBand(const QString& barrister, const QString& address, const QString& phones,
                               const QString& abn, int32_t date);
ReportBand printAddressBand(const QString& lines);
void addOutstandingTables(ReportLayout& layout, InvoicePrint::Outstanding which,
                          const std::vector<OutstandingGroup>& groups);

// Which way an invoice prints.
struct InvoicePrintRoute {
    bool wordProcessor = false; // through the template (and packs)
    QString templatePath;       // expanded; empty when there is none to use
    bool missingTemplateMessage = false;
};
// `expanded` is the template setting as expanded, blank when it does not lie
// under the templates folder; `exists` whether that file is there.
InvoicePrintRoute decideInvoicePrintRoute(const QString& templateSetting, const QString& mode, bool lettersRight,
                                          const QString& expanded, bool exists);
// The expanded template path, kept only when it lies under `templatesFolder`
// (blank otherwise), so a setting cannot name a file anywhere else.
QString confineInvoiceTemplate(const QString& expanded, const QString& templatesFolder);

} // namespace zarn
