/*
 * Declares the System settings table. It covers the practice's name and chambers; street, postal
 * and DX addresses; phones, fax, email and web; GST type and base rates; invoice statements and
 * template paths; document options; accounting choices and ledger account codes; regional tax
 * settings; fee-earner switches; and a memo header and footer. Fields appear in the struct's
 * member order. The only key is the primary BarristerKey on BARRISTERSNAME, so that name
 * identifies the record. table() builds the definition once and returns the same one to every
 * caller.
 */
#include "dictionary/tables/System.h"

namespace zarn {

namespace {

// Each field gets its storage form. Strings are Text with a width, the template header and footer
// are Memo{10000}, and small switches, GSTType and DUEDATEOFFSET are Byte. Codes and
// CLOSEACCOUNTSDATE are Long, and the base, interest and tax rates are Dec. No check ties any of
// the Long account codes to another table, so the declaration accepts any code in them.
TableDecl<System> systemDeclaration()
{
    // The defaults prime only AccountingType, as "Cash". GSTType keeps its member initializer 0,
    // the first value its check lists, shown as "GST Exclusive". DefaultIncomeType and
    // DefaultExpenseType draw on the same seven payment words, stored as shown. That list includes
    // "Direct Deposit", "Money Order" and "Transfer" and leaves out "Write Off", so it differs
    // from the five words Receipt accepts for PaymentType.
    return {
        .label = "System",
        .stored = "System",
        .prefix = "SYS",
        .fields =
            {
                field(&System::BARRISTERSNAME, "BARRISTERSNAME", Text{100}),
                field(&System::CHAMBERS, "CHAMBERS", Text{255}),
                field(&System::ADDRESS1, "ADDRESS1", Text{100}),
                field(&System::ADDRESS2, "ADDRESS2", Text{100}),
                field(&System::SUBURB, "SUBURB", Text{50}),
                field(&System::STATE, "STATE", Text{20}),
                field(&System::POSTCODE, "POSTCODE", Text{10}),
                field(&System::POSTALADDRESS1, "POSTALADDRESS1", Text{100}),
                field(&System::POSTALADDRESS2, "POSTALADDRESS2", Text{100}),
                field(&System::POSTALSUBURB, "POSTALSUBURB", Text{50}),
                field(&System::POSTALSTATE, "POSTALSTATE", Text{20}),
                field(&System::POSTALPOSTCODE, "POSTALPOSTCODE", Text{10}),
                field(&System::DXNUMBER, "DXNUMBER", Text{8}),
                field(&System::DXSUBURB, "DXSUBURB", Text{50}),
                field(&System::PHONE1, "PHONE1", Text{20}),
                field(&System::PHONE2, "PHONE2", Text{20}),
                field(&System::FAX1, "FAX1", Text{20}),
                field(&System::FAX2, "FAX2", Text{20}),
                field(&System::EMAIL, "EMAIL", Text{100}),
                field(&System::WWW, "WWW", Text{100}),
                field(&System::GSTType, "GSTType", Byte{}),
                field(&System::HOURLYBASERATE, "HOURLYBASERATE", Dec{13, 2}),
                field(&System::DAILYBASERATE, "DAILYBASERATE", Dec{13, 2}),
                field(&System::ABN, "ABN", Text{20}),
                field(&System::FEEAGREEMENTSTATEMENT, "FEEAGREEMENTSTATEMENT", Text{1000}),
                field(&System::STATEMENT2, "STATEMENT2", Text{1000}),
                field(&System::STATEMENT3, "STATEMENT3", Text{1000}),
                field(&System::STATEMENT4, "STATEMENT4", Text{1000}),
                field(&System::STATEMENT5, "STATEMENT5", Text{1000}),
                field(&System::INVOICETEMPLATE, "INVOICETEMPLATE", Text{255}),
                field(&System::SUMMARYINVOICETEMPLATE, "SUMMARYINVOICETEMPLATE", Text{255}),
                field(&System::RECEIPTTEMPLATE, "RECEIPTTEMPLATE", Text{255}),
                field(&System::DUEDATEOFFSET, "DUEDATEOFFSET", Byte{}),
                field(&System::TRACKDOCUMENTS, "TRACKDOCUMENTS", Long{}),
                field(&System::SAVEDOCUMENTS, "SAVEDOCUMENTS", Byte{}),
                field(&System::DIRECTORYSAVESTRATEGY, "DIRECTORYSAVESTRATEGY", Byte{}),
                field(&System::DOCUMENTSAVESTRATEGY, "DOCUMENTSAVESTRATEGY", Byte{}),
                field(&System::CLOSEACCOUNTSDATE, "CLOSEACCOUNTSDATE", Long{}),
                field(&System::INTERESTRATE, "INTERESTRATE", Dec{7, 2}),
                field(&System::AccountingType, "AccountingType", Text{10}),
                field(&System::DefaultIncomeType, "DefaultIncomeType", Text{20}),
                field(&System::DefaultExpenseType, "DefaultExpenseType", Text{20}),
                field(&System::RECEIVABLESACCOUNT, "RECEIVABLESACCOUNT", Long{}),
                field(&System::CUSTRECEIPTSACCOUNT, "CUSTRECEIPTSACCOUNT", Long{}),
                field(&System::PAYABLESACCOUNT, "PAYABLESACCOUNT", Long{}),
                field(&System::CURRENTEARNINGSACCOUNT, "CURRENTEARNINGSACCOUNT", Long{}),
                field(&System::RETAINEDEARNINGSACCOUNT, "RETAINEDEARNINGSACCOUNT", Long{}),
                field(&System::HISTORICALBALANCINGACCOUNT, "HISTORICALBALANCINGACCOUNT", Long{}),
                field(&System::INCOMEACCOUNT, "INCOMEACCOUNT", Long{}),
                field(&System::GSTPAYABLEACCOUNT, "GSTPAYABLEACCOUNT", Long{}),
                field(&System::CONSULTANCYACCOUNT, "CONSULTANCYACCOUNT", Long{}),
                field(&System::DISBURSEMENTACCOUNT, "DISBURSEMENTACCOUNT", Long{}),
                field(&System::BADDEBTACCOUNT, "BADDEBTACCOUNT", Long{}),
                field(&System::COUNTRY, "COUNTRY", Text{40}),
                field(&System::LANGUAGE, "LANGUAGE", Text{20}),
                field(&System::INDUSTRY, "INDUSTRY", Text{20}),
                field(&System::TAXTYPE, "TAXTYPE", Text{10}),
                field(&System::TAXRATE, "TAXRATE", Dec{7, 2}),
                field(&System::CURRENCYSYMBOL, "CURRENCYSYMBOL", Text{20}),
                field(&System::MULTIFEEEARNER, "MULTIFEEEARNER", Byte{}),
                field(&System::REQUIREFEEEARNER, "REQUIREFEEEARNER", Byte{}),
                field(&System::REQUIREFEETYPE, "REQUIREFEETYPE", Byte{}),
                field(&System::RATEPRIORITY, "RATEPRIORITY", Byte{}),
                field(&System::TemplateFooter, "TemplateFooter", Memo{10000}),
                field(&System::TemplateHeader, "TemplateHeader", Memo{10000}),
            },
        .keys = {{.name = "BarristerKey", .fields = {"BARRISTERSNAME"}, .primary = true}},
        .defaults = [](System& r) { r.AccountingType = QStringLiteral("Cash"); },
        .checks =
            {
                inList("GSTType", {0, 1, 2}, {"GST Exclusive", "GST Inclusive", "GST Free"}),
                inList("AccountingType", {"Accrual", "Cash"}, {"Accrual", "Cash"}),
                inList("DefaultIncomeType",
                       {"Cash", "Cheque", "Credit Card", "Direct Deposit", "Money Order", "Transfer", "Other"},
                       {"Cash", "Cheque", "Credit Card", "Direct Deposit", "Money Order", "Transfer", "Other"}),
                inList("DefaultExpenseType",
                       {"Cash", "Cheque", "Credit Card", "Direct Deposit", "Money Order", "Transfer", "Other"},
                       {"Cash", "Cheque", "Credit Card", "Direct Deposit", "Money Order", "Transfer", "Other"}),
            },
    };
}

} // namespace

const TableDef& System::table()
{
    // A function-local static: C++ initializes it once from the declaration on the first call,
    // even when threads race, and every later call gets the same object.
    static const TableDef def{systemDeclaration()};
    return def;
}

} // namespace zarn
