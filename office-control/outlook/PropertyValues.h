#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

// The text forms in which every property member of the store control hands
// values over, and the checks a written text goes through. The forms are
// fixed, whatever the locale: a number in decimal digits, "True"/"False",
// dates as dd/MM/yyyy, times as HH:mm:ss (a 24-hour clock), a date and time
// as the two joined by a blank. A date that is not set reads 01/01/4501, and
// a value that holds only a time carries the date 30/12/1899, which the
// date-time form leaves out.
//
// Values are typed (Value) between the members and the item; only the
// members' arguments and answers are text. A text that does not convert
// throws Failure with kErrorTypeMismatch (or kErrorOverflow for a number out
// of range).

namespace zarn::office::outlook {

// A member's text answer in UTF-8, converted in one step (QString's own
// toStdString goes through a QByteArray).
std::string utf8Text(QStringView text);
// The same into buffer, which keeps its room from one answer to the next;
// answers buffer's text.
std::string_view utf8Text(QStringView text, std::string& buffer);

// Error numbers of a value that does not convert.
constexpr int32_t kErrorTypeMismatch = 13;
constexpr int32_t kErrorOverflow = 6;

// How a property crosses: the forms of the members' tables.
enum class Form { Text, Number, YesNo, DateTime, Date, Time };

// The date of a date that is not set, and the date of a time-only value.
QDate noDate();       // 1 January 4501
QDate timeOnlyDate(); // 30 December 1899

// One value of a property, typed. A date-time is a local wall-clock moment;
// an invalid QDateTime is "not set" (it reads as 01/01/4501).
struct Value {
    Form form = Form::Text;
    QString text;
    int32_t number = 0;
    bool yes = false;
    QDateTime moment;

    static Value ofText(const QString& t);
    static Value ofNumber(int32_t n);
    static Value ofYesNo(bool on);
    static Value ofDateTime(const QDateTime& t, Form form = Form::DateTime);
    static Value ofDate(const QDate& d);
    static Value ofTime(const QTime& t);

    // The value in its form's text.
    QString toText() const;
};

// Reading: values to the text forms.
QString numberText(int64_t n);
QString yesNoText(bool on);
// dd/MM/yyyy HH:mm:ss; no time at exactly midnight, no date on 30/12/1899;
// an invalid moment is the unset date.
QString dateTimeText(const QDateTime& t);
QString dateText(const QDate& d); // an invalid date is 01/01/4501
QString timeText(const QTime& t);

// Writing: texts to values; each throws Failure when the text does not convert.
// A 16-bit signed whole number; a decimal is rounded, a half to the even number.
int16_t parseNumber(const QString& text);
// "True"/"False" in any letter case, or a number (0 false, others true).
bool parseYesNo(const QString& text);
// A date, a time or both: dd/MM/yyyy (also d/M/yyyy, and "-" or "." between
// the parts), yyyy-MM-dd, and a time HH:mm or HH:mm:ss after a blank or "T",
// with AM/PM accepted. A time alone gets the date 30/12/1899; a date alone
// midnight. The moment is local (Qt::LocalTime).
QDateTime parseDateTime(const QString& text);
// Whether the moment holds only a time (its date is 30/12/1899).
bool isTimeOnly(const QDateTime& t);
// Whether the date is the unset date (or invalid).
bool isNoDate(const QDate& d);

// A text in a form: the parse of the form (a text stays as it is; a date or
// a time takes the date-time parse).
Value parseValue(Form form, const QString& text);

} // namespace zarn::office::outlook
