#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "billing/invoices/InvoiceLayout.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class PageModel;
class ThreadContext;

// The system's own receipt layout ("Internal:Normal", "Internal:Matter-
// Outstanding", "Internal:ClientOutstanding"): the receipt is collected into
// a ReceiptPrint, then laid out once into pages for the preview, the printer
// and PDF.
//
//     if (auto data = collectReceiptPrint(ctx, code))
//         PdfReportWriter().write(*layoutReceipt(*data), path);

struct ReceiptPrintLine {
    int32_t invoiceCode = 0; // 0 on a credit
    Decimal allocated{0, 2};
    bool hasInvoice = false; // false on a credit or a missing invoice: values blank
    Decimal total{0, 2};
    Decimal received{0, 2};
    Decimal outstanding{0, 2};
};

struct ReceiptPrint {
    QString title; // "Receipt # 00000012"
    QString Address;
    QString PhoneNumbers;
    QString Barrister;
    QString ABN;
    QString SolicitorAddress;
    QString Acknowledge;
    int32_t receiptCode = 0;
    int32_t receiptDate = 0;
    QString matter; // the receipt's matter; blank when it touches none or several
    std::vector<ReceiptPrintLine> lines;
    InvoicePrint::Outstanding outstanding = InvoicePrint::Outstanding::None;
    std::vector<OutstandingGroup> outstandingGroups;
};

// The matter a receipt is for: its first allocated invoice's matter, else its
// matter credit's; 0 when none. `single` tells whether it is the only one.
// A failed read answers its failure.
[[nodiscard]] Status receiptMatter(ThreadContext& ctx, int32_t receiptCode, int32_t& out, bool* single = nullptr);

// Reads what the receipt prints under the variant named by the practice's
// receipt template setting. A missing receipt or firm is told under
// "Generate Receipt" and answers nothing.
std::optional<ReceiptPrint> collectReceiptPrint(ThreadContext& ctx, int32_t receiptCode);

std::shared_ptr<const PageModel> layoutReceipt(const ReceiptPrint& data);

} // namespace zarn
