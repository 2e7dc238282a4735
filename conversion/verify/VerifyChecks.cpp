/*
 * Checks a data file's integrity with SQL built from the table declarations and collects the
 * problems as report lines. VerifyDataFileChecks opens one read transaction through VerifyFiles.
 * It then runs the twelve orphan checks, the journal link check, the missing journal entry checks
 * and the opening balance check as numbered stages, each through eachRow, which streams a query's
 * rows to a callback. When a VerifyProgress is given, it is reset at each stage, counts rows and
 * findings with relaxed atomics, and can cancel the run between rows. The first failed status
 * skips every later stage, and the transaction is committed at the end.
 */
#include "conversion/verify/VerifyChecks.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <sqlite3.h>

#include "dictionary/Connection.h"
#include "dictionary/FileErrors.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Authority.h"
#include "dictionary/tables/Chronology.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/EstimateItem.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/Macro.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterAuthority.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/Tasks.h"
#include "dictionary/tables/Topic.h"
#include "dictionary/tables/WorkItems.h"
#include "platform/Decimal.h"

namespace zarn {

namespace {

// reportLine cuts every report line to at most this many characters.
constexpr int kMaxLine = 255;

// The journal's link types the checks know.
constexpr int kInvoiceLink = 1;
constexpr int kReceiptLink = 2;
constexpr int kExpenseLink = 3;
constexpr int kIncomeLink = 4;
// Journals made by a year's close; the opening balance check ignores these along with the four
// record links.
constexpr int kClosingLink = 7;

// ---- identifiers, only ever from the declarations ----

QByteArray quoted(const QString& name)
{
    // Doubles each embedded quote and wraps the name in quotes, so a"b becomes "a""b", a valid SQL
    // identifier.
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + q.toUtf8() + '"';
}

// A check that names a field or key its table doesn't declare is a programming error, so the
// process prints the names and aborts rather than build bad SQL.
[[noreturn]] void unknownField(const TableDef& t, const char* field)
{
    std::fprintf(stderr, "zarn: verify: table %s has no field %s\n", qUtf8Printable(t.label()), field);
    std::abort();
}

QByteArray tableOf(const TableDef& t)
{
    return quoted(t.stored());
}

QByteArray columnOf(const TableDef& t, const char* field)
{
    // Maps the declared field to its stored column name, which is what the SQL uses.
    const int i = t.columnIndex(QString::fromLatin1(field));
    if (i < 0)
        unknownField(t, field);
    return quoted(t.columns()[std::size_t(i)].name);
}

// The column of `key`'s first component, which must be `idField`.
QByteArray keyColumnOf(const TableDef& t, KeyRef key, const char* idField)
{
    // Aborts when the key or field is unknown, or when the field isn't the key's first column,
    // since lookups match on that one column alone.
    const int k = t.keyIndex(key);
    const int id = t.columnIndex(QString::fromLatin1(idField));
    if (k < 0 || id < 0 || t.keys()[std::size_t(k)].columns.front() != id)
        unknownField(t, idField);
    return quoted(t.columns()[std::size_t(id)].name);
}

// The hidden row id: a table's physical order.
QByteArray rowId()
{
    return QByteArrayLiteral("\"zRowId\"");
}

QByteArray orderOf(const TableDef& t, KeyRef key, const QByteArray& alias)
{
    // Lists the key's columns in order with their DESC flags and adds the row id last as a
    // tie-break. Key columns A descending and B under alias t give t."A" DESC, t."B", t."zRowId".
    const int k = t.keyIndex(key);
    if (k < 0)
        unknownField(t, key.name);
    QByteArray order;
    const TableDef::Key& decl = t.keys()[std::size_t(k)];
    for (std::size_t i = 0; i < decl.columns.size(); ++i) {
        if (!order.isEmpty())
            order += ", ";
        order += alias + '.' + quoted(t.columns()[std::size_t(decl.columns[i])].name);
        if (decl.descending[i])
            order += " DESC";
    }
    return order + ", " + alias + '.' + rowId();
}

// ---- one query stepped to its end ----

bool cancelled(const VerifyProgress* p)
{
    // A null progress is never cancelled. A relaxed load suffices because only the flag itself is
    // read.
    return p && p->cancel.load(std::memory_order_relaxed);
}

QString textOf(sqlite3_stmt* s, int column)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    // SQL NULL gives a null QString. The byte count is read after the text so that it matches that
    // conversion.
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(s, column)) : QString();
}

// Runs sql on ctx's data file and hands every row to onRow; the failure names
// `table`. Stops early, successfully, when the checks are cancelled.
Status eachRow(ThreadContext& ctx, const TableDef& table, const QByteArray& sql, VerifyProgress* progress,
               const std::function<void(sqlite3_stmt*)>& onRow)
{
    Status error;
    Connection* c = ctx.connection(nullptr, &error);
    if (!c)
        return error;
    Stmt s = c->prepare(sql, &error);
    // A locked database keeps its own error; any other prepare failure is reported as the table
    // being unreadable.
    if (!s)
        return error.code == Status::Code::Locked ? error : FileErrors::notRead(table.stored());
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        onRow(s.get());
        // Cancel is checked after each row is handed on. A cancelled run returns success with the
        // rows seen so far already reported.
        if (cancelled(progress))
            return Status::ok();
    }
    if (rc == SQLITE_DONE)
        return Status::ok();
    // Masking with 0xff takes the primary result code, so extended busy codes also count as
    // locked; any other error is a read failure.
    return (rc & 0xff) == SQLITE_BUSY ? FileErrors::locked(table.stored()) : FileErrors::notRead(table.stored());
}

QString clipped(QString s)
{
    qsizetype n = s.size();
    // Only trailing spaces are cut: "  ab  " becomes "  ab".
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

void startStage(VerifyProgress* p, int stage)
{
    if (!p)
        return;
    // Each stage's processed and found counts start from zero.
    p->processed = 0;
    p->found = 0;
    p->stage = stage;
}

void bump(VerifyProgress* p, std::atomic<int64_t> VerifyProgress::*counter)
{
    // counter names which atomic member to raise; a null progress is ignored.
    if (p)
        (p->*counter).fetch_add(1, std::memory_order_relaxed);
}

void addError(VerifyResults& r, const QString& line)
{
    // The error is counted even when its line has been cut.
    r.lines << reportLine(line);
    ++r.errors;
}

// The journal-link lines by link type.
struct JournalLink {
    int linkType;
    // A function that returns the table; it is called while the SQL is built.
    const TableDef& (*table)();
    KeyRef key;
    const char* idField;
    const char* text;
};

const std::array<JournalLink, 4>& journalLinks()
{
    // Receipt and income links both point at the Income table; only the link type and message
    // differ.
    static const std::array<JournalLink, 4> links{{
        {kInvoiceLink, &Invoice::table, Invoice::InvoiceKey, "InvoiceCode",
         "Error : Invoice record not found for Journal Entry. Invoice Number : "},
        {kReceiptLink, &Income::table, Income::IncomeKey, "IncomeCode",
         "Error : Receipt record not found for Journal Entry. Receipt Number : "},
        {kIncomeLink, &Income::table, Income::IncomeKey, "IncomeCode",
         "Error : Income record not found for Journal Entry. Income Number : "},
        {kExpenseLink, &Expenditure::table, Expenditure::ExpenditureKey, "EXPENDITURECODE",
         "Error : Expenditure record not found for Journal Entry. Expenditure Number : "},
    }};
    return links;
}

// Every table the report reads, readied on a context.
template <class... T>
void touch(ThreadContext& ctx)
{
    (static_cast<void>(ctx.file<T>()), ...);
}

} // namespace

QString reportLine(const QString& text)
{
    // QString::left returns the whole text when it is shorter than kMaxLine.
    return text.left(kMaxLine);
}

QString displayNameOf(const TableDef& table)
{
    QString name = table.stored();
    // Keeps the text after the last backslash and drops one leading '!', so a stored name
    // a\b\!Matter shows as Matter. With no backslash, lastIndexOf gives -1 and the whole name is
    // kept.
    name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
    if (name.startsWith(QLatin1Char('!')))
        name.remove(0, 1);
    return name;
}

// VerifyDataFileChecks runs each entry as one stage, in array order, numbered 1 to 12.
const std::array<OrphanCheck, 12>& orphanChecks()
{
    // A task of no matter is a general task, and an item of no invoice is
    // unbilled: their zero links are not orphans. Every other zero is looked
    // up, and no parent has the code 0.
    static const std::array<OrphanCheck, 12> checks{{
        {&WorkItems::table, "JobCode", &Matter::table, Matter::CodeKey, "JobCode", "AdditionalText", false},
        {&Tasks::table, "JobCode", &Matter::table, Matter::CodeKey, "JobCode", "Description", true},
        {&Chronology::table, "JobCode", &Matter::table, Matter::CodeKey, "JobCode", "AdditionalText", false},
        {&Invoice::table, "JobCode", &Matter::table, Matter::CodeKey, "JobCode", "InvoiceCode", false},
        {&MatterAuthority::table, "JobCode", &Matter::table, Matter::CodeKey, "JobCode", "AuthorityCode", false},
        {&Matter::table, "FirmCode", &Contact::table, Contact::CodeKey, "ContactCode", "ShortName", false},
        {&Authority::table, "TopicCode", &Topic::table, Topic::TopicKey, "TopicCode", "Authority", false},
        {&MatterAuthority::table, "AuthorityCode", &Authority::table, Authority::AuthorityKey, "AuthorityCode",
         "JobCode", false},
        {&ReceiptAllocation::table, "ReceiptCode", &Income::table, Income::IncomeKey, "IncomeCode", "InvoiceCode",
         false},
        {&WorkItems::table, "InvoiceCode", &Invoice::table, Invoice::InvoiceKey, "InvoiceCode", "AdditionalText", true},
        {&JournalItem::table, "JournalId", &Journal::table, Journal::JournalKey, "JournalId", "JournalId", false},
        {&JournalItem::table, "AccountCode", &Account::table, Account::AccountKey, "AccountCode", "JournalId", false},
    }};
    return checks;
}

VerifyFiles::VerifyFiles(ThreadContext& ctx) : m_ctx(ctx) {}

VerifyFiles::~VerifyFiles()
{
    // Closing here commits a transaction that Open began, even when the caller leaves early.
    CloseVerifyFiles();
}

Status VerifyFiles::OpenVerifyFiles()
{
    // Opening again while already open does nothing, so a second transaction is never started.
    if (m_open)
        return Status::ok();
    touch<Account, Authority, Chronology, EstimateItem, Expenditure, GlobalMacro, Contact, Income, Invoice, Journal,
          JournalItem, Macro, Matter, MatterAuthority, ReceiptAllocation, Tasks, Topic, WorkItems, Person>(m_ctx);
    Status error;
    Connection* c = m_ctx.connection(nullptr, &error);
    if (!c)
        return error;
    // Inside a caller's transaction its own view is already one picture.
    if (sqlite3_get_autocommit(c->db())) {
        // A deferred begin takes no lock until the first read, after which every check reads one
        // consistent snapshot.
        const int rc = c->exec("BEGIN DEFERRED");
        if (rc != SQLITE_OK)
            return (rc & 0xff) == SQLITE_BUSY ? FileErrors::locked(m_ctx.dataFile())
                                              : FileErrors::ioError(m_ctx.dataFile(), c->lastErrorText());
        // m_began records that this object owns the transaction, so Close commits only a
        // transaction it began itself.
        m_began = true;
    }
    m_open = true;
    return Status::ok();
}

void VerifyFiles::CloseVerifyFiles()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_began) {
        m_began = false;
        // The checks only read, so the commit just ends the transaction.
        if (Connection* c = m_ctx.connection(nullptr))
            c->exec("COMMIT");
    }
}

Status CheckOrphanRecords(ThreadContext& ctx, const TableDef& parent, KeyRef parentKey, const char* parentIdField,
                          const TableDef& child, bool skipZero, const char* descriptionField,
                          const char* childLinkField, VerifyResults& results, VerifyProgress* progress)
{
    // Column 0 is the link value, column 1 is 1 when a parent with that id exists, and column 2 is
    // the orphan's description. Rows come in the child's row id order.
    const QByteArray link = "c." + columnOf(child, childLinkField);
    // Every child row comes back, so that the window can count it; the
    // description is read only for the orphans.
    const QByteArray sql = "SELECT " + link + ", p." + rowId() + " IS NOT NULL, CASE WHEN p." + rowId()
                           + " IS NULL THEN c." + columnOf(child, descriptionField) + " END FROM " + tableOf(child)
                           + " c LEFT JOIN " + tableOf(parent) + " p ON p."
                           + keyColumnOf(parent, parentKey, parentIdField) + " = " + link + " ORDER BY c." + rowId();
    const QString childName = displayNameOf(child);
    const QString parentName = displayNameOf(parent);
    return eachRow(ctx, child, sql, progress, [&](sqlite3_stmt* s) {
        bump(progress, &VerifyProgress::processed);
        const int64_t value = sqlite3_column_int64(s, 0);
        // A zero link is skipped only when skipZero is set; otherwise 0 is looked up like any
        // other id and reported.
        if ((skipZero && value == 0) || sqlite3_column_int(s, 1))
            return;
        bump(progress, &VerifyProgress::found);
        // A work item with text "Drafting" linked to job 77 that no matter has gives: Error :
        // WorkItems - Drafting is orphaned. The id 77 does not exist in table Matter (with those
        // display names).
        addError(results, QStringLiteral("Error : ") + childName + QStringLiteral(" - ") + clipped(textOf(s, 2))
                              + QStringLiteral(" is orphaned. The id ") + QString::number(value)
                              + QStringLiteral(" does not exist in table ") + parentName + QLatin1Char('.'));
    });
}

Status CheckJournalLinks(ThreadContext& ctx, VerifyResults& results, VerifyProgress* progress)
{
    const TableDef& journal = Journal::table();
    const QByteArray type = "j." + columnOf(journal, "LinkType");
    const QByteArray code = "j." + columnOf(journal, "LinkCode");
    // Builds a CASE with one EXISTS test per known link type. Any other link type falls to ELSE 1
    // and is never reported.
    QByteArray found = "CASE " + type;
    for (const JournalLink& l : journalLinks())
        found += " WHEN " + QByteArray::number(l.linkType) + " THEN EXISTS (SELECT 1 FROM " + tableOf(l.table())
                 + " t WHERE t." + keyColumnOf(l.table(), l.key, l.idField) + " = " + code + ")";
    found += " ELSE 1 END";
    const QByteArray sql =
        "SELECT " + type + ", " + code + ", " + found + " FROM " + tableOf(journal) + " j ORDER BY j." + rowId();
    return eachRow(ctx, journal, sql, progress, [&](sqlite3_stmt* s) {
        bump(progress, &VerifyProgress::processed);
        if (sqlite3_column_int(s, 2))
            return;
        const int linkType = sqlite3_column_int(s, 0);
        // Link types in journalLinks are distinct, so each journal adds at most one message. Type
        // 3 with code 57 and no expenditure 57 gives the expenditure message ending in 57.
        for (const JournalLink& l : journalLinks())
            if (l.linkType == linkType) {
                bump(progress, &VerifyProgress::found);
                addError(results, QLatin1String(l.text) + QString::number(sqlite3_column_int64(s, 1)));
            }
    });
}

Status CheckMissingJournalEntries(ThreadContext& ctx, const TableDef& table, KeyRef key, const char* idField,
                                  uint8_t linkType, uint8_t secondLinkType, const QString& label,
                                  VerifyResults& results, VerifyProgress* progress)
{
    const TableDef& journal = Journal::table();
    const QByteArray id = "t." + columnOf(table, idField);
    // Builds a NOT EXISTS test for a journal of the given link type whose LinkCode equals the
    // record's id.
    const auto noEntry = [&](uint8_t type) -> QByteArray {
        return "NOT EXISTS (SELECT 1 FROM " + tableOf(journal) + " j WHERE j." + columnOf(journal, "LinkType") + " = "
               + QByteArray::number(type) + " AND j." + columnOf(journal, "LinkCode") + " = " + id + ")";
    };
    QByteArray where = noEntry(linkType);
    // When the two types differ, a record is reported only if it has neither, so an income record
    // with either a receipt or an income journal passes.
    if (secondLinkType != linkType)
        where += " AND " + noEntry(secondLinkType);
    const QByteArray sql =
        "SELECT " + id + " FROM " + tableOf(table) + " t WHERE " + where + " ORDER BY " + orderOf(table, key, "t");
    // Unlike the other checks, this one raises no progress counters.
    return eachRow(ctx, table, sql, progress, [&](sqlite3_stmt* s) {
        addError(results, QStringLiteral("Error : ") + label + QStringLiteral(" : ")
                              + QString::number(sqlite3_column_int64(s, 0))
                              + QStringLiteral(" does not have a journal entry."));
    });
}

Status CheckOpeningBalanceEntries(ThreadContext& ctx, VerifyResults& results, VerifyProgress* progress)
{
    const TableDef& account = Account::table();
    const TableDef& item = JournalItem::table();
    const TableDef& journal = Journal::table();
    // Credits count negative and anything else positive: 100 CR is -100 and 100 DR is 100.
    const auto signedAmount = [&](const QByteArray& alias) -> QByteArray {
        return "CASE WHEN " + alias + '.' + columnOf(item, "DebitCredit") + " = 'CR' THEN -" + alias + '.'
               + columnOf(item, "Amount") + " ELSE " + alias + '.' + columnOf(item, "Amount") + " END";
    };
    const QByteArray itemAccount = columnOf(item, "AccountCode");
    const QByteArray itemJournal = columnOf(item, "JournalId");
    const QByteArray accountCode = "a." + columnOf(account, "AccountCode");
    // What an account's balance holds beyond its journal: the part that no
    // entry explains, an opening balance of its own.
    const QByteArray opening = "CASE WHEN a." + columnOf(account, "OpeningBalanceDebitCredit") + " = 'CR' THEN -a."
                               + columnOf(account, "OpeningBalance") + " ELSE a." + columnOf(account, "OpeningBalance")
                               + " END - COALESCE(s.total, 0)";
    // The first entry not made for a record or a year's close that posts
    // exactly that amount to the account again.
    const QByteArray repeated = "(SELECT MIN(i." + itemJournal + ") FROM " + tableOf(item) + " i JOIN "
                                + tableOf(journal) + " j ON j." + columnOf(journal, "JournalId") + " = i." + itemJournal
                                + " WHERE i." + itemAccount + " = o.code AND " + signedAmount("i")
                                + " = o.opening AND j." + columnOf(journal, "LinkType") + " NOT IN ("
                                + QByteArray::number(kInvoiceLink) + ", " + QByteArray::number(kReceiptLink) + ", "
                                + QByteArray::number(kExpenseLink) + ", " + QByteArray::number(kIncomeLink) + ", "
                                + QByteArray::number(kClosingLink) + "))";
    // s sums each account's signed journal items, and o gives every account its residual opening.
    // The outer query keeps accounts with a non-zero residual that some other journal posts again,
    // sorted by class, number and code. An account with signed opening 1000 and items totalling
    // 400 has residual 600, and a journal of an unlisted link type posting 600 DR to it is
    // reported. repeated appears twice: once as a filter, once as the reported journal id.
    const QByteArray sql =
        "WITH s AS (SELECT " + itemAccount + " AS code, SUM(" + signedAmount(tableOf(item)) + ") AS total FROM "
        + tableOf(item) + " GROUP BY " + itemAccount + "), o AS (SELECT " + accountCode + " AS code, a."
        + columnOf(account, "AccountClass") + " AS class, a." + columnOf(account, "AccountNumber") + " AS number, a."
        + columnOf(account, "AccountName") + " AS name, " + opening + " AS opening FROM " + tableOf(account)
        + " a LEFT JOIN s ON s.code = " + accountCode + ") SELECT o.class, o.number, o.name, o.opening, " + repeated
        + " FROM o WHERE o.opening <> 0 AND " + repeated + " IS NOT NULL ORDER BY o.class, o.number, o.code";
    return eachRow(ctx, account, sql, progress, [&](sqlite3_stmt* s) {
        const Decimal amount(sqlite3_column_int64(s, 3), 2);
        const QString side = amount.sign() < 0 ? QStringLiteral("CR") : QStringLiteral("DR");
        // A negative residual is shown by its magnitude with CR, a positive one with DR.
        const Decimal shown(amount.sign() < 0 ? -amount.units() : amount.units(), 2);
        results.lines << reportLine(QStringLiteral("Warning : Account ") + clipped(textOf(s, 0)) + QLatin1Char('-')
                                    + clipped(textOf(s, 1)) + QLatin1Char(' ') + clipped(textOf(s, 2))
                                    + QStringLiteral(" has an opening balance of ") + shown.toText() + QLatin1Char(' ')
                                    + side + QStringLiteral(" that Journal Entry ")
                                    + QString::number(sqlite3_column_int64(s, 4))
                                    + QStringLiteral(" posts again, so it may be counted twice."));
        // Counted as a warning, not an error.
        ++results.warnings;
    });
}

VerifyResults VerifyDataFileChecks(ThreadContext& ctx, VerifyProgress* progress)
{
    VerifyResults r;
    VerifyFiles files(ctx);
    // If opening fails, r.status holds the error and run skips every stage.
    r.status = files.OpenVerifyFiles();
    const auto run = [&](int stage, const std::function<Status()>& check) {
        // Once a stage fails or the run is cancelled, later stages are skipped and r.status keeps
        // the failing status.
        if (!r.status || cancelled(progress))
            return;
        startStage(progress, stage);
        r.status = check();
    };
    int stage = 0;
    // Orphan checks take stages 1 to 12 in array order; the later stages use named values from
    // VerifyProgress.
    for (const OrphanCheck& c : orphanChecks())
        run(++stage, [&] {
            return CheckOrphanRecords(ctx, c.parent(), c.parentKey, c.parentIdField, c.child(), c.skipZero,
                                      c.descriptionField, c.childLinkField, r, progress);
        });
    run(VerifyProgress::JournalLinks, [&] { return CheckJournalLinks(ctx, r, progress); });
    run(VerifyProgress::MissingEntries, [&] {
        Status s = CheckMissingJournalEntries(ctx, Invoice::table(), Invoice::InvoiceKey, "InvoiceCode", kInvoiceLink,
                                              kInvoiceLink, QStringLiteral("Invoice"), r, progress);
        // The three record checks run in order under one stage and stop at the first failure.
        if (s)
            s = CheckMissingJournalEntries(ctx, Income::table(), Income::IncomeKey, "IncomeCode", kReceiptLink,
                                           kIncomeLink, QStringLiteral("Receipt"), r, progress);
        if (s)
            s = CheckMissingJournalEntries(ctx, Expenditure::table(), Expenditure::ExpenditureKey, "EXPENDITURECODE",
                                           kExpenseLink, kExpenseLink, QStringLiteral("Expenditure"), r, progress);
        return s;
    });
    run(VerifyProgress::OpeningBalances, [&] { return CheckOpeningBalanceEntries(ctx, r, progress); });
    // Committed before the result is returned, whether the checks ran, failed or were cancelled.
    files.CloseVerifyFiles();
    r.cancelled = cancelled(progress);
    if (progress)
        progress->stage = VerifyProgress::Done;
    return r;
}

} // namespace zarn
