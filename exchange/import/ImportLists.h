#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/Decimal.h"

namespace zarn {

// The importer's lists: every row keeps the fields of its file line (cut to
// their widths, in file order) and the importer's own values. Field indexes
// follow the layouts of ExportFiles.h.

struct FirmRow { // IFQ
    int32_t FIRMCODE = 0;
    QStringList f;
};

struct PersonRow { // IPQ
    int32_t PERSONCODE = 0;
    int32_t FIRMCODE = 0;
    QStringList f;
};

struct MatterRow { // IMQ
    int32_t MATTERCODE = 0;
    int32_t FIRMCODE = 0;
    int32_t PERSONCODE = 0;
    int32_t INVOICEDUPTO = 0;
    Decimal BALANCE{0, 2};
    QStringList f;
};

struct TransactionRow { // ITQ
    int32_t MATTERCODE = 0;
    QString MATTERNAME;
    QStringList f;
    bool ISRECEIPT = false;
    bool ISWRITEOFF = false;
    Decimal AMOUNT{0, 2};
    bool generated = false; // a receipt made for a balance difference
};

struct WorkRow { // IWQ: work in progress and invoiced lines, in the WIP file's layout
    QStringList f;
    int32_t MATTERCODE = 0;
    int32_t INVOICECODE = 0;
    int32_t WORKITEMCODE = 0;
    int32_t WIPDATE = 0;
    int fee = -1; // the transaction row of an invoiced line, which may move it to a new invoice number
};

struct AccountRow { // IAQ
    int32_t ACCOUNTCODE = 0;
    QStringList f;
    bool temporary = false;
};

struct ChequeItemRow { // IIQ
    int32_t EXPENSECODE = 0;
    int32_t ACCOUNTCODE = 0;
    bool HASGST = false;
    int32_t DATE = 0;
    QStringList item;   // the cheque item's fields
    QStringList cheque; // the cheque's fields (blank when it was not found)
};

struct ChronoRow { // ICRQ
    int32_t JOBCODE = 0;
    int32_t CHRONOCODE = 0;
    QStringList f;
};

// Field positions used by name.
namespace ix {
// solicitor
constexpr int SOSEQ = 0, SONAME = 2, SOSTREET = 3, SOSUBURB = 4, SOTEL = 5, SOFAX = 7, SOACN = 14;
// person
constexpr int INCODE = 1, INFNAME = 2, INLNAME = 3, INDIRECTL = 4, INSOSEQ = 5, INSALUT = 6, INMOBILE = 8, INHFAX = 9,
              INEMAIL = 10;
// matter
constexpr int MASEQ = 0, MADATE = 1, MACLREF = 2, MANAME = 3, MABALANCE = 5, MASOSEQ = 6, MAINCODE = 12, MACOMMENT = 14,
              MALASTWIPD = 15, MAQUOTE = 23, MAFEEAGDATE = 32;
// transaction
constexpr int TRSEQ = 0, TRDATE = 1, TRAMOUNT = 2, TRFLAG = 3, TRMASEQ = 4, TRFEENUMB = 5;
// work in progress
constexpr int WISEQ = 0, WIDATE = 1, WIDETAIL = 2, WIAMOUNT = 3, WITIME2 = 8, WIUNIT2 = 9, WIMASEQ = 10;
// invoice line
constexpr int LISEQ = 0, LIDETAIL = 1, LIAMOUNT = 2, LIDATE = 3, LITRSEQ = 5;
// account
constexpr int CHSEQ = 0, CHCODE = 1, CHNAME = 2, CHBSPL = 3, CHGST = 4;
// cheque
constexpr int CESEQ = 0, CENUMB = 1, CEDATE = 2, CEPAYEE = 3, CEFLAG = 5, CECOMMENT = 6;
// cheque item
constexpr int ITSEQ = 0, ITAMOUNT = 1, ITCHSEQ = 2, ITCESEQ = 3;
// chronology
constexpr int CRSEQ = 0, CRDATE = 1, CRDETAIL = 2, CRPRIVIL = 3, CRPNUMB = 5, CRXREF = 6, CRCOMMENT = 7, CRTOPIC = 8,
              CRMASEQ = 9;
} // namespace ix

struct ImportLists {
    std::vector<FirmRow> firms;
    std::vector<PersonRow> persons;
    std::vector<MatterRow> matters;
    std::vector<TransactionRow> transactions;
    std::vector<WorkRow> work;
    std::vector<QStringList> lines; // ILQ
    std::vector<AccountRow> accounts;
    std::vector<QStringList> cheques; // ICQ
    std::vector<ChequeItemRow> items;
    std::vector<ChronoRow> chronos;

    int32_t lastMatterCode = 0;
    int32_t highestReceipt = 0;
    int32_t nextAccountCode = 0;
};

} // namespace zarn
