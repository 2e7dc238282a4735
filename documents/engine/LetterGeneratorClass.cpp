/*
 * Merges catalogue field values into templates. Text is scanned into a VarQ of tokens, and each
 * name is checked against the Fields catalogue, with look-ups cached per part. Formulas are then
 * evaluated and their values formatted. A buffer for text, HTML or XML is merged in one pass
 * (mergeText, then ProcessText). A word-processor document is worked through WPHANDLER:
 * ProcessDocumentBody first, then ProcessHeadersAndFooters, each going through ProcessDocument.
 * Multis are repeating blocks: ProcessMulti takes the pattern row or paragraph out, reads the
 * multi's records and fills one copy per kept record. Init must run first to set the catalogue and
 * handler. ZARN_OFFICE_CALL_BY_CALL turns the batched control calls into call-by-call ones.
 */
#include "documents/engine/LetterGeneratorClass.h"

#include <algorithm>

#include <QCoreApplication>
#include <QStringList>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Fields.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Put in place of a removal token by a text merge, where no paragraph can be selected; the marker
// stays in the merged buffer.
const QString kRemoveParagraph = QStringLiteral(" !!remove para!!");

// While a document is merged, the angle brackets of the values put into it
// stand as these two characters, so no later search for a token (and no scan
// of the merged text) can take a value for the template's own text. They are
// turned back once every token of the text has been applied.
constexpr char16_t kValueOpen = 0xE000;
constexpr char16_t kValueClose = 0xE001;

// True when escaped() for a document swapped a "<" or ">" of the value, so the document needs
// restoreValueBrackets once its tokens are applied.
bool holdsBrackets(const QString& value)
{
    return value.contains(QChar(kValueOpen)) || value.contains(QChar(kValueClose));
}

// Drops leading blanks, keeps at most 255 characters, then drops trailing blanks: "  ab  " gives
// "ab". The cut comes after the leading trim, so a 300-character value after its blanks loses its
// last 45.
QString leftJustified255(const QString& s)
{
    qsizetype from = 0;
    while (from < s.size() && s.at(from) == u' ')
        ++from;
    QString out = s.mid(from, 255);
    while (out.endsWith(u' '))
        out.chop(1);
    return out;
}

void tokenMessage(const QString& text)
{
    showMessage(QStringLiteral("Generate Letters"), text, Icon::Information);
}

// Only spaces are cut; tabs and line breaks at the end stay.
QString cutTrailingBlanks(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

// What the progress description says while a removal token is applied.
QString removalDescription(const QString& type)
{
    // Any type other than E, N and PE gets the paragraph-not-empty wording.
    if (type == u"E")
        return QStringLiteral("Empty value for ");
    if (type == u"N")
        return QStringLiteral("Not Empty value for ");
    if (type == u"PE")
        return QStringLiteral("Paragraph Empty value for ");
    return QStringLiteral("Paragraph Not Empty value for ");
}

void invalidField(const QString& name)
{
    showMessage(QStringLiteral("Field Error"),
                QStringLiteral("Invalid field : ") + name + QStringLiteral(". The document has not been generated"),
                Icon::Information);
}

} // namespace

// The handler starts as the Word one, so WPHANDLER is never null even before Init.
LetterGeneratorClass::LetterGeneratorClass() : WPHANDLER(std::make_unique<WordProcessorClass>()) {}
LetterGeneratorClass::~LetterGeneratorClass() = default;

// Resets the per-run state and picks the handler. Type 2 gets WriterProcessorClass and any other
// number WordProcessorClass. The previous handler, with any control it held, is destroyed here.
Level LetterGeneratorClass::Init(bool templateMode, ThreadContext& catalogue, const QString& templatesFolder,
                                 int wordProcessorType)
{
    TEMPLATEMODE = templateMode;
    m_catalogue = &catalogue;
    m_fields.clear();
    TEMPLATEDIR = templatesFolder;
    m_wordProcessorType = wordProcessorType;
    VARQ.clear();
    if (wordProcessorType == 2)
        WPHANDLER = std::make_unique<WriterProcessorClass>();
    else
        WPHANDLER = std::make_unique<WordProcessorClass>();
    return Level::Done;
}

// With no describer set, progress descriptions go nowhere.
void LetterGeneratorClass::showDescription(const QString& text) const
{
    if (m_describe)
        m_describe(text);
}

// The queue is replaced, not added to; the html flag is handed to scanTemplate. The answer is
// always Done.
Level LetterGeneratorClass::ScanVariables(const QString& text, VarQ& queue, bool html)
{
    showDescription(QStringLiteral("Scanning for Variables"));
    queue = scanTemplate(text, html);
    return Level::Done;
}

// Looks a name up by its exact text, caching misses as nullopt as well as hits, so an unknown name
// is fetched once per part. failed is set only when the fetch itself errors; nothing is cached
// then. Without a catalogue (no Init) every name is simply unknown.
std::optional<LetterGeneratorClass::CatalogueEntry> LetterGeneratorClass::findField(const QString& name, bool& failed)
{
    failed = false;
    if (!m_catalogue)
        return std::nullopt;
    if (const auto known = m_fields.find(name); known != m_fields.end())
        return known->second;
    auto& fields = m_catalogue->file<Fields>();
    std::optional<Fields> rec;
    if (Status s = fields.fetch(rec, Fields::NameKey, {name}); !s) {
        showMessage(s.title, s.message, Icon::Stop);
        failed = true;
        return std::nullopt;
    }
    std::optional<CatalogueEntry> entry;
    if (rec)
        entry = CatalogueEntry{rec->FORMULA, rec->Description, rec->DEFAULTFORMAT};
    m_fields.emplace(name, entry);
    return entry;
}

// Every non-multi name is checked before anything in the document changes. The first name that is
// neither in the catalogue nor special shows the invalid-field message and stops.
Level LetterGeneratorClass::checkVariables(const VarQ& queue)
{
    // Each part reads the catalogue as it stands when the part begins.
    m_fields.clear();
    for (const VarQItem& entry : queue) {
        // Multis are checked where they are declared and expanded.
        if (entry.PARAM1.toUpper() == u"MULTI")
            continue;
        bool failed = false;
        if (findField(entry.PARAM2, failed))
            continue;
        if (failed)
            return Level::Failed;
        QString special;
        // As defined here, EvaluateSpecialField always answers false, so a name missing from the
        // catalogue ends up at invalidField.
        if (EvaluateSpecialField(entry.PARAM2, special))
            continue;
        invalidField(entry.PARAM2);
        return Level::Failed;
    }
    return Level::Done;
}

Level LetterGeneratorClass::EvaluateVariables(VarQ& queue, Destination destination)
{
    for (VarQItem& entry : queue) {
        const QString type = entry.PARAM1.toUpper();
        if (type == u"MULTI") {
            // Outside explain mode a multi is expanded, not evaluated.
            if (GENERATEEXPLANATIONS) {
                // A multi that was never declared keeps its MULTI type even in explanation mode.
                if (const auto description = multiDescription(entry.PARAM2)) {
                    entry.PARAM1 = QStringLiteral("I");
                    entry.VALUE = multiExplanation(*description);
                    entry.FORMATTEDVALUE = escaped(entry.VALUE, destination);
                }
            }
            continue;
        }
        bool failed = false;
        if (const auto field = findField(entry.PARAM2, failed)) {
            if (GENERATEEXPLANATIONS) {
                // When explanation gives nothing, the entry keeps its own type with an empty
                // value, so a removal token then acts as on an empty field.
                const auto text = explanation(type, field->description);
                if (text)
                    entry.PARAM1 = QStringLiteral("I");
                entry.VALUE = text.value_or(QString());
                entry.FORMATTEDVALUE = escaped(entry.VALUE, destination);
                continue;
            }
            // A failing formula stops the whole queue; entries after it keep whatever values they
            // had before.
            if (EvaluateFormula(field->formula, entry.VALUE) != Level::Done)
                return Level::Failed;
            // The token's own picture parts win; the catalogue's default format is used only when
            // the token gives none.
            entry.FORMATTEDVALUE =
                escaped(FormatValue(entry.VALUE, entry.PARAM3, entry.PARAM4, field->defaultFormat), destination);
            continue;
        }
        if (failed)
            return Level::Failed;
        QString special;
        if (EvaluateSpecialField(entry.PARAM2, special)) {
            entry.VALUE = special;
            // A special field has no catalogue default, so only the token's own picture can format
            // it.
            entry.FORMATTEDVALUE = escaped(FormatValue(special, entry.PARAM3, entry.PARAM4, {}), destination);
            continue;
        }
        invalidField(entry.PARAM2);
        return Level::Failed;
    }
    return Level::Done;
}

Level LetterGeneratorClass::EvaluateFormula(const QString& formula, QString& value)
{
    // On error the value is cleared, and the message names both the formula and the evaluator's
    // error.
    const ExpressionEvaluator::Result r = m_names.evaluate(formula);
    if (r.ok()) {
        value = r.value;
        return Level::Done;
    }
    value.clear();
    showMessage(QStringLiteral("Generate Letter"),
                QStringLiteral("An error occurred while trying to evaluate :||") + formula + QStringLiteral("||")
                    + r.error + QStringLiteral("|Please correct this as the document may be incorrect."),
                Icon::Question);
    return Level::Failed;
}

bool LetterGeneratorClass::EvaluateSpecialField(const QString& /*name*/, QString& /*value*/)
{
    return false;
}

// With no picture part and a blank default, the value comes back untouched and unclipped. A
// default " n12.2 " gives Picture("@n12.2"). p3 "d" with p4 "06.B" gives "@d06.B". U and L change
// case; any other letter only trims and clips.
QString LetterGeneratorClass::FormatValue(const QString& value, const QString& p3, const QString& p4,
                                          const QString& defaultFormat)
{
    if (p3.isEmpty()) {
        if (defaultFormat.trimmed().isEmpty())
            return value;
        return leftJustified255(Picture(QString(u'@' + defaultFormat.trimmed())).format(value));
    }
    const QString letter = p3.toUpper();
    if (letter == u"D" || letter == u"N" || letter == u"T")
        return leftJustified255(Picture(QString(u'@' + p3 + p4)).format(value));
    if (letter == u"U")
        return leftJustified255(value.toUpper());
    if (letter == u"L")
        return leftJustified255(value.toLower());
    return leftJustified255(value);
}

Level LetterGeneratorClass::LocateContext()
{
    return Level::Done;
}

// The first declaration whose name matches, ignoring case, wins.
std::optional<QString> LetterGeneratorClass::multiDescription(const QString& name) const
{
    for (const MultiDecl& m : m_multis) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return m.description;
    }
    return std::nullopt;
}

// For documents, carets are doubled before any "^l" is added, so the breaks are not doubled too.
// "\r\n" is replaced before the lone characters, so one Windows break becomes one "^l": "a^b\r\nc"
// gives "a^^b^lc". HTML is entity-escaped; XML also escapes the apostrophe.
QString LetterGeneratorClass::escaped(const QString& value, Destination destination)
{
    switch (destination) {
    case Destination::Document: {
        // The word processor's replace reads "^" as the start of a control
        // code; the only codes in a value are the line breaks put in here.
        QString v = value;
        v.replace(u'^', QStringLiteral("^^"));
        v.replace(QStringLiteral("\r\n"), QStringLiteral("^l"));
        v.replace(u'\r', QStringLiteral("^l"));
        v.replace(u'\n', QStringLiteral("^l"));
        v.replace(u'<', QChar(kValueOpen));
        v.replace(u'>', QChar(kValueClose));
        return v;
    }
    case Destination::Text: return value;
    case Destination::Html: return value.toHtmlEscaped();
    case Destination::Xml: return value.toHtmlEscaped().replace(u'\'', QStringLiteral("&apos;"));
    }
    return value;
}

// Builds the result in a separate string while reading the unchanged buffer, so each entry's START
// stays valid. Entries are taken in queue order. One whose token cannot be found from the current
// cut onwards is skipped. If ApplyTextVariable fails, the cut does not move, so that token's text
// stays in the output and the answer is Failed.
Level LetterGeneratorClass::ProcessText(QString& buffer, VarQ& queue, Destination destination)
{
    showDescription(QStringLiteral("Locating Data"));
    if (LocateContext() != Level::Done)
        return Level::Failed;
    showDescription(QStringLiteral("Setting Values"));
    // The one evaluation of the merge: names were checked before, so what can
    // fail here is a formula, which stops the merge.
    if (EvaluateVariables(queue, destination) != Level::Done)
        return Level::Failed;
    // One pass over the text: each token becomes its value where it stands,
    // and what was put in is never looked at again, so a value that reads
    // like a token comes out as it was typed.
    Level result = Level::Done;
    QString out;
    qsizetype from = 0;
    for (VarQItem& entry : queue) {
        if (entry.PROCESSED)
            continue;
        qsizetype at = entry.START;
        // The scanned START is used when the token still stands there and lies at or after the
        // cut. Otherwise the next occurrence after the cut is taken, as for a duplicate token
        // scanned at an earlier place.
        if (at < from || QStringView(buffer).mid(at, entry.VARIABLE.size()) != entry.VARIABLE)
            at = buffer.indexOf(entry.VARIABLE, from);
        if (at < 0)
            continue;
        QString replacement;
        if (ApplyTextVariable(entry, replacement) != Level::Done) {
            result = Level::Failed;
            continue;
        }
        // Copies the untouched text between the previous token and this one.
        out += QStringView(buffer).mid(from, at - from);
        out += replacement;
        from = at + entry.VARIABLE.size();
    }
    out += QStringView(buffer).mid(from);
    buffer = out;
    showDescription(QStringLiteral("Email Generated!"));
    return result;
}

// tokenEffect decides from the type and the value. Insert gives the formatted value and
// RemoveToken gives nothing. A block or paragraph removal gives the marker and a message. Repeat
// and Keep fail, and the entry stays unprocessed.
Level LetterGeneratorClass::ApplyTextVariable(VarQItem& entry, QString& replacement)
{
    replacement.clear();
    switch (tokenEffect(entry.PARAM1, entry.VALUE)) {
    case TokenEffect::Insert:
        showDescription(QStringLiteral("Insert value for ") + entry.VARIABLE + QStringLiteral(" -> ")
                        + entry.FORMATTEDVALUE);
        replacement = entry.FORMATTEDVALUE;
        break;
    case TokenEffect::RemoveToken: break;
    case TokenEffect::RemoveBlock:
    case TokenEffect::RemoveParagraph:
        replacement = kRemoveParagraph;
        tokenMessage(QStringLiteral("Paragraph for variable ") + entry.VARIABLE
                     + QStringLiteral(" needs to be removed"));
        break;
    case TokenEffect::Repeat: tokenMessage(QStringLiteral("MULTI not supported")); return Level::Failed;
    case TokenEffect::Keep: tokenMessage(QStringLiteral("Unknown Variable type ") + entry.PARAM1); return Level::Failed;
    }
    entry.PROCESSED = true;
    return Level::Done;
}

Level LetterGeneratorClass::StartWordProcessor()
{
    return WPHANDLER->isTrue(WPHANDLER->Start()) ? Level::Done : Level::Failed;
}

// The control is released after stopping, so the next start creates a fresh one.
void LetterGeneratorClass::StopWordProcessor()
{
    WPHANDLER->StopWord();
    WPHANDLER->WORDCONTROL.reset();
}

// A control that already exists (hosted) is used and left running. Otherwise one is created here
// and stopped when the letterhead is set. A failure to create or to start shows one message, with
// the reason when the control gave one.
Level LetterGeneratorClass::ApplyLetterhead(const QString& templateFile, const QString& example, bool headers,
                                            bool footers, bool font)
{
    const QString title = QStringLiteral("Set Letterhead");
    const bool hosted = WPHANDLER->WORDCONTROL != nullptr;
    QString why;
    if (!hosted)
        WPHANDLER->WORDCONTROL = automation::Object::create(WPHANDLER->CREATE_WORD, &why);
    const auto cannotStart = [&] {
        QString text = QStringLiteral("The word processor could not be started, so the letterhead of ") + templateFile
                       + QStringLiteral(" has not been changed.");
        if (!why.isEmpty())
            text += QStringLiteral("||") + why;
        showMessage(title, text, Icon::Exclamation);
        return Level::Failed;
    };
    if (!WPHANDLER->WORDCONTROL)
        return cannotStart();
    if (StartWordProcessor() != Level::Done) {
        // Only a control made here is dropped after a failed start; a hosted one is left as it
        // was.
        if (!hosted)
            WPHANDLER->WORDCONTROL.reset();
        return cannotStart();
    }
    // The control says itself what went wrong with either file.
    const bool changed = WPHANDLER->isTrue(WPHANDLER->SetHeaderFooter(example, templateFile, headers, footers, font));
    if (!hosted)
        StopWordProcessor();
    return changed ? Level::Done : Level::Failed;
}

// Reads the body, checks its names and merges it. ReadAllText answers parts split by 0x1E, the
// first being the body. Each further part holds fields split by 0x1F: a number, a flag true only
// for "1", a number, then the text. The text is rejoined because it may itself hold 0x1F. Parts
// with fewer than four fields are dropped.
Level LetterGeneratorClass::ProcessDocumentBody()
{
    ResetMultiCounts();
    // The body, headers and footers in one read; the call-by-call reads are
    // kept for measuring what that saves.
    QString body;
    // Left empty in call-by-call mode, so ProcessHeadersAndFooters reads each header and footer
    // from the control itself.
    m_headerParts.reset();
    if (qEnvironmentVariableIsSet("ZARN_OFFICE_CALL_BY_CALL")) {
        body = WPHANDLER->ReadText(0, 0);
    } else {
        const QStringList parts = WPHANDLER->ReadAllText().split(QChar(0x1E));
        body = parts.front();
        m_headerParts.emplace();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QStringList fields = parts[i].split(QChar(0x1F));
            if (fields.size() < 4)
                continue;
            m_headerParts->push_back({fields[0].toInt(), fields[1] == u"1", fields[2].toInt(),
                                      QStringList(fields.mid(3)).join(QChar(0x1F))});
        }
    }
    ScanVariables(body, VARQ, false);
    if (checkVariables(VARQ) != Level::Done)
        return Level::Failed;
    return ProcessDocument(false, false, 0, VARQ, 0);
}

// Batched parts from ProcessDocumentBody are used once: they are moved out and reset, so a second
// call reads the control. Without them, each section is read six times: footer then header, types
// 1 to 3. A failing part marks the answer Failed, but the parts after it are still merged.
Level LetterGeneratorClass::ProcessHeadersAndFooters()
{
    Level result = Level::Done;
    if (m_headerParts) {
        const std::vector<HeaderFooterPart> parts = std::move(*m_headerParts);
        m_headerParts.reset();
        for (const HeaderFooterPart& part : parts) {
            ScanVariables(part.text, VARQ, false);
            if (VARQ.empty())
                continue;
            if (checkVariables(VARQ) != Level::Done
                || ProcessDocument(true, part.header, part.section, VARQ, part.type) != Level::Done)
                result = Level::Failed;
        }
        return result;
    }
    const int sections = WPHANDLER->NumberOfSections();
    for (int section = 1; section <= sections; ++section) {
        for (const bool header : {false, true}) {
            for (int type = 1; type <= 3; ++type) {
                ScanVariables(WPHANDLER->ReadHeaderFooterText(section, header, type), VARQ, false);
                if (VARQ.empty())
                    continue;
                if (checkVariables(VARQ) != Level::Done
                    || ProcessDocument(true, header, section, VARQ, type) != Level::Done)
                    result = Level::Failed;
            }
        }
    }
    return result;
}

// Expands multis (body only), rescans the text or drops the entries already done, then evaluates.
// It then applies the tokens in one call or token by token, and restores value brackets. Once
// evaluation succeeds the answer is Done, whatever applying the tokens did.
Level LetterGeneratorClass::ProcessDocument(bool headerOrFooter, bool header, int section, VarQ& queue, int type)
{
    showDescription(QStringLiteral("Opening Files"));
    showDescription(QStringLiteral("Processing Multi Items"));
    bool expanded = false;
    m_patternTookOtherTokens = false;
    for (VarQItem& entry : queue) {
        if (entry.PROCESSED || entry.PARAM1.toUpper() != u"MULTI")
            continue;
        if (headerOrFooter) {
            tokenMessage(QStringLiteral("Multi Fields are not supported in Headers and Footers"));
            continue;
        }
        // The search selects the multi's token so ProcessMulti works at the cursor; a multi token
        // that cannot be found stops the part.
        if (!WPHANDLER->isTrue(WPHANDLER->Search(entry.VARIABLE)))
            return Level::Failed;
        CURRENTCONTEXT = ORIGCONTEXT;
        CURRENTCONTEXTID = ORIGCONTEXTID;
        if (SetMulti(entry.PARAM2.toUpper(), entry.PARAM3.toUpper()) != Level::Done)
            return Level::Failed;
        showDescription(QStringLiteral("Processing Multi - ") + entry.PARAM2);
        if (ProcessMulti(queue, entry) != Level::Done)
            return Level::Failed;
        expanded = true;
    }

    showDescription(QStringLiteral("Locating Data"));
    // Expanded multis have changed the text. Their copies hold values only
    // (a value's brackets stand apart), so the tokens left are those no
    // pattern took, unless a pattern took a token from before its multi's:
    // the text's tokens are then found again.
    if (expanded && (m_patternTookOtherTokens || qEnvironmentVariableIsSet("ZARN_OFFICE_CALL_BY_CALL"))) {
        const QString text =
            headerOrFooter ? WPHANDLER->ReadHeaderFooterText(section, header, type) : WPHANDLER->ReadText(0, 0);
        ScanVariables(text, queue, false);
    } else if (expanded) {
        // Without a rescan, the processed entries (the multis and the tokens their patterns took)
        // are dropped, leaving those still to apply.
        std::erase_if(queue, [](const VarQItem& e) { return e.PROCESSED; });
    }
    if (LocateContext() != Level::Done)
        return Level::Failed;

    showDescription(QStringLiteral("Setting Values"));
    // The one evaluation of the document's values: names were checked before
    // anything changed, so what can fail here is a formula, which stops the
    // merge before its tokens are applied.
    if (EvaluateVariables(queue, Destination::Document) != Level::Done)
        return Level::Failed;
    // m_heldBrackets gathers brackets from values the multi rows put in. It is cleared here so the
    // next part starts afresh.
    bool held = m_heldBrackets;
    m_heldBrackets = false;
    for (const VarQItem& entry : queue)
        held = held || (!entry.PROCESSED && holdsBrackets(entry.FORMATTEDVALUE));
    // One call of the control applies the tokens; token by token is kept
    // for measuring what that saves.
    if (!qEnvironmentVariableIsSet("ZARN_OFFICE_CALL_BY_CALL")) {
        applyInOneCall(headerOrFooter, header, section, queue, type);
    } else {
        for (VarQItem& entry : queue) {
            if (entry.PROCESSED)
                continue;
            ApplyVariable(headerOrFooter, header, section, entry, type);
            // Lets the progress window repaint between tokens.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        }
    }
    if (held)
        restoreValueBrackets(headerOrFooter, header, section, type);
    return Level::Done;
}

// Two replace-alls, first the opening then the closing character, over the body or over the one
// header or footer given.
void LetterGeneratorClass::restoreValueBrackets(bool headerOrFooter, bool header, int section, int type)
{
    WordProcessorClass& wp = *WPHANDLER;
    for (const auto& [held, bracket] : {std::pair{kValueOpen, u'<'}, std::pair{kValueClose, u'>'}}) {
        if (headerOrFooter)
            wp.ReplaceHeaderFooter(section, header, type, QString(QChar(held)), QString(QChar(bracket)));
        else
            wp.ReplaceAll(QString(QChar(held)), QString(QChar(bracket)));
    }
}

// Gathers as many tokens as it can into RowSteps and sends them in one ApplyTokens. A token that
// cannot go in the batch first flushes what is gathered, so document order is kept, and is then
// applied alone. ApplyTokens answers one character per step, "1" when the token was found. With
// sent [insert A, remove B, remove C] and found "10", A and B are done and C stays unprocessed.
void LetterGeneratorClass::applyInOneCall(bool headerOrFooter, bool header, int section, VarQ& queue, int type)
{
    WordProcessorClass& wp = *WPHANDLER;
    RowSteps steps;
    std::vector<std::pair<VarQItem*, bool>> sent; // each entry sent, and whether it inserts
    const auto repaint = [] {
        // Lets the progress window repaint.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    };
    const auto flush = [&] {
        if (sent.empty())
            return;
        // Section 0 stands for the body.
        const QString found = wp.ApplyTokens(headerOrFooter ? section : 0, header, type, steps.text());
        for (size_t i = 0; i < sent.size(); ++i) {
            // An insert counts as done whether or not its token was there;
            // a removal whose token was not found stays to be done.
            sent[i].first->PROCESSED = sent[i].second || (qsizetype(i) < found.size() && found[qsizetype(i)] == u'1');
        }
        sent.clear();
        steps = RowSteps();
        repaint();
    };
    for (VarQItem& entry : queue) {
        if (entry.PROCESSED)
            continue;
        const QString tokenType = entry.PARAM1.toUpper();
        const TokenEffect effect = tokenEffect(entry.PARAM1, entry.VALUE);
        // Repeat and Keep entries are left unprocessed and are not sent.
        if (effect == TokenEffect::Repeat || effect == TokenEffect::Keep)
            continue;
        const QString token = cutTrailingBlanks(entry.VARIABLE);
        const QString value = effect == TokenEffect::Insert ? cutTrailingBlanks(entry.FORMATTEDVALUE) : QString();
        // Removals in headers and footers, empty tokens, and a token or value holding RowSteps'
        // own separators cannot be put into the steps text.
        if ((effect != TokenEffect::Insert && headerOrFooter) || token.isEmpty() || RowSteps::holdsSeparators(token)
            || RowSteps::holdsSeparators(value)) {
            // Told, or applied, in its turn.
            flush();
            ApplyVariable(headerOrFooter, header, section, entry, type);
            repaint();
            continue;
        }
        switch (effect) {
        case TokenEffect::Insert:
            showDescription(QStringLiteral("Insert value for ") + entry.VARIABLE + QStringLiteral(" -> ")
                            + entry.FORMATTEDVALUE);
            steps.insert(token, value);
            break;
        case TokenEffect::RemoveBlock:
            showDescription(removalDescription(tokenType) + entry.VARIABLE);
            steps.removeBlock(token);
            break;
        case TokenEffect::RemoveParagraph:
            showDescription(removalDescription(tokenType) + entry.VARIABLE);
            steps.removeParagraph(token);
            break;
        // Reached only by RemoveToken, since Repeat and Keep were skipped above.
        default:
            showDescription(removalDescription(tokenType) + entry.VARIABLE);
            steps.removeToken(token);
            break;
        }
        sent.emplace_back(&entry, effect == TokenEffect::Insert);
    }
    flush();
}

// Applies one token on its own. An insert is done whether or not the token was there. A removal in
// a header or footer only gets a message and stays unprocessed. For a RemoveBlock, a row is taken
// when the token sits in a table, otherwise its paragraph.
Level LetterGeneratorClass::ApplyVariable(bool headerOrFooter, bool header, int section, VarQItem& entry, int type)
{
    WordProcessorClass& wp = *WPHANDLER;
    const QString tokenType = entry.PARAM1.toUpper();
    const TokenEffect effect = tokenEffect(entry.PARAM1, entry.VALUE);
    if (effect == TokenEffect::Insert) {
        showDescription(QStringLiteral("Insert value for ") + entry.VARIABLE + QStringLiteral(" -> ")
                        + entry.FORMATTEDVALUE);
        // The whole value in one replace: it carries no codes but the
        // engine's own line breaks and doubled carets.
        const QString value = cutTrailingBlanks(entry.FORMATTEDVALUE);
        if (headerOrFooter)
            wp.ReplaceHeaderFooter(section, header, type, entry.VARIABLE, value);
        else
            wp.Replace(entry.VARIABLE, value, true);
        entry.PROCESSED = true;
        return Level::Done;
    }
    // Multis were expanded before; a type the engine does not know stays.
    if (effect == TokenEffect::Repeat || effect == TokenEffect::Keep)
        return Level::Done;
    if (headerOrFooter) {
        tokenMessage(tokenType + QStringLiteral(" Fields are not supported in Headers and Footers"));
        return Level::Done;
    }
    showDescription(removalDescription(tokenType) + entry.VARIABLE);
    // A token the document no longer holds is skipped.
    if (!wp.isTrue(wp.Search(entry.VARIABLE)))
        return Level::Done;
    if (effect == TokenEffect::RemoveBlock) {
        if (wp.isTrue(wp.InTable()))
            wp.SelectRow();
        else
            wp.SelectParagraph();
    } else if (effect == TokenEffect::RemoveParagraph) {
        wp.SelectParagraph();
    }
    // RemoveToken cuts what Search selected: the token itself.
    wp.Cut();
    entry.PROCESSED = true;
    return Level::Done;
}

// The count pointer is not owned. ResetMultiCounts and readMultiRecords write through it, so it
// must stay valid while merges run.
Level LetterGeneratorClass::AddMulti(const QString& name, const QString& description, std::shared_ptr<MultiView> view,
                                     const QString& filter, const QString& order, int32_t* count, bool deprecated)
{
    m_multis.push_back({name, description, std::move(view), filter, order, count, deprecated});
    return Level::Done;
}

// An order belongs to the multi whose name matches, ignoring case.
Level LetterGeneratorClass::AddMultiOrder(const QString& multi, const QString& description, const QString& orderName,
                                          const QString& order, bool deprecated)
{
    m_multiOrders.push_back({multi, description, orderName, order, deprecated});
    return Level::Done;
}

namespace {

// Pointers into the orders vector, in declaration order; they are used only while that vector is
// unchanged.
std::vector<const MultiOrderDecl*> ordersOf(const std::vector<MultiOrderDecl>& orders, const QString& multi)
{
    std::vector<const MultiOrderDecl*> out;
    for (const MultiOrderDecl& o : orders) {
        if (o.multi.compare(multi, Qt::CaseInsensitive) == 0)
            out.push_back(&o);
    }
    return out;
}

// ("Matters ", " ByDate") gives "<multi:matters:bydate>".
QString multiToken(const QString& name, const QString& order = {})
{
    QString token = QStringLiteral("<multi:") + name.trimmed().toLower();
    if (!order.isEmpty())
        token += u':' + order.trimmed().toLower();
    return token + u'>';
}

} // namespace

// Multis A without orders and B with orders X and Y give "A|B{Default Order|X|Y}". Deprecated
// multis are left out, and their orders with them.
QString LetterGeneratorClass::GetMultiPopupText() const
{
    QStringList items;
    for (const MultiDecl& m : m_multis) {
        if (m.deprecated)
            continue;
        const auto orders = ordersOf(m_multiOrders, m.name);
        if (orders.empty()) {
            items << m.description;
            continue;
        }
        QStringList sub{QStringLiteral("Default Order")};
        for (const MultiOrderDecl* o : orders)
            sub << o->description;
        items << m.description + QStringLiteral("{") + sub.join(u'|') + QStringLiteral("}");
    }
    return items.join(u'|');
}

// Items are numbered from 1 through the popup flattened: each multi, then its orders. In the
// example above, 1 is A, 2 is B's Default Order, and 3 and 4 are X and Y. Tokens use the declared
// names, not the descriptions. A number out of range answers an empty string.
QString LetterGeneratorClass::GetMultiToken(int item) const
{
    int n = 0;
    for (const MultiDecl& m : m_multis) {
        if (m.deprecated)
            continue;
        if (++n == item)
            return multiToken(m.name);
        for (const MultiOrderDecl* o : ordersOf(m_multiOrders, m.name)) {
            if (++n == item)
                return multiToken(m.name, o->orderName);
        }
    }
    return {};
}

void LetterGeneratorClass::ResetMultiCounts()
{
    for (const MultiDecl& m : m_multis) {
        if (m.count)
            *m.count = 0;
    }
}

void LetterGeneratorClass::ResetMultiCount(const QString& name)
{
    for (const MultiDecl& m : m_multis) {
        if (m.count && m.name.compare(name, Qt::CaseInsensitive) == 0)
            *m.count = 0;
    }
}

// Finds the multi by name, ignoring case, and sets the MULTI state that ProcessMulti and
// readMultiRecords read. An unknown multi fails before any state changes. An unknown order shows
// its message but keeps the default order, sets the context, and still answers Failed.
Level LetterGeneratorClass::SetMulti(const QString& name, const QString& order)
{
    const QString upperName = name.toUpper();
    const auto found = std::find_if(m_multis.begin(), m_multis.end(),
                                    [&](const MultiDecl& m) { return m.name.toUpper() == upperName; });
    if (found == m_multis.end()) {
        showMessage(QStringLiteral("Multi Error"),
                    QStringLiteral("This template is using an unknown multi type (") + upperName
                        + QStringLiteral("). Please check the template and fix any errors."),
                    Icon::Information);
        return Level::Failed;
    }
    MULTINAME = found->name;
    MULTIVIEW = found->view.get();
    MULTIORDER = found->order;
    MULTIFILTER = found->filter;
    // A filter "MatterId = ContextValue" with a context id of 42 becomes "MatterId = 42"; the
    // placeholder is matched in any case.
    MULTIFILTER.replace(QStringLiteral("ContextValue"), QString::number(CURRENTCONTEXTID), Qt::CaseInsensitive);
    MULTICOUNT = found->count;
    Level result = Level::Done;
    if (!order.isEmpty()) {
        const QString upperOrder = order.toUpper();
        const auto orders = ordersOf(m_multiOrders, found->name);
        const auto named = std::find_if(orders.begin(), orders.end(),
                                        [&](const MultiOrderDecl* o) { return o->orderName.toUpper() == upperOrder; });
        if (named != orders.end()) {
            MULTIORDER = (*named)->order;
        } else {
            showMessage(QStringLiteral("Multi Order Error"),
                        QStringLiteral("The order (") + upperOrder + QStringLiteral(") specifed for the multi ")
                            + upperName + QStringLiteral(" is invalid.|Please check the template and fix any errors."),
                        Icon::Information);
            result = Level::Failed;
        }
    }
    if (SetMultiContext() != Level::Done)
        return Level::Failed;
    return result;
}

Level LetterGeneratorClass::SetMultiContext()
{
    CURRENTCONTEXT = ORIGCONTEXT;
    CURRENTCONTEXTID = ORIGCONTEXTID;
    return Level::Done;
}

void LetterGeneratorClass::LoadMultiRecord(const QString& /*name*/) {}

// As defined here, every record is taken.
MultiTake LetterGeneratorClass::TakeMultiRecord(const QString& /*name*/)
{
    return MultiTake::Take;
}

void LetterGeneratorClass::AccumulateMultiTotals(const QString& /*name*/) {}

// A row is left out when any E token has an empty value or any N token has a value.
bool LetterGeneratorClass::IsRowExcluded(const VarQ& row)
{
    for (const VarQItem& entry : row) {
        const QString type = entry.PARAM1.toUpper();
        if ((type == u"E" && isEmptyValue(entry.VALUE)) || (type == u"N" && !isEmptyValue(entry.VALUE)))
            return true;
    }
    return false;
}

// Applies a kept record's row to the pasted paragraph copy. All entries are reset first, since the
// row is reused for every record. A PE or PN that removes the paragraph scans its first 1000
// characters. Row tokens found there are marked done, since they went with it. Other types not
// inserted just lose their token.
Level LetterGeneratorClass::ApplyRowVariables(VarQ& row, bool tableRow)
{
    WordProcessorClass& wp = *WPHANDLER;
    for (VarQItem& entry : row)
        entry.PROCESSED = false;
    // Marks the row's tokens that a removed paragraph took with it.
    const auto markTokensProcessed = [&row](const QString& text) {
        for (const VarQItem& gone : scanTemplate(text, false)) {
            for (VarQItem& entry : row) {
                if (!entry.PROCESSED && entry.VARIABLE == gone.VARIABLE) {
                    entry.PROCESSED = true;
                    break;
                }
            }
        }
    };
    for (VarQItem& entry : row) {
        if (entry.PROCESSED)
            continue;
        // Outside a table the control would complain of a cell it cannot find.
        if (tableRow)
            wp.CursorStartOfCell();
        const QString type = entry.PARAM1.toUpper();
        if (type == u"I") {
            showDescription(QStringLiteral("Multi Insert value for ") + entry.VARIABLE + QStringLiteral(" -> ")
                            + entry.FORMATTEDVALUE);
            wp.Replace(entry.VARIABLE, cutTrailingBlanks(entry.FORMATTEDVALUE), false);
            m_heldBrackets = m_heldBrackets || holdsBrackets(entry.FORMATTEDVALUE);
        } else if (type == u"PE" || type == u"PN") {
            showDescription(removalDescription(type) + entry.VARIABLE);
            const bool empty = isEmptyValue(entry.VALUE);
            const bool removeParagraph = type == u"PE" ? empty : !empty;
            if (wp.isTrue(wp.Search(entry.VARIABLE))) {
                if (removeParagraph) {
                    wp.SelectParagraph();
                    const QString text = wp.SelectionText().left(1000);
                    wp.Cut();
                    markTokensProcessed(text);
                } else {
                    wp.Cut();
                }
            }
        } else {
            wp.Replace(entry.VARIABLE, QString(), false);
        }
        entry.PROCESSED = true;
    }
    return Level::Done;
}

// The table form of ApplyRowVariables: the same choices recorded as steps, with endRow marking
// each record's row so FillRows fills one pasted row per record.
void LetterGeneratorClass::addRowSteps(const VarQ& row, RowSteps& steps)
{
    for (const VarQItem& entry : row) {
        const QString type = entry.PARAM1.toUpper();
        if (type == u"I") {
            showDescription(QStringLiteral("Multi Insert value for ") + entry.VARIABLE + QStringLiteral(" -> ")
                            + entry.FORMATTEDVALUE);
            steps.insert(entry.VARIABLE, cutTrailingBlanks(entry.FORMATTEDVALUE));
            m_heldBrackets = m_heldBrackets || holdsBrackets(entry.FORMATTEDVALUE);
        } else if (type == u"PE" || type == u"PN") {
            showDescription(removalDescription(type) + entry.VARIABLE);
            const bool empty = isEmptyValue(entry.VALUE);
            if (type == u"PE" ? empty : !empty)
                steps.removeParagraph(entry.VARIABLE);
            else
                steps.removeToken(entry.VARIABLE);
        } else {
            steps.removeToken(entry.VARIABLE);
        }
    }
    steps.endRow();
}

// Answers false only when there is no view or it does not open. A record whose evaluation fails is
// skipped after the formula's message; one excluded by its E or N tokens is skipped silently. kept
// runs once per record that remains.
bool LetterGeneratorClass::readMultiRecords(const QString& name, VarQ& row, bool accumulate,
                                            const std::function<void()>& kept)
{
    if (!MULTIVIEW || !MULTIVIEW->open(MULTIFILTER, MULTIORDER))
        return false;
    if (MULTICOUNT)
        *MULTICOUNT = 0;
    while (MULTIVIEW->next()) {
        LoadMultiRecord(name);
        const MultiTake take = TakeMultiRecord(name);
        if (take == MultiTake::Stop)
            break;
        if (take == MultiTake::Skip)
            continue;
        // Counted before the row's own tests: a row left out still counts.
        if (MULTICOUNT)
            ++*MULTICOUNT;
        for (VarQItem& entry : row)
            entry.PROCESSED = false;
        if (EvaluateVariables(row, Destination::Document) != Level::Done || IsRowExcluded(row))
            continue;
        kept();
        if (accumulate)
            AccumulateMultiTotals(name);
    }
    MULTIVIEW->close();
    return true;
}

// Takes the multi's pattern out of the document, reads the multi's records and puts in one filled
// copy per kept record. Outside call-by-call mode, TakeRow answering 1 means the row was taken and
// its cells returned. Any other answer falls to the paragraph path, since took is negative only in
// call-by-call mode.
Level LetterGeneratorClass::ProcessMulti(VarQ& queue, VarQItem& entry)
{
    WordProcessorClass& wp = *WPHANDLER;
    const QString token = entry.VARIABLE;
    const QString name = entry.PARAM2.toUpper();
    const QString order = entry.PARAM3.toUpper();
    entry.PROCESSED = true;

    // The row's members in one call; member by member is kept for measuring
    // what that saves.
    QStringList cells;
    const int took = qEnvironmentVariableIsSet("ZARN_OFFICE_CALL_BY_CALL") ? -1 : wp.TakeRow(token, cells);
    const bool taken = took == 1;
    const bool table = taken || (took < 0 && wp.isTrue(wp.InTable()));
    QString pattern;
    if (taken) {
        for (const QString& cell : cells)
            pattern += cutTrailingBlanks(cell);
    } else if (table) {
        // Call-by-call table path: the token is removed from the selected row and the row's cells
        // are read one call at a time.
        wp.SelectRow();
        wp.Replace(token, QString(), false);
        if (qEnvironmentVariableIsSet("ZARN_OFFICE_CALL_BY_CALL")) {
            const int cells = wp.CellCount();
            for (int cell = 1; cell <= cells; ++cell)
                pattern += cutTrailingBlanks(wp.CellText(cell));
        } else {
            for (const QString& cell : wp.RowTexts())
                pattern += cutTrailingBlanks(cell);
        }
    } else {
        // Paragraph path: the token is removed and the paragraph's text becomes the pattern.
        wp.Replace(token, QString(), false);
        wp.SelectParagraph();
        pattern = wp.SelectionText();
    }
    VarQ row = scanTemplate(pattern, false);
    if (!taken) {
        if (table)
            wp.SelectRow();
        // The cut puts the pattern row or paragraph on the clipboard, from where each kept
        // record's copy is pasted.
        wp.Cut();
    }
    // The pattern's tokens were also scanned in the main queue; the first unprocessed match of
    // each is marked done so ProcessDocument does not apply it to the main text.
    for (const VarQItem& rowEntry : row) {
        for (VarQItem& other : queue) {
            if (!other.PROCESSED && other.VARIABLE == rowEntry.VARIABLE) {
                other.PROCESSED = true;
                // A matched token with no position, or one at or before the multi's own token,
                // sets the flag that makes ProcessDocument read the text again.
                m_patternTookOtherTokens = m_patternTookOtherTokens || other.START < 0 || other.START <= entry.START;
                break;
            }
        }
    }

    if (SetMulti(name, order) != Level::Done)
        return Level::Failed;
    ResetMultiCount(name);
    int pasted = 0;
    // A PE or PN token that removes a paragraph copy takes the whole copy:
    // such a record is not pasted at all, since cutting its copy would put
    // the copy in place of the pattern on the clipboard.
    const auto removesCopy = [&row] {
        for (const VarQItem& e : row) {
            const QString type = e.PARAM1.toUpper();
            if ((type == u"PE" && isEmptyValue(e.VALUE)) || (type == u"PN" && !isEmptyValue(e.VALUE)))
                return true;
        }
        return false;
    };
    // A table's copies go in together once the records are read, and are
    // filled together from the steps of each record's row.
    RowSteps steps;
    const bool read = readMultiRecords(name, row, true, [&] {
        if (table) {
            ++pasted;
            addRowSteps(row, steps);
            return;
        }
        if (removesCopy())
            return;
        // The paste leaves the cursor after the copy; one step left and a paragraph selection take
        // the copy just pasted. The cursor then moves to its end so the next record's copy follows
        // it, keeping copies in record order.
        wp.Paste();
        wp.CursorLeft(1);
        wp.SelectParagraph();
        ApplyRowVariables(row, false);
        wp.CursorEndOfParagraph();
    });
    if (!read)
        return Level::Failed;
    // Pastes one row per kept record, moves back to the first of them, and fills them all from the
    // steps in record order.
    if (table && pasted > 0) {
        wp.PasteRows(pasted);
        wp.MoveRows(-pasted);
        wp.FillRows(steps.text());
    } else if (table) {
        // No records: a pattern that was its table's only row takes the table.
        wp.PasteRows(0);
    }
    // The view pointer is cleared so no later call reads the view once this multi is done.
    MULTIVIEW = nullptr;
    return Level::Done;
}

// Works on a copy, so the buffer is left unchanged when any stage fails; only the HTML destination
// scans in HTML mode.
Level LetterGeneratorClass::mergeText(QString& buffer, Destination destination)
{
    QString merged = buffer;
    ResetMultiCounts();
    if (ScanVariables(merged, VARQ, destination == Destination::Html) != Level::Done
        || checkVariables(VARQ) != Level::Done || ProcessText(merged, VARQ, destination) != Level::Done)
        return Level::Failed;
    buffer = merged;
    return Level::Done;
}

} // namespace zarn
