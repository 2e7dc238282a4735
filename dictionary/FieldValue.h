#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/Decimal.h"

namespace zarn {

// One typed value handed to the table engine: a key value to fetch by, a
// leading key component of a walk, or the operand of a Filter comparison.
// It is converted to the column's storage type when it is bound (a whole
// number given for a DECIMAL column is that many units of 1, for example).
class FieldValue {
public:
    using Data = std::variant<int64_t, QString, Decimal, double, QByteArray>;

    FieldValue() : m_data(int64_t{0}) {}
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    FieldValue(I v) : m_data(static_cast<int64_t>(v))
    {}                                                               // NOLINT: implicit on purpose
    FieldValue(bool v) : m_data(int64_t{v ? 1 : 0}) {}               // NOLINT
    FieldValue(const QString& v) : m_data(v) {}                      // NOLINT
    FieldValue(const char* v) : m_data(QString::fromUtf8(v)) {}      // NOLINT
    FieldValue(const char16_t* v) : m_data(QString::fromUtf16(v)) {} // NOLINT
    FieldValue(const Decimal& v) : m_data(v) {}                      // NOLINT
    FieldValue(double v) : m_data(v) {}                              // NOLINT
    FieldValue(const QByteArray& v) : m_data(v) {}                   // NOLINT

    bool isInteger() const { return std::holds_alternative<int64_t>(m_data); }
    bool isText() const { return std::holds_alternative<QString>(m_data); }
    bool isDecimal() const { return std::holds_alternative<Decimal>(m_data); }
    bool isReal() const { return std::holds_alternative<double>(m_data); }
    bool isBytes() const { return std::holds_alternative<QByteArray>(m_data); }

    int64_t integer() const { return isInteger() ? std::get<int64_t>(m_data) : 0; }
    QString text() const { return isText() ? std::get<QString>(m_data) : QString(); }
    Decimal decimal() const { return isDecimal() ? std::get<Decimal>(m_data) : Decimal(); }
    double real() const { return isReal() ? std::get<double>(m_data) : 0.0; }
    QByteArray bytes() const { return isBytes() ? std::get<QByteArray>(m_data) : QByteArray(); }

    const Data& data() const { return m_data; }
    // The value as a user would read it in a message: 12, Cash, 1.50.
    QString toDisplay() const;

    friend bool operator==(const FieldValue& a, const FieldValue& b) { return a.m_data == b.m_data; }

private:
    Data m_data;
};

using KeyValues = std::vector<FieldValue>;

} // namespace zarn
