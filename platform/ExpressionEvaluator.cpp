/*
 * Evaluates formulas. A recursive-descent parser turns the text into a tree of Nodes, with one
 * method per precedence level: OR (loosest), AND, comparisons, &, + and -, then *, / and %, then
 * prefix operators and primaries. Names and calls are resolved against the evaluator's bindings
 * while parsing, without regard to case, and each node keeps a pointer to its binding entry. Any
 * mistake throws ParseError, which evaluate catches and returns as the error text. Only a tree
 * that parsed whole is walked by eval, whose ExpressionValue, text or an exact number, is returned
 * as text.
 */
#include "platform/ExpressionEvaluator.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

// --- values -------------------------------------------------------------

ExpressionValue ExpressionValue::text(QString value)
{
    ExpressionValue v;
    v.m_kind = Kind::Text;
    v.m_text = std::move(value);
    return v;
}

ExpressionValue ExpressionValue::number(const Decimal::Exact& value)
{
    ExpressionValue v;
    v.m_kind = Kind::Number;
    v.m_number = value;
    return v;
}

namespace {

QString shortestForm(const Decimal::Exact& value)
{
    // Rounds to six places, then drops trailing zeros and a bare point: 2.500000 becomes "2.5" and
    // 3.000000 becomes "3". An invalid number shows as Decimal's "####".
    QString s = value.rounded(Decimal::kMaxScale).toText();
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s == u"-0" ? QStringLiteral("0") : s;
}

QString clipped(const QString& s)
{
    // Only trailing blanks are removed; leading blanks stay.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

int64_t wholeOf(const ExpressionValue& v)
{
    // Rounds half away from zero to a whole number; a value too large for 64 bits counts as 0.
    const Decimal d = v.toNumber().rounded(0);
    return d.isValid() ? d.units() : 0;
}

} // namespace

QString ExpressionValue::toText() const
{
    return m_kind == Kind::Text ? m_text : shortestForm(m_number);
}

Decimal::Exact ExpressionValue::toNumber() const
{
    if (m_kind == Kind::Number)
        return m_number;
    // Text is trimmed and may start with one "+". Anything Decimal::fromText refuses, such as
    // "1,000" or "abc", becomes 0 rather than an error.
    QString t = m_text.trimmed();
    if (t.startsWith(u'+'))
        t.remove(0, 1);
    if (const auto d = Decimal::fromText(t))
        return *d;
    return 0;
}

bool ExpressionValue::isTrue() const
{
    // Text is true when it has any non-blank character, so the text "0" is true while the number 0
    // is false.
    return m_kind == Kind::Number ? m_number.sign() != 0 : !m_text.trimmed().isEmpty();
}

// --- parsing ------------------------------------------------------------

namespace {

enum class Builtin { None, Clip, Sub, Upper, Lower, Format, Choose, Today, Int, Round };

struct BuiltinInfo {
    const char16_t* name;
    Builtin id;
    int minArgs;
    int maxArgs; // -1: any number from minArgs
};

// Names are in upper case because lookups use the upper-cased name. name() checks builtins first,
// so a builtin hides a bound function of the same name.
constexpr BuiltinInfo kBuiltins[] = {
    {u"CLIP", Builtin::Clip, 1, 1},   {u"SUB", Builtin::Sub, 3, 3},       {u"UPPER", Builtin::Upper, 1, 1},
    {u"LOWER", Builtin::Lower, 1, 1}, {u"FORMAT", Builtin::Format, 2, 2}, {u"CHOOSE", Builtin::Choose, 2, -1},
    {u"TODAY", Builtin::Today, 0, 0}, {u"INT", Builtin::Int, 1, 1},       {u"ROUND", Builtin::Round, 2, 2},
};

const BuiltinInfo* findBuiltin(const QString& upperName)
{
    for (const BuiltinInfo& b : kBuiltins)
        if (upperName == QStringView(b.name))
            return &b;
    return nullptr;
}

enum class Op {
    Literal,
    Name,
    Builtin,
    Bound,
    Negate,
    Not,
    Multiply,
    Divide,
    Modulo,
    Add,
    Subtract,
    Concat,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    And,
    Or,
};

struct Node {
    Op op = Op::Literal;
    ExpressionValue literal;
    Builtin builtin = Builtin::None;
    // Points at the Binding entry found while parsing; used only by Name and Bound nodes.
    const void* binding = nullptr;
    std::vector<std::unique_ptr<Node>> args;
    int depth = 1; // levels of nodes from this one down

    // Comparisons and logical operators: what CHOOSE reads as true or false.
    bool isLogical() const { return op == Op::Not || (op >= Op::Equal && op <= Op::Or); }
};

using NodePtr = std::unique_ptr<Node>;

struct ParseError {
    QString text;
};

// Limits the parser's own recursion through unary(), which each parenthesis and each prefix
// operator passes through.
constexpr int kMaxDepth = 100;
// Evaluating and freeing a tree recurse through it, and a chain of operators
// ("1+1+1...") is as deep as it is long.
constexpr int kMaxTreeDepth = 400;

} // namespace

class ExpressionParser {
public:
    // Keeps a reference to the formula, so the parser must not outlive it.
    ExpressionParser(const ExpressionEvaluator& ev, const QString& formula) : m_ev(ev), m_s(formula) {}

    NodePtr parse()
    {
        NodePtr n = orExpr();
        skipBlanks();
        // Text left after a complete expression is an error, as in the second operand of "1 2".
        if (m_pos < m_s.size())
            fail(QStringLiteral("Unexpected \"%1\" at position %2").arg(m_s.at(m_pos)).arg(m_pos + 1));
        return n;
    }

    ExpressionValue eval(const Node& n) const;

private:
    using Binding = ExpressionEvaluator::Binding;

    [[noreturn]] static void fail(const QString& text) { throw ParseError{text}; }

    void skipBlanks()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
    }

    // True when the next characters are `symbol` (after blanks); consumes them.
    bool take(QStringView symbol)
    {
        skipBlanks();
        // No word boundary is checked here, so take() suits symbols; keywords go through
        // takeWord().
        if (QStringView(m_s).mid(m_pos).startsWith(symbol)) {
            m_pos += symbol.size();
            return true;
        }
        return false;
    }

    static bool nameStart(QChar c) { return c.isLetter() || c == u'_'; }
    // ":" may appear inside a name but cannot start one.
    static bool nameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u':'; }

    // A keyword (AND, OR, NOT) as a whole word.
    bool takeWord(QStringView word)
    {
        skipBlanks();
        const qsizetype end = m_pos + word.size();
        if (end > m_s.size() || QStringView(m_s).mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // A keyword followed by a name character is part of a longer name: "ORDER" is not OR, and
        // "NOTE" reaches primary() as a name.
        if (end < m_s.size() && nameChar(m_s.at(end)))
            return false;
        m_pos = end;
        return true;
    }

    struct Depth {
        explicit Depth(int& d) : m_d(d)
        {
            // Each live guard counts one level of nesting; going past kMaxDepth stops the parse
            // with an error.
            if (++m_d > kMaxDepth)
                fail(QStringLiteral("The formula is nested too deeply"));
        }
        ~Depth() { --m_d; }
        int& m_d;
    };

    static NodePtr binary(Op op, NodePtr a, NodePtr b)
    {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return bounded(std::move(n));
    }

    static NodePtr bounded(NodePtr n)
    {
        // A node is one level deeper than its deepest argument. Left-associative chains grow this
        // depth without deep parser recursion, so "1+1+...+1" with 400 operators reaches depth 401
        // and is refused here.
        for (const NodePtr& a : n->args)
            n->depth = std::max(n->depth, a->depth + 1);
        if (n->depth > kMaxTreeDepth)
            fail(QStringLiteral("The formula is nested too deeply"));
        return n;
    }

    NodePtr orExpr()
    {
        NodePtr n = andExpr();
        while (takeWord(u"OR"))
            n = binary(Op::Or, std::move(n), andExpr());
        return n;
    }

    NodePtr andExpr()
    {
        NodePtr n = comparison();
        while (takeWord(u"AND"))
            n = binary(Op::And, std::move(n), comparison());
        return n;
    }

    NodePtr comparison()
    {
        NodePtr n = concat();
        for (;;) {
            Op op;
            // Two-character operators are tried before their one-character prefixes, so "<=" is
            // not read as "<" and then "=", and "=>" is not read as "=" and then ">".
            if (take(u"<>") || take(u"~="))
                op = Op::NotEqual;
            else if (take(u"<=") || take(u"=<"))
                op = Op::LessEqual;
            else if (take(u">=") || take(u"=>"))
                op = Op::GreaterEqual;
            else if (take(u"="))
                op = Op::Equal;
            else if (take(u"<"))
                op = Op::Less;
            else if (take(u">"))
                op = Op::Greater;
            else
                return n;
            // Comparisons chain left to right: in 1 < 2 < 3, the truth value 1 of 1 < 2 is
            // compared with 3.
            n = binary(op, std::move(n), concat());
        }
    }

    NodePtr concat()
    {
        NodePtr n = additive();
        while (take(u"&"))
            n = binary(Op::Concat, std::move(n), additive());
        return n;
    }

    NodePtr additive()
    {
        NodePtr n = multiplicative();
        for (;;) {
            if (take(u"+"))
                n = binary(Op::Add, std::move(n), multiplicative());
            else if (take(u"-"))
                n = binary(Op::Subtract, std::move(n), multiplicative());
            else
                return n;
        }
    }

    NodePtr multiplicative()
    {
        NodePtr n = unary();
        for (;;) {
            if (take(u"*"))
                n = binary(Op::Multiply, std::move(n), unary());
            else if (take(u"/"))
                n = binary(Op::Divide, std::move(n), unary());
            else if (take(u"%"))
                n = binary(Op::Modulo, std::move(n), unary());
            else
                return n;
        }
    }

    NodePtr unary()
    {
        Depth guard(m_depth);
        Op op;
        if (take(u"-"))
            op = Op::Negate;
        else if (take(u"+"))
            return unary();
        else if (takeWord(u"NOT") || take(u"~"))
            op = Op::Not;
        else
            return primary();
        auto n = std::make_unique<Node>();
        n->op = op;
        // The operand is itself parsed by unary(), so prefixes stack, as in NOT -x.
        n->args.push_back(unary());
        return bounded(std::move(n));
    }

    NodePtr primary()
    {
        skipBlanks();
        if (m_pos >= m_s.size())
            fail(QStringLiteral("The formula ends where a value is expected"));
        const QChar c = m_s.at(m_pos);
        if (c == u'(') {
            ++m_pos;
            // Parentheses make no node; the inner expression is returned as it is.
            NodePtr n = orExpr();
            if (!take(u")"))
                fail(QStringLiteral("Missing \")\" at position %1").arg(m_pos + 1));
            return n;
        }
        if (c == u'\'')
            return literal(ExpressionValue::text(quoted()));
        if (c == u'@')
            return literal(ExpressionValue::text(picture()));
        // A leading point also starts a number; number() adds the missing zero.
        if (c.isDigit() || c == u'.')
            return literal(number());
        if (nameStart(c))
            return name();
        fail(QStringLiteral("Unexpected \"%1\" at position %2").arg(c).arg(m_pos + 1));
    }

    static NodePtr literal(ExpressionValue v)
    {
        auto n = std::make_unique<Node>();
        n->literal = std::move(v);
        return n;
    }

    QString quoted()
    {
        const qsizetype start = m_pos++;
        QString out;
        while (m_pos < m_s.size()) {
            const QChar c = m_s.at(m_pos++);
            if (c != u'\'') {
                out += c;
            } else if (m_pos < m_s.size() && m_s.at(m_pos) == u'\'') {
                out += c;
                ++m_pos;
            } else {
                return out;
            }
        }
        fail(QStringLiteral("The text starting at position %1 has no closing quote").arg(start + 1));
    }

    // A picture runs to a blank, a "," or the ")" of the call; "(...)" and
    // "~...~" inside it belong to it (@n$(12.2), @n~AUD~12.2).
    QString picture()
    {
        const qsizetype start = m_pos++;
        int parens = 0;
        while (m_pos < m_s.size()) {
            const QChar c = m_s.at(m_pos);
            if (c == u'~') {
                const qsizetype close = m_s.indexOf(u'~', m_pos + 1);
                // A tilde with no closing partner runs the picture to the end of the formula.
                m_pos = close < 0 ? m_s.size() : close + 1;
                continue;
            }
            if (c.isSpace() || c == u',' || (c == u')' && parens == 0))
                break;
            if (c == u'(')
                ++parens;
            else if (c == u')')
                --parens;
            ++m_pos;
        }
        // A lone "@" is too short to be a picture.
        if (m_pos - start < 2)
            fail(QStringLiteral("A picture is missing at position %1").arg(start + 1));
        return m_s.mid(start, m_pos - start);
    }

    ExpressionValue number()
    {
        const qsizetype start = m_pos;
        // Digits and points are taken greedily and left to fromText, so "1.2.3" is refused as one
        // token. fromText also refuses non-ASCII digits that isDigit let through.
        while (m_pos < m_s.size() && (m_s.at(m_pos).isDigit() || m_s.at(m_pos) == u'.'))
            ++m_pos;
        QString digits = m_s.mid(start, m_pos - start);
        if (digits.startsWith(u'.'))
            digits.prepend(u'0');
        const auto d = Decimal::fromText(digits);
        if (!d)
            fail(QStringLiteral("\"%1\" is not a number").arg(m_s.mid(start, m_pos - start)));
        return ExpressionValue::number(*d);
    }

    NodePtr name()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_s.size() && nameChar(m_s.at(m_pos)))
            ++m_pos;
        const QString written = m_s.mid(start, m_pos - start);
        const QString key = written.toUpper();
        auto n = std::make_unique<Node>();
        // take() skips blanks, so "SUB (x, 1, 2)" is still a call.
        if (take(u"(")) {
            std::vector<NodePtr> args;
            if (!take(u")")) {
                do
                    args.push_back(orExpr());
                while (take(u","));
                if (!take(u")"))
                    fail(QStringLiteral("Missing \")\" at position %1").arg(m_pos + 1));
            }
            const int count = int(args.size());
            if (const BuiltinInfo* b = findBuiltin(key)) {
                if (count < b->minArgs || (b->maxArgs >= 0 && count > b->maxArgs))
                    fail(argumentCount(written, b->minArgs, b->maxArgs));
                n->op = Op::Builtin;
                n->builtin = b->id;
            } else {
                const auto it = m_ev.m_names.constFind(key);
                // A name bound as a value has arity -1 and cannot be called.
                if (it == m_ev.m_names.cend() || it->arity < 0)
                    fail(QStringLiteral("Unknown function \"%1\"").arg(written));
                if (count != it->arity)
                    fail(argumentCount(written, it->arity, it->arity));
                n->op = Op::Bound;
                // eval dereferences this pointer into the bindings later; evaluate parses and
                // evaluates within one call.
                n->binding = &*it;
            }
            n->args = std::move(args);
            return bounded(std::move(n));
        }
        const auto it = m_ev.m_names.constFind(key);
        if (it == m_ev.m_names.cend())
            fail(QStringLiteral("Unknown name \"%1\"").arg(written));
        // A bound function named without parentheses is an error, even when it takes no arguments.
        if (it->arity >= 0)
            fail(QStringLiteral("\"%1\" is a function and needs its arguments").arg(written));
        n->op = Op::Name;
        n->binding = &*it;
        return n;
    }

    static QString argumentCount(const QString& name, int min, int max)
    {
        if (min == max)
            return QStringLiteral("%1 takes %2 argument(s)").arg(name).arg(min);
        return QStringLiteral("%1 takes at least %2 arguments").arg(name).arg(min);
    }

    const ExpressionEvaluator& m_ev;
    const QString& m_s;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

// --- evaluation -----------------------------------------------------------

namespace {

int compareValues(const ExpressionValue& a, const ExpressionValue& b)
{
    // Text is compared as text only with other text: case-sensitively, with trailing blanks
    // ignored, so 'ab ' = 'ab'. If either side is a number, both become numbers, so 'abc' = 0 is
    // true because unreadable text reads as 0.
    if (!a.isNumber() && !b.isNumber()) {
        const int c = QString::compare(clipped(a.toText()), clipped(b.toText()), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return (a.toNumber() - b.toNumber()).sign();
}

ExpressionValue truth(bool b)
{
    // Truth values are the numbers 1 and 0.
    return ExpressionValue::number(b ? 1 : 0);
}

QString formatByPicture(const ExpressionValue& v, const QString& pictureText)
{
    const Picture picture(pictureText);
    if (!v.isNumber())
        return picture.format(v.toText());
    // A number is rounded to the picture's own places for a number picture and kept to six places
    // for a date, time or pattern picture. Any other picture kind gets the number's shortest text.
    switch (picture.kind()) {
    case Picture::Kind::Number: return picture.format(v.toNumber().rounded(picture.places()));
    case Picture::Kind::Date:
    case Picture::Kind::Time:
    case Picture::Kind::Pattern: return picture.format(v.toNumber().rounded(Decimal::kMaxScale));
    default: return picture.format(v.toText());
    }
}

// The whole part, toward zero.
Decimal::Exact truncated(const Decimal::Exact& value)
{
    // Cut the exact value: rounding it first made 1.999999/2 whole.
    return value.truncated(0);
}

QString substring(const QString& s, int64_t start, int64_t length)
{
    // Start counts from 1, and a negative start counts from the end: SUB('hello', -3, 2) starts at
    // -3 + 6 = 3 and gives "ll".
    if (start < 0)
        start += s.size() + 1; // counted from the end
    // A start before the first character uses up length: SUB('hello', 0, 3) becomes start 1,
    // length 2, giving "he".
    if (start < 1) {
        length -= 1 - start;
        start = 1;
    }
    // A length of zero or less, or a start past the end, gives empty text.
    if (length <= 0 || start > s.size())
        return {};
    return s.mid(qsizetype(start - 1), qsizetype(length));
}

} // namespace

ExpressionValue ExpressionParser::eval(const Node& n) const
{
    // Arguments are evaluated only when a case asks for them, so each case decides which subtrees
    // run and in what order.
    const auto arg = [&](std::size_t i) { return eval(*n.args[i]); };
    const auto num = [&](std::size_t i) { return arg(i).toNumber(); };
    switch (n.op) {
    case Op::Literal: return n.literal;
    // The getter runs at each evaluation, so the value is read when the formula is evaluated, not
    // when the name was bound.
    case Op::Name: return static_cast<const Binding*>(n.binding)->getter();
    case Op::Bound: {
        QStringList texts;
        // A bound function gets all its arguments as text and answers text.
        for (std::size_t i = 0; i < n.args.size(); ++i)
            texts << arg(i).toText();
        return ExpressionValue::text(static_cast<const Binding*>(n.binding)->function(texts));
    }
    case Op::Negate: return ExpressionValue::number(-num(0));
    case Op::Not: return truth(!arg(0).isTrue());
    case Op::Multiply: return ExpressionValue::number(num(0) * num(1));
    case Op::Divide: return ExpressionValue::number(num(0) / num(1));
    case Op::Modulo: {
        const Decimal::Exact a = num(0);
        const Decimal::Exact b = num(1);
        // Modulo by zero gives 0, as division by zero does.
        if (b.sign() == 0)
            return ExpressionValue::number(0);
        // The remainder keeps the sign of the dividend: -7 % 3 is -7 - (-2 * 3) = -1.
        return ExpressionValue::number(a - truncated(a / b) * b);
    }
    case Op::Add: return ExpressionValue::number(num(0) + num(1));
    case Op::Subtract: return ExpressionValue::number(num(0) - num(1));
    case Op::Concat: return ExpressionValue::text(arg(0).toText() + arg(1).toText());
    case Op::Equal: return truth(compareValues(arg(0), arg(1)) == 0);
    case Op::NotEqual: return truth(compareValues(arg(0), arg(1)) != 0);
    case Op::Less: return truth(compareValues(arg(0), arg(1)) < 0);
    case Op::Greater: return truth(compareValues(arg(0), arg(1)) > 0);
    case Op::LessEqual: return truth(compareValues(arg(0), arg(1)) <= 0);
    case Op::GreaterEqual: return truth(compareValues(arg(0), arg(1)) >= 0);
    // C++ && and || skip the right operand once the left one decides, so the getters and bound
    // functions on the right do not run.
    case Op::And: return truth(arg(0).isTrue() && arg(1).isTrue());
    case Op::Or: return truth(arg(0).isTrue() || arg(1).isTrue());
    case Op::Builtin: break;
    }

    switch (n.builtin) {
    case Builtin::Clip: return ExpressionValue::text(clipped(arg(0).toText()));
    case Builtin::Sub: return ExpressionValue::text(substring(arg(0).toText(), wholeOf(arg(1)), wholeOf(arg(2))));
    case Builtin::Upper: return ExpressionValue::text(arg(0).toText().toUpper());
    case Builtin::Lower: return ExpressionValue::text(arg(0).toText().toLower());
    case Builtin::Format: return ExpressionValue::text(formatByPicture(arg(0), arg(1).toText()));
    case Builtin::Choose: {
        // CHOOSE(1 = 1, 'y', 'n') picks by truth. Otherwise the first argument is rounded to an
        // index, and any index outside 1..count picks the last value: CHOOSE(5, 'a', 'b', 'c')
        // gives 'c'.
        const std::size_t values = n.args.size() - 1;
        const ExpressionValue choice = arg(0);
        if (n.args[0]->isLogical() && values == 2)
            return arg(choice.isTrue() ? 1 : 2);
        const int64_t at = wholeOf(choice);
        return arg(at >= 1 && std::size_t(at) <= values ? std::size_t(at) : values);
    }
    // TODAY answers DateTime's day number as a whole number.
    case Builtin::Today: return ExpressionValue::number(Decimal(int64_t(DateTime::today()), 0));
    case Builtin::Int: return ExpressionValue::number(truncated(num(0)));
    case Builtin::Round: {
        const Decimal::Exact order = num(1);
        // ROUND(x, 0) leaves x as it is.
        if (order.sign() == 0)
            return ExpressionValue::number(num(0));
        // Rounds x to a multiple of order, half away from zero: ROUND(1.235, 0.01) divides to
        // 123.5, rounds to 124 and gives 1.24.
        return ExpressionValue::number(Decimal::Exact((num(0) / order).rounded(0)) * order);
    }
    case Builtin::None: break;
    }
    return {};
}

// --- bindings -------------------------------------------------------------

void ExpressionEvaluator::bind(const QString& name, Getter getter)
{
    // A later binding of the same name, in any case, replaces the earlier one; arity -1 marks a
    // value rather than a function.
    m_names.insert(name.toUpper(), Binding{std::move(getter), {}, -1});
}

void ExpressionEvaluator::bind(const QString& name, const QString* text)
{
    // Only the pointer is captured, so the text is read at each evaluation and must outlive every
    // formula that uses it.
    bind(name, Getter([text] { return ExpressionValue::text(*text); }));
}

void ExpressionEvaluator::bind(const QString& name, const Decimal* number)
{
    bind(name, Getter([number] { return ExpressionValue::number(*number); }));
}

void ExpressionEvaluator::bindFunction(const QString& name, int arity, Function function)
{
    // A negative arity is stored as 0, which keeps functions apart from values.
    m_names.insert(name.toUpper(), Binding{{}, std::move(function), arity < 0 ? 0 : arity});
}

void ExpressionEvaluator::unbind(const QString& name)
{
    m_names.remove(name.toUpper());
}

void ExpressionEvaluator::clear()
{
    m_names.clear();
}

bool ExpressionEvaluator::isBound(const QString& name) const
{
    return m_names.contains(name.toUpper());
}

ExpressionEvaluator::Result ExpressionEvaluator::evaluate(const QString& formula) const
{
    // The whole formula is read, and every name checked, before anything is
    // evaluated: a formula with a mistake asks nothing of the user.
    ExpressionParser parser(*this, formula);
    NodePtr tree;
    try {
        tree = parser.parse();
    } catch (const ParseError& e) {
        // A parse error gives an empty result together with the message.
        return {{}, e.text};
    }
    // The result always goes back as text; a number goes through shortestForm.
    return {parser.eval(*tree).toText(), {}};
}

} // namespace zarn
