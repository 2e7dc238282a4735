#include "documents/engine/LetterGeneratorClass.h"

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Fields.h"
#include "framework/utility/UtilityClass.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kRemoveParagraph = QStringLiteral(" !!remove para!!");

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

void invalidField(const QString& name)
{
    showMessage(QStringLiteral("Field Error"),
                QStringLiteral("Invalid field : ") + name + QStringLiteral(". The document has not been generated"),
                Icon::Information);
}

} // namespace

struct LetterGeneratorClass::CatalogueEntry {
    QString formula;
    QString description;
    QString defaultFormat;
};

LetterGeneratorClass::LetterGeneratorClass() = default;
LetterGeneratorClass::~LetterGeneratorClass() = default;

Level LetterGeneratorClass::Init(bool templateMode, ThreadContext& catalogue, const QString& templatesFolder,
                                 int wordProcessorType)
{
    TEMPLATEMODE = templateMode;
    m_catalogue = &catalogue;
    TEMPLATEDIR = templatesFolder;
    m_wordProcessorType = wordProcessorType;
    VARQ.clear();
    return Level::Done;
}

void LetterGeneratorClass::showDescription(const QString& text) const
{
    if (m_describe)
        m_describe(text);
}

Level LetterGeneratorClass::ScanVariables(const QString& text, VarQ& queue, bool html)
{
    showDescription(QStringLiteral("Scanning for Variables"));
    queue = scanTemplate(text, html);
    return Level::Done;
}

std::optional<LetterGeneratorClass::CatalogueEntry> LetterGeneratorClass::findField(const QString& name,
                                                                                    bool& failed)
{
    failed = false;
    if (!m_catalogue)
        return std::nullopt;
    auto& fields = m_catalogue->file<Fields>();
    const std::optional<Fields> rec = fields.fetch(Fields::NameKey, {name});
    if (!rec) {
        if (!fields.lastError().isOk()) {
            showMessage(fields.lastError().title, fields.lastError().message, Icon::Stop);
            failed = true;
        }
        return std::nullopt;
    }
    return CatalogueEntry{rec->FORMULA, rec->Description, rec->DEFAULTFORMAT};
}

Level LetterGeneratorClass::checkVariables(const VarQ& queue)
{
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
                const auto text = explanation(type, field->description);
                if (text)
                    entry.PARAM1 = QStringLiteral("I");
                entry.VALUE = text.value_or(QString());
                entry.FORMATTEDVALUE = escaped(entry.VALUE, destination);
                continue;
            }
            if (EvaluateFormula(field->formula, entry.VALUE) != Level::Done)
                return Level::Failed;
            entry.FORMATTEDVALUE =
                escaped(FormatValue(entry.VALUE, entry.PARAM3, entry.PARAM4, field->defaultFormat), destination);
            continue;
        }
        if (failed)
            return Level::Failed;
        QString special;
        if (EvaluateSpecialField(entry.PARAM2, special)) {
            entry.VALUE = special;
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
    const ExpressionEvaluator::Result r = m_names.evaluate(formula);
    if (r.ok()) {
        value = r.value;
        return Level::Done;
    }
    value.clear();
    showMessage(QStringLiteral("Generate Letter"),
                QStringLiteral("An error occurred while trying to evaluate :||") + formula + QStringLiteral("||") +
                    r.error + QStringLiteral("|Please correct this as the document may be incorrect."),
                Icon::Question);
    return Level::Failed;
}

bool LetterGeneratorClass::EvaluateSpecialField(const QString& /*name*/, QString& /*value*/)
{
    return false;
}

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

std::optional<QString> LetterGeneratorClass::multiDescription(const QString& /*name*/) const
{
    return std::nullopt;
}

QString LetterGeneratorClass::escaped(const QString& value, Destination destination)
{
    switch (destination) {
    case Destination::Document: {
        // The word processor's replace reads "^" as the start of a control
        // code; the only codes in a value are the line breaks put in here.
        QString v = value;
        v.replace(u'^', QStringLiteral("^^"));
        v.replace(QStringLiteral("\r\n"), QStringLiteral("^l"));
        v.replace(u'\n', QStringLiteral("^l"));
        return v;
    }
    case Destination::Text:
        return value;
    case Destination::Html:
        return value.toHtmlEscaped();
    case Destination::Xml:
        return value.toHtmlEscaped().replace(u'\'', QStringLiteral("&apos;"));
    }
    return value;
}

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
    Level result = Level::Done;
    for (VarQItem& entry : queue) {
        if (!entry.PROCESSED && ApplyTextVariable(buffer, entry) != Level::Done)
            result = Level::Failed;
    }
    showDescription(QStringLiteral("Email Generated!"));
    return result;
}

Level LetterGeneratorClass::ApplyTextVariable(QString& buffer, VarQItem& entry)
{
    QString replacement;
    switch (tokenEffect(entry.PARAM1, entry.VALUE)) {
    case TokenEffect::Insert:
        showDescription(QStringLiteral("Insert value for ") + entry.VARIABLE + QStringLiteral(" -> ") +
                        entry.FORMATTEDVALUE);
        replacement = entry.FORMATTEDVALUE;
        break;
    case TokenEffect::RemoveToken:
        break;
    case TokenEffect::RemoveBlock:
    case TokenEffect::RemoveParagraph:
        replacement = kRemoveParagraph;
        tokenMessage(QStringLiteral("Paragraph for variable ") + entry.VARIABLE +
                     QStringLiteral(" needs to be removed"));
        break;
    case TokenEffect::Repeat:
        tokenMessage(QStringLiteral("MULTI not supported"));
        return Level::Failed;
    case TokenEffect::Keep:
        tokenMessage(QStringLiteral("Unknown Variable type ") + entry.PARAM1);
        return Level::Failed;
    }
    buffer = UtilityClass::ReplaceText(buffer, entry.VARIABLE, replacement);
    entry.PROCESSED = true;
    return Level::Done;
}

Level LetterGeneratorClass::mergeText(QString& buffer, Destination destination)
{
    QString merged = buffer;
    if (ScanVariables(merged, VARQ, destination == Destination::Html) != Level::Done ||
        checkVariables(VARQ) != Level::Done || ProcessText(merged, VARQ, destination) != Level::Done)
        return Level::Failed;
    buffer = merged;
    return Level::Done;
}

} // namespace zarn
