#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include <QString>
#include <QStringView>

namespace zarn {

// A fixed-point number: a 64-bit count of units at a scale of 0 to 6 places,
// the scale carried in the value. + and - are exact. * and / give an Exact
// intermediate that becomes a Decimal again only through rounded(scale), half
// away from zero, or truncated(scale), towards zero, so a whole expression is
// rounded once, where it is stored, and the rounding is named there.
// Division by zero gives 0. Overflow gives an invalid value that stays invalid
// through further arithmetic and is refused where it would be stored.
class Decimal {
public:
    class Exact;
    static constexpr int kMaxScale = 6;

    constexpr Decimal() = default;
    constexpr Decimal(int whole) : m_units(whole) {} // scale 0
    constexpr Decimal(int64_t units, int scale) : m_units(units), m_scale(static_cast<int8_t>(scale)) {}

    static Decimal invalid();
    static Decimal fromWhole(int64_t whole, int scale = 0);
    // The plain form only: optional "-", digits, optional "." and up to six digits.
    // The scale is the number of digits written after the point.
    static std::optional<Decimal> fromText(QStringView text);
    // Plain form with every place of the scale: "-1234.56", "0.00".
    QString toText() const;

    int64_t units() const noexcept { return m_units; }
    int scale() const noexcept { return m_scale; }
    bool isValid() const noexcept { return m_valid; }
    bool isZero() const noexcept { return m_units == 0; }
    int sign() const noexcept { return m_units < 0 ? -1 : (m_units > 0 ? 1 : 0); }

    // The same value at another scale, rounded half away from zero when places are dropped.
    Decimal rounded(int scale) const;
    // The same value at another scale, the dropped places cut off towards zero.
    Decimal truncated(int scale) const;
    // Units at the given scale (rounded half away from zero); false on overflow.
    bool unitsAt(int scale, int64_t& out) const;

    Decimal operator-() const;
    Decimal abs() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
    Decimal& operator-=(const Decimal& b) { return *this = *this - b; }

    // Values compare across scales: 1.5 == 1.50. An invalid value is unordered.
    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::partial_ordering operator<=>(const Decimal& a, const Decimal& b);

private:
    int64_t m_units = 0;
    int8_t m_scale = 0;
    bool m_valid = true;
};

// An exact rational intermediate of * and /. Only rounded() and truncated() leave it.
class Decimal::Exact {
public:
    Exact(const Decimal& d); // NOLINT: a Decimal is an exact value
    Exact(int whole);        // NOLINT

    Decimal rounded(int scale) const;
    Decimal truncated(int scale) const;
    bool isValid() const noexcept { return m_valid; }
    int sign() const noexcept;

    friend Exact operator*(const Exact& a, const Exact& b);
    friend Exact operator/(const Exact& a, const Exact& b); // by zero: 0
    friend Exact operator+(const Exact& a, const Exact& b);
    friend Exact operator-(const Exact& a, const Exact& b);
    Exact operator-() const;

private:
    Exact() = default;
    Decimal toDecimal(int scale, __int128 (*divide)(__int128, __int128)) const;
    __int128 m_num = 0;
    __int128 m_den = 1; // always > 0, kept reduced
    bool m_valid = true;
};

Decimal::Exact operator*(const Decimal& a, const Decimal& b);
Decimal::Exact operator/(const Decimal& a, const Decimal& b);

} // namespace zarn
