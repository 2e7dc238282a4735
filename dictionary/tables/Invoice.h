#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// An invoice of a matter (table "Invoice", prefix INV); a child (interest)
// invoice names its parent in ParentInvoiceCode. AmountOutstanding is always
// InvoiceTotal + GST - AmountPaid: it is worked out on every insert and update,
// whichever declaration writes. Every write through Invoice has its matter's
// invoice totals recomputed before COMMIT.
struct Invoice {
    int32_t InvoiceCode{};
    int32_t JobCode{};
    int32_t InvoiceDate{};
    int32_t DueDate{};
    int32_t PRINTEDDATE{};
    Decimal InvoiceTotal{0, 2}; // excluding GST
    Decimal GST{0, 2};
    Decimal AmountPaid{0, 2};
    Decimal AmountOutstanding{0, 2};
    int32_t ParentInvoiceCode{};
    QString Comment; // memo
    RecordMeta zRow;

    static constexpr KeyRef InvoiceKey{"InvoiceKey", 0};
    static constexpr KeyRef ParentInvoiceKey{"ParentInvoiceKey", 1};
    static constexpr KeyRef InvoiceMatterKey{"InvoiceMatterKey", 2};
    static constexpr KeyRef InvoiceDateKey{"InvoiceDateKey", 3};
    static constexpr KeyRef InvoiceOutstandingKey{"InvoiceOutstandingKey", 4};

    static const TableDef& table();
};

// A second record of the invoice table (prefix INV1) that holds the child
// invoices while the parent is in Invoice. Numbered and checked as Invoice;
// its writes keep the outstanding amount but touch no matter totals and post
// no notice.
struct Invoice1 : Invoice {
    static const TableDef& table();
};

} // namespace zarn
