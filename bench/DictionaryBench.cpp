// The table engine beside raw prepared SQLite statements on the same schema:
// 100,000 work items inserted in one transaction, fetched by key, scanned
// in key order and deleted in one transaction. Run by hand; prints the
// engine/raw ratio of each pair.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "dictionary/Connection.h"
#include "dictionary/Schema.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"

namespace {

using namespace zarn;

constexpr int kRows = 100000;
constexpr int kMatters = 200;

// Builds item number i from i alone, so every file and both sides get the same rows. For i = 250:
// JobCode 1 + 250 % 200 = 51, ItemDate 80250, ItemTime 1 + 1,500,000 = 1,500,001, Price 45250
// units at two places. i * 6000 stays below 600,000,000 for i under kRows, so it fits an int.
// WORKITEMCODE and the fields not set here keep their defaults.
WorkItems itemFor(int i)
{
    WorkItems w;
    w.JobCode = 1 + i % kMatters;
    w.ItemType = 1;
    w.ItemDate = 80000 + i % 3650;
    w.ItemTime = 1 + (i * 6000) % 8640000;
    w.FEEEARNER = QStringLiteral("JS");
    w.Quantity = Decimal(150, 2);
    w.QuantityType = QStringLiteral("H");
    w.Price = Decimal(45000 + i % 1000, 2);
    w.GST = Decimal(4500, 2);
    w.PriceIncGST = Decimal(49500, 2);
    w.AdditionalText = QStringLiteral("Attend conference with client");
    return w;
}

// A data file with its matters, so that the work items' look-ups succeed.
struct DataFile {
    // dir is declared before path, so it is built first; path's initializer calls dir.filePath and
    // needs it in place.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Bench.ZRN"));
    // Makes the schema, then inserts kMatters primed matters in one write transaction. The results
    // of insert and commit are dropped.
    DataFile()
    {
        schema::createDataFile(path);
        ThreadContext ctx(path);
        WriteTransaction tx(ctx);
        for (int i = 0; i < kMatters; ++i) {
            Matter m = ctx.file<Matter>().prime();
            (void)ctx.file<Matter>().insert(m);
        }
        (void)tx.commit();
    }
};

// The same statements the engine needs, written by hand.
struct Raw {
    // Stays null until the constructor's open sets it.
    sqlite3* db = nullptr;
    explicit Raw(const QString& path)
    {
        // Opens an existing file read-write without creating it. NOMUTEX drops SQLite's own
        // locking, so this connection must stay on one thread at a time.
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // Journal and sync settings belong to the connection, so the raw side sets them for its
        // own commits.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    // close_v2 puts off the real close until every statement on db is finalized.
    ~Raw() { sqlite3_close_v2(db); }
    // PERSISTENT tells SQLite the statement will be stepped many times. The caller owns the result
    // and must finalize it.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return s;
    }
};

// Nineteen columns in the order Insert_Raw binds them, placeholders 1 to 19. readRaw reads them
// from index 2, after zRowId and zRowVersion.
constexpr const char* kColumns =
    "JobCode,WORKITEMCODE,ItemType,ItemDate,ItemTime,FEEEARNER,FEETYPE,Quantity,QuantityType,Price,GST,PriceIncGST,"
    "GSTCHARGED,PRICECHARGED,PRICEINCGSTCHARGED,InvoiceCode,INVOICEORDER,AdditionalText,Comment";

// TRANSIENT makes SQLite copy the bytes, because u is destroyed when this returns.
void bindText(sqlite3_stmt* s, int i, const QString& v)
{
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// column_text is called before column_bytes, so the length counts the UTF-8 text just fetched. A
// NULL column gives a null pointer and 0 bytes, which makes an empty string.
QString columnText(sqlite3_stmt* s, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

// Expects zRowId, zRowVersion, then kColumns: 21 columns, indices 0 to 20. Money columns are
// stored as integer units and read back with two places, matching the units() that Insert_Raw
// binds.
void readRaw(sqlite3_stmt* s, WorkItems& w)
{
    w.zRow = RecordMeta{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)};
    w.JobCode = sqlite3_column_int(s, 2);
    w.WORKITEMCODE = sqlite3_column_int(s, 3);
    w.ItemType = uint8_t(sqlite3_column_int(s, 4));
    w.ItemDate = sqlite3_column_int(s, 5);
    w.ItemTime = sqlite3_column_int(s, 6);
    w.FEEEARNER = columnText(s, 7);
    w.FEETYPE = columnText(s, 8);
    w.Quantity = Decimal(sqlite3_column_int64(s, 9), 2);
    w.QuantityType = columnText(s, 10);
    w.Price = Decimal(sqlite3_column_int64(s, 11), 2);
    w.GST = Decimal(sqlite3_column_int64(s, 12), 2);
    w.PriceIncGST = Decimal(sqlite3_column_int64(s, 13), 2);
    w.GSTCHARGED = Decimal(sqlite3_column_int64(s, 14), 2);
    w.PRICECHARGED = Decimal(sqlite3_column_int64(s, 15), 2);
    w.PRICEINCGSTCHARGED = Decimal(sqlite3_column_int64(s, 16), 2);
    w.InvoiceCode = sqlite3_column_int(s, 17);
    w.INVOICEORDER = sqlite3_column_int(s, 18);
    w.AdditionalText = columnText(s, 19);
    w.Comment = columnText(s, 20);
}

// A data file of its own holding the work items.
std::unique_ptr<DataFile> fileWithItems()
{
    // A fresh file with its kMatters matters, then all kRows items inserted through the engine in
    // one transaction. The insert and commit results are dropped.
    auto d = std::make_unique<DataFile>();
    ThreadContext ctx(d->path);
    WriteTransaction tx(ctx);
    for (int i = 0; i < kRows; ++i) {
        WorkItems w = itemFor(i);
        (void)ctx.file<WorkItems>().insert(w);
    }
    (void)tx.commit();
    return d;
}

// One made once for the read benchmarks.
DataFile& filledFile()
{
    // Built on the first call and kept until exit, so Fetch and Scan share one file. Each
    // benchmark calls it before its timed loop.
    static std::unique_ptr<DataFile> f = fileWithItems();
    return *f;
}

// The work items in a file, counted untimed once its inserts are in.
long long inFile(sqlite3* db)
{
    // Prepared and finalized here on purpose, so the count is taken outside any statement the
    // benchmark holds. Gives 0 if the step fails.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM WorkItem", -1, &st, nullptr);
    const long long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    return n;
}

// The items a benchmark's iterations really wrote or read, for the ratio: each
// iteration's share, as "rows".
void finish(benchmark::State& state, long long done)
{
    // done is the total over all iterations. For a fetch that finds every code in 3 iterations,
    // done is 300,000 and rows is 100,000. The max keeps zero iterations from dividing by zero.
    state.SetItemsProcessed(done);
    state.counters["rows"] = double(done) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// The codes 1 to kRows in an order fixed by seed 42. Engine and raw therefore fetch in the same
// random order, and key order gives neither side a head start.
std::vector<int> shuffledCodes()
{
    std::vector<int> codes(kRows);
    for (int i = 0; i < kRows; ++i)
        codes[i] = i + 1;
    std::shuffle(codes.begin(), codes.end(), std::mt19937(42));
    return codes;
}

// Each iteration times only the kRows inserts and the commit. Making the file and counting its
// rows are paused.
void Insert_Engine(benchmark::State& state)
{
    long long done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto file = std::make_unique<DataFile>();
        ThreadContext ctx(file->path);
        auto& fm = ctx.file<WorkItems>();
        state.ResumeTiming();
        WriteTransaction tx(ctx);
        for (int i = 0; i < kRows; ++i) {
            WorkItems w = itemFor(i);
            if (!fm.insert(w))
                state.SkipWithError("insert failed");
        }
        if (!tx.commit())
            state.SkipWithError("commit failed");
        state.PauseTiming();
        // Rows are counted from the file itself, so inserts that did not land lower done and the
        // rows ratio.
        done += inFile(ctx.connection(nullptr)->db());
        file.reset();
        state.ResumeTiming();
    }
    finish(state, done);
}

void Insert_Raw(benchmark::State& state)
{
    // Nineteen placeholders, one per column in kColumns.
    const std::string sql =
        std::string("INSERT INTO WorkItem(") + kColumns + ") VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    long long done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto file = std::make_unique<DataFile>();
        Raw raw(file->path);
        sqlite3_stmt* st = raw.prepare(sql.c_str());
        state.ResumeTiming();
        // IMMEDIATE takes the write lock at once, and all kRows inserts share this one
        // transaction.
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const WorkItems w = itemFor(i);
            sqlite3_bind_int(st, 1, w.JobCode);
            // The raw side numbers the items 1 to kRows itself.
            sqlite3_bind_int(st, 2, i + 1);
            sqlite3_bind_int(st, 3, w.ItemType);
            sqlite3_bind_int(st, 4, w.ItemDate);
            sqlite3_bind_int(st, 5, w.ItemTime);
            bindText(st, 6, w.FEEEARNER);
            bindText(st, 7, w.FEETYPE);
            sqlite3_bind_int64(st, 8, w.Quantity.units());
            bindText(st, 9, w.QuantityType);
            sqlite3_bind_int64(st, 10, w.Price.units());
            sqlite3_bind_int64(st, 11, w.GST.units());
            sqlite3_bind_int64(st, 12, w.PriceIncGST.units());
            sqlite3_bind_int64(st, 13, w.GSTCHARGED.units());
            sqlite3_bind_int64(st, 14, w.PRICECHARGED.units());
            sqlite3_bind_int64(st, 15, w.PRICEINCGSTCHARGED.units());
            sqlite3_bind_int(st, 16, w.InvoiceCode);
            sqlite3_bind_int(st, 17, w.INVOICEORDER);
            bindText(st, 18, w.AdditionalText);
            bindText(st, 19, w.Comment);
            if (sqlite3_step(st) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            // Resets the statement so it can step again. Every placeholder is bound afresh on the
            // next row.
            sqlite3_reset(st);
        }
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
        // Finalizing falls inside the timed part, as does the commit.
        sqlite3_finalize(st);
        state.PauseTiming();
        done += inFile(raw.db);
        file.reset();
        state.ResumeTiming();
    }
    finish(state, done);
}

// One iteration fetches each of the kRows codes once, in shuffled order. done counts the fetches
// that found a row.
void Fetch_Engine(benchmark::State& state)
{
    DataFile& file = filledFile();
    const std::vector<int> codes = shuffledCodes();
    ThreadContext ctx(file.path);
    auto& fm = ctx.file<WorkItems>();
    long long done = 0;
    for (auto _ : state) {
        for (int code : codes) {
            std::optional<WorkItems> w;
            // DoNotOptimize keeps the call and its result from being dropped as unused.
            benchmark::DoNotOptimize(fm.fetch(w, WorkItems::CodeKey, {code}));
            benchmark::DoNotOptimize(w);
            done += w.has_value();
        }
    }
    finish(state, done);
}

void Fetch_Raw(benchmark::State& state)
{
    DataFile& file = filledFile();
    const std::vector<int> codes = shuffledCodes();
    Raw raw(file.path);
    // LIMIT 1 with this ORDER BY returns one row per code; if a code were repeated, the one with
    // the lowest row id would win.
    const std::string sql = std::string("SELECT zRowId,zRowVersion,") + kColumns
                            + " FROM WorkItem WHERE WORKITEMCODE=? "
                              "ORDER BY WORKITEMCODE,zRowId LIMIT 1";
    sqlite3_stmt* st = raw.prepare(sql.c_str());
    long long done = 0;
    for (auto _ : state) {
        for (int code : codes) {
            sqlite3_bind_int(st, 1, code);
            std::optional<WorkItems> w;
            // A code with no row leaves w empty, and it adds nothing to done.
            if (sqlite3_step(st) == SQLITE_ROW) {
                w.emplace();
                readRaw(st, *w);
            }
            // Without the reset, the next step would go on with the old query instead of the new
            // binding.
            sqlite3_reset(st);
            benchmark::DoNotOptimize(w);
            done += w.has_value();
        }
    }
    sqlite3_finalize(st);
    finish(state, done);
}

// Each iteration reads the whole table in CodeKey order into a fresh vector.
void Scan_Engine(benchmark::State& state)
{
    DataFile& file = filledFile();
    ThreadContext ctx(file.path);
    auto& fm = ctx.file<WorkItems>();
    long long done = 0;
    for (auto _ : state) {
        int64_t n = 0;
        std::vector<WorkItems> rows;
        if (!fm.read(rows, WorkItems::CodeKey))
            state.SkipWithError("scan failed");
        for (const WorkItems& w : rows) {
            benchmark::DoNotOptimize(w);
            ++n;
        }
        // A read short of kRows marks the run as failed, so its ratio is not reported.
        if (n != kRows)
            state.SkipWithError("scan missed rows");
        done += n;
    }
    finish(state, done);
}

void Scan_Raw(benchmark::State& state)
{
    DataFile& file = filledFile();
    Raw raw(file.path);
    // Rows are built into a vector, as the engine's read does, so both sides pay for the
    // allocation.
    const std::string sql =
        std::string("SELECT zRowId,zRowVersion,") + kColumns + " FROM WorkItem ORDER BY WORKITEMCODE,zRowId";
    sqlite3_stmt* st = raw.prepare(sql.c_str());
    long long done = 0;
    for (auto _ : state) {
        // Kept in a vector, as the engine's read hands them over.
        int64_t n = 0;
        std::vector<WorkItems> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            readRaw(st, rows.emplace_back());
            ++n;
        }
        // The reset lets the next iteration's scan start again at the first row.
        sqlite3_reset(st);
        for (const WorkItems& w : rows)
            benchmark::DoNotOptimize(w);
        if (n != kRows)
            state.SkipWithError("scan missed rows");
        done += n;
    }
    sqlite3_finalize(st);
    finish(state, done);
}

// Making a full file and reading all its rows are paused. Only removing them one by one in one
// transaction, and the commit, are timed.
void Delete_Engine(benchmark::State& state)
{
    long long done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto file = fileWithItems();
        ThreadContext ctx(file->path);
        auto& fm = ctx.file<WorkItems>();
        std::vector<WorkItems> rows;
        if (!fm.read(rows, WorkItems::CodeKey))
            state.SkipWithError("read failed");
        state.ResumeTiming();
        WriteTransaction tx(ctx);
        for (const WorkItems& w : rows)
            if (!fm.remove(w))
                state.SkipWithError("delete failed");
        if (!tx.commit())
            state.SkipWithError("commit failed");
        state.PauseTiming();
        // The rows gone: if every remove worked, 100,000 minus 0 left.
        done += kRows - inFile(ctx.connection(nullptr)->db());
        file.reset();
        state.ResumeTiming();
    }
    finish(state, done);
}

// What a delete must do by hand, each under a savepoint of its own inside
// the one transaction: read the row whole (its version is checked and its
// hooks see it), delete it, keep its row id and number as used, and look for
// the diary occurrences that named it.
void Delete_Raw(benchmark::State& state)
{
    long long done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto file = fileWithItems();
        Raw raw(file->path);
        std::vector<std::pair<int64_t, int>> rows;
        {
            // Row ids and codes are gathered untimed, in code order, like the engine side's
            // CodeKey read.
            sqlite3_stmt* all = raw.prepare("SELECT zRowId, WORKITEMCODE FROM WorkItem ORDER BY WORKITEMCODE");
            while (sqlite3_step(all) == SQLITE_ROW)
                rows.emplace_back(sqlite3_column_int64(all, 0), sqlite3_column_int(all, 1));
            sqlite3_finalize(all);
        }
        const std::string select =
            std::string("SELECT zRowId,zRowVersion,") + kColumns + " FROM WorkItem WHERE zRowId=?";
        sqlite3_stmt* version = raw.prepare(select.c_str());
        sqlite3_stmt* savepoint = raw.prepare("SAVEPOINT d");
        sqlite3_stmt* release = raw.prepare("RELEASE d");
        sqlite3_stmt* remove = raw.prepare("DELETE FROM WorkItem WHERE zRowId=?");
        // Records a deleted row id only when it is above every id still in the table. The upsert
        // then keeps the larger Highest. Deleting id 7 while id 100,000 remains gives 7 > 100,000,
        // which is false, so nothing is written.
        sqlite3_stmt* used = raw.prepare(
            "INSERT INTO zRowIdsUsed(Name,Highest) SELECT ?1,?2 WHERE ?2>ifnull((SELECT max(zRowId) FROM WorkItem),0) "
            "ON CONFLICT(Name) DO UPDATE SET Highest=max(Highest,excluded.Highest)");
        // The same rule for the item number, against the highest WORKITEMCODE left.
        sqlite3_stmt* number = raw.prepare(
            "INSERT INTO zRowIdsUsed(Name,Highest) SELECT ?1,?2 WHERE ?2>ifnull((SELECT max(WORKITEMCODE) FROM "
            "WorkItem),0) ON CONFLICT(Name) DO UPDATE SET Highest=max(Highest,excluded.Highest)");
        // Its rows are stepped through and dropped, so only the look-up is paid for.
        sqlite3_stmt* occurrences = raw.prepare("SELECT zRowId FROM ApptCount WHERE WORKITEMID=?");
        state.ResumeTiming();
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Steps a statement to its end. Rows are read whole only from the 21-column version
        // select, since the other statements have two columns or fewer. Any end but DONE fails the
        // run, and the reset readies the statement for the next row.
        const auto run = [&state](sqlite3_stmt* st) {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                WorkItems w;
                if (sqlite3_column_count(st) > 2)
                    readRaw(st, w);
                benchmark::DoNotOptimize(w);
            }
            if (rc != SQLITE_DONE)
                state.SkipWithError("delete failed");
            sqlite3_reset(st);
        };
        // Seven statements per row, so 700,000 runs over the 100,000 rows.
        for (const auto& [id, code] : rows) {
            run(savepoint);
            sqlite3_bind_int64(version, 1, id);
            run(version);
            sqlite3_bind_int64(remove, 1, id);
            run(remove);
            // The name is a literal that outlives the statement, so STATIC binding skips a copy.
            sqlite3_bind_text(used, 1, "WorkItem", -1, SQLITE_STATIC);
            sqlite3_bind_int64(used, 2, id);
            run(used);
            sqlite3_bind_text(number, 1, "WorkItem.WORKITEMCODE", -1, SQLITE_STATIC);
            sqlite3_bind_int64(number, 2, code);
            run(number);
            sqlite3_bind_int(occurrences, 1, code);
            run(occurrences);
            run(release);
        }
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : {version, savepoint, release, remove, used, number, occurrences})
            sqlite3_finalize(st);
        state.PauseTiming();
        done += kRows - inFile(raw.db);
        file.reset();
        state.ResumeTiming();
    }
    finish(state, done);
}

// With a fixed iteration count, each run's name gains "/iterations:n". RatioReporter rebuilds
// those names to find the times.
BENCHMARK(Insert_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Insert_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Fetch_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Fetch_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Scan_Engine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Scan_Raw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Delete_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Delete_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

// Prints the usual table, then engine/raw for each operation.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The usual table is printed first. Then time and rows are kept per full name for runs without
    // an error, so a failed side stays out of both maps.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred) {
                m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
                const auto rows = r.counters.find("rows");
                m_rows[r.benchmark_name()] = rows == r.counters.end() ? 0 : llround(rows->second.value);
            }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n");
        for (const char* op : {"Insert", "Fetch", "Scan", "Delete"}) {
            // Of the four operations, only Scan starts with 'S', and it runs 5 iterations; the
            // rest run 3. These suffixes must match the registrations above.
            const std::string engine = std::string(op) + "_Engine/iterations:" + (op[0] == 'S' ? "5" : "3");
            const std::string raw = std::string(op) + "_Raw/iterations:" + (op[0] == 'S' ? "5" : "3");
            // A benchmark that failed has no time: its side did no work.
            bench::printRatio((std::string("table engine, ") + op + " 100,000 work items").c_str(),
                              {m_times[engine], m_rows[engine]}, {m_times[raw], m_rows[raw]}, 1.5);
        }
    }

private:
    // A name looked up with [] but never stored reads as 0.
    std::map<std::string, double> m_times;
    std::map<std::string, long long> m_rows;
};

} // namespace

// Benchmark flags are taken from argv. The exit code comes from bench::exitCode once the ratios
// have printed.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return bench::exitCode();
}
