/*
 * Turns an issued invoice, or a matter's unbilled work as a draft, into laid-out pages.
 * collectInvoicePrint reads the invoice, its matter, the matter's firm contact, the primary
 * contact, the practice settings and the work items into an InvoicePrint, working out a draft's
 * charged amounts in memory only. layoutInvoice then adds bands in a fixed order: letterhead,
 * address block, heading, the fee, disbursement and interest sections with their totals, total
 * payable, the optional outstanding tables and the fee agreement text. decideInvoicePrintRoute and
 * confineInvoiceTemplate choose between this internal layout and a word-processor template that
 * lies under the templates folder.
 */
#include "billing/invoices/InvoiceLayout.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "billing/invoices/InvoicePreparation.h"
#include "costing/pricing/GetFormattedQuantity.h"
#include "costing/pricing/MatterTotals.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/WorkItems.h"

#include "framework/macros/ExpandMacros.h"
#include "framework/report/PageModel.h"
#include "framework/report/ReportLayout.h"
#include "matters/MatterLookups.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kFace = QStringLiteral("Liberation Sans");
const QString kCrLf = QStringLiteral("\r\n");
constexpr double kWidth = 7270; // the detail area of an A4 page
// Height of a 9-point line; text() scales it by size / 9, so a 10-point item is about 211 high and
// a 14-point one about 296.
constexpr double kLine = 190;

// Columns of the item lines and of the outstanding tables.
constexpr double kDateLeft = 0, kDateWidth = 950;
constexpr double kTextLeft = 1000, kTextWidth = 3900;
constexpr double kPriceLeft = 4950, kAmountWidth = 1100;
// The price column runs from 4950 to 6050 and the GST column from 6170 to 6170 + 1100 = 7270, so
// the GST column's right edge is the right edge of the detail area.
constexpr double kGSTLeft = 6170;

// Trimmed of the picture's padding so the right-aligned item places the figure against its box's
// right edge.
QString amount(const Decimal& v)
{
    return Picture(u"@n$17.2").format(v).trimmed();
}

QString signedAmount(const Decimal& v)
{
    // The signed picture keeps a minus sign; the outstanding tables use it for every figure they
    // print.
    return Picture(u"@n$-17.2").format(v).trimmed();
}

QString invoiceNumber(int32_t code)
{
    // Zero-padded to eight digits: invoice 12 prints as "00000012".
    return Picture(u"@n08").format(int64_t(code));
}

ReportItem text(double left, double top, double width, const QString& t, double size = 9, bool bold = false,
                Align align = Align::Left)
{
    // The box height grows with the font size, so larger text is not clipped by a 9-point box.
    ReportItem i = ReportItem::makeText({left, top, width, kLine * size / 9}, t, ReportFont{kFace, size, bold}, align);
    return i;
}

ReportItem money(double left, double top, const QString& t, bool bold = false)
{
    ReportItem i = text(left, top, kAmountWidth, t, 9, bold, Align::Right);
    i.whole = true;
    return i;
}

ReportItem wrapped(double left, double top, double width, const QString& t, double size = 9)
{
    ReportItem i = text(left, top, width, t, size);
    i.wrap = true;
    return i;
}

void generateFailed(const QString& what, int32_t code)
{
    // The message names the record and its code, for example "There was a problem locating Matter
    // : 42. The invoice will not generate".
    showMessage(QStringLiteral("Generate Invoice"),
                QStringLiteral("There was a problem locating ") + what + QString::number(code)
                    + QStringLiteral(". The invoice will not generate"),
                Icon::Information);
}

// The agreement statement and the matter's agreement date are added only when the matter has a
// date and the statement is not blank. Each of the statements 2 to 5 that is not blank follows,
// with a line break before it.
QString feeAgreement(const System& sys, const Matter& mat)
{
    QString s;
    if (mat.FEEAGREEMENTDATE != 0 && !sys.FEEAGREEMENTSTATEMENT.trimmed().isEmpty())
        s = sys.FEEAGREEMENTSTATEMENT.trimmed() + QLatin1Char(' ')
            + Picture(u"@d4").format(int64_t(mat.FEEAGREEMENTDATE)).trimmed();
    for (const QString& st : {sys.STATEMENT2, sys.STATEMENT3, sys.STATEMENT4, sys.STATEMENT5})
        if (!st.trimmed().isEmpty())
            s += kCrLf + st.trimmed();
    return s;
}

} // namespace

// A DX number takes the place of the street lines. The postcode joins the last street line after a
// space, not a line of its own. The reference follows a blank line, and the primary contact's
// name, when given, becomes the first line.
QString solicitorAddress(const Contact& con, const Matter& mat, const QString& primary)
{
    QString s = con.ContactName.trimmed();
    if (!con.DX.trimmed().isEmpty()) {
        s += kCrLf + QStringLiteral("DX ") + con.DX.trimmed() + QLatin1Char(' ') + con.DXSUBURB.trimmed();
    } else {
        for (const QString& part : {con.Address1, con.Address2, con.Suburb, con.State})
            if (!part.trimmed().isEmpty())
                s += kCrLf + part.trimmed();
        if (!con.Postcode.trimmed().isEmpty())
            s += QLatin1Char(' ') + con.Postcode.trimmed();
    }
    if (!mat.Reference.trimmed().isEmpty())
        s += kCrLf + kCrLf + QStringLiteral("Reference: ") + mat.Reference.trimmed();
    if (!primary.trimmed().isEmpty())
        s = primary.trimmed() + kCrLf + s;
    return s;
}

// Rows are appended to `rows`, which is not cleared, so the client table can fill one group per
// matter. On a failed read the rows added so far stay and the answer is false.
bool outstandingRows(ThreadContext& ctx, int32_t job, std::vector<OutstandingRow>& rows)
{
    std::vector<Invoice> invoices;
    if (Status s = ctx.file<Invoice>().read(invoices, Invoice::InvoiceMatterKey, {job}); !s) {
        showFileError(s);
        return false;
    }
    for (const Invoice& inv : invoices) {
        // Interest invoices are skipped here because GetChildInvoiceTotals adds them into their
        // parent's row.
        if (inv.ParentInvoiceCode > 0)
            continue;
        ChildInvoiceTotals child;
        if (Status s = GetChildInvoiceTotals(ctx, inv.InvoiceCode, child); !s) {
            showFileError(s);
            return false;
        }
        // Example: parent total 1000 with GST 100, paid 600, outstanding 500; children total 20,
        // children paid 5. The row shows total 1100, received 605, outstanding 500 + 20 - 5 = 515
        // and interest 20.
        OutstandingRow r{inv.InvoiceCode,
                         inv.DueDate,
                         inv.InvoiceTotal + inv.GST,
                         inv.AmountPaid + child.childPaid,
                         inv.AmountOutstanding + child.childTotal - child.childPaid,
                         child.childTotal};
        // Only invoices still owing something appear; a fully paid invoice or one in credit is
        // left out.
        if (r.outstanding.sign() > 0)
            rows.push_back(r);
    }
    return true;
}

QString invoiceLetterheadAddress(const System& sys)
{
    // Built from fixed separators, so a blank field still leaves its " - " or ", " in the line.
    // The whole line is upper-cased for the letterhead.
    return (sys.CHAMBERS.trimmed() + QStringLiteral(" - ") + sys.ADDRESS1.trimmed() + QLatin1Char(' ')
            + sys.ADDRESS2.trimmed() + QStringLiteral(", ") + sys.SUBURB.trimmed() + QLatin1Char(' ')
            + sys.POSTCODE.trimmed())
        .toUpper();
}

QString invoicePhoneNumbers(const System& sys)
{
    return (QStringLiteral("TEL: ") + sys.PHONE1.trimmed() + QStringLiteral("  FAX: ") + sys.FAX1.trimmed()
            + QStringLiteral("  DX ") + sys.DXNUMBER.trimmed() + QLatin1Char(' ') + sys.DXSUBURB.trimmed())
        .toUpper();
}

std::optional<InvoicePrint> collectInvoicePrint(ThreadContext& ctx, int32_t code, const std::vector<int32_t>& tagged,
                                                const QString& mode)
{
    // The mode is trimmed and compared upper-cased, so "draft" and " Draft " also select a draft.
    const bool draft = mode.trimmed().toUpper() == QLatin1String("DRAFT");
    InvoicePrint p;
    Invoice inv;
    // For a draft `code` is already the matter; for an invoice it is replaced below by the
    // invoice's matter.
    int32_t job = code;
    if (!draft) {
        std::optional<Invoice> found;
        if (Status s = ctx.file<Invoice>().fetch(found, Invoice::InvoiceKey, {code}); !s) {
            showFileError(s);
            return std::nullopt;
        }
        if (!found) {
            generateFailed(QStringLiteral("Invoice : "), code);
            return std::nullopt;
        }
        inv = *found;
        job = inv.JobCode;
    }
    std::optional<Matter> mat;
    if (Status s = ctx.file<Matter>().fetch(mat, Matter::CodeKey, {job}); !s) {
        showFileError(s);
        return std::nullopt;
    }
    if (!mat) {
        generateFailed(QStringLiteral("Matter : "), job);
        return std::nullopt;
    }
    std::optional<Contact> con;
    if (Status s = ctx.file<Contact>().fetch(con, Contact::CodeKey, {mat->FirmCode}); !s) {
        showFileError(s);
        return std::nullopt;
    }
    if (!con) {
        generateFailed(QStringLiteral("Instructing Solicitor/Direct Brief : "), mat->FirmCode);
        return std::nullopt;
    }
    Person primary;
    // Its outcome is not checked; solicitorAddress leaves the primary name out when it is blank.
    GetPrimaryMatterContact(ctx, job, primary);
    // A missing practice record falls back to an empty System, so the letterhead prints blank
    // fields instead of stopping.
    const System sys = practiceSystemRecord(ctx).value_or(System{});

    p.invoiceCode = draft ? 0 : inv.InvoiceCode;
    p.invoiceDate = draft ? DateTime::today() : inv.InvoiceDate;
    p.title = draft ? QStringLiteral("Draft Invoice") : QStringLiteral("Invoice # ") + invoiceNumber(inv.InvoiceCode);
    p.Address = invoiceLetterheadAddress(sys);
    p.PhoneNumbers = invoicePhoneNumbers(sys);
    p.Barrister = sys.BARRISTERSNAME.toUpper();
    p.ABN = QStringLiteral("ABN ") + sys.ABN.trimmed();
    p.SolicitorAddress = solicitorAddress(*con, *mat, primary.ContactName);
    // Any non-blank mode becomes the watermark, not only "DRAFT"; a blank mode leaves the page
    // unmarked because layOut checks for an empty watermark.
    p.Watermark = mode.trimmed().toUpper();
    p.matter = mat->Matter;
    p.gstType = mat->GSTType;
    // The tagged ids narrow only a draft; an issued invoice always prints all of its items.
    const bool taggedOnly = draft && !tagged.empty();

    std::vector<WorkItems> items;
    auto& wf = ctx.file<WorkItems>();
    // A draft reads every item of the matter by date; an invoice reads the items billed on it in
    // their invoice order.
    const Status read = draft ? wf.read(items, WorkItems::MatterDateKey, {job})
                              : wf.read(items, WorkItems::InvoiceOrderKey, {inv.InvoiceCode});
    if (!read) {
        showFileError(read);
        return std::nullopt;
    }
    if (draft)
        std::erase_if(items, [&](const WorkItems& w) {
            return w.InvoiceCode != 0
                   || (taggedOnly && std::find(tagged.begin(), tagged.end(), w.WORKITEMCODE) == tagged.end());
        });
    const bool free = mat->GSTType == GST::Free;
    // ParentInvoiceCode of 1 or more marks an interest invoice, whose one line is its own total
    // and GST, taken from the invoice record.
    if (!draft && inv.ParentInvoiceCode >= 1) {
        // An interest invoice carries no work items: its charge is its own.
        InvoicePrintLine line;
        line.date = inv.InvoiceDate;
        line.text = inv.Comment.trimmed().isEmpty()
                        ? QStringLiteral("Interest Charged for Inv#: ") + invoiceNumber(inv.ParentInvoiceCode)
                        : inv.Comment.trimmed();
        line.price = inv.InvoiceTotal;
        line.gst = inv.GST;
        line.priceIncGST = line.price + line.gst;
        p.interest.push_back(line);
        p.parentInvoiceCode = inv.ParentInvoiceCode;
    }
    // Each item is a copy, so a draft can set the charged fields for printing without changing the
    // records read. Item types other than 1 (fees) and 2 (disbursements) are not printed.
    for (WorkItems w : items) {
        if (w.ItemType != 1 && w.ItemType != 2)
            continue;
        if (draft) {
            w.PRICECHARGED = w.Price;
            // In a GST-free matter only disbursements with on-charged GST keep their GST. For
            // example, a fee with price 100 and GST 10 is charged 100, GST 0, 100 inclusive.
            const bool chargeGST = !free || (w.ItemType == 2 && mat->ONCHARGEDISBURSEMENTGST != 0);
            w.GSTCHARGED = chargeGST ? w.GST : Decimal{0, 2};
            w.PRICEINCGSTCHARGED = chargeGST ? w.PriceIncGST : w.Price;
        }
        InvoicePrintLine line;
        line.date = w.ItemDate;
        line.text = ExpandMacros(ctx, job, w.AdditionalText).trimmed();
        line.price = w.PRICECHARGED;
        line.gst = w.GSTCHARGED;
        // A printed invoice shows what it charged, whatever the matter's GST
        // type is now; a draft's charged values are worked out above.
        if (w.ItemType == 1)
            line.text += QStringLiteral(" (") + GetFormattedQuantity(quantityText(w.Quantity), w.QuantityType)
                         + QLatin1Char(')');
        line.priceIncGST = line.price + line.gst;
        p.totalExGST += line.price;
        p.totalGST += line.gst;
        p.total += line.priceIncGST;
        (w.ItemType == 1 ? p.fees : p.disbursements).push_back(line);
    }
    // The running sums above are kept for a draft; an issued invoice prints its stored totals even
    // when its items add up differently.
    if (!draft) {
        // What the invoice holds, which its posting and its receipts go by.
        p.totalExGST = inv.InvoiceTotal;
        p.totalGST = inv.GST;
        p.total = inv.InvoiceTotal + inv.GST;
    }

    const QString layout = sys.INVOICETEMPLATE.trimmed();
    // The template setting is compared without regard to case; any other setting adds no
    // outstanding table.
    if (layout.compare(QLatin1String("Internal:MatterOutstanding"), Qt::CaseInsensitive) == 0) {
        p.outstanding = InvoicePrint::Outstanding::Matter;
        OutstandingGroup g;
        if (!outstandingRows(ctx, job, g.rows))
            return std::nullopt;
        // The matter's own group is added even when it has no rows, so its table still prints with
        // a total of zero.
        p.outstandingGroups.push_back(g);
    } else if (layout.compare(QLatin1String("Internal:ClientOutstanding"), Qt::CaseInsensitive) == 0) {
        p.outstanding = InvoicePrint::Outstanding::Client;
        std::vector<Matter> matters;
        if (Status s = ctx.file<Matter>().read(matters, Matter::FirmKey, {con->ContactCode}); !s) {
            showFileError(s);
            return std::nullopt;
        }
        // The client table covers every matter of the invoice's firm contact, but only matters
        // that still owe something get a group.
        for (const Matter& m : matters) {
            OutstandingGroup g{m.Matter, {}};
            if (!outstandingRows(ctx, m.JobCode, g.rows))
                return std::nullopt;
            if (!g.rows.empty())
                p.outstandingGroups.push_back(g);
        }
    }
    p.FeeAgreement = feeAgreement(sys, *mat);
    return p;
}

// Fixed vertical steps: the name at 0, the address at 300, the phones at 470, the ABN and the date
// at 640, the rule at 840, giving a band height of 990.
ReportBand printLetterheadBand(const QString& barrister, const QString& address, const QString& phones,
                               const QString& abn, int32_t date)
{
    ReportBand b;
    b.items.push_back(text(0, 0, kWidth, barrister, 14, true, Align::Centre));
    double y = 300;
    b.items.push_back(text(0, y, kWidth, address, 8, false, Align::Centre));
    y += 170;
    b.items.push_back(text(0, y, kWidth, phones, 8, false, Align::Centre));
    y += 170;
    b.items.push_back(text(0, y, kWidth / 2, abn, 8));
    ReportItem dateItem =
        text(kWidth / 2, y, kWidth / 2, Picture(u"@d18").format(int64_t(date)).trimmed(), 8, false, Align::Right);
    dateItem.whole = true;
    b.items.push_back(dateItem);
    y += 200;
    b.items.push_back(ReportItem::makeLine({0, y}, {kWidth, y}, 15));
    b.height = y + 150;
    return b;
}

// One 10-point line per "\r\n" piece, 210 apart; three lines make a band 3 × 210 + 150 = 780 high.
ReportBand printAddressBand(const QString& lines)
{
    ReportBand b;
    double y = 0;
    for (const QString& line : lines.split(kCrLf)) {
        b.items.push_back(text(0, y, 4500, line, 10));
        y += 210;
    }
    b.height = y + 150;
    return b;
}

namespace {

ReportBand letterheadBand(const InvoicePrint& p)
{
    return printLetterheadBand(p.Barrister, p.Address, p.PhoneNumbers, p.ABN, p.invoiceDate);
}

ReportBand solicitorBand(const InvoicePrint& p)
{
    return printAddressBand(p.SolicitorAddress);
}

ReportBand headingBand(const InvoicePrint& p)
{
    ReportBand b;
    // A draft has code 0 and prints "Invoice : " with no number beside the centred title.
    b.items.push_back(
        text(0, 0, 3000,
             p.invoiceCode ? QStringLiteral("Invoice : ") + invoiceNumber(p.invoiceCode) : QStringLiteral("Invoice : "),
             10, true));
    b.items.push_back(text(0, 0, kWidth, QStringLiteral("TAX INVOICE"), 14, true, Align::Centre));
    b.items.push_back(ReportItem::makeLine({0, 330}, {kWidth, 330}, 10));
    b.items.push_back(wrapped(0, 400, kWidth, p.matter, 10));
    b.height = 400 + 210 + 150;
    return b;
}

ReportBand sectionHeading(const QString& title, bool gstColumn)
{
    ReportBand b;
    b.items.push_back(text(0, 0, 3000, title, 10, true));
    b.items.push_back(money(kPriceLeft, 20, QStringLiteral("Amount"), true));
    if (gstColumn)
        b.items.push_back(money(kGSTLeft, 20, QStringLiteral("GST"), true));
    b.height = 260;
    return b;
}

// A template band with empty texts; the texts added with it in addSection follow the same order:
// date, text, amount and, when there is a GST column, GST.
std::shared_ptr<const ReportBand> lineBand(bool gstColumn)
{
    ReportBand b;
    b.items.push_back(text(kDateLeft, 0, kDateWidth, {}));
    b.items.back().whole = true;
    b.items.push_back(wrapped(kTextLeft, 0, kTextWidth, {}));
    b.items.push_back(money(kPriceLeft, 0, {}));
    if (gstColumn)
        b.items.push_back(money(kGSTLeft, 0, {}));
    b.height = kLine + 40;
    return std::make_shared<const ReportBand>(b);
}

// With a rule above, the labels move down to 80. The label box ends 50 before the price column, so
// each label sits right beside its figure.
ReportBand totalsBand(const QString& label, const Decimal& amountValue, const Decimal& gst, bool lineAbove)
{
    ReportBand b;
    double y = 0;
    if (lineAbove) {
        b.items.push_back(ReportItem::makeLine({kPriceLeft, 30}, {kPriceLeft + kAmountWidth, 30}, 8));
        y = 80;
    }
    b.items.push_back(text(kTextLeft, y, kPriceLeft - kTextLeft - 50, label, 9, true, Align::Right));
    b.items.push_back(money(kPriceLeft, y, amount(amountValue), true));
    y += kLine + 20;
    b.items.push_back(text(kTextLeft, y, kPriceLeft - kTextLeft - 50, QStringLiteral("GST"), 9, false, Align::Right));
    b.items.push_back(money(kPriceLeft, y, amount(gst)));
    b.height = y + kLine + 150;
    return b;
}

ReportBand totalPayableBand(const Decimal& total)
{
    ReportBand b;
    b.items.push_back(ReportItem::makeLine({kPriceLeft, 20}, {kPriceLeft + kAmountWidth, 20}, 10));
    b.items.push_back(ReportItem::makeLine({kPriceLeft, 50}, {kPriceLeft + kAmountWidth, 50}, 10));
    b.items.push_back(
        text(kTextLeft, 100, kPriceLeft - kTextLeft - 350, QStringLiteral("Total Payable"), 11, true, Align::Right));
    // The box starts 300 left of the price column and is 300 wider, so the larger 11-point figure
    // has room while still ending at the column's right edge, 6050.
    ReportItem t = text(kPriceLeft - 300, 100, kAmountWidth + 300, amount(total), 11, true, Align::Right);
    t.whole = true;
    b.items.push_back(t);
    b.height = 100 + 230 + 250;
    return b;
}

// Outstanding tables: Invoice, Due, Total, Received, Outstanding, Interest.
constexpr double kOutCols[] = {0, 1100, 2200, 3450, 4700, 5950};
// Six columns 1150 wide; the last, starting at 5950, ends at 7100, inside the 7270 detail width.
constexpr double kOutWidth = 1150;

ReportBand outstandingHeading(const QString& title)
{
    ReportBand b;
    b.items.push_back(wrapped(0, 0, kWidth, title, 10));
    const QStringList heads{QStringLiteral("Invoice"),  QStringLiteral("Due"),         QStringLiteral("Total"),
                            QStringLiteral("Received"), QStringLiteral("Outstanding"), QStringLiteral("Interest")};
    for (int i = 0; i < heads.size(); ++i)
        b.items.push_back(text(kOutCols[i], 300, kOutWidth, heads[i], 9, true, i < 2 ? Align::Left : Align::Right));
    b.items.push_back(ReportItem::makeLine({0, 300 + kLine + 20}, {kWidth, 300 + kLine + 20}, 8));
    b.height = 300 + kLine + 80;
    return b;
}

std::shared_ptr<const ReportBand> outstandingRowBand()
{
    ReportBand b;
    for (int i = 0; i < 6; ++i) {
        ReportItem t = text(kOutCols[i], 0, kOutWidth, {}, 9, false, i < 2 ? Align::Left : Align::Right);
        t.whole = true;
        b.items.push_back(t);
    }
    b.height = kLine + 30;
    return std::make_shared<const ReportBand>(b);
}

ReportBand outstandingFooter(const Decimal& total)
{
    ReportBand b;
    // The rule and the total sit under the Outstanding column (index 4), with the label filling
    // the space to its left.
    b.items.push_back(ReportItem::makeLine({kOutCols[4], 20}, {kOutCols[4] + kOutWidth, 20}, 8));
    b.items.push_back(text(0, 60, kOutCols[4] - 50, QStringLiteral("Total Outstanding"), 9, true, Align::Right));
    ReportItem t = text(kOutCols[4], 60, kOutWidth, signedAmount(total), 9, true, Align::Right);
    t.whole = true;
    b.items.push_back(t);
    b.height = 60 + kLine + 200;
    return b;
}

// An empty list adds nothing, not even its heading. `incGST` picks which price is shown and
// summed; the GST column is summed either way. Example: two lines at 100 and 50 with GST 10 and 5
// give totals of 150 and GST 15.
void addSection(ReportLayout& layout, const QString& title, const std::vector<InvoicePrintLine>& lines, bool incGST,
                bool gstColumn, const QString& footer)
{
    if (lines.empty())
        return;
    layout.add(sectionHeading(title, gstColumn));
    const auto band = lineBand(gstColumn);
    Decimal sum{0, 2}, gst{0, 2};
    for (const InvoicePrintLine& l : lines) {
        const Decimal shown = incGST ? l.priceIncGST : l.price;
        QStringList texts{Picture(u"@d17b").format(int64_t(l.date)).trimmed(), l.text, amount(shown)};
        if (gstColumn)
            texts << amount(l.gst);
        layout.add(band, texts);
        sum += shown;
        gst += l.gst;
    }
    layout.add(totalsBand(footer, sum, gst, true));
}

} // namespace

// With no groups, the heading and a total of 0 are still printed unless `which` is None. The total
// adds up the outstanding amounts of every row in all groups.
void addOutstandingTables(ReportLayout& layout, InvoicePrint::Outstanding which,
                          const std::vector<OutstandingGroup>& groups)
{
    if (which == InvoicePrint::Outstanding::None)
        return;
    const bool client = which == InvoicePrint::Outstanding::Client;
    layout.add(outstandingHeading(
        client ? QStringLiteral(
            "Below is a table of currently outstanding invoices for this Instructing Solicitor/Direct Brief")
               : QStringLiteral("Below is a table of currently outstanding invoices for this matter")));
    const auto row = outstandingRowBand();
    Decimal total{0, 2};
    for (const OutstandingGroup& g : groups) {
        // Only the client table heads each matter's rows with the matter's name; the matter
        // table's single group has a blank name.
        if (client) {
            ReportBand heading;
            heading.items.push_back(text(0, 40, kWidth, g.matter, 9, true));
            heading.height = kLine + 80;
            layout.add(heading);
        }
        for (const OutstandingRow& r : g.rows) {
            layout.add(row, {invoiceNumber(r.invoiceCode), Picture(u"@d17").format(int64_t(r.dueDate)).trimmed(),
                             signedAmount(r.total), signedAmount(r.paid), signedAmount(r.outstanding),
                             signedAmount(r.interest)});
            total += r.outstanding;
        }
    }
    layout.add(outstandingFooter(total));
}

namespace {

void addOutstanding(ReportLayout& layout, const InvoicePrint& p)
{
    addOutstandingTables(layout, p.outstanding, p.outstandingGroups);
}

std::shared_ptr<const PageModel> layOut(const InvoicePrint& p, bool footer)
{
    PageSetup setup = PageSetup::standard(QPageSize(QPageSize::A4), QPageLayout::Portrait, 500, 1, footer ? 300 : 0);
    ReportLayout layout(setup);
    layout.setTitle(p.title);
    ReportBand header;
    // The watermark goes in the page header band: very large, light grey and centred lower on the
    // page.
    if (!p.Watermark.isEmpty()) {
        ReportItem w =
            ReportItem::makeText({0, 4200, kWidth, 2200}, p.Watermark, ReportFont{kFace, 150, true}, Align::Centre);
        w.colour = QColor(0xE0, 0xE0, 0xE0);
        header.items.push_back(w);
    }
    layout.setPageHeader(header);
    // The footer band holds a rule and "Page : {page}"; pageFields marks that text to take the
    // page number.
    if (footer) {
        ReportBand f;
        f.items.push_back(ReportItem::makeLine({0, 40}, {kWidth, 40}, 8));
        ReportItem n = text(0, 80, kWidth, QStringLiteral("Page : {page}"), 8, false, Align::Right);
        n.pageFields = true;
        f.items.push_back(n);
        f.height = 300;
        layout.setPageFooter(f);
    }

    layout.add(letterheadBand(p));
    layout.add(solicitorBand(p));
    layout.add(headingBand(p));
    // On a GST-inclusive matter the sections show inclusive prices. Fees never get a GST column;
    // disbursements always do.
    const bool inclusive = p.gstType == GST::Inclusive;
    addSection(layout, QStringLiteral("Fees"), p.fees, inclusive, false,
               inclusive ? QStringLiteral("Total Fees (Inc-GST)") : QStringLiteral("Total Fees (Ex-GST)"));
    addSection(layout, QStringLiteral("Disbursements"), p.disbursements, inclusive, true,
               inclusive ? QStringLiteral("Total Disbursements (Inc-GST)")
                         : QStringLiteral("Total Disbursements (Ex-GST)"));
    if (!p.interest.empty())
        addSection(layout,
                   QStringLiteral("Interest on Invoice # ") + invoiceNumber(p.parentInvoiceCode), p.interest,
                   false, false, QStringLiteral("Total Interest"));
    // The combined total appears only when there are both fees and disbursements. It shows the
    // inclusive total on an inclusive matter and the ex-GST total otherwise, with the same GST
    // under it.
    if (!p.fees.empty() && !p.disbursements.empty())
        layout.add(
            inclusive
                ? totalsBand(QStringLiteral("Total Fees and Disbursements (Inc-GST)"), p.total, p.totalGST, false)
                : totalsBand(QStringLiteral("Total Fees and Disbursements (Ex-GST)"), p.totalExGST, p.totalGST, false));
    layout.add(totalPayableBand(p.total));
    addOutstanding(layout, p);
    ReportBand agreement;
    agreement.items.push_back(wrapped(0, 100, kWidth, p.FeeAgreement, 8));
    agreement.height = 100 + kLine;
    layout.add(agreement);
    return std::make_shared<const PageModel>(layout.finish());
}

} // namespace

std::shared_ptr<const PageModel> layoutInvoice(const InvoicePrint& data)
{
    // The page number shows only on an invoice that runs over a page.
    std::shared_ptr<const PageModel> pages = layOut(data, false);
    if (pages->pageCount() > 1)
        pages = layOut(data, true);
    return pages;
}

// A blank setting, a draft, an "Internal:" setting or no letters right returns the default route,
// which prints the internal layout. Otherwise an existing, non-blank expanded path goes to the
// word processor. Failing that, the message is flagged with the expanded path, or with the raw
// setting when the expansion was blank.
InvoicePrintRoute decideInvoicePrintRoute(const QString& templateSetting, const QString& mode, bool lettersRight,
                                          const QString& expanded, bool exists)
{
    InvoicePrintRoute r;
    const QString setting = templateSetting.trimmed();
    const bool draft = mode.trimmed().toUpper() == QLatin1String("DRAFT");
    const bool internal = setting.startsWith(QLatin1String("Internal:"), Qt::CaseInsensitive);
    if (setting.isEmpty() || draft || internal || !lettersRight)
        return r;
    if (exists && !expanded.isEmpty()) {
        r.wordProcessor = true;
        r.templatePath = expanded;
        return r;
    }
    r.missingTemplateMessage = true;
    r.templatePath = expanded.isEmpty() ? setting : expanded;
    return r;
}

QString confineInvoiceTemplate(const QString& expanded, const QString& templatesFolder)
{
    if (templatesFolder.isEmpty() || expanded.isEmpty())
        return {};
    // Both paths are made absolute and cleaned, so "." and ".." parts are resolved before they are
    // compared.
    const QString root = QDir::cleanPath(QFileInfo(templatesFolder).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(expanded).absoluteFilePath());
    // Requiring the folder plus '/' refuses the folder itself and sibling folders whose names only
    // begin the same way, such as "Templates2" beside "Templates".
    if (path.startsWith(root + QLatin1Char('/')))
        return path;
    return {};
}

} // namespace zarn
