/*
 * Builds an immutable tree of conditions and turns it into a SQL WHERE clause with bound
 * parameters for one declared table. The static factories make Compare leaves, and the operators
 * join them into And, Or and Not nodes that share subtrees through shared_ptr. An empty Filter,
 * with no node, stands for "every record". render walks the tree depth first and appends each
 * parameter and its column in the same left-to-right order as the ? marks it writes. excludesBlank
 * and heldValue walk the same tree without SQL to find what every passing record must satisfy on
 * one column, and unkeyed copies the tree with index use turned off.
 */
#include "dictionary/Filter.h"

#include "dictionary/Connection.h"
#include "dictionary/FileErrors.h"
#include "dictionary/TableDecl.h"

namespace zarn {

// One node of the tree. A Compare leaf uses field, op and values; And and Or use both children a
// and b; Not uses only a. A Compare with an empty field matches nothing.
struct Filter::Node {
    enum class Kind { Compare, And, Or, Not };
    Kind kind = Kind::Compare;
    QString field;
    Op op = Op::Eq;
    std::vector<FieldValue> values;
    bool unkeyed = false; // rendered with a unary "+", which no index serves
    std::shared_ptr<const Node> a, b;
};

namespace {

// The user's text as a LIKE pattern that matches it literally.
QString likeEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

// Whether a value can be compared with a column of this kind. Text columns take only text, Blob
// only bytes, and Real takes real or integer; every other kind takes integer or decimal. Begins
// and Contains skip this check and test for text themselves.
bool fits(const TableDef::Column& c, const FieldValue& v)
{
    if (isText(c.kind))
        return v.isText();
    if (c.kind == FieldKind::Blob)
        return v.isBytes();
    if (c.kind == FieldKind::Real)
        return v.isReal() || v.isInteger();
    return v.isInteger() || v.isDecimal();
}

// Writes the SQL for one node into sqlText and appends its parameters to out. A failing child
// stops the walk at once and leaves out partly filled, which render then clears.
Status renderNode(const Filter::Node& n, const TableDef& t, Filter::Sql& out, QString& sqlText)
{
    using Kind = Filter::Node::Kind;
    using Op = Filter::Op;
    switch (n.kind) {
    case Kind::And:
    case Kind::Or: {
        // The left child is rendered before the right, so the parameters pushed follow the order
        // of the ? marks in the combined text.
        QString a, b;
        if (Status s = renderNode(*n.a, t, out, a); !s)
            return s;
        if (Status s = renderNode(*n.b, t, out, b); !s)
            return s;
        sqlText =
            QStringLiteral("(%1 %2 %3)").arg(a, n.kind == Kind::And ? QStringLiteral("AND") : QStringLiteral("OR"), b);
        return Status::ok();
    }
    case Kind::Not: {
        QString a;
        if (Status s = renderNode(*n.a, t, out, a); !s)
            return s;
        sqlText = QStringLiteral("(NOT %1)").arg(a);
        return Status::ok();
    }
    case Kind::Compare: break;
    }
    if (n.field.isEmpty()) { // the negation of an empty filter: nothing passes
        sqlText = QStringLiteral("0");
        return Status::ok();
    }

    const int col = t.columnIndex(n.field);
    if (col < 0)
        return FileErrors::unknownName(t.label(), QStringLiteral("field %1").arg(n.field));
    const TableDef::Column& c = t.columns()[col];
    const bool text = isText(c.kind);
    // Begins and Contains are left to their own text check further down.
    for (const FieldValue& v : n.values)
        if (n.op != Op::Begins && n.op != Op::Contains && !fits(c, v))
            return FileErrors::wrongValue(t.fieldMessageName(col), v.toDisplay());
    const QString term = QString::fromUtf8(sql::quoted(c.name));
    // Text compares as the keys do, without regard to case.
    const QString operand = n.unkeyed ? QLatin1Char('+') + term : term;
    const QString lhs = text ? operand + QStringLiteral(" COLLATE ZARN_NOCASE") : operand;
    // Each parameter bound to a column records that column's index, one entry each in params and
    // columns, so the two vectors stay the same length.
    auto param = [&](const FieldValue& v) {
        out.params.push_back(v);
        out.columns.push_back(col);
    };

    static const char* const kOps[] = {"=", "<>", "<", "<=", ">", ">="};
    switch (n.op) {
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
        // Eq to Ge are the first six enumerators, so int(op) picks the matching symbol. For
        // example, Le is 3 and gives "<=", rendering "\"Amount\"<=?".
        sqlText = lhs + QLatin1String(kOps[int(n.op)]) + QLatin1Char('?');
        param(n.values.front());
        return Status::ok();
    case Op::Begins:
    case Op::Contains: {
        if (!text || !n.values.front().isText())
            return FileErrors::wrongValue(t.fieldMessageName(col), n.values.front().toDisplay());
        // The user's text is case folded and escaped, and zarn_fold folds the column, so both
        // sides compare folded. For example, begins("ShortName", "Sm_") binds sm\_% as its
        // pattern.
        const QString folded = likeEscaped(n.values.front().text().toCaseFolded());
        sqlText = QStringLiteral("zarn_fold(%1) LIKE ? ESCAPE '\\'").arg(term);
        const QString pattern = n.op == Op::Begins ? QString(folded + QLatin1Char('%'))
                                                   : QString(QLatin1Char('%') + folded + QLatin1Char('%'));
        out.params.emplace_back(pattern);
        // -1 marks a parameter that is a pattern rather than a value of the column.
        out.columns.push_back(-1);
        return Status::ok();
    }
    case Op::Between:
        // %1 appears twice, so lhs is written on both sides. The low bound is bound first and the
        // high bound second, matching the two param calls.
        sqlText = QStringLiteral("(%1>=? AND %1<=?)").arg(lhs);
        param(n.values[0]);
        param(n.values[1]);
        return Status::ok();
    case Op::In: {
        // An In with no values matches nothing and is rendered as the constant 0.
        if (n.values.empty()) {
            sqlText = QStringLiteral("0");
            return Status::ok();
        }
        QStringList marks;
        for (const FieldValue& v : n.values) {
            marks << QStringLiteral("?");
            param(v);
        }
        sqlText = QStringLiteral("%1 IN (%2)").arg(lhs, marks.join(QLatin1Char(',')));
        return Status::ok();
    }
    // There is no parameter here, and the plain term is used without collation or unary plus. The
    // blank of each kind is written as a literal: an empty string, an empty blob or zero.
    case Op::IsBlank:
        sqlText = term
                  + (text                        ? QStringLiteral("=''")
                     : c.kind == FieldKind::Blob ? QStringLiteral("=x''")
                                                 : QStringLiteral("=0"));
        return Status::ok();
    }
    return Status::ok();
}

// Makes a deep copy with every node marked unkeyed, so the original tree, and any filter sharing
// it, is left as it was. Null children end the recursion.
std::shared_ptr<const Filter::Node> unkeyedCopy(const std::shared_ptr<const Filter::Node>& n)
{
    if (!n)
        return n;
    auto copy = std::make_shared<Filter::Node>(*n);
    copy->unkeyed = true;
    copy->a = unkeyedCopy(n->a);
    copy->b = unkeyedCopy(n->b);
    return copy;
}

// The sign of a value against its column's blank: -1 below, 0 blank, 1 above.
int againstBlank(const FieldValue& v)
{
    if (v.isText())
        return v.text().isEmpty() ? 0 : 1;
    if (v.isBytes())
        return v.bytes().isEmpty() ? 0 : 1;
    if (v.isInteger())
        return v.integer() < 0 ? -1 : v.integer() > 0 ? 1 : 0;
    if (v.isDecimal())
        return v.decimal().sign();
    if (v.isReal())
        return v.real() < 0 ? -1 : v.real() > 0 ? 1 : 0;
    return 0;
}

// A conservative test that is true only when the node provably rejects a blank value in column.
// And holds if either side rejects blank, Or only if both sides do, and Not always gives false.
// For example, in gt("Amount", 0) the value 0 is blank (sign 0) and Gt needs a sign of 0 or more,
// so the result is true: a blank 0 is not above 0.
bool nodeExcludesBlank(const Filter::Node& n, const TableDef& t, int column)
{
    using Kind = Filter::Node::Kind;
    using Op = Filter::Op;
    switch (n.kind) {
    case Kind::And: return nodeExcludesBlank(*n.a, t, column) || nodeExcludesBlank(*n.b, t, column);
    case Kind::Or: return nodeExcludesBlank(*n.a, t, column) && nodeExcludesBlank(*n.b, t, column);
    case Kind::Not: return false;
    case Kind::Compare: break;
    }
    if (n.field.isEmpty())
        return true; // passes nothing
    if (t.columnIndex(n.field) != column)
        return false;
    switch (n.op) {
    case Op::Eq: return againstBlank(n.values.front()) != 0;
    case Op::Ne: return againstBlank(n.values.front()) == 0;
    case Op::Gt: return againstBlank(n.values.front()) >= 0;
    case Op::Ge: return againstBlank(n.values.front()) > 0;
    // Lt, and Between's upper bound, count only non-text values; a text bound gives false here.
    case Op::Lt: return againstBlank(n.values.front()) <= 0 && !n.values.front().isText();
    case Op::Le: return againstBlank(n.values.front()) < 0;
    case Op::Between: return againstBlank(n.values[0]) > 0 || (againstBlank(n.values[1]) < 0 && !n.values[1].isText());
    // In rejects blank unless one of its values is itself blank.
    case Op::In:
        for (const FieldValue& v : n.values)
            if (againstBlank(v) == 0)
                return false;
        return true;
    case Op::Begins:
    case Op::Contains: return againstBlank(n.values.front()) != 0;
    case Op::IsBlank: return false;
    }
    return false;
}

// Returns the value of an Eq on column that can be reached through And nodes alone. The left side
// is searched first, so with two such equalities the left one wins. Unkeyed equalities are not
// counted.
const FieldValue* nodeHeldValue(const Filter::Node& n, const TableDef& t, int column)
{
    using Kind = Filter::Node::Kind;
    switch (n.kind) {
    case Kind::And:
        if (const FieldValue* v = nodeHeldValue(*n.a, t, column))
            return v;
        return nodeHeldValue(*n.b, t, column);
    case Kind::Or:
    case Kind::Not: return nullptr;
    case Kind::Compare: break;
    }
    if (n.unkeyed || n.op != Filter::Op::Eq || n.field.isEmpty() || t.columnIndex(n.field) != column)
        return nullptr;
    return &n.values.front();
}

} // namespace

std::optional<FieldValue> Filter::heldValue(const TableDef& table, int column) const
{
    if (!m_node)
        return std::nullopt;
    // The value is copied out because the pointer points into the node tree.
    if (const FieldValue* v = nodeHeldValue(*m_node, table, column))
        return *v;
    return std::nullopt;
}

Filter Filter::unkeyed() const
{
    Filter f;
    f.m_node = unkeyedCopy(m_node);
    return f;
}

bool Filter::excludesBlank(const TableDef& table, int column) const
{
    // An empty filter passes blank records too, so it gives false.
    return m_node && nodeExcludesBlank(*m_node, table, column);
}

Filter Filter::compare(const QString& field, Op op, FieldValue value)
{
    auto n = std::make_shared<Node>();
    n->field = field;
    n->op = op;
    n->values = {std::move(value)};
    Filter f;
    f.m_node = std::move(n);
    return f;
}

Filter Filter::begins(const QString& field, const QString& text)
{
    return compare(field, Op::Begins, text);
}

Filter Filter::contains(const QString& field, const QString& text)
{
    return compare(field, Op::Contains, text);
}

Filter Filter::between(const QString& field, FieldValue low, FieldValue high)
{
    auto n = std::make_shared<Node>();
    n->field = field;
    n->op = Op::Between;
    n->values = {std::move(low), std::move(high)};
    Filter f;
    f.m_node = std::move(n);
    return f;
}

Filter Filter::in(const QString& field, std::vector<FieldValue> values)
{
    auto n = std::make_shared<Node>();
    n->field = field;
    n->op = Op::In;
    n->values = std::move(values);
    Filter f;
    f.m_node = std::move(n);
    return f;
}

Filter Filter::isBlank(const QString& field)
{
    auto n = std::make_shared<Node>();
    n->field = field;
    n->op = Op::IsBlank;
    Filter f;
    f.m_node = std::move(n);
    return f;
}

// An empty side matches everything, so an And with it is just the other side unchanged.
Filter operator&&(Filter a, Filter b)
{
    if (!a.m_node)
        return b;
    if (!b.m_node)
        return a;
    auto n = std::make_shared<Filter::Node>();
    n->kind = Filter::Node::Kind::And;
    n->a = std::move(a.m_node);
    n->b = std::move(b.m_node);
    Filter f;
    f.m_node = std::move(n);
    return f;
}

Filter operator||(Filter a, Filter b)
{
    // An empty filter matches everything, and so does anything or'ed with it.
    if (!a.m_node || !b.m_node)
        return Filter();
    auto n = std::make_shared<Filter::Node>();
    n->kind = Filter::Node::Kind::Or;
    n->a = std::move(a.m_node);
    n->b = std::move(b.m_node);
    Filter f;
    f.m_node = std::move(n);
    return f;
}

Filter operator!(Filter a)
{
    auto n = std::make_shared<Filter::Node>();
    // The negation of an empty filter is a Compare with an empty field. renderNode writes it as 0,
    // and nodeExcludesBlank treats it as passing nothing.
    if (!a.m_node) {
        // Nothing passes the negation of "everything".
        n->kind = Filter::Node::Kind::Compare;
        n->op = Filter::Op::In;
        n->field = QString();
    } else {
        n->kind = Filter::Node::Kind::Not;
        n->a = std::move(a.m_node);
    }
    Filter f;
    f.m_node = std::move(n);
    return f;
}

Status Filter::render(const TableDef& table, Sql& out) const
{
    // out is reset first and again on failure, so a failed render leaves an empty Sql rather than
    // a partial one. An empty filter succeeds with an empty where.
    out = Sql{};
    if (!m_node)
        return Status::ok();
    QString text;
    if (Status s = renderNode(*m_node, table, out, text); !s) {
        out = Sql{};
        return s;
    }
    out.where = text;
    return Status::ok();
}

} // namespace zarn
