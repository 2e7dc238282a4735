// Columns: word wrap, row colours, headers, sorting, grouping and totals.

#include "framework/list/EditListClass.h"

#include <algorithm>
#include <compare>
#include <numeric>

#include <QHeaderView>
#include <QTableView>

#include "framework/list/ColumnDialogs.h"
#include "framework/list/ListRowModel.h"
#include "framework/windows/AppWindowManager.h"

namespace zarn {

namespace {

// WrapText caps longer texts at this many characters: leading blanks go, the first 1000 characters
// stay and " ....." is appended, so a 1500-character note is wrapped as 1006 characters.
constexpr int kMaxWrapInput = 1000;
// A sort mark is a space plus one character, two characters in all, and stripSortMark chops
// exactly that many.
const QString kAscendingMark = QStringLiteral(" \u00bb");
const QString kDescendingMark = QStringLiteral(" \u00ab");

// Two rows belong to the same record when recordId, subId and the header flag all match.
// SortQueue, rowValue and the shading in BuildGroups use this to treat the lines after a record's
// first line as part of it.
bool sameRecord(const DisplayRow& a, const DisplayRow& b)
{
    return a.recordId == b.recordId && a.subId == b.subId && a.header == b.header;
}

// Only trailing whitespace goes, so the leading indentation that WrapText keeps stays in each
// line; an all-blank string comes back empty.
QString rightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// At most one mark is removed from the end, and a header without one comes back unchanged. Every
// display, rename and re-mark goes through this, so marks never pile up.
QString stripSortMark(QString header)
{
    if (header.endsWith(kAscendingMark) || header.endsWith(kDescendingMark))
        header.chop(2);
    return header;
}

// Turns a field into a Decimal for totals and group comparisons. Decimals pass as they are,
// integers get zero places and text is parsed after trimming. Text that does not parse, and any
// other kind of value, counts as zero.
Decimal decimalOf(const FieldValue& v)
{
    if (v.isDecimal())
        return v.decimal();
    if (v.isInteger())
        return Decimal::fromWhole(v.integer(), 0);
    if (v.isText())
        return Decimal::fromText(v.text().trimmed()).value_or(Decimal(0, 0));
    return Decimal(0, 0);
}

// Sort values: texts folded as the keys of the data file fold them (so rows
// read in key order keep their place once sorted here), numbers by value.
FieldValue sortKey(const FieldValue& v)
{
    // Non-text values pass through unchanged, so compareKeys still sees their numeric kind.
    return v.isText() ? FieldValue(v.text().toCaseFolded()) : v;
}

// Returns -1, 0 or 1. Two texts compare with QString::compare on their already-folded forms. Two
// integers compare exactly. If either side is real, both become doubles, a decimal by way of its
// text; for example integer 3 against real 2.5 gives 1. Other numeric pairs go through decimalOf
// and Decimal's ordering.
int compareKeys(const FieldValue& a, const FieldValue& b)
{
    if (a.isText() && b.isText())
        return a.text().compare(b.text());
    const bool an = a.isInteger() || a.isDecimal() || a.isReal();
    const bool bn = b.isInteger() || b.isDecimal() || b.isReal();
    if (an && bn) {
        if (a.isInteger() && b.isInteger())
            return a.integer() < b.integer() ? -1 : (a.integer() > b.integer() ? 1 : 0);
        if (a.isReal() || b.isReal()) {
            const double x = a.isReal()      ? a.real()
                             : a.isInteger() ? double(a.integer())
                                             : a.decimal().toText().toDouble();
            const double y = b.isReal()      ? b.real()
                             : b.isInteger() ? double(b.integer())
                                             : b.decimal().toText().toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // An unordered partial_ordering is neither below nor above zero, so it reads as equal (0).
        const std::partial_ordering c = decimalOf(a) <=> decimalOf(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Blank values of a computed column against real ones: by kind, consistently.
    return int(a.data().index()) - int(b.data().index());
}

} // namespace

// --- word wrap ------------------------------------------------------------------------------

QStringList EditListClass::WrapText(const QString& input)
{
    // The line width comes from BUFFERLENGTH, and 255 is used when that is zero or negative.
    const int width = BUFFERLENGTH > 0 ? BUFFERLENGTH : 255;
    QString text = rightTrimmed(input);
    if (text.size() > kMaxWrapInput) {
        qsizetype lead = 0;
        while (lead < text.size() && text.at(lead).isSpace())
            ++lead;
        text = text.mid(lead).left(kMaxWrapInput) + QStringLiteral(" .....");
    }
    // A blank text gives exactly one empty line, so callers always get at least one entry.
    if (text.trimmed().isEmpty())
        return {QString()};
    // Most texts are one short line.
    if (text.size() <= width && std::none_of(text.begin(), text.end(), [](QChar c) {
            return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t');
        }))
        return {text};

    QStringList lines;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // Each pass takes a window of up to width characters from p, emits at most one line and moves
    // p to where the next line starts.
    while (p < n) {
        const QString window = text.mid(p, width);
        // A window of only blanks with no line break yields no line and is stepped over, so long
        // runs of spaces do not produce empty lines.
        if (window.trimmed().isEmpty() && !window.contains(QLatin1Char('\n'))) {
            p += window.size();
            continue;
        }
        qsizetype take = window.size();
        qsizetype next = p + window.size();
        // When more text follows and the window does not end on a space, the cut moves back to the
        // last space and the next line starts just after it. With width 10, "alpha beta gamma"
        // gives "alpha" and then "beta gamma". With no space past position 0, the word is cut hard
        // at width.
        if (p + width < n && window.back() != QLatin1Char(' ')) {
            const qsizetype blank = window.lastIndexOf(QLatin1Char(' '));
            if (blank > 0) {
                take = blank;
                next = p + blank + 1;
            }
        }
        QString line = text.mid(p, take);
        // A line break in the text ends the line there.
        const qsizetype lf = line.indexOf(QLatin1Char('\n'));
        // A newline inside the taken part ends the line there, and a CR just before it is dropped.
        // The next line starts right after the newline, so the rest of the window is read again on
        // the next pass.
        if (lf >= 0) {
            line.truncate(lf > 0 && line.at(lf - 1) == QLatin1Char('\r') ? lf - 1 : lf);
            next = p + lf + 1;
        }
        // Tabs are expanded only after the cut is chosen, so the width check counts each tab as
        // one character.
        line.replace(QLatin1Char('\t'), QString(8, QLatin1Char(' ')));
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char('\n'));
        lines << rightTrimmed(line);
        p = next;
    }
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// --- colours -----------------------------------------------------------------------------

void EditListClass::SetRowColours(DisplayRow& row, bool highlight)
{
    // Record rows that are not editable get their own text colour, and editable ones get 0.
    // Headings are then set to -1 below.
    row.normalFg = row.editable || row.header ? 0 : 0xFF7F00;
    row.selectedFg = 0xFFFFFF;
    if (row.header) {
        // Headings keep the list's own text colours.
        row.normalFg = -1;
        row.selectedFg = -1;
    }
    // highlight picks between two background pairs; BuildGroups flips it from one record to the
    // next for alternate shading.
    row.normalBg = highlight ? 0xEEE2E7 : 0xFFFFFF;
    row.selectedBg = highlight ? 0x993366 : 0x800000;
}

// --- headers -------------------------------------------------------------------------------

QString EditListClass::GetColumnHeader(int column, bool withGroup)
{
    // ListColumn maps the caller's column to a 1-based index into m_headers. Anything outside
    // gives an empty string.
    const int listColumn = ListColumn(column, false);
    if (listColumn < 1 || listColumn > int(m_headers.size()))
        return {};
    const QString header = stripSortMark(m_headers[std::size_t(listColumn - 1)]).trimmed();
    // With withGroup, a field's non-blank group name goes in front; group "Address" and header
    // "Town" give "Address Town".
    if (withGroup)
        if (const ListField* f = fieldAtColumn(listColumn); f && !f->group.trimmed().isEmpty())
            return f->group.trimmed() + QLatin1Char(' ') + header;
    return header;
}

void EditListClass::updateHeaderMarks()
{
    // Every mark is cleared first, so only the current sort column ends up marked. That is column
    // 1 when none is set, and the descending mark is used when CURRENTSORTDIRECTION is nonzero.
    for (QString& h : m_headers)
        h = stripSortMark(h);
    const int listColumn = ListColumn(CURRENTSORTORDER > 0 ? CURRENTSORTORDER : 1, false);
    if (listColumn >= 1 && listColumn <= int(m_headers.size()))
        m_headers[std::size_t(listColumn - 1)] += CURRENTSORTDIRECTION ? kDescendingMark : kAscendingMark;
    // The model learns of the new texts first, and the section's size hint is read after that.
    m_model->headersChanged();
    // The mark needs room of its own: the marked heading stays whole.
    if (m_view && listColumn >= 1 && listColumn <= m_view->horizontalHeader()->count()) {
        QHeaderView* header = m_view->horizontalHeader();
        const int section = listColumn - 1;
        // Sections are only ever widened here, never narrowed, and hidden ones are left alone.
        if (!header->isSectionHidden(section) && header->sectionSize(section) < header->sectionSizeHint(section))
            header->resizeSection(section, header->sectionSizeHint(section));
    }
}

void EditListClass::ResetFormatting()
{
    // The saved header layout is applied before the marks are redone. updateHeaderMarks may then
    // widen the sorted column, which is why the layout is applied a second time below.
    if (m_view && !ORIGINALLISTFORMAT.isEmpty())
        m_view->horizontalHeader()->restoreState(ORIGINALLISTFORMAT);
    // Headers and alignments go back only when originals were kept.
    if (!m_originalHeaders.empty()) {
        m_headers = m_originalHeaders;
        m_alignments = m_originalAlignments;
    }
    updateHeaderMarks();
    // The widths exactly as designed, the sorted column's too.
    if (m_view && !ORIGINALLISTFORMAT.isEmpty())
        m_view->horizontalHeader()->restoreState(ORIGINALLISTFORMAT);
    // Alignments can change every cell, so all rows are redrawn; with no rows the range passed is
    // 0 to -1.
    m_model->rowsChanged(0, rowCount() - 1);
}

void EditListClass::FormatColumn(int column)
{
    const int listColumn = ListColumn(column, false);
    if (listColumn < 1 || listColumn > int(m_headers.size()))
        return;
    Qt::Alignment current = m_alignments[std::size_t(listColumn - 1)];
    // When the stored alignment has no horizontal part, the dialog starts from what cellData gives
    // a default row, that is, what the column shows now.
    if (!(current & Qt::AlignHorizontal_Mask))
        current = cellData(DisplayRow{}, listColumn, Qt::TextAlignmentRole).value<Qt::Alignment>();
    FormatColumnDialog dialog(GetColumnHeader(column, false), current, m_view ? m_view->window() : nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The sort mark comes back with the next sort.
    m_headers[std::size_t(listColumn - 1)] = dialog.label();
    m_alignments[std::size_t(listColumn - 1)] = dialog.alignment();
    m_model->headersChanged();
    m_model->rowsChanged(0, rowCount() - 1);
}

void EditListClass::RenameColumn(int column)
{
    const int listColumn = ListColumn(column, false);
    if (listColumn < 1 || listColumn > int(m_headers.size()))
        return;
    // The dialog offers the header without its mark. The new name replaces it whole, so the column
    // shows no mark until updateHeaderMarks runs again.
    RenameColumnDialog dialog(stripSortMark(m_headers[std::size_t(listColumn - 1)]),
                              m_view ? m_view->window() : nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_headers[std::size_t(listColumn - 1)] = dialog.newName();
    m_model->headersChanged();
}

// --- sorting ---------------------------------------------------------------------------------

void EditListClass::SetSortDirection(int column)
{
    // Picking the current column while it is ascending (0) makes it descending (1). Any other
    // pick, whether a new column or the current one already descending, gives ascending. With
    // column 3 ascending, picking 3 gives 1, picking 3 again gives 0, and picking 4 gives 0.
    CURRENTSORTDIRECTION = column == CURRENTSORTORDER && CURRENTSORTDIRECTION == 0 ? 1 : 0;
}

QString EditListClass::GetSortFieldName()
{
    return {};
}

const FieldValue* EditListClass::rowValue(int row, const ListField& field) const
{
    int head = row;
    // The loop walks back to the first line of the row's record and stops at row 1 or at a line
    // numbered 1. The value is read there, and the result is nullptr when that row holds fewer
    // values than the field's slot.
    while (head > 1 && rowAt(head).lineNo > 1 && sameRecord(rowAt(head), rowAt(head - 1)))
        --head;
    const DisplayRow& r = rowAt(head);
    return field.slot < int(r.values.size()) ? &r.values[std::size_t(field.slot)] : nullptr;
}

// One stable sort over every row: (group, headings first, the window's extra
// sort field, the column, record id, sub id, line). The rows of a record stay
// together in line order, a descending sort reverses only the column, and a
// group's headings come before its records.
Level EditListClass::SortQueue(int column, bool descending, bool useCurrentDirection)
{
    // A positive column becomes the sort column; 0 or less keeps the current one.
    if (column > 0)
        CURRENTSORTORDER = column;
    const bool desc = useCurrentDirection ? CURRENTSORTDIRECTION != 0 : descending;
    const std::vector<DisplayRow>& all = rows();
    const std::size_t n = all.size();
    if (n < 2)
        return Level::Done;

    // rowOrder reads CURRENTSORTORDER as set just above. Its direction is replaced by the one
    // chosen for this call.
    RowOrder o = rowOrder();
    o.descending = desc;
    const ListField* byColumn = o.column;
    const ListField* extra = o.extra;
    const bool grouped = o.grouped;

    // Continuation lines sort with the first line of their record.
    std::vector<std::size_t> head(n);
    // head[i] is the index of the first line of row i's record. This relies on a record's lines
    // lying next to each other, each continuation directly after the line before.
    for (std::size_t i = 0; i < n; ++i)
        head[i] = i > 0 && all[i].lineNo > 1 && sameRecord(all[i], all[i - 1]) ? head[i - 1] : i;
    // Keys always come from the record's first line; a slot outside its values gives a default
    // FieldValue.
    const auto keyOf = [&](std::size_t i, int slot) {
        const DisplayRow& h = all[head[i]];
        return slot >= 0 && slot < int(h.values.size()) ? sortKey(h.values[std::size_t(slot)]) : FieldValue();
    };
    // The keys of each row, for the parts of the order in use only.
    const auto keysOf = [&](bool used, int slot) {
        std::vector<FieldValue> keys;
        if (used) {
            keys.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                keys.push_back(keyOf(i, slot));
        }
        return keys;
    };
    // The keys are built once per row before sorting, so case folding runs n times rather than on
    // every comparison. Parts not in use stay empty.
    const std::vector<FieldValue> groupKeys = keysOf(grouped, m_groupSlot);
    const std::vector<FieldValue> extraKeys = keysOf(extra != nullptr, extra ? extra->slot : -1);
    // In a tree no column keys are built, and the comparator skips the column step because
    // columnKeys is empty.
    const std::vector<FieldValue> columnKeys = keysOf(byColumn && !USEHIERACHY, byColumn ? byColumn->slot : -1);

    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    const auto before = [&](int x, int y) {
        const DisplayRow& a = all[std::size_t(x)];
        const DisplayRow& b = all[std::size_t(y)];
        // In a tree the record's order field, read from its first line, decides first, and group,
        // extra field and column are not consulted.
        if (USEHIERACHY) {
            const int32_t oa = all[head[std::size_t(x)]].order;
            const int32_t ob = all[head[std::size_t(y)]].order;
            if (oa != ob)
                return oa < ob;
        } else {
            if (grouped) {
                if (const int c = compareKeys(groupKeys[std::size_t(x)], groupKeys[std::size_t(y)]))
                    return c < 0;
                // Within one group value the heading rows come first, because a heading row sorts
                // before a record row.
                if (a.header != b.header)
                    return a.header;
            }
            if (extra)
                if (const int c = compareKeys(extraKeys[std::size_t(x)], extraKeys[std::size_t(y)]))
                    return c < 0;
            // desc flips only this comparison. Ties still fall to record id, sub id and line
            // ascending, so in a descending sort two records of equal amount keep id 7 before id
            // 9.
            if (!columnKeys.empty())
                if (const int c = compareKeys(columnKeys[std::size_t(x)], columnKeys[std::size_t(y)]))
                    return desc ? c > 0 : c < 0;
        }
        if (a.recordId != b.recordId)
            return a.recordId < b.recordId;
        if (a.subId != b.subId)
            return a.subId < b.subId;
        return a.lineNo < b.lineNo;
    };
    // Rows read in the order they sort in (the usual case after a load) need no sort.
    bool sorted = true;
    // Checking neighbours costs one pass, compared with a full sort and a model reorder.
    for (std::size_t i = 1; sorted && i < n; ++i)
        sorted = !before(int(i), int(i - 1));
    if (sorted)
        return Level::Done;
    // After the sort, order[k] holds the current index of the row that sorts k-th.
    std::stable_sort(order.begin(), order.end(), before);
    m_model->reorder(order);
    return Level::Done;
}

EditListClass::RowOrder EditListClass::rowOrder()
{
    RowOrder o;
    // The column field comes from the current sort column, defaulting to 1.
    o.column = fieldAtColumn(ListColumn(CURRENTSORTORDER > 0 ? CURRENTSORTORDER : 1, false));
    // A column that is not sortable leaves no column key, so rows then fall to record id order.
    if (o.column && !o.column->sortable)
        o.column = nullptr;
    // sortBy names another field whose values order this column. An unknown name keeps the column
    // itself.
    if (o.column && !o.column->sortBy.isEmpty())
        if (const ListField* key = fieldNamed(o.column->sortBy))
            o.column = key;
    if (!USEHIERACHY)
        if (const QString name = GetSortFieldName().trimmed(); !name.isEmpty())
            o.extra = fieldNamed(name);
    // Grouping takes part only outside a tree and only when a group slot is set.
    o.grouped = !USEHIERACHY && m_groupSlot >= 0;
    o.descending = CURRENTSORTDIRECTION != 0;
    return o;
}

// The order SortQueue gives is the read's own when the source walks the key
// of the sorted column upwards and nothing sorts before that column.
bool EditListClass::readsInListOrder()
{
    // A tree always counts as in order, since SortQueue orders it by the rows' own order field.
    if (USEHIERACHY)
        return true;
    if (!m_source || m_source->orderKey() < 0)
        return false;
    const RowOrder o = rowOrder();
    // Grouping, an extra sort field, a descending sort, no column, or a column without a table
    // column (column < 0) each rule the read order out.
    if (o.grouped || o.extra || o.descending || !o.column || o.column->column < 0)
        return false;
    return m_source->keyForColumn(o.column->column) == m_source->orderKey();
}

Level EditListClass::ApplySort(int column)
{
    // Column 0 means re-sort by the current column, with 1 used when none is set.
    if (column == 0) {
        if (CURRENTSORTORDER == 0)
            CURRENTSORTORDER = 1;
        column = CURRENTSORTORDER;
    }
    // While loading, only the column is recorded and finishLoading is called; no groups are built
    // here.
    if (m_loading) {
        // The rows are sorted once they are all in.
        CURRENTSORTORDER = column;
        finishLoading();
        return Level::Done;
    }
    // BuildGroups sorts the rows (with their headings) by the current column.
    CURRENTSORTORDER = column;
    // The header marks are brought up to date before BuildGroups sorts.
    updateHeaderMarks();
    return BuildGroups();
}

// A header click, Ctrl+n or the sort menu. A new column sorts ascending, the
// same one again reverses. A column that one of the table's keys orders is
// read again through that key, so the first chunk already shows in order;
// other sorts (and descending ones, which a key walk does not give) reorder
// the rows in memory.
void EditListClass::sortBy(int column)
{
    // Clicks are ignored while a record is being edited, and for columns below 1.
    if (EDITING || column < 1)
        return;
    // SetSortDirection must run before CURRENTSORTORDER changes, because it compares the new
    // column with the old one.
    SetSortDirection(column);
    CURRENTSORTORDER = column;
    const int key = loadKey();
    // A full reload happens only when loadKey finds a key, the sort is ascending and the source is
    // not already walking that key. The marks are set first, since no ApplySort follows on this
    // path.
    if (key >= 0 && CURRENTSORTDIRECTION == 0 && m_source && key != m_source->orderKey()) {
        updateHeaderMarks();
        UpdateQueue(0, 0, QueueAction::ReloadAll);
        return;
    }
    ApplySort(column);
}

// --- grouping ---------------------------------------------------------------------------------

QString EditListClass::FormatGroupName(const QString& text)
{
    return text;
}

void EditListClass::AddGroupHeader(const QString& display, const FieldValue& value)
{
    addGroup(display, value);
}

int EditListClass::addGroup(const QString& display, const FieldValue& value)
{
    // The headings are kept in order: a binary search, as a list of many
    // groups asks once for each of its rows.
    const FieldValue key = sortKey(value);
    // lower_bound finds the first heading not below the key. Each stored value is folded again for
    // every comparison.
    const auto at =
        std::lower_bound(HEADERQ.begin(), HEADERQ.end(), key, [](const HeaderEntry& h, const FieldValue& k) {
            return compareKeys(sortKey(h.value), k) < 0;
        });
    // An equal key means the group exists already; since keys are folded, "Paris" and "paris" are
    // one group. -1 tells callers nothing was added.
    if (at != HEADERQ.end() && compareKeys(sortKey(at->value), key) == 0)
        return -1;
    HeaderEntry e;
    e.HEADERDESC = value.toDisplay();
    e.HEADERDESCUPPER = e.HEADERDESC.toUpper();
    e.HEADERDISPLAY = FormatGroupName(display);
    e.value = value;
    // The position is taken before the insert and returned, and callers index HEADERQ with it
    // straight away.
    const auto place = at - HEADERQ.begin();
    HEADERQ.insert(at, std::move(e));
    return int(place);
}

QString EditListClass::groupText(const ListField& field, const FieldValue& value) const
{
    // Pictures starting with '@' go through formatValue; any other picture shows the value's plain
    // display text.
    return field.PICTURESTR.startsWith(QLatin1Char('@')) ? formatValue(field, value) : value.toDisplay();
}

std::vector<FieldValue> EditListClass::headingBlanks() const
{
    // There is one value per field, indexed by slot, so each field's slot must be below the number
    // of fields. Fields with a table column get that column's blank value, and the rest, or all of
    // them when there is no source table, keep a default FieldValue.
    std::vector<FieldValue> blanks(FIELDSQ.size());
    const TableDef* table = m_source ? m_source->table() : nullptr;
    for (const ListField& f : FIELDSQ)
        if (f.column >= 0 && table)
            blanks[std::size_t(f.slot)] = blankValue(table->main().columns()[std::size_t(f.column)]);
    return blanks;
}

void EditListClass::addHeadingRows(const HeaderEntry& g, int32_t id, const std::vector<FieldValue>& blanks,
                                   std::vector<DisplayRow>& out)
{
    // Headings take ids below every record's and are flagged besides, so no
    // lookup by record id ever finds one.
    int line = 0;
    const auto add = [&](const QString& text, bool bold) {
        DisplayRow r;
        r.recordId = id;
        r.lineNo = ++line;
        r.header = true;
        r.editable = false;
        r.text = text;
        r.style = bold && m_withStyle ? 255 : 0;
        r.values = blanks;
        // The group value goes in the group slot, so SortQueue sorts the heading together with its
        // group's records.
        r.values[std::size_t(m_groupSlot)] = g.value;
        out.push_back(std::move(r));
    };
    for (int b = 0; b < BLANKROWS; ++b)
        add(QString(), false);
    const QString heading =
        GROUPNAME.trimmed().isEmpty() ? g.HEADERDISPLAY : GROUPNAME.trimmed() + QStringLiteral(" : ") + g.HEADERDISPLAY;
    for (const QString& l : WrapText(heading))
        add(l, true);
    for (int b = 0; b < BLANKROWS; ++b)
        add(QString(), false);
}

void EditListClass::placeReadRows(std::vector<DisplayRow> rows)
{
    if (rows.empty())
        return;
    // A tree keeps the order of its walk.
    if (USEHIERACHY) {
        m_model->appendRows(std::move(rows));
        return;
    }
    // When groups are made as rows are read, each chunk gets headings for the group values it is
    // first to show.
    if (groupsAsRead() && m_groupSlot < int(FIELDSQ.size())) {
        // Headings for the groups first seen here.
        const ListField& f = FIELDSQ[std::size_t(m_groupSlot)];
        std::vector<FieldValue> blanks;
        std::vector<DisplayRow> headings;
        for (const DisplayRow& r : rows) {
            // Only the first lines of record rows count. addGroup returns -1 for a value already
            // known, so each group gets its heading once.
            if (r.header || r.lineNo != 1 || m_groupSlot >= int(r.values.size()))
                continue;
            const FieldValue& v = r.values[std::size_t(m_groupSlot)];
            const int added = addGroup(groupText(f, v), v);
            if (added < 0)
                continue;
            // The blanks are built only when a new heading is actually needed, and then once per
            // call.
            if (blanks.empty())
                blanks = headingBlanks();
            // Each new heading takes the next id downward from m_headingId.
            addHeadingRows(HEADERQ[std::size_t(added)], --m_headingId, blanks, headings);
        }
        // This tells BuildGroups to keep these headings rather than rebuild them.
        m_headingsInPlace = true;
        // The headings go after the chunk's rows; their place among the records is set when the
        // rows are sorted.
        rows.insert(rows.end(), std::make_move_iterator(headings.begin()), std::make_move_iterator(headings.end()));
    }

    // Rows read out of the list's order wait for the rest: placing each
    // chunk among the rows shown would push those rows down as it came.
    if (m_holdRows) {
        // Held rows build up across calls; the first chunk is moved in whole.
        if (m_held.empty())
            m_held = std::move(rows);
        else
            m_held.insert(m_held.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        return;
    }
    m_model->appendRows(std::move(rows));
}

Level EditListClass::GroupBy(int column)
{
    // A positive column groups by it; 0 or a negative column removes grouping.
    if (column > 0) {
        const ListField* f = fieldAtColumn(ListColumn(column, false));
        // An unknown or unsortable column gives Failed and changes nothing.
        if (!f || !f->sortable)
            return Level::Failed;
        const int slot = f->slot;
        // Loading is finished before the headings are rebuilt, so every row is counted; the field
        // is then looked up again by slot.
        finishLoading();
        f = &FIELDSQ[std::size_t(slot)];
        SetGroupField(slot, f->PICTURESTR, GetColumnHeader(column, true), 1);
        m_groupColumn = column;
        // The heading queue is rebuilt from scratch, with one entry per distinct folded value
        // among the records. Clearing m_headingsInPlace makes BuildGroups create the heading rows.
        HEADERQ.clear();
        m_headingsInPlace = false;
        for (const DisplayRow& r : rows())
            if (!r.header && r.lineNo == 1 && slot < int(r.values.size())) {
                const FieldValue& v = r.values[std::size_t(slot)];
                AddGroupHeader(groupText(*f, v), v);
            }
        return ApplySort(0);
    }
    // Heading rows and all group state are cleared before the list is sorted again without groups.
    RemoveGroupRows();
    m_headingsInPlace = false;
    m_groupSlot = -1;
    m_groupColumn = 0;
    GROUPNAME.clear();
    GROUPPICTURE.clear();
    HEADERQ.clear();
    return ApplySort(0);
}

void EditListClass::RemoveGroupRows()
{
    const std::vector<DisplayRow>& all = rows();
    // A list without heading rows is left untouched.
    if (std::none_of(all.begin(), all.end(), [](const DisplayRow& r) { return r.header; }))
        return;
    std::vector<DisplayRow> kept;
    kept.reserve(all.size());
    // Rows are moved out of the model's own storage and handed back through replaceRows; all is
    // not read again after the moves.
    for (DisplayRow& r : m_model->rows())
        if (!r.header)
            kept.push_back(std::move(r));
    m_model->replaceRows(std::move(kept));
}

Level EditListClass::BuildGroups()
{
    // Grouping needs both a group slot and at least one heading entry.
    const bool grouped = m_groupSlot >= 0 && !HEADERQ.empty();
    // A load that placed the headings as its rows came in leaves them be.
    if (grouped && !m_headingsInPlace) {
        RemoveGroupRows();
        const std::vector<FieldValue> blanks = headingBlanks();
        std::vector<DisplayRow> headings;
        // Ids restart at 0, so the headings get -1, -2 and so on in HEADERQ order.
        m_headingId = 0;
        for (const HeaderEntry& g : HEADERQ)
            addHeadingRows(g, --m_headingId, blanks, headings);
        m_model->appendRows(std::move(headings));
    }
    // The sort comes before the totals, because they are gathered by walking the sorted rows.
    SortQueue(CURRENTSORTORDER, false, true);
    ClearTotals();

    std::vector<DisplayRow>& all = m_model->rows();
    if (grouped) {
        // Bottom up, so a heading is reached after its group's records.
        for (std::size_t i = all.size(); i-- > 0;) {
            DisplayRow& r = all[i];
            // Each record is counted once, by its first line.
            if (!r.header && r.lineNo == 1) {
                AddToTotals(r);
            } else if (r.header && r.lineNo == BLANKROWS + 1) {
                r.totals.clear();
                for (const SummaryColumn& s : SUMMARYCOLUMNS) {
                    const QChar type = s.FORMAT.size() > 1 ? s.FORMAT.at(1).toUpper() : QChar();
                    if (type == QLatin1Char('D') || type == QLatin1Char('T') || FIELDSQ[std::size_t(s.slot)].text)
                        continue;
                    // The flag is set for count summaries only.
                    r.totals.push_back({s.slot, s.RESULT, s.OPERATION == SummaryColumn::Operation::Count});
                }
                // The totals are cleared after each heading, so the next group upward starts from
                // zero.
                ClearTotals();
            }
        }
        // They are cleared once more before the whole-list pass below.
        ClearTotals();
    }
    // Alternate shading by record; the totals end up over the whole list.
    bool highlight = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The shade flips whenever the record changes, so all lines of a record, or of a heading,
        // share one shade.
        if (i > 0 && !sameRecord(all[i], all[i - 1]))
            highlight = !highlight;
        SetRowColours(all[i], highlight);
        if (!all[i].header && all[i].lineNo == 1)
            AddToTotals(all[i]);
    }
    // With no rows the range passed is 0 to -1.
    m_model->rowsChanged(0, int(all.size()) - 1);
    ShowTotals();

    // The first marked row is selected; SelectRow counts rows from 1.
    const auto marked = std::find_if(all.begin(), all.end(), [](const DisplayRow& r) { return r.mark; });
    if (marked != all.end())
        SelectRow(int(marked - all.begin()) + 1);
    return Level::Done;
}

// --- totals -------------------------------------------------------------------------------------

Level EditListClass::AddSummaryColumn(const QString& fieldName, SummaryColumn::Operation operation,
                                      std::function<void(const Decimal&)> result)
{
    // The first field with FIELDID of 1 or more whose FIELDNAME or field matches, ignoring case,
    // gets the summary. Failed means no field matched. Calling twice for one field adds two
    // summaries.
    for (const ListField& f : FIELDSQ) {
        if (f.FIELDID < 1)
            continue;
        if (f.FIELDNAME.compare(fieldName, Qt::CaseInsensitive) != 0
            && f.field.compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        SummaryColumn s;
        s.COLUMNID = f.FIELDID;
        s.OPERATION = operation;
        s.slot = f.slot;
        s.FORMAT = f.PICTURESTR;
        s.DESTFIELD = std::move(result);
        SUMMARYCOLUMNS.push_back(std::move(s));
        return Level::Done;
    }
    return Level::Failed;
}

void EditListClass::ClearTotals()
{
    for (SummaryColumn& s : SUMMARYCOLUMNS) {
        // Each total restarts at zero with two decimal places.
        s.SUMTOTAL = Decimal(0, 2);
        s.COUNTTOTAL = 0;
        s.RESULT = Decimal(0, 2);
    }
}

void EditListClass::ShowTotals()
{
    // Each summary's result goes to its callback, and summaries without one are skipped.
    for (const SummaryColumn& s : SUMMARYCOLUMNS)
        if (s.DESTFIELD)
            s.DESTFIELD(s.RESULT);
}

void EditListClass::AddToTotals(const DisplayRow& row)
{
    for (SummaryColumn& s : SUMMARYCOLUMNS) {
        // Values are rounded to two places before adding. A row without the slot adds zero but is
        // still counted.
        const Decimal value =
            s.slot < int(row.values.size()) ? decimalOf(row.values[std::size_t(s.slot)]).rounded(2) : Decimal(0, 2);
        s.SUMTOTAL = (s.SUMTOTAL + value).rounded(2);
        ++s.COUNTTOTAL;
        switch (s.OPERATION) {
        case SummaryColumn::Operation::Average:
            // COUNTTOTAL is at least 1 here, so the division is defined. Values 10, 20 and 30 give
            // a sum of 60, a count of 3 and an average of 20.00.
            s.RESULT = (s.SUMTOTAL / Decimal::fromWhole(s.COUNTTOTAL, 0)).rounded(2);
            break;
        case SummaryColumn::Operation::Count: s.RESULT = Decimal::fromWhole(s.COUNTTOTAL, 2); break;
        // The first value starts the minimum and the maximum.
        case SummaryColumn::Operation::Minimum:
            if (s.COUNTTOTAL == 1 || value < s.RESULT)
                s.RESULT = value;
            break;
        case SummaryColumn::Operation::Maximum:
            if (s.COUNTTOTAL == 1 || value > s.RESULT)
                s.RESULT = value;
            break;
        case SummaryColumn::Operation::Sum:
        default: s.RESULT = s.SUMTOTAL; break;
        }
    }
}

} // namespace zarn
