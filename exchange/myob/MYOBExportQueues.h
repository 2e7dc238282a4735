#pragma once

#include <cstdint>

#include <QString>

#include "platform/Decimal.h"

namespace zarn {

// The entries of the twelve export queues of MYOBExportClass: what one posting
// run hands to the MYOB import files, kind by kind. The Add operations of the
// class fill them (a field they do not set stays blank or 0); the file writers
// read them. Field names are the columns they feed; money is two places.

// ACCOUNT.TXT: one entry per account.
struct MYOBAccountEntry {
    QString ACCOUNTCLASS;
    QString ACCOUNTNUMBER;
    QString ACCOUNTNAME;
    QString HEADER;
    QString BALANCE;
    QString CHEQUEPRIVILEGES;
    QString LASTCHEQUENUMBER;
    QString TAXCODE;
    QString CURRENCYCODE;
    QString EXCHANGEACCOUNT;
    QString INACTIVEACCOUNT;
    QString ACCOUNTANTLINKCODE;
    QString BSBNUMBER;
    QString BANKACCOUNTNUMBER;
    QString BANKACCOUNTNAME;
    QString COMPANYTRADINGNAME;
    QString CREATEBANKFILES;
    QString BANKCODE;
    QString DIRECTENTRYUSERID;
    QString SELFBALANCINGTRANACTION;
    QString DESCRIPTION;
    QString CLASSIFICATIONFORSTATEMENTOFCF;
    QString SUBTOTALHEADERACCOUNTS;
};

// One of the five address blocks of a customer card.
struct MYOBCardAddress {
    QString LINE1;
    QString LINE2;
    QString LINE3;
    QString LINE4;
    QString CITY;
    QString STATE;
    QString POSTCODE;
    QString COUNTRY;
    QString PHONE1;
    QString PHONE2;
    QString PHONE3;
    QString FAX;
    QString EMAIL;
    QString WWW;
    QString CONTACTNAME;
    QString SALUTATION;
};

// CUSTCARD.TXT: one entry per card, kept in CUSTOMERNAME order.
struct MYOBCustomerEntry {
    QString CUSTOMERNAME;
    QString FIRSTNAME;
    QString CARDID;
    QString CARDSTATUS;
    QString CURRENCYCODE;
    MYOBCardAddress ADDR[5];
    QString PICTURE, NOTES, IDENTIFIERS, CUSTOMLIST1, CUSTOMLIST2, CUSTOMLIST3;
    QString CUSTOMFIELD1, CUSTOMFIELD2, CUSTOMFIELD3, BILLINGRATE;
    QString TERMPAYMENTISDUE, TERMDISCOUNTDAYS, TERMBALANCEDUEDAYS, TERMPERCENTDISCOUNT, TERMPERCENTMONTHLYCHARGE;
    QString TAXCODE, CREDITLIMIT, TAXIDNO, VOLUMDISCOUNT, SALESPURCHASELAYOUT, PRICELEVEL;
    QString PAYMENTMETHOD, PAYMENTNOTES, NAMEONCARD, CARDNUMBER, EXPIRATIONDATE, BSB, ACCOUNTNUMBER, ACCOUNTNAME;
    QString ABN, ABNBRANCH, ACCOUNT, SALESPERSON, SALESPERSONCARDID, COMMENT, SHIPPINGMETHOD, PRINTEDFORM;
    QString FREIGHTTAXCODE, USECUSTOMERSTAXCODE, RECEIPTMEMO;
};

// TBSALE.TXT: one entry per invoice.
struct MYOBInvoiceEntry {
    int32_t INVOICECODE{};
    QString INVOICENUMBER;
    int32_t INVOICEDATE{};
    int32_t DUEDATE{};
    QString TERMS;
    QString ACCOUNTNAME;
    QString CUSTOMERNAME;
    QString INVOICECLASS;
    Decimal AMOUNT{0, 2};
    QString DOCNUM;
    QString DESCRIPTION;
    uint8_t CLEARINVOICE{};
    uint8_t TOPRINT{};
    uint8_t CUSTOMERISTAXABLE{};
    QString FIRM;
    QString ADDR_LINE1, ADDR_LINE2, ADDR_LINE3, ADDR_LINE4;
    QString FIRSTNAME, INCLUSIVE, ALREADYPRINTED;
    QString JOB, JOURNALMEMO, PROMISEDDATE, SALESTATUS, PURCHASESTATUS, LCTAMOUNT, CURRENCYCODE, EXCHANGERATE;
    QString TERMSPAYMENTDUE, TERMSDISCOUNTDAYS, TERMSBALANCEDUEDAYS, TERMSPERCENTDISCOUNT, TERMSPERCENTMONTHLYCHARGE;
    QString SALESMANLASTNAME, SALESMANFIRSTNAME, REFERRALSOURCE, AMOUNTPAID, PAYMENTMETHOD, PAYMENTNOTES, NAMEONCARD;
    QString CARDNUMBER;
    QString EXPIRATIONDATE, AUTHORISATIONNUMBER, BSB, ACCOUNTNUMBER, CHEQUENO, FREIGHTAMOUNT, FREIGHTTAXCODE;
    QString FREIGHTNONGSTAMOUNT, FREIGHTGSTAMOUNT, PURCHASEORDER, SHIPVIA, CATEGORY;
};

// One or two entries per work item of an invoice (the GST split).
struct MYOBInvoiceItemEntry {
    int32_t INVOICECODE{};
    int32_t ITEMDATE{};
    QString ACCOUNTNAME;
    Decimal AMOUNT{0, 2};
    QString DESCRIPTION;
    uint8_t CLEARITEM{};
    Decimal QUANTITY{0, 2};
    QString ITEMTYPE;
    QString TAXCODE;
    QString TAXRATE;
    Decimal GSTAMOUNT{0, 2};
    QString ACTIVITYID;
    Decimal GSTFREEAMOUNT{0, 2};
};

// RECEIVEPAY.TXT: one entry per receipt.
struct MYOBReceiptEntry {
    int32_t RECEIPTCODE{};
    QString FIRM;
    QString FIRSTNAME;
    QString DEPOSITACCOUNTNUMBER;
    QString RECEIPTID;
    int32_t RECEIPTDATE{};
    QString CUSTOMERPO;
    QString MEMO;
    QString CURRENCYCODE, EXCHANGERATE;
    QString PAYMENTMETHOD;
    QString PAYMENTNOTES, NAMEONCARD;
    QString CARDNUMBER;
    QString EXPIRATIONDATE, AUTHORISATIONNUMBER, BSB;
    QString ACCOUNTNUMBER;
    QString ACCOUNTNAME;
    QString CHEQUENO;
    QString ACCOUNTCLASS;
};

// One entry per invoice a receipt pays.
struct MYOBReceiptItemEntry {
    int32_t RECEIPTCODE{};
    QString INVOICENUMBER;
    int32_t INVOICEDATE{};
    Decimal AMOUNT{0, 2};
};

// SPENDMONEY.TXT: one entry per expenditure paid from a bank account.
struct MYOBExpenseEntry {
    int32_t EXPENSECODE{};
    QString CHEQUEACCOUNT;
    QString CHEQUENO;
    int32_t DATE{};
    QString INCLUSIVE;
    QString LASTNAME;
    QString FIRSTNAME, ADDRLINE1, ADDRLINE2, ADDRLINE3, ADDRLINE4;
    QString MEMO;
    QString ALLOCATIONACCOUNTNO;
    Decimal EXTAXAMOUNT{0, 2};
    Decimal INCTAXAMOUNT{0, 2};
    QString JOBNO, TAXCODE;
    Decimal NONGSTAMOUNT{0, 2};
    Decimal TAXAMOUNT{0, 2};
    Decimal IMPORTDUTYAMOUNT{0, 2};
    QString PRINTED, CURRENCYCODE, EXCHANGERATE, STATEMENTTEXT, ALLOCATIONMEMO, CATEGORY;
};

// RECEIVEMONEY.TXT: one entry per income paid into a bank account.
struct MYOBIncomeEntry {
    int32_t INCOMECODE{};
    QString CHEQUEACCOUNT;
    QString INCOMEID;
    int32_t DATE{};
    QString LASTNAME;
    QString FIRSTNAME;
    QString MEMO;
    QString INCLUSIVE;
    QString ALLOCATIONACCOUNTNO;
    Decimal EXTAXAMOUNT{0, 2};
    Decimal INCTAXAMOUNT{0, 2};
    QString JOBNO, TAXCODE;
    Decimal NONGSTAMOUNT{0, 2};
    Decimal TAXAMOUNT{0, 2};
    Decimal LCTAMOUNT{0, 2};
    QString CURRENCYCODE, EXCHANGERATE, PAYMENTMETHOD;
    QString ACCOUNTNAME;
    QString BSB, ACCOUNTNUMBER, CHEQUENUMBER, CARDNUMBER;
    QString NAMEONCARD;
    QString EXPIRYDATE;
    QString AUTHORISATIONNUMBER, STATEMENTTEXT, ALLOCATIONMEMO, CATEGORY;
};

// The two lines of a spend-money or receive-money entry: the bank line
// (DEBIT 1) and the allocation line (DEBIT 0). CODE is EXPENSECODE or INCOMECODE.
struct MYOBMoneyItemEntry {
    int32_t CODE{};
    QString ACCOUNTCLASS;
    QString ACCOUNTNUMBER;
    QString ACCOUNTNAME;
    Decimal AMOUNT{0, 2};
    Decimal TAXAMOUNT{0, 2};
    QString TAXCODE;
    uint8_t DEBIT{};
};

// GENERAL.TXT: one entry per general-journal entry.
struct MYOBGeneralJournalEntry {
    int32_t JOURNALCODE{};
    QString GJID;
    int32_t DATE{};
    QString MEMO;
    QString GSTREPORTING;
    QString INCLUSIVE;
    Decimal IMPORTDUTYAMOUNT{0, 2};
    QString CURRENCYCODE, EXCHANGERATE, ALLOCATIONMEMO, CATEGORY;
};

// One entry per line of a general-journal entry.
struct MYOBGeneralJournalItemEntry {
    int32_t JOURNALCODE{};
    QString ACCOUNTCLASS;
    QString ACCOUNTNUMBER;
    Decimal DEBITEXTAXAMOUNT{0, 2};
    Decimal DEBITINCTAXAMOUNT{0, 2};
    Decimal CREDITEXTAXAMOUNT{0, 2};
    Decimal CREDITINCTAXAMOUNT{0, 2};
    QString JOB;
    QString TAXCODE;
    Decimal LCTAMOUNT{0, 2};
    Decimal GSTAMOUNT{0, 2};
    uint8_t ISDEBIT{};
};

} // namespace zarn
