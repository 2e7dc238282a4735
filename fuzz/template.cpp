// The token scanner of letters, e-mails, labels and forms on arbitrary text,
// plain and HTML: every token found stands in the text as found, its parts
// keep their limits, and what a token does with a value is always decided.
//
// Input: the template text; an odd first byte scans it as an HTML body.

#include "documents/engine/TemplateLanguage.h"
#include "fuzz/FuzzInput.h"

using namespace zarn;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool html = data[0] & 1;
    const QString text = fuzz::text(data + 1, size - 1);
    const VarQ queue = scanTemplate(text, html);
    qsizetype from = 0;
    for (const VarQItem& item : queue) {
        const qsizetype at = text.indexOf(item.VARIABLE, from);
        check(at >= 0, "a token found stands in the text, in order", [&]() -> QString { return item.VARIABLE; });
        from = at + 1;
        check(item.PARAM1.size() <= 10 && item.PARAM2.size() <= 35 && item.PARAM3.size() <= 20
                  && item.PARAM4.size() <= 20,
              "a token's parts keep their limits", [&]() -> QString { return item.VARIABLE; });
        check(!item.VARIABLE.isEmpty(), "a token is not empty", [&]() -> QString { return text; });
        (void)tokenEffect(item.PARAM1, item.PARAM2);
        (void)tokenEffect(item.PARAM1, QString());
        (void)explanation(item.PARAM1, item.PARAM2);
        (void)isEmptyValue(item.VARIABLE);
    }
    (void)multiExplanation(text);
    return 0;
}
