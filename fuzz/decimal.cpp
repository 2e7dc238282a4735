// Decimal from text, and its arithmetic on what was read: every result is
// checked against 128-bit arithmetic, so an overflow that passes as a value
// (or a value refused as an overflow) is caught.
//
// Input: two numbers on the first two lines, then one byte per operation of a
// chain worked through Decimal::Exact as the formula evaluator works.

#include "platform/Decimal.h"
#include "fuzz/FuzzInput.h"

using namespace zarn;
using fuzz::check;

namespace {

using i128 = __int128;

constexpr int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

bool fits(i128 v)
{
    return v >= INT64_MIN && v <= INT64_MAX;
}

QString show(const Decimal& d)
{
    return d.isValid() ? d.toText() + u" (scale " + QString::number(d.scale()) + u')' : QStringLiteral("invalid");
}

// num / den rounded half away from zero, den > 0, both far from the limits.
i128 roundedQuotient(i128 num, i128 den)
{
    i128 q = num / den;
    i128 r = num % den;
    if ((r < 0 ? -r : r) * 2 >= den)
        q += num < 0 ? -1 : 1;
    return q;
}

void checkSum(const Decimal& a, const Decimal& b, bool subtract)
{
    if (!a.isValid() || !b.isValid()) {
        fuzz::check(!(subtract ? a - b : a + b).isValid(), "an invalid operand gives an invalid sum",
                    [&]() -> QString { return show(a) + u", " + show(b); });
        return;
    }
    const int scale = std::max(a.scale(), b.scale());
    const i128 x = i128(a.units()) * kPow10[scale - a.scale()];
    const i128 y = i128(b.units()) * kPow10[scale - b.scale()];
    const i128 want = subtract ? x - y : x + y;
    const Decimal got = subtract ? a - b : a + b;
    const auto what = [&]() -> QString {
        return show(a) + (subtract ? u" - " : u" + ") + show(b) + u" = " + show(got);
    };
    check(got.isValid() == fits(want), "a sum is invalid exactly when it overflows", what);
    if (got.isValid())
        check(got.units() == int64_t(want) && got.scale() == scale, "a sum is exact", what);
}

// a * b and a / b rounded to `scale`, where 128 bits hold the reference.
void checkProduct(const Decimal& a, const Decimal& b, int scale)
{
    const i128 num = i128(a.units()) * b.units(); // at scale a + b
    const int from = a.scale() + b.scale();
    const Decimal got = (a * b).rounded(scale);
    const auto what = [&]() -> QString {
        return show(a) + u" * " + show(b) + u" at " + QString::number(scale) + u" = " + show(got);
    };
    i128 want = 0;
    if (scale >= from) {
        if (__builtin_mul_overflow(num, i128(kPow10[scale - from]), &want))
            return;
    } else {
        i128 p = 1;
        for (int i = scale; i < from; ++i)
            p *= 10;
        want = roundedQuotient(num, p);
    }
    check(got.isValid() == fits(want), "a product is invalid exactly when it overflows", what);
    if (got.isValid())
        check(got.units() == int64_t(want), "a product is rounded half away from zero", what);
}

void checkQuotient(const Decimal& a, const Decimal& b, int scale)
{
    const Decimal got = (a / b).rounded(scale);
    const auto what = [&]() -> QString {
        return show(a) + u" / " + show(b) + u" at " + QString::number(scale) + u" = " + show(got);
    };
    if (b.isZero()) {
        check(got.isValid() && got.isZero(), "division by zero gives 0", what);
        return;
    }
    // a/b * 10^scale = ua * 10^(sb + scale) / (ub * 10^sa)
    i128 num = 0;
    if (__builtin_mul_overflow(i128(a.units()), i128(kPow10[b.scale()]) * kPow10[scale], &num))
        return;
    i128 den = i128(b.units()) * kPow10[a.scale()];
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const i128 want = roundedQuotient(num, den);
    check(got.isValid() == fits(want), "a quotient is invalid exactly when it overflows", what);
    if (got.isValid())
        check(got.units() == int64_t(want), "a quotient is rounded half away from zero", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList in = fuzz::parts(fuzz::text(data, size), 3);
    std::optional<Decimal> read[2];
    for (int i = 0; i < 2; ++i) {
        read[i] = Decimal::fromText(in[i]);
        if (!read[i])
            continue;
        check(read[i]->isValid(), "a number read is valid", [&]() -> QString { return in[i]; });
        check(Decimal::fromText(read[i]->toText()) == read[i], "a number's text reads back",
              [&]() -> QString { return in[i]; });
        check(read[i]->toText() == Decimal::fromText(read[i]->toText())->toText(), "a number's text is stable",
              [&]() -> QString { return in[i]; });
    }
    const Decimal a = read[0].value_or(Decimal(0));
    const Decimal b = read[1].value_or(Decimal::invalid());
    const QByteArray ops = in[2].toUtf8();
    const int scale = ops.isEmpty() ? 2 : uint8_t(ops[0]) % (Decimal::kMaxScale + 1);

    checkSum(a, b, false);
    checkSum(a, b, true);
    if (b.isValid()) {
        checkProduct(a, b, scale);
        checkQuotient(a, b, scale);
    }
    const Decimal neg = -a;
    check(neg.isValid() == (a.units() != INT64_MIN), "negation fails only for the most negative",
          [&]() -> QString { return show(a); });
    for (int s = 0; s <= Decimal::kMaxScale + 1; ++s) {
        const Decimal r = a.rounded(s);
        if (s >= a.scale())
            check(!r.isValid() || r == a, "a value at more places is equal",
                  [&]() -> QString { return show(a) + u" at " + QString::number(s); });
        (void)(a <=> r);
    }

    // A chain of exact operations, as a formula is worked: only the sanitizers
    // and the validity rules judge it.
    Decimal::Exact acc(a);
    for (const char op : ops) {
        const Decimal::Exact x = (uint8_t(op) >> 3) & 1 ? Decimal::Exact(b) : Decimal::Exact(a);
        switch (uint8_t(op) % 8) {
        case 0: acc = acc + x; break;
        case 1: acc = acc - x; break;
        case 2: acc = acc * x; break;
        case 3: acc = acc / x; break;
        case 4: acc = -acc; break;
        case 5: acc = acc.rounded(uint8_t(op) >> 4); break;
        case 6: acc = acc * acc; break;
        default: acc = Decimal::Exact(acc.rounded(Decimal::kMaxScale)) / acc; break;
        }
        const Decimal r = acc.rounded(scale);
        check(!acc.isValid() || acc.sign() == 0 || !r.isValid() || r.isZero() || r.sign() == acc.sign(),
              "rounding keeps the sign", [&]() -> QString { return show(r); });
    }
    return 0;
}
