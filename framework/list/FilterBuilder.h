#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "dictionary/FieldValue.h"
#include "dictionary/Filter.h"

namespace zarn {

// A field the "Set Filter" window offers (an entry of the filter field queue).
struct FilterField {
    QString FIELDDESC;     // what the window shows
    QString FIELDNAME;     // "MAT:ShortName"
    QString FIELDPICTURE;  // "@s30", "@d17", or a choice list "Time|#T|Fixed|#F"
    QString FIELDDATATYPE; // "STRING", "DECIMAL", "DATE" ...
    QString column;        // the table's stored field name; blank for "Any Text Field"
};

// One row of the "Set Filter" window as the user left it.
struct FilterRow {
    QString FILTERFIELD;      // the chosen field's description
    QString FILTERCOMPARISON; // "Contains" ...
    QString FILTERCRITERIA;   // as typed, or the text of the chosen choice
    QString FILTERBOOLEAN;    // how the row joins the ones before it: "AND", "OR", "NO"
};
using FilterRows = std::array<FilterRow, 3>;

// Turns the rows of the "Set Filter" window into a Filter of the list's table
// and the filter in words. Each criterion is read by its field's picture into
// a typed value, so it reaches SQL as a bound parameter and a "%", "_" or
// quote the user typed matches itself; fields are only ever the table's own.
class FilterBuilder {
public:
    using Translate = std::function<QString(const QString&)>;

    // The fields offered: "Any Text Field" first, then `fields` by description
    // (those without a description or a table field are left out).
    explicit FilterBuilder(std::vector<FilterField> fields, Translate translate = {});

    const std::vector<FilterField>& fields() const { return m_fields; }
    // The offered field with that description; null when there is none.
    const FilterField* field(const QString& description) const;
    QString anyTextField() const;
    // The comparisons, translated, in the order offered: all nine, or for a
    // field whose picture is a choice list "Equal to" and "Not Equal to".
    QStringList comparisonsFor(const FilterField& field) const;

    struct Result {
        Filter filter;        // empty when no row gave a condition
        QString description;  // the filter in words
        bool readable = true; // false: a criterion does not fit its field or comparison
    };
    // Row 1 always counts; rows 2 and 3 unless their join is "NO".
    Result build(const FilterRows& rows) const;

    // The condition of one row for one field; empty for an unknown comparison.
    // `readable` turns false when the criterion cannot be read by the field's
    // picture or the comparison does not apply to the field's type.
    Filter BuildCondition(const FilterField& field, const QString& criteria, const QString& comparison,
                          bool* readable) const;
    // The criterion as the value the field stores; nullopt when it cannot be read.
    static std::optional<FieldValue> FormatCriteria(const FilterField& field, const QString& criteria);
    // The n-th shown text of a choice list (items beginning with "#" are the
    // stored values and are not counted); blank past the end.
    static QString GetChoiceText(const QString& choices, int n);
    static bool isTextType(const QString& type);
    static bool isChoiceList(const QString& picture) { return !picture.startsWith(QLatin1Char('@')); }
    // The comparisons as the window names them, untranslated.
    static const QStringList& comparisonNames();

private:
    QString tr(const QString& text) const { return m_translate ? m_translate(text) : text; }
    QString describeCriterion(const FilterField& field, const QString& criteria) const;

    std::vector<FilterField> m_fields;
    Translate m_translate;
};

} // namespace zarn
