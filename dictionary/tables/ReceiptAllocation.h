#pragma once

#include <cstdint>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// One share of a received amount (table "ReceiptAllocation", prefix RCA):
// paid to an invoice, or held as a credit of a matter (InvoiceCode 0) or of a
// contact (FirmCode). ReceiptCode is the income entry that received the money;
// AllocationCode numbers the shares of one receipt. A write that names a
// matter has its invoice totals recomputed before COMMIT.
struct ReceiptAllocation {
    int32_t ReceiptCode{};
    int32_t AllocationCode{};
    int32_t InvoiceCode{};
    int32_t JobCode{};
    int32_t FirmCode{};
    Decimal Amount{0, 2};
    RecordMeta zRow;

    static constexpr KeyRef ReceiptAllocationKey{"ReceiptAllocationKey", 0};
    static constexpr KeyRef AllocationInvoiceKey{"AllocationInvoiceKey", 1};
    static constexpr KeyRef AllocationMatterKey{"AllocationMatterKey", 2};
    static constexpr KeyRef AllocationFirmKey{"AllocationFirmKey", 3};

    static const TableDef& table();
};

} // namespace zarn
