/*
 * Extends the conversion ladder past version 6 with the steps numbered 7 through 13 and supplies
 * the row hooks and finishing actions those steps use. Each step lists its tables by routine and
 * short name with an optional RowHookFactory. A factory resolves column positions once per table
 * and returns a per-row hook that edits the converted row. contextMatter maps a document's context
 * to a matter through the Invoice and ReceiptAllocation tables. The last step runs FixWriteOffs
 * and then hashPasswords on the converted file, and conversionLadder builds the whole list once
 * and hands out that same copy.
 */
#include <sqlite3.h>

#include "conversion/engine/ConversionFile.h"
#include "conversion/engine/Ladder.h"
#include "conversion/engine/RoutineSupport.h"
#include "dictionary/Services.h"
#include "frame/PasswordHash.h"

namespace zarn {

using namespace convert;

namespace {

// Empty when the services offer no SupportTelephone; otherwise its trimmed result, which
// FixWriteOffs appends to each message it reports.
QString supportTelephone()
{
    return services().SupportTelephone ? services().SupportTelephone().trimmed() : QString();
}

// DOC:JobCode from the document's context, with draft status 1, and for
// the oldest documents type 1; a version-9 document's type also becomes its
// class.
RowHookFactory documentsHook(bool withMatter, bool typeOne, bool classFromType)
{
    // Column positions are resolved here once per table, so the returned hook only indexes into
    // rows. oldType stays -1 unless classFromType is set, and it is read only under that same
    // flag.
    return [withMatter, typeOne, classFromType](const RowColumns& rc, ConversionRun& run) -> RowHook {
        const Cols c(rc);
        const int context = c.cur("CONTEXT"), contextId = c.cur("CONTEXTID"), job = c.cur("JobCode");
        const int draft = c.cur("DraftStatus"), type = c.cur("DocumentType"), cls = c.cur("DocumentClass");
        const int oldType = classFromType ? c.old("DOCUMENTTYPE") : -1;
        // run is captured by reference because contextMatter reads the file being converted, so
        // the run must outlive the hook. JobCode is derived from CONTEXT and CONTEXTID as they
        // stand in the new row r, not the old one.
        return [=, &run](const Row& old, Row& r, QString&) {
            if (typeOne)
                setInt(r, type, 1);
            if (classFromType)
                setInt(r, cls, old[std::size_t(oldType)].i);
            if (withMatter)
                setInt(r, job,
                       contextMatter(*run.file, r[std::size_t(context)].s, int32_t(r[std::size_t(contextId)].i)));
            setInt(r, draft, 1);
            return true;
        };
    };
}

RowHookFactory appointmentV8()
{
    return [](const RowColumns& rc, ConversionRun&) -> RowHook {
        const int frequency = Cols(rc).cur("FREQUENCY");
        return [frequency](const Row&, Row& r, QString&) {
            // Any frequency of 1 or less, including 0 or a negative, becomes 1; a frequency of 5
            // stays 5.
            if (r[std::size_t(frequency)].i <= 1)
                setInt(r, frequency, 1);
            return true;
        };
    };
}

RowHookFactory systemV9()
{
    return [](const RowColumns& rc, ConversionRun&) -> RowHook {
        const Cols c(rc);
        const int summary = c.cur("SUMMARYINVOICETEMPLATE"), save = c.cur("SAVEDOCUMENTS");
        // Every System row gets the same template name and has document saving turned on, whatever
        // it held before.
        return [=](const Row&, Row& r, QString&) {
            setText(r, summary, "Summary Invoice.dot");
            setInt(r, save, 1);
            return true;
        };
    };
}

RowHookFactory workItemsV9()
{
    return [](const RowColumns& rc, ConversionRun&) -> RowHook {
        const Cols c(rc);
        const int order = c.cur("INVOICEORDER"), invoice = c.cur("InvoiceCode"), date = c.cur("ItemDate");
        return [=](const Row&, Row& r, QString&) {
            // An invoiced item's order becomes its ItemDate value; an item whose InvoiceCode is 0
            // or below gets order 0.
            setInt(r, order, r[std::size_t(invoice)].i > 0 ? r[std::size_t(date)].i : 0);
            return true;
        };
    };
}

// Passwords kept as typed by earlier versions become salted hashes.
void hashPasswords(ConversionRun& run)
{
    sqlite3* db = run.file->db();
    std::vector<std::pair<int64_t, QString>> plain;
    {
        // Rows are gathered first, and the SELECT is finalized at the end of this block, so no
        // read cursor is open on Users while the updates run. Empty passwords and those already
        // beginning with $argon2 are skipped, so a second run never hashes a hash.
        Statement s(db, "SELECT \"zRowId\", \"USERPASSWORD\" FROM \"Users\" WHERE \"USERPASSWORD\"<>'' AND "
                        "\"USERPASSWORD\" NOT LIKE '$argon2%'");
        // If the query can't be prepared, no password is touched.
        if (!s)
            return;
        while (sqlite3_step(s.get()) == SQLITE_ROW)
            plain.emplace_back(sqlite3_column_int64(s.get(), 0),
                               QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1))));
    }
    Statement update(db, "UPDATE \"Users\" SET \"USERPASSWORD\"=?1, \"zRowVersion\"=\"zRowVersion\"+1 "
                         "WHERE \"zRowId\"=?2");
    // Each plain-text copy is overwritten with spaces once it is hashed, whether or not its row is
    // written. An empty hash or an unprepared update leaves that row as it was.
    for (auto& [row, password] : plain) {
        const QByteArray hash = HashPassword(password).toUtf8();
        password.fill(QLatin1Char(' '));
        if (hash.isEmpty() || !update)
            continue;
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because hash is destroyed at the end of
        // each iteration.
        sqlite3_bind_text(update.get(), 1, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update.get(), 2, row);
        sqlite3_step(update.get());
        // Resetting lets the same prepared update be bound again for the next row.
        sqlite3_reset(update.get());
    }
}

std::vector<LadderStep> makeLadder()
{
    // The later steps are appended to the steps through version 6 in rising order. The documents
    // hooks differ by step: 7 sets JobCode and forces type 1, 9 sets JobCode and copies the old
    // type into the class, 10 sets JobCode only, and 11 only sets draft status. Entries with {}
    // have no row hook.
    std::vector<LadderStep> ladder = stepsOneToSix();
    std::vector<LadderStep> upper = {
        stepSixToSeven(),
        {7, "ConvertToVersion8", {{"ConvertDocumentsV7", "DOCV7", documentsHook(true, true, false)}}, {}},
        {8,
         "ConvertToVersion9",
         {{"ConvertAuthorityV8", "AUTV8", {}},
          {"ConvertAppointmentV8", "APTV8", appointmentV8()},
          {"ConvertAptmntExcV8", "AXV8", {}},
          {"ConvertTasksV8", "TSKV8", {}},
          {"ConvertContactsV8", "CONV8", {}}},
         {}},
        {9,
         "ConvertToVersion10",
         {{"ConvertDocumentsV9", "DOCV9", documentsHook(true, false, true)},
          {"ConvertMatterV9", "MATV9", {}},
          {"ConvertSystemV9", "SYSV9", systemV9()},
          {"ConvertWorkItemsV9", "WKIV9", workItemsV9()},
          {"ConvertChronologyV9", "CHRV9", {}},
          {"ConvertContactV9", "CONV9", {}},
          {"ConvertTasksV9", "TSKV9", {}}},
         {}},
        {10,
         "ConvertToVersion11",
         {{"ConvertMatterV10", "MATV10", {}}, {"ConvertDocumentsV10", "DOCV10", documentsHook(true, false, false)}},
         {}},
        {11,
         "ConvertToVersion12",
         {{"ConvertAuthorityV11", "AUTV11", {}}, {"ConvertDocumentsV11", "DOCV11", documentsHook(false, false, false)}},
         {}},
        {12, "ConvertToVersion13", {{"ConvertMatterV12", "MATV12", {}}}, {}},
        {13,
         "ConvertToVersion14",
         {{"ConvertEstimateitemV13", "ESIV13", {}}, {"ConvertAuthorityV13", "AUTV13", {}}},
         [](ConversionRun& run) {
             // Write offs are fixed before passwords are hashed. Both act directly on the
             // converted file through SQL rather than through row hooks.
             FixWriteOffs(run);
             hashPasswords(run);
         }},
    };
    // Moves each upper step behind the lower ones so the ladder runs as one ascending sequence.
    for (LadderStep& step : upper)
        ladder.push_back(std::move(step));
    return ladder;
}

} // namespace

// Returns 0 whenever no single matter can be named. The context is trimmed and upper-cased, so "
// invoice " counts as INVOICE. MATTER returns id itself, INVOICE returns that invoice's JobCode (0
// if the invoice is missing), and any context other than these and RECEIPT gives 0.
int32_t contextMatter(ConversionFile& file, const QByteArray& context, int32_t id)
{
    const QByteArray c = context.trimmed().toUpper();
    if (c == "MATTER")
        return id;
    sqlite3* db = file.db();
    // Prepares a fresh statement on each call. found tells a missing invoice apart from one whose
    // JobCode is 0.
    const auto invoiceMatter = [db](int32_t invoice, bool& found) -> int32_t {
        Statement s(db, "SELECT \"JobCode\" FROM \"Invoice\" WHERE \"InvoiceCode\"=?1");
        found = false;
        if (!s)
            return 0;
        sqlite3_bind_int(s.get(), 1, invoice);
        if (sqlite3_step(s.get()) != SQLITE_ROW)
            return 0;
        found = true;
        return sqlite3_column_int(s.get(), 0);
    };
    bool found = false;
    if (c == "INVOICE")
        return invoiceMatter(id, found);
    if (c != "RECEIPT")
        return 0;
    // Allocations are read in AllocationCode order. Each names a matter through its invoice when
    // InvoiceCode is above 0, otherwise through its own JobCode when that is above 0; an
    // allocation with neither is skipped.
    Statement s(db, "SELECT \"InvoiceCode\", \"JobCode\" FROM \"ReceiptAllocation\" WHERE \"ReceiptCode\"=?1 "
                    "ORDER BY \"AllocationCode\"");
    if (!s)
        return 0;
    sqlite3_bind_int(s.get(), 1, id);
    int32_t matter = 0;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        const int32_t invoice = sqlite3_column_int(s.get(), 0);
        int32_t named = 0;
        if (invoice > 0) {
            named = invoiceMatter(invoice, found);
            // An allocation that names an invoice which doesn't exist leaves the whole receipt
            // unresolved.
            if (!found)
                return 0;
        } else if (sqlite3_column_int(s.get(), 1) > 0) {
            named = sqlite3_column_int(s.get(), 1);
        } else {
            continue;
        }
        // All named matters must agree: allocations naming 12 and 12 give 12, 12 then 15 give 0,
        // and a receipt with no usable allocation also gives 0.
        if (matter == 0)
            matter = named;
        else if (named != matter)
            return 0;
    }
    return matter;
}

// For each write off whose journal's income item doesn't equal its Amount, sets that item to
// Amount and the GST payable item to GST. A problem with one write off is reported to the run and
// that write off is skipped, while the rest still go ahead.
void FixWriteOffs(ConversionRun& run)
{
    sqlite3* db = run.file->db();
    const QString title = QStringLiteral("Fix Write Offs");
    const QString contact = QStringLiteral(" Please contact Zarn on ") + supportTelephone();
    const auto report = [&](const QString& text) { run.say(text.trimmed(), title, Icon::Exclamation); };

    // The GST payable account comes from the first System row; with no row it stays 0, and the GST
    // lookup then searches account 0.
    int64_t gstAccount = 0;
    {
        Statement s(db, "SELECT \"GSTPAYABLEACCOUNT\" FROM \"System\" ORDER BY \"zRowId\" LIMIT 1");
        if (s && sqlite3_step(s.get()) == SQLITE_ROW)
            gstAccount = sqlite3_column_int64(s.get(), 0);
    }
    struct WriteOff {
        int64_t code, amount, gst, account;
    };
    std::vector<WriteOff> writeOffs;
    {
        // The custom collation matches the class regardless of case. Every write off is read
        // before any journal item is changed.
        Statement s(db, "SELECT \"IncomeCode\", \"Amount\", \"GST\", \"IncomeAccountCode\" FROM \"Income\" "
                        "WHERE \"IncomeClass\"='Write Off' COLLATE ZARN_NOCASE "
                        "ORDER BY \"IncomeClass\", \"IncomeDate\", \"zRowId\"");
        if (!s) {
            report(QStringLiteral("Couldn't read the write offs to fix them (") + run.file->errorText()
                   + QStringLiteral(").") + contact);
            return;
        }
        while (sqlite3_step(s.get()) == SQLITE_ROW)
            writeOffs.push_back({sqlite3_column_int64(s.get(), 0), sqlite3_column_int64(s.get(), 1),
                                 sqlite3_column_int64(s.get(), 2), sqlite3_column_int64(s.get(), 3)});
    }
    // These three statements are prepared once and reset before each use. If any of them fails to
    // prepare, the whole fix stops before anything is written.
    Statement journal(db, "SELECT \"JournalId\" FROM \"Journal\" WHERE \"LinkType\"=2 AND \"LINKCODE\"=?1");
    Statement item(db, "SELECT \"zRowId\", \"Amount\" FROM \"JournalItem\" WHERE \"JournalId\"=?1 AND "
                       "\"AccountCode\"=?2");
    Statement update(db, "UPDATE \"JournalItem\" SET \"Amount\"=?1, \"zRowVersion\"=\"zRowVersion\"+1 "
                         "WHERE \"zRowId\"=?2");
    if (!journal || !item || !update) {
        report(QStringLiteral("Couldn't read the journal to fix Write Offs (") + run.file->errorText()
               + QStringLiteral(").") + contact);
        return;
    }
    // Takes the first item in the journal on the given account and returns false when there is
    // none.
    const auto findItem = [&](int64_t journalId, int64_t account, int64_t& row, int64_t& amount) {
        sqlite3_reset(item.get());
        sqlite3_bind_int64(item.get(), 1, journalId);
        sqlite3_bind_int64(item.get(), 2, account);
        if (sqlite3_step(item.get()) != SQLITE_ROW)
            return false;
        row = sqlite3_column_int64(item.get(), 0);
        amount = sqlite3_column_int64(item.get(), 1);
        return true;
    };
    const auto write = [&](int64_t row, int64_t amount) {
        sqlite3_reset(update.get());
        sqlite3_bind_int64(update.get(), 1, amount);
        sqlite3_bind_int64(update.get(), 2, row);
        // Only SQLITE_DONE counts as written; any other result sends the caller to undo.
        return sqlite3_step(update.get()) == SQLITE_DONE;
    };
    for (const WriteOff& w : writeOffs) {
        // Only the first journal with link type 2 and this income code is used.
        sqlite3_reset(journal.get());
        sqlite3_bind_int64(journal.get(), 1, w.code);
        if (sqlite3_step(journal.get()) != SQLITE_ROW) {
            report(QStringLiteral("Couldn't locate journal (for income : %1) to fix Write Off.").arg(w.code) + contact);
            continue;
        }
        const int64_t journalId = sqlite3_column_int64(journal.get(), 0);
        int64_t incomeRow = 0, incomeAmount = 0;
        if (!findItem(journalId, w.account, incomeRow, incomeAmount)) {
            report(QStringLiteral("Couldn't locate journal item for income account to fix Write Off.") + contact);
            continue;
        }
        // A write off whose income item already holds its Amount is left alone, so a second run
        // finds nothing to change for it.
        if (incomeAmount == w.amount)
            continue;
        // Each write off gets its own savepoint, so its income and GST items change together or
        // not at all, without undoing earlier write offs.
        if (!run.file->exec("SAVEPOINT writeoff")) {
            report(QStringLiteral("Couldn't start transaction to fix Write Offs.") + contact);
            continue;
        }
        const auto undo = [&](const QString& text) {
            // ROLLBACK TO leaves the savepoint on the stack; RELEASE then removes it so the next
            // write off can open its own.
            run.file->exec("ROLLBACK TO writeoff");
            run.file->exec("RELEASE writeoff");
            report(text + contact);
        };
        // The income item is written before the GST item is looked up, so a missing GST item also
        // rolls back the income change.
        if (!write(incomeRow, w.amount)) {
            undo(QStringLiteral("Couldn't update journal item for income account to fix Write Off."));
            continue;
        }
        int64_t gstRow = 0, gstAmount = 0;
        if (!findItem(journalId, gstAccount, gstRow, gstAmount)) {
            undo(QStringLiteral("Couldn't locate journal item for GST account to fix Write Off."));
            continue;
        }
        if (!write(gstRow, w.gst)) {
            undo(QStringLiteral("Couldn't update journal item for GST account to fix Write Off."));
            continue;
        }
        run.file->exec("RELEASE writeoff");
    }
}

const std::vector<LadderStep>& conversionLadder()
{
    // Built on the first call. C++ initialises this static only once, even when called from
    // several threads, and every caller gets the same vector.
    static const std::vector<LadderStep> ladder = makeLadder();
    return ladder;
}

} // namespace zarn
