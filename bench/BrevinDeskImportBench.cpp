// The import of a large practice's ten export files into a new data file,
// from "Load the Data" to the end of "Save the Data" (load, save, journal,
// matter totals, active flags), beside raw prepared inserts of every row the
// import wrote, one transaction per table, in the same run; prints the ratio.
//
//     zarn_bench_brevin_desk_import [matters] [transactions] [lines]

#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "bench/PlainSelect.h"
#include "costing/pricing/PricingServices.h"
#include "datafile/CreateDataFile.h"
#include "dictionary/Schema.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "exchange/import/BrevinDeskImport.h"
#include "exchange/import/ExceptionsLog.h"
#include "platform/Prompt.h"
#include "tools/make-practice/BrevinDeskExport.h"

using namespace zarn;

namespace {

// The tables the import writes.
const char* const kTables[] = {"Firm",        "Matter",     "MatterContact",     "WorkItem",
                               "Invoice",     "Income",     "ReceiptAllocation", "Account",
                               "Expenditure", "Chronology", "Journal",           "JournalItem"};

// Each entry holds one table's imported rows and the INSERT that replays them, its columns in the
// order of the copied values; the values come from sqlite3_value_dup, so they are owned here and
// freed at the end of main.
struct Rows {
    QByteArray insert;
    int columns = 0;
    std::vector<std::vector<sqlite3_value*>> rows;
};

// Every connection gets the schema's SQL functions registered, so statements on these files that
// call them can run.
sqlite3* openDb(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    schema::registerFunctions(db);
    return db;
}

// The rows the import added to each table: those above the rowids a new data
// file already holds.
std::vector<Rows> importedRows(const QString& imported, const QString& fresh)
{
    sqlite3* src = openDb(imported);
    sqlite3* base = openDb(fresh);
    std::vector<Rows> all;
    for (const char* table : kTables) {
        const QByteArray quoted = QByteArray("\"") + table + '"';
        sqlite3_stmt* st = nullptr;
        sqlite3_int64 above = 0;
        // COALESCE makes an empty table answer 0. For example, if the fresh file's Account table
        // holds rowids 1 to 3, `above` is 3 and only rows from rowid 4 up count as imported.
        const QByteArray highest = "SELECT COALESCE(MAX(rowid), 0) FROM " + quoted;
        sqlite3_prepare_v2(base, highest.constData(), -1, &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            above = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        Rows r;
        const QByteArray select = "SELECT * FROM " + quoted + " WHERE rowid > ?";
        sqlite3_prepare_v2(src, select.constData(), -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, above);
        // The column count and names are known once the statement is prepared, before any step, so
        // the INSERT can be built ahead of reading rows.
        r.columns = sqlite3_column_count(st);
        QByteArray names, marks;
        for (int c = 0; c < r.columns; ++c) {
            names += QByteArray(c ? "," : "") + '"' + sqlite3_column_name(st, c) + '"';
            marks += c ? ",?" : "?";
        }
        // With columns a and b this gives INSERT INTO "T" ("a","b") VALUES (?,?), matching the
        // order the values are stored in.
        r.insert = "INSERT INTO " + quoted + " (" + names + ") VALUES (" + marks + ")";
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<sqlite3_value*> row(static_cast<size_t>(r.columns));
            for (int c = 0; c < r.columns; ++c)
                row[static_cast<size_t>(c)] = sqlite3_value_dup(sqlite3_column_value(st, c));
            r.rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        // One entry per kTables name, in the same order.
        all.push_back(std::move(r));
    }
    sqlite3_close(src);
    sqlite3_close(base);
    return all;
}

// The rows of the tables the import writes in the file at `path`.
long long rowsOf(const QString& path)
{
    const bench::ReadOnlyDb db(path);
    long long rows = 0;
    for (const char* table : kTables) {
        const QByteArray sql = QByteArray("SELECT 1 FROM \"") + table + '"';
        // Rows are counted by stepping each SELECT, and the counts from every table are added
        // together.
        rows += bench::plainSelect(db, sql.constData(), {}, bench::Read::StepOnly);
    }
    return rows;
}

// Replays the copied rows into `path`, one transaction per table. Once any step fails, `ok` stays
// false and the && short-circuits skip the later statements, and a message is printed.
bool rawInserts(const QString& path, const std::vector<Rows>& tables)
{
    sqlite3* db = openDb(path);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    bool ok = true;
    for (const Rows& t : tables) {
        ok = ok && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt* st = nullptr;
        ok = ok && sqlite3_prepare_v2(db, t.insert.constData(), -1, &st, nullptr) == SQLITE_OK;
        for (const auto& row : t.rows) {
            for (int c = 0; c < t.columns; ++c)
                sqlite3_bind_value(st, c + 1, row[static_cast<size_t>(c)]);
            ok = ok && sqlite3_step(st) == SQLITE_DONE;
            // Resetting lets the same prepared statement step again. The next row's binds
            // overwrite every column.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
            std::printf("raw inserts into %s: %s\n", t.insert.left(40).constData(), sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return ok;
}

// Questions answered No: the import goes on.
class NoPrompt final : public Prompt {
public:
    // Answers No wherever it is offered and the message's default otherwise, so the import never
    // waits on a person.
    int message(const PromptMessage& m) override { return m.buttons & Button::No ? Button::No : m.defaultAnswer(); }
    QString chooseFile(const FileChoice&) override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    installPrompt(std::make_unique<NoPrompt>());
    installPricingServices(services());
    BrevinDeskExportSize size;
    // Defaults are scaled by ZARN_BENCH_SIZE first, and any command-line counts then replace them.
    size.matters = bench::sized(size.matters);
    size.transactions = bench::sized(size.transactions);
    size.lines = bench::sized(size.lines);
    if (argc > 1)
        size.matters = QByteArray(argv[1]).toInt();
    if (argc > 2)
        size.transactions = QByteArray(argv[2]).toInt();
    if (argc > 3)
        size.lines = QByteArray(argv[3]).toInt();

    QTemporaryDir dir;
    BrevinDeskExportFiles files;
    if (Status s = writeBrevinDeskExport(dir.filePath(QStringLiteral("export")), size, &files); !s) {
        std::printf("the export could not be written: %s\n", qPrintable(s.message));
        return 1;
    }
    ImportPaths paths;
    paths.MATTERFILE = files.matters;
    paths.FIRMPATH = files.solicitors;
    paths.FEESPATH = files.transactions;
    paths.TIMESHEETPATH = files.wip;
    paths.TIMESHEETPATH2 = files.invoiceLines;
    paths.PERSONPATH = files.instructors;
    paths.ACCOUNTPATH = files.accounts;
    paths.CHEQUEPATH = files.cheques;
    paths.ITEMSPATH = files.chequeItems;
    paths.CHRONOLOGYPATH = files.chronology;

    QString imported = dir.filePath(QStringLiteral("Imported.ZRN"));
    QString fresh = dir.filePath(QStringLiteral("Fresh.ZRN"));
    QString raw = dir.filePath(QStringLiteral("Raw.ZRN"));
    // Three new files: `imported` receives the import, `fresh` stays untouched as the measure of
    // the rows a new file already holds, and `raw` receives the raw inserts.
    if (!CreateDataFile(imported, 0) || !CreateDataFile(fresh, 0) || !CreateDataFile(raw, 0)) {
        std::printf("new data files could not be made\n");
        return 1;
    }

    Status saved;
    int logged = 0;
    std::vector<std::pair<QString, double>> steps;
    const auto clock = std::chrono::steady_clock::now();
    double last = 0;
    // The timed span includes opening the context and the exceptions log as well as LoadData and
    // SaveData.
    const double import = bench::timed([&] {
        ThreadContext ctx(imported);
        ExceptionsLog log;
        log.open(ExceptionsLog::pathFor(imported));
        // Where the time goes, step by step.
        BrevinDeskImport::Callbacks cb;
        // Each named step closes the duration of the one before it, measured from `clock`. Steps
        // reported at 0.5 s and 2.0 s give the first a duration of 1.5 s.
        cb.step = [&steps, &clock, &last](const QString& name) {
            const double now = bench::seconds(std::chrono::steady_clock::now() - clock);
            if (!steps.empty())
                steps.back().second = now - last;
            steps.emplace_back(name, 0.0);
            last = now;
        };
        BrevinDeskImport run(ctx, log, std::move(cb));
        run.LoadData(paths);
        saved = run.SaveData({});
        logged = log.entries();
        // The last step has no successor to close it, so its duration is set here.
        if (!steps.empty())
            steps.back().second = bench::seconds(std::chrono::steady_clock::now() - clock) - last;
    });
    if (!saved) {
        std::printf("the import failed: %s\n", qPrintable(saved.message));
        return 1;
    }
    // The rows are read back untimed, after the import, and they feed both the raw side and the
    // work count.
    const std::vector<Rows> rows = importedRows(imported, fresh);
    size_t count = 0;
    for (const Rows& r : rows)
        count += r.rows.size();
    bool rawOk = true;
    const double plain = bench::timed([&] { rawOk = rawInserts(raw, rows); });
    if (!rawOk)
        return 1;
    std::printf("%d matters, %d transactions, %d work and invoice lines: %zu rows written, %d logged\n", size.matters,
                size.transactions, size.lines, count, logged);
    std::printf("import (load, save, journal, totals): %.2f s; raw prepared inserts: %.2f s\n", import, plain);
    // The plain side's work is counted from what landed in `raw` less what `fresh` holds.
    // Amounts::Equal then requires it to match the rows the import wrote.
    bench::printRatio("Brevin Desk import", {import, static_cast<long long>(count)},
                      {plain, rowsOf(raw) - rowsOf(fresh)}, 3);
    for (const auto& [name, seconds] : steps)
        std::printf("  %-22s %6.2f s\n", qPrintable(name), seconds);
    // Frees every duplicated value, each of which was made by sqlite3_value_dup.
    for (const Rows& r : rows)
        for (const auto& row : r.rows)
            for (sqlite3_value* v : row)
                sqlite3_value_free(v);
    return bench::exitCode();
}
