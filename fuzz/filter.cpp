// The "Set Filter" window's criteria read into a Filter of the matter list and
// rendered to SQL: whatever is typed reaches SQL only as a bound value. The
// SQL text may hold nothing but the table's own quoted field names, "?", the
// builder's keywords and punctuation, so no typed text can change the query.
//
// Input: three rows of (field, comparison, join) bytes, then the three
// criteria on their own lines.

#include <QRegularExpression>

#include "dictionary/Connection.h"
#include "dictionary/Filter.h"
#include "dictionary/TableDecl.h"
#include "dictionary/tables/Matter.h"
#include "framework/list/FilterBuilder.h"
#include "fuzz/FuzzInput.h"

using namespace zarn;
using fuzz::check;

namespace {

// Eleven matter fields, one for each kind the builder handles: strings, dates, decimals, a long, a
// time, two choice pictures and a memo.
std::vector<FilterField> matterFields()
{
    auto f = [](const char* desc, const char* picture, const char* type, const char* column) {
        return FilterField{QString::fromLatin1(desc), QStringLiteral("MAT:") + QString::fromLatin1(column),
                           QString::fromLatin1(picture), QString::fromLatin1(type), QString::fromLatin1(column)};
    };
    return {f("Short name", "@s30", "STRING", "ShortName"),
            f("Matter number", "@s70", "STRING", "MATTERNO"),
            f("Opened", "@d17", "DATE", "Date"),
            f("Completed", "@d06", "DATE", "CompletedDate"),
            f("Rate per hour", "@n$-12.2", "DECIMAL", "RatePerHour"),
            f("Total", "@n-15.2b", "DECIMAL", "TotalValue"),
            f("Job code", "@n10", "LONG", "JobCode"),
            f("Created at", "@t7", "TIME", "CreatedTime"),
            f("Billing", "Time|#T|Fixed|#F", "STRING", "BillingMethod"),
            f("Active", "Yes|#1|No|#0", "BYTE", "Active"),
            f("Notes", "@s255", "MEMO", "Notes")};
}

// The only tokens that may remain once quoted column names, the escape literal and punctuation are
// stripped from the WHERE text.
const QStringList kWords{"AND", "OR", "NOT", "COLLATE", "ZARN_NOCASE", "zarn_fold", "LIKE", "ESCAPE", "0"};

void checkSql(const QString& where, const Filter::Sql& rendered, const TableDef& table, const QString& detail)
{
    QString rest = where;
    // Each quoted column name becomes a space, so a name made of several words is removed whole
    // and does not fail the word check.
    for (const TableDef::Column& c : table.columns())
        rest.replace(QString::fromUtf8(sql::quoted(c.name)), QStringLiteral(" "));
    // The escape clause holds the one quoted literal the builder writes, so it is reduced to its
    // keyword before the words are checked.
    rest.replace(QStringLiteral("ESCAPE '\\'"), QStringLiteral("ESCAPE "));
    QString words = rest;
    // Runs of punctuation and "?" become single spaces; what is left splits into the words that
    // are checked.
    words.replace(QRegularExpression(QStringLiteral("[ ()?=<>,]+")), QStringLiteral(" "));
    for (const QString& w : words.split(u' ', Qt::SkipEmptyParts))
        check(kWords.contains(w), "the SQL text holds only the builder's own words",
              [&]() -> QString { return where + u"\n" + detail; });
    // A "?" taken from typed text would pass the word check, so the placeholder count must also
    // match the bound values.
    check(where.count(u'?') == qsizetype(rendered.params.size()), "every value is a bound parameter",
          [&]() -> QString { return where + u"\n" + detail; });
    check(rendered.columns.size() == rendered.params.size(), "every parameter has its column",
          [&]() -> QString { return where; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the builder is built once and reused for every input.
    static const FilterBuilder builder(matterFields());
    // The first nine bytes are three rows of three bytes; the criteria text starts after them.
    if (size < 9)
        return 0;
    const QStringList criteria = fuzz::parts(fuzz::text(data + 9, size - 9), 3);
    const QStringList& comparisons = FilterBuilder::comparisonNames();
    static const QStringList joins{"AND", "OR", "NO", " and ", "XOR"};
    FilterRows rows;
    QString detail;
    for (int i = 0; i < 3; ++i) {
        const auto& fields = builder.fields();
        const std::size_t f = data[i * 3];
        const std::size_t c = data[i * 3 + 1];
        // A byte past the eleven fields, such as 200, gives "Unknown", which names no field.
        rows[i].FILTERFIELD = f < fields.size() ? fields[f].FIELDDESC : QStringLiteral("Unknown");
        // A remainder of 9 gives the spelling "Like" instead of a listed comparison name; 0 to 8
        // index the list.
        rows[i].FILTERCOMPARISON = c % 10 < 9 ? comparisons[c % 10] : QStringLiteral("Like");
        // The third byte of each row modulo 5 picks the join from a list that holds more than AND
        // and OR.
        rows[i].FILTERBOOLEAN = joins[data[i * 3 + 2] % joins.size()];
        rows[i].FILTERCRITERIA = criteria[i];
        detail += rows[i].FILTERFIELD + u'|' + rows[i].FILTERCOMPARISON + u'|' + rows[i].FILTERBOOLEAN + u'|'
                  + rows[i].FILTERCRITERIA + u'\n';
    }
    const FilterBuilder::Result built = builder.build(rows);
    (void)built.description;
    Filter::Sql sql;
    const Status rendered = built.filter.render(Matter::table(), sql);
    // An unreadable filter may fail to render; then there is no SQL text to check.
    check(!built.readable || rendered.isOk(), "a readable filter renders", [&]() -> QString { return detail; });
    if (rendered.isOk())
        checkSql(sql.where, sql, Matter::table(), detail);
    return 0;
}
