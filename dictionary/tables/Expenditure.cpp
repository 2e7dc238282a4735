/*
 * Declares the expenditure table. It has an auto-numbered code, keys by date, by class and date,
 * and by work item, list checks on class and type, and the notice name "Expenses".
 * Expenditure::table() builds it once.
 */
#include "dictionary/tables/Expenditure.h"

namespace zarn {

namespace {

TableDecl<Expenditure> expenditureDeclaration()
{
    return {
        .label = "Expenditure",
        .stored = "Expenditure",
        .prefix = "EXP",
        .fields =
            {
                field(&Expenditure::EXPENDITURECODE, "EXPENDITURECODE", Long{}),
                field(&Expenditure::WORKITEMCODE, "WORKITEMCODE", Long{}),
                field(&Expenditure::ExpenditureClass, "ExpenditureClass", Text{20}),
                field(&Expenditure::ExpenditureType, "ExpenditureType", Text{20}),
                field(&Expenditure::ChequeNo, "ChequeNo", Long{}),
                field(&Expenditure::Payee, "Payee", Text{255}),
                field(&Expenditure::Amount, "Amount", Dec{13, 2}),
                field(&Expenditure::GST, "GST", Dec{13, 2}),
                field(&Expenditure::Date, "Date", Long{}),
                field(&Expenditure::BankAccountCode, "BankAccountCode", Long{}),
                field(&Expenditure::ExpenseAccountCode, "ExpenseAccountCode", Long{}),
                field(&Expenditure::Note, "Note", Memo{10000}),
            },
        .keys =
            {
                {.name = "ExpenditureKey", .fields = {"EXPENDITURECODE"}, .primary = true, .autoNumber = true},
                {.name = "ExpenditureDateKey", .fields = {"Date", "EXPENDITURECODE"}},
                {.name = "ExpenditureClassDateKey", .fields = {"ExpenditureClass", "Date"}},
                {.name = "ExpenditureWorkItemKey", .fields = {"WORKITEMCODE"}, .unique = true, .opt = true},
            },
        .checks =
            {
                inList("ExpenditureClass",
                       {"Expense", "Capital", "Pay GST", "Pay Tax", "Personal", "Depreciation", "Matter Expense",
                        "Other"},
                       {"Expense", "Capital", "Pay GST", "Pay Tax", "Personal", "Depreciation", "Matter Expense",
                        "Other"}),
                inList("ExpenditureType",
                       {"Cash", "Cheque", "Credit Card", "Direct Deposit", "Money Order", "Transfer", "Other"},
                       {"Cash", "Cheque", "Credit Card", "Direct Deposit", "Money Order", "Transfer", "Other"}),
            },
        .notice = "Expenses",
    };
}

} // namespace

const TableDef& Expenditure::table()
{
    // Built on first call only and reused afterwards.
    static const TableDef def{expenditureDeclaration()};
    return def;
}

} // namespace zarn
