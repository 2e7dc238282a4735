#include "documents/data/DocumentGeneratorClass.h"

#include <algorithm>

#include <QFileInfo>
#include <QRegularExpression>

#include "billing/pricing/CalculateTimeEntry.h"
#include "billing/pricing/GetFormattedQuantity.h"
#include "billing/pricing/MatterTotals.h"
#include "billing/pricing/ReceiptAllocations.h"
#include "billing/pricing/TimeEntryPrice.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Fields.h"
#include "documents/data/DefaultTemplates.h"
#include "documents/data/GeneratorQuestions.h"
#include "framework/macros/ExpandMacros.h"
#include "matters/MatterLookups.h"
#include "matters/research/GetFormattedChronoDate.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

void tell(const QString& caption, const QString& text)
{
    showMessage(caption, text, Icon::Information);
}

void tellReadFailure(const Status& s)
{
    showMessage(s.title, s.message, Icon::Stop);
}

// Every column of a record under "PREFIX:Name", read when a formula uses it.
void bindRecord(ExpressionEvaluator& names, const QString& prefix, const TableDef& table, const void* record)
{
    const auto* base = static_cast<const char*>(record);
    for (const TableDef::Column& col : table.columns()) {
        const char* at = base + col.offset;
        const QString name = prefix + u':' + col.name;
        switch (col.kind) {
        case FieldKind::Byte: names.bind(name, reinterpret_cast<const uint8_t*>(at)); break;
        case FieldKind::Short: names.bind(name, reinterpret_cast<const int16_t*>(at)); break;
        case FieldKind::UShort: names.bind(name, reinterpret_cast<const uint16_t*>(at)); break;
        case FieldKind::Long:
        case FieldKind::Date:
        case FieldKind::Time: names.bind(name, reinterpret_cast<const int32_t*>(at)); break;
        case FieldKind::ULong: names.bind(name, reinterpret_cast<const uint32_t*>(at)); break;
        case FieldKind::Text:
        case FieldKind::Memo: names.bind(name, reinterpret_cast<const QString*>(at)); break;
        case FieldKind::Decimal: names.bind(name, reinterpret_cast<const Decimal*>(at)); break;
        case FieldKind::Real: {
            const auto* real = reinterpret_cast<const double*>(at);
            names.bind(name, ExpressionEvaluator::Getter(
                                 [real] { return ExpressionValue::text(QString::number(*real, 'f', 6)); }));
            break;
        }
        case FieldKind::Blob: break;
        }
    }
}

const QStringList kSolicitorMultis{"FIRMINV", "CLIENTINV", "FIRMMAT", "CLIENTMAT", "FIRMREC", "CLIENTREC"};
const QStringList kMatterMultis{"INVOICE", "RECEIPT", "MATCONTACT", "ESTITEM", "AUTH", "CHRONO"};
const QStringList kInvoiceMultis{"INVOICE", "FIRMINV", "CLIENTINV", "ALLINV"};
const QStringList kReceiptMultis{"RECEIPT", "FIRMREC", "CLIENTREC", "ALLREC"};
const QStringList kPartyMultis{"MATPLAIN", "MATDEF", "MATXCLAIM", "MATXDEF", "MATCONTACT"};

// Sort keys compare as numbers when both read as numbers, else as texts.
int compareKeys(const QStringList& a, const QStringList& b)
{
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        bool an = false;
        bool bn = false;
        const auto ad = Decimal::fromText(a[i]);
        const auto bd = Decimal::fromText(b[i]);
        an = ad.has_value() && !a[i].trimmed().isEmpty();
        bn = bd.has_value() && !b[i].trimmed().isEmpty();
        int c = 0;
        if (an && bn)
            c = *ad < *bd ? -1 : (*bd < *ad ? 1 : 0);
        else
            c = a[i].trimmed().compare(b[i].trimmed(), Qt::CaseInsensitive);
        if (c != 0)
            return c;
    }
    return 0;
}

} // namespace

// The records of one record source: its primary rows read in one query (the
// leading comparison of the filter on a primary field becomes the query's
// condition), each row's joined records loaded, the whole filter tested on
// the bound names and the rows sorted by the order's fields.
class DocumentGeneratorClass::RecordView final : public MultiView {
public:
    // Reads the primary rows matching `where`; each row is a loader that puts
    // the row and its joined records into the buffers. False on a failed read.
    using Reader = std::function<bool(const Filter& where, std::vector<std::function<void()>>& rows)>;

    RecordView(DocumentGeneratorClass& gen, QString prefix, Reader reader)
        : m_gen(gen), m_prefix(std::move(prefix)), m_reader(std::move(reader))
    {}

    bool open(const QString& filter, const QString& order) override
    {
        m_rows.clear();
        m_next = 0;
        std::vector<std::function<void()>> rows;
        if (!m_reader(leadingCondition(filter), rows))
            return false;
        const QStringList orderFields = order.split(u',', Qt::SkipEmptyParts);
        struct Keyed {
            QStringList keys;
            std::function<void()> load;
        };
        std::vector<Keyed> kept;
        for (auto& load : rows) {
            load();
            if (!filter.trimmed().isEmpty()) {
                const auto r = m_gen.names().evaluate(filter);
                if (!r.ok())
                    return false;
                if (r.value.trimmed().isEmpty() || r.value.trimmed() == u"0")
                    continue;
            }
            Keyed k{{}, std::move(load)};
            for (const QString& field : orderFields)
                k.keys << m_gen.names().evaluate(field.trimmed()).value;
            kept.push_back(std::move(k));
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Keyed& a, const Keyed& b) { return compareKeys(a.keys, b.keys) < 0; });
        for (Keyed& k : kept)
            m_rows.push_back(std::move(k.load));
        return true;
    }

    bool next() override
    {
        if (m_next >= m_rows.size())
            return false;
        m_rows[m_next++]();
        return true;
    }

    void close() override { m_rows.clear(); }

private:
    // "WKI:InvoiceCode = 12 AND ..." gives the query InvoiceCode = 12.
    Filter leadingCondition(const QString& filter) const
    {
        static const QRegularExpression leading(QStringLiteral(
                                                    R"(^\s*([A-Za-z]+):([A-Za-z0-9_]+)\s*=\s*(-?\d+)\s*(?:$|\bAND\b))"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = leading.match(filter);
        if (!m.hasMatch() || m.captured(1).compare(m_prefix, Qt::CaseInsensitive) != 0)
            return {};
        return Filter::eq(m.captured(2), m.captured(3).toLongLong());
    }

    DocumentGeneratorClass& m_gen;
    QString m_prefix;
    Reader m_reader;
    std::vector<std::function<void()>> m_rows;
    size_t m_next = 0;
};

DocumentGeneratorClass::DocumentGeneratorClass(ThreadContext& ctx) : m_ctx(ctx)
{
    // The program's own windows, each asked on this generator's context.
    const GeneratorQuestions& asked = generatorQuestions();
    if (auto q = asked.matterContact)
        selectMatterContact = [q, &ctx](int32_t job) { return q(ctx, job); };
    if (auto q = asked.firmPerson)
        selectFirmPerson = [q, &ctx](int32_t firm) { return q(ctx, firm); };
    if (auto q = asked.contact)
        selectContact = [q, &ctx] { return q(ctx); };
    if (auto q = asked.entry)
        promptForEntry = [q, &ctx](int kind, const QString& picture, const QString& description) {
            return q(ctx, kind, picture, description);
        };
}

DocumentGeneratorClass::~DocumentGeneratorClass() = default;

template <class T>
void DocumentGeneratorClass::clear(T& buffer)
{
    buffer = T{};
}

template <class T>
bool DocumentGeneratorClass::load(T& buffer, const KeyRef& key, const KeyValues& values)
{
    std::optional<T> rec;
    if (Status s = m_ctx.file<T>().fetch(rec, key, values); !s)
        tellReadFailure(s);
    if (rec) {
        buffer = std::move(*rec);
        return true;
    }
    buffer = T{};
    return false;
}

Level DocumentGeneratorClass::Prepare(const QString& templatesFolder, bool templateMode, bool bindData,
                                      int wordProcessor)
{
    const Level init = Init(templateMode, m_ctx, templatesFolder, wordProcessor);
    // The templates folder gets the default templates the first time it is used.
    if (const Status copied = installDefaultTemplates(templatesFolder); !copied.isOk())
        showMessage(copied.title, copied.message, Icon::Exclamation);
    std::vector<System> systems;
    if (Status s = m_ctx.file<System>().readAll(systems); !s)
        tellReadFailure(s);
    if (!systems.empty())
        SYS = systems.front();
    TRACKDOCUMENTS = (SYS.TRACKDOCUMENTS & 0xff) != 0;
    if (TEMPLATEMODE)
        return init;
    if (bindData) {
        bindNames();
        m_bound = true;
    }
    defineMultis();
    return init;
}

void DocumentGeneratorClass::Kill()
{
    if (!TEMPLATEMODE && m_bound)
        names().clear();
    m_bound = false;
}

void DocumentGeneratorClass::bindNames()
{
    ExpressionEvaluator& n = names();
    bindRecord(n, QStringLiteral("AUT"), Authority::table(), &AUT);
    bindRecord(n, QStringLiteral("CHR"), Chronology::table(), &CHR);
    bindRecord(n, QStringLiteral("TOP"), Topic::table(), &TOP);
    ThreadContext& ctx = m_ctx;
    n.bindFunction(QStringLiteral("FormatField"), 3,
                   [&ctx](const QStringList& a) { return FormatField(ctx, a.value(0), a.value(1), a.value(2)); });
    const auto quantity = [](const QStringList& a) {
        return GetFormattedQuantity(a.value(0), a.value(1), a.value(2), false);
    };
    n.bindFunction(QStringLiteral("GetFormattedQuantity"), 3, quantity);
    n.bindFunction(QStringLiteral("FormatQuantity"), 3, quantity);
    n.bindFunction(QStringLiteral("ReceiptAllocations"), 1,
                   [&ctx](const QStringList& a) { return ReceiptAllocations(ctx, a.value(0)); });
    n.bindFunction(QStringLiteral("GetFormattedChronoDate"), 6, [](const QStringList& a) {
        return GetFormattedChronoDate(a.value(0), a.value(1), a.value(2), a.value(3), a.value(4), a.value(5));
    });
    n.bindFunction(QStringLiteral("GetFirstMatterContactName"), 2,
                   [&ctx](const QStringList& a) { return GetFirstMatterContactName(ctx, a.value(0), a.value(1)); });
    n.bindFunction(QStringLiteral("GetContactBestAddress"), 0,
                   [this](const QStringList&) { return GetContactBestAddress(CON); });
    n.bindFunction(QStringLiteral("PromptForEntry"), 3, [this](const QStringList& a) {
        if (!promptForEntry)
            return QString();
        return promptForEntry(a.value(0).trimmed().toInt(), a.value(1), a.value(2)).left(1000);
    });
    bindRecord(n, QStringLiteral("ESI"), EstimateItem::table(), &ESI);
    bindRecord(n, QStringLiteral("CON"), Contact::table(), &CON);
    bindRecord(n, QStringLiteral("MAT"), Matter::table(), &MAT);
    bindRecord(n, QStringLiteral("PER"), Person::table(), &PER);
    bindRecord(n, QStringLiteral("INC"), Income::table(), &INC);
    bindRecord(n, QStringLiteral("RCA"), ReceiptAllocation::table(), &RCA);
    bindRecord(n, QStringLiteral("INV"), Invoice::table(), &INV);
    bindRecord(n, QStringLiteral("WKI"), WorkItems::table(), &WKI);
    bindRecord(n, QStringLiteral("MTC"), MatterContact::table(), &MTC);
    bindRecord(n, QStringLiteral("SYS"), System::table(), &SYS);
    n.bind(QStringLiteral("INV:Interest"), &INVOICEINTEREST);
    n.bind(QStringLiteral("INV:InterestPaid"), &INVOICEINTERESTPAID);
    const std::pair<const char*, const int32_t*> counts[] = {
        {"Count:WIP", &COUNTWIP},
        {"Count:Disb", &COUNTDISB},
        {"Count:EstItem", &COUNTESTITEM},
        {"Count:Invoice", &COUNTINVOICE},
        {"Count:RecAlloc", &COUNTRECALLOC},
        {"Count:Matter", &COUNTMATTER},
        {"Count:Firm", &COUNTFIRM},
        {"Count:Contact", &COUNTCONTACT},
        {"Count:Auth", &COUNTAUTH},
        {"Count:Chrono", &COUNTCHRONO},
        {"Count:MatCon", &COUNTMATTERCONTACT},
        {"Count:MatPlain", &COUNTMATTERPLAINTIFFS},
        {"Count:MatDef", &COUNTMATTERDEFENDANTS},
        {"Count:MatXClaim", &COUNTMATTERCROSSCLAIMANTS},
        {"Count:MatXDef", &COUNTMATTERCROSSDEFENDANTS},
    };
    for (const auto& [name, count] : counts)
        n.bind(QString::fromLatin1(name), count);
    const std::pair<const char*, const Decimal*> sums[] = {
        {"Sum:WIP:GST", &SUM.wipGst},
        {"Sum:WIP:Price", &SUM.wipPrice},
        {"Sum:WIP:PriceIncGST", &SUM.wipPriceIncGst},
        {"Sum:WIP:Hours", &SUM.wipHours},
        {"Sum:WIP:Days", &SUM.wipDays},
        {"Sum:WIP:Fixed", &SUM.wipFixed},
        {"Sum:WIP:Discounts", &SUM.wipDiscounts},
        {"Sum:Disb:GST", &SUM.disbGst},
        {"Sum:Disb:Price", &SUM.disbPrice},
        {"Sum:Disb:PriceIncGST", &SUM.disbPriceIncGst},
        {"Sum:Inv:GST", &SUM.invGst},
        {"Sum:Inv:Total", &SUM.invTotal},
        {"Sum:Inv:Paid", &SUM.invPaid},
        {"Sum:Inv:Interest", &SUM.invInterest},
        {"Sum:Inv:InterestPaid", &SUM.invInterestPaid},
        {"Sum:Rec:Total", &SUM.recTotal},
        {"Sum:Est:PriceFrom", &SUM.esiPriceFrom},
        {"Sum:Est:PriceTo", &SUM.esiPriceTo},
    };
    for (const auto& [name, sum] : sums)
        n.bind(QString::fromLatin1(name), sum);
    GSTRATE = SYS.TAXRATE;
    n.bind(QStringLiteral("GST:Rate"), &GSTRATE);
    n.bind(QStringLiteral("GST:Inclusive"), &GSTINCLUSIVE);
    n.bind(QStringLiteral("GST:Exclusive"), &GSTEXCLUSIVE);
    n.bind(QStringLiteral("GST:Free"), &GSTFREE);
}

void DocumentGeneratorClass::defineMultis()
{
    ThreadContext& ctx = m_ctx;
    // Every primary row of a table matching `where`, read in one query.
    const auto rowsOf = [&ctx](auto tag, const Filter& where, auto loadRow,
                               std::vector<std::function<void()>>& rows) -> bool {
        using T = decltype(tag);
        std::vector<T> found;
        if (Status s = ctx.file<T>().readAll(found, where); !s) {
            tellReadFailure(s);
            return false;
        }
        for (const T& rec : found)
            rows.push_back([rec, loadRow] { loadRow(rec); });
        return true;
    };
    const auto view = [this](const char* prefix, RecordView::Reader reader) {
        return std::make_shared<RecordView>(*this, QString::fromLatin1(prefix), std::move(reader));
    };

    const auto workItems = view("WKI", [=, this](const Filter& w, auto& rows) {
        return rowsOf(
            WorkItems{}, w, [this](const WorkItems& r) { WKI = r; }, rows);
    });
    const auto incomeWithPayer = view("INC", [=, this](const Filter& w, auto& rows) {
        return rowsOf(
            Income{}, w,
            [this](const Income& r) {
                INC = r;
                load(CON, Contact::CodeKey, {r.FirmCode});
            },
            rows);
    });
    const auto receiptAllocations = view("RCA", [=, this](const Filter& w, auto& rows) {
        return rowsOf(
            ReceiptAllocation{}, w,
            [this](const ReceiptAllocation& r) {
                RCA = r;
                load(INC, Income::IncomeKey, {r.ReceiptCode});
                if (r.InvoiceCode > 0)
                    load(INV, Invoice::InvoiceKey, {r.InvoiceCode});
                else
                    clear(INV);
            },
            rows);
    });
    const auto mattersWithInvoices = view("MAT", [=, this, &ctx](const Filter& w, auto& rows) {
        std::vector<Matter> matters;
        if (Status s = ctx.file<Matter>().readAll(matters, w); !s) {
            tellReadFailure(s);
            return false;
        }
        for (const Matter& m : matters) {
            std::vector<Invoice> invoices;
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
    const auto mattersWithSolicitor = view("MAT", [=, this](const Filter& w, auto& rows) {
        return rowsOf(
            Matter{}, w,
            [this](const Matter& r) {
                MAT = r;
                load(CON, Contact::CodeKey, {r.FirmCode});
            },
            rows);
    });
    const auto matterParties = view("MTC", [=, this](const Filter& w, auto& rows) {
        return rowsOf(
            MatterContact{}, w,
            [this](const MatterContact& r) {
                MTC = r;
                if (load(PER, Contact::CodeKey, {r.PERSONCODE}) && PER.CompanyContactCode > 0)
                    load(CON, Contact::CodeKey, {PER.CompanyContactCode});
                else
                    clear(CON);
                if (r.SOLICITORCODE > 0)
                    load(SOL, Contact::CodeKey, {r.SOLICITORCODE});
                else
                    clear(SOL);
            },
            rows);
    });
    const auto matterAuthorities = view("MAU", [=, this](const Filter& w, auto& rows) {
        return rowsOf(
            MatterAuthority{}, w,
            [this](const MatterAuthority& r) {
                MAU = r;
                load(AUT, Authority::AuthorityKey, {r.AuthorityCode});
            },
            rows);
    });
    const auto invoiceReceipts = view("INV", [=, this, &ctx](const Filter& w, auto& rows) {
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
    const auto invoicesWithMatter = view("INV", [=, this](const Filter& w, auto& rows) {
        return rowsOf(
            Invoice{}, w,
            [this](const Invoice& r) {
                INV = r;
                if (load(MAT, Matter::CodeKey, {r.JobCode}))
                    load(CON, Contact::CodeKey, {MAT.FirmCode});
                else
                    clear(CON);
            },
            rows);
    });
    const auto estimateItems = view("ESI", [=, this](const Filter& w, auto& rows) {
        return rowsOf(
            EstimateItem{}, w, [this](const EstimateItem& r) { ESI = r; }, rows);
    });
    const auto chronology = view("CHR", [=, this](const Filter& w, auto& rows) {
        return rowsOf(
            Chronology{}, w, [this](const Chronology& r) { CHR = r; }, rows);
    });
    const auto contacts = view("CON", [=, this](const Filter& w, auto& rows) {
        return rowsOf(
            Contact{}, w, [this](const Contact& r) { CON = r; }, rows);
    });

    const auto multi = [this](const char* name, const char* description, std::shared_ptr<MultiView> v,
                              const char* filter, const char* order, int32_t* count, bool deprecated) {
        AddMulti(QString::fromLatin1(name), QString::fromLatin1(description), std::move(v), QString::fromLatin1(filter),
                 QString::fromLatin1(order), count, deprecated);
    };
    const auto order = [this](const char* name, const char* orderName, const char* description, const char* expression,
                              bool deprecated = false) {
        AddMultiOrder(QString::fromLatin1(name), QString::fromLatin1(description), QString::fromLatin1(orderName),
                      QString::fromLatin1(expression), deprecated);
    };
    const auto invoiceOrders = [&](const char* name) {
        order(name, "ID", "Ordered by Invoice Id", "INV:InvoiceCode");
        order(name, "DATE", "Ordered by Invoice Date", "INV:InvoiceDate");
        order(name, "MATTER", "Ordered by Matter Short Name", "MAT:ShortName,INV:InvoiceCode");
    };
    const auto matterOrders = [&](const char* name, const char* dateDescription, bool clientFirst) {
        order(name, "NAME", "Ordered by Matter", "MAT:Matter");
        order(name, "SHORT", "Ordered by Short Name", "MAT:Shortname");
        order(name, "DATE", dateDescription, "MAT:Date");
        if (clientFirst)
            order(name, "CLIENT", "Ordered by Solicitor Name", "CON:ContactName");
        order(name, "FIRM", "Ordered by Solicitor Name", "CON:ContactName", true);
        if (!clientFirst)
            order(name, "CLIENT", "Ordered by Solicitor Name", "CON:ContactName");
        order(name, "ACTIVE", "Ordered by Active then Short Name", "MAT:Active,MAT:ShortName");
    };
    const auto receiptOrders = [&](const char* name) {
        order(name, "ID", "Ordered by Receipt Id", "INC:IncomeCode");
        order(name, "DATE", "Ordered by Receipt Date", "INC:IncomeDate");
        order(name, "FIRM", "Ordered by Solicitor Name then Receipt Id", "CON:ContactName,INC:IncomeCode", true);
        order(name, "CLIENT", "Ordered by Solicitor Name then Receipt Id", "CON:ContactName,INC:IncomeCode");
    };

    multi("AUTH", "Matter Authorities", matterAuthorities, "MAU:JobCode = ContextValue", "AUT:Authority", &COUNTAUTH,
          false);
    multi("CHRONO", "Matter Chronology", chronology, "CHR:JobCode = ContextValue", "CHR:DateFrom,CHR:TimeFrom",
          &COUNTCHRONO, false);
    order("CHRONO", "TOPIC", "Ordered by Topic", "CHR:Topic,CHR:DateFrom,CHR:TimeFrom");
    order("CHRONO", "WITNESS", "Ordered by Witness", "CHR:Witnesses,CHR:DateFrom,CHR:TimeFrom");
    order("CHRONO", "EVENTAGREED", "Ordered by Event Agreed", "CHR:EventAgreed,CHR:DateFrom,CHR:TimeFrom");
    order("CHRONO", "REF", "Ordered by Reference", "CHR:Reference,CHR:DateFrom,CHR:TimeFrom");
    order("CHRONO", "BRIEF", "Ordered by Brief Page No", "CHR:BriefPageNo,CHR:DateFrom,CHR:TimeFrom");
    multi("WIP", "Invoice Time Entries", workItems, "WKI:InvoiceCode = ContextValue AND WKI:ItemType = 1",
          "WKI:InvoiceOrder", &COUNTWIP, false);
    order("WIP", "DATE", "Ordered by Date", "WKI:ItemDate,WKI:ItemTime");
    order("WIP", "DESC", "Ordered by Description", "WKI:AdditionalText");
    multi("DISB", "Invoice Disbursements", workItems, "WKI:InvoiceCode = ContextValue AND WKI:ItemType = 2",
          "WKI:InvoiceOrder", &COUNTDISB, false);
    order("DISB", "DATE", "Ordered by Date", "WKI:ItemDate");
    order("DISB", "DESC", "Ordered by Description", "WKI:AdditionalText");
    multi("RECALLOC", "Receipt Allocations", receiptAllocations, "RCA:ReceiptCode = ContextValue", "RCA:InvoiceCode",
          &COUNTRECALLOC, false);
    multi("INVOICE", "Matter Invoices", invoicesWithMatter, "INV:JobCode = ContextValue", "INV:InvoiceCode",
          &COUNTINVOICE, false);
    invoiceOrders("INVOICE");
    multi("RECEIPT", "Matter Receipt Allocations", invoiceReceipts,
          "INV:JobCode = ContextValue AND (INC:IncomeClass = 'Receipt' OR INC:IncomeClass = 'Write Off')",
          "INC:IncomeCode", &COUNTRECEIPT, false);
    order("RECEIPT", "ID", "Ordered by Receipt Id", "INC:IncomeCode");
    order("RECEIPT", "DATE", "Ordered by Receipt Date", "INC:IncomeDate");
    multi("FIRMMAT", "Solicitor Matters", mattersWithSolicitor, "MAT:FirmCode = ContextValue", "MAT:ShortName",
          &COUNTMATTER, true);
    matterOrders("FIRMMAT", "Ordered by Matter Date", false);
    multi("CLIENTMAT", "Solicitor Matters", mattersWithSolicitor, "MAT:FirmCode = ContextValue", "MAT:ShortName",
          &COUNTMATTER, false);
    matterOrders("CLIENTMAT", "Ordered by Date", false);
    multi("FIRMINV", "Solicitor Invoices", mattersWithInvoices, "MAT:FirmCode = ContextValue", "INV:InvoiceCode",
          &COUNTINVOICE, true);
    invoiceOrders("FIRMINV");
    multi("CLIENTINV", "Solicitor Invoices", mattersWithInvoices, "MAT:FirmCode = ContextValue", "INV:InvoiceCode",
          &COUNTINVOICE, false);
    invoiceOrders("CLIENTINV");
    multi("FIRMREC", "Solicitor Receipts", incomeWithPayer,
          "INC:FirmCode = ContextValue AND INC:IncomeClass = 'Receipt'", "INC:IncomeCode", &COUNTRECEIPT, true);
    receiptOrders("FIRMREC");
    multi("CLIENTREC", "Solicitor Receipts", incomeWithPayer,
          "INC:FirmCode = ContextValue AND INC:IncomeClass = 'Receipt'", "INC:IncomeCode", &COUNTRECEIPT, false);
    receiptOrders("CLIENTREC");
    multi("ESTITEM", "Matter Estimate Items", estimateItems, "ESI:EstimateCode = ContextValue", "ESI:Order",
          &COUNTESTITEM, false);
    multi("ALLMAT", "All Matters", mattersWithSolicitor, "", "MAT:ShortName", &COUNTMATTER, false);
    matterOrders("ALLMAT", "Ordered by Matter Date", true);
    multi("ALLINV", "All Invoices", invoicesWithMatter, "", "INV:InvoiceCode", &COUNTINVOICE, false);
    invoiceOrders("ALLINV");
    multi("ALLREC", "All Receipts", incomeWithPayer, "INC:IncomeClass = 'Receipt'", "INC:IncomeCode", &COUNTRECEIPT,
          false);
    receiptOrders("ALLREC");
    multi("ALLCONTACT", "All Contacts", contacts, "", "CON:ContactName", &COUNTCONTACT, false);
    multi("ALLFIRM", "All Companies", contacts, "CON:ContactType = 1", "CON:ContactName", &COUNTCONTACT, true);
    multi("ALLCOMPANIES", "All Companies", contacts, "CON:ContactType = 1", "CON:ContactName", &COUNTCONTACT, false);
    multi("ALLPEOPLE", "All People", contacts, "CON:ContactType = 0", "CON:ContactName", &COUNTCONTACT, false);
    multi("MATCONTACT", "Matter Contacts", matterParties, "MTC:JobCode = ContextValue AND MTC:Type = 0", "MTC:Order",
          &COUNTMATTERCONTACT, false);
    multi("MATPLAIN", "Matter Plaintiffs", matterParties, "MTC:JobCode = ContextValue AND MTC:Type = 1", "MTC:Order",
          &COUNTMATTERPLAINTIFFS, false);
    multi("MATDEF", "Matter Defendants", matterParties, "MTC:JobCode = ContextValue AND MTC:Type = 2", "MTC:Order",
          &COUNTMATTERDEFENDANTS, false);
    multi("MATXCLAIM", "Matter Cross Claimants", matterParties, "MTC:JobCode = ContextValue AND MTC:Type = 3",
          "MTC:Order", &COUNTMATTERCROSSCLAIMANTS, false);
    multi("MATXDEF", "Matter Cross Defendants", matterParties, "MTC:JobCode = ContextValue AND MTC:Type = 4",
          "MTC:Order", &COUNTMATTERCROSSDEFENDANTS, false);
}

void DocumentGeneratorClass::ResetMultiCounts()
{
    LetterGeneratorClass::ResetMultiCounts();
    if (!TEMPLATEMODE)
        SUM = Sums{};
}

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
        const bool inclusive = MAT.GSTType == GST::Inclusive;
        if (type == u"H")
            SUM.wipHours += WKI.Quantity;
        else if (type == u"D")
            SUM.wipDays += WKI.Quantity;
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

// ---- contexts

Level DocumentGeneratorClass::LocateContext()
{
    if (LetterGeneratorClass::LocateContext() != Level::Done)
        return Level::Failed;
    const QString context = ORIGCONTEXT.toUpper();
    const int32_t id = ORIGCONTEXTID;
    if (context == u"INVOICE") {
        if (load(INV, Invoice::InvoiceKey, {id})) {
            LoadMatterContext(INV.JobCode, true);
        } else {
            clear(MAT), clear(CON), clear(PER);
        }
        clear(INC);
    } else if (context == u"RECEIPT") {
        if (load(INC, Income::IncomeKey, {id})) {
            const int32_t m = GetReceiptMatter(m_ctx, INC.IncomeCode);
            if (m > 0)
                LoadMatterContext(m, true);
            else
                LoadContactContext(INC.FirmCode, true);
        } else {
            clear(MAT), clear(CON), clear(PER);
        }
        clear(INV);
    } else if (context == u"MATTER") {
        LoadMatterContext(id, true);
        clear(INV), clear(INC);
    } else if (context == u"CONTACT") {
        if (load(PER, Contact::CodeKey, {id})) {
            if (PER.CompanyContactCode > 0 && load(CON, Contact::CodeKey, {PER.CompanyContactCode}))
                ContextLoaded();
            else
                clear(CON);
            ShareContactAddress();
        } else {
            clear(CON);
        }
        clear(MAT), clear(INV), clear(INC);
    } else {
        showMessage(QString(), QStringLiteral("Unknown Context : ") + context, Icon::Information);
        return Level::Failed;
    }
    return Level::Done;
}

void DocumentGeneratorClass::LoadMatterContext(int32_t matter, bool mayPrompt)
{
    if (!load(MAT, Matter::CodeKey, {matter})) {
        clear(CON), clear(PER);
        return;
    }
    int32_t correspondents = 0;
    if (PROMPTFORCONTACT && mayPrompt)
        if (Status s = CountMatterContacts(m_ctx, matter, correspondents); !s)
            tellReadFailure(s);
    if (correspondents > 1) {
        if (!CONTACTPROMPTED) {
            CONTACTPROMPTED = true;
            if (!NeedsContactPrompt()) {
                LoadFirstMatterContact(matter);
            } else if (GENERATINGPACK && PACKCONTACTPROMPTED && PACKCONTACTID > 0) {
                if (load(PER, Contact::CodeKey, {PACKCONTACTID}))
                    ContextLoaded();
            } else {
                const int32_t person = selectMatterContact ? selectMatterContact(matter) : 0;
                if (person > 0) {
                    PACKCONTACTID = person;
                    PACKCONTACTPROMPTED = true;
                    if (load(PER, Contact::CodeKey, {person})) {
                        ContextLoaded();
                    } else {
                        PACKCONTACTID = 0;
                        PACKCONTACTPROMPTED = false;
                    }
                } else {
                    clear(MTC), clear(PER);
                    PACKCONTACTID = 0;
                    PACKCONTACTPROMPTED = false;
                }
            }
        }
    } else {
        LoadFirstMatterContact(matter);
    }
    int32_t firm = MAT.FirmCode;
    if (PER.ContactCode > 0 && PER.CompanyContactCode != MAT.FirmCode)
        firm = PER.CompanyContactCode;
    if (load(CON, Contact::CodeKey, {firm}))
        ContextLoaded();
    if (CON.ContactCode > 0 && CON.USEPARENTADDRESS) {
        const int32_t shifted = CON.ContactCode;
        load(PER, Contact::CodeKey, {shifted});
        if (load(CON, Contact::CodeKey, {PER.CompanyContactCode}))
            ContextLoaded();
    }
    ShareContactAddress();
}

void DocumentGeneratorClass::LoadContactContext(int32_t firm, bool mayPrompt)
{
    if (!load(CON, Contact::CodeKey, {firm})) {
        clear(PER), clear(MAT);
        return;
    }
    if (PROMPTFORCONTACT && mayPrompt && CountFirmPeople(firm) > 1) {
        if (CONTACTPROMPTED) {
            ContextLoaded();
            return;
        }
        CONTACTPROMPTED = true;
        if (NeedsContactPrompt()) {
            if (GENERATINGPACK && PACKCONTACTPROMPTED && PACKCONTACTID > 0
                && load(PER, Contact::CodeKey, {PACKCONTACTID})) {
                ContextLoaded();
                return;
            }
            const int32_t person = selectFirmPerson ? selectFirmPerson(firm) : 0;
            if (person > 0) {
                PACKCONTACTID = person;
                PACKCONTACTPROMPTED = true;
                if (!load(PER, Contact::CodeKey, {person})) {
                    PACKCONTACTID = 0;
                    PACKCONTACTPROMPTED = false;
                }
            } else {
                clear(PER);
                PACKCONTACTID = 0;
                PACKCONTACTPROMPTED = false;
            }
            ContextLoaded();
            return;
        }
    }
    clear(PER);
    ContextLoaded();
}

bool DocumentGeneratorClass::NeedsContactPrompt()
{
    auto& fields = m_ctx.file<Fields>();
    for (const VarQItem& entry : VARQ) {
        if (entry.PROCESSED || entry.PARAM1.toUpper() == u"MULTI")
            continue;
        std::optional<Fields> f;
        if (Status s = fields.fetch(f, Fields::NameKey, {entry.PARAM2}); !s) {
            tellReadFailure(s);
            return false;
        }
        if (f && f->PROMPTFORCONTACT)
            return true;
    }
    return false;
}

Level DocumentGeneratorClass::LoadFirstMatterContact(int32_t matter)
{
    clear(MTC);
    std::optional<MatterContact> link;
    if (Status s = m_ctx.file<MatterContact>().readFirst(link, MatterContact::MatterOrderKey, {matter, 0}); !s)
        tellReadFailure(s);
    if (link) {
        MTC = *link;
        if (load(PER, Contact::CodeKey, {link->PERSONCODE})) {
            if (PER.CompanyContactCode > 0)
                load(CON, Contact::CodeKey, {PER.CompanyContactCode});
            else
                clear(CON);
            ContextLoaded();
            return Level::Done;
        }
    }
    clear(PER), clear(CON);
    return Level::Failed;
}

int32_t DocumentGeneratorClass::CountFirmPeople(int32_t firm)
{
    // A count that failed is told and asks nothing: the firm's own address serves.
    int64_t n = 0;
    if (Status s = m_ctx.file<Contact>().count(n, Contact::CompanyContactKey, {firm}); !s)
        tellReadFailure(s);
    return int32_t(n);
}

namespace {

void copyAddress(Contact& to, const Contact& from)
{
    to.Address1 = from.Address1, to.Address2 = from.Address2, to.Suburb = from.Suburb, to.State = from.State,
    to.Postcode = from.Postcode;
    to.SAMEASSTREET = from.SAMEASSTREET, to.PostalAddress1 = from.PostalAddress1,
    to.PostalAddress2 = from.PostalAddress2, to.POSTALSUBURB = from.POSTALSUBURB, to.PostalState = from.PostalState,
    to.PostalPostcode = from.PostalPostcode;
    to.DX = from.DX, to.DXSUBURB = from.DXSUBURB;
}

void postalFromStreet(Contact& c)
{
    if (!c.SAMEASSTREET)
        return;
    c.PostalAddress1 = c.Address1, c.PostalAddress2 = c.Address2, c.POSTALSUBURB = c.Suburb, c.PostalState = c.State,
    c.PostalPostcode = c.Postcode;
}

// A loaded person and the firm take one address: the firm's when the person
// uses it, else the person's own.
void shareLoadedPersonAddress(Contact& person, Contact& firm)
{
    if (person.USEPARENTADDRESS)
        copyAddress(person, firm);
    else
        copyAddress(firm, person);
    postalFromStreet(person);
    postalFromStreet(firm);
}

} // namespace

void DocumentGeneratorClass::ShareContactAddress()
{
    if (PER.ContactCode <= 0) {
        copyAddress(PER, CON);
        postalFromStreet(PER);
        return;
    }
    shareLoadedPersonAddress(PER, CON);
}

int32_t GetReceiptMatter(ThreadContext& ctx, int32_t receipt)
{
    int32_t matter = 0;
    std::vector<ReceiptAllocation> allocations;
    if (!ctx.file<ReceiptAllocation>().read(allocations, ReceiptAllocation::ReceiptAllocationKey, {receipt}))
        return -1;
    for (const ReceiptAllocation& a : allocations) {
        int32_t named = 0;
        if (a.InvoiceCode > 0) {
            std::optional<Invoice> inv;
            if (!ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {a.InvoiceCode}) || !inv)
                return -1;
            named = inv->JobCode;
        } else if (a.JobCode > 0) {
            named = a.JobCode;
        } else {
            continue;
        }
        if (matter == 0)
            matter = named;
        else if (named != matter)
            return -1;
    }
    return matter;
}

int32_t GetContextMatter(ThreadContext& ctx, const QString& context, int32_t id)
{
    const QString c = context.toUpper();
    if (c == u"MATTER")
        return id;
    if (c == u"INVOICE") {
        std::optional<Invoice> inv;
        if (Status s = ctx.file<Invoice>().fetch(inv, Invoice::InvoiceKey, {id}); !s)
            tellReadFailure(s);
        return inv ? inv->JobCode : 0;
    }
    if (c == u"RECEIPT")
        return GetReceiptMatter(ctx, id);
    return 0;
}

Level DocumentGeneratorClass::SetMulti(const QString& name, const QString& order)
{
    if (LetterGeneratorClass::SetMulti(name, order) != Level::Done)
        return Level::Failed;
    if (TEMPLATEMODE)
        return Level::Done;
    const QString n = name.toUpper();
    const QString current = CURRENTCONTEXT.toUpper();
    const auto refuse = [](const char* caption, const char* text) {
        tell(QString::fromLatin1(caption), QString::fromLatin1(text));
        return Level::Failed;
    };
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
            if (ORIGCONTEXT.toUpper() == u"RECEIPT") {
                const int32_t m = GetReceiptMatter(m_ctx, INC.IncomeCode);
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
        if (m.name == MULTINAME) {
            MULTIFILTER = m.filter;
            MULTIFILTER.replace(QStringLiteral("ContextValue"), QString::number(CURRENTCONTEXTID), Qt::CaseInsensitive);
        }
    }
    return Level::Done;
}

Level DocumentGeneratorClass::SetMultiContext()
{
    const Level base = LetterGeneratorClass::SetMultiContext();
    const QString n = MULTINAME.toUpper();
    static const QStringList converting{"INVOICE", "RECEIPT",   "FIRMMAT", "CLIENTMAT",  "FIRMINV", "CLIENTINV",
                                        "FIRMREC", "CLIENTREC", "ESTITEM", "MATCONTACT", "AUTH",    "CHRONO"};
    if (!converting.contains(n))
        return base;
    const QString origin = ORIGCONTEXT.toUpper();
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

void DocumentGeneratorClass::LoadMultiRecord(const QString& name)
{
    const QString n = name.toUpper();
    if (n == u"RECALLOC") {
        LoadMatterContext(INV.JobCode, false);
    } else if (kInvoiceMultis.contains(n)) {
        LoadMatterContext(INV.JobCode, false);
        ChildInvoiceTotals t;
        if (Status s = GetChildInvoiceTotals(m_ctx, INV.InvoiceCode, t); !s)
            tellReadFailure(s);
        INVOICEINTEREST = t.childTotal;
        INVOICEINTERESTPAID = t.childPaid;
    } else if (kReceiptMultis.contains(n)) {
        const int32_t m = GetReceiptMatter(m_ctx, INC.IncomeCode);
        if (m > 0)
            LoadMatterContext(m, false);
        else
            LoadContactContext(INC.FirmCode, false);
    } else if (n == u"FIRMMAT" || n == u"CLIENTMAT" || n == u"ALLMAT") {
        LoadFirstMatterContact(MAT.JobCode);
    } else if (kPartyMultis.contains(n)) {
        if (PER.ContactCode > 0 && PER.ContactType == 0)
            shareLoadedPersonAddress(PER, CON);
    }
}

// ---- generation

Level DocumentGeneratorClass::setContext(const QString& context, int32_t id)
{
    ORIGCONTEXT = context.toUpper();
    ORIGCONTEXTID = id;
    CURRENTCONTEXT = ORIGCONTEXT;
    CURRENTCONTEXTID = id;
    return Level::Done;
}

Level DocumentGeneratorClass::GenerateDocument(const QString& templateFile, const QString& context, int32_t id,
                                               const QString& saveAs)
{
    CONTACTPROMPTED = false;
    setContext(context, id);
    WordProcessorClass& wp = *WPHANDLER;
    if (!wp.isTrue(wp.CreateDoc(templateFile)))
        return Level::Failed;
    wp.collectFailures(true);
    Level result = ProcessDocumentBody();
    if (result == Level::Done && !wp.failed())
        result = ProcessHeadersAndFooters();
    if (result == Level::Done && !wp.failed() && !saveAs.isEmpty())
        wp.SaveDoc(saveAs, false);
    if (wp.failed()) {
        tellOfficeFailure(templateFile, {});
        if (wp.OfficeRunning())
            wp.CloseDoc();
        return Level::Failed;
    }
    wp.CloseDoc();
    wp.collectFailures(false);
    return result;
}

void DocumentGeneratorClass::tellOfficeFailure(const QString& templateFile, const QString& savedAs)
{
    WordProcessorClass& wp = *WPHANDLER;
    const QString reason = wp.failure();
    wp.collectFailures(false);
    const QString title = QStringLiteral("Document Error");
    const QString name = QFileInfo(templateFile).fileName();
    const QString saved = savedAs.isEmpty() ? QStringLiteral(" The document has not been saved.")
                                            : QStringLiteral(" The document was saved as ") + savedAs + u'.';
    if (!wp.OfficeRunning()) {
        showMessage(title,
                    QStringLiteral("Zarn lost its connection to LibreOffice Writer while generating the document from ")
                        + name + u'.' + saved + QStringLiteral("||The next document starts LibreOffice Writer again."),
                    Icon::Exclamation);
        return;
    }
    showMessage(title,
                QStringLiteral("LibreOffice Writer could not complete the document from ") + name + u'.' + saved
                    + QStringLiteral("||") + reason,
                Icon::Exclamation);
}

Level DocumentGeneratorClass::GeneratePack(const QStringList& templateFiles, const QString& context, int32_t id,
                                           const QStringList& saveAs)
{
    GENERATINGPACK = true;
    PACKCONTACTPROMPTED = false;
    PACKCONTACTID = 0;
    Level result = Level::Done;
    for (qsizetype i = 0; i < templateFiles.size(); ++i) {
        if (GenerateDocument(templateFiles[i], context, id, saveAs.value(i)) != Level::Done)
            result = Level::Failed;
    }
    GENERATINGPACK = false;
    return result;
}

Level DocumentGeneratorClass::GenerateText(QString& text, const QString& context, int32_t id, Destination destination)
{
    CONTACTPROMPTED = false;
    setContext(context, id);
    return mergeText(text, destination);
}

QString DocumentGeneratorClass::FormatValue(const QString& value, const QString& p3, const QString& p4,
                                            const QString& defaultFormat)
{
    return LetterGeneratorClass::FormatValue(value, p3, p4, defaultFormat);
}

// ---- template functions

QString DocumentGeneratorClass::FormatField(ThreadContext& ctx, const QString& value, const QString& format,
                                            const QString& matter)
{
    QString v = value;
    while (v.endsWith(u' '))
        v.chop(1);
    const QString f = format.trimmed().toUpper();
    const bool blank = v.trimmed().isEmpty() || v.trimmed() == u"0";
    QString out;
    if (f == u"YESNO") {
        out = blank ? QStringLiteral("No") : QStringLiteral("Yes");
    } else if (f == u"ONOFF") {
        out = blank ? QStringLiteral("Off") : QStringLiteral("On");
    } else if (f == u"GSTINCLUSIVE") {
        out = blank ? QStringLiteral("Exclusive") : QStringLiteral("Inclusive");
    } else if (f == u"QUANTITYTYPE") {
        static const QHash<QString, QString> words{{"H", "Hours"},
                                                   {"D", "Days"},
                                                   {"M", "Minutes"},
                                                   {"F", "Fixed Amount"}};
        out = words.value(v);
    } else if (f == u"ITEMTYPE") {
        out = v == u"1" ? QStringLiteral("Time Costed") : v == u"2" ? QStringLiteral("Disbursement") : QString();
    } else if (f == u"REPLACEMENT") {
        out = v == u"R" ? QStringLiteral("Replacement") : v == u"S" ? QStringLiteral("Supplementary") : QString();
    } else if (f == u"TEXT") {
        out = ExpandMacros(ctx, matter.trimmed().toInt(), value);
    } else if (f == u"TITLESTANDARD" || f == u"TITLEOTHER") {
        static const QStringList standard{"MR", "MRS", "MISS", "MS"};
        const bool isStandard = standard.contains(v.trimmed().toUpper());
        out =
            f == u"TITLESTANDARD" ? (isStandard ? v.trimmed().toLower() : QString()) : (isStandard ? QString() : value);
    } else if (f == u"GENDER") {
        const QString upper = v.trimmed().toUpper();
        if (upper == u"MALE" || upper == u"FEMALE")
            out = v.trimmed().toLower();
        else if (v == u"M")
            out = QStringLiteral("male");
        else if (v == u"F")
            out = QStringLiteral("female");
    } else {
        showMessage(QString(), QStringLiteral("Unknown Format ") + format, Icon::None);
    }
    qsizetype from = 0;
    while (from < out.size() && out.at(from) == u' ')
        ++from;
    return out.mid(from, 64000);
}

QString DocumentGeneratorClass::GetFirstMatterContactName(ThreadContext& ctx, const QString& matter,
                                                          const QString& type)
{
    const int32_t job = matter.trimmed().toInt();
    const int32_t kind = type.trimmed().toInt();
    std::optional<MatterContact> link;
    if (Status s = ctx.file<MatterContact>().readFirst(link, MatterContact::MatterOrderKey, {job, kind}); !s) {
        tellReadFailure(s);
        return {};
    }
    std::optional<Person> person;
    if (link)
        if (Status s = ctx.file<Person>().fetch(person, Contact::CodeKey, {link->PERSONCODE}); !s)
            tellReadFailure(s);
    return person ? person->ContactName : QString();
}

QString DocumentGeneratorClass::GetContactBestAddress(const Contact& c)
{
    QString out;
    const QChar cr(13);
    if (!c.DX.trimmed().isEmpty()) {
        out = QStringLiteral("DX ") + c.DX.leftJustified(10, u' ', true) + c.DXSUBURB.trimmed();
    } else {
        const bool postal = !c.PostalAddress1.trimmed().isEmpty();
        const QString line1 = (postal ? c.PostalAddress1 : c.Address1).trimmed();
        const QString line2 = (postal ? c.PostalAddress2 : c.Address2).trimmed();
        out = line1;
        if (!line2.isEmpty())
            out += cr + line2;
        out += cr + (postal ? c.POSTALSUBURB : c.Suburb).trimmed() + u' ' + (postal ? c.PostalState : c.State).trimmed()
               + u' ' + (postal ? c.PostalPostcode : c.Postcode).trimmed();
    }
    while (out.endsWith(u' '))
        out.chop(1);
    return out.left(1000);
}

} // namespace zarn
