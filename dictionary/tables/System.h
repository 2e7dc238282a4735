/*
 * Holds the practice-wide settings as plain fields in named groups. Each field is matched by one
 * of the same name in the declaration in System.cpp, which sets its width, its checks and the one
 * default. Money and rates are Decimal with two places. Switches, GSTType and DUEDATEOFFSET are
 * bytes, and account codes and CLOSEACCOUNTSDATE are 32-bit integers.
 */
#pragma once

#include <cstdint>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// The one record of practice settings (table "System", prefix SYS).
struct System {
    // The field of BarristerKey, the table's only key.
    QString BARRISTERSNAME;
    QString CHAMBERS;
    // ADDRESSGROUP / STREETADDRESSGROUP
    QString ADDRESS1;
    QString ADDRESS2;
    QString SUBURB;
    QString STATE;
    QString POSTCODE;
    // POSTALADDRESSGROUP
    QString POSTALADDRESS1;
    QString POSTALADDRESS2;
    QString POSTALSUBURB;
    QString POSTALSTATE;
    QString POSTALPOSTCODE;
    // DXGROUP
    QString DXNUMBER;
    QString DXSUBURB;
    // CONTACTGROUP
    QString PHONE1;
    QString PHONE2;
    QString FAX1;
    QString FAX2;
    QString EMAIL;
    QString WWW;
    // BUSINESSGROUP
    uint8_t GSTType{};
    Decimal HOURLYBASERATE{0, 2};
    Decimal DAILYBASERATE{0, 2};
    QString ABN;
    // INVOICEDEFAULTS
    QString FEEAGREEMENTSTATEMENT;
    QString STATEMENT2;
    QString STATEMENT3;
    QString STATEMENT4;
    QString STATEMENT5;
    QString INVOICETEMPLATE;
    QString SUMMARYINVOICETEMPLATE;
    QString RECEIPTTEMPLATE;
    uint8_t DUEDATEOFFSET{};
    // DOCUMENTGROUP
    int32_t TRACKDOCUMENTS{};
    uint8_t SAVEDOCUMENTS{};
    uint8_t DIRECTORYSAVESTRATEGY{};
    uint8_t DOCUMENTSAVESTRATEGY{};
    // ACCOUNTSGROUP
    int32_t CLOSEACCOUNTSDATE{};
    Decimal INTERESTRATE{0, 2};
    // Either "Accrual" or "Cash"; a primed record gets "Cash".
    QString AccountingType;
    // One of seven payment words; DefaultExpenseType takes the same set.
    QString DefaultIncomeType;
    QString DefaultExpenseType;
    // The account fields from here to BADDEBTACCOUNT are plain Long codes with no check against
    // another table.
    int32_t RECEIVABLESACCOUNT{};
    int32_t CUSTRECEIPTSACCOUNT{};
    int32_t PAYABLESACCOUNT{};
    int32_t CURRENTEARNINGSACCOUNT{};
    int32_t RETAINEDEARNINGSACCOUNT{};
    int32_t HISTORICALBALANCINGACCOUNT{};
    int32_t INCOMEACCOUNT{};
    int32_t GSTPAYABLEACCOUNT{};
    int32_t CONSULTANCYACCOUNT{};
    int32_t DISBURSEMENTACCOUNT{};
    int32_t BADDEBTACCOUNT{};
    // REGIONALGROUP
    QString COUNTRY;
    QString LANGUAGE;
    QString INDUSTRY;
    QString TAXTYPE;
    Decimal TAXRATE{0, 2};
    QString CURRENCYSYMBOL;
    // FEEEARNERS
    uint8_t MULTIFEEEARNER{};
    uint8_t REQUIREFEEEARNER{};
    uint8_t REQUIREFEETYPE{};
    uint8_t RATEPRIORITY{};
    QString TemplateFooter; // memo
    QString TemplateHeader; // memo
    RecordMeta zRow;

    // Position 0 of the key list; no other key indexes this table.
    static constexpr KeyRef BarristerKey{"BarristerKey", 0};

    static const TableDef& table();
};

} // namespace zarn
