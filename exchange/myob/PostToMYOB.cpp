#include "exchange/myob/PostToMYOB.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include "dictionary/Connection.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/JournalItem.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/WorkItems.h"
#include "exchange/myob/ExportAccountsList.h"
#include "exchange/myob/MYOBExportClass.h"
#include "exchange/myob/MYOBExportFile.h"
#include "framework/net/SendMapiEmail.h"
#include "ledger/posting/JournalSums.h"
#include "ledger/reports/AccrualReports.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"
#include "platform/PromptList.h"

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("Post to MYOB");
const QString kNotUpdated =
    QStringLiteral("There was a problem trying to post the data. The database has NOT been updated.");
// The runtime's code for a record that is not there, as the invoice message gives it.
constexpr int kRecordNotFound = 35;
// The number of codes one read names at a time.
constexpr std::size_t kChunk = 500;

QString clipped(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// Reads the rows of `codes` (sorted, without repeats) of `field`, the first
// field of `key`, a chunk at a time, so that the rows come in key order.
template <class T>
Status readFor(ThreadContext& ctx, const KeyRef& key, const QString& field, const std::vector<int32_t>& codes,
               std::vector<T>& out, const Filter& also = {})
{
    for (std::size_t from = 0; from < codes.size(); from += kChunk) {
        std::vector<FieldValue> values;
        const std::size_t to = std::min(codes.size(), from + kChunk);
        values.reserve(to - from);
        for (std::size_t i = from; i < to; ++i)
            values.emplace_back(codes[i]);
        Filter f = Filter::in(field, std::move(values));
        if (!also.isEmpty())
            f = std::move(f) && also;
        std::vector<T> part;
        if (Status s = ctx.file<T>().read(part, key, {}, f); !s)
            return s;
        std::move(part.begin(), part.end(), std::back_inserter(out));
    }
    return Status::ok();
}

std::vector<int32_t> sortedCodes(std::vector<int32_t> codes)
{
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

template <class K, class V>
const V* find(const std::unordered_map<K, V>& map, const K& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Everything the run reads, in one read transaction, before it queues.
struct PostingData {
    System sys;
    std::vector<Journal> entries; // the tagged ones still there, by id
    std::unordered_map<int32_t, Invoice> invoices;
    std::unordered_map<int32_t, std::vector<WorkItems>> workItems; // by invoice, in key order
    std::unordered_map<int32_t, Income> incomes;
    std::unordered_map<int32_t, std::vector<ReceiptAllocation>> allocations; // by receipt, in key order
    std::unordered_map<int32_t, Expenditure> expenditures;
    std::unordered_map<int32_t, std::vector<JournalItem>> journalItems; // by entry, in key order
    std::vector<Account> chart;                                         // in account-number order
    std::unordered_map<int32_t, const Account*> accounts;
    std::unordered_map<int32_t, Matter> matters;
    std::unordered_map<int32_t, Contact> contacts;
    std::unordered_map<int32_t, Person> primaryPeople; // by matter

    Status read(ThreadContext& ctx, const std::vector<int32_t>& ids);
    // The matter a receipt or write-off belongs to: that of its first
    // allocation, or of the invoice the allocation pays; 0 without one.
    int32_t receiptMatter(int32_t incomeCode) const;
    const ReceiptAllocation* firstAllocation(int32_t incomeCode) const;
};

Status PostingData::read(ThreadContext& ctx, const std::vector<int32_t>& ids)
{
    {
        std::vector<System> one;
        if (Status s = ctx.file<System>().readSome(one, 1, System::BarristerKey); !s)
            return s;
        if (!one.empty())
            sys = one.front();
    }
    if (Status s = readFor(ctx, Journal::JournalKey, QStringLiteral("JournalId"), sortedCodes(ids), entries); !s)
        return s;
    if (Status s = ctx.file<Account>().read(chart, Account::AccountNumberKey); !s)
        return s;
    for (const Account& a : chart)
        accounts.emplace(a.AccountCode, &a);

    std::vector<int32_t> invoiceCodes, incomeCodes, receiptCodes, expenditureCodes, journalIds;
    for (const Journal& j : entries) {
        switch (j.LinkType) {
        case 1: invoiceCodes.push_back(j.LINKCODE); break;
        case 2:
            incomeCodes.push_back(j.LINKCODE);
            receiptCodes.push_back(j.LINKCODE);
            break;
        case 3:
        case 5: expenditureCodes.push_back(j.LINKCODE); break;
        case 4: incomeCodes.push_back(j.LINKCODE); break;
        case 6:
        case 7: journalIds.push_back(j.JournalId); break;
        default: break;
        }
    }

    std::vector<Income> incomeRows;
    if (Status s = readFor(ctx, Income::IncomeKey, QStringLiteral("IncomeCode"), sortedCodes(incomeCodes), incomeRows);
        !s)
        return s;
    for (Income& i : incomeRows)
        incomes.emplace(i.IncomeCode, std::move(i));
    std::vector<ReceiptAllocation> allocationRows;
    if (Status s = readFor(ctx, ReceiptAllocation::ReceiptAllocationKey, QStringLiteral("ReceiptCode"),
                           sortedCodes(receiptCodes), allocationRows);
        !s)
        return s;
    for (ReceiptAllocation& a : allocationRows) {
        if (a.InvoiceCode != 0)
            invoiceCodes.push_back(a.InvoiceCode);
        allocations[a.ReceiptCode].push_back(std::move(a));
    }

    std::vector<Invoice> invoiceRows;
    if (Status s =
            readFor(ctx, Invoice::InvoiceKey, QStringLiteral("InvoiceCode"), sortedCodes(invoiceCodes), invoiceRows);
        !s)
        return s;
    std::vector<int32_t> postedInvoices;
    for (const Journal& j : entries)
        if (j.LinkType == 1)
            postedInvoices.push_back(j.LINKCODE);
    std::vector<WorkItems> itemRows;
    if (Status s = readFor(ctx, WorkItems::InvoiceDateKey, QStringLiteral("InvoiceCode"), sortedCodes(postedInvoices),
                           itemRows);
        !s)
        return s;
    for (WorkItems& w : itemRows)
        workItems[w.InvoiceCode].push_back(std::move(w));
    for (Invoice& v : invoiceRows)
        invoices.emplace(v.InvoiceCode, std::move(v));
    // An invoice without work items (interest) goes to MYOB as its journal
    // entry has it, so that entry's lines are read too.
    for (const Journal& j : entries)
        if (j.LinkType == 1 && !workItems.contains(j.LINKCODE))
            journalIds.push_back(j.JournalId);

    std::vector<Expenditure> expenditureRows;
    if (Status s = readFor(ctx, Expenditure::ExpenditureKey, QStringLiteral("EXPENDITURECODE"),
                           sortedCodes(expenditureCodes), expenditureRows);
        !s)
        return s;
    for (Expenditure& e : expenditureRows)
        expenditures.emplace(e.EXPENDITURECODE, std::move(e));
    std::vector<JournalItem> lineRows;
    if (Status s =
            readFor(ctx, JournalItem::JournalItemKey, QStringLiteral("JournalId"), sortedCodes(journalIds), lineRows);
        !s)
        return s;
    for (JournalItem& l : lineRows)
        journalItems[l.JournalId].push_back(std::move(l));

    // The matters of the invoices and of the receipts' first allocations, their
    // contacts and those of the receipts, and each matter's primary person.
    std::vector<int32_t> jobCodes;
    for (const Journal& j : entries)
        if (j.LinkType == 1)
            if (const Invoice* v = find(invoices, j.LINKCODE))
                jobCodes.push_back(v->JobCode);
    for (int32_t r : receiptCodes)
        if (const int32_t job = receiptMatter(r); job != 0)
            jobCodes.push_back(job);
    jobCodes = sortedCodes(std::move(jobCodes));
    std::vector<Matter> matterRows;
    if (Status s = readFor(ctx, Matter::CodeKey, QStringLiteral("JobCode"), jobCodes, matterRows); !s)
        return s;
    std::vector<int32_t> contactCodes;
    for (Matter& m : matterRows) {
        contactCodes.push_back(m.FirmCode);
        matters.emplace(m.JobCode, std::move(m));
    }
    for (const auto& [code, i] : incomes)
        if (i.FirmCode != 0)
            contactCodes.push_back(i.FirmCode);
    std::vector<Contact> contactRows;
    if (Status s =
            readFor(ctx, Contact::CodeKey, QStringLiteral("ContactCode"), sortedCodes(contactCodes), contactRows);
        !s)
        return s;
    for (Contact& c : contactRows)
        contacts.emplace(c.ContactCode, std::move(c));

    // A matter's primary person is its correspondent of the lowest order.
    std::vector<MatterContact> links;
    if (Status s = readFor(ctx, MatterContact::MatterOrderKey, QStringLiteral("JobCode"), jobCodes, links,
                           Filter::eq(QStringLiteral("Type"), 0));
        !s)
        return s;
    std::unordered_map<int32_t, int32_t> personOf;
    std::vector<int32_t> personCodes;
    for (const MatterContact& l : links)
        if (personOf.emplace(l.JobCode, l.PERSONCODE).second)
            personCodes.push_back(l.PERSONCODE);
    std::vector<Person> people;
    if (Status s = readFor(ctx, Person::CodeKey, QStringLiteral("ContactCode"), sortedCodes(personCodes), people); !s)
        return s;
    std::unordered_map<int32_t, const Person*> byCode;
    for (const Person& p : people)
        byCode.emplace(p.ContactCode, &p);
    for (const auto& [job, person] : personOf)
        if (const auto it = byCode.find(person); it != byCode.end())
            primaryPeople.emplace(job, *it->second);
    return Status::ok();
}

const ReceiptAllocation* PostingData::firstAllocation(int32_t incomeCode) const
{
    const std::vector<ReceiptAllocation>* rows = find(allocations, incomeCode);
    return rows && !rows->empty() ? &rows->front() : nullptr;
}

int32_t PostingData::receiptMatter(int32_t incomeCode) const
{
    const ReceiptAllocation* a = firstAllocation(incomeCode);
    if (!a)
        return 0;
    if (a->JobCode != 0)
        return a->JobCode;
    const Invoice* v = a->InvoiceCode != 0 ? find(invoices, a->InvoiceCode) : nullptr;
    return v ? v->JobCode : 0;
}

// The data file's own record of its posts under way, one row a post: made
// before anything of the post goes into its folder, marked in the one
// transaction that marks its entries, and gone once the folder holds the
// post whole or the last one again. Every station that opens the data file
// sees it under the data file's own locks, whatever its export folder's
// locks reach, and it proves which stopped post's marks are this file's.
// A file gains the table with its first post, and its "Since" and
// "Entries" columns with the first post of a version that has them.
//
// Stages: "posting" (under way, nothing marked), "marked" (its entries
// are), "taken" (another station's post taken over here, to be undone: it
// can no longer be marked), "released" and "dropped" (marked, or not, in a
// folder that could not be reached or used: let go, so that posts into other
// folders go on, and finished or undone there once it can be used).
struct PostClaim {
    QString id;
    QString station;
    QString folder;
    QString stage;
    QString since;                // when it began, in UTC ("2026-12-16T02:39:00Z"); empty when not recorded
    std::vector<int32_t> entries; // the entries it posts; none when not recorded
    bool marked() const { return stage == QLatin1String("marked") || stage == QLatin1String("released"); }
    bool letGo() const { return stage == QLatin1String("released") || stage == QLatin1String("dropped"); }
};

QString dataFileOf(ThreadContext& ctx)
{
    return QFileInfo(ctx.dataFile()).absoluteFilePath();
}

Status claimsFailure(Connection* c)
{
    return Status::fail(Status::Code::IoError, kTitle, c->lastErrorText());
}

Status readClaims(ThreadContext& ctx, std::vector<PostClaim>& out)
{
    out.clear();
    Status error;
    Connection* c = ctx.connection(nullptr, &error);
    if (!c)
        return error;
    bool since = false, entries = false;
    {
        Stmt has = c->prepare(R"(SELECT EXISTS (SELECT 1 FROM pragma_table_info('zMYOBPost') WHERE name = 'Since'),
                                        EXISTS (SELECT 1 FROM pragma_table_info('zMYOBPost') WHERE name = 'Entries')
                                 FROM sqlite_schema WHERE type = 'table' AND name = 'zMYOBPost')",
                              &error);
        if (!has)
            return error;
        const int rc = sqlite3_step(has.get());
        if (rc == SQLITE_DONE)
            return Status::ok(); // no post was ever made from this file
        if (rc != SQLITE_ROW)
            return claimsFailure(c);
        since = sqlite3_column_int(has.get(), 0) != 0;
        entries = sqlite3_column_int(has.get(), 1) != 0;
    }
    Stmt st =
        c->prepare(QByteArray(R"(SELECT "PostId", "Station", "Folder", "Stage", )") + (since ? R"("Since")" : "''")
                       + ", " + (entries ? R"("Entries")" : "''") + R"( FROM "zMYOBPost" ORDER BY "PostId")",
                   &error);
    if (!st)
        return error;
    int rc;
    const auto text = [&](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), i)),
                                 sqlite3_column_bytes(st.get(), i));
    };
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        PostClaim claim{text(0), text(1), text(2), text(3), text(4), {}};
        for (const QString& e : text(5).split(u' ', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int32_t id = e.toInt(&ok);
            if (ok)
                claim.entries.push_back(id);
        }
        out.push_back(std::move(claim));
    }
    return rc == SQLITE_DONE ? Status::ok() : claimsFailure(c);
}

// Runs one statement with text parameters inside the open transaction;
// *changed receives the rows it changed.
Status runClaimStatement(ThreadContext& ctx, const QByteArray& sql, const QStringList& params, int* changed = nullptr)
{
    Status error;
    Connection* c = ctx.connection(nullptr, &error);
    if (!c)
        return error;
    Stmt st = c->prepare(sql, &error);
    if (!st)
        return error;
    std::vector<QByteArray> bytes;
    for (const QString& p : params)
        bytes.push_back(p.toUtf8());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        sqlite3_bind_text(st.get(), int(i) + 1, bytes[i].constData(), int(bytes[i].size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st.get()) != SQLITE_DONE)
        return claimsFailure(c);
    if (changed)
        *changed = sqlite3_changes(c->db());
    return Status::ok();
}

// Whether the table of posts has `column` (*has).
Status claimsHaveColumn(ThreadContext& ctx, const QString& column, bool* has)
{
    Status error;
    Connection* c = ctx.connection(nullptr, &error);
    if (!c)
        return error;
    Stmt st = c->prepare(R"(SELECT EXISTS (SELECT 1 FROM pragma_table_info('zMYOBPost') WHERE name = ?1))", &error);
    if (!st)
        return error;
    const QByteArray name = column.toUtf8();
    sqlite3_bind_text(st.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st.get()) != SQLITE_ROW)
        return claimsFailure(c);
    *has = sqlite3_column_int(st.get(), 0) != 0;
    return Status::ok();
}

// Whether the post `c` is over, as its folder's record says ("ended"): its
// record here only waited for the data file to be free to go.
bool endedThere(const PostClaim& c)
{
    return myobPostEnded(c.folder, c.id);
}

// Inside a write transaction: the records of the posts among `claims` that
// are over go, and out of `claims` into *ended, whose folders' records of
// their ends go once the transaction is committed (see dropEnds).
Status dropEnded(ThreadContext& ctx, std::vector<PostClaim>& claims, std::vector<PostClaim>* ended)
{
    for (auto c = claims.begin(); c != claims.end();) {
        if (!endedThere(*c)) {
            ++c;
            continue;
        }
        if (Status s = runClaimStatement(ctx, R"(DELETE FROM "zMYOBPost" WHERE "PostId" = ?1)", {c->id}); !s)
            return s;
        ended->push_back(*c);
        c = claims.erase(c);
    }
    return Status::ok();
}

// The folders' records of the ends of `ended`, whose records in the data
// file are gone: a run stopped before this leaves a record of an end alone,
// which holds nothing back. One that cannot go now is an end all the same,
// and goes at a later look (see clearStaleEnds).
void dropEnds(const std::vector<PostClaim>& ended, const QString& dataFile = {})
{
    for (const PostClaim& c : ended) {
        QString ignored;
        removeEndedMYOBRecord(c.folder, c.id, dataFile, &ignored);
    }
}

// Records the post `id` of `entries` as under way unless another post of
// this file's entries is (*other then names it, and nothing of this post is
// written). Posts over by now are let go first.
Status claimPost(ThreadContext& ctx, const QString& id, const QString& station, const QString& folder,
                 const std::vector<int32_t>& entries, std::optional<PostClaim>* other)
{
    other->reset();
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    if (Status s = runClaimStatement(ctx,
                                     R"(CREATE TABLE IF NOT EXISTS "zMYOBPost"("PostId" TEXT PRIMARY KEY,
                                        "Station" TEXT NOT NULL, "Folder" TEXT NOT NULL, "Stage" TEXT NOT NULL,
                                        "Since" TEXT NOT NULL DEFAULT '', "Entries" TEXT NOT NULL DEFAULT ''))",
                                     {});
        !s)
        return s;
    std::vector<PostClaim> claims, ended;
    if (Status s = readClaims(ctx, claims); !s)
        return s;
    if (Status s = dropEnded(ctx, claims, &ended); !s)
        return s;
    for (const PostClaim& c : claims)
        if (!c.letGo()) {
            *other = c;
            // The ends let go stay so.
            Status s = tx.commit();
            if (s)
                dropEnds(ended);
            return s;
        }
    // Made by an earlier version, without the time a post began or its entries.
    for (const char* column : {"Since", "Entries"}) {
        bool has = false;
        if (Status s = claimsHaveColumn(ctx, QLatin1String(column), &has); !s)
            return s;
        if (!has)
            if (Status a = runClaimStatement(ctx,
                                             QByteArray(R"(ALTER TABLE "zMYOBPost" ADD COLUMN ")") + column
                                                 + R"(" TEXT NOT NULL DEFAULT '')",
                                             {});
                !a)
                return a;
    }
    QStringList ids;
    for (int32_t e : entries)
        ids << QString::number(e);
    if (Status s =
            runClaimStatement(ctx,
                              R"(INSERT INTO "zMYOBPost"("PostId", "Station", "Folder", "Stage", "Since", "Entries")
               VALUES (?1, ?2, ?3, 'posting', ?4, ?5))",
                              {id, station, folder, QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                               ids.join(u' ')});
        !s)
        return s;
    Status s = tx.commit();
    if (s)
        dropEnds(ended);
    return s;
}

// The post `id` is over: its record in the data file goes, then the
// folder's record of its end, where that says the post is over in `folder`
// (one of another data file's post stays for that one).
Status dropClaim(ThreadContext& ctx, const QString& id, const QString& folder)
{
    std::vector<PostClaim> claims;
    if (Status s = readClaims(ctx, claims); !s)
        return s;
    const bool claimed = std::any_of(claims.begin(), claims.end(), [&](const PostClaim& c) { return c.id == id; });
    if (!claimed && !myobPostEnded(folder, id))
        return Status::ok();
    if (claimed) {
        WriteTransaction tx(ctx);
        if (!tx)
            return tx.status();
        if (Status s = runClaimStatement(ctx, R"(DELETE FROM "zMYOBPost" WHERE "PostId" = ?1)", {id}); !s)
            return s;
        if (Status s = tx.commit(); !s)
            return s;
    }
    // One that cannot go now goes with the next post there, or the next look.
    dropEnds({PostClaim{id, {}, folder, {}, {}, {}}}, claimed ? QString() : dataFileOf(ctx));
    return Status::ok();
}

// The folder's records of ends of this data file's posts whose records in
// the data file have gone (a run stopped between the two): let go.
void clearStaleEnds(ThreadContext& ctx, const QString& folder)
{
    const QString dataFile = dataFileOf(ctx);
    const QStringList ends = myobEndedPosts(folder, dataFile);
    std::vector<PostClaim> claims;
    if (ends.isEmpty() || !readClaims(ctx, claims))
        return;
    for (const QString& id : ends)
        if (std::none_of(claims.begin(), claims.end(), [&](const PostClaim& c) { return c.id == id; }))
            dropEnds({PostClaim{id, {}, folder, {}, {}, {}}}, dataFile);
}

// The post `c` becomes this station's, as it stands now: *c is read again
// inside the transaction, and cleared when the post has finished meanwhile.
// One not yet marked is "taken", so that its own station can no longer mark
// it, and is undone here.
Status takeOver(ThreadContext& ctx, PostClaim* c, const QString& station)
{
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    std::vector<PostClaim> claims;
    if (Status s = readClaims(ctx, claims); !s)
        return s;
    const auto now = std::find_if(claims.begin(), claims.end(), [&](const PostClaim& p) { return p.id == c->id; });
    if (now == claims.end()) {
        *c = {};
        return Status::ok();
    }
    *c = *now;
    c->station = station;
    if (c->stage == QLatin1String("posting"))
        c->stage = QStringLiteral("taken");
    if (Status s = runClaimStatement(ctx, R"(UPDATE "zMYOBPost" SET "Station" = ?2, "Stage" = ?3 WHERE "PostId" = ?1)",
                                     {c->id, c->station, c->stage});
        !s)
        return s;
    return tx.commit();
}

// Whether another station has taken the post `id` over: the data file's
// record of it is gone (dealt with there), names another station, or is
// "taken". *by names that station where the record still does. A record
// that cannot be read answers false: the folder's own record is checked
// before anything there is touched.
bool takenOver(ThreadContext& ctx, const QString& id, const QString& station, QString* by)
{
    std::vector<PostClaim> claims;
    if (Status s = readClaims(ctx, claims); !s)
        return false;
    const auto now = std::find_if(claims.begin(), claims.end(), [&](const PostClaim& c) { return c.id == id; });
    if (now == claims.end())
        return true;
    if (now->station == station && now->stage != QLatin1String("taken"))
        return false;
    *by = now->station;
    return true;
}

// Why a step's hold could not be had, as a message about the folder says it.
QString holdFailure(const Status& s)
{
    return s.code == Status::Code::Locked
               ? QStringLiteral("another station was busy saving to the data file for longer than Zarn waits")
               : s.message;
}

// Runs `step` inside a write transaction of the data file while `ours`,
// given the data file's record of the post `id` (none: nullptr), says the
// post is still `station`'s: a station taking the post over waits until the
// step is done. Lost, the step not run, names in *text the station holding
// it now, where one does.
MYOBHold holdWhile(ThreadContext& ctx, const QString& id, const QString& station,
                   const std::function<bool(const PostClaim*)>& ours, const std::function<void()>& step, QString* text)
{
    text->clear();
    WriteTransaction tx(ctx);
    if (!tx) {
        *text = holdFailure(tx.status());
        return MYOBHold::Failed;
    }
    std::vector<PostClaim> claims;
    if (Status s = readClaims(ctx, claims); !s) {
        *text = holdFailure(s);
        return MYOBHold::Failed;
    }
    const auto now = std::find_if(claims.begin(), claims.end(), [&](const PostClaim& c) { return c.id == id; });
    const PostClaim* claim = now == claims.end() ? nullptr : &*now;
    if (!ours(claim)) {
        if (claim && claim->station != station)
            *text = claim->station;
        return MYOBHold::Lost;
    }
    step();
    tx.rollback(); // nothing of the data file was written
    return MYOBHold::Held;
}

// The hold of a post's own steps: the data file's record of the post `id`
// still says `station` is posting it (not taken over, nor let go).
MYOBHold holdPost(ThreadContext& ctx, const QString& id, const QString& station, const std::function<void()>& step,
                  QString* text)
{
    const auto ours = [&](const PostClaim* c) {
        return c && c->station == station
               && (c->stage == QLatin1String("posting") || c->stage == QLatin1String("marked"));
    };
    return holdWhile(ctx, id, station, ours, step, text);
}

// The hold of each step of a stopped post `r` being finished or undone
// here, as holdPost is of a post's own: the data file's record of it, where
// the post had one when judged (`claimed`), must still name `station` or be
// let go (anyone's to deal with, as the judge has it); one that had none must
// still have none (a post taken over always has one).
MYOBHold holdRecovery(ThreadContext& ctx, const QString& station, const QSet<QString>& claimed, const MYOBPostRecord& r,
                      const std::function<void()>& step, QString* text)
{
    const auto ours = [&](const PostClaim* c) {
        return c ? c->station == station || c->letGo() : !claimed.contains(r.id);
    };
    return holdWhile(ctx, r.id, station, ours, step, text);
}

// "A, B and C".
QString namesText(const QStringList& names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// What an undo left for the user to check in `folder` (see MYOBUnchecked),
// and what to do about it.
QString uncheckedText(const QString& folder, const std::vector<MYOBUnchecked>& unchecked)
{
    QStringList unknown, gone, all, said;
    for (const MYOBUnchecked& u : unchecked) {
        all << u.name;
        if (u.aside.isEmpty())
            (u.lastGone ? gone : unknown) << u.name;
    }
    if (!unknown.isEmpty())
        said << QStringLiteral("Zarn cannot tell whose ") + namesText(unknown)
                    + (unknown.size() == 1 ? QStringLiteral(" there is, so it has been left as it is.")
                                           : QStringLiteral(" there are, so they have been left as they are."));
    for (const MYOBUnchecked& u : unchecked)
        if (!u.keptAs.isEmpty())
            said << QStringLiteral("The last post's ") + u.name + QStringLiteral(" is kept beside it as ") + u.keptAs
                        + u'.';
    for (const MYOBUnchecked& u : unchecked)
        if (!u.aside.isEmpty())
            said << QStringLiteral("The file that was ") + u.name
                        + QStringLiteral(" when Zarn took it out, before it could tell whose it was, is kept beside "
                                         "it as ")
                        + u.aside + QStringLiteral(", as another has come under that name since.");
    if (!gone.isEmpty())
        said << QStringLiteral("The last post's ") + namesText(gone)
                    + (gone.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))
                    + QStringLiteral(" no longer there.");
    return said.join(u' ') + QStringLiteral("|Check ") + namesText(all) + QStringLiteral(" before MYOB imports from ")
           + folder
           + QStringLiteral(", so that it imports none of this post's entries, which have not been remembered as "
                            "posted.");
}

// Why a post's files could not be put into `folder`, and what it holds now:
// the last post's files as before, or this post's among them (its entries
// not marked), which MYOB must not import until they are put back.
QString placeFailureText(const QString& folder, const QString& error, const MYOBPostFolder& post)
{
    const QString unable = QStringLiteral("Unable to put the new files into ") + folder + QStringLiteral(" : ") + error;
    if (!post.unchecked().empty() && post.stillPlaced().isEmpty() && post.stillAside().isEmpty())
        return unable + QStringLiteral(".|The files of this post have been taken out of ") + folder
               + QStringLiteral(" where Zarn could tell them apart. ") + uncheckedText(folder, post.unchecked());
    if (post.stillPlaced().isEmpty() && post.stillAside().isEmpty())
        return unable + QStringLiteral(".|The files of the last post are in ") + folder
               + QStringLiteral(" as they were before: nothing there has been changed.");
    QString holds = QStringLiteral("|The files of this post could not all be taken out again, so ") + folder
                    + QStringLiteral(" does not hold the last post as it was:");
    if (!post.stillPlaced().isEmpty())
        holds += QStringLiteral(" ") + post.stillPlaced().join(QStringLiteral(", "))
                 + QStringLiteral(" hold this post's entries, which have not been remembered as posted;");
    if (!post.stillAside().isEmpty())
        holds += QStringLiteral(" the last post's ") + post.stillAside().join(QStringLiteral(", "))
                 + QStringLiteral(" are set aside under hidden names;");
    holds.chop(1);
    return unable + holds + QStringLiteral(".|Do not let MYOB import from ") + folder
           + QStringLiteral(" until they are put right: the files of the last post are put back when the \"Post to "
                            "MYOB software\" window is opened again.");
}

// Of an undo found taken over: the files it had moved out of `folder` and
// could not put back under their names, as another file had come there
// ("" when none).
QString asidesText(const QString& folder, const std::vector<MYOBUnchecked>& unchecked)
{
    std::vector<MYOBUnchecked> asides;
    for (const MYOBUnchecked& u : unchecked)
        if (!u.aside.isEmpty())
            asides.push_back(u);
    if (asides.empty())
        return {};
    return u'|' + uncheckedText(folder, asides);
}

// Tells the user whose post `id` another station took over that it is no
// longer theirs, naming that station: `by`, else the one the data file's
// record of the post names (read even while the data file is busy with
// another station's save), else the one whose post the folder now holds.
void sayTakenOver(ThreadContext& ctx, const QString& folder, const QString& id, const QString& station, QString by,
                  const std::vector<MYOBUnchecked>& unchecked = {})
{
    std::vector<PostClaim> claims;
    if (by.isEmpty() && readClaims(ctx, claims))
        for (const PostClaim& c : claims)
            if (c.id == id && c.station != station)
                by = c.station;
    if (by.isEmpty())
        by = myobPostStation(folder);
    showMessage(kTitle,
                QStringLiteral("This post to MYOB into ") + folder + QStringLiteral(" was taken over by ")
                    + (by.isEmpty() ? QStringLiteral("another computer") : by)
                    + QStringLiteral(" while it was under way here, and is that computer's to finish or undo.|Nothing "
                                     "of it has been remembered as posted here, and the files in ")
                    + folder
                    + QStringLiteral(" have been left as that computer leaves them. Entries it did not post are "
                                     "offered again.")
                    + asidesText(folder, unchecked),
                Icon::Exclamation);
}

// Tells the user of files that undos stopped part way, on any computer,
// had moved out from under their names in `folder` (see MYOBRecovery::strays).
void sayStrays(const MYOBRecovery& r, const QString& folder)
{
    QStringList back, kept;
    for (const MYOBUnchecked& u : r.strays)
        if (u.putBack)
            back << u.name;
        else
            kept << u.name + QStringLiteral(" is kept beside it as ") + u.aside;
    if (back.isEmpty() && kept.isEmpty())
        return;
    QString text = QStringLiteral("An undo of a post to MYOB into ") + folder
                   + QStringLiteral(" was stopped after it had taken files out of the folder, before it could tell "
                                    "whose they were.|");
    if (!back.isEmpty())
        text += namesText(back) + (back.size() == 1 ? QStringLiteral(" has") : QStringLiteral(" have"))
                + QStringLiteral(" been put back. ");
    if (!kept.isEmpty())
        text += QStringLiteral("Another file has come under its name since, so the file that was ")
                + kept.join(QStringLiteral("; the file that was ")) + QStringLiteral(". ");
    QStringList all = back;
    for (const MYOBUnchecked& u : r.strays)
        if (!u.putBack)
            all << u.name;
    showMessage(kTitle,
                text + QStringLiteral("Check ") + namesText(all) + QStringLiteral(" before MYOB imports from ") + folder
                    + u'.',
                Icon::Exclamation);
}

// Who is posting into `folder` now, where its lock shows a post under way
// there: the station this data file records as holding the post the
// folder's record names (the one that took it over, where one did), else the
// station that record names.
QString postingNow(ThreadContext& ctx, const QString& folder)
{
    QString id;
    const QString named = myobPostStation(folder, &id);
    std::vector<PostClaim> claims;
    if (!id.isEmpty() && readClaims(ctx, claims))
        for (const PostClaim& c : claims)
            if (c.id == id)
                return c.station;
    return named;
}

// What becomes of a stopped post recorded in a folder, as this data file
// knows it: finished only on marks it holds as that post's own; undone
// where it holds none and the post was this station's (the folder's lock
// was free, so it is not under way here), was taken over or let go here, or
// is of this data file and has no record in it (a post under way always
// has one); left alone where it may be under way on another station or
// belongs to another data file. *failure is set when the data file could
// not be read.
MYOBPostJudge judgeFor(ThreadContext& ctx, const QString& station, Status* failure, QSet<QString>* claimed)
{
    return [&ctx, station, failure, claimed](const MYOBPostRecord& r) {
        if (r.format < 2) {
            // Written before a post named its data file: finished when every
            // entry still there carries its day's mark, as that version did.
            std::vector<Journal> rows;
            if (Status s = readFor(ctx, Journal::JournalKey, QStringLiteral("JournalId"), sortedCodes(r.entries), rows);
                !s) {
                *failure = s;
                return MYOBPostFate::Leave;
            }
            const bool marked =
                r.stage == QLatin1String("placed")
                && std::all_of(rows.begin(), rows.end(), [&](const Journal& j) { return j.ExportedDate == r.date; });
            return marked ? MYOBPostFate::Finish : r.station == station ? MYOBPostFate::Undo : MYOBPostFate::Leave;
        }
        std::vector<PostClaim> claims;
        if (Status s = readClaims(ctx, claims); !s) {
            *failure = s;
            return MYOBPostFate::Leave;
        }
        const auto own = std::find_if(claims.begin(), claims.end(), [&](const PostClaim& c) { return c.id == r.id; });
        if (own != claims.end()) {
            claimed->insert(r.id);
            return own->marked()                             ? MYOBPostFate::Finish
                   : own->station == station || own->letGo() ? MYOBPostFate::Undo
                                                             : MYOBPostFate::Leave;
        }
        // Nothing of a post stopped while writing was in place or marked, nor
        // of one that named no data file (files written without a mark); a
        // placed one of this data file left no mark here, as its record here
        // would be marked.
        if (r.dataFile == dataFileOf(ctx))
            return MYOBPostFate::Undo;
        if (r.station == station && (r.stage == QLatin1String("writing") || r.dataFile.isEmpty()))
            return MYOBPostFate::Undo;
        return MYOBPostFate::Leave;
    };
}

// "16/12/2026 at 2:39", local time, as a post's start is shown.
QString sinceText(const PostClaim& c)
{
    const QDateTime at = QDateTime::fromString(c.since, Qt::ISODate);
    if (!at.isValid())
        return QStringLiteral("at a time not recorded");
    return QStringLiteral("on ") + at.toLocalTime().toString(QStringLiteral("d/MM/yyyy 'at' h:mm"));
}

QString otherStationText(const PostClaim& c)
{
    return c.station + QStringLiteral(" began posting this data file's entries to MYOB into ") + c.folder + u' '
           + sinceText(c)
           + QStringLiteral(", and that post is under way.|One post of a data file's entries is under way at a time: "
                            "try again when it has finished. Nothing has been posted.");
}

// Asks whether to take over another station's post of this data file's
// entries (one under way there, or stopped: switched off, or its host name
// changed since); the answer is the user's, as only the user knows whether
// that computer is posting now.
bool askToTakeOver(const PostClaim& c, bool posting)
{
    const QString what =
        c.marked() ? QString(QStringLiteral("Its entries were remembered as posted, so Yes finishes it: its files are "
                                            "put in place in ")
                             + c.folder + u'.')
                   : QStringLiteral("Its entries were not remembered as posted, so Yes undoes it: its files are taken "
                                    "out of ")
                         + c.folder
                         + QStringLiteral(", the files of the post before it are put back, and its entries are "
                                          "offered again.");
    return ask(kTitle,
               QStringLiteral("A post to MYOB of this data file's entries into ") + c.folder
                   + QStringLiteral(", begun by ") + c.station + u' ' + sinceText(c)
                   + QStringLiteral(", has not finished. That computer is posting now, or the post was stopped there "
                                    "(the computer was switched off, or its host name has changed since).|If ")
                   + c.station + QStringLiteral(" is not posting now, take the post over on this computer: ") + what
                   + (posting ? QStringLiteral(" Then this post goes on.") : QString())
                   + QStringLiteral("|No leaves it as it is")
                   + (posting ? QStringLiteral(", and nothing is posted.") : QStringLiteral("."))
                   + QStringLiteral("||Take it over here?"),
               Icon::Question, Button::Yes | Button::No, Button::No)
           == Button::Yes;
}

// The judge and the hold of a stopped post's recovery here.
struct Recovery {
    Recovery(ThreadContext& ctx, const QString& station, Status* failure, const PostToMYOBHooks& hooks)
        : judge(judgeFor(ctx, station, failure, &claimed)),
          hold(
              [&ctx, station, this, &hooks](const MYOBPostRecord& r, const std::function<void()>& step, QString* text) {
                  if (hooks.beforeFolderStep)
                      hooks.beforeFolderStep(QStringLiteral("recover"));
                  return holdRecovery(ctx, station, claimed, r, step, text);
              })
    {}
    Recovery(const Recovery&) = delete;
    Recovery& operator=(const Recovery&) = delete;

    QSet<QString> claimed; // the posts judged that the data file had a record of
    MYOBPostJudge judge;
    MYOBRecoveryHold hold;
};

// Tells the user what became of a post that was stopped part way.
void sayWhatBecameOf(ThreadContext& ctx, const MYOBRecovery& r, const QString& folder)
{
    const QString who = r.station.isEmpty() ? QString() : QStringLiteral(" by ") + r.station;
    const QString stopped = QStringLiteral("A post to MYOB") + who + QStringLiteral(" into ") + folder
                            + QStringLiteral(" was stopped before it finished.|");
    switch (r.what) {
    case MYOBRecovery::What::Finished:
        showMessage(kTitle,
                    stopped
                        + QStringLiteral(
                            "Its entries had been remembered as posted, so its files have now been put in place."),
                    Icon::Exclamation);
        break;
    case MYOBRecovery::What::Undone:
        if (r.unchecked.empty())
            showMessage(kTitle,
                        stopped
                            + QStringLiteral("Its entries were not remembered as posted, so the files of the post "
                                             "before it have been put back."),
                        Icon::Exclamation);
        else
            showMessage(kTitle,
                        stopped
                            + QStringLiteral("Its entries were not remembered as posted, so its files have been taken "
                                             "out of ")
                            + folder + QStringLiteral(" where Zarn could tell them apart. ")
                            + uncheckedText(folder, r.unchecked),
                        Icon::Exclamation);
        break;
    case MYOBRecovery::What::Left:
        if (r.laterVersion)
            showMessage(kTitle,
                        QStringLiteral("The post to MYOB") + who + QStringLiteral(" in ") + folder
                            + QStringLiteral(" was made by a later version of Zarn, and is under way there or was "
                                             "stopped.|Finish it with that version. Nothing can be posted into ")
                            + folder + QStringLiteral(" until then; posts into another export folder go on."),
                        Icon::Exclamation);
        else if (!r.dataFile.isEmpty() && r.dataFile == dataFileOf(ctx))
            // This data file's own post, another computer's as its record here says.
            showMessage(kTitle,
                        QStringLiteral("A post to MYOB of this data file's entries") + who + QStringLiteral(" into ")
                            + folder
                            + QStringLiteral(" is under way there or was stopped before it finished.|It is that "
                                             "computer's to finish or undo. If it is not posting now, take the post "
                                             "over when Zarn asks, on the next post or when the \"Post to MYOB "
                                             "software\" window is opened again; nothing can be posted from this "
                                             "data file until then."),
                        Icon::Exclamation);
        else
            showMessage(kTitle,
                        QStringLiteral("A post to MYOB") + who + QStringLiteral(" from the data file ")
                            + (r.dataFile.isEmpty() ? QStringLiteral("(not named)") : r.dataFile)
                            + QStringLiteral(" into ") + folder
                            + QStringLiteral(" is under way there or was stopped before it finished.|It belongs to "
                                             "that data file: it is finished or undone when that data file's "
                                             "\"Post to MYOB software\" window is opened again, on any computer. "
                                             "Nothing can be posted into ")
                            + folder
                            + QStringLiteral(" until then; choose another export folder to post this data file's "
                                             "entries now."),
                        Icon::Exclamation);
        break;
    case MYOBRecovery::What::SetAside:
        showMessage(kTitle,
                    QStringLiteral("The record of a post to MYOB in ") + folder + QStringLiteral(" could not be read: ")
                        + r.error + QStringLiteral(".|It has been set aside as ") + r.aside
                        + QStringLiteral(" and the files in ") + folder
                        + QStringLiteral(" have been left as they are. If a post into that folder was stopped, check "
                                         "its files before MYOB imports them; entries they lack can be posted "
                                         "again."),
                    Icon::Exclamation);
        break;
    case MYOBRecovery::What::Unusable:
        showMessage(kTitle,
                    QStringLiteral("Zarn cannot use ") + QDir(folder).filePath(myobPostRecordName())
                        + QStringLiteral(", where it keeps the record of a post to MYOB into that folder: ") + r.error
                        + QStringLiteral(".|Zarn never makes it so, and leaves it as it is: remove or rename it (or "
                                         "have its owner do so), or choose another export folder. Nothing can be "
                                         "posted into ")
                        + folder + QStringLiteral(" until then; posts into another export folder go on."),
                    Icon::Exclamation);
        break;
    case MYOBRecovery::What::Failed:
        showMessage(kTitle,
                    QStringLiteral("Unable to deal with a post to MYOB that was stopped in ") + folder
                        + QStringLiteral(" : ") + r.error,
                    Icon::Exclamation);
        break;
    case MYOBRecovery::What::TakenOver:
        showMessage(kTitle,
                    QStringLiteral("A post to MYOB into ") + folder
                        + QStringLiteral(" that was stopped before it finished was taken over by ")
                        + (r.station.isEmpty() ? QStringLiteral("another computer") : r.station)
                        + QStringLiteral(" while it was being dealt with here, and is that computer's to finish or "
                                         "undo.|The files in ")
                        + folder + QStringLiteral(" have been left as that computer leaves them.")
                        + asidesText(folder, r.unchecked),
                    Icon::Exclamation);
        break;
    case MYOBRecovery::What::Nothing:
    case MYOBRecovery::What::Busy:
    case MYOBRecovery::What::Ended: break; // told when it ended
    }
}

// Deals with what a stopped post left in `folder` and, when `say`, tells
// the user; the data file's record of a post finished or undone there goes.
MYOBRecovery recoverFolder(ThreadContext& ctx, const QString& folder, const QString& station, Status* failure,
                           const PostToMYOBHooks& hooks, bool say = true, const MYOBFolderLock* held = nullptr)
{
    const Recovery recovery(ctx, station, failure, hooks);
    const MYOBRecovery r = held ? recoverMYOBPost(folder, station, recovery.judge, *held, recovery.hold)
                                : recoverMYOBPost(folder, station, recovery.judge, recovery.hold);
    sayStrays(r, folder);
    if (!*failure)
        return r;
    // Gone with the folder's record of the post's end; where the data file
    // is busy, both go at the next look, here or on any computer.
    if (r.what == MYOBRecovery::What::Finished || r.what == MYOBRecovery::What::Undone
        || r.what == MYOBRecovery::What::Ended)
        (void)dropClaim(ctx, r.id, folder);
    if (say)
        sayWhatBecameOf(ctx, r, folder);
    return r;
}

// A post of this station whose folder cannot be reached, or whose record
// there cannot be used (`why`), is let go once the user is told: posts into
// other folders go on, and it is finished or undone there once that folder
// can be used again.
Status letGo(ThreadContext& ctx, const PostClaim& c, const QString& why)
{
    const QString post =
        QStringLiteral("A post to MYOB of this data file's entries into ") + c.folder + QStringLiteral(" was stopped ");
    if (c.marked())
        showMessage(kTitle,
                    post + QStringLiteral("once its entries were remembered as posted, and ") + why
                        + QStringLiteral(".|Its entries stay posted. Its files are put in place there when the "
                                         "\"Post to MYOB software\" window is opened with that folder in reach "
                                         "again; until then do not let MYOB import from ")
                        + c.folder + QStringLiteral(". Posts into another export folder go on."),
                    Icon::Exclamation);
    else
        showMessage(kTitle,
                    post + QStringLiteral("before its entries were remembered as posted, and ") + why
                        + QStringLiteral(".|Its entries are offered again, to post into another export folder. The "
                                         "files of the post before it are put back there when the \"Post to MYOB "
                                         "software\" window is opened with that folder in reach again; until then "
                                         "do not let MYOB import from ")
                        + c.folder + u'.',
                    Icon::Exclamation);
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    if (Status s = runClaimStatement(ctx, R"(UPDATE "zMYOBPost" SET "Stage" = ?2 WHERE "PostId" = ?1)",
                                     {c.id, c.marked() ? QStringLiteral("released") : QStringLiteral("dropped")});
        !s)
        return s;
    return tx.commit();
}

// Deals with the posts this data file records as under way: another
// station's only when the user, asked, takes it over here; this station's
// (stopped: the folder's lock was free) by finishing or undoing it, or, where
// its folder cannot be reached or used, by letting it go. False, after saying
// why when `refuse`, while one is under way or cannot be dealt with;
// *declined is set when another station's post was left to it (the user
// kept it, or it was found under way when taken over), and *busy receives
// the folders of posts left for the data file was busy. A post whose
// folder says it is over is no post under way: it is let go unsaid.
bool settleClaims(ThreadContext& ctx, const QString& station, const PostToMYOBHooks& hooks, bool refuse,
                  bool* declined = nullptr, QStringList* busy = nullptr)
{
    std::vector<PostClaim> claims;
    if (Status s = readClaims(ctx, claims); !s) {
        showFileError(s);
        return false;
    }
    if (std::any_of(claims.begin(), claims.end(), endedThere)) {
        // Where the data file is busy now, they go at the next look.
        (void)ClearEndedPosts(ctx);
        if (Status s = readClaims(ctx, claims); !s) {
            showFileError(s);
            return false;
        }
    }
    bool settled = true;
    for (PostClaim c : claims) {
        if (endedThere(c))
            continue;
        if (c.letGo()) {
            // Told once: dealt with whenever its folder can be used again.
            if (QFileInfo(c.folder).isDir()) {
                Status failure;
                const MYOBRecovery r = recoverFolder(ctx, c.folder, station, &failure, hooks, false);
                if (!failure) {
                    showFileError(failure);
                    return false;
                }
                if (r.what == MYOBRecovery::What::Finished || r.what == MYOBRecovery::What::Undone
                    || r.what == MYOBRecovery::What::TakenOver)
                    sayWhatBecameOf(ctx, r, c.folder);
                else if (r.what != MYOBRecovery::What::Busy && r.what != MYOBRecovery::What::Unusable
                         && r.what != MYOBRecovery::What::Failed
                         && !(r.what == MYOBRecovery::What::Left && r.id == c.id))
                    (void)dropClaim(ctx, c.id, c.folder); // the folder holds no record of it any more
            }
            continue;
        }
        // Held from before the post is taken over until it is dealt with, so
        // that a post still holding its folder is never marked taken.
        MYOBFolderLock lock;
        if (c.station != station) {
            if (!askToTakeOver(c, refuse)) {
                if (declined)
                    *declined = true;
                settled = false;
                continue;
            }
            if (QFileInfo(c.folder).isDir()) {
                QString lockError;
                if (lock.lock(c.folder, &lockError) == MYOBFolderLock::Result::Busy) {
                    // Under way there after all: the user asked, so is told.
                    showMessage(kTitle, MYOBExportClass::busyText(c.folder, postingNow(ctx, c.folder)),
                                Icon::Exclamation);
                    if (declined)
                        *declined = true;
                    settled = false;
                    continue;
                }
            }
            if (Status s = takeOver(ctx, &c, station); !s) {
                showFileError(s);
                return false;
            }
            if (c.id.isEmpty())
                continue; // it finished meanwhile
        }
        if (!QFileInfo(c.folder).isDir()) {
            if (Status s = letGo(ctx, c, QStringLiteral("that folder cannot be reached now")); !s) {
                showFileError(s);
                return false;
            }
            continue;
        }
        Status failure;
        const MYOBRecovery r =
            recoverFolder(ctx, c.folder, station, &failure, hooks, false, lock.fd() >= 0 ? &lock : nullptr);
        lock.unlock();
        if (!failure) {
            showFileError(failure);
            return false;
        }
        if (r.what == MYOBRecovery::What::Busy) {
            if (refuse)
                showMessage(kTitle, MYOBExportClass::busyText(c.folder, postingNow(ctx, c.folder)), Icon::Exclamation);
            settled = false;
            continue;
        }
        if (r.what == MYOBRecovery::What::Failed && r.holdFailed) {
            // The data file busy: nothing wrong with the folder, so the post
            // is not let go but dealt with next time.
            sayWhatBecameOf(ctx, r, c.folder);
            if (busy)
                *busy << c.folder;
            settled = false;
            continue;
        }
        if (r.what == MYOBRecovery::What::Unusable || r.what == MYOBRecovery::What::Failed) {
            const QString why = r.what == MYOBRecovery::What::Unusable
                                    ? QStringLiteral("its record there, ")
                                          + QDir(c.folder).filePath(myobPostRecordName())
                                          + QStringLiteral(", cannot be used (") + r.error
                                          + QStringLiteral("): remove or rename it, or have its owner do so")
                                    : QString(QStringLiteral("it could not be dealt with there: ") + r.error);
            if (Status s = letGo(ctx, c, why); !s) {
                showFileError(s);
                return false;
            }
            continue;
        }
        sayWhatBecameOf(ctx, r, c.folder);
        if ((r.what == MYOBRecovery::What::Left && r.id == c.id) || r.what == MYOBRecovery::What::TakenOver) {
            // The post is another station's again: its record is that one's.
            settled = false;
            continue;
        }
        // The folder holds no record of it any more: it is over. A data file
        // too busy to say so now says so when the window opens next.
        if (Status s = dropClaim(ctx, c.id, c.folder); !s && s.code != Status::Code::Locked) {
            showFileError(s);
            return false;
        }
    }
    return settled;
}

// One run: the data read, the export object filled from it, and what is
// said at the end.
class PostingRun {
public:
    PostingRun(ThreadContext& ctx, const PostToMYOBRequest& rq, const PostToMYOBHooks& hooks)
        : m_ctx(ctx), m_rq(rq), m_hooks(hooks)
    {}

    PostToMYOBResult run();

private:
    void setKinds();
    // Queues every entry read, but those held back for their card.
    void queueAll();
    // True, counted, when an entry naming this card is held back: its name
    // meets another record's as MYOB reads the files.
    bool held(const QString& cardName);
    // Queues one entry; true when what stands for it reached the queues (or,
    // for a write-off, the report).
    bool ProcessJournalLink(const Journal& entry);
    bool QueueInvoiceEntry(const Journal& entry, const Invoice& invoice);
    bool QueueReceiptEntry(const Journal& entry, const Income& income);
    bool QueueWriteOff(const Income& income);
    bool QueueIncomeEntry(const Journal& entry, const Income& income);
    bool QueueExpenseEntry(const Journal& entry, const Expenditure& expense);
    bool QueueGeneralJournalEntry(const Journal& entry);
    void queueCustomer(const Contact& contact, int32_t jobCode);
    // The one line of an invoice without work items: what its journal entry
    // credits, the GST payable apart; nullopt (listed) when the entry does
    // not add up to the invoice.
    struct InvoiceLine {
        Decimal price{0, 2};
        Decimal gst{0, 2};
        QString accountName;
    };
    std::optional<InvoiceLine> invoiceLine(const Journal& entry, const Invoice& invoice);
    // False, with the record listed, when `code` makes a MYOB id longer than MYOB holds.
    bool fitsMYOB(const QString& record, const char* prefix, int32_t code);
    const Account* account(const Journal& entry, int32_t code);
    void notPosted(const QString& line) { m_notPosted << line; }
    QString summary() const;
    void sayWhatIsLeft();

    ThreadContext& m_ctx;
    const PostToMYOBRequest& m_rq;
    const PostToMYOBHooks& m_hooks;
    PostingData m_data;
    MYOBExportClass m_x;
    int32_t m_kinds = 0;
    int m_expensesToJournal = 0;
    int m_incomeToJournal = 0;
    std::vector<Journal> m_toMark;
    std::vector<WriteOffLine> m_writeOffs;
    QStringList m_notPosted;
    QStringList m_credits;
    // The cardKey of each name two records would share, their entries held
    // back; the pairs, and how many entries were held.
    QSet<QString> m_heldKeys;
    QStringList m_clashes;
    int m_heldEntries = 0;
};

void PostingRun::queueAll()
{
    m_x.FreeExportQueues();
    m_toMark.clear();
    m_writeOffs.clear();
    m_notPosted.clear();
    m_credits.clear();
    m_expensesToJournal = m_incomeToJournal = m_heldEntries = 0;
    if (m_kinds & MYOBKind::Accounts)
        for (const Account& a : m_data.chart)
            m_x.AddAccount(a.AccountType, a.AccountClass, a.AccountNumber, a.AccountName);
    for (const Journal& entry : m_data.entries)
        if (ProcessJournalLink(entry))
            m_toMark.push_back(entry);
}

bool PostingRun::held(const QString& cardName)
{
    if (m_heldKeys.isEmpty() || !m_heldKeys.contains(MYOBExportClass::cardKey(cardName)))
        return false;
    ++m_heldEntries;
    return true;
}

void PostingRun::setKinds()
{
    if (m_rq.Customers)
        m_kinds |= MYOBKind::Customers;
    if (m_rq.Invoices)
        m_kinds |= MYOBKind::Customers | MYOBKind::Invoices;
    if (m_rq.Receipts) {
        if (m_rq.Version == Decimal(5) || m_rq.Version == Decimal(11))
            showMessage(kTitle, QStringLiteral("MYOB Premier 5 and Account Plus 11 do not support the importing of "
                                               "receipts.|A receipt export file will not be generated"));
        else
            m_kinds |= MYOBKind::Customers | MYOBKind::Receipts;
    }
    if (m_rq.Expenses)
        m_kinds |= MYOBKind::Customers | MYOBKind::SpendMoney | MYOBKind::GeneralJournal | MYOBKind::Accounts;
    if (m_rq.Income)
        m_kinds |= MYOBKind::ReceiveMoney | MYOBKind::GeneralJournal | MYOBKind::Accounts;
    if (m_rq.GeneralJournal)
        m_kinds |= MYOBKind::GeneralJournal | MYOBKind::Accounts;
}

PostToMYOBResult PostingRun::run()
{
    PostToMYOBResult result;
    const int32_t today = m_rq.Today != 0 ? m_rq.Today : DateTime::today();
    const int32_t now = m_rq.Now != 0 ? m_rq.Now : DateTime::clockNow();
    setKinds();
    result.kinds = m_kinds;

    QString error;
    if (!ensureMyobExportFolder(m_rq.Folder, &error)) {
        showMessage(kTitle, QStringLiteral("Unable to create the folder ") + m_rq.Folder + QStringLiteral(" : ") + error
                                + QStringLiteral("|") + kNotUpdated);
        result.failed = true;
        return result;
    }

    m_x.VERSION = m_rq.Version;
    m_x.Init(0);
    m_x.afterStep = m_hooks.afterStep;

    // Everything is read and queued inside one read transaction; nothing is
    // written to the data file until the user says to remember the post.
    Status readStatus;
    const bool snapshot = WithReadSnapshot(m_ctx, [&] {
        readStatus = m_data.read(m_ctx, m_rq.JournalIds);
        if (!readStatus)
            return;
        queueAll();
    });
    if (!snapshot || !readStatus) {
        if (!readStatus)
            showFileError(readStatus);
        else
            showMessage(kTitle, kNotUpdated);
        m_x.Kill();
        result.failed = true;
        return result;
    }

    // Records MYOB would take for one customer: their entries are held back,
    // unposted, and everything else is queued again without them.
    if (const QStringList clashes = m_x.cardNameClashes(&m_heldKeys); !clashes.isEmpty()) {
        m_clashes = clashes;
        queueAll();
    }
    // None can be left; were one left, nothing is written.
    if (const QStringList clashes = m_x.cardNameClashes(); !clashes.isEmpty()) {
        showMessage(kTitle,
                    QStringLiteral("These records would reach MYOB under one card name (as MYOB reads the "
                                   "files: cut to 50 characters, spaces and letter case aside), so MYOB would take "
                                   "them for one customer:||")
                        + messageLines(clashes)
                        + QStringLiteral("||Rename one of each pair and post again. Nothing has been posted."),
                    Icon::Exclamation);
        m_x.Kill();
        result.failed = true;
        return result;
    }

    // The files go into the folder as one step with the mark: the question
    // is asked with them in place, and a No, or a mark that cannot be made,
    // puts the last post's files back.
    const QString station = m_rq.Station.isEmpty() ? thisStation() : m_rq.Station;
    MYOBPostFolder post;
    post.placed = [this](const QString& name) {
        if (m_hooks.afterStep)
            m_hooks.afterStep(u'+' + name);
    };
    post.beforeStep = m_hooks.beforeFolderStep;
    post.checked = m_hooks.afterFolderCheck;
    post.hold = [this, station, &post](const std::function<void()>& step, QString* text) {
        return holdPost(m_ctx, post.id(), station, step, text);
    };
    // Posts of this data file's entries stopped before are dealt with
    // first; one under way, here or on another station, refuses this one.
    if (!settleClaims(m_ctx, station, m_hooks, true)) {
        m_x.Kill();
        result.failed = true;
        return result;
    }
    MYOBRecovery recovered;
    Status judged;
    const Recovery recovery(m_ctx, station, &judged, m_hooks);
    post.recoveryHold = recovery.hold;
    std::vector<int32_t> posted;
    for (const Journal& j : m_toMark)
        posted.push_back(j.JournalId);
    const auto claim = [&](const QString& id, QString* refusal) {
        std::optional<PostClaim> other;
        if (Status s = claimPost(m_ctx, id, station, m_rq.Folder, posted, &other); !s) {
            *refusal = s.message;
            return false;
        }
        if (other)
            *refusal = other->station == station ? MYOBExportClass::busyText(other->folder, station)
                                                 : otherStationText(*other);
        return !other;
    };
    const MYOBPostFolder::Result begun =
        post.begin(m_rq.Folder, station, dataFileOf(m_ctx), recovery.judge, claim, &error, &recovered);
    if (!judged) {
        showFileError(judged);
        m_x.Kill();
        result.failed = true;
        return result;
    }
    // A post refused or failed once the data file recorded it has ended:
    // its record goes (with the folder's of its end, where the data file is
    // busy now, at the next look), unless another station took it over.
    if (begun != MYOBPostFolder::Result::Ready && !post.id().isEmpty() && !post.lost())
        (void)dropClaim(m_ctx, post.id(), m_rq.Folder);
    switch (begun) {
    case MYOBPostFolder::Result::Ready: break;
    case MYOBPostFolder::Result::Busy:
        showMessage(kTitle, MYOBExportClass::busyText(m_rq.Folder, postingNow(m_ctx, m_rq.Folder)), Icon::Exclamation);
        m_x.Kill();
        result.failed = true;
        return result;
    case MYOBPostFolder::Result::Left:
        sayWhatBecameOf(m_ctx, recovered, m_rq.Folder);
        m_x.Kill();
        result.failed = true;
        return result;
    case MYOBPostFolder::Result::Refused:
        showMessage(kTitle, error, Icon::Exclamation);
        m_x.Kill();
        result.failed = true;
        return result;
    case MYOBPostFolder::Result::Failed:
        if (recovered.what == MYOBRecovery::What::Unusable) {
            sayWhatBecameOf(m_ctx, recovered, m_rq.Folder);
            m_x.Kill();
            result.failed = true;
            return result;
        }
        showMessage(kTitle, QStringLiteral("Unable to open ") + m_rq.Folder + QStringLiteral(" : ") + error
                                + QStringLiteral("|") + kNotUpdated);
        m_x.Kill();
        result.failed = true;
        return result;
    }
    if (recovered.what == MYOBRecovery::What::Finished || recovered.what == MYOBRecovery::What::Undone
        || recovered.what == MYOBRecovery::What::Ended)
        (void)dropClaim(m_ctx, recovered.id, m_rq.Folder);
    sayStrays(recovered, m_rq.Folder);
    sayWhatBecameOf(m_ctx, recovered, m_rq.Folder);
    // What this post's undo could not tell apart, for the user to check.
    const auto sayUnchecked = [&] {
        if (!post.unchecked().empty())
            showMessage(kTitle,
                        QStringLiteral("The files of this post have been taken out of ") + m_rq.Folder
                            + QStringLiteral(" where Zarn could tell them apart. ")
                            + uncheckedText(m_rq.Folder, post.unchecked()),
                        Icon::Exclamation);
    };
    // The folder's post is over (kept or undone): so is the data file's
    // record of it. One another station took over is that station's to
    // undo: it is let go as it stands, and its user told.
    const auto withdraw = [&](bool sayLeft) {
        QString by;
        if (!post.lost() && !takenOver(m_ctx, post.id(), station, &by)) {
            QString ignored;
            post.undo(&ignored);
            if (!post.lost()) {
                // A post still partly in its folder keeps its record, so that
                // it is undone there when the window opens again.
                if (post.stillPlaced().isEmpty() && post.stillAside().isEmpty())
                    (void)dropClaim(m_ctx, post.id(), m_rq.Folder);
                if (sayLeft)
                    sayUnchecked();
                return false;
            }
        }
        post.release();
        sayTakenOver(m_ctx, m_rq.Folder, post.id(), station, post.lostTo().isEmpty() ? by : post.lostTo(),
                     post.unchecked());
        return true;
    };

    bool written = m_x.WriteFiles(post, m_kinds, 1) == Level::Done;
    if (written && !post.place(posted, today, &error)) {
        if (!post.lost()) {
            // What place() left to undo (its hidden files) goes first, so
            // that the words say what the folder holds.
            QString ignored;
            post.undo(&ignored);
        }
        if (!post.lost())
            showMessage(QString(), placeFailureText(m_rq.Folder, error, post));
        written = false;
    }
    if (m_hooks.filesWritten)
        m_hooks.filesWritten();
    if (written && m_hooks.afterStep)
        m_hooks.afterStep(QString());
    bool failed = !written;
    if (!written) {
        // What place() could not tell apart it has said.
        if (!withdraw(false))
            showMessage(kTitle, kNotUpdated);
    } else {
        if (ask(QStringLiteral("Post Complete"), summary(), Icon::Question, Button::Yes | Button::No, Button::Yes)
            != Button::Yes) {
            // Withdrawn: the folder holds the last post's files again.
            QString by;
            if (takenOver(m_ctx, post.id(), station, &by)) {
                post.release();
                sayTakenOver(m_ctx, m_rq.Folder, post.id(), station, by);
            } else if (!post.undo(&error)) {
                showMessage(kTitle, QStringLiteral("Unable to put the files of the last post back into ") + m_rq.Folder
                                        + QStringLiteral(" : ") + error
                                        + QStringLiteral("|They will be put back when the window opens again."));
            } else if (post.lost()) {
                sayTakenOver(m_ctx, m_rq.Folder, post.id(), station, post.lostTo(), post.unchecked());
            } else {
                (void)dropClaim(m_ctx, post.id(), m_rq.Folder);
                sayUnchecked();
            }
            m_x.Kill();
            return result;
        }
        const Status marked = MarkJournalExported(m_ctx, m_toMark, today, post.id());
        if (marked) {
            result.marked = int(m_toMark.size());
            if (m_hooks.afterStep)
                m_hooks.afterStep(QStringLiteral("marked"));
            // A post taken over meanwhile is the taker's to finish; where
            // the data file could not be read, its record of the marked post
            // stays, and the post is finished when the window opens again.
            if (post.keep())
                (void)dropClaim(m_ctx, post.id(), m_rq.Folder);
        } else {
            failed = true;
            // A post another station took over is told as such by withdraw().
            const bool taken = withdraw(true);
            if (!taken && (marked.code == Status::Code::Changed || marked.code == Status::Code::NotFound))
                showMessage(kTitle,
                            QStringLiteral("Another user posted or changed some of these entries while they were "
                                           "being posted.||The database has NOT been updated. Please post again."),
                            Icon::Exclamation);
            else if (!taken)
                showMessage(kTitle, kNotUpdated);
        }
        if (!failed
            && ask(kTitle, QStringLiteral("Do you want to email these files to your accountant?"), Icon::Question,
                   Button::Yes | Button::No, Button::Yes)
                   == Button::Yes) {
            QStringList attachments;
            const std::pair<int32_t, const char*> files[] = {{MYOBKind::SpendMoney, "SPENDMONEY.TXT"},
                                                             {MYOBKind::ReceiveMoney, "RECEIVEMONEY.TXT"},
                                                             {MYOBKind::Receipts, "RECEIVEPAY.TXT"},
                                                             {MYOBKind::Invoices, "TBSALE.TXT"},
                                                             {MYOBKind::Customers, "CUSTCARD.TXT"},
                                                             {MYOBKind::GeneralJournal, "GENERAL.TXT"},
                                                             {MYOBKind::Accounts, "ACCOUNT.TXT"}};
            for (const auto& [kind, name] : files)
                if ((m_kinds & kind) && m_x.CountExportEntries(kind) > 0)
                    attachments << m_rq.Folder + QLatin1Char('/') + QLatin1String(name);
            const QString barrister = clipped(m_data.sys.BARRISTERSNAME);
            SendMapiEmailFiles(QString(), QStringLiteral("MYOB import files for ") + barrister,
                               QStringLiteral("Attached are the MYOB import files for ") + barrister
                                   + QStringLiteral(".\r\nThey have been exported in the format appropriate for ")
                                   + m_rq.FormatName,
                               attachments);
        }
    }
    m_x.Kill();
    result.failed = failed;
    if (failed)
        return result;

    if (m_expensesToJournal > 0)
        showMessage(kTitle, QStringLiteral("There were ") + QString::number(m_expensesToJournal)
                                + QStringLiteral(" Expenses that were not paid for from a bank account so they have "
                                                 "been posted to the General Journal.|You will need to import the "
                                                 "General Journal in order for these expenses to be imported into "
                                                 "MYOB"));
    if (m_incomeToJournal > 0)
        showMessage(kTitle, QStringLiteral("There were ") + QString::number(m_incomeToJournal)
                                + QStringLiteral(" Income Items that were not deposited into a bank account so they "
                                                 "have been posted to the General Journal.|You will need to import "
                                                 "the General Journal in order for these income items to be "
                                                 "imported into MYOB"));
    sayWhatIsLeft();
    result.writeOffs = m_writeOffs;
    if ((m_kinds & MYOBKind::Receipts) && !m_writeOffs.empty()) {
        showMessage(kTitle, QStringLiteral("There were ") + QString::number(m_writeOffs.size())
                                + QStringLiteral(" Write Offs that need to be manually entered into MYOB.|The "
                                                 "following report will show you the details.||You should print "
                                                 "this report now, because you will use it later.||See the Dealing "
                                                 "with Write Offs section of the Post to MYOB software Manual"));
        if (m_hooks.previewWriteOffs)
            m_hooks.previewWriteOffs(layoutWriteOffs(firmLines(m_data.sys, today, now), m_writeOffs));
    }
    return result;
}

QString PostingRun::summary() const
{
    QString text = QStringLiteral("The system has posted the following files into the ") + clipped(m_rq.Folder)
                   + QStringLiteral(" folder.|");
    const std::pair<int32_t, const char*> kinds[] = {{MYOBKind::SpendMoney, " Expenses into SPENDMONEY.TXT"},
                                                     {MYOBKind::ReceiveMoney, " Income into RECEIVEMONEY.TXT"},
                                                     {MYOBKind::Receipts, " Receipts into RECEIVEPAY.TXT"},
                                                     {MYOBKind::Invoices, " Invoices into TBSALE.TXT"},
                                                     {MYOBKind::Customers, " Customers into CUSTCARD.TXT"},
                                                     {MYOBKind::GeneralJournal,
                                                      " General Journal Entries into GENERAL.TXT"},
                                                     {MYOBKind::Accounts, " Accounts into ACCOUNT.TXT"}};
    for (const auto& [kind, words] : kinds)
        if ((m_kinds & kind) && m_x.CountExportEntries(kind) > 0)
            text += QLatin1Char('|') + QString::number(m_x.CountExportEntries(kind)) + QLatin1String(words);
    if (const int lost = m_x.unrepresentableCount(); lost > 0)
        text += QLatin1Char('|') + QString::number(lost)
                + QStringLiteral(" characters were written as question marks (MYOB cannot read them).");
    return text + QStringLiteral("||Do you want to update the database to remember what has been Posted?");
}

// The entries left unposted, and the credits for entry by hand, each in one message.
void PostingRun::sayWhatIsLeft()
{
    if (!m_clashes.isEmpty())
        showMessageWithList(kTitle,
                            QString::number(m_heldEntries)
                                + QStringLiteral(
                                    " entries were not posted and will be offered again next time: they name records "
                                    "that would reach MYOB under one card name (as MYOB reads the files: cut to 50 "
                                    "characters, spaces and letter case aside), so MYOB would take them for one "
                                    "customer. Everything else has been posted.|Rename one of each of these ")
                                + QString::number(m_clashes.size())
                                + QStringLiteral(" pairs, listed whole under Show Details, and post again:||")
                                + m_clashes.mid(0, 5).join(u'|')
                                + (m_clashes.size() > 5 ? QStringLiteral("|... and %1 more").arg(m_clashes.size() - 5)
                                                        : QString()),
                            m_clashes);
    if (!m_notPosted.isEmpty())
        showMessage(kTitle,
                    QStringLiteral("These entries were not posted and will be offered again next time:||")
                        + messageLines(m_notPosted),
                    Icon::Exclamation);
    if (!m_credits.isEmpty())
        showMessage(kTitle,
                    QStringLiteral("There were ") + QString::number(m_credits.size())
                        + QStringLiteral(" credits kept from receipts that were not posted into RECEIVEPAY.TXT.|They "
                                         "need to be manually entered into MYOB:||")
                        + messageLines(m_credits),
                    Icon::Exclamation);
}

bool PostingRun::ProcessJournalLink(const Journal& entry)
{
    const int32_t id = entry.JournalId;
    const auto missing = [&](const char* what) {
        notPosted(QStringLiteral("Could not find %1 for journal id %2").arg(QLatin1String(what)).arg(id));
        return false;
    };
    const auto notChosen = [&](const QString& what) {
        notPosted(what + QStringLiteral(" (journal id ") + QString::number(id)
                  + QStringLiteral(") was not posted: its file is not being written"));
        return false;
    };
    switch (entry.LinkType) {
    case 0: return false;
    case 1: {
        const Invoice* v = find(m_data.invoices, entry.LINKCODE);
        if (!v)
            return missing("Invoice");
        if (!(m_kinds & MYOBKind::Invoices))
            return notChosen(QStringLiteral("Invoice # ") + eightDigits(entry.LINKCODE));
        return QueueInvoiceEntry(entry, *v);
    }
    case 2: {
        const Income* i = find(m_data.incomes, entry.LINKCODE);
        if (!i)
            return missing("Receipt");
        const bool writeOff = i->IncomeClass == QLatin1String("Write Off");
        if (!(m_kinds & MYOBKind::Receipts))
            return notChosen((writeOff ? QStringLiteral("Write Off # ") : QStringLiteral("Receipt # "))
                             + eightDigits(i->IncomeCode));
        return writeOff ? QueueWriteOff(*i) : QueueReceiptEntry(entry, *i);
    }
    case 3:
    case 5: {
        const Expenditure* e = find(m_data.expenditures, entry.LINKCODE);
        if (!e)
            return missing("Expenditure");
        if (!m_rq.Expenses)
            return notChosen(QStringLiteral("Expense ") + eightDigits(e->EXPENDITURECODE));
        return QueueExpenseEntry(entry, *e);
    }
    case 4: {
        const Income* i = find(m_data.incomes, entry.LINKCODE);
        if (!i)
            return missing("Income");
        if (!m_rq.Income)
            return notChosen(QStringLiteral("Income ") + eightDigits(i->IncomeCode));
        return QueueIncomeEntry(entry, *i);
    }
    case 6:
    case 7:
        if (!m_rq.GeneralJournal)
            return notChosen(QStringLiteral("General journal entry ") + QString::number(id));
        return QueueGeneralJournalEntry(entry);
    default: notPosted(QStringLiteral("Unknown Link Type %1 : %2").arg(entry.LinkType).arg(id)); return false;
    }
}

const Account* PostingRun::account(const Journal& entry, int32_t code)
{
    if (const Account* const* a = find(m_data.accounts, code))
        return *a;
    notPosted(QStringLiteral("Journal id ") + QString::number(entry.JournalId)
              + QStringLiteral(" : Couldnt locate account for account no : ") + QString::number(code));
    return nullptr;
}

void PostingRun::queueCustomer(const Contact& c, int32_t jobCode)
{
    const Person* p = find(m_data.primaryPeople, jobCode);
    const Person none;
    const Person& person = p ? *p : none;
    m_x.AddCustomer(c.ContactCode, c.ContactName, c.Address1, c.Address2, c.Suburb, c.State, c.Postcode, c.Phone,
                    person.Phone, person.Fax, c.Fax, c.Email, person.ContactName, person.Salutation, c.PostalAddress1,
                    c.PostalAddress2, c.POSTALSUBURB, c.PostalState, c.PostalPostcode);
}

bool PostingRun::QueueInvoiceEntry(const Journal& entry, const Invoice& v)
{
    const QString number = eightDigits(v.InvoiceCode);
    const Matter* m = find(m_data.matters, v.JobCode);
    if (!m) {
        notPosted(QStringLiteral("Invoice # ") + number + QStringLiteral(" : ") + QString::number(kRecordNotFound)
                  + QStringLiteral(" : ") + QString::number(v.JobCode)
                  + QStringLiteral(" is not attached to a matter. It will not be exported"));
        return false;
    }
    const Contact* c = find(m_data.contacts, m->FirmCode);
    if (!c) {
        notPosted(QStringLiteral("Invoice # ") + number
                  + QStringLiteral("is attached to a matter that does not have an Instructing Solicitor/Direct Brief "
                                   "attached to it. It will not be exported"));
        return false;
    }
    if (held(c->ContactName))
        return false;
    if (!fitsMYOB(QStringLiteral("Invoice # ") + number, "SM", v.InvoiceCode))
        return false;
    const std::vector<WorkItems>* items = find(m_data.workItems, v.InvoiceCode);
    std::optional<InvoiceLine> whole;
    if (!items) {
        whole = invoiceLine(entry, v);
        if (!whole)
            return false;
    }
    m_x.AddInvoice(v.InvoiceCode, v.InvoiceDate, v.DueDate, 1, 1, 1, v.InvoiceTotal + v.GST, QStringLiteral("Net 30"),
                   QStringLiteral("Accounts Receivable"), c->ContactName, QString(), QString(),
                   QStringLiteral("Zarn Invoice #") + number + QLatin1Char(' ') + clipped(v.Comment), c->ContactName);
    if (m_kinds & MYOBKind::Customers)
        queueCustomer(*c, m->JobCode);
    if (whole)
        m_x.AddInvoiceItem(v.InvoiceCode, v.InvoiceDate, 1, whole->gst, Decimal(1), whole->price, whole->accountName,
                           v.Comment, QStringLiteral("Consultancy"), QStringLiteral("GST"), QStringLiteral("10.0%"));
    if (items)
        for (const WorkItems& w : *items) {
            QString text = w.AdditionalText;
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            text.replace(QLatin1Char('\r'), QLatin1Char(' '));
            // Every item that is not a disbursement, interest included, is consultancy.
            const bool disbursement = w.ItemType == 2;
            m_x.AddInvoiceItem(w.InvoiceCode, w.ItemDate, 1, w.GSTCHARGED, disbursement ? Decimal(0, 2) : w.Quantity,
                               w.PRICECHARGED, QStringLiteral("Sales"), text,
                               disbursement ? QStringLiteral("Matter Expense") : QStringLiteral("Consultancy"),
                               QStringLiteral("GST"), QStringLiteral("10.0%"));
        }
    return true;
}

bool PostingRun::fitsMYOB(const QString& record, const char* prefix, int32_t code)
{
    if (MYOBExportClass::fitsMYOBId(code))
        return true;
    notPosted(record + QStringLiteral(" : its MYOB number ") + QLatin1String(prefix) + QString::number(code)
              + QStringLiteral(" is longer than the eight characters MYOB keeps (") + QLatin1String(prefix)
              + QStringLiteral(" and six digits), so MYOB would take it for another. It will not be posted"));
    return false;
}

std::optional<PostingRun::InvoiceLine> PostingRun::invoiceLine(const Journal& entry, const Invoice& v)
{
    const auto refuse = [&](const QString& why) {
        notPosted(QStringLiteral("Invoice # ") + eightDigits(v.InvoiceCode) + QStringLiteral(" has no work items and ")
                  + why + QStringLiteral(". It will not be posted"));
        return std::nullopt;
    };
    const std::vector<JournalItem>* lines = find(m_data.journalItems, entry.JournalId);
    if (!lines || lines->empty())
        return refuse(QStringLiteral("its journal entry has no lines"));
    InvoiceLine line;
    Decimal largest(0, 2);
    for (const JournalItem& l : *lines) {
        // Credits are the invoice's income and GST; debits take them back.
        const bool credit = l.DebitCredit.trimmed() == QLatin1String("CR");
        const Decimal amount = credit ? l.Amount : -l.Amount;
        if (l.AccountCode == m_data.sys.GSTPAYABLEACCOUNT) {
            line.gst = (line.gst + amount).rounded(2);
            continue;
        }
        if (l.AccountCode == m_data.sys.RECEIVABLESACCOUNT)
            continue;
        const Account* a = account(entry, l.AccountCode);
        if (!a)
            return std::nullopt;
        line.price = (line.price + amount).rounded(2);
        if (credit && l.Amount > largest) {
            largest = l.Amount;
            line.accountName = a->AccountName;
        }
    }
    if (line.price != v.InvoiceTotal || line.gst != v.GST)
        return refuse(QStringLiteral("its journal entry credits ") + Picture(u"@n$-17.2").format(line.price).trimmed()
                      + QStringLiteral(" and GST ") + Picture(u"@n$-17.2").format(line.gst).trimmed()
                      + QStringLiteral(" where the invoice is for ")
                      + Picture(u"@n$-17.2").format(v.InvoiceTotal).trimmed() + QStringLiteral(" and GST ")
                      + Picture(u"@n$-17.2").format(v.GST).trimmed());
    return line;
}

bool PostingRun::QueueReceiptEntry(const Journal& entry, const Income& i)
{
    const QString number = eightDigits(i.IncomeCode);
    const Contact* c = find(m_data.contacts, i.FirmCode);
    if (!c) {
        notPosted(QStringLiteral("Receipt # ") + number
                  + QStringLiteral("is attached to a matter that does not have a contact attached to it. It will not "
                                   "be posted"));
        return false;
    }
    if (held(c->ContactName))
        return false;
    if (!fitsMYOB(QStringLiteral("Receipt # ") + number, "SR", i.IncomeCode))
        return false;
    const std::vector<ReceiptAllocation>* rows = find(m_data.allocations, i.IncomeCode);
    if (rows)
        for (const ReceiptAllocation& a : *rows)
            if (a.InvoiceCode != 0
                && !fitsMYOB(QStringLiteral("Receipt # ") + number + QStringLiteral(" pays Invoice # ")
                                 + eightDigits(a.InvoiceCode),
                             "SM", a.InvoiceCode))
                return false;
    const Account* bank = account(entry, i.BankAccountCode);
    if (!bank)
        return false;
    m_x.AddReceipt(i.IncomeCode, i.IncomeDate, c->ContactName,
                   QStringLiteral("ZARN Receipt #") + number + QLatin1Char(' ') + i.Note, i.IncomeType,
                   bank->AccountClass, bank->AccountNumber, bank->AccountName);
    if (m_kinds & MYOBKind::Customers)
        queueCustomer(*c, m_data.receiptMatter(i.IncomeCode));
    if (rows)
        for (const ReceiptAllocation& a : *rows) {
            // A credit pays no invoice: MYOB takes it by hand.
            if (a.InvoiceCode == 0) {
                m_credits << QStringLiteral("Receipt # ") + number + QStringLiteral(" of ")
                                 + Picture(u"@d17").format(int64_t(i.IncomeDate)).trimmed() + QStringLiteral(" : ")
                                 + Picture(u"@n$-17.2").format(a.Amount).trimmed() + QStringLiteral(" kept for ")
                                 + clipped(c->ContactName);
                continue;
            }
            const Invoice* v = find(m_data.invoices, a.InvoiceCode);
            m_x.AddReceiptItem(i.IncomeCode, a.InvoiceCode, v ? v->InvoiceDate : 0, a.Amount);
        }
    return true;
}

bool PostingRun::QueueWriteOff(const Income& i)
{
    WriteOffLine line;
    line.IncomeDate = i.IncomeDate;
    line.Amount = i.Amount;
    if (const Contact* c = find(m_data.contacts, i.FirmCode))
        line.ContactName = c->ContactName;
    if (const ReceiptAllocation* a = m_data.firstAllocation(i.IncomeCode))
        line.InvoiceCode = a->InvoiceCode;
    if (const Matter* m = find(m_data.matters, m_data.receiptMatter(i.IncomeCode)))
        line.ShortName = m->ShortName;
    m_writeOffs.push_back(std::move(line));
    return true;
}

bool PostingRun::QueueIncomeEntry(const Journal& entry, const Income& i)
{
    const Account* bank = account(entry, i.BankAccountCode);
    if (!bank)
        return false;
    const Account* to = account(entry, i.IncomeAccountCode);
    if (!to)
        return false;
    const int32_t id = entry.JournalId;
    if (!fitsMYOB(QStringLiteral("Income ") + eightDigits(i.IncomeCode), bank->AccountType == 3 ? "SI" : "SG", id))
        return false;
    if (bank->AccountType == 3 && !i.Payee.trimmed().isEmpty() && held(i.Payee))
        return false;
    if (bank->AccountType == 3) {
        m_x.AddIncome(id, i.IncomeDate, i.Payee, QStringLiteral("ZARN Income;") + clipped(i.Note), i.GST, i.Amount);
        if (!i.Payee.trimmed().isEmpty())
            m_x.AddCustomer(0, i.Payee, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
        m_x.AddIncomeItem(id, 1, i.GST, i.Amount, bank->AccountClass, bank->AccountNumber, bank->AccountName);
        m_x.AddIncomeItem(id, 0, i.GST, i.Amount, to->AccountClass, to->AccountNumber, to->AccountName);
        return true;
    }
    ++m_incomeToJournal;
    m_x.AddGeneralJournal(id, entry.Date, i.Note, QStringLiteral("P"));
    m_x.AddGeneralJournalItem(id, 1, i.GST, i.Amount, bank->AccountClass, bank->AccountNumber);
    m_x.AddGeneralJournalItem(id, 0, i.GST, i.Amount, to->AccountClass, to->AccountNumber);
    return true;
}

bool PostingRun::QueueExpenseEntry(const Journal& entry, const Expenditure& e)
{
    const Account* bank = account(entry, e.BankAccountCode);
    if (!bank)
        return false;
    const Account* to = account(entry, e.ExpenseAccountCode);
    if (!to)
        return false;
    const int32_t id = entry.JournalId;
    const QString record = QStringLiteral("Expense ") + eightDigits(e.EXPENDITURECODE);
    if (bank->AccountType != 3 || e.ChequeNo <= 0) {
        if (!fitsMYOB(record, bank->AccountType == 3 ? "SX" : "SG", id))
            return false;
    } else if (e.ChequeNo > MYOBExportClass::MaxChequeNo) {
        notPosted(record + QStringLiteral(" : its cheque number ") + QString::number(e.ChequeNo)
                  + QStringLiteral(" is longer than the eight digits MYOB keeps. It will not be posted"));
        return false;
    }
    if (bank->AccountType == 3 && !e.Payee.trimmed().isEmpty() && held(e.Payee))
        return false;
    if (bank->AccountType == 3) {
        m_x.AddExpense(id, e.ChequeNo, e.Date, e.Payee, QStringLiteral("ZARN Expense;") + e.Note, e.GST, e.Amount);
        if (!e.Payee.trimmed().isEmpty())
            m_x.AddCustomer(0, e.Payee, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
        m_x.AddExpenseItem(id, 1, e.GST, e.Amount, bank->AccountClass, bank->AccountNumber, bank->AccountName);
        m_x.AddExpenseItem(id, 0, e.GST, e.Amount, to->AccountClass, to->AccountNumber, to->AccountName);
        return true;
    }
    // Paid from an account that is not a bank account: the expense is
    // debited and the account it was paid from credited, as in the ledger.
    ++m_expensesToJournal;
    m_x.AddGeneralJournal(id, entry.Date, e.Note, QStringLiteral("P"));
    m_x.AddGeneralJournalItem(id, 1, e.GST, e.Amount, to->AccountClass, to->AccountNumber);
    m_x.AddGeneralJournalItem(id, 0, e.GST, e.Amount, bank->AccountClass, bank->AccountNumber);
    return true;
}

bool PostingRun::QueueGeneralJournalEntry(const Journal& entry)
{
    static const std::vector<JournalItem> kNone;
    const std::vector<JournalItem>* found = find(m_data.journalItems, entry.JournalId);
    const std::vector<JournalItem>& items = found ? *found : kNone;
    // An entry with a line whose account is gone would not balance: it waits.
    if (!fitsMYOB(QStringLiteral("General journal entry ") + QString::number(entry.JournalId), "SG", entry.JournalId))
        return false;
    std::vector<const Account*> accounts;
    for (const JournalItem& l : items) {
        const Account* a = account(entry, l.AccountCode);
        if (!a)
            return false;
        accounts.push_back(a);
    }
    m_x.AddGeneralJournal(entry.JournalId, entry.Date, entry.Description, QString());
    for (std::size_t n = 0; n < items.size(); ++n)
        m_x.AddGeneralJournalItem(entry.JournalId, items[n].DebitCredit.trimmed() == QLatin1String("DR") ? 1 : 0,
                                  Decimal(0, 2), items[n].Amount, accounts[n]->AccountClass,
                                  accounts[n]->AccountNumber);
    return true;
}

} // namespace

PostToMYOBResult PostToMYOB(ThreadContext& ctx, const PostToMYOBRequest& request, const PostToMYOBHooks& hooks)
{
    PostingRun run(ctx, request, hooks);
    return run.run();
}

void RecoverStoppedPost(ThreadContext& ctx, const QString& folder, const PostToMYOBHooks& hooks)
{
    const QString station = thisStation();
    bool declined = false;
    QStringList busy;
    settleClaims(ctx, station, hooks, false, &declined, &busy);
    // Another station's post kept: the folder's, if that one, stays as it
    // is; one the data file was too busy to deal with is not tried twice.
    if (declined || busy.contains(folder))
        return;
    Status failure;
    recoverFolder(ctx, folder, station, &failure, hooks);
    if (!failure) {
        showFileError(failure);
        return;
    }
    clearStaleEnds(ctx, folder);
}

Status EntriesBeingPosted(ThreadContext& ctx, const QString& station, std::set<int32_t>& out, bool* ended)
{
    out.clear();
    if (ended)
        *ended = false;
    std::vector<PostClaim> claims;
    if (Status s = readClaims(ctx, claims); !s)
        return s;
    for (const PostClaim& c : claims) {
        if (c.letGo())
            continue;
        if (endedThere(c)) {
            if (ended)
                *ended = true;
            continue;
        }
        if (c.station != station)
            out.insert(c.entries.begin(), c.entries.end());
    }
    return Status::ok();
}

Status ClearEndedPosts(ThreadContext& ctx)
{
    std::vector<PostClaim> claims;
    if (Status s = readClaims(ctx, claims); !s)
        return s;
    if (std::none_of(claims.begin(), claims.end(), endedThere))
        return Status::ok();
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    if (Status s = readClaims(ctx, claims); !s)
        return s;
    std::vector<PostClaim> ended;
    if (Status s = dropEnded(ctx, claims, &ended); !s)
        return s;
    Status s = tx.commit();
    if (s)
        dropEnds(ended);
    return s;
}

Status MarkJournalExported(ThreadContext& ctx, const std::vector<Journal>& asRead, int32_t today, const QString& post)
{
    WriteTransaction tx(ctx);
    if (!tx)
        return tx.status();
    if (!post.isEmpty()) {
        // The post's record says its marks are made, in their transaction.
        int changed = 0;
        if (Status s = runClaimStatement(
                ctx, R"(UPDATE "zMYOBPost" SET "Stage" = 'marked' WHERE "PostId" = ?1 AND "Stage" = 'posting')", {post},
                &changed);
            !s)
            return s;
        if (changed != 1)
            return Status::fail(Status::Code::Changed, kTitle,
                                QStringLiteral("The post is no longer recorded in the data file as under way."));
    }
    auto& journals = ctx.file<Journal>();
    for (const Journal& read : asRead) {
        Journal marked = read;
        marked.ExportedDate = today;
        if (Status s = journals.update(read, marked); !s)
            return s;
    }
    tx.notice(QStringLiteral("Journal"));
    return tx.commit();
}

} // namespace zarn
