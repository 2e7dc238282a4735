#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include <QString>

#include "dictionary/tables/Contact.h"
#include "exchange/import/ImportLists.h"
#include "platform/Status.h"

namespace zarn {

class ExceptionsLog;
class ThreadContext;
class UtilityClass;

// The paths of the ten export files, kept in "Importer.ini".
struct ImportPaths {
    QString MATTERFILE, FIRMPATH, FEESPATH, TIMESHEETPATH, TIMESHEETPATH2, PERSONPATH, ACCOUNTPATH, CHEQUEPATH,
        ITEMSPATH, CHRONOLOGYPATH;

    // Section and key of each path, in the window's order.
    struct Setting {
        const char* section;
        const char* key;
        QString ImportPaths::*path;
    };
    static const std::vector<Setting>& settings();
    static ImportPaths read(const UtilityClass& utility);
    void write(const UtilityClass& utility) const;
};

struct ImportOptions {
    bool DONTIMPORTOUTOFBALANCEMATTERS = false;
    bool CONTACTSONLY = false;
    bool INCGST = true;
    bool CREATEINVSFORBALANCEDIFFS = false;
    int32_t OFFSET = 30;
};

// The import of the other practice program's export into a new data file:
// the load routines read the ten files into the lists (nothing is written),
// the save routines write the lists into the data file of `ctx`.
//
//     BrevinDeskImport run(ctx, log, callbacks);
//     run.LoadData(paths);        // replaces the lists
//     Status s = run.SaveData(options);
//
// Each save routine is one transaction and each row a savepoint inside it,
// so a receipt with its allocations and the invoices it pays is all or
// nothing. A row that cannot be used or written is a line of the exceptions
// log; a failure of a routine as a whole (a lock, a full disk) ends the save
// and is answered. Codes of contacts, matters, work items and chronology
// are numbered above the highest of the file.
class BrevinDeskImport {
public:
    struct Callbacks {
        std::function<void(const QString&)> step;   // LOC:DESC, "Load Fees"
        std::function<void(const QString&)> record; // PTEXT, "Invoice 12"
        std::function<void(int)> progress;          // LOC:RECORDS, 1 to 1000 and again
        // "coulnt locate account :" ...: true stops loading the cheque items.
        std::function<bool(const QString& question)> breakLoading;
    };

    BrevinDeskImport(ThreadContext& ctx, ExceptionsLog& log, Callbacks callbacks);

    const ImportLists& lists() const { return m_lists; }

    void LoadData(const ImportPaths& paths);
    void LoadSolicitors(const QString& path);
    void LoadPersons(const QString& path);
    void LoadMatters(const QString& path);
    void LoadFees(const QString& path);
    void LoadTimeSheets(const QString& wipPath, const QString& linesPath);
    void LoadAccounts(const QString& path);
    void LoadCheques(const QString& path);
    void LoadItems(const QString& path);
    void LoadChronos(const QString& path);

    // Every save step in order; stops at the first routine that fails as a whole.
    [[nodiscard]] Status SaveData(const ImportOptions& options);
    [[nodiscard]] Status SavePersons();
    [[nodiscard]] Status SaveSolicitors();
    [[nodiscard]] Status SaveMatters();
    [[nodiscard]] Status SaveTimeSheets();
    [[nodiscard]] Status SaveFees();
    [[nodiscard]] Status SaveReceipts();
    [[nodiscard]] Status RemoveWriteOffWIP();
    [[nodiscard]] Status SaveAccounts();
    [[nodiscard]] Status SaveExpenditures();
    [[nodiscard]] Status SaveChronos();
    [[nodiscard]] Status UpdateJournal();
    [[nodiscard]] Status SaveMatterTotals();
    [[nodiscard]] Status SetActiveMatters(int32_t offset);

    // The rates and accounts the save routines use, read from the data file.
    [[nodiscard]] Status readSettings();
    void setOptions(const ImportOptions& options) { m_options = options; }

private:
    void step(const QString& name);
    void record(const QString& text);
    void tick();
    void refusedLines(const class ExportFileReader& reader);
    bool openFile(class ExportFileReader& reader, const QString& prefix);
    // Skipped for imbalance: false when the row of this matter is not written.
    bool writesMatter(int32_t matterCode);
    const MatterRow* matterByCode(int32_t code) const;
    void planInvoiceNumbers();

    ThreadContext& m_ctx;
    ExceptionsLog& m_log;
    Callbacks m_cb;
    ImportLists m_lists;
    ImportOptions m_options;
    int m_records = 0;

    // The firms and instructing solicitors saved by this run: a matter whose
    // line names one that is not among them is saved without it, and named.
    std::unordered_set<int32_t> m_contactsSaved;
    // The persons as saved, by code, to join their firms once those are saved.
    std::unordered_map<int32_t, Contact> m_personsSaved;

    // A solicitor code as the files' lines name it: "0100", " 100" and "100"
    // are one; a code that is no number is compared without its blanks.
    static QString firmKey(const QString& code);

    // Look-ups by sequence and by code (firms by firmKey).
    std::unordered_map<QString, size_t> m_firmBySeq, m_matterBySeq;
    std::unordered_map<int32_t, size_t> m_matterByCode;

    // From the data file.
    Decimal m_rate{1000, 2};
    int32_t m_receivables = 0, m_custReceipts = 0, m_badDebt = 0;

    // Invoice numbers of the fees (by transaction row) and of the balance
    // invoices (by matter row), settled before any is written.
    std::unordered_map<size_t, int32_t> m_feeNumber, m_balanceInvoice;
    std::unordered_map<int32_t, int32_t> m_firmOfMatter; // matters written, and their firms
};

} // namespace zarn
