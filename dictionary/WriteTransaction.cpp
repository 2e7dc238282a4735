#include "dictionary/WriteTransaction.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "dictionary/Connection.h"
#include "dictionary/FileErrors.h"
#include "dictionary/Schema.h"
#include "dictionary/Services.h"
#include "dictionary/TableNotices.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteCheck.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QByteArray& savepointSql(const char* verb, int depth)
{
    static thread_local std::vector<QByteArray> cache[3];
    const int which = verb[0] == 'S' ? 0 : verb[0] == 'R' && verb[1] == 'E' ? 1 : 2;
    std::vector<QByteArray>& c = cache[which];
    while (int(c.size()) <= depth)
        c.push_back(QByteArray(verb) + " z" + QByteArray::number(int(c.size())));
    return c[depth];
}

std::atomic<WriteCheck> g_writeCheck{nullptr};
std::atomic<WriteCheckRefusal> g_writeCheckRefusal{nullptr};

// Matter totals may cause further marks only through hooks of other tables;
// a few rounds settle any real chain, and a loop would be a programming error.
constexpr int kRecalcRounds = 8;

Status statusOf(Connection& c, const QString& what, int rc)
{
    if (Status replaced = c.ensureSameFile(sqlite3_extended_errcode(c.db())); !replaced)
        return replaced;
    return (rc & 0xff) == SQLITE_BUSY ? FileErrors::writeLocked(what) : FileErrors::ioError(what, c.lastErrorText());
}

void addMark(std::vector<std::pair<int32_t, uint8_t>>& marks, int32_t job, uint8_t bits)
{
    for (auto& m : marks)
        if (m.first == job) {
            m.second |= bits;
            return;
        }
    marks.emplace_back(job, bits);
}

void merge(Connection::Frame& into, Connection::Frame& from)
{
    for (const auto& m : from.marks)
        addMark(into.marks, m.first, m.second);
    for (const QString& w : std::as_const(from.notices))
        if (!into.notices.contains(w))
            into.notices << w;
    for (auto& a : from.actions)
        into.actions.push_back(std::move(a));
}

// The record of numbers deleted that the connection could not make when it
// opened the file, made first now that the transaction holds the write
// lock. A failure leaves it to the next transaction, and the write goes on
// unless SQLite ended the transaction.
int makeNumbersDeleted(Connection& c)
{
    if (schema::makeNumbersDeleted(c)) {
        c.numbersDeletedToMake = false;
        c.numbersDeletedMadeHere = true;
        c.keepsNumbersDeleted = -1;
        return SQLITE_OK;
    }
    if (!sqlite3_get_autocommit(c.db()))
        return SQLITE_OK;
    const int rc = sqlite3_extended_errcode(c.db());
    return rc != SQLITE_OK ? rc : SQLITE_ERROR;
}

} // namespace

WriteTransaction::WriteTransaction(ThreadContext& ctx) : m_ctx(ctx)
{
    m_conn = ctx.connection(nullptr, &m_status);
    m_what = ctx.dataFile();
    begin(false);
}

WriteTransaction::WriteTransaction(ThreadContext& ctx, const TableDef& table) : m_ctx(ctx)
{
    m_conn = ctx.connection(&table, &m_status);
    m_what = table.main().stored();
    begin(false);
}

WriteTransaction::WriteTransaction(ThreadContext& ctx, const TableDef& table, Light) : m_ctx(ctx)
{
    m_conn = ctx.connection(&table, &m_status);
    m_what = table.main().stored();
    begin(true);
}

void WriteTransaction::setUndo(std::function<void()> undo)
{
    if (m_light && m_conn) {
        m_undo = std::move(undo);
        m_undoneChanges = sqlite3_total_changes64(m_conn->db());
    }
}

void WriteTransaction::begin(bool light)
{
    if (!m_conn)
        return;
    Connection& c = *m_conn;
    m_depth = int(c.frames.size());
    if (c.broken) {
        m_status = c.brokenStatus;
        return;
    }
    for (const Connection::Frame& f : c.frames)
        if (f.failed) {
            m_status = f.failure;
            return;
        }
    if (light && m_depth > 0) {
        m_light = true;
        m_changes = sqlite3_total_changes64(c.db());
        c.frames.emplace_back();
        m_open = true;
        return;
    }
    // A file replaced under the connection is found before its "-wal" is
    // looked for: a missing one would otherwise reopen the new file unasked.
    Status refused = m_depth == 0 ? c.ensureSameFile() : Status::ok();
    if (refused && m_depth == 0)
        refused = c.ensureWal();
    int rc = SQLITE_OK;
    if (!refused)
        rc = SQLITE_ERROR;
    else if (m_depth == 0) {
        rc = c.exec("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK && c.numbersDeletedToMake)
            rc = makeNumbersDeleted(c);
    } else
        rc = c.exec(savepointSql("SAVEPOINT", m_depth));
    Connection::Frame frame;
    if (rc != SQLITE_OK) {
        // Writes made while this guard lives must not slip into transactions
        // of their own: they meet the failed frame and are refused.
        m_status = refused ? statusOf(c, m_what, rc) : refused;
        frame.failed = true;
        frame.failure = m_status;
        c.frames.push_back(std::move(frame));
        return;
    }
    c.frames.push_back(std::move(frame));
    m_open = true;
    if (m_depth == 0) {
        holdMessages();
        m_holding = true;
        // The check reads inside the transaction, so what it confirms holds
        // until COMMIT; its messages wait with the others.
        static thread_local bool checking = false;
        WriteCheck check = g_writeCheck.load(std::memory_order_acquire);
        if (check && !checking) {
            checking = true;
            const Status allowed = check(m_ctx);
            checking = false;
            if (!allowed) {
                rollback();
                // Writes made while this guard lives meet the refusal.
                m_status = allowed;
                Connection::Frame refused;
                refused.failed = true;
                refused.failure = m_status;
                c.frames.push_back(std::move(refused));
            }
        }
    }
}

void setWriteCheck(WriteCheck check)
{
    g_writeCheck.store(check, std::memory_order_release);
}

void setWriteCheckRefusal(WriteCheckRefusal isRefusal)
{
    g_writeCheckRefusal.store(isRefusal, std::memory_order_release);
}

bool refusedByWriteCheck(const Status& s)
{
    const WriteCheckRefusal isRefusal = g_writeCheckRefusal.load(std::memory_order_acquire);
    return !s.isOk() && isRefusal && isRefusal(s);
}

WriteTransaction::~WriteTransaction()
{
    if (m_open)
        rollback();
    else if (m_conn && int(m_conn->frames.size()) == m_depth + 1 && m_conn->frames.back().failed)
        m_conn->frames.pop_back();
}

Status WriteTransaction::commit()
{
    if (!m_open)
        return m_status.isOk() ? FileErrors::notOpen(QStringLiteral("transaction")) : m_status;
    Connection& c = *m_conn;
    if (c.broken) {
        const Status s = c.brokenStatus;
        rollback();
        return s;
    }
    if (m_depth > 0) {
        const int rc = m_light ? SQLITE_OK : c.exec(savepointSql("RELEASE", m_depth));
        if (rc != SQLITE_OK) {
            const Status s = statusOf(c, m_what, rc);
            rollback();
            return s;
        }
        Connection::Frame done = std::move(c.frames.back());
        c.frames.pop_back();
        merge(c.frames.back(), done);
        m_open = false;
        return Status::ok();
    }

    // Totals are recomputed inside the transaction, so they commit with the
    // writes that changed them or not at all.
    for (int round = 0; round < kRecalcRounds && !c.frames.back().marks.empty(); ++round) {
        const auto marks = std::exchange(c.frames.back().marks, {});
        for (const auto& [job, bits] : marks) {
            Status s;
            if ((bits & uint8_t(Totals::Invoices)) && services().RecalcMatterInvoiceTotals)
                s = services().RecalcMatterInvoiceTotals(m_ctx, job);
            if (s && (bits & uint8_t(Totals::Work)) && services().RecalcMatterWorkTotals)
                s = services().RecalcMatterWorkTotals(m_ctx, job);
            if (!s) {
                rollback();
                return s;
            }
        }
    }
    if (c.broken) {
        const Status s = c.brokenStatus;
        rollback();
        return s;
    }
    const int rc = c.exec("COMMIT");
    if (rc != SQLITE_OK) {
        const Status s = statusOf(c, m_what, rc);
        rollback();
        return s;
    }
    Connection::Frame done = std::move(c.frames.back());
    c.frames.pop_back();
    c.broken = false;
    c.numbersDeletedMadeHere = false;
    c.forgetFacts();
    c.carried.clear();
    m_open = false;
    endHold();
    for (const QString& word : std::as_const(done.notices))
        TableNotices::post(word, m_ctx.threadId());
    for (auto& action : done.actions)
        action();
    return Status::ok();
}

void WriteTransaction::rollback()
{
    if (!m_open)
        return;
    Connection& c = *m_conn;
    c.forgetFacts();
    if (m_light) {
        const int64_t now = sqlite3_total_changes64(c.db());
        if (now != m_changes && !c.broken) {
            if (m_undo && now == m_undoneChanges && now == m_changes + 1)
                m_undo();
            else {
                // Something besides the row itself was written and cannot be
                // taken back alone: the transaction as a whole must fail.
                c.broken = true;
                c.brokenStatus = FileErrors::ioError(m_what, QStringLiteral("a failed write could not be undone"));
            }
        }
    } else if (m_depth > 0) {
        if (!c.broken) {
            c.exec(savepointSql("ROLLBACK TO", m_depth));
            c.exec(savepointSql("RELEASE", m_depth));
        }
    } else {
        if (!sqlite3_get_autocommit(c.db()))
            c.exec("ROLLBACK");
        c.broken = false;
        // The record made first went with the rest: asked and made again.
        if (std::exchange(c.numbersDeletedMadeHere, false)) {
            c.numbersDeletedToMake = true;
            c.keepsNumbersDeleted = -1;
        }
    }
    if (m_depth == 0)
        c.carried.clear();
    c.frames.pop_back();
    m_open = false;
    endHold();
}

void WriteTransaction::endHold()
{
    if (std::exchange(m_holding, false))
        releaseMessages();
}

void WriteTransaction::markMatter(int32_t jobCode, Totals which)
{
    if (m_open && jobCode > 0)
        addMark(m_conn->frames[m_depth].marks, jobCode, uint8_t(which));
}

void WriteTransaction::notice(const QString& word)
{
    if (m_open && !word.isEmpty() && !m_conn->frames[m_depth].notices.contains(word))
        m_conn->frames[m_depth].notices << word;
}

void WriteTransaction::afterCommit(std::function<void()> action)
{
    if (m_open)
        m_conn->frames[m_depth].actions.push_back(std::move(action));
}

} // namespace zarn
