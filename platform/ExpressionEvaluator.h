#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/Decimal.h"

namespace zarn {

// One value inside a formula: a text or a number. Numbers stay exact through
// a whole formula (Decimal::Exact) and become text only at the end, in their
// shortest form: 12.50 reads "12.5", 0.00 reads "0".
class ExpressionValue {
public:
    enum class Kind { Text, Number };

    ExpressionValue() = default;
    static ExpressionValue text(QString value);
    static ExpressionValue number(const Decimal::Exact& value);

    Kind kind() const { return m_kind; }
    bool isNumber() const { return m_kind == Kind::Number; }
    QString toText() const;
    // A text reads as the number it holds ("12.5", " -3 "); any other text is 0.
    Decimal::Exact toNumber() const;
    // A number is true when not zero, a text when not blank.
    bool isTrue() const;

private:
    Kind m_kind = Kind::Text;
    QString m_text;
    Decimal::Exact m_number{0};
};

// The evaluator of the field catalogue's formulas: a formula is an expression
// over the names bound for one generation and nothing else (no tables, no
// commands, no files), so whatever a catalogue holds can only read what the
// generator chose to bind.
//
//   ExpressionEvaluator ev;
//   ev.bind("MAT:ShortName", &matter.ShortName);    // read when evaluated
//   ev.bind("MAT:FeeEstimate", &matter.FeeEstimate);
//   ev.bindFunction("FormatField", 3, [](const QStringList& a) { ... });
//   auto r = ev.evaluate("UPPER(CLIP(MAT:ShortName)) & ' ' & FORMAT(TODAY(),@d6)");
//   if (!r.ok()) showError(r.error);
//
// The language, names and keywords compared without regard to case:
//   literals   12  12.5  'text' ('' inside for a quote)  @d6 (a picture)
//   names      bound names: prefixed fields (MAT:ShortName), memos, variables
//   operators  by binding strength: unary - + NOT ~;  * / %;  + -;  &;
//              = <> ~= < > <= =< >= =>;  AND;  OR
//   functions  CLIP(s) SUB(s,start,length) UPPER(s) LOWER(s) FORMAT(v,picture)
//              CHOOSE(choice,v1,v2...) TODAY() INT(n) ROUND(n,order), then
//              the bound functions (text arguments, text result)
// Comparisons of two texts compare them as texts (trailing blanks ignored);
// otherwise both sides are compared as numbers. CHOOSE with a comparison or
// logical choice and two values answers the first when true; with a number it
// answers the value at that position, the last one when out of range. Only
// the chosen value is evaluated, so a bound function that asks the user asks
// only when its value is wanted. Division by zero gives 0.
class ExpressionEvaluator {
public:
    using Getter = std::function<ExpressionValue()>;
    using Function = std::function<QString(const QStringList& arguments)>;

    struct Result {
        QString value;
        QString error; // empty when the formula was evaluated
        bool ok() const { return error.isEmpty(); }
    };

    // Binds a name to a value read each time a formula uses it. A name bound
    // again replaces the earlier binding.
    void bind(const QString& name, Getter getter);
    void bind(const QString& name, const QString* text);
    void bind(const QString& name, const Decimal* number);
    template <class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
    void bind(const QString& name, const I* number)
    {
        bind(name, Getter([number] { return ExpressionValue::number(Decimal(int64_t(*number), 0)); }));
    }
    void bindFunction(const QString& name, int arity, Function function);
    void unbind(const QString& name);
    void clear();
    bool isBound(const QString& name) const;

    Result evaluate(const QString& formula) const;

private:
    friend class ExpressionParser;
    struct Binding {
        Getter getter;
        Function function;
        int arity = -1; // -1: a value, not a function
    };
    QHash<QString, Binding> m_names; // keyed by the upper-cased name
};

} // namespace zarn
