// The HTML simplifier that makes the plain text of an HTML e-mail body, on
// arbitrary text: no crash, hang or leak.
//
// Input: the HTML text.

#include "documents/engine/LetterGeneratorClass.h"
#include "fuzz/FuzzInput.h"

using namespace zarn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString html = fuzz::text(data, size);
    const QString plain = LetterGeneratorClass::SimplifyHtml(html, 1);
    fuzz::check(LetterGeneratorClass::SimplifyHtml(html, 2) == html, "another mode leaves the text alone",
                [&]() -> QString { return html; });
    (void)plain;
    return 0;
}
