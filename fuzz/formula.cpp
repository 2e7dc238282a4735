// The formula evaluator of the field catalogue on arbitrary formulas over the
// names a generation binds: a formula either gives a value or an error, never
// a crash, a hang or a sanitizer report, and gives the same each time.
//
// Input: the formula.

#include "fuzz/FuzzInput.h"
#include "platform/DateTime.h"
#include "platform/ExpressionEvaluator.h"

using namespace zarn;

namespace {

struct Bound {
    QString shortName = QStringLiteral("Alpha v Beta");
    QString notes = QStringLiteral("line one\r\nline two");
    Decimal fee{123450, 2};
    Decimal big{INT64_MAX, 0};
    int32_t date = DateTime::fromYmd(2007, 3, 5);
    int32_t count = 3;
    ExpressionEvaluator ev;

    Bound()
    {
        ev.bind(QStringLiteral("MAT:ShortName"), &shortName);
        ev.bind(QStringLiteral("CON:Notes"), &notes);
        ev.bind(QStringLiteral("MAT:FeeEstimate"), &fee);
        ev.bind(QStringLiteral("INV:Total"), &big);
        ev.bind(QStringLiteral("INV:InvoiceDate"), &date);
        ev.bind(QStringLiteral("Count:WIP"), &count);
        ev.bindFunction(QStringLiteral("FormatField"), 3, [](const QStringList& a) { return a.join(u'|'); });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Bound bound;
    const QString formula = fuzz::text(data, size);
    const ExpressionEvaluator::Result first = bound.ev.evaluate(formula);
    const ExpressionEvaluator::Result again = bound.ev.evaluate(formula);
    fuzz::check(first.value == again.value && first.error == again.error, "a formula gives the same each time",
                [&]() -> QString { return formula; });
    fuzz::check(first.ok() || first.value.isEmpty(), "a formula in error gives no value",
                [&]() -> QString { return formula; });
    return 0;
}
