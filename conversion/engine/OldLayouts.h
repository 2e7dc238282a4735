#pragma once

#include <vector>

#include <QString>

#include "dictionary/TableDecl.h"

namespace zarn {

// The table layouts of earlier data-file versions, as data: the fields in
// record order with their types and sizes, the groups and uninterpreted
// blocks that made up the old record, the memos and the keys with their
// attributes. A layout is named by its table's prefix and the version it was
// last used in ("AUTV13"); its field names are the upper-case names of that
// generation. Groups and blocks add no column: they are kept so that the
// record size of each layout can be checked against its stated size.
struct OldField {
    QString name;
    FieldKind kind = FieldKind::Long;
    int size = 0; // Text: characters
    int precision = 0;
    int scale = 0;
};

struct OldGroup {
    QString name;
    int bytes = 0; // the group's stated size
    int first = 0; // its fields: [first, last)
    int last = 0;
};

struct OldKey {
    QString name;
    std::vector<QString> fields; // names of the parts, kept as text
    std::vector<bool> descending;
    bool primary = false;
    bool unique = false;
    bool opt = false;
    bool caseSensitive = false;
};

struct OldMemo {
    QString name;
    int size = 0;
};

struct OldLayout {
    QString name;  // "AUTV13"
    QString table; // the dictionary table it is a layout of ("Authority")
    // The table's own name in the data file when no dictionary table of
    // today holds it ("Person", "ApptRecur"); empty: the dictionary table's.
    QString stored;
    int statedBytes = 0;
    std::vector<OldField> fields;
    std::vector<OldGroup> groups;
    std::vector<int> blocks; // uninterpreted bytes of the record, not stored
    std::vector<OldMemo> memos;
    std::vector<OldKey> keys;
};

// Every layout of the catalogue.
const std::vector<OldLayout>& oldLayouts();
// The layout of that name (case ignored), or null.
const OldLayout* oldLayout(const QString& name);

// Bytes of a field in the old record: BYTE 1, SHORT 2, LONG 4, STRING(n) n,
// DECIMAL(d,p) d/2+1.
int fieldBytes(const OldField& f);
// The record's size: its fields and blocks (memos are stored apart).
int recordBytes(const OldLayout& l);
// The size of a group's fields.
int groupFieldBytes(const OldLayout& l, const OldGroup& g);

// A table as the schema writes it: its stored name, columns and keys.
struct TableShape {
    QString stored;
    std::vector<TableDef::Column> columns;
    std::vector<TableDef::Key> keys;
};

// The shape of a dictionary table at its current layout.
TableShape currentShape(const TableDef& table);
// The shape of the old layout, stored under its table's stored name (or `stored`).
TableShape oldShape(const OldLayout& layout, const QString& stored = {});
// The dictionary table an old layout belongs to.
const TableDef* tableOfLayout(const OldLayout& layout);

} // namespace zarn
