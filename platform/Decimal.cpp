/*
 * Implements the fixed-point Decimal and its exact rational partner Exact on top of 128-bit
 * integers. Decimal + and - bring both operands to the larger scale in 128 bits and give an
 * invalid value when the result leaves 64 bits; comparisons scale the same way without that check.
 * Exact holds a fraction in lowest terms with a positive denominator, and *, / and + keep it so.
 * It becomes a Decimal again only through toDecimal, which scales the numerator to the wanted
 * places and divides by the denominator, either rounding or truncating. An invalid operand makes
 * each arithmetic result invalid.
 */
#include "platform/Decimal.h"

#include <limits>
#include <numeric>

namespace zarn {

namespace {

using i128 = __int128;

// 10 to the power of the index, for scales 0 to kMaxScale; clampScale keeps a scale from outside
// within these seven entries.
constexpr int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

constexpr int clampScale(int scale)
{
    return scale < 0 ? 0 : (scale > Decimal::kMaxScale ? Decimal::kMaxScale : scale);
}

// The bottom of the 128-bit range, made by shifting an unsigned one into the sign bit so that no
// signed shift overflows.
constexpr i128 kI128Min = static_cast<i128>(static_cast<unsigned __int128>(1) << 127);

bool fitsInt64(i128 v)
{
    return v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max();
}

i128 abs128(i128 v)
{
    return v < 0 ? -v : v;
}

i128 gcd128(i128 a, i128 b)
{
    // Works on magnitudes, so the result is never negative; gcd128(0, 0) is 0, which is why
    // callers divide only when g > 1.
    a = abs128(a);
    b = abs128(b);
    // Most fractions of money fit in 64 bits, where division is many times cheaper.
    constexpr i128 k64 = std::numeric_limits<uint64_t>::max();
    if (a <= k64 && b <= k64)
        return static_cast<i128>(std::gcd(static_cast<uint64_t>(a), static_cast<uint64_t>(b)));
    while (b != 0) {
        const i128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// num / den rounded half away from zero; den > 0.
i128 divideRounded(i128 num, i128 den)
{
    // C++ division truncates, so r carries the sign of num and the correction moves q away from
    // zero: -25 / 10 gives q -2 and r -5, and 5 >= 10 - 5, so q becomes -3 (-2.5 rounds to -3).
    i128 q = num / den;
    const i128 r = num % den;
    // |r| >= den - |r| is 2|r| >= den without the doubling, which can overflow
    // when den is near the top of the range.
    const i128 ar = abs128(r);
    if (ar >= den - ar)
        q += num < 0 ? -1 : 1;
    return q;
}

// num / den cut off towards zero, as C++ division does; den > 0.
i128 divideTruncated(i128 num, i128 den)
{
    return num / den;
}

} // namespace

// ---------------------------------------------------------------- Decimal

Decimal Decimal::invalid()
{
    Decimal d;
    d.m_valid = false;
    return d;
}

Decimal Decimal::fromWhole(int64_t whole, int scale)
{
    // Multiplies the whole number into units at the scale: 5 at scale 2 is 500 units. A product
    // past 64 bits gives invalid rather than wrapping.
    scale = clampScale(scale);
    int64_t units = 0;
    if (__builtin_mul_overflow(whole, kPow10[scale], &units))
        return invalid();
    return Decimal(units, scale);
}

std::optional<Decimal> Decimal::fromText(QStringView text)
{
    // Digits gather in 128 bits and are checked against the int64 maximum after each one, so the
    // magnitude cannot wrap and the most negative int64 cannot be read. "-" alone and ".5" have no
    // whole digits and are refused, while "1." reads as 1 at scale 0.
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && text[i] == u'-') {
        negative = true;
        ++i;
    }
    i128 units = 0;
    int intDigits = 0;
    // The unicode() < 128 test keeps digits to ASCII, since isDigit also accepts digits of other
    // scripts.
    for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i, ++intDigits) {
        units = units * 10 + (text[i].unicode() - '0');
        if (units > std::numeric_limits<int64_t>::max())
            return std::nullopt;
    }
    if (intDigits == 0)
        return std::nullopt;
    int scale = 0;
    if (i < n && text[i] == u'.') {
        ++i;
        for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i) {
            // Each digit after the point raises the scale by one, so "1.50" is 150 units at scale
            // 2, and a seventh place fails.
            if (++scale > kMaxScale)
                return std::nullopt;
            units = units * 10 + (text[i].unicode() - '0');
            if (units > std::numeric_limits<int64_t>::max())
                return std::nullopt;
        }
    }
    if (i != n)
        return std::nullopt;
    return Decimal(static_cast<int64_t>(negative ? -units : units), scale);
}

QString Decimal::toText() const
{
    if (!m_valid)
        return QStringLiteral("####");
    // Through unsigned so that the most negative value has a magnitude too.
    const uint64_t magnitude = m_units < 0 ? 0 - static_cast<uint64_t>(m_units) : static_cast<uint64_t>(m_units);
    const uint64_t p = static_cast<uint64_t>(kPow10[m_scale]);
    QString out;
    if (m_units < 0)
        out += u'-';
    // For -0.05 (units -5, scale 2): the magnitude is 5, the whole part 5 / 100 = 0, and the
    // fraction 5 % 100 = 5 padded to "05".
    out += QString::number(magnitude / p);
    if (m_scale > 0)
        out += u'.' + QString::number(magnitude % p).rightJustified(m_scale, u'0');
    return out;
}

Decimal Decimal::rounded(int scale) const
{
    scale = clampScale(scale);
    int64_t units = 0;
    if (!unitsAt(scale, units))
        return invalid();
    return Decimal(units, scale);
}

Decimal Decimal::truncated(int scale) const
{
    scale = clampScale(scale);
    if (!m_valid)
        return invalid();
    // Raising the scale only appends zeros, which rounded does with its overflow check.
    if (scale >= m_scale)
        return rounded(scale); // no places dropped
    return Decimal(static_cast<int64_t>(divideTruncated(m_units, kPow10[m_scale - scale])), scale);
}

bool Decimal::unitsAt(int scale, int64_t& out) const
{
    if (!m_valid)
        return false;
    scale = clampScale(scale);
    // Raising the scale multiplies and can overflow. Lowering it divides with rounding and cannot:
    // 1.25 (125 at scale 2) at scale 1 is divideRounded(125, 10) = 13, that is 1.3.
    if (scale >= m_scale) {
        return !__builtin_mul_overflow(m_units, kPow10[scale - m_scale], &out);
    }
    out = static_cast<int64_t>(divideRounded(m_units, kPow10[m_scale - scale]));
    return true;
}

Decimal Decimal::operator-() const
{
    // The most negative count has no positive counterpart in 64 bits, so negating it gives
    // invalid.
    if (!m_valid || m_units == std::numeric_limits<int64_t>::min())
        return invalid();
    return Decimal(-m_units, m_scale);
}

Decimal Decimal::abs() const
{
    // An invalid value holds zero units, so it comes back unchanged and still invalid.
    return m_units < 0 ? -*this : *this;
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    if (!a.m_valid || !b.m_valid)
        return Decimal::invalid();
    const int scale = a.m_scale > b.m_scale ? a.m_scale : b.m_scale;
    // Both sides move to the larger scale in 128 bits, so the scaling cannot overflow and only the
    // sum is checked: 1.5 + 0.25 is 150 + 25 = 175 at scale 2.
    const i128 sum = static_cast<i128>(a.m_units) * kPow10[scale - a.m_scale]
                     + static_cast<i128>(b.m_units) * kPow10[scale - b.m_scale];
    if (!fitsInt64(sum))
        return Decimal::invalid();
    return Decimal(static_cast<int64_t>(sum), scale);
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    if (!a.m_valid || !b.m_valid)
        return Decimal::invalid();
    const int scale = a.m_scale > b.m_scale ? a.m_scale : b.m_scale;
    const i128 diff = static_cast<i128>(a.m_units) * kPow10[scale - a.m_scale]
                      - static_cast<i128>(b.m_units) * kPow10[scale - b.m_scale];
    if (!fitsInt64(diff))
        return Decimal::invalid();
    return Decimal(static_cast<int64_t>(diff), scale);
}

bool operator==(const Decimal& a, const Decimal& b)
{
    // Two invalid values are unordered, so they never compare equal, not even to each other.
    return (a <=> b) == std::partial_ordering::equivalent;
}

std::partial_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    if (!a.m_valid || !b.m_valid)
        return std::partial_ordering::unordered;
    // Both at the larger scale; 2^63 * 10^6 stays well inside 128 bits.
    const int scale = a.m_scale > b.m_scale ? a.m_scale : b.m_scale;
    const i128 x = static_cast<i128>(a.m_units) * kPow10[scale - a.m_scale];
    const i128 y = static_cast<i128>(b.m_units) * kPow10[scale - b.m_scale];
    if (x < y)
        return std::partial_ordering::less;
    if (x > y)
        return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}

// ---------------------------------------------------------------- Exact

namespace {

// Builds a reduced fraction; false when it does not fit (the caller then
// answers an invalid Exact).
bool reduce(i128& num, i128& den)
{
    // The bottom of the range has no positive counterpart: neither part may
    // be it, so that signs can always be turned.
    if (den == 0 || num == kI128Min || den == kI128Min)
        return false;
    // A negative denominator passes its sign to the numerator, which keeps m_den > 0.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Dividing both parts by their gcd gives lowest terms: 150/100 becomes 3/2.
    const i128 g = gcd128(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return true;
}

} // namespace

// Starts as units over 10^scale and is then reduced. The result of reduce can go unchecked here: a
// 64-bit numerator is never the 128-bit bottom, and the denominator is positive.
Decimal::Exact::Exact(const Decimal& d) : m_num(d.units()), m_den(kPow10[clampScale(d.scale())]), m_valid(d.isValid())
{
    reduce(m_num, m_den);
}

// A whole number over 1 is already in lowest terms.
Decimal::Exact::Exact(int whole) : m_num(whole), m_den(1) {}

int Decimal::Exact::sign() const noexcept
{
    return m_num < 0 ? -1 : (m_num > 0 ? 1 : 0);
}

Decimal Decimal::Exact::toDecimal(int scale, i128 (*divide)(i128, i128)) const
{
    if (!m_valid)
        return Decimal::invalid();
    scale = clampScale(scale);
    i128 scaled = 0;
    // Scales the numerator to the wanted places and divides by the denominator under the given
    // rule. For 2/3 at scale 2, 200 / 3 is 66 remainder 2: rounding gives 67 (0.67), truncating
    // gives 66.
    if (__builtin_mul_overflow(m_num, static_cast<i128>(kPow10[scale]), &scaled))
        return Decimal::invalid();
    const i128 units = divide(scaled, m_den);
    if (!fitsInt64(units))
        return Decimal::invalid();
    return Decimal(static_cast<int64_t>(units), scale);
}

Decimal Decimal::Exact::rounded(int scale) const
{
    return toDecimal(scale, divideRounded);
}

Decimal Decimal::Exact::truncated(int scale) const
{
    return toDecimal(scale, divideTruncated);
}

Decimal::Exact Decimal::Exact::operator-() const
{
    Exact r = *this;
    // Only the numerator changes sign, so the fraction stays reduced and its denominator stays
    // positive.
    r.m_num = -r.m_num;
    return r;
}

namespace {

// An invalid Decimal converts to an invalid Exact, which stays invalid.
Decimal::Exact invalidExact()
{
    return Decimal::Exact(Decimal::invalid());
}

} // namespace

Decimal::Exact operator*(const Decimal::Exact& a, const Decimal::Exact& b)
{
    if (!a.m_valid || !b.m_valid)
        return invalidExact();
    // Cross-reduce first so that the products stay as small as they can.
    const i128 g1 = gcd128(a.m_num, b.m_den);
    const i128 g2 = gcd128(b.m_num, a.m_den);
    const i128 an = g1 > 1 ? a.m_num / g1 : a.m_num;
    const i128 bd = g1 > 1 ? b.m_den / g1 : b.m_den;
    const i128 bn = g2 > 1 ? b.m_num / g2 : b.m_num;
    const i128 ad = g2 > 1 ? a.m_den / g2 : a.m_den;
    // Both factors are reduced, so after the cross-reduction so is the product.
    Decimal::Exact r;
    // The numerator test keeps the rule that the numerator is never the 128-bit bottom, so unary
    // minus on the result stays defined.
    if (__builtin_mul_overflow(an, bn, &r.m_num) || __builtin_mul_overflow(ad, bd, &r.m_den) || r.m_num == kI128Min)
        return invalidExact();
    return r;
}

Decimal::Exact operator/(const Decimal::Exact& a, const Decimal::Exact& b)
{
    if (!a.m_valid || !b.m_valid)
        return invalidExact();
    if (b.m_num == 0)
        return Decimal::Exact(0); // as the original runtime did
    // The inverse of a reduced fraction is reduced; only the sign moves up.
    Decimal::Exact inverse;
    // For b = -2/3 the inverse is -3/2.
    inverse.m_num = b.m_num < 0 ? -b.m_den : b.m_den;
    inverse.m_den = b.m_num < 0 ? -b.m_num : b.m_num;
    return a * inverse;
}

namespace {

bool addFractions(i128 an, i128 ad, i128 bn, i128 bd, i128& num, i128& den)
{
    // Both denominators are positive, so g is at least 1. For 1/6 + 1/4: g = 2, fa = 2 and fb = 3,
    // so 2 + 3 over 12 gives 5/12, which reduce leaves as it is.
    const i128 g = gcd128(ad, bd);
    const i128 fa = bd / g; // lcm = ad * fa = bd * fb
    const i128 fb = ad / g;
    i128 x = 0;
    i128 y = 0;
    if (__builtin_mul_overflow(an, fa, &x) || __builtin_mul_overflow(bn, fb, &y) || __builtin_add_overflow(x, y, &num)
        || __builtin_mul_overflow(ad, fa, &den))
        return false;
    return reduce(num, den);
}

} // namespace

Decimal::Exact operator+(const Decimal::Exact& a, const Decimal::Exact& b)
{
    if (!a.m_valid || !b.m_valid)
        return invalidExact();
    Decimal::Exact r;
    if (!addFractions(a.m_num, a.m_den, b.m_num, b.m_den, r.m_num, r.m_den))
        return invalidExact();
    return r;
}

Decimal::Exact operator-(const Decimal::Exact& a, const Decimal::Exact& b)
{
    // Goes through unary minus, which keeps b reduced, and so shares the overflow checks of +.
    return a + (-b);
}

Decimal::Exact operator*(const Decimal& a, const Decimal& b)
{
    // The Decimals become exact fractions, so 0.1 * 0.3 stays 3/100 until it is rounded or
    // truncated.
    return Decimal::Exact(a) * Decimal::Exact(b);
}

Decimal::Exact operator/(const Decimal& a, const Decimal& b)
{
    return Decimal::Exact(a) / Decimal::Exact(b);
}

} // namespace zarn
