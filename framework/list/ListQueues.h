#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <QString>
#include <Qt>

#include "dictionary/FieldValue.h"
#include "platform/Decimal.h"

namespace zarn {

// A column of a list, or a hidden field carried along with every row
// (an entry of the list's field queue).
//
// The value comes either from a field of the source table, named by its
// stored name in `field`, or from `value`, which the list computes itself
// (typically from members that FormatRecord filled):
//
//     list.AddColumn(1, {.FIELDNAME = "MAT:ShortName", .FIELDDESC = "Short Name",
//                        .PICTURESTR = "@s30", .field = "ShortName", .width = 20});
//     list.AddColumn(2, {.FIELDNAME = "LOC:FirmName", .FIELDDESC = "Firm",
//                        .FIELDDATATYPE = "STRING", .value = [this] { return FieldValue(m_firmName); }});
struct ListField {
    int FIELDID = 0;                                // list column from 1; -1 for a hidden field
    QString FIELDNAME{};                            // "MAT:ShortName", "LOC:FirmName"
    QString FIELDDESC{};                            // the heading
    QString FIELDDATATYPE{};                        // "STRING", "DECIMAL", "DATE" ...; the table's when blank
    QString PICTURESTR{};                           // "@s30", "@n$-14.2", "@d17"; a plain form when blank
    QString field{};                                // a field of the source table
    std::function<FieldValue()> value{};            // or a value of the list's own
    std::function<void(const FieldValue&)> store{}; // puts a row's value back into the list's own value
    bool sortable = true;                           // has a sort field: sorts, groups, searches, types ahead
    bool coloured = true;                           // takes the row colours
    bool text = false;                              // shows the record's wrapped text, one line per row
    bool tree = false;                              // shows the tree level with an expander
    QString group{};                                // heading of the column group it belongs to
    int width = 0;                                  // width in characters; 0 leaves the view's default
    Qt::Alignment alignment{};                      // none: numbers right, others left
    QString sortBy{};                               // a field whose values order this column instead of its own

    // Filled when the field is registered.
    int column = -1; // the table column of `field`
    int slot = -1;   // its place in DisplayRow::values
};

// A total kept over one column (an entry of the summary columns).
struct SummaryColumn {
    enum class Operation : uint8_t { Sum = 0, Average = 1, Count = 2, Minimum = 3, Maximum = 4 };

    int COLUMNID = 0;
    Operation OPERATION = Operation::Sum;
    int slot = -1;  // the field added up
    QString FORMAT; // the column's picture
    Decimal SUMTOTAL{0, 2};
    int32_t COUNTTOTAL = 0;
    Decimal RESULT{0, 2};
    std::function<void(const Decimal&)> DESTFIELD; // receives RESULT once the totals are added up
};

// A group found while grouping (an entry of the heading queue).
struct HeaderEntry {
    QString HEADERDESC;
    QString HEADERDESCUPPER;
    QString HEADERDISPLAY;
    FieldValue value; // the group's value as the rows hold it
};

// One row of the list. A record shows as one or more consecutive rows: line 1
// carries the values, the lines after it only the identity, the marks, the
// editable flag and one wrapped line of the record's text. Group heading rows
// (header) sit between records; their identity never matches a record's.
struct DisplayRow {
    int32_t recordId = 0; // the record's key value
    int32_t subId = 0;    // second part of the identity, 0 for plain tables
    int32_t lineNo = 1;   // line within the record, from 1
    bool mark = false;    // on every row of the selected record
    bool mark2 = false;
    bool editable = false;
    bool header = false;
    uint8_t style = 0;  // 0 normal, 255 heading (bold)
    QString text;       // the line of the record's text
    int32_t order = 0;  // running order of a tree list
    int32_t indent = 0; // tree level; negative: node contracted
    // Colours as Windows values (blue in the high byte); -1 is the list's own.
    int32_t normalFg = -1, normalBg = -1, selectedFg = -1, selectedBg = -1;
    std::vector<FieldValue> values; // line 1 and headings: one per field
    // Headings: the group's totals, in the order the summaries were added.
    struct Total {
        int slot = -1;
        Decimal value;
        bool count = false; // a number of rows: shown whole
    };
    std::vector<Total> totals;
    // Tagging lists: the row's tag, whether it can be tagged, the tag
    // column's icon (0 none, 1 untagged, 2 tagged) and colours.
    bool tagged = false;
    bool notTaggable = false;
    uint8_t tagIcon = 0;
    int32_t tagFg = -1, tagBg = -1, tagSelectedFg = -1, tagSelectedBg = -1;
};

} // namespace zarn
