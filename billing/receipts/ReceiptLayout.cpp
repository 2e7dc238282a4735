/*
 * Gathers a receipt's printable data and lays it out as an A4 page model. collectReceiptPrint
 * reads the receipt, its firm and its allocation rows, and when those rows point at a single
 * matter it also reads that matter and its primary contact. It then fills a ReceiptPrint with
 * letterhead text, an acknowledgement, one line per allocation and any outstanding tables chosen
 * by the practice's receipt template setting. layoutReceipt turns that data into stacked bands:
 * letterhead, address, heading, column titles, one row per line, outstanding tables and a closing.
 * receiptMatter decides from the allocation rows which matter, if any, the receipt belongs to.
 */
#include "billing/receipts/ReceiptLayout.h"

#include <set>

#include "billing/invoices/InvoicePreparation.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/System.h"
#include "framework/report/PageModel.h"
#include "framework/report/ReportLayout.h"
#include "matters/MatterLookups.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kFace = QStringLiteral("Liberation Sans");
// kWidth is the full printable width used for rules and centred text, and kLine is the box height
// of one 9-point line; other text heights scale from kLine.
constexpr double kWidth = 7270;
constexpr double kLine = 190;

// The amount is trimmed of the picture's padding, so its placement within a cell comes from the
// cell's alignment and not from leading spaces.
QString signedAmount(const Decimal& v)
{
    return Picture(u"@n$-17.2").format(v).trimmed();
}

QString number8(int32_t code)
{
    return Picture(u"@n08").format(int64_t(code));
}

ReportItem text(double left, double top, double width, const QString& t, double size = 9, bool bold = false,
                Align align = Align::Left)
{
    // The box height grows in proportion to the font size. For example, a 14-point item gets 190 ×
    // 14 / 9 ≈ 296 units, which still clears the rule drawn at 330 in the heading.
    return ReportItem::makeText({left, top, width, kLine * size / 9}, t, ReportFont{kFace, size, bold}, align);
}

ReportItem wrapped(double left, double top, double width, const QString& t, double size = 9)
{
    ReportItem i = text(left, top, width, t, size);
    i.wrap = true;
    return i;
}

// Names the missing record by its label and code; each caller returns nothing right after this
// message.
void generateFailed(const QString& what, int32_t code)
{
    showMessage(QStringLiteral("Generate Receipt"),
                QStringLiteral("There was a problem locating ") + what + QString::number(code)
                    + QStringLiteral(". The Receipt will not generate"),
                Icon::Exclamation);
}

// The receipt's lines: invoice, then four amounts.
constexpr double kCols[] = {0, 1100, 2250, 3500, 4750};
// Each box is 1200 wide while column starts are 1100 to 1250 apart, so neighbouring boxes touch or
// slightly overlap. The last column ends at 4750 + 1200 = 5950, inside kWidth.
constexpr double kColWidth = 1200;

// Labels take the kCols positions in order. The first label is left-aligned and the rest are
// right-aligned over their amounts.
ReportBand headingRow(const QStringList& heads)
{
    ReportBand b;
    for (int i = 0; i < heads.size(); ++i)
        b.items.push_back(text(kCols[i], 0, kColWidth, heads[i], 9, true, i == 0 ? Align::Left : Align::Right));
    // The rule sits 20 units below the label line and spans the full width; the band leaves a
    // further 40 units below the rule.
    b.items.push_back(ReportItem::makeLine({0, kLine + 20}, {kWidth, kLine + 20}, 8));
    b.height = kLine + 80;
    return b;
}

// Builds one band template that is shared by every row; each add call supplies that row's cell
// texts. The first leftColumns cells are left-aligned and the remaining cells right-aligned.
std::shared_ptr<const ReportBand> rowBand(int columns, int leftColumns)
{
    ReportBand b;
    for (int i = 0; i < columns; ++i) {
        ReportItem t = text(kCols[i], 0, kColWidth, {}, 9, false, i < leftColumns ? Align::Left : Align::Right);
        t.whole = true;
        b.items.push_back(t);
    }
    b.height = kLine + 30;
    return std::make_shared<const ReportBand>(b);
}

} // namespace

// out is zeroed first, so a failed read leaves it at 0. Invoice rows count their invoice's matter,
// and rows whose invoice no longer exists are skipped. Matter credits count their own matter, and
// firm credits only set firmCredit.
Status receiptMatter(ThreadContext& ctx, int32_t receiptCode, int32_t& out, bool* single)
{
    out = 0;
    std::set<int32_t> matters;
    int32_t first = 0;
    int32_t creditMatter = 0;
    bool firmCredit = false;
    std::vector<ReceiptAllocation> rows;
    if (Status s = ctx.file<ReceiptAllocation>().read(rows, ReceiptAllocation::ReceiptAllocationKey, {receiptCode}); !s)
        return s;
    for (const ReceiptAllocation& r : rows) {
        if (r.InvoiceCode != 0) {
            std::optional<Invoice> inv;
            if (Status s = ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {r.InvoiceCode}); !s)
                return s;
            if (inv) {
                if (!first)
                    first = inv->JobCode;
                matters.insert(inv->JobCode);
            }
        } else if (r.JobCode != 0) {
            if (!creditMatter)
                creditMatter = r.JobCode;
            matters.insert(r.JobCode);
        } else {
            firmCredit = true;
        }
    }
    // An invoice's matter wins over a credit's matter even when the credit row comes first.
    // Example: rows crediting matter 7, then an invoice on matter 9, give job 9.
    const int32_t job = first ? first : creditMatter;
    // single needs exactly one distinct matter code, and when a firm credit is present it also
    // needs a nonzero job. A receipt holding only a firm credit names no matter, so single is
    // false.
    if (single)
        *single = matters.size() == 1 && (!firmCredit || job != 0);
    out = job;
    return Status::ok();
}

std::optional<ReceiptPrint> collectReceiptPrint(ThreadContext& ctx, int32_t receiptCode)
{
    std::optional<Income> inc;
    // A failed read shows the file error, while a missing receipt or firm shows the Generate
    // Receipt message; both return nothing.
    if (Status s = ctx.file<Income>().fetch(inc, Income::IncomeKey, {receiptCode}); !s) {
        showFileError(s);
        return std::nullopt;
    }
    if (!inc) {
        generateFailed(QStringLiteral("Receipt : "), receiptCode);
        return std::nullopt;
    }
    std::optional<Contact> con;
    if (Status s = ctx.file<Contact>().fetch(con, Contact::CodeKey, {inc->FirmCode}); !s) {
        showFileError(s);
        return std::nullopt;
    }
    if (!con) {
        generateFailed(QStringLiteral("Instructing Solicitor/Direct Brief : "), inc->FirmCode);
        return std::nullopt;
    }
    // A receipt printed without some of its lines would be wrong: a failed
    // read stops here, before the matter is looked up from the same rows.
    std::vector<ReceiptAllocation> allocations;
    // These rows are the lines that get printed. receiptMatter below reads the same rows again
    // only to choose the matter.
    if (Status s =
            ctx.file<ReceiptAllocation>().read(allocations, ReceiptAllocation::ReceiptAllocationKey, {receiptCode});
        !s) {
        showFileError(s);
        return std::nullopt;
    }
    bool single = false;
    int32_t job = 0;
    std::optional<Matter> m;
    // The matter is fetched only for a single matter; otherwise m stays empty, and a failed read
    // at either step stops the print.
    Status read = receiptMatter(ctx, receiptCode, job, &single);
    // A receipt across matters is headed and addressed as none of them.
    if (read && job && single)
        read = ctx.file<Matter>().fetch(m, Matter::CodeKey, {job});
    if (!read) {
        showFileError(read);
        return std::nullopt;
    }
    // Without a single matter, the address and matter line are built from a default Matter and an
    // empty primary contact.
    Matter mat = m.value_or(Matter{});
    Person primary;
    if (job && single)
        GetPrimaryMatterContact(ctx, job, primary);
    // A missing practice system record falls back to a default System, so the letterhead and
    // template choice are built from its default fields instead of stopping.
    const System sys = practiceSystemRecord(ctx).value_or(System{});

    ReceiptPrint p;
    p.receiptCode = inc->IncomeCode;
    p.receiptDate = inc->IncomeDate;
    // number8 pads the code with leading zeros to eight digits, as in the title example "Receipt #
    // 00000012".
    p.title = QStringLiteral("Receipt # ") + number8(inc->IncomeCode);
    p.Address = invoiceLetterheadAddress(sys);
    p.PhoneNumbers = invoicePhoneNumbers(sys);
    p.Barrister = sys.BARRISTERSNAME.toUpper();
    p.ABN = QStringLiteral("ABN ") + sys.ABN.trimmed();
    p.SolicitorAddress = solicitorAddress(*con, mat, primary.ContactName);
    p.matter = mat.Matter;
    // The acknowledged figure is the receipt's amount plus its GST, which is the gross sum
    // received.
    p.Acknowledge = QStringLiteral("I acknowledge receipt of your ") + inc->IncomeType.trimmed()
                    + QStringLiteral(" for ") + signedAmount(inc->Amount + inc->GST)
                    + QStringLiteral(" in payment of the following invoices");

    for (const ReceiptAllocation& r : allocations) {
        ReceiptPrintLine l;
        l.invoiceCode = r.InvoiceCode;
        l.allocated = r.Amount;
        // Credit lines (invoice 0) and lines whose invoice is gone keep hasInvoice false, so their
        // three invoice figures print blank. A missing invoice is reported but does not stop the
        // receipt.
        if (r.InvoiceCode != 0) {
            std::optional<Invoice> inv;
            if (Status s = ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {r.InvoiceCode}); !s) {
                showFileError(s);
                return std::nullopt;
            }
            if (inv) {
                l.hasInvoice = true;
                // Total is gross (invoice total plus GST). Outstanding is copied from the stored
                // field rather than worked out from total minus received.
                l.total = inv->InvoiceTotal + inv->GST;
                l.received = inv->AmountPaid;
                l.outstanding = inv->AmountOutstanding;
            } else {
                showMessage({}, QStringLiteral("Couldn't locate invoice ") + QString::number(r.InvoiceCode));
            }
        }
        p.lines.push_back(l);
    }

    const QString variant = sys.RECEIPTTEMPLATE.trimmed();
    // Template names are trimmed and compared case-insensitively. The matter variant also needs a
    // single matter; without one, and for any other name including blank, no outstanding tables
    // are added.
    if (variant.compare(QLatin1String("Internal:MatterOutstanding"), Qt::CaseInsensitive) == 0 && job && single) {
        p.outstanding = InvoicePrint::Outstanding::Matter;
        OutstandingGroup g;
        // outstandingRows handles its own failure reporting here; a false result abandons the
        // whole print.
        if (!outstandingRows(ctx, job, g.rows))
            return std::nullopt;
        p.outstandingGroups.push_back(std::move(g));
    } else if (variant.compare(QLatin1String("Internal:ClientOutstanding"), Qt::CaseInsensitive) == 0) {
        p.outstanding = InvoicePrint::Outstanding::Client;
        std::vector<Matter> matters;
        // Every matter of the receipt's firm is read through the firm key, and matters with no
        // outstanding rows are left out of the groups.
        if (Status s = ctx.file<Matter>().read(matters, Matter::FirmKey, {inc->FirmCode}); !s) {
            showFileError(s);
            return std::nullopt;
        }
        for (const Matter& m : matters) {
            OutstandingGroup g;
            g.matter = m.Matter;
            if (!outstandingRows(ctx, m.JobCode, g.rows))
                return std::nullopt;
            if (!g.rows.empty())
                p.outstandingGroups.push_back(std::move(g));
        }
    }
    return p;
}

std::shared_ptr<const PageModel> layoutReceipt(const ReceiptPrint& p)
{
    // A4 portrait page setup; every band below is placed in the layout's own units.
    PageSetup setup = PageSetup::standard(QPageSize(QPageSize::A4), QPageLayout::Portrait, 500, 1, 0);
    ReportLayout layout(setup);
    layout.setTitle(p.title);

    layout.add(printLetterheadBand(p.Barrister, p.Address, p.PhoneNumbers, p.ABN, p.receiptDate));
    layout.add(printAddressBand(p.SolicitorAddress));

    ReportBand heading;
    // The receipt number at the left and the centred RECEIPT title share the top line of the
    // heading band.
    heading.items.push_back(text(0, 0, 3000, QStringLiteral("Receipt : ") + number8(p.receiptCode), 10, true));
    heading.items.push_back(text(0, 0, kWidth, QStringLiteral("RECEIPT"), 14, true, Align::Centre));
    heading.items.push_back(ReportItem::makeLine({0, 330}, {kWidth, 330}, 10));
    // The matter line may be blank when the receipt has no single matter; the acknowledgement
    // starts at 700 regardless.
    heading.items.push_back(wrapped(0, 400, kWidth, p.matter, 10));
    heading.items.push_back(wrapped(0, 700, kWidth, p.Acknowledge, 9));
    // 700 + 2 × 190 + 150 = 1230, which leaves room for about two acknowledgement lines below its
    // top at 700.
    heading.height = 700 + 2 * kLine + 150;
    layout.add(heading);
    layout.add(
        headingRow({QStringLiteral("Invoice"), QStringLiteral("Amount Allocated"), QStringLiteral("Invoice Total"),
                    QStringLiteral("Received"), QStringLiteral("Outstanding")}));
    // Five cells per row, with only the invoice column left-aligned.
    const auto line = rowBand(5, 1);
    for (const ReceiptPrintLine& l : p.lines)
        layout.add(line, {l.invoiceCode ? number8(l.invoiceCode) : QStringLiteral("Credit"), signedAmount(l.allocated),
                          l.hasInvoice ? signedAmount(l.total) : QString(),
                          l.hasInvoice ? signedAmount(l.received) : QString(),
                          l.hasInvoice ? signedAmount(l.outstanding) : QString()});

    // The 200-unit gap is added whenever an outstanding variant was chosen, even if that variant
    // produced no groups.
    if (p.outstanding != InvoicePrint::Outstanding::None) {
        ReportBand gap;
        gap.height = 200;
        layout.add(gap);
    }
    addOutstandingTables(layout, p.outstanding, p.outstandingGroups);

    ReportBand closing;
    closing.items.push_back(text(0, 300, kWidth, QStringLiteral("Thank you for your continuing instructions."), 10));
    closing.items.push_back(text(0, 700, kWidth, QStringLiteral("Yours sincerely"), 10));
    closing.items.push_back(text(0, 1400, kWidth, p.Barrister, 10, true));
    // The band ends 300 units below the signature line at 1400.
    closing.height = 1400 + 300;
    layout.add(closing);
    return std::make_shared<const PageModel>(layout.finish());
}

} // namespace zarn
