/*
 * Reads and edits a text document through the office's UNO model. It splits token-step records,
 * writes replacement text that carries caret codes, and gathers the whole body text (tables as
 * tab-separated rows) plus header and footer records. It also copies, reads and removes table
 * rows, and finds and removes token matches. Cell names are parsed into a 0-based column and a
 * 1-based row, and most table work filters the table's cell names down to one row. ModelSearch
 * keeps one search descriptor, made on first use and re-set only when options change; its matches
 * feed removeParagraph and runModelSteps. The view-cursor helpers move or read the controller's
 * selection, and takeRow chains them: select a row, clear the token, read the cells and the
 * transferable, then remove the row.
 */
#include "office-control/word/ModelSteps.h"

#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTableCursor.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/view/XViewCursor.hpp>
#include <rtl/ustrbuf.hxx>

namespace zarn::office {

using namespace uno;
using rtl::OUStringBuffer;
namespace beans = css::beans;
namespace container = css::container;
namespace util = css::util;
namespace frame = css::frame;

// Splits the input on U+001E into records and each record on U+001D into steps. A step holds a
// kind, a token and a value, separated by U+001F. "I\x1Ffoo\x1Fbar" gives kind 'I', token "foo"
// and value "bar", while "\x1Ffoo\x1Fbar" gives kind ' '. A step without a second separator, or
// with an empty token, is dropped, but its record is still kept, even if that leaves it empty.
std::vector<std::vector<TokenStep>> parseTokenSteps(const OUString& rows)
{
    std::vector<std::vector<TokenStep>> records;
    sal_Int32 recordAt = 0;
    while (recordAt < rows.getLength()) {
        sal_Int32 recordEnd = rows.indexOf(u'\x1E', recordAt);
        // With no record separator left, the last record runs to the end of the string.
        if (recordEnd < 0)
            recordEnd = rows.getLength();
        std::vector<TokenStep>& steps = records.emplace_back();
        for (sal_Int32 at = recordAt; at < recordEnd;) {
            sal_Int32 stepEnd = rows.indexOf(u'\x1D', at);
            // A step separator past this record's end belongs to a later record, so the step is
            // cut at the record end.
            if (stepEnd < 0 || stepEnd > recordEnd)
                stepEnd = recordEnd;
            const OUString step = rows.copy(at, stepEnd - at);
            // Skips the separator; once at reaches recordEnd + 1 the inner loop ends.
            at = stepEnd + 1;
            const sal_Int32 s1 = step.indexOf(u'\x1F');
            const sal_Int32 s2 = s1 < 0 ? -1 : step.indexOf(u'\x1F', s1 + 1);
            // Both separators must be present and the token between them must not be empty, else
            // the step is skipped.
            if (s1 < 0 || s2 < 0 || s2 == s1 + 1)
                continue;
            // Only the first character before the first separator is the kind; anything between it
            // and the separator is ignored.
            steps.push_back({sal_Unicode(s1 > 0 ? step[0] : u' '), step.copy(s1 + 1, s2 - s1 - 1), step.copy(s2 + 1)});
        }
        // A trailing record separator moves recordAt to the string's length, so no empty record
        // follows it; two adjacent separators do give an empty record.
        recordAt = recordEnd + 1;
    }
    return records;
}

// Writes with over r, reading caret codes: ^p is a paragraph break, ^l a line break, ^t a tab and
// ^^ a caret. A caret before any other character, or at the very end, stays literal. Plain
// characters, tabs and carets gather in run and are inserted in one call before each break, so
// "a^tb^pc" inserts "a\tb", then a paragraph break, then "c".
void replaceWithCodes(const Reference<text::XTextRange>& r, const OUString& with)
{
    // Without any caret, the whole string is set in one call and no cursor is needed.
    if (with.indexOf('^') < 0) {
        r->setString(with);
        return;
    }
    const Reference<text::XText> t = r->getText();
    // The range is emptied first, so the cursor made on it marks an insertion point rather than
    // text to keep.
    r->setString(OUString());
    const Reference<text::XTextCursor> c = t->createTextCursorByRange(r);
    rtl::OUStringBuffer run;
    // Inserts the gathered characters at the cursor and empties the buffer; it inserts nothing
    // when the buffer is empty, so back-to-back breaks add no empty strings.
    auto flush = [&] {
        if (!run.isEmpty()) {
            t->insertString(Reference<text::XTextRange>(c.get()), run.makeStringAndClear(), false);
        }
    };
    for (sal_Int32 i = 0; i < with.getLength(); ++i) {
        const sal_Unicode ch = with[i];
        const sal_Unicode next = i + 1 < with.getLength() ? with[i + 1] : 0;
        // next is 0 past the end, so a trailing caret is kept as a plain character.
        if (ch != '^' || !(next == 'p' || next == 'l' || next == 't' || next == '^')) {
            run.append(&ch, 1);
            continue;
        }
        // Consumes the code letter so it is not read again as text.
        ++i;
        if (next == 't' || next == '^') {
            const sal_Unicode put = next == 't' ? '\t' : '^';
            run.append(&put, 1);
            continue;
        }
        // Pending text goes in before the break, which keeps the order of with.
        flush();
        t->insertControlCharacter(Reference<text::XTextRange>(c.get()),
                                  next == 'p' ? text::ControlCharacter::PARAGRAPH_BREAK
                                              : text::ControlCharacter::LINE_BREAK,
                                  false);
    }
    // Inserts the text after the last break, or all of it if no break was written.
    flush();
}

// Parses names like "B7": the letters give the column and the digits the row, with A-Z worth 0-25
// and a-z worth 26-51. Each letter after the first counts in base 52, offset by one: "A" is 0, "a"
// is 26, "AA" is (0+1)*52+0 = 52 and "AB" is 53. The name needs at least one letter followed only
// by digits, at least one of them. On failure, column and row are left untouched.
bool parseCellName(const OUString& name, int* column, int* row)
{
    int col = 0, i = 0;
    const int n = name.getLength();
    int letters = 0;
    for (; i < n; ++i) {
        const sal_Unicode c = name[i];
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = 26 + c - 'a';
        else
            break;
        col = letters == 0 ? v : (col + 1) * 52 + v;
        ++letters;
    }
    // No leading letter, or letters with no digits after them, means the name is not a cell name.
    if (letters == 0 || i == n)
        return false;
    int r = 0;
    for (; i < n; ++i) {
        const sal_Unicode c = name[i];
        // Any non-digit after the digits begin, as in "A1B", rejects the name.
        if (c < '0' || c > '9')
            return false;
        r = r * 10 + (c - '0');
    }
    *column = col;
    *row = r;
    return true;
}

// Returns the names on the given row, in the order of names; names that do not parse are skipped.
std::vector<OUString> cellsOfRow(const Sequence<OUString>& names, int row)
{
    std::vector<OUString> cells;
    for (const OUString& name : names) {
        int c = 0, r = 0;
        if (parseCellName(name, &c, &r) && r == row)
            cells.push_back(name);
    }
    return cells;
}

// Groups names by row, starting a new group each time the row number differs from the previous
// parsed name. This relies on names coming row by row: if row 1 appears again after row 2, it
// starts a third group. Unparsable names are skipped.
std::vector<std::pair<int, std::vector<OUString>>> rowsOfCells(const Sequence<OUString>& names)
{
    std::vector<std::pair<int, std::vector<OUString>>> rows;
    for (const OUString& name : names) {
        int c = 0, r = 0;
        if (!parseCellName(name, &c, &r))
            continue;
        if (rows.empty() || rows.back().first != r)
            rows.push_back({r, {}});
        rows.back().second.push_back(name);
    }
    return rows;
}

// Reads every cell's text with one getDataArray call and checks it against rows. Returns empty if
// the table lacks XCellRangeData or the call throws a RuntimeException. It also returns empty if
// the row count or any row's cell count differs from rows, or if a value is not a string. Callers
// then fall back to reading cells one at a time.
std::vector<std::vector<OUString>> cellTexts(const Reference<text::XTextTable>& table,
                                             const std::vector<std::pair<int, std::vector<OUString>>>& rows)
{
    const Reference<css::sheet::XCellRangeData> data(table, UNO_QUERY);
    if (!data.is())
        return {};
    Sequence<Sequence<Any>> array;
    try {
        array = data->getDataArray();
    } catch (const css::uno::RuntimeException&) {
        return {};
    }
    // The array must match rows exactly, so that texts[r][c] lines up with the cell named
    // rows[r].second[c].
    if (size_t(array.getLength()) != rows.size())
        return {};
    std::vector<std::vector<OUString>> texts(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const Sequence<Any>& cells = array[sal_Int32(r)];
        if (size_t(cells.getLength()) != rows[r].second.size())
            return {};
        for (const Any& cell : cells) {
            OUString text;
            if (!(cell >>= text))
                return {};
            texts[r].push_back(text);
        }
    }
    return texts;
}

// Returns the body string with each table's in-row cell separators turned into tabs, or nullopt
// when any table cannot be placed with certainty. Only characters at positions found in all are
// overwritten, so the result keeps all's length.
std::optional<OUString> bodyTextInOneRead(const Reference<text::XText>& body,
                                          const Reference<container::XIndexAccess>& tables)
{
    // The body's one string gives each cell of a table on a line of its
    // own: a table's cells are found there, at a line's start and end and
    // nowhere else, and the cells of each row are then put apart by tabs.
    // Anything less certain (a table found twice or not at all, cells the
    // office cannot give in one call) is read a paragraph at a time.
    if (!tables.is())
        return std::nullopt;
    const OUString all = body->getString();
    OUStringBuffer out(all);
    const sal_Int32 length = all.getLength();
    // compare tells whether a table's anchor lies in the body text at all, and whether it lies
    // after the body's start.
    const Reference<text::XTextRangeCompare> compare = as<text::XTextRangeCompare>(body);
    const Reference<text::XTextRange> start = body->getStart();
    std::vector<std::pair<sal_Int32, sal_Int32>> placed; // each table's start and end
    // Every table of the document is checked, and one failed check gives up the whole one-read
    // result.
    const sal_Int32 count = tables->getCount();
    for (sal_Int32 i = 0; i < count; ++i) {
        Reference<text::XTextTable> table;
        tables->getByIndex(i) >>= table;
        if (!table.is())
            return std::nullopt;
        // The tables of headers and frames are not in the body's text (those
        // of its cells are, and are found within their own tables' text); nor
        // is a table before the body's first paragraph, where its string starts.
        bool inBodyText = true;
        try {
            // compareRegionStarts gives 1 when the anchor starts before the body start, 0 when
            // both start together and -1 when it starts after. Only an anchor after the body's
            // start is accepted.
            if (compare->compareRegionStarts(table->getAnchor(), start) != -1)
                return std::nullopt;
        } catch (const css::lang::IllegalArgumentException&) {
            // An anchor in another text cannot be compared with the body start, so the table is
            // marked as not in the body.
            inBodyText = false;
        } catch (const css::uno::RuntimeException&) {
            return std::nullopt;
        }
        // Cells are taken row by row, then their texts in one read; a table that cannot be read in
        // one call ends the attempt.
        const auto rows = rowsOfCells(table->getCellNames());
        const auto texts = cellTexts(table, rows);
        if (texts.empty())
            return std::nullopt;
        OUStringBuffer lines;
        std::vector<sal_Int32> tabs; // where, from the table's start, a cell ends within its row
        // Builds the table as the body string shows it, one cell per line. For a 2x2 table with
        // cells a, b, c and d the form is "a\nb\nc\nd", and tabs holds 1 and 5, the newlines
        // before b and d. The newline before c ends a row and stays.
        for (size_t r = 0; r < texts.size(); ++r) {
            for (size_t c = 0; c < texts[r].size(); ++c) {
                if (r || c)
                    appendChar(lines, '\n');
                // The newline just appended separates this cell from the previous one in the same
                // row, so its offset is kept for a tab.
                if (c)
                    tabs.push_back(lines.getLength() - 1);
                lines.append(texts[r][c]);
            }
        }
        const OUString form = lines.makeStringAndClear();
        sal_Int32 at = -1;
        int found = 0;
        // Counts matches of the whole form that begin and end on line boundaries. It stops at two,
        // since a second match already makes the placement ambiguous; at keeps the last match
        // counted.
        for (sal_Int32 from = all.indexOf(form); from >= 0 && found < 2; from = all.indexOf(form, from + 1)) {
            const sal_Int32 end = from + form.getLength();
            if ((from == 0 || all[from - 1] == '\n') && (end == length || all[end] == '\n')) {
                at = from;
                ++found;
            }
        }
        // A body table must be found exactly once and any other table not at all. A non-body table
        // whose lines also appear in the body string makes the placement uncertain.
        if (found != (inBodyText ? 1 : 0))
            return std::nullopt;
        if (!inBodyText)
            continue;
        // Two tables whose matched spans overlap cannot both be placed there, so an overlap also
        // gives up.
        for (const auto& [first, last] : placed)
            if (at < last && first < at + form.getLength())
                return std::nullopt;
        placed.emplace_back(at, at + form.getLength());
        // Turns this table's in-row newlines into tabs: with at 10 and tabs 1 and 5, out[11] and
        // out[15] become tabs.
        for (const sal_Int32 tab : tabs)
            out[at + tab] = '\t';
    }
    return out.makeStringAndClear();
}

// Reads the body one enumerated element at a time and joins the elements with newlines. A table
// adds its rows as lines of tab-separated cells. An element that is neither a table nor a
// paragraph adds only its separating newline.
OUString bodyTextByParagraphs(const Reference<text::XText>& body)
{
    OUStringBuffer out;
    const Reference<container::XEnumeration> e = as<container::XEnumerationAccess>(body)->createEnumeration();
    bool first = true;
    while (e->hasMoreElements()) {
        Reference<text::XTextRange> paragraph;
        Reference<text::XTextTable> table;
        const Any item = e->nextElement();
        if (!first)
            appendChar(out, '\n');
        first = false;
        if ((item >>= table) && table.is()) {
            // A table's cells, one row to a line, cells apart by tabs; read
            // all at once where the office can, else a cell at a time.
            const auto rows = rowsOfCells(table->getCellNames());
            const auto texts = cellTexts(table, rows);
            for (size_t r = 0; r < rows.size(); ++r) {
                if (r)
                    appendChar(out, '\n');
                for (size_t c = 0; c < rows[r].second.size(); ++c) {
                    if (c)
                        appendChar(out, '\t');
                    // texts is empty when the one-call read failed, and each cell is then read by
                    // name.
                    out.append(texts.empty() ? as<text::XText>(table->getCellByName(rows[r].second[c]))->getString()
                                             : texts[r][c]);
                }
            }
        } else if ((item >>= paragraph) && paragraph.is()) {
            out.append(paragraph->getString());
        }
    }
    return out.makeStringAndClear();
}

// Returns a page style's header or footer text for kind 1 (the usual text), 2 (first page) or 3
// (left pages). Returns empty when the header or footer is off, or when that kind is shared with
// the usual text. For example, a header of kind 3 reads "HeaderTextLeft" unless "HeaderIsShared"
// is true. Any kind other than 2 or 3 reads "HeaderText" or "FooterText".
Reference<text::XText> headerFooterOfStyle(const Reference<beans::XPropertySet>& style, bool header, int kind,
                                           bool knownOn)
{
    const char* on = header ? "HeaderIsOn" : "FooterIsOn";
    // knownOn lets a caller that has already checked the on flag skip asking again.
    if (!knownOn && !property<bool>(style, on))
        return {};
    const std::string prefix = header ? "Header" : "Footer";
    // The first-page check uses the single FirstIsShared property for headers and footers alike.
    if (kind == 2 && property<bool>(style, "FirstIsShared"))
        return {};
    if (kind == 3 && property<bool>(style, (prefix + "IsShared").c_str()))
        return {};
    const std::string name = prefix + (kind == 2 ? "TextFirst" : kind == 3 ? "TextLeft" : "Text");
    Reference<text::XText> t;
    // If the property holds no XText, t stays empty and the caller skips it.
    style->getPropertyValue(OUString::createFromAscii(name.c_str())) >>= t;
    return t;
}

// Appends one record for each header and footer text found in the named page styles. Each record
// is U+001E, then the 1-based section number, the header flag ('1' header, '0' footer), the kind
// and the text, separated by U+001F. Section 2's first-page header "X" gives
// "\x1E2\x1F1\x1F2\x1FX". Within a section, footers come before headers, each in kind order 1 to
// 3.
void appendHeadersAndFooters(rtl::OUStringBuffer& out, const Reference<container::XNameAccess>& pages,
                             const std::vector<OUString>& sections)
{
    for (size_t section = 0; section < sections.size(); ++section) {
        Reference<beans::XPropertySet> style;
        // sections holds page style names, looked up one by one in pages.
        pages->getByName(sections[section]) >>= style;
        for (const bool header : {false, true}) {
            // Asked once for the three kinds.
            if (!property<bool>(style, header ? "HeaderIsOn" : "FooterIsOn"))
                continue;
            for (int kind = 1; kind <= 3; ++kind) {
                const Reference<text::XText> t = headerFooterOfStyle(style, header, kind, true);
                if (!t.is())
                    continue;
                appendChar(out, u'\x1E');
                out.append(sal_Int32(section + 1));
                appendChar(out, u'\x1F');
                appendChar(out, header ? u'1' : u'0');
                appendChar(out, u'\x1F');
                out.append(sal_Int32(kind));
                appendChar(out, u'\x1F');
                out.append(t->getString());
            }
        }
    }
}

// Gathers the body text, then the header and footer records of the given page styles.
OUString allTextOf(const Reference<css::uno::XInterface>& model, const Reference<text::XText>& body,
                   const std::vector<OUString>& sections)
{
    const Reference<container::XNameAccess> tables = as<text::XTextTablesSupplier>(model)->getTextTables();
    std::optional<OUString> bodyText;
    // With no tables, the body string is used as it is. Otherwise the one-read form is tried; if
    // the tables collection lacks XIndexAccess, the query leaves the reference empty and that
    // gives nullopt.
    if (!tables->hasElements())
        bodyText = body->getString();
    else
        bodyText = bodyTextInOneRead(body, Reference<container::XIndexAccess>(tables, UNO_QUERY));
    // Only the chosen branch of the conditional runs, so the slower paragraph read happens only
    // when the one read failed.
    rtl::OUStringBuffer out(bodyText ? *bodyText : bodyTextByParagraphs(body));
    Reference<container::XNameAccess> pages;
    // Header and footer texts belong to page styles, found in the "PageStyles" family under the
    // names in sections.
    as<css::style::XStyleFamiliesSupplier>(model)->getStyleFamilies()->getByName(OUString("PageStyles")) >>= pages;
    appendHeadersAndFooters(out, pages, sections);
    return out.makeStringAndClear();
}

namespace {

// What a pasted cell holds beyond what a row the table makes from it takes
// over (its cell format, paragraph style and paragraph attributes): its text,
// and the character properties set directly on that text. None where the
// cell holds more than one paragraph, anything but plain text, or text
// formatted in more than one way.
struct CellLook {
    OUString text;
    // Names of the character properties set directly on the whole cell text, in the same order as
    // values.
    Sequence<OUString> names;
    // Values in the same order as names, read in one call.
    Sequence<Any> values;
};

// Builds a CellLook only for a cell with exactly one paragraph whose portions are all plain text,
// and whose listed character properties each hold one value over the whole text. Of
// characterNames, only those in the direct state are kept, so values coming from styles or
// defaults are not copied.
std::optional<CellLook> lookOf(const Reference<text::XText>& cell, const Sequence<OUString>& characterNames)
{
    const Reference<container::XEnumeration> paragraphs = as<container::XEnumerationAccess>(cell)->createEnumeration();
    // A cell with no enumerated element gives no look.
    if (!paragraphs->hasMoreElements())
        return std::nullopt;
    const Reference<css::lang::XServiceInfo> paragraph(paragraphs->nextElement(), UNO_QUERY);
    // A second element, or a first one that is not a paragraph, rules the cell out.
    if (!paragraph.is() || paragraphs->hasMoreElements()
        || !paragraph->supportsService(OUString("com.sun.star.text.Paragraph")))
        return std::nullopt;
    const Reference<container::XEnumeration> portions =
        as<container::XEnumerationAccess>(paragraph)->createEnumeration();
    while (portions->hasMoreElements()) {
        const Reference<beans::XPropertySet> portion(portions->nextElement(), UNO_QUERY);
        OUString type;
        // Any portion whose type is not "Text", or whose type cannot be read, rules the cell out.
        if (!portion.is() || !(portion->getPropertyValue(OUString("TextPortionType")) >>= type) || type != "Text")
            return std::nullopt;
    }
    const Reference<text::XTextCursor> c = cell->createTextCursor();
    // Selects the whole cell text, so the property states cover all of it.
    c->gotoEnd(true);
    const Sequence<beans::PropertyState> states = as<beans::XPropertyState>(c)->getPropertyStates(characterNames);
    std::vector<OUString> direct;
    for (sal_Int32 i = 0; i < states.getLength(); ++i) {
        // An ambiguous state means the text is formatted in more than one way, which a single set
        // of values cannot repeat.
        if (states[i] == beans::PropertyState_AMBIGUOUS_VALUE)
            return std::nullopt;
        if (states[i] == beans::PropertyState_DIRECT_VALUE)
            direct.push_back(characterNames[i]);
    }
    CellLook look;
    look.text = c->getString();
    // Values are read in one call for exactly the direct names, so names[i] matches values[i].
    look.names = Sequence<OUString>(direct.data(), sal_Int32(direct.size()));
    look.values = as<beans::XMultiPropertySet>(c)->getPropertyValues(look.names);
    return look;
}

} // namespace

// Inserts copies rows above 0-based row index at, formatted like the row named at+1. Returns the
// table name and the pattern cells' texts for a later fill. Everything is read and checked before
// any change. A missing range, an empty pattern row, or a pattern cell that lookOf rejects or that
// throws gives nullopt with the table untouched. copies of zero or less returns an empty
// CopiedRows without touching the table.
std::optional<CopiedRows> copyRowsAbove(const Reference<css::lang::XComponent>& model,
                                        const Reference<text::XTextTable>& table, int at, int copies)
{
    if (copies <= 0)
        return CopiedRows{};
    const Reference<css::table::XCellRange> range(table, UNO_QUERY);
    if (!range.is())
        return std::nullopt;
    // Cell names number rows from 1, so row index at is named row at+1: at 2 reads the cells of
    // row 3, such as "A3".
    const std::vector<OUString> pattern = cellsOfRow(table->getCellNames(), at + 1);
    if (pattern.empty())
        return std::nullopt;
    // The character properties a cell range can set.
    const Reference<beans::XPropertySet> rangeProps(range->getCellRangeByName(pattern.front() + ":" + pattern.back()),
                                                    UNO_QUERY);
    if (!rangeProps.is())
        return std::nullopt;
    // Keeps the writable properties whose names start with "Char", leaving out those starting with
    // "Chart"; these are the candidates checked on each pattern cell.
    std::vector<OUString> characterNames;
    for (const beans::Property& p : rangeProps->getPropertySetInfo()->getProperties()) {
        if (p.Name.startsWith("Char") && !p.Name.startsWith("Chart")
            && !(p.Attributes & beans::PropertyAttribute::READONLY))
            characterNames.push_back(p.Name);
    }
    const Sequence<OUString> names(characterNames.data(), sal_Int32(characterNames.size()));
    std::vector<CellLook> looks;
    try {
        for (const OUString& name : pattern) {
            std::optional<CellLook> look = lookOf(as<text::XText>(table->getCellByName(name)), names);
            if (!look)
                return std::nullopt;
            looks.push_back(std::move(*look));
        }
    } catch (const css::uno::Exception&) {
        // Any UNO exception while reading the pattern gives nullopt before the table changes.
        return std::nullopt;
    }
    // The lock is taken only after every read that may return nullopt has passed.
    ModelLock lock(as<frame::XModel>(model), model);
    lock.hold();
    // Rows put in above a row copy its cells' formats and paragraphs.
    table->getRows()->insertByIndex(at, copies);
    // The new rows took indices at to at+copies-1 and pushed the pattern down: at 2 with 3 copies
    // gives rows 3, 4 and 5, and the pattern moves to row 6.
    const Sequence<OUString> cellNames = table->getCellNames();
    // The first and last new rows, as named: at+1 and at+copies.
    const std::vector<OUString> first = cellsOfRow(cellNames, at + 1);
    const std::vector<OUString> last = cellsOfRow(cellNames, at + copies);
    // The loop below pairs pattern[c] with first[c] and last[c], so new rows with a different cell
    // count end here with a Failure.
    if (first.size() != pattern.size() || last.size() != pattern.size())
        throw Failure{kErrorOfficeCall, "The copied rows do not match their pattern."};
    for (size_t c = 0; c < looks.size(); ++c) {
        // A cell with no direct character properties needs nothing set on its column.
        if (!looks[c].names.hasElements())
            continue;
        // One range spans the column of new rows, so each property is set once for all copies.
        const Reference<beans::XPropertySet> column(range->getCellRangeByName(first[c] + ":" + last[c]),
                                                    UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < looks[c].names.getLength(); ++i)
            column->setPropertyValue(looks[c].names[i], looks[c].values[i]);
    }
    // Their texts wait for the fill, which mostly writes over them.
    CopiedRows copied{as<container::XNamed>(table)->getName(), {}};
    // The texts follow pattern cell order, one per column.
    for (const CellLook& look : looks)
        copied.texts.push_back(look.text);
    return copied;
}

// The searchable and its descriptor are not made here but on the first descriptor() call.
ModelSearch::ModelSearch(const Reference<css::uno::XInterface>& model, const Reference<text::XText>& body)
    : m_model(model), m_body(body)
{}

// Returns true for a range in the body text itself, which also sets *plainBody. Also returns true
// for a range whose TextTable property holds a table; this leaves *plainBody as it was. A range
// with no TextTable property, or with that property empty, is outside the body.
bool ModelSearch::inBody(const Reference<text::XTextRange>& r, bool* plainBody) const
{
    if (r->getText() == m_body) {
        if (plainBody)
            *plainBody = true;
        return true;
    }
    const Reference<beans::XPropertySet> props = query<beans::XPropertySet>(r);
    if (!props.is() || !props->getPropertySetInfo()->hasPropertyByName(OUString("TextTable")))
        return false;
    // A table cell of the document counts as the body (tables sit in the body).
    Reference<text::XTextContent> table;
    props->getPropertyValue(OUString("TextTable")) >>= table;
    return table.is();
}

// Finds the first match after from, or the first in the document when from is empty, that lies in
// scope if one is given, else in the body. Matches elsewhere are stepped over with further
// findNext calls. *plainBody and *cursor are reset first, so a failed search leaves them false and
// empty. *cursor gets the match only if it is a paragraph cursor.
Reference<text::XTextRange> ModelSearch::findNext(const Reference<text::XTextRange>& from, const FindOptions& opts,
                                                  const Reference<text::XText>& scope, bool* plainBody,
                                                  Reference<text::XParagraphCursor>* cursor) const
{
    if (plainBody)
        *plainBody = false;
    if (cursor)
        cursor->clear();
    // descriptor must run first, because its first call sets m_searchable, which the next line
    // reads.
    const Reference<util::XSearchDescriptor> d = descriptor(opts);
    const Reference<util::XSearchable>& searchable = m_searchable;
    Reference<css::uno::XInterface> found = from.is() ? searchable->findNext(from, d) : searchable->findFirst(d);
    while (found.is()) {
        Reference<text::XParagraphCursor> c;
        if (cursor)
            c.set(found, UNO_QUERY);
        const Reference<text::XTextRange> r =
            c.is() ? Reference<text::XTextRange>(c.get()) : query<text::XTextRange>(found);
        // With a scope given, plainBody stays false even for a match in the body.
        if (r.is() && (scope.is() ? r->getText() == scope : inBody(r, plainBody))) {
            if (cursor)
                *cursor = c;
            return r;
        }
        // The search goes on from the skipped match itself, so a match outside the scope never
        // ends it early.
        found = searchable->findNext(found, d);
    }
    return {};
}

// Works like findNext over the body. With wrap == 1 and a search not begun at the top, a miss
// restarts from the body's start, or from its end when searching backwards.
Reference<text::XTextRange> ModelSearch::findWrapping(const Reference<text::XTextRange>& from, const FindOptions& opts,
                                                      bool* plainBody, Reference<text::XParagraphCursor>* cursor) const
{
    Reference<text::XTextRange> r = findNext(from, opts, {}, plainBody, cursor);
    if (!r.is() && opts.wrap == 1 && !opts.beginAtTop)
        r = findNext(opts.forward ? m_body->getStart() : m_body->getEnd(), opts, {}, plainBody, cursor);
    return r;
}

// Returns the one descriptor kept by this ModelSearch, set for opts. The four flag properties are
// written on first use or when any flag differs from the last call. The search string is written
// only when it or the flags changed, and m_searchSet then remembers opts.
Reference<util::XSearchDescriptor> ModelSearch::descriptor(const FindOptions& opts) const
{
    if (!m_search.is()) {
        m_searchable = as<util::XSearchable>(m_model);
        m_search = m_searchable->createSearchDescriptor();
        // A new descriptor carries none of the remembered settings, so they are forgotten, which
        // forces all of them to be written.
        m_searchSet.reset();
    }
    const bool settingsKept = m_searchSet && m_searchSet->matchCase == opts.matchCase
                              && m_searchSet->wholeWord == opts.wholeWord && m_searchSet->wildcards == opts.wildcards
                              && m_searchSet->forward == opts.forward;
    if (!settingsKept) {
        const Reference<beans::XPropertySet> p = as<beans::XPropertySet>(m_search);
        p->setPropertyValue(OUString("SearchCaseSensitive"), Any(opts.matchCase));
        p->setPropertyValue(OUString("SearchWords"), Any(opts.wholeWord));
        p->setPropertyValue(OUString("SearchRegularExpression"), Any(opts.wildcards));
        p->setPropertyValue(OUString("SearchBackwards"), Any(!opts.forward));
    }
    if (!settingsKept || m_searchSet->text != opts.text)
        m_search->setSearchString(opts.text);
    m_searchSet = opts;
    return m_search;
}

// Removes the whole paragraph that holds found, using the match's cursor if one is given, else a
// body cursor over found. It selects the paragraph, extends the selection into the next one, and
// clears it if that adds at most two characters beyond the paragraph's text. Otherwise, or when
// there is no next paragraph, removeMarkless handles it. Returns the cleared cursor as the point
// to search on from.
Reference<text::XTextRange> ModelSearch::removeParagraph(const Reference<text::XTextRange>& found,
                                                         const Reference<text::XParagraphCursor>& cursor) const
{
    Reference<text::XParagraphCursor> withMark = cursor;
    if (!withMark.is())
        withMark = as<text::XParagraphCursor>(m_body->createTextCursorByRange(found));
    withMark->gotoStartOfParagraph(false);
    withMark->gotoEndOfParagraph(true);
    // length is the paragraph's text alone, kept to compare with the extended selection.
    const sal_Int32 length = withMark->getString().getLength();
    if (!withMark->gotoNextParagraph(true) || withMark->getString().getLength() > length + 2)
        return removeMarkless(withMark);
    try {
        withMark->setString(OUString());
    } catch (...) {
        // Cut fails silently.
    }
    return Reference<text::XTextRange>(withMark.get());
}

// Handles a paragraph with no following paragraph to clear into: it clears the paragraph's text
// and disposes the paragraph object. Returns empty, leaving the text unchanged, when the selection
// does not start with a paragraph or when nothing comes before it.
Reference<text::XTextRange> ModelSearch::removeMarkless(const Reference<text::XParagraphCursor>& cursor) const
{
    // Back to the paragraph's own text, as SelectParagraph selects it when
    // a table follows or it is the last.
    cursor->collapseToStart();
    cursor->gotoEndOfParagraph(true);
    const Reference<container::XEnumeration> e = as<container::XEnumerationAccess>(cursor)->createEnumeration();
    Reference<css::lang::XComponent> paragraph;
    if (!e->hasMoreElements() || !(e->nextElement() >>= paragraph) || !paragraph.is()
        || !as<css::lang::XServiceInfo>(paragraph)->supportsService(OUString("com.sun.star.text.Paragraph")))
        return {};
    // What the removal leaves to search on from: the end of what comes
    // before, for a cursor in the paragraph goes with it.
    const Reference<text::XTextCursor> before = m_body->createTextCursorByRange(cursor->getStart());
    // A paragraph at the very start of the body has no position before it, so nothing is removed.
    if (!before->goLeft(1, false))
        return {};
    // As Cut takes such a selection: the text, then the paragraph.
    try {
        cursor->setString(OUString());
        paragraph->dispose();
    } catch (...) {
        // Cut fails silently.
    }
    return Reference<text::XTextRange>(before.get());
}

// Reads the view cursor's table and cell and parses the cell's name, giving a 0-based column and a
// 1-based row. Returns nullopt when the cursor is not in a table cell or the name does not parse.
std::optional<ViewCell> viewCell(const Reference<text::XTextViewCursor>& cursor)
{
    const Reference<beans::XPropertySet> props = as<beans::XPropertySet>(cursor);
    ViewCell cell;
    Reference<css::table::XCell> c;
    props->getPropertyValue(OUString("TextTable")) >>= cell.table;
    props->getPropertyValue(OUString("Cell")) >>= c;
    if (!cell.table.is() || !c.is())
        return std::nullopt;
    as<beans::XPropertySet>(c)->getPropertyValue(OUString("CellName")) >>= cell.name;
    if (!parseCellName(cell.name, &cell.column, &cell.row))
        return std::nullopt;
    return cell;
}

// Builds the failure thrown when a table row is expected at the selection but none is found.
Failure notInTable()
{
    return Failure{kErrorOfficeCall, "The selection is not in a table."};
}

namespace {

// The first match as Document::findWrapped finds it: from the top, or from
// the view's cursor and then round from the body's other end.
Reference<text::XTextRange> findFromView(const ModelSearch& search, const Reference<text::XTextViewCursor>& vc,
                                         const FindOptions& opts)
{
    const Reference<text::XText>& body = search.body();
    Reference<text::XTextRange> from;
    // Starts from the body's start or end for a search from the top; otherwise from the view
    // cursor's start going forward, or its end going backward.
    if (opts.beginAtTop)
        from = opts.forward ? body->getStart() : body->getEnd();
    else
        from = opts.forward ? vc->getStart() : vc->getEnd();
    Reference<text::XTextRange> r = search.findNext(from, opts, {});
    // Wraps as ModelSearch::findWrapping does, from the body end that matches the direction.
    if (!r.is() && opts.wrap == 1 && !opts.beginAtTop)
        r = search.findNext(opts.forward ? body->getStart() : body->getEnd(), opts, {});
    return r;
}

// Selects every cell of cell.row with a table cursor running from its first to its last named
// cell; throws notInTable if the row has no cells.
void selectRow(const Reference<css::view::XSelectionSupplier>& selection, const ViewCell& cell)
{
    const std::vector<OUString> names = cellsOfRow(cell.table->getCellNames(), cell.row);
    if (names.empty())
        throw notInTable();
    const Reference<text::XTextTableCursor> tc = cell.table->createCursorByCellName(names.front());
    tc->gotoCellByName(names.back(), true);
    selection->select(Any(tc));
}

} // namespace

// Searches with opts from the view cursor, or from the top, and selects the first match in the
// body or a table cell. Returns false, with the selection unchanged, when nothing matches.
bool findAndSelect(const Reference<frame::XModel>& model, const Reference<text::XText>& body, const FindOptions& opts)
{
    const Reference<frame::XController> controller = model->getCurrentController();
    const Reference<text::XTextViewCursor> vc = as<text::XTextViewCursorSupplier>(controller)->getViewCursor();
    const Reference<text::XTextRange> r = findFromView(ModelSearch(model, body), vc, opts);
    if (!r.is())
        return false;
    as<css::view::XSelectionSupplier>(controller)->select(Any(r));
    return true;
}

// Takes the table row under the view cursor: selects the row, clears the first match of token, and
// reads the row's cell texts and the controller's transferable. It then removes the row unless the
// table has only one. Returns nullopt when the view cursor is not in a table cell. When the token
// is found, the row taken is the one holding the match, which must be in a table or notInTable is
// thrown.
std::optional<TakenRow> takeRow(const Reference<frame::XModel>& model, const Reference<text::XText>& body,
                                const FindOptions& token)
{
    const Reference<frame::XController> controller = model->getCurrentController();
    const Reference<text::XTextViewCursor> vc = as<text::XTextViewCursorSupplier>(controller)->getViewCursor();
    const Reference<css::view::XSelectionSupplier> selection = as<css::view::XSelectionSupplier>(controller);
    // InTable and SelectRow.
    std::optional<ViewCell> selected = viewCell(vc);
    if (!selected)
        return std::nullopt;
    selectRow(selection, *selected);
    // Replace by nothing: the row stays selected where the token is not found.
    const ModelSearch search(model, body);
    const Reference<text::XTextRange> r = findFromView(search, vc, token);
    if (r.is()) {
        replaceWithCodes(r, OUString());
        // The view cursor moves to where the token was, so cellNow reads the row of the match.
        vc->gotoRange(r->getEnd(), false);
        // Dropping the first cell makes cellNow ask the view cursor again.
        selected.reset();
    }
    // RowTexts.
    const auto cellNow = [&] {
        // Uses the cell found before the search if no token was found, else the cell now under the
        // view cursor.
        std::optional<ViewCell> cell = selected ? selected : viewCell(vc);
        if (!cell)
            throw notInTable();
        return *cell;
    };
    TakenRow taken;
    {
        const ViewCell cell = cellNow();
        // Texts follow cell name order, one per cell of the row.
        for (const OUString& name : cellsOfRow(cell.table->getCellNames(), cell.row))
            taken.texts.push_back(as<text::XText>(cell.table->getCellByName(name))->getString());
    }
    // SelectRow, then Cut of the selected row.
    const ViewCell row = cellNow();
    selectRow(selection, row);
    selectRow(selection, row);
    // The transferable is taken while the row is selected and before any row is removed.
    taken.clip = as<css::datatransfer::XTransferableSupplier>(controller)->getTransferable();
    taken.table = row.table;
    taken.tableName = as<container::XNamed>(row.table)->getName();
    taken.row = row.row;
    // With one row or fewer, the row is kept and marked patternKept, and the view cursor goes to
    // its first column.
    if (row.table->getRows()->getCount() <= 1) {
        // The only row stays until its copies are in; the cursor goes into it.
        taken.patternKept = true;
        cursorToCell(vc, row.table, row.row, 0);
        return taken;
    }
    // Cell rows are numbered from 1 and row indices from 0, so row 3 is removed as index 2.
    row.table->getRows()->removeByIndex(row.row - 1, 1);
    return taken;
}

// Moves the view cursor to the start of the cell in the given 1-based row whose 0-based column
// matches. Falls back to the row's first named cell when none matches, and throws notInTable for a
// row with no cells.
void cursorToCell(const Reference<text::XTextViewCursor>& vc, const Reference<text::XTextTable>& table, int row,
                  int column)
{
    const std::vector<OUString> names = cellsOfRow(table->getCellNames(), row);
    if (names.empty())
        throw notInTable();
    OUString target = names.front();
    for (const OUString& n : names) {
        int c = 0, r = 0;
        if (parseCellName(n, &c, &r) && c == column)
            target = n;
    }
    vc->gotoRange(as<text::XText>(table->getCellByName(target))->getStart(), false);
}

// Takes the row named by the row count as the last row and goes to the end of its last cell. One
// line down from there, the view cursor moves to the start of the body paragraph it lands in, or
// to the body's end when it does not land in the body.
void cursorAfterTable(const Reference<text::XTextViewCursor>& vc, const Reference<text::XText>& body,
                      const Reference<text::XTextTable>& table)
{
    // From the end of the last cell one line down leaves the table.
    const std::vector<OUString> names = cellsOfRow(table->getCellNames(), table->getRows()->getCount());
    if (names.empty())
        throw notInTable();
    vc->gotoRange(as<text::XText>(table->getCellByName(names.back()))->getEnd(), false);
    as<css::view::XViewCursor>(vc)->goDown(1, false);
    // If the cursor is still in the table or in another text, the body's end is used instead.
    if (vc->getText() != body) {
        vc->gotoRange(body->getEnd(), false);
        return;
    }
    // A body cursor finds the start of the paragraph the view cursor landed in, since goDown may
    // leave it mid-line.
    const Reference<text::XTextCursor> c = body->createTextCursorByRange(vc->getStart());
    as<text::XParagraphCursor>(c)->gotoStartOfParagraph(false);
    vc->gotoRange(c->getStart(), false);
}

// Same as the view-cursor overload, using the view cursor of the model's current controller.
void cursorBelowRows(const Reference<frame::XModel>& model, const Reference<text::XText>& body,
                     const Reference<text::XTextTable>& table, int last)
{
    cursorBelowRows(as<text::XTextViewCursorSupplier>(model->getCurrentController())->getViewCursor(), body, table,
                    last);
}

// last is the 1-based last row just written: with 5 rows and last 3 the cursor goes to row 4's
// first cell, and with last 5 it leaves the table.
void cursorBelowRows(const Reference<text::XTextViewCursor>& vc, const Reference<text::XText>& body,
                     const Reference<text::XTextTable>& table, int last)
{
    if (last < table->getRows()->getCount())
        cursorToCell(vc, table, last + 1, 0);
    else
        cursorAfterTable(vc, body, table);
}

// Runs steps from first until one needs the view, and returns which steps found their token and
// where the run stopped. An 'I' step replaces the first body match of its token with its value.
// Any other kind removes its token's next match, and 'P' or 'B' remove that match's whole
// paragraph. run.found gets '1' or '0' for each step handled, so its length is run.next - first;
// end carries the last changed range forward as the next start.
StepRun runModelSteps(const ModelSearch& search, const std::vector<TokenStep>& steps, size_t first,
                      Reference<text::XTextRange> end, const FindOptions& find, bool modelAlone,
                      const std::function<Reference<text::XTextRange>(bool forward)>& viewFrom)
{
    StepRun run;
    // Records the first step not handled and returns a copy of the run so far.
    const auto stop = [&run](size_t at) {
        run.next = at;
        return run;
    };
    for (size_t i = first; i < steps.size(); ++i) {
        const TokenStep& step = steps[i];
        if (step.kind == u'I') {
            // As Replace from the top, which fails silently.
            run.found += '0';
            try {
                // Uses fresh options: only the token and beginAtTop differ from the defaults, not
                // the caller's find flags.
                FindOptions opts;
                opts.text = step.token;
                opts.beginAtTop = true;
                // The office searches the body first, from its start.
                const Reference<text::XTextRange> r = search.findNext({}, opts, {});
                // A miss leaves the '0' already appended.
                if (!r.is())
                    continue;
                replaceWithCodes(r, step.value);
                // Later removals search on from the end of the replaced text.
                run.end = end = r;
                run.found.back() = '1';
            } catch (...) {
            }
            continue;
        }
        // A removal: the token found as Search finds it, from the selection on.
        FindOptions opts = find;
        opts.text = step.token;
        Reference<text::XTextRange> r;
        Reference<text::XParagraphCursor> cursor; // the match itself, which the office gives as a cursor
        bool plainBody = false;
        try {
            // Searches from the top, from after the last changed range, or from the view's current
            // position as given by viewFrom.
            Reference<text::XTextRange> from;
            if (opts.beginAtTop)
                from = opts.forward ? search.body()->getStart() : search.body()->getEnd();
            else if (end.is())
                from = end->getEnd();
            else
                from = viewFrom(opts.forward);
            r = search.findWrapping(from, opts, &plainBody, &cursor);
        } catch (...) {
            // A search that throws leaves step i and all later ones to the caller, with next set
            // to i.
            return stop(i);
        }
        // An unmatched removal counts as handled with '0' and does not stop the run.
        if (!r.is()) {
            run.found += '0';
            continue;
        }
        // What a selection left over from before would change goes through the view.
        if (!plainBody || !modelAlone)
            return stop(i);
        // Kinds other than 'P' and 'B' clear only the matched text.
        if (step.kind != u'P' && step.kind != u'B') {
            try {
                r->setString(OUString());
            } catch (...) {
                // Cut fails silently.
            }
            run.end = end = r;
        } else {
            Reference<text::XTextRange> left;
            try {
                // removeParagraph returns where to search on from, or empty when the paragraph
                // could not be removed; an empty result stops the run at this step.
                left = search.removeParagraph(r, cursor);
            } catch (...) {
                return stop(i);
            }
            if (!left.is())
                return stop(i);
            run.end = end = left;
        }
        run.found += '1';
        run.removed = true;
    }
    // Every step was handled, so next is the step count.
    return stop(steps.size());
}

} // namespace zarn::office
