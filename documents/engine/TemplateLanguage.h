#pragma once

#include <optional>
#include <vector>

#include <QString>

namespace zarn {

// The token language of letters, e-mails, labels and forms:
//
//   <TYPE:NAME>   <TYPE:NAME:P3>   <TYPE:NAME:P3:P4>
//
// TYPE says what to do (I insert; E, N, PE, PN remove when the value is empty
// or not; MULTI repeat), NAME names a catalogue field (or a multi), P3 a format
// letter (or a multi's order) and P4 the rest of a picture ("<i:i-date:d:6>").
// A blank, tab or carriage return inside a token, or a ">" before the first
// ":", means it is not a token and stays as written.
//
// Plain text is scanned with "<" and ">" as delimiters. An HTML e-mail body is
// scanned in HTML mode, where an editor has stored the delimiters as "&lt;"
// and "&gt;"; a literal "<I:" (any case) also opens an insert token, which may
// then close with a literal ">", and an HTML tag inside a token (bold on part
// of a name) belongs to the token's text but to none of its parts.

// One occurrence of a token, in the order found (the VarQ of the generator).
struct VarQItem {
    QString VARIABLE;       // the token's whole text as it stands in the template
    QString PARAM1;         // TYPE, at most 10 characters
    QString PARAM2;         // NAME, at most 35 (a catalogue name is 35)
    QString PARAM3;         // P3, at most 20
    QString PARAM4;         // P4, at most 20
    QString VALUE;          // the value as evaluated
    QString FORMATTEDVALUE; // formatted and escaped for its destination
    bool PROCESSED = false; // dealt with
    // Where the token stands in the text it was scanned from; -1 when it was
    // not scanned from a text.
    qsizetype START = -1;
};
using VarQ = std::vector<VarQItem>;

// Every token of the text (trailing blanks cut first), in order; a token still
// open at the end is dropped.
VarQ scanTemplate(const QString& text, bool html);

// Empty, for E, N, PE and PN: with trailing blanks cut, "" or "0", or "NO" in
// any case. " 0" (a leading blank) is not empty.
bool isEmptyValue(const QString& value);

// What a token does with its value, wherever it is applied. A text carries
// the effects out by replacing the token's text; a word-processor document by
// its own steps: Insert as a replace from the top, RemoveToken as search and
// cut, RemoveBlock as search, then select the row when the token stands in a
// table or else the paragraph, and cut; RemoveParagraph always selects the
// paragraph. Headers and footers apply Insert only.
enum class TokenEffect {
    Insert,          // I: the token becomes the formatted value
    RemoveToken,     // E, N, PE, PN whose condition does not hold: only the token goes
    RemoveBlock,     // E empty, N not empty: the paragraph, or its table row in a table
    RemoveParagraph, // PE empty, PN not empty: the paragraph, never the row
    Repeat,          // MULTI: a repeated paragraph or row
    Keep,            // any other type: the token stays
};
TokenEffect tokenEffect(const QString& type, const QString& value);

// The text explain mode puts in place of a token of that type, built from the
// field's description: "<Remove if Matter name has no value>". None for a type
// other than I, E, N, PE and PN. A multi is explained by multiExplanation().
std::optional<QString> explanation(const QString& type, const QString& description);
QString multiExplanation(const QString& multiDescription);

} // namespace zarn
