/*
 * Turns rows of filter criteria into one Filter expression and a readable description of it. Each
 * row holds a field description, a translated comparison name, typed text and an AND/OR join. The
 * constructor keeps the usable fields sorted by description, behind an "Any Text Field" entry with
 * an empty column. build resolves each row's field and gets its condition from BuildCondition,
 * which reads the typed text through FormatCriteria according to the field's picture and type.
 * AND-joined rows are grouped first and the groups are or'ed. Criteria that cannot be read clear
 * the result's readable flag.
 */
#include "framework/list/FilterBuilder.h"

#include <algorithm>

#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// The order must match comparisonNames. An index into that list is cast to this enum, and these
// values index the list.
enum Comparison {
    Contains,
    DoesNotContain,
    StartsWith,
    EqualTo,
    NotEqualTo,
    LargerThan,
    LessThan,
    LargerOrEqual,
    LessOrEqual
};

// The untranslated key; its translation becomes the pseudo-field's description.
const QString kAnyTextField = QStringLiteral("Any Text Field");

// DATE and TIME count as numeric here, so FormatCriteria reads them through the field's picture.
bool isNumericType(const QString& type)
{
    static const QStringList numeric{"TIME", "LONG",   "SHORT", "BYTE",  "DECIMAL",  "PDECIMAL", "BFLOAT4", "BFLOAT8",
                                     "REAL", "SIGNED", "SREAL", "ULONG", "UNSIGNED", "USHORT",   "DATE"};
    return numeric.contains(type.trimmed().toUpper());
}

Picture pictureOf(const QString& picture)
{
    return Picture(Translator().TranslatePicture(picture));
}

} // namespace

const QStringList& FilterBuilder::comparisonNames()
{
    static const QStringList
        names{"Contains",  "Doesn't Contain",         "Starts with",          "Equal to", "Not Equal to", "Larger than",
              "Less than", "Larger than or equal to", "Less than or equal to"};
    return names;
}

bool FilterBuilder::isTextType(const QString& type)
{
    const QString t = type.trimmed().toUpper();
    return t == QLatin1String("STRING") || t == QLatin1String("PSTRING") || t == QLatin1String("CSTRING")
           || t == QLatin1String("MEMO");
}

// Fields with a blank description or an empty column are dropped. The stable sort keeps input
// order among descriptions equal apart from case.
FilterBuilder::FilterBuilder(std::vector<FilterField> fields, Translate translate) : m_translate(std::move(translate))
{
    std::vector<FilterField> offered;
    for (FilterField& f : fields)
        if (!f.FIELDDESC.trimmed().isEmpty() && !f.column.isEmpty())
            offered.push_back(std::move(f));
    std::stable_sort(offered.begin(), offered.end(), [](const FilterField& a, const FilterField& b) {
        return a.FIELDDESC.compare(b.FIELDDESC, Qt::CaseInsensitive) < 0;
    });
    const QString any = tr(kAnyTextField);
    // The pseudo-field has an empty column and must stay at the front. anyTextField and build's
    // fallback both take m_fields.front().
    m_fields.push_back({any, any, QStringLiteral("@s255"), QStringLiteral("STRING"), {}});
    for (FilterField& f : offered)
        m_fields.push_back(std::move(f));
}

QString FilterBuilder::anyTextField() const
{
    return m_fields.front().FIELDDESC;
}

// The match is exact and case-sensitive; with duplicate descriptions the first wins.
const FilterField* FilterBuilder::field(const QString& description) const
{
    for (const FilterField& f : m_fields)
        if (f.FIELDDESC == description)
            return &f;
    return nullptr;
}

QStringList FilterBuilder::comparisonsFor(const FilterField& field) const
{
    QStringList out;
    const QStringList& names = comparisonNames();
    // Choice-list fields offer only equality and inequality.
    if (isChoiceList(field.FIELDPICTURE))
        return {tr(names[EqualTo]), tr(names[NotEqualTo])};
    for (const QString& n : names)
        out << tr(n);
    return out;
}

// n is 1-based and skips items starting with '#'. For example, "A|#x|B" with n 2 gives "B"; n out
// of range gives an empty text.
QString FilterBuilder::GetChoiceText(const QString& choices, int n)
{
    int counted = 0;
    for (const QString& item : choices.split(QLatin1Char('|'))) {
        if (item.startsWith(QLatin1Char('#')))
            continue;
        if (++counted == n)
            return item;
    }
    return {};
}

std::optional<FieldValue> FilterBuilder::FormatCriteria(const FilterField& field, const QString& criteria)
{
    const QString typed = criteria.trimmed();
    const bool text = isTextType(field.FIELDDATATYPE);
    if (isChoiceList(field.FIELDPICTURE)) {
        // A typed choice that maps to a stored value uses that value; otherwise the typed text
        // itself is stored.
        const QString stored = ChoiceList(field.FIELDPICTURE).valueFor(typed).value_or(typed);
        if (text)
            return FieldValue(stored);
        const std::optional<Decimal> n = Decimal::fromText(stored);
        return n ? std::optional<FieldValue>(FieldValue(*n)) : std::nullopt;
    }
    if (text)
        return FieldValue(typed);
    // Types that are neither text nor numeric cannot be compared and give no value.
    if (!isNumericType(field.FIELDDATATYPE))
        return std::nullopt;
    const Picture p = pictureOf(field.FIELDPICTURE);
    const PictureContext ctx = Translator().pictureContext();
    switch (p.kind()) {
    case Picture::Kind::Date:
        if (const auto d = p.readDate(typed, ctx))
            return FieldValue(*d);
        return std::nullopt;
    case Picture::Kind::Time:
        if (const auto t = p.readTime(typed, ctx))
            return FieldValue(*t);
        return std::nullopt;
    case Picture::Kind::Number:
        if (const auto n = p.readNumber(typed, ctx))
            return FieldValue(*n);
        return std::nullopt;
    default:
        // Blank means zero only for pictures that are not date, time or number; those kinds reject
        // what they cannot read.
        if (typed.isEmpty())
            return FieldValue(0);
        if (const auto n = Decimal::fromText(typed))
            return FieldValue(*n);
        return std::nullopt;
    }
}

Filter FilterBuilder::BuildCondition(const FilterField& field, const QString& criteria, const QString& comparison,
                                     bool* readable) const
{
    int which = -1;
    const QStringList& names = comparisonNames();
    // The loop does not stop at a match, so if two translated names coincide, the later index is
    // used.
    for (int i = 0; i < names.size(); ++i)
        if (comparison.trimmed() == tr(names[i]))
            which = i;
    // An unknown comparison or a field without a column gives an empty Filter and leaves readable
    // untouched.
    if (which < 0 || field.column.isEmpty())
        return {};
    const std::optional<FieldValue> value = FormatCriteria(field, criteria);
    const bool text = isTextType(field.FIELDDATATYPE);
    // A text search only means something in a text; the stored forms of
    // numbers and dates are not what the user sees.
    const bool needsText = which == Contains || which == DoesNotContain || which == StartsWith;
    if (!value || (needsText && !text)) {
        // readable is only ever set false here, so callers must start it at true.
        if (readable)
            *readable = false;
        return {};
    }
    const QString& name = field.column;
    switch (Comparison(which)) {
    case Contains: return Filter::contains(name, value->text());
    case DoesNotContain: return !Filter::contains(name, value->text());
    case StartsWith: return Filter::begins(name, value->text());
    case EqualTo: return Filter::eq(name, *value);
    case NotEqualTo: return Filter::ne(name, *value);
    case LargerThan: return Filter::gt(name, *value);
    case LessThan: return Filter::lt(name, *value);
    case LargerOrEqual: return Filter::ge(name, *value);
    case LessOrEqual: return Filter::le(name, *value);
    }
    return {};
}

QString FilterBuilder::describeCriterion(const FilterField& field, const QString& criteria) const
{
    // Choice values are shown as typed. Other criteria are re-formatted through the picture when
    // they can be read, so the description shows the stored value in the field's own form.
    if (isChoiceList(field.FIELDPICTURE))
        return criteria.trimmed();
    const std::optional<FieldValue> v = FormatCriteria(field, criteria);
    if (!v)
        return criteria.trimmed();
    const Picture p = pictureOf(field.FIELDPICTURE);
    const PictureContext ctx = Translator().pictureContext();
    if (v->isText())
        return p.format(v->text(), ctx).trimmed();
    if (v->isDecimal())
        return p.format(v->decimal(), ctx).trimmed();
    return p.format(v->integer(), ctx).trimmed();
}

FilterBuilder::Result FilterBuilder::build(const FilterRows& rows) const
{
    Result r;
    // AND binds before OR, as it did in the filter's written form: rows joined
    // by AND form one term, and the terms are or'ed.
    std::vector<Filter> terms;
    QStringList words;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FilterRow& row = rows[i];
        const QString join = row.FILTERBOOLEAN.trimmed().toUpper();
        // The first row's join is ignored. A later row whose join is neither AND nor OR is skipped
        // entirely.
        if (i > 0 && join != QLatin1String("AND") && join != QLatin1String("OR"))
            continue;
        const FilterField* f = field(row.FILTERFIELD);
        // An unknown field description falls back to "Any Text Field".
        if (!f)
            f = &m_fields.front();
        Filter condition;
        bool readable = true;
        if (f->column.isEmpty()) {
            // "Any Text Field": the condition on every text field, or'ed.
            bool any = false;
            for (const FilterField& t : m_fields) {
                if (t.column.isEmpty() || !isTextType(t.FIELDDATATYPE))
                    continue;
                Filter c = BuildCondition(t, row.FILTERCRITERIA, row.FILTERCOMPARISON, &readable);
                if (c.isEmpty())
                    continue;
                condition = any ? (condition || c) : c;
                any = true;
            }
        } else {
            condition = BuildCondition(*f, row.FILTERCRITERIA, row.FILTERCOMPARISON, &readable);
        }
        // One unreadable row marks the whole result unreadable, even though the other rows still
        // filter.
        if (!readable)
            r.readable = false;
        // A row with no condition adds neither a term nor words to the description.
        if (condition.isEmpty())
            continue;
        // For example, rows A, AND B, OR C, AND D give the terms A&&B and C&&D, which combine to
        // (A&&B)||(C&&D). The first kept row always starts a term, whatever its join.
        if (terms.empty() || join == QLatin1String("OR"))
            terms.push_back(condition);
        else
            terms.back() = terms.back() && condition;
        // The join word goes before each described row except the first kept one.
        if (!words.isEmpty())
            words << join;
        words << row.FILTERFIELD.trimmed() << row.FILTERCOMPARISON.trimmed()
              << describeCriterion(*f, row.FILTERCRITERIA);
    }
    // The terms are or'ed left to right; with no terms, r.filter keeps its default.
    for (std::size_t i = 0; i < terms.size(); ++i)
        r.filter = i == 0 ? terms[i] : (r.filter || terms[i]);
    r.description = words.join(QLatin1Char(' ')).trimmed();
    return r;
}

} // namespace zarn
