#pragma once

#include <QByteArray>
#include <QString>

// Line breaks inside property values. vCard and iCalendar carry a break as
// an escaped newline; the program may send CR, LF or CR LF. The value is
// stored with newlines, and the break the program sent is kept beside it in
// the parameter X-ZARN-BREAK (absent for LF), so reading gives the text back
// as it was written. Text another program wrote reads with LF breaks.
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

} // namespace zarn::office::outlook
