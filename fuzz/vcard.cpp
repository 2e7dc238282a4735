// The store control's vCard reader and writer on arbitrary text, as a
// server's answer reaches it. No crash, hang or leak; the card's lines, folded
// as the control writes them, unfold to the same lines, none longer than 75
// octets; a structured value (a name, an address) written from its parts
// reads back as those parts; and what is sent again holds no control
// character but the tab and line ends.
//
// Input: the card's text.

#include "fuzz/FuzzInput.h"
#include "office-control/outlook/Item.h"
#include "office-control/outlook/VCard.h"

using namespace zarn::office::outlook;
using zarn::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    auto input = [&]() -> QString { return QString::fromUtf8(text); };

    const QList<QByteArray> lines = vcard::unfold(text);
    const QByteArray folded = vcard::fold(lines);
    check(vcard::unfold(folded) == lines, "folded lines unfold to the same lines", input);
    for (const QByteArray& l : folded.split('\n'))
        check(l.size() <= 76, "a written line holds at most 75 octets", input);

    for (const vcard::Property& p : vcard::read(text)) {
        (void)vcard::unescape(p.value);
        (void)p.hasType("CELL");
        (void)vcard::format(p);
        // Once through the writer, a value's parts are the writer's own.
        const QStringList parts = vcard::components(vcard::joinComponents(vcard::components(p.value)));
        check(vcard::components(vcard::joinComponents(parts)) == parts, "parts written read back the same",
              input);
    }

    Item card(Kind::Contact, QStringLiteral("/ann/contacts/card.vcf"), "\"1\"", text, false);
    (void)card.ofKind();
    (void)card.uid();
    (void)card.sortKey();
    (void)card.property("FN");
    card.setProperty("NOTE", QStringLiteral("line one\nline two; with, marks"));
    check(card.property("NOTE") == QStringLiteral("line one\nline two; with, marks"), "a written note reads back",
          input);
    check(zarn::fuzz::onlyAllowedControls(card.data()), "what is sent holds no stray control character", input);
    return 0;
}
