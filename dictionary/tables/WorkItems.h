#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// A time entry, disbursement or interest charge of a matter (table
// "WorkItem", prefix WKI): ItemType 1 time, 2 disbursement, 3 interest;
// quantity types 'X' hh:mm, 'H' hours, 'M' minutes, 'D' days, 'F' fixed.
// Work in progress while InvoiceCode is 0; an invoiced item cannot be deleted.
// Every write has its matter's work totals recomputed before COMMIT.
struct WorkItems {
    int32_t JobCode{};
    int32_t WORKITEMCODE{};
    uint8_t ItemType{};
    int32_t ItemDate{};
    int32_t ItemTime{};
    QString FEEEARNER;
    QString FEETYPE;
    Decimal Quantity{0, 2};
    QString QuantityType;
    Decimal Price{0, 2};
    Decimal GST{0, 2};
    Decimal PriceIncGST{0, 2};
    Decimal GSTCHARGED{0, 2};
    Decimal PRICECHARGED{0, 2};
    Decimal PRICEINCGSTCHARGED{0, 2};
    int32_t InvoiceCode{};
    int32_t INVOICEORDER{};
    QString AdditionalText; // memo: the text printed on the invoice
    QString Comment;        // memo
    RecordMeta zRow;

    static constexpr KeyRef CodeKey{"CodeKey", 0};
    static constexpr KeyRef InvoiceDateKey{"InvoiceDateKey", 1};
    static constexpr KeyRef InvoiceOrderKey{"InvoiceOrderKey", 2};
    static constexpr KeyRef MatterDateKey{"MatterDateKey", 3};
    static constexpr KeyRef DateKey{"DateKey", 4};

    static const TableDef& table();
};

// Alias of WorkItems (prefix WKI1), numbered and checked as WorkItems, with
// no relations and no hooks.
struct WorkItems1 : WorkItems {
    static const TableDef& table();
};

} // namespace zarn
