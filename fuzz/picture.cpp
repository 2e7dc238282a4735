// A display picture (its own text is outside input too: report layouts and the
// template catalogue store them) reading what a user typed, and what it writes
// read back by the same picture.
//
// Input: the picture on the first line, the typed text after it.

#include "platform/Picture.h"
#include "fuzz/FuzzInput.h"
#include "platform/DateTime.h"

using namespace zarn;
using fuzz::check;

namespace {

bool overflowed(const QString& shown)
{
    return shown.contains(QLatin1Char('#'));
}

// Digits or signs in a currency text make a written amount ambiguous to
// read; only clear pictures must round-trip.
bool readableAmounts(const Picture& p)
{
    const QString t = p.text();
    const qsizetype first = t.indexOf(QLatin1Char('~'));
    const qsizetype last = t.lastIndexOf(QLatin1Char('~'));
    for (qsizetype i = first + 1; first >= 0 && i < last; ++i)
        if (t[i].isDigit() || QStringLiteral("-().,").contains(t[i]))
            return false;
    return true;
}

void numberRoundTrip(const Picture& p, const Decimal& value, const PictureContext& ctx)
{
    const QString shown = p.format(value, ctx);
    if (overflowed(shown) || !readableAmounts(p))
        return;
    const std::optional<Decimal> back = p.readNumber(shown, ctx);
    check(back.has_value(), "a written number reads back",
          [&]() -> QString { return p.text() + u" | " + value.toText() + u" | [" + shown + u"]"; });
    check(*back == value.rounded(p.places()), "a written number reads back equal", [&]() -> QString {
        return p.text() + u" | " + value.toText() + u" | [" + shown + u"] -> " + back->toText();
    });
}

// A date or time written and read back. Forms without the day, with two-digit
// years or without seconds drop part of the value; what they read back shows the same.
void dayOrTimeRoundTrip(const Picture& p, int32_t value, const PictureContext& ctx)
{
    const QString shown = p.format(int64_t(value), ctx);
    if (overflowed(shown))
        return;
    const std::optional<int32_t> back =
        p.kind() == Picture::Kind::Date ? p.readDate(shown, ctx) : p.readTime(shown, ctx);
    check(back.has_value(), "a written date or time reads back",
          [&]() -> QString { return p.text() + u" | " + QString::number(value) + u" | [" + shown + u"]"; });
    check(p.format(int64_t(*back), ctx) == shown, "a written date or time reads back the same", [&]() -> QString {
        return p.text() + u" | " + QString::number(value) + u" | [" + shown + u"] -> " + QString::number(*back);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList in = fuzz::parts(fuzz::text(data, size), 2);
    const Picture p(in[0]);
    PictureContext ctx;
    ctx.referenceYear = 2026;
    const QString& typed = in[1];

    const std::optional<Decimal> n = p.readNumber(typed, ctx);
    const std::optional<int32_t> d = p.readDate(typed, ctx);
    const std::optional<int32_t> t = p.readTime(typed, ctx);
    const QString s = p.readText(typed);
    (void)p.format(typed, ctx);
    (void)p.width();

    switch (p.kind()) {
    case Picture::Kind::Number:
        if (n) {
            check(n->isValid(), "a number read is valid", [&]() -> QString { return p.text() + u" | " + typed; });
            check(n->scale() == p.places() || p.places() > Decimal::kMaxScale, "a number read has the picture's places",
                  [&]() -> QString { return p.text() + u" | " + typed + u" -> " + n->toText(); });
            numberRoundTrip(p, *n, ctx);
        }
        break;
    case Picture::Kind::Date:
        if (d) {
            check(*d == DateTime::kNoDate || DateTime::isValidDate(*d), "a date read exists",
                  [&]() -> QString { return p.text() + u" | " + typed + u" -> " + QString::number(*d); });
            dayOrTimeRoundTrip(p, *d, ctx);
        }
        break;
    case Picture::Kind::Time:
        if (t) {
            check(*t >= 0 && *t <= DateTime::kEndOfDay, "a time read is within a day",
                  [&]() -> QString { return p.text() + u" | " + typed + u" -> " + QString::number(*t); });
            dayOrTimeRoundTrip(p, *t, ctx);
        }
        break;
    case Picture::Kind::String:
        check(s.size() <= p.width() || p.width() == 0, "a string picture cuts to its size",
              [&]() -> QString { return p.text() + u" | " + typed; });
        break;
    default: break;
    }
    return 0;
}
