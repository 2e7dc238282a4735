#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QSet>
#include <QString>
#include <QStringList>

#include "exchange/myob/MYOBExportQueues.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class MYOBExportFile;
class MYOBPostFolder;
class UtilityClass;

// The GST rate of the invoice-item split, whatever the practice's own rate.
inline const Decimal MYOBTaxRate{1000, 2};

// The kinds of MYOB file, as bits of the kinds ExportAll writes.
namespace MYOBKind {
constexpr int32_t Customers = 0x01;      // CUSTCARD.TXT
constexpr int32_t Invoices = 0x02;       // TBSALE.TXT
constexpr int32_t Receipts = 0x04;       // RECEIVEPAY.TXT
constexpr int32_t SpendMoney = 0x08;     // SPENDMONEY.TXT
constexpr int32_t ReceiveMoney = 0x10;   // RECEIVEMONEY.TXT
constexpr int32_t GeneralJournal = 0x20; // GENERAL.TXT
constexpr int32_t Accounts = 0x40;       // ACCOUNT.TXT
} // namespace MYOBKind

// Writes the text import files of the MYOB accounting package from queues
// that a posting run fills. One object per run:
//
//     MYOBExportClass x;
//     x.VERSION = Decimal(1000, 2);            // the MYOB version chosen
//     x.Init(0);                               // 0: with header lines
//     x.AddAccount(3, "1", "1100", "Cheque Account");  ... the other Add operations
//     Level done = x.ExportAll(folder, kinds, 1);
//     int cards = x.CountExportEntries(MYOBKind::Customers);
//     x.Kill();
//
// Each file is Windows-1252 with CR LF line ends, TAB-separated and unquoted:
// a header line of MYOB column names for the version, then one line per item
// (and an empty line after each entry of the transaction files). Every text
// is cleaned of TAB, CR and LF as its line is written, so no value can shift
// a column. The column set of each file goes by VERSION (5 to 16; a version
// a file does not know is refused with "Invalid version "). A writer writes
// its whole file or none: see MYOBExportFile.
//
// The file operations answer Level::Done or Level::Failed and show their own
// message on failure.
class MYOBExportClass {
public:
    MYOBExportClass();
    virtual ~MYOBExportClass();
    MYOBExportClass(const MYOBExportClass&) = delete;
    MYOBExportClass& operator=(const MYOBExportClass&) = delete;

    // --- the object's data ----------------------------------------------
    std::vector<MYOBAccountEntry> ACCOUNTQ;
    std::vector<MYOBCustomerEntry> CUSTOMERQ;
    std::vector<MYOBInvoiceEntry> INVOICEQ;
    std::vector<MYOBInvoiceItemEntry> INVOICEITEMQ;
    std::vector<MYOBReceiptEntry> RECEIPTQ;
    std::vector<MYOBReceiptItemEntry> RECEIPTITEMQ;
    std::vector<MYOBExpenseEntry> EXPENSEQ;
    std::vector<MYOBMoneyItemEntry> EXPENSEITEMQ;
    std::vector<MYOBIncomeEntry> INCOMEQ;
    std::vector<MYOBMoneyItemEntry> INCOMEITEMQ;
    std::vector<MYOBGeneralJournalEntry> GENERALJOURNALQ;
    std::vector<MYOBGeneralJournalItemEntry> GENERALJOURNALITEMQ;

    uint8_t AUTOIMPORT = 0;                          // 1: no header lines
    QString EXPORTFILENAME;                          // the folder that receives the files
    Decimal VERSION{0, 2};                           // the MYOB version chosen
    uint8_t MULTIFILE = 1;                           // 1: one file per kind
    QString MYOBDateFormat = QStringLiteral("@d05"); // the picture of every date

    // --- life -------------------------------------------------------------
    // Empties the queues, keeps autoImport and reads "[MYOB] DateFormat".
    void Init(uint8_t autoImport);
    void Kill();

    // --- the queues -------------------------------------------------------
    Level AddAccount(uint8_t type, const QString& accountClass, const QString& number, const QString& name);
    Level AddCustomer(int32_t contactCode, const QString& name, const QString& street1, const QString& street2,
                      const QString& city, const QString& state, const QString& postcode, const QString& phone1,
                      const QString& phone2, const QString& phone3, const QString& fax, const QString& email,
                      const QString& contactName, const QString& salutation, const QString& postal1,
                      const QString& postal2, const QString& postalCity, const QString& postalState,
                      const QString& postalPostcode);
    Level AddInvoice(int32_t invoiceCode, int32_t invoiceDate, int32_t dueDate, uint8_t clear, uint8_t print,
                     uint8_t taxable, const Decimal& amount, const QString& terms, const QString& accountName,
                     const QString& customerName, const QString& invoiceClass, const QString& docNum,
                     const QString& memo, const QString& firm);
    Level AddInvoiceItem(int32_t invoiceCode, int32_t itemDate, uint8_t clear, const Decimal& gst,
                         const Decimal& quantity, const Decimal& price, const QString& accountName,
                         const QString& description, const QString& itemType, const QString& taxCode,
                         const QString& taxRate);
    Level AddReceipt(int32_t receiptCode, int32_t date, const QString& customerName, const QString& memo,
                     const QString& paymentMethod, const QString& accountClass, const QString& accountNumber,
                     const QString& accountName);
    Level AddReceiptItem(int32_t receiptCode, int32_t invoiceCode, int32_t invoiceDate, const Decimal& amount);
    Level AddExpense(int32_t code, int32_t chequeNo, int32_t date, const QString& payee, const QString& memo,
                     const Decimal& gst, const Decimal& amount);
    Level AddExpenseItem(int32_t code, uint8_t bankLine, const Decimal& gst, const Decimal& amount,
                         const QString& accountClass, const QString& number, const QString& name);
    Level AddIncome(int32_t code, int32_t date, const QString& payee, const QString& memo, const Decimal& gst,
                    const Decimal& amount);
    Level AddIncomeItem(int32_t code, uint8_t bankLine, const Decimal& gst, const Decimal& amount,
                        const QString& accountClass, const QString& number, const QString& name);
    Level AddGeneralJournal(int32_t journalId, int32_t date, const QString& memo, const QString& gstReporting);
    Level AddGeneralJournalItem(int32_t journalId, uint8_t debit, const Decimal& tax, const Decimal& amount,
                                const QString& accountClass, const QString& number);

    // MYOB keeps eight characters of an invoice, receipt, journal or cheque
    // number and cuts a longer one, which then names another record: the ids
    // here are two letters and six digits, so codes above 999,999 do not fit
    // (a card id, of fifteen characters, takes the code in full). The Add
    // operations of those ids refuse such a code (Failed, nothing queued);
    // the posting run leaves the entry unposted and says why.
    static constexpr int32_t MaxIdCode = 999999;
    static constexpr int32_t MaxChequeNo = 99999999;
    static bool fitsMYOBId(int32_t code) { return code >= 0 && code <= MaxIdCode; }

    // TAB, CR and LF become one blank each.
    static QString CleanExportText(const QString& text);
    // Entries of the header queue of one kind (a MYOBKind bit); 0 for any other value.
    int32_t CountExportEntries(int32_t kind) const;
    void FreeExportQueues();

    // --- the files --------------------------------------------------------
    virtual Level OpenExportFile(const QString& typeCode, uint8_t perKind);
    virtual Level CloseExportFile(uint8_t perKind);
    // Writes the files of the kinds, in a fixed order, each whatever became
    // of the ones before, and puts them in place of the last post's files in
    // `folder` when every one was written (see MYOBPostFolder): Done then;
    // Failed leaves `folder` as it was. One post at a time writes a folder.
    virtual Level ExportAll(const QString& folder, int32_t kinds, uint8_t oneFilePerKind);
    // Writes the files of the kinds for `post`, which puts them in place;
    // Failed undoes the post.
    Level WriteFiles(MYOBPostFolder& post, int32_t kinds, uint8_t oneFilePerKind);
    // Called with each file's name once it is written (a test stops a run there).
    std::function<void(const QString&)> afterStep;
    // "<station> is posting to MYOB in <folder>. Try again ..."
    static QString busyText(const QString& folder, const QString& station);
    // Two records whose cards MYOB would take for one customer, as their
    // names are written (cut to the card's 50 characters, in Windows-1252,
    // the code page of the files) and as MYOB compares them (runs of white
    // space as one blank, without regard to case), or that share one name:
    // a line naming both and the name they would share for each such pair,
    // empty when there is none.
    // With `keys`, the cardKey of each such name goes there too.
    QStringList cardNameClashes(QSet<QString>* keys = nullptr) const;
    // A card's name as written, as MYOB reads it back.
    static QString cardNameAsMYOBSees(const QString& written);
    // A card's name as the files write it, on the card and on every line
    // that names the card: cleaned, without leading blanks, cut to the
    // card's 50 characters.
    static QString CardName(const QString& name);
    // What MYOB finds a card by: its name as written, read back, without
    // regard to case; names of one key are one card to MYOB.
    static QString cardKey(const QString& name);
    virtual Level WriteAccountFile();
    virtual Level WriteCustomerFile();
    virtual Level WriteInvoiceFile();
    virtual Level WriteReceiptFile();
    virtual Level WriteSpendMoneyFile();
    virtual Level WriteReceiveMoneyFile();
    virtual Level WriteGeneralJournalFile();

    virtual Level WriteAccountHeader();
    virtual Level WriteAccount(const MYOBAccountEntry& account);
    virtual Level EndAccount() { return Level::Done; }
    virtual Level WriteCustomerHeader();
    virtual Level WriteCustomer(const MYOBCustomerEntry& card);
    virtual Level EndCustomer() { return Level::Done; }
    virtual Level WriteInvoiceHeader();
    virtual Level StartInvoice(const MYOBInvoiceEntry&) { return Level::Done; }
    virtual Level WriteInvoiceItem(const MYOBInvoiceEntry& invoice, const MYOBInvoiceItemEntry& item);
    virtual Level EndInvoice(const MYOBInvoiceEntry&) { return writeEmptyLine(); }
    virtual Level WriteReceiptHeader();
    virtual Level StartReceipt(const MYOBReceiptEntry&) { return Level::Done; }
    virtual Level WriteReceiptItem(const MYOBReceiptEntry& receipt, const MYOBReceiptItemEntry& item);
    virtual Level EndReceipt(const MYOBReceiptEntry&) { return writeEmptyLine(); }
    virtual Level WriteSpendMoneyHeader();
    virtual Level StartSpendMoney(const MYOBExpenseEntry&) { return Level::Done; }
    virtual Level WriteSpendMoneyItem(const MYOBExpenseEntry& expense, const MYOBMoneyItemEntry& item);
    virtual Level EndSpendMoney(const MYOBExpenseEntry&) { return writeEmptyLine(); }
    virtual Level WriteReceiveMoneyHeader();
    virtual Level StartReceiveMoney(const MYOBIncomeEntry&) { return Level::Done; }
    virtual Level WriteReceiveMoneyItem(const MYOBIncomeEntry& income, const MYOBMoneyItemEntry& item);
    virtual Level EndReceiveMoney(const MYOBIncomeEntry&) { return writeEmptyLine(); }
    virtual Level WriteGeneralJournalHeader();
    virtual Level StartGeneralJournal(const MYOBGeneralJournalEntry&) { return Level::Done; }
    virtual Level WriteGeneralJournalItem(const MYOBGeneralJournalEntry& entry,
                                          const MYOBGeneralJournalItemEntry& item);
    virtual Level EndGeneralJournal(const MYOBGeneralJournalEntry&) { return writeEmptyLine(); }

    // Characters the files could not hold in Windows-1252 and show as "?",
    // over every file written since Init.
    int unrepresentableCount() const { return m_replaced; }

protected:
    // Joins the values with TABs, each cleaned and without trailing blanks,
    // and appends the line. Failed (with its message) when the write fails.
    Level writeLine(const QStringList& values);
    Level writeEmptyLine();

    // VERSION in hundredths (1350 for 13.5).
    int versionHundredths() const;
    // "Invalid version " and the version, titled; answers Failed.
    Level invalidVersion(const QString& title) const;
    // The MYOB account number (class 5 becomes 6); nullopt after the message
    // "Invalid Account Class " for any class but "1" to "5".
    static std::optional<QString> myobAccountNumber(const QString& accountClass, const QString& number);
    // A date by MYOBDateFormat.
    QString formatDate(int32_t date) const;
    // An amount by "n-12.2" (blankWhenZero: "n-12.2b"); nullopt after a
    // message, titled, naming the entry and the amount, when it does not fit.
    static std::optional<QString> amount12(const Decimal& value, bool blankWhenZero, const QString& title,
                                           const QString& entry);
    // The shortest plain text of an amount: 1234.5, 110, 0.5, -2.
    static QString plain(const Decimal& value);
    // A code in six digits with leading zeros.
    static QString n06(int32_t code);

private:
    template <class Header, class Item, class StartFn, class ItemFn, class EndFn>
    Level writeEntries(const std::vector<Header>& headers, const std::vector<Item>& items, int32_t Header::*headerCode,
                       int32_t Item::*itemCode, StartFn start, ItemFn item, EndFn end);
    Level writeFile(const QString& typeCode, Level (MYOBExportClass::*header)(), const std::function<Level()>& body);

    std::unique_ptr<UtilityClass> UTIL;
    std::unique_ptr<MYOBExportFile> m_file;
    // The file's path as the user knows it, in the export folder.
    QString shownPath() const;

    QString m_fileName;
    MYOBPostFolder* m_post = nullptr; // the post WriteFiles writes for
    int m_replaced = 0;
    // The record behind each card of CUSTOMERQ: a contact's code (0 for a
    // payee), its name as given and as written, and its cardKey.
    struct CardSource {
        int32_t code = 0;
        QString name;
        QString written;
        QString key;
    };
    std::vector<CardSource> m_cards;
    // Looked up for every entry's card: the contacts' codes, the keys of
    // every card, and those of the payees' cards.
    QSet<int32_t> m_cardCodes;
    QSet<QString> m_cardKeys;
    QSet<QString> m_payeeKeys;
};

} // namespace zarn
