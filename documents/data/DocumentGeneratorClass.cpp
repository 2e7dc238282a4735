/*
 * Sets up the generator, binds the names a template's formulas read, and runs document, pack and
 * text generation, along with the static template functions. Prepare runs the base Init, copies in
 * missing default templates and reads the System record into SYS. Unless in template mode, it then
 * binds names (when asked) and defines the multis; Kill clears the names only when Prepare bound
 * them. Names are bound to pointers into this object's buffers, so a formula reads whatever a
 * buffer holds when the formula is evaluated. GenerateDocument gathers office failures during
 * body, headers and save, and reports them once, closing the document either way.
 */
#include "documents/data/DocumentGeneratorClass.h"

#include <QFileInfo>

#include "costing/pricing/GetFormattedQuantity.h"
#include "costing/pricing/ReceiptAllocations.h"
#include "documents/data/DefaultTemplates.h"
#include "documents/data/GeneratorBuffers.h"
#include "documents/data/GeneratorQuestions.h"
#include "framework/macros/ExpandMacros.h"
#include "matters/research/GetFormattedChronoDate.h"

namespace zarn {

namespace {

// Every column of a record under "PREFIX:Name", read when a formula uses it.
void bindRecord(ExpressionEvaluator& names, const QString& prefix, const TableDef& table, const void* record)
{
    // The record is read as raw bytes at each column's offset, so it must be the struct that the
    // TableDef describes. The bound pointers stay live for as long as the names are, which is
    // until Kill.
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
        // Real columns are bound as a getter that formats the current value as text with six
        // decimals: 2.5 reads as "2.500000".
        case FieldKind::Real: {
            const auto* real = reinterpret_cast<const double*>(at);
            names.bind(name, ExpressionEvaluator::Getter(
                                 [real] { return ExpressionValue::text(QString::number(*real, 'f', 6)); }));
            break;
        }
        // Blob columns get no name, so a formula cannot use them.
        case FieldKind::Blob: break;
        }
    }
}

} // namespace

// Each installed question is wrapped with this generator's context, captured by reference. A
// question not installed leaves its function empty, which the callers read as cancelled (0 or an
// empty string).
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

Level DocumentGeneratorClass::Prepare(const QString& templatesFolder, bool templateMode, bool bindData,
                                      int wordProcessor)
{
    // Init runs first in every mode, and its level is what Prepare returns.
    const Level init = Init(templateMode, m_ctx, templatesFolder, wordProcessor);
    // The templates folder gets the default templates the first time it is used.
    if (const Status copied = installDefaultTemplates(templatesFolder); !copied.isOk())
        showMessage(copied.title, copied.message, Icon::Exclamation);
    // A failed read is reported and leaves SYS as it was; only the first System record is used.
    std::vector<System> systems;
    if (Status s = m_ctx.file<System>().readAll(systems); !s)
        tellReadFailure(s);
    if (!systems.empty())
        SYS = systems.front();
    // Only the low byte decides, so a stored 0x100 counts as off.
    TRACKDOCUMENTS = (SYS.TRACKDOCUMENTS & 0xff) != 0;
    // Template mode returns here, before any names or multis exist.
    if (TEMPLATEMODE)
        return init;
    // m_bound records the binding so that Kill clears only names that were bound here.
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
    // The function lambdas capture the context by reference and this by pointer, so they read the
    // live buffers (CON, promptForEntry) at call time.
    ThreadContext& ctx = m_ctx;
    n.bindFunction(QStringLiteral("FormatField"), 3,
                   [&ctx](const QStringList& a) { return FormatField(ctx, a.value(0), a.value(1), a.value(2)); });
    // One lambda serves two formula names, always passing false as its last argument.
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
    // The first argument is trimmed and converted to an int (text that is not a number gives 0).
    // The answer is capped at 1000 characters, and it is empty when no entry window is installed.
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
    // These two are filled per row by LoadMultiRecord for the invoice multis.
    n.bind(QStringLiteral("INV:Interest"), &INVOICEINTEREST);
    n.bind(QStringLiteral("INV:InterestPaid"), &INVOICEINTERESTPAID);
    // Counts and sums are bound by address, so each formula sees the value as it stands when
    // evaluated.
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
    // The tax rate is copied once at bind time; a later change to SYS is not seen through
    // GST:Rate.
    GSTRATE = SYS.TAXRATE;
    n.bind(QStringLiteral("GST:Rate"), &GSTRATE);
    // The constants 1, 0 and 2 match the WorkType GST types (inclusive, exclusive, free), so a
    // formula can compare against them.
    n.bind(QStringLiteral("GST:Inclusive"), &GSTINCLUSIVE);
    n.bind(QStringLiteral("GST:Exclusive"), &GSTEXCLUSIVE);
    n.bind(QStringLiteral("GST:Free"), &GSTFREE);
}

// ---- generation

Level DocumentGeneratorClass::setContext(const QString& context, int32_t id)
{
    // The context is upper-cased so later comparisons can test only "INVOICE", "MATTER" and the
    // like. The current context starts equal to the original one.
    ORIGCONTEXT = context.toUpper();
    ORIGCONTEXTID = id;
    CURRENTCONTEXT = ORIGCONTEXT;
    CURRENTCONTEXTID = id;
    return Level::Done;
}

Level DocumentGeneratorClass::GenerateDocument(const QString& templateFile, const QString& context, int32_t id,
                                               const QString& saveAs)
{
    // CONTACTPROMPTED is reset so each document may ask for a contact once; the pack fields carry
    // one answer across a pack.
    CONTACTPROMPTED = false;
    setContext(context, id);
    WordProcessorClass& wp = *WPHANDLER;
    // If the template cannot be opened, the method stops here, before failure collection starts.
    if (!wp.isTrue(wp.CreateDoc(templateFile)))
        return Level::Failed;
    // While collecting, office failures are gathered and tested with failed() after each stage.
    // Headers and footers run only after a clean body, and the save happens only after both.
    wp.collectFailures(true);
    Level result = ProcessDocumentBody();
    if (result == Level::Done && !wp.failed())
        result = ProcessHeadersAndFooters();
    // An empty saveAs skips the save, and the document is closed unsaved.
    if (result == Level::Done && !wp.failed() && !saveAs.isEmpty())
        wp.SaveDoc(saveAs, false);
    // The failure is reported with no saved name, and the document is closed only if the office is
    // still running to close it.
    if (wp.failed()) {
        tellOfficeFailure(templateFile, {});
        if (wp.OfficeRunning())
            wp.CloseDoc();
        return Level::Failed;
    }
    // On this path collection is stopped here; on the failure path tellOfficeFailure stops it.
    wp.CloseDoc();
    wp.collectFailures(false);
    return result;
}

void DocumentGeneratorClass::tellOfficeFailure(const QString& templateFile, const QString& savedAs)
{
    WordProcessorClass& wp = *WPHANDLER;
    // The reason is read before collection is switched off.
    const QString reason = wp.failure();
    wp.collectFailures(false);
    const QString title = QStringLiteral("Document Error");
    const QString name = QFileInfo(templateFile).fileName();
    // A savedAs of "Out.doc" yields " The document was saved as Out.doc."
    const QString saved = savedAs.isEmpty() ? QStringLiteral(" The document has not been saved.")
                                            : QStringLiteral(" The document was saved as ") + savedAs + u'.';
    // When the connection is lost, the office's reason is left out of the message.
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
    // GENERATINGPACK and a cleared pack choice let the first document's contact answer be reused
    // by the rest.
    GENERATINGPACK = true;
    PACKCONTACTPROMPTED = false;
    PACKCONTACTID = 0;
    Level result = Level::Done;
    // Every template is tried even after a failure, and one failure makes the whole pack Failed. A
    // missing saveAs entry gives an empty name, so with three templates and two names the third
    // document is not saved.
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
    // The text is merged in place, and the caller's string receives the result.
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
    // Trailing spaces are dropped from the value, and the format is trimmed and upper-cased, so
    // "yesno " matches YESNO.
    QString v = value;
    while (v.endsWith(u' '))
        v.chop(1);
    const QString f = format.trimmed().toUpper();
    // Blank means empty or "0" after trimming: "0" gives "No" and "1" gives "Yes".
    const bool blank = v.trimmed().isEmpty() || v.trimmed() == u"0";
    QString out;
    if (f == u"YESNO") {
        out = blank ? QStringLiteral("No") : QStringLiteral("Yes");
    } else if (f == u"ONOFF") {
        out = blank ? QStringLiteral("Off") : QStringLiteral("On");
    } else if (f == u"GSTINCLUSIVE") {
        out = blank ? QStringLiteral("Exclusive") : QStringLiteral("Inclusive");
    } else if (f == u"QUANTITYTYPE") {
        // Codes match exactly, so "h" or any other code gives an empty result.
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
        // TEXT expands macros in the untrimmed value, for the matter number parsed from the third
        // argument.
        out = ExpandMacros(ctx, matter.trimmed().toInt(), value);
    } else if (f == u"TITLESTANDARD" || f == u"TITLEOTHER") {
        // TITLESTANDARD gives "Mrs" as "mrs" and "Dr" as empty; TITLEOTHER gives "Dr" as "Dr" and
        // "Mrs" as empty.
        static const QStringList standard{"MR", "MRS", "MISS", "MS"};
        const bool isStandard = standard.contains(v.trimmed().toUpper());
        out =
            f == u"TITLESTANDARD" ? (isStandard ? v.trimmed().toLower() : QString()) : (isStandard ? QString() : value);
    } else if (f == u"GENDER") {
        // "Male" and "FEMALE" are matched in any case and returned lower-cased, but single letters
        // must be upper-case: "M" gives "male" and "m" gives nothing.
        const QString upper = v.trimmed().toUpper();
        if (upper == u"MALE" || upper == u"FEMALE")
            out = v.trimmed().toLower();
        else if (v == u"M")
            out = QStringLiteral("male");
        else if (v == u"F")
            out = QStringLiteral("female");
    } else {
        // An unknown format is reported and yields an empty result.
        showMessage(QString(), QStringLiteral("Unknown Format ") + format, Icon::None);
    }
    // Leading spaces are stripped and the result is capped at 64000 characters.
    qsizetype from = 0;
    while (from < out.size() && out.at(from) == u' ')
        ++from;
    return out.mid(from, 64000);
}

QString DocumentGeneratorClass::GetFirstMatterContactName(ThreadContext& ctx, const QString& matter,
                                                          const QString& type)
{
    // Both arguments are trimmed and converted to ints, and text that is not a number becomes 0.
    const int32_t job = matter.trimmed().toInt();
    const int32_t kind = type.trimmed().toInt();
    std::optional<MatterContact> link;
    // The MatterContact row is the first the matter-order key finds for the matter and type. A
    // failed read is reported and gives an empty name.
    if (Status s = ctx.file<MatterContact>().readFirst(link, MatterContact::MatterOrderKey, {job, kind}); !s) {
        tellReadFailure(s);
        return {};
    }
    std::optional<Person> person;
    if (link)
        if (Status s = ctx.file<Person>().fetch(person, Contact::CodeKey, {link->PERSONCODE}); !s)
            tellReadFailure(s);
    // If no link row or no person record is found, the result is an empty name.
    return person ? person->ContactName : QString();
}

QString DocumentGeneratorClass::GetContactBestAddress(const Contact& c)
{
    QString out;
    const QChar cr(13);
    // A non-blank DX wins over both addresses. Its value is padded or cut to exactly 10 characters
    // before the trimmed DX suburb, so "123" and "City" give "DX 123       City".
    if (!c.DX.trimmed().isEmpty()) {
        out = QStringLiteral("DX ") + c.DX.leftJustified(10, u' ', true) + c.DXSUBURB.trimmed();
    } else {
        // The postal lines are used whole whenever PostalAddress1 is non-blank, and the street
        // lines otherwise.
        const bool postal = !c.PostalAddress1.trimmed().isEmpty();
        const QString line1 = (postal ? c.PostalAddress1 : c.Address1).trimmed();
        const QString line2 = (postal ? c.PostalAddress2 : c.Address2).trimmed();
        out = line1;
        if (!line2.isEmpty())
            out += cr + line2;
        // Lines are joined with carriage returns and a blank second line is skipped: "1 High St",
        // "", "Town", "NSW", "2000" gives "1 High St\rTown NSW 2000".
        out += cr + (postal ? c.POSTALSUBURB : c.Suburb).trimmed() + u' ' + (postal ? c.PostalState : c.State).trimmed()
               + u' ' + (postal ? c.PostalPostcode : c.Postcode).trimmed();
    }
    // Trailing spaces are trimmed (for example when the postcode is blank), and the result is
    // capped at 1000 characters.
    while (out.endsWith(u' '))
        out.chop(1);
    return out.left(1000);
}

} // namespace zarn
