/*
 * Declares the Account table and its Account1 alias, which is stored in the same "Account" table
 * under prefix ACC1. Account's declaration gives each field its storage type, three keys, a "DR"
 * default side, value lists for class, type and opening side, and Restrict rules that block
 * deleting an account still referenced as a parent (through Account1) or by JournalItem rows. Each
 * table() builds its TableDef once, on first call, and returns that same object afterwards.
 */
#include "dictionary/tables/Account.h"

namespace zarn {

namespace {

// AccountNumberKey makes the class and number pair unique, so number "1000" may exist once in
// class "1" and again in class "2". The parent relation finds child accounts through Account1,
// matching their PARENTCODE to this AccountCode.
TableDecl<Account> accountDeclaration()
{
    return {
        .label = "Account",
        .stored = "Account",
        .prefix = "ACC",
        .fields =
            {
                field(&Account::AccountCode, "AccountCode", Long{}),
                field(&Account::PARENTCODE, "PARENTCODE", Long{}),
                field(&Account::AccountClass, "AccountClass", Text{1}),
                field(&Account::AccountNumber, "AccountNumber", Text{4}),
                field(&Account::AccountType, "AccountType", Byte{}),
                field(&Account::AccountName, "AccountName", Text{40}),
                field(&Account::Active, "Active", Byte{}),
                field(&Account::OpeningBalance, "OpeningBalance", Dec{13, 2}),
                field(&Account::OpeningBalanceDebitCredit, "OpeningBalanceDebitCredit", Text{2}),
                field(&Account::LASTRECONCILEDDATE, "LASTRECONCILEDDATE", Long{}),
                field(&Account::LASTRECONCILEDBALANCE, "LASTRECONCILEDBALANCE", Dec{13, 2}),
                field(&Account::LASTRECONCILEDDEBITCREDIT, "LASTRECONCILEDDEBITCREDIT", Text{2}),
            },
        .keys =
            {
                {.name = "AccountKey", .fields = {"AccountCode"}, .primary = true, .autoNumber = true},
                {.name = "AccountNumberKey", .fields = {"AccountClass", "AccountNumber"}, .unique = true},
                {.name = "AccountParentKey", .fields = {"PARENTCODE", "AccountClass", "AccountNumber"}, .opt = true},
            },
        .defaults = [](Account& r) { r.OpeningBalanceDebitCredit = QStringLiteral("DR"); },
        .checks =
            {
                inList("AccountClass", {"1", "2", "3", "4", "5"},
                       {"Asset", "Liability", "Equity", "Income", "Expense"}),
                // This check names the field by its description.
                inList("AccountType", {1, 2, 3}, {"Header", "Detail", "Detail - Cheque"},
                       "1 - Header 2 - Detail 3 - Bank Account"),
                inList("OpeningBalanceDebitCredit", {"DR", "CR"}, {"DR", "CR"}),
            },
        .relations =
            {
                {.child = "Account1",
                 .childKey = "AccountParentKey",
                 .link = {{"AccountCode", "PARENTCODE"}},
                 .onDelete = Rule::Restrict},
                {.child = "JournalItem",
                 .childKey = "AccountKey",
                 .link = {{"AccountCode", "AccountCode"}},
                 .onDelete = Rule::Restrict},
            },
    };
}

// Gives only label, stored name, prefix and a pointer to the Account::table function; passing the
// function rather than its result means this declaration does not itself call Account::table.
TableDecl<Account1> accountAliasDeclaration()
{
    return {.label = "Account1", .stored = "Account", .prefix = "ACC1", .aliasOf = &Account::table};
}

} // namespace

const TableDef& Account::table()
{
    // A function-local static is built once, thread-safely, on the first call, so the reference
    // stays valid for the program's life and allTables can keep its address.
    static const TableDef def{accountDeclaration()};
    return def;
}

const TableDef& Account1::table()
{
    static const TableDef def{accountAliasDeclaration()};
    return def;
}

} // namespace zarn
