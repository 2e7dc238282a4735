/*
 * Builds a one-line text summary of where a receipt's money went. Each allocation row is paired
 * with the short name of its invoice's matter, and the rows are sorted by that name, then by
 * invoice, then by allocation code. They are then written out as matter headings followed by
 * invoice numbers, or by credit holders, each with its amount. Any failed read shows the file
 * error and yields an empty string, and the finished text is cut to a fixed length.
 */
#include "billing/pricing/ReceiptAllocations.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Limit on the summary's length in characters; anything past it is dropped, even in the middle of
// an entry.
constexpr int kMaxLength = 1000;

struct Row {
    ReceiptAllocation allocation;
    QString shortName; // of the invoice's matter; blank for a credit
    QString sortName;
};

// Strips trailing whitespace only and keeps leading spaces, unlike trimmed(). For example, "
// Smith  " becomes "  Smith".
QString clipped(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// A code that is blank or not an integer after trimming gives nothing, and the caller then returns
// an empty summary.
std::optional<int32_t> receiptNumber(const QString& text)
{
    bool ok = false;
    const int32_t n = QStringView(text).trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(n) : std::nullopt;
}

// Nothing when the credit's holder could not be read.
std::optional<QString> creditText(ThreadContext& ctx, const ReceiptAllocation& a, const QString& amount, Status& read)
{
    // The matter is checked before the firm, so a credit row naming both is described by its
    // matter.
    if (a.JobCode > 0) {
        std::optional<Matter> m;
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

} // namespace

QString ReceiptAllocations(ThreadContext& ctx, const QString& receiptCode, const PictureContext& pictures)
{
    const std::optional<int32_t> receipt = receiptNumber(receiptCode);
    if (!receipt)
        return {};

    std::vector<Row> rows;
    std::vector<ReceiptAllocation> allocations;
    if (Status s = ctx.file<ReceiptAllocation>().read(allocations, ReceiptAllocation::ReceiptAllocationKey, {*receipt});
        !s) {
        showFileError(s);
        return {};
    }
    for (const ReceiptAllocation& a : allocations) {
        Row r{a, {}, {}};
        std::optional<Invoice> inv;
        std::optional<Matter> m;
        // Credits have no invoice, so they skip both reads and keep a blank short name; the blank
        // name sorts ahead of every named matter.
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
        // The case-folded copy is used only for ordering, so names differing in case sort together
        // while the output keeps the stored spelling.
        r.sortName = r.shortName.toCaseFolded();
        rows.push_back(std::move(r));
    }
    // Within one name, credits (invoice code 0) sort before invoices, and allocation code settles
    // rows on the same invoice.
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
        // A heading is written whenever the exact short name changes. Leading credit rows share
        // the initial blank name and get no heading, while names that differ only in case each get
        // their own heading.
        if (r.shortName != lastName) {
            text += QStringLiteral(" Matter : ") + r.shortName;
            lastName = r.shortName;
        }
        const QString amount = money.format(a.Amount, pictures).trimmed();
        if (a.InvoiceCode > 0) {
            // Invoice codes up to 999999 use the six-digit picture and larger codes use the
            // eight-digit one.
            const Picture& number = a.InvoiceCode > 999999 ? number8 : number6;
            text += QStringLiteral(" Inv# ") + number.format(int64_t(a.InvoiceCode), pictures) + u':' + amount;
        } else {
            Status read;
            // A failed read of the credit's holder abandons the whole summary, as a failed invoice
            // or matter read does above.
            const std::optional<QString> credit = creditText(ctx, a, amount, read);
            if (!credit) {
                showFileError(read);
                return {};
            }
            text += QStringLiteral(" CREDIT : ") + *credit;
        }
    }
    return text.left(kMaxLength);
}

} // namespace zarn
