/*
 * Registers the repeated-row lists a document template can loop over, each made of a record
 * source, a filter, a default order, extra named orders and a count field. makeRecordViews builds
 * the record sources once. Each source reads matching records and queues one callback per row.
 * Running a callback copies that record into the generator's shared buffers (WKI, INV, MAT, CON
 * and the rest) and loads any related records. SetMulti and SetMultiContext settle which matter,
 * invoice, receipt or contact is in force and put its id into the filter, while ResetMultiCount
 * and AccumulateMultiTotals keep the running sums in SUM for each list.
 */
#include "documents/data/DocumentGeneratorClass.h"

#include <memory>

#include "costing/pricing/CalculateTimeEntry.h"
#include "costing/pricing/TimeEntryPrice.h"
#include "documents/data/GeneratorBuffers.h"
#include "documents/data/GeneratorRecordView.h"

// The repeated-row lists ("multis") of the practice's data: their record
// sources, their filters and orders, and the context each one needs.

namespace zarn {

namespace {

// Every refusal in SetMulti goes through here, shown with the information icon rather than as an
// error.
void tell(const QString& caption, const QString& text)
{
    showMessage(caption, text, Icon::Information);
}

// Turns the Latin-1 literals into QStrings for AddMulti. The count pointer is passed on as given,
// so several lists can share one field: CLIENTMAT and ALLMAT both use COUNTMATTER.
void multi(LetterGeneratorClass& gen, const char* name, const char* description, std::shared_ptr<MultiView> v,
           const char* filter, const char* order, int32_t* count, bool deprecated = false)
{
    gen.AddMulti(QString::fromLatin1(name), QString::fromLatin1(description), std::move(v), QString::fromLatin1(filter),
                 QString::fromLatin1(order), count, deprecated);
}

// The order name comes before the description here, but AddMultiOrder takes the description first,
// so the two are swapped on the way through.
void order(LetterGeneratorClass& gen, const char* name, const char* orderName, const char* description,
           const char* expression, bool deprecated = false)
{
    gen.AddMultiOrder(QString::fromLatin1(name), QString::fromLatin1(description), QString::fromLatin1(orderName),
                      QString::fromLatin1(expression), deprecated);
}

// The MATTER order breaks ties on invoice code, so one matter's invoices stay in code order under
// its short name.
void invoiceOrders(LetterGeneratorClass& gen, const char* name)
{
    order(gen, name, "ID", "Ordered by Invoice Id", "INV:InvoiceCode");
    order(gen, name, "DATE", "Ordered by Invoice Date", "INV:InvoiceDate");
    order(gen, name, "MATTER", "Ordered by Matter Short Name", "MAT:ShortName,INV:InvoiceCode");
}

// FIRM and CLIENT sort the same way. clientFirst only decides whether CLIENT is registered before
// or after the deprecated FIRM: ALLMAT passes true, and the solicitor lists pass false.
void matterOrders(LetterGeneratorClass& gen, const char* name, const char* dateDescription, bool clientFirst)
{
    order(gen, name, "NAME", "Ordered by Matter", "MAT:Matter");
    order(gen, name, "SHORT", "Ordered by Short Name", "MAT:Shortname");
    order(gen, name, "DATE", dateDescription, "MAT:Date");
    if (clientFirst)
        order(gen, name, "CLIENT", "Ordered by Solicitor Name", "CON:ContactName");
    order(gen, name, "FIRM", "Ordered by Solicitor Name", "CON:ContactName", true);
    if (!clientFirst)
        order(gen, name, "CLIENT", "Ordered by Solicitor Name", "CON:ContactName");
    order(gen, name, "ACTIVE", "Ordered by Active then Short Name", "MAT:Active,MAT:ShortName");
}

// FIRM and CLIENT have the same expression; only FIRM is flagged deprecated.
void receiptOrders(LetterGeneratorClass& gen, const char* name)
{
    order(gen, name, "ID", "Ordered by Receipt Id", "INC:IncomeCode");
    order(gen, name, "DATE", "Ordered by Receipt Date", "INC:IncomeDate");
    order(gen, name, "FIRM", "Ordered by Solicitor Name then Receipt Id", "CON:ContactName,INC:IncomeCode", true);
    order(gen, name, "CLIENT", "Ordered by Solicitor Name then Receipt Id", "CON:ContactName,INC:IncomeCode");
}

} // namespace

// The record sources, several multis reading one.
struct DocumentGeneratorClass::RecordViews {
    // Several lists hold the same pointer. For example, matterParties backs all five MTC lists,
    // and only their MTC:Type filters tell them apart.
    std::shared_ptr<MultiView> workItems, incomeWithPayer, receiptAllocations, mattersWithInvoices,
        mattersWithSolicitor, matterParties, matterAuthorities, invoiceReceipts, invoicesWithMatter, estimateItems,
        chronology, contacts;
};

// Every row of T matching the query, each loaded by loadRow.
template <class T>
std::shared_ptr<MultiView> DocumentGeneratorClass::tableView(const char* prefix, std::function<void(const T&)> loadRow)
{
    // The lambda captures this reference rather than the generator, so each view relies on m_ctx
    // outliving it.
    ThreadContext& ctx = m_ctx;
    return std::make_shared<GeneratorRecordView>(names(), QString::fromLatin1(prefix),
                                                 [&ctx, loadRow = std::move(loadRow)](const Filter& where,
                                                                                      GeneratorRecordView::Rows& rows) {
                                                     // Each found record is copied into its row callback,
                                                     // so running a row calls loadRow with that copy and
                                                     // does not read the file again. If the read fails,
                                                     // the failure is reported and no rows are added.
                                                     std::vector<T> found;
                                                     if (Status s = ctx.file<T>().readAll(found, where); !s) {
                                                         tellReadFailure(s);
                                                         return false;
                                                     }
                                                     for (const T& rec : found)
                                                         rows.push_back([rec, loadRow] { loadRow(rec); });
                                                     return true;
                                                 });
}

DocumentGeneratorClass::RecordViews DocumentGeneratorClass::makeRecordViews()
{
    ThreadContext& ctx = m_ctx;
    RecordViews v;
    // These four sources only copy the record into their buffer and load nothing related.
    v.workItems = tableView<WorkItems>("WKI", [this](const WorkItems& r) { WKI = r; });
    v.estimateItems = tableView<EstimateItem>("ESI", [this](const EstimateItem& r) { ESI = r; });
    v.chronology = tableView<Chronology>("CHR", [this](const Chronology& r) { CHR = r; });
    v.contacts = tableView<Contact>("CON", [this](const Contact& r) { CON = r; });
    // Loads the payer's contact into CON as well, through the income's FirmCode.
    v.incomeWithPayer = tableView<Income>("INC", [this](const Income& r) {
        INC = r;
        load(CON, Contact::CodeKey, {r.FirmCode});
    });
    v.receiptAllocations = tableView<ReceiptAllocation>("RCA", [this](const ReceiptAllocation& r) {
        RCA = r;
        load(INC, Income::IncomeKey, {r.ReceiptCode});
        // When the allocation has no positive invoice code, INV is cleared so the previous row's
        // invoice fields do not carry into this row.
        if (r.InvoiceCode > 0)
            load(INV, Invoice::InvoiceKey, {r.InvoiceCode});
        else
            clear(INV);
    });
    v.mattersWithSolicitor = tableView<Matter>("MAT", [this](const Matter& r) {
        MAT = r;
        load(CON, Contact::CodeKey, {r.FirmCode});
    });
    v.matterParties = tableView<MatterContact>("MTC", [this](const MatterContact& r) {
        MTC = r;
        // CON gets the person's company only when the person loads and has a positive company
        // code; otherwise it is cleared. SOL is filled or cleared the same way, so no buffer keeps
        // the previous party's values.
        if (load(PER, Contact::CodeKey, {r.PERSONCODE}) && PER.CompanyContactCode > 0)
            load(CON, Contact::CodeKey, {PER.CompanyContactCode});
        else
            clear(CON);
        if (r.SOLICITORCODE > 0)
            load(SOL, Contact::CodeKey, {r.SOLICITORCODE});
        else
            clear(SOL);
    });
    v.matterAuthorities = tableView<MatterAuthority>("MAU", [this](const MatterAuthority& r) {
        MAU = r;
        // The authority itself goes into AUT; the multi's AUTH order sorts on AUT:Authority.
        load(AUT, Authority::AuthorityKey, {r.AuthorityCode});
    });
    v.invoicesWithMatter = tableView<Invoice>("INV", [this](const Invoice& r) {
        INV = r;
        // If the invoice's matter cannot be loaded, CON is cleared rather than left holding
        // another matter's solicitor.
        if (load(MAT, Matter::CodeKey, {r.JobCode}))
            load(CON, Contact::CodeKey, {MAT.FirmCode});
        else
            clear(CON);
    });
    // A matter's row for each of its invoices, or one row with no invoice.
    v.mattersWithInvoices = std::make_shared<GeneratorRecordView>(
        names(), QStringLiteral("MAT"), [this, &ctx](const Filter& w, GeneratorRecordView::Rows& rows) {
            // The filter applies to the matters only. Each matter's invoices are then read through
            // InvoiceMatterKey with no further filter. A matter with three invoices gives three
            // rows; a matter with none gives one row with INV cleared. These rows set MAT and INV
            // only and do not load CON.
            std::vector<Matter> matters;
            if (Status s = ctx.file<Matter>().readAll(matters, w); !s) {
                tellReadFailure(s);
                return false;
            }
            for (const Matter& m : matters) {
                std::vector<Invoice> invoices;
                // If this read fails, any rows already queued for earlier matters stay in rows.
                if (Status s = ctx.file<Invoice>().read(invoices, Invoice::InvoiceMatterKey, {m.JobCode}); !s) {
                    tellReadFailure(s);
                    return false;
                }
                for (const Invoice& inv : invoices)
                    rows.push_back([this, m, inv] {
                        MAT = m;
                        INV = inv;
                    });
                if (invoices.empty())
                    rows.push_back([this, m] {
                        MAT = m;
                        clear(INV);
                    });
            }
            return true;
        });
    // An invoice's row for each receipt allocated to it.
    v.invoiceReceipts = std::make_shared<GeneratorRecordView>(
        names(), QStringLiteral("INV"), [this, &ctx](const Filter& w, GeneratorRecordView::Rows& rows) {
            // Unlike mattersWithInvoices, an invoice with no allocations gives no row at all. Each
            // row also loads the receipt that the allocation belongs to into INC.
            std::vector<Invoice> invoices;
            if (Status s = ctx.file<Invoice>().readAll(invoices, w); !s) {
                tellReadFailure(s);
                return false;
            }
            for (const Invoice& inv : invoices) {
                std::vector<ReceiptAllocation> allocations;
                if (Status s = ctx.file<ReceiptAllocation>().read(allocations, ReceiptAllocation::AllocationInvoiceKey,
                                                                  {inv.InvoiceCode});
                    !s) {
                    tellReadFailure(s);
                    return false;
                }
                for (const ReceiptAllocation& a : allocations)
                    rows.push_back([this, inv, a] {
                        INV = inv;
                        RCA = a;
                        load(INC, Income::IncomeKey, {a.ReceiptCode});
                    });
            }
            return true;
        });
    return v;
}

// The record sources are built first and then handed out by group: context lists, solicitor lists,
// then practice-wide lists.
void DocumentGeneratorClass::defineMultis()
{
    const RecordViews v = makeRecordViews();
    defineContextMultis(v);
    defineSolicitorMultis(v);
    definePracticeMultis(v);
}

// The rows of the matter, invoice, receipt or estimate a document is made for.
void DocumentGeneratorClass::defineContextMultis(const RecordViews& v)
{
    DocumentGeneratorClass& g = *this;
    // SetMulti replaces ContextValue with the id of the context in force. With matter 42, this
    // filter becomes "MAU:JobCode = 42".
    multi(g, "AUTH", "Matter Authorities", v.matterAuthorities, "MAU:JobCode = ContextValue", "AUT:Authority",
          &COUNTAUTH);
    multi(g, "CHRONO", "Matter Chronology", v.chronology, "CHR:JobCode = ContextValue", "CHR:DateFrom,CHR:TimeFrom",
          &COUNTCHRONO);
    order(g, "CHRONO", "TOPIC", "Ordered by Topic", "CHR:Topic,CHR:DateFrom,CHR:TimeFrom");
    order(g, "CHRONO", "WITNESS", "Ordered by Witness", "CHR:Witnesses,CHR:DateFrom,CHR:TimeFrom");
    order(g, "CHRONO", "EVENTAGREED", "Ordered by Event Agreed", "CHR:EventAgreed,CHR:DateFrom,CHR:TimeFrom");
    order(g, "CHRONO", "REF", "Ordered by Reference", "CHR:Reference,CHR:DateFrom,CHR:TimeFrom");
    order(g, "CHRONO", "BRIEF", "Ordered by Brief Page No", "CHR:BriefPageNo,CHR:DateFrom,CHR:TimeFrom");
    // WIP and DISB read the same work-item source and are split only by ItemType: 1 for time
    // entries, 2 for disbursements.
    multi(g, "WIP", "Invoice Time Entries", v.workItems, "WKI:InvoiceCode = ContextValue AND WKI:ItemType = 1",
          "WKI:InvoiceOrder", &COUNTWIP);
    order(g, "WIP", "DATE", "Ordered by Date", "WKI:ItemDate,WKI:ItemTime");
    order(g, "WIP", "DESC", "Ordered by Description", "WKI:AdditionalText");
    multi(g, "DISB", "Invoice Disbursements", v.workItems, "WKI:InvoiceCode = ContextValue AND WKI:ItemType = 2",
          "WKI:InvoiceOrder", &COUNTDISB);
    order(g, "DISB", "DATE", "Ordered by Date", "WKI:ItemDate");
    order(g, "DISB", "DESC", "Ordered by Description", "WKI:AdditionalText");
    multi(g, "RECALLOC", "Receipt Allocations", v.receiptAllocations, "RCA:ReceiptCode = ContextValue",
          "RCA:InvoiceCode", &COUNTRECALLOC);
    multi(g, "INVOICE", "Matter Invoices", v.invoicesWithMatter, "INV:JobCode = ContextValue", "INV:InvoiceCode",
          &COUNTINVOICE);
    invoiceOrders(g, "INVOICE");
    // AccumulateMultiTotals gives this list its own branch, adding each allocation's amount rather
    // than the whole receipt.
    multi(g, "RECEIPT", "Matter Receipt Allocations", v.invoiceReceipts,
          "INV:JobCode = ContextValue AND (INC:IncomeClass = 'Receipt' OR INC:IncomeClass = 'Write Off')",
          "INC:IncomeCode", &COUNTRECEIPT);
    order(g, "RECEIPT", "ID", "Ordered by Receipt Id", "INC:IncomeCode");
    order(g, "RECEIPT", "DATE", "Ordered by Receipt Date", "INC:IncomeDate");
    multi(g, "ESTITEM", "Matter Estimate Items", v.estimateItems, "ESI:EstimateCode = ContextValue", "ESI:Order",
          &COUNTESTITEM);
    // The five party lists share matterParties and differ only by MTC:Type, which runs from 0 to
    // 4. Each has its own count field.
    multi(g, "MATCONTACT", "Matter Contacts", v.matterParties, "MTC:JobCode = ContextValue AND MTC:Type = 0",
          "MTC:Order", &COUNTMATTERCONTACT);
    multi(g, "MATPLAIN", "Matter Plaintiffs", v.matterParties, "MTC:JobCode = ContextValue AND MTC:Type = 1",
          "MTC:Order", &COUNTMATTERPLAINTIFFS);
    multi(g, "MATDEF", "Matter Defendants", v.matterParties, "MTC:JobCode = ContextValue AND MTC:Type = 2", "MTC:Order",
          &COUNTMATTERDEFENDANTS);
    multi(g, "MATXCLAIM", "Matter Cross Claimants", v.matterParties, "MTC:JobCode = ContextValue AND MTC:Type = 3",
          "MTC:Order", &COUNTMATTERCROSSCLAIMANTS);
    multi(g, "MATXDEF", "Matter Cross Defendants", v.matterParties, "MTC:JobCode = ContextValue AND MTC:Type = 4",
          "MTC:Order", &COUNTMATTERCROSSDEFENDANTS);
}

// A solicitor's matters, invoices and receipts (the FIRM names are the old ones).
void DocumentGeneratorClass::defineSolicitorMultis(const RecordViews& v)
{
    DocumentGeneratorClass& g = *this;
    // Each FIRM list is a deprecated twin of the CLIENT list below it, with the same source,
    // filter, order and count field.
    multi(g, "FIRMMAT", "Solicitor Matters", v.mattersWithSolicitor, "MAT:FirmCode = ContextValue", "MAT:ShortName",
          &COUNTMATTER, true);
    matterOrders(g, "FIRMMAT", "Ordered by Matter Date", false);
    multi(g, "CLIENTMAT", "Solicitor Matters", v.mattersWithSolicitor, "MAT:FirmCode = ContextValue", "MAT:ShortName",
          &COUNTMATTER);
    matterOrders(g, "CLIENTMAT", "Ordered by Date", false);
    multi(g, "FIRMINV", "Solicitor Invoices", v.mattersWithInvoices, "MAT:FirmCode = ContextValue", "INV:InvoiceCode",
          &COUNTINVOICE, true);
    invoiceOrders(g, "FIRMINV");
    multi(g, "CLIENTINV", "Solicitor Invoices", v.mattersWithInvoices, "MAT:FirmCode = ContextValue", "INV:InvoiceCode",
          &COUNTINVOICE);
    invoiceOrders(g, "CLIENTINV");
    // Only the Receipt income class is listed, so write-offs are left out here, unlike the matter
    // RECEIPT list.
    multi(g, "FIRMREC", "Solicitor Receipts", v.incomeWithPayer,
          "INC:FirmCode = ContextValue AND INC:IncomeClass = 'Receipt'", "INC:IncomeCode", &COUNTRECEIPT, true);
    receiptOrders(g, "FIRMREC");
    multi(g, "CLIENTREC", "Solicitor Receipts", v.incomeWithPayer,
          "INC:FirmCode = ContextValue AND INC:IncomeClass = 'Receipt'", "INC:IncomeCode", &COUNTRECEIPT);
    receiptOrders(g, "CLIENTREC");
}

// The whole practice, needing no context.
void DocumentGeneratorClass::definePracticeMultis(const RecordViews& v)
{
    DocumentGeneratorClass& g = *this;
    // An empty filter has no ContextValue to replace, so these lists take every record whatever
    // context is in force.
    multi(g, "ALLMAT", "All Matters", v.mattersWithSolicitor, "", "MAT:ShortName", &COUNTMATTER);
    matterOrders(g, "ALLMAT", "Ordered by Matter Date", true);
    multi(g, "ALLINV", "All Invoices", v.invoicesWithMatter, "", "INV:InvoiceCode", &COUNTINVOICE);
    invoiceOrders(g, "ALLINV");
    multi(g, "ALLREC", "All Receipts", v.incomeWithPayer, "INC:IncomeClass = 'Receipt'", "INC:IncomeCode",
          &COUNTRECEIPT);
    receiptOrders(g, "ALLREC");
    multi(g, "ALLCONTACT", "All Contacts", v.contacts, "", "CON:ContactName", &COUNTCONTACT);
    // ALLFIRM is the deprecated twin of ALLCOMPANIES. Contact type 1 is used for companies and 0
    // for people.
    multi(g, "ALLFIRM", "All Companies", v.contacts, "CON:ContactType = 1", "CON:ContactName", &COUNTCONTACT, true);
    multi(g, "ALLCOMPANIES", "All Companies", v.contacts, "CON:ContactType = 1", "CON:ContactName", &COUNTCONTACT);
    multi(g, "ALLPEOPLE", "All People", v.contacts, "CON:ContactType = 0", "CON:ContactName", &COUNTCONTACT);
}

void DocumentGeneratorClass::ResetMultiCounts()
{
    LetterGeneratorClass::ResetMultiCounts();
    // In template mode the sums are kept; otherwise every one is reset to its default in a new
    // Sums.
    if (!TEMPLATEMODE)
        SUM = Sums{};
}

// Resets only the sums that the named list feeds. Values are copied from a default-built Sums, so
// each field returns to its own initialiser rather than an assumed zero. The name is uppercased
// first, so "wip" and "WIP" match alike.
void DocumentGeneratorClass::ResetMultiCount(const QString& name)
{
    LetterGeneratorClass::ResetMultiCount(name);
    const QString n = name.toUpper();
    const Sums zero;
    if (n == u"WIP") {
        SUM.wipGst = zero.wipGst, SUM.wipPrice = zero.wipPrice, SUM.wipPriceIncGst = zero.wipPriceIncGst;
        SUM.wipHours = zero.wipHours, SUM.wipDays = zero.wipDays, SUM.wipDiscounts = zero.wipDiscounts;
        SUM.wipFixed = zero.wipFixed;
    } else if (n == u"DISB") {
        SUM.disbGst = zero.disbGst, SUM.disbPrice = zero.disbPrice, SUM.disbPriceIncGst = zero.disbPriceIncGst;
    } else if (kInvoiceMultis.contains(n)) {
        SUM.invGst = zero.invGst, SUM.invTotal = zero.invTotal, SUM.invPaid = zero.invPaid;
        SUM.invInterest = zero.invInterest, SUM.invInterestPaid = zero.invInterestPaid;
    } else if (kReceiptMultis.contains(n)) {
        SUM.recTotal = zero.recTotal;
    } else if (n == u"ESTITEM") {
        SUM.esiPriceFrom = zero.esiPriceFrom, SUM.esiPriceTo = zero.esiPriceTo;
    }
}

// Reads the shared buffers, so it must run after the current row's callback has loaded them. In
// template mode nothing is added.
void DocumentGeneratorClass::AccumulateMultiTotals(const QString& name)
{
    if (TEMPLATEMODE)
        return;
    const QString n = name.toUpper();
    if (n == u"WIP") {
        SUM.wipGst += WKI.GSTCHARGED;
        SUM.wipPrice += WKI.PRICECHARGED;
        SUM.wipPriceIncGst += WKI.PRICEINCGSTCHARGED;
        const QString type = WKI.QuantityType.trimmed();
        // The WIP rows load WKI only, so the inclusive choice comes from whatever matter is
        // already in MAT.
        const bool inclusive = MAT.GSTType == GST::Inclusive;
        // Only quantity types H and D add to hours and days; any other type adds to neither.
        if (type == u"H")
            SUM.wipHours += WKI.Quantity;
        else if (type == u"D")
            SUM.wipDays += WKI.Quantity;
        // Type F adds its charged price to wipFixed. Any other type adds the gap between the
        // computed price and the charged price to wipDiscounts. For example, a computed 200
        // charged at 180 adds 20. A matter whose GST type is inclusive uses the GST-inclusive
        // figures on both sides.
        if (type == u"F") {
            SUM.wipFixed += inclusive ? WKI.PRICEINCGSTCHARGED : WKI.PRICECHARGED;
        } else {
            const TimeEntryPrice p = CalculateTimeEntry(m_ctx, PricingSettings::of(SYS), TimeEntryInput::of(WKI));
            SUM.wipDiscounts += inclusive ? p.priceIncGST - WKI.PRICEINCGSTCHARGED : p.price - WKI.PRICECHARGED;
        }
    } else if (n == u"DISB") {
        SUM.disbGst += WKI.GSTCHARGED;
        SUM.disbPrice += WKI.PRICECHARGED;
        SUM.disbPriceIncGst += WKI.PRICEINCGSTCHARGED;
    } else if (kInvoiceMultis.contains(n)) {
        SUM.invGst += INV.GST;
        SUM.invTotal += INV.InvoiceTotal;
        SUM.invPaid += INV.AmountPaid;
        SUM.invInterest += INVOICEINTEREST;
        SUM.invInterestPaid += INVOICEINTERESTPAID;
    } else if (n == u"RECEIPT") {
        SUM.recTotal += RCA.Amount;
    } else if (kReceiptMultis.contains(n)) {
        SUM.recTotal += INC.Amount + INC.GST;
    } else if (n == u"ESTITEM") {
        SUM.esiPriceFrom += ESI.PriceFrom;
        SUM.esiPriceTo += ESI.PriceTo;
    }
}

Level DocumentGeneratorClass::SetMulti(const QString& name, const QString& order)
{
    // Any base result other than Done is turned into Failed.
    if (LetterGeneratorClass::SetMulti(name, order) != Level::Done)
        return Level::Failed;
    // Template mode skips both the context checks and the ContextValue replacement, leaving
    // MULTIFILTER as the base set it.
    if (TEMPLATEMODE)
        return Level::Done;
    const QString n = name.toUpper();
    const QString current = CURRENTCONTEXT.toUpper();
    const auto refuse = [](const char* caption, const char* text) {
        tell(QString::fromLatin1(caption), QString::fromLatin1(text));
        return Level::Failed;
    };
    // Time entries, disbursements and receipt allocations can only be filtered by the invoice or
    // receipt they are generated for, so any other context is refused.
    if (n == u"WIP" || n == u"DISB") {
        if (current != u"INVOICE")
            return refuse("Invoice Document",
                          "In order to generate this document, Zarn needs to know which Invoice it is being "
                          "generated for.||Please generate this document from the Invoice window.");
    } else if (n == u"RECALLOC") {
        if (current != u"RECEIPT")
            return refuse("Receipt Document",
                          "In order to generate this document, Zarn needs to know which Receipt it is being "
                          "generated for.||Please generate this document from the Receipt window.");
    } else if (kMatterMultis.contains(n)) {
        if (current != u"MATTER") {
            // A document started from a receipt can still use matter lists if the receipt's matter
            // can be worked out. A matter id below 1 means the receipt spans more than one matter,
            // per the message shown, and the list is refused.
            if (ORIGCONTEXT.toUpper() == u"RECEIPT") {
                int32_t m = 0;
                if (Status s = GetReceiptMatter(m_ctx, INC.IncomeCode, m); !s) {
                    tellReadFailure(s);
                    return Level::Failed;
                }
                if (m < 1)
                    return refuse("Receipt Document", "The receipt has been allocated to invoices across from more "
                                                      "than one matter so Zarn cannot generate it.");
                CURRENTCONTEXT = QStringLiteral("MATTER");
                CURRENTCONTEXTID = m;
            } else {
                return refuse("Matter Document",
                              "In order to generate this document, Zarn needs to know which Matter it is being "
                              "generated for.||Please generate this document from the Matter window.");
            }
        }
    } else if (kSolicitorMultis.contains(n)) {
        if (current != u"CONTACT") {
            // Outside a contact context, the user is asked for a contact through selectContact
            // when that callback is set. A missing callback, a zero result or a negative result
            // all lead to a refusal.
            const int32_t contact = selectContact ? selectContact() : 0;
            if (contact <= 0)
                return refuse("Contact Document",
                              "In order to generate this document, Zarn needs to know which Contact it is being "
                              "generated for.||Please generate this document from the Contact window.");
            CURRENTCONTEXT = QStringLiteral("CONTACT");
            CURRENTCONTEXTID = contact;
        }
    }
    // The filter takes the id of the context now in force.
    for (const MultiDecl& m : multis()) {
        // The match is against MULTINAME, not the uppercased argument. Each matching declaration
        // overwrites MULTIFILTER, and with no match it keeps its earlier value. With
        // CURRENTCONTEXTID 17, "MAT:FirmCode = ContextValue" becomes "MAT:FirmCode = 17".
        if (m.name == MULTINAME) {
            MULTIFILTER = m.filter;
            MULTIFILTER.replace(QStringLiteral("ContextValue"), QString::number(CURRENTCONTEXTID), Qt::CaseInsensitive);
        }
    }
    return Level::Done;
}

Level DocumentGeneratorClass::SetMultiContext()
{
    // The base result is returned unchanged unless one of the fetches below fails.
    const Level base = LetterGeneratorClass::SetMultiContext();
    const QString n = MULTINAME.toUpper();
    static const QStringList converting{"INVOICE", "RECEIPT",   "FIRMMAT", "CLIENTMAT",  "FIRMINV", "CLIENTINV",
                                        "FIRMREC", "CLIENTREC", "ESTITEM", "MATCONTACT", "AUTH",    "CHRONO"};
    // Only the lists named above have their context converted; all others keep what the base set.
    if (!converting.contains(n))
        return base;
    const QString origin = ORIGCONTEXT.toUpper();
    // An invoice origin moves the context to that invoice's matter, and a receipt origin moves it
    // to the receipt's payer contact. If the record is not found, the context stays as it was.
    if (origin == u"INVOICE") {
        std::optional<Invoice> inv;
        if (Status s = m_ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {ORIGCONTEXTID}); !s) {
            tellReadFailure(s);
            return Level::Failed;
        }
        if (inv) {
            CURRENTCONTEXT = QStringLiteral("MATTER");
            CURRENTCONTEXTID = inv->JobCode;
        }
    } else if (origin == u"RECEIPT") {
        std::optional<Income> inc;
        if (Status s = m_ctx.file<Income>().fetch(inc, Income::IncomeKey, {ORIGCONTEXTID}); !s) {
            tellReadFailure(s);
            return Level::Failed;
        }
        if (inc) {
            CURRENTCONTEXT = QStringLiteral("CONTACT");
            CURRENTCONTEXTID = inc->FirmCode;
        }
    }
    // A solicitor list in a matter context moves on to that matter's solicitor contact. Starting
    // from invoice 5 on matter 12, whose FirmCode is 3, CLIENTINV ends in CONTACT 3.
    if (CURRENTCONTEXT == u"MATTER" && kSolicitorMultis.contains(n)) {
        std::optional<Matter> mat;
        if (Status s = m_ctx.file<Matter>().fetch(mat, Matter::CodeKey, {CURRENTCONTEXTID}); !s) {
            tellReadFailure(s);
            return Level::Failed;
        }
        if (mat) {
            CURRENTCONTEXT = QStringLiteral("CONTACT");
            CURRENTCONTEXTID = mat->FirmCode;
        }
    }
    return base;
}

} // namespace zarn
