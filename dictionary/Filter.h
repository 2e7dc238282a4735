#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "dictionary/FieldValue.h"
#include "platform/Status.h"

namespace zarn {

class TableDef;

// A condition on the records of one table: And/Or/Not over comparisons of a
// declared field with typed values. It is rendered to SQL with `?` parameters
// and double-quoted identifiers taken from the declaration, so nothing a user
// typed ever becomes SQL text. Text comparisons ignore case as the keys do;
// begins and contains match %, _ and \ as themselves.
//
//     Filter f = Filter::eq("Active", 1) && Filter::contains("ShortName", typed);
//     std::vector<Matter> rows;
//     if (Status s = ctx.file<Matter>().read(rows, Matter::ShortnameKey, {}, f); !s) ...
//
// An empty Filter matches every record.
class Filter {
public:
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Begins, Contains, Between, In, IsBlank };

    Filter() = default;

    static Filter compare(const QString& field, Op op, FieldValue value);
    static Filter eq(const QString& field, FieldValue v) { return compare(field, Op::Eq, std::move(v)); }
    static Filter ne(const QString& field, FieldValue v) { return compare(field, Op::Ne, std::move(v)); }
    static Filter lt(const QString& field, FieldValue v) { return compare(field, Op::Lt, std::move(v)); }
    static Filter le(const QString& field, FieldValue v) { return compare(field, Op::Le, std::move(v)); }
    static Filter gt(const QString& field, FieldValue v) { return compare(field, Op::Gt, std::move(v)); }
    static Filter ge(const QString& field, FieldValue v) { return compare(field, Op::Ge, std::move(v)); }
    static Filter begins(const QString& field, const QString& text);
    static Filter contains(const QString& field, const QString& text);
    static Filter between(const QString& field, FieldValue low, FieldValue high);
    static Filter in(const QString& field, std::vector<FieldValue> values);
    static Filter isBlank(const QString& field);

    friend Filter operator&&(Filter a, Filter b);
    friend Filter operator||(Filter a, Filter b);
    friend Filter operator!(Filter a);

    bool isEmpty() const { return !m_node; }

    // The same condition, never used to choose a key: for a value most
    // records share (unbilled work's InvoiceCode 0), which statistics
    // averaged over every value call rare.
    Filter unkeyed() const;

    // Whether no record passing the filter has a blank `column` of `table`,
    // so an optional key's condition on that column holds for all of them.
    bool excludesBlank(const TableDef& table, int column) const;

    // The one value every record passing the filter has in `column` of
    // `table`: an equality joined to the rest by AND alone and not kept out
    // of the keys. None where OR, NOT or another comparison leaves it open.
    std::optional<FieldValue> heldValue(const TableDef& table, int column) const;

    // The SQL condition for `table` and its parameters in order. Invalid when
    // the filter names a field the table does not declare or gives a value the
    // field cannot hold (text for a number).
    struct Sql {
        QString where; // empty for an empty filter
        std::vector<FieldValue> params;
        std::vector<int> columns; // the column each parameter is bound for
    };
    Status render(const TableDef& table, Sql& out) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_node;
};

} // namespace zarn
