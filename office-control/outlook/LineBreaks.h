#pragma once

#include <QByteArray>
#include <QString>

// Line breaks inside property values. vCard and iCalendar carry a break as
// an escaped newline; the program may send CR, LF or CR LF. The value is
// stored with newlines, and the break the program sent is kept beside it in
// the parameter X-ZARN-BREAK (absent for LF), so reading gives the text back
// as it was written. Text another program wrote reads with LF breaks.
// Neither format allows a control character other than the tab in a text:
// a vertical tab or form feed goes (and, where another program left one,
// reads) as a line break, any other is left out.
//
//   const StoredText s = storedText("12 High St\rLevel 3");   // s.text "12 High St\nLevel 3", s.style "CR"
//   programText(s.text, s.style) == "12 High St\rLevel 3"

namespace zarn::office::outlook {

// The parameter that keeps the break style.
inline constexpr const char* kBreakParameter = "X-ZARN-BREAK";

struct StoredText {
    QString text;     // breaks as "\n"
    QByteArray style; // "CR", "CRLF", or empty for LF (or no break)
};

StoredText storedText(const QString& value);
QString programText(const QString& stored, const QByteArray& style);

// A whole iCalendar object or vCard (or one of its lines) as it is sent and
// read: a stray control character that another program left in it goes as
// the texts' own do (a vertical tab, a form feed or a CR that ends no line
// as an escaped line break, any other, a NUL among them, as nothing), so the
// server's answers stay readable and no text after it is lost.
QByteArray withoutStrayControlBytes(QByteArray object);

} // namespace zarn::office::outlook
