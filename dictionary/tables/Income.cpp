/*
 * Declares the Income table to the dictionary: its fields, its primary key and three secondary
 * keys, the checks on FirmCode and IncomeClass, and the cascade to receipt allocations.
 * Income::table() builds the TableDef once, on first use.
 */
#include "dictionary/tables/Income.h"

namespace zarn {

namespace {

TableDecl<Income> incomeDeclaration()
{
    // IncomeDateKey ends in IncomeCode, so entries on one date come out in number order;
    // IncomeFirmKey lists one firm's entries by date. In inList the first list is what is stored
    // and the second what is shown; here both hold the same eight words, so the class is stored as
    // shown and any other word fails the check. Allocations point back through their ReceiptCode
    // field.
    return {
        .label = "Income",
        .stored = "Income",
        .prefix = "INC",
        .fields =
            {
                field(&Income::IncomeCode, "IncomeCode", Long{}),
                field(&Income::IncomeClass, "IncomeClass", Text{20}),
                field(&Income::IncomeType, "IncomeType", Text{20}),
                field(&Income::FirmCode, "FirmCode", Long{}),
                field(&Income::IncomeDate, "IncomeDate", Long{}),
                field(&Income::Payee, "Payee", Text{255}),
                field(&Income::Amount, "Amount", Dec{13, 2}),
                field(&Income::GST, "GST", Dec{13, 2}),
                field(&Income::BankAccountCode, "BankAccountCode", Long{}),
                field(&Income::IncomeAccountCode, "IncomeAccountCode", Long{}),
                field(&Income::Note, "Note", Memo{10000}),
            },
        .keys =
            {
                {.name = "IncomeKey", .fields = {"IncomeCode"}, .primary = true, .autoNumber = true},
                {.name = "IncomeDateKey", .fields = {"IncomeDate", "IncomeCode"}, .opt = true},
                {.name = "IncomeClassDateKey", .fields = {"IncomeClass", "IncomeDate"}, .opt = true},
                {.name = "IncomeFirmKey", .fields = {"FirmCode", "IncomeDate"}, .opt = true},
            },
        .checks =
            {
                parentOrNone("FirmCode", "Contact", "ContactCode"),
                inList("IncomeClass",
                       {"Receipt", "Write Off", "Income", "Capital", "GST Refund", "Tax Refund", "Personal", "Other"},
                       {"Receipt", "Write Off", "Income", "Capital", "GST Refund", "Tax Refund", "Personal", "Other"}),
            },
        .relations =
            {
                {.child = "ReceiptAllocation",
                 .childKey = "ReceiptAllocationKey",
                 .link = {{"IncomeCode", "ReceiptCode"}},
                 .onDelete = Rule::Cascade},
            },
        .notice = "Income",
    };
}

} // namespace

const TableDef& Income::table()
{
    // Built once, on the first call, and returned by reference after that.
    static const TableDef def{incomeDeclaration()};
    return def;
}

} // namespace zarn
