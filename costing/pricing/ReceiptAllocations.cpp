/*
 * Builds the text of how receipts were allocated. An invoice allocation shows as an invoice number
 * and amount under its matter's short name, and a credit shows with the matter or solicitor that
 * holds it. ReceiptAllocations serves one receipt: it fetches invoices, matters and holders one by
 * one and shows any read failure itself. ReceiptAllocationTexts serves many receipts from one
 * joined read that also brings each credit's holder, and it answers its failure. Both fill Row
 * values for allocationText, which sorts and formats them and clips the result to 1000 characters.
 */
#include "costing/pricing/ReceiptAllocations.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dictionary/JoinedRead.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

constexpr int kMaxLength = 1000;

// One allocation with what its text needs; sortName, the case-folded shortName, is the first sort
// key.
struct Row {
    ReceiptAllocation allocation;
    QString shortName; // of the invoice's matter; blank for a credit
    QString sortName;
    // A credit's matter or solicitor, when read beforehand (holderRead), and whether it was found.
    bool holderRead = false;
    bool holderFound = false;
    QString holder;
};

// Drops trailing whitespace only; leading blanks stay.
QString clipped(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Nothing for text that is no integer, and ReceiptAllocations then answers empty text.
std::optional<int32_t> receiptNumber(const QString& text)
{
    bool ok = false;
    const int32_t n = QStringView(text).trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(n) : std::nullopt;
}

// Nothing when the credit's holder could not be read.
std::optional<QString> creditText(ThreadContext& ctx, const ReceiptAllocation& a, const QString& amount, Status& read)
{
    // A matter code is checked before a solicitor code, so an allocation with both shows as a
    // matter credit.
    if (a.JobCode > 0) {
        std::optional<Matter> m;
        // A failed read is kept in `read` for the caller. A read that finds no record is no
        // failure and gives the "Unknown" text.
        if (read = ctx.file<Matter>().fetch(m, Matter::CodeKey, {a.JobCode}); !read)
            return std::nullopt;
        if (m)
            return QStringLiteral(" Matter : ") + clipped(m->ShortName) + QStringLiteral(" : ") + amount;
        return QStringLiteral(" Unknown Matter : ") + amount;
    }
    if (a.FirmCode > 0) {
        std::optional<Contact> c;
        if (read = ctx.file<Contact>().fetch(c, Contact::CodeKey, {a.FirmCode}); !read)
            return std::nullopt;
        if (c)
            return QStringLiteral(" Solicitor : ") + clipped(c->ContactName) + QStringLiteral(" : ") + amount;
        return QStringLiteral(" Unknown Solicitor : ") + amount;
    }
    return QStringLiteral(" Unknown : ") + amount;
}

// The same text from a holder read beforehand.
std::optional<QString> creditText(const ReceiptAllocation& a, bool found, const QString& holder, const QString& amount)
{
    // Checks in the same order as the fetching version, so both paths give the same text for the
    // same rows.
    if (a.JobCode > 0)
        return found ? QString(QStringLiteral(" Matter : ") + holder + QStringLiteral(" : ") + amount)
                     : QString(QStringLiteral(" Unknown Matter : ") + amount);
    if (a.FirmCode > 0)
        return found ? QString(QStringLiteral(" Solicitor : ") + holder + QStringLiteral(" : ") + amount)
                     : QString(QStringLiteral(" Unknown Solicitor : ") + amount);
    return QStringLiteral(" Unknown : ") + amount;
}

// The text of one receipt's allocations; empty with `read` failed when a
// credit's holder, not read beforehand, could not be read.
QString allocationText(ThreadContext& ctx, std::vector<Row>& rows, const PictureContext& pictures, Status& read)
{
    // Credits, and invoices whose matter is missing, have a blank name, so they sort first.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.sortName != b.sortName)
            return a.sortName < b.sortName;
        if (a.allocation.InvoiceCode != b.allocation.InvoiceCode)
            return a.allocation.InvoiceCode < b.allocation.InvoiceCode;
        return a.allocation.AllocationCode < b.allocation.AllocationCode;
    });

    const Picture money(u"@n$-17.2");
    const Picture number8(u"@n08");
    const Picture number6(u"@n06");
    QString text;
    QString lastName;
    for (const Row& r : rows) {
        const ReceiptAllocation& a = r.allocation;
        // lastName starts empty, so rows with a blank name get no " Matter : " heading. Each later
        // name is written once for its run of rows.
        if (r.shortName != lastName) {
            text += QStringLiteral(" Matter : ") + r.shortName;
            lastName = r.shortName;
        }
        const QString amount = money.format(a.Amount, pictures).trimmed();
        if (a.InvoiceCode > 0) {
            // Codes past 999999 take the eight-digit picture, the rest the six-digit one.
            const Picture& number = a.InvoiceCode > 999999 ? number8 : number6;
            text += QStringLiteral(" Inv# ") + number.format(int64_t(a.InvoiceCode), pictures) + u':' + amount;
        } else {
            const std::optional<QString> credit =
                r.holderRead ? creditText(a, r.holderFound, r.holder, amount) : creditText(ctx, a, amount, read);
            // A failed holder read drops the whole receipt's text, not just this row.
            if (!credit)
                return {};
            text += QStringLiteral(" CREDIT : ") + *credit;
        }
    }
    return text.left(kMaxLength);
}

} // namespace

QString ReceiptAllocations(ThreadContext& ctx, const QString& receiptCode, const PictureContext& pictures)
{
    const std::optional<int32_t> receipt = receiptNumber(receiptCode);
    if (!receipt)
        return {};

    std::vector<Row> rows;
    std::vector<ReceiptAllocation> allocations;
    // Reads every allocation of the receipt; a failure is shown here and the answer is empty text.
    if (Status s = ctx.file<ReceiptAllocation>().read(allocations, ReceiptAllocation::ReceiptAllocationKey, {*receipt});
        !s) {
        showFileError(s);
        return {};
    }
    for (const ReceiptAllocation& a : allocations) {
        Row r;
        r.allocation = a;
        std::optional<Invoice> inv;
        std::optional<Matter> m;
        Status s =
            a.InvoiceCode > 0 ? ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {a.InvoiceCode}) : Status::ok();
        if (s && inv)
            s = ctx.file<Matter>().fetch(m, Matter::CodeKey, {inv->JobCode});
        if (!s) {
            showFileError(s);
            return {};
        }
        if (m)
            r.shortName = clipped(m->ShortName);
        r.sortName = r.shortName.toCaseFolded();
        rows.push_back(std::move(r));
    }
    Status read;
    // No holder was read beforehand here, so allocationText fetches each credit's holder and
    // reports a failed fetch through `read`.
    QString text = allocationText(ctx, rows, pictures, read);
    if (!read)
        showFileError(read);
    return text;
}

Status ReceiptAllocationTexts(ThreadContext& ctx, const std::vector<int32_t>& receipts, const PictureContext& pictures,
                              QHash<int32_t, QString>& texts)
{
    texts.clear();
    if (receipts.empty())
        return Status::ok();
    // One read for every receipt: each allocation with its invoice's matter,
    // and a credit with the matter or solicitor holding it (null when none is
    // found, as the fetches one by one would answer).
    JoinedRead q(ctx, uR"(SELECT {a.ReceiptCode}, {a.AllocationCode}, {a.InvoiceCode}, {a.JobCode}, {a.FirmCode},
            {a.Amount}, {m.ShortName}, {cm.JobCode} IS NOT NULL, {cm.ShortName}, {cf.ContactCode} IS NOT NULL,
            {cf.ContactName}
        FROM {ReceiptAllocation a}
        LEFT JOIN {Invoice v} ON {a.InvoiceCode} > 0 AND {v.InvoiceCode} = {a.InvoiceCode}
        LEFT JOIN {Matter m} ON {m.JobCode} = {v.JobCode}
        LEFT JOIN {Matter cm} ON {a.InvoiceCode} <= 0 AND {a.JobCode} > 0 AND {cm.JobCode} = {a.JobCode}
        LEFT JOIN {Contact cf} ON {a.InvoiceCode} <= 0 AND {a.JobCode} <= 0 AND {a.FirmCode} > 0
            AND {cf.ContactCode} = {a.FirmCode}
        WHERE {a.ReceiptCode} IN (SELECT value FROM json_each(?1))
        ORDER BY {a.ReceiptCode}, {a.AllocationCode})");
    // The receipt codes as a JSON array for json_each: 12 and 15 give "[12,15,", whose last comma
    // becomes "]". The list cannot be empty at this point.
    QByteArray list = "[";
    for (const int32_t r : receipts)
        list += QByteArray::number(r) + ',';
    list.back() = ']';
    q.bind(1, QString::fromLatin1(list));
    std::vector<Row> rows;
    int32_t receipt = 0;
    Status read;
    // Rows arrive ordered by receipt, so each receipt's rows sit together. They go into `texts`
    // when the code changes and once after the loop; a receipt with no allocations gets no entry.
    const auto flush = [&] {
        if (!rows.empty())
            texts.insert(receipt, allocationText(ctx, rows, pictures, read));
        rows.clear();
    };
    while (q.next()) {
        if (q.integer(0) != receipt) {
            flush();
            receipt = q.integer(0);
        }
        Row r;
        r.allocation.ReceiptCode = receipt;
        r.allocation.AllocationCode = q.integer(1);
        r.allocation.InvoiceCode = q.integer(2);
        r.allocation.JobCode = q.integer(3);
        r.allocation.FirmCode = q.integer(4);
        r.allocation.Amount = q.decimal(5);
        r.shortName = clipped(q.text(6));
        r.sortName = r.shortName.toCaseFolded();
        if (r.allocation.InvoiceCode <= 0) {
            // Column 7 or 9 holds the found flag of the matter or contact join, and the next
            // column holds its name. A matter code wins, as in creditText.
            const int found = r.allocation.JobCode > 0 ? 7 : 9;
            r.holderRead = true;
            r.holderFound = q.integer(found) != 0;
            r.holder = clipped(q.text(found + 1));
        }
        rows.push_back(std::move(r));
    }
    flush();
    // A failed query is answered ahead of a holder failure.
    if (!q.status())
        return q.status();
    return read;
}

} // namespace zarn
