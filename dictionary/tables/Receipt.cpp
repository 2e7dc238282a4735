/*
 * Declares the Receipt table: an amount received on a date, optionally for a matter, with a
 * payment type, bank account and note. ReceiptCode is auto-numbered under the primary key, and the
 * other two keys list receipts by matter then date, or by date alone. table() builds the
 * definition on its first call.
 */
#include "dictionary/tables/Receipt.h"

namespace zarn {

namespace {

TableDecl<Receipt> receiptDeclaration()
{
    // ReceiptCode must be at least 1. PaymentType must be one of five words whose stored and shown
    // forms are the same, so the row keeps the word itself and not a code.
    return {
        .label = "Receipt",
        .stored = "Receipt",
        .prefix = "REC",
        .fields =
            {
                field(&Receipt::ReceiptCode, "ReceiptCode", Long{}),
                field(&Receipt::DATERECEIVED, "DATERECEIVED", Long{}),
                field(&Receipt::AMOUNTRECEIVED, "AMOUNTRECEIVED", Dec{13, 2}),
                field(&Receipt::JobCode, "JobCode", Long{}),
                field(&Receipt::PaymentType, "PaymentType", Text{12}),
                field(&Receipt::BankAccountCode, "BankAccountCode", Long{}),
                field(&Receipt::Note, "Note", Memo{1000}),
            },
        .keys =
            {
                {.name = "ReceiptKey", .fields = {"ReceiptCode"}, .primary = true, .autoNumber = true},
                {.name = "ReceiptMatterKey", .fields = {"JobCode", "DATERECEIVED"}},
                {.name = "ReceiptDateKey", .fields = {"DATERECEIVED"}},
            },
        .checks =
            {
                parentOrNone("JobCode", "Matter", "JobCode"),
                atLeast("ReceiptCode", 1),
                inList("PaymentType", {"Cash", "Cheque", "Credit Card", "Other", "Write Off"},
                       {"Cash", "Cheque", "Credit Card", "Other", "Write Off"}),
            },
    };
}

} // namespace

const TableDef& Receipt::table()
{
    // A function-local static, built once and then returned by reference.
    static const TableDef def{receiptDeclaration()};
    return def;
}

} // namespace zarn
