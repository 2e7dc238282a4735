/*
 * Converts property values between the store control's fixed text forms and typed Value objects.
 * Reading goes through Value::toText, which hands each form to its own text builder. Writing goes
 * through parseValue, which picks parseNumber, parseYesNo or parseDateTime by form; each of these
 * throws Failure, mostly through mismatch, when the text does not convert. Dates and times are
 * built digit by digit with appendTwo. The two marker dates, noDate and timeOnlyDate, stand for an
 * unset date and a time-only value in both directions.
 */
#include "office-control/outlook/PropertyValues.h"

#include <cmath>

#include <QRegularExpression>
#include <QStringEncoder>

#include "office-control/Control.h"

namespace zarn::office::outlook {

namespace {

// Always throws. The message quotes the text exactly as the caller passed it, so parsers hand in
// their untrimmed argument.
[[noreturn]] void mismatch(const QString& text, const char* what)
{
    throw Failure{kErrorTypeMismatch,
                  QStringLiteral("Type mismatch: \"%1\" is not %2.").arg(text, QLatin1String(what)).toStdString()};
}

// n (0-99) in two digits: a list reads thousands of dates.
void appendTwo(QString& s, int n)
{
    // Holds only for 0 to 99: appendTwo(s, 7) appends "07", and appendTwo(s, 2024 / 100) appends
    // "20".
    s += QLatin1Char(char('0' + n / 10));
    s += QLatin1Char(char('0' + n % 10));
}

} // namespace

std::string utf8Text(QStringView text)
{
    std::string out;
    utf8Text(text, out);
    return out;
}

std::string_view utf8Text(QStringView text, std::string& buffer)
{
    // A stateless encoder starts fresh on each call, so nothing half-converted carries over from
    // one answer to the next.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    buffer.resize(size_t(encoder.requiredSpace(text.size())));
    // requiredSpace is the worst case; the second resize trims the buffer to what appendToBuffer
    // actually wrote. The view returned refers to buffer's data and stays valid only until buffer
    // changes.
    buffer.resize(size_t(encoder.appendToBuffer(buffer.data(), text) - buffer.data()));
    return buffer;
}

QDate noDate()
{
    return QDate(4501, 1, 1);
}

QDate timeOnlyDate()
{
    return QDate(1899, 12, 30);
}

bool isTimeOnly(const QDateTime& t)
{
    return t.isValid() && t.date() == timeOnlyDate();
}

bool isNoDate(const QDate& d)
{
    // An invalid date counts as unset too, so callers need not test both.
    return !d.isValid() || d == noDate();
}

Value Value::ofText(const QString& t)
{
    Value v;
    v.form = Form::Text;
    v.text = t;
    return v;
}

Value Value::ofNumber(int32_t n)
{
    Value v;
    v.form = Form::Number;
    v.number = n;
    return v;
}

Value Value::ofYesNo(bool on)
{
    Value v;
    v.form = Form::YesNo;
    v.yes = on;
    return v;
}

Value Value::ofDateTime(const QDateTime& t, Form form)
{
    Value v;
    v.form = form;
    v.moment = t;
    return v;
}

Value Value::ofDate(const QDate& d)
{
    // An invalid date becomes the invalid QDateTime, which reads back as 01/01/4501; a valid date
    // becomes its midnight.
    return ofDateTime(d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime(), Form::Date);
}

Value Value::ofTime(const QTime& t)
{
    // A time always carries the marker date, so dateTimeText later prints only the clock.
    return ofDateTime(QDateTime(timeOnlyDate(), t), Form::Time);
}

QString Value::toText() const
{
    switch (form) {
    case Form::Text: return text;
    case Form::Number: return numberText(number);
    case Form::YesNo: return yesNoText(yes);
    case Form::DateTime: return dateTimeText(moment);
    // Date and Time show only their own half of moment. An unset Time reads 00:00:00.
    case Form::Date: return dateText(moment.isValid() ? moment.date() : QDate());
    case Form::Time: return timeText(moment.isValid() ? moment.time() : QTime(0, 0));
    }
    // Reached only when form holds a value outside the enum.
    return {};
}

QString numberText(int64_t n)
{
    return QString::number(n);
}

QString yesNoText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

QString dateText(const QDate& d)
{
    const QDate x = d.isValid() ? d : noDate();
    QString s;
    s.reserve(10);
    appendTwo(s, x.day());
    s += QLatin1Char('/');
    appendTwo(s, x.month());
    s += QLatin1Char('/');
    // Years 0 to 9999 are written as two pairs (2024 gives appendTwo(20) and appendTwo(24)). Other
    // years go through QString::arg, zero-padded to at least four characters.
    if (x.year() >= 0 && x.year() <= 9999) {
        appendTwo(s, x.year() / 100);
        appendTwo(s, x.year() % 100);
    } else {
        s += QStringLiteral("%1").arg(x.year(), 4, 10, QLatin1Char('0'));
    }
    return s;
}

QString timeText(const QTime& t)
{
    const QTime x = t.isValid() ? t : QTime(0, 0);
    QString s;
    s.reserve(8);
    appendTwo(s, x.hour());
    s += QLatin1Char(':');
    appendTwo(s, x.minute());
    s += QLatin1Char(':');
    appendTwo(s, x.second());
    return s;
}

QString dateTimeText(const QDateTime& t)
{
    // The order matters. The results are: an invalid moment gives "01/01/4501"; 30/12/1899 14:30
    // gives "14:30:00"; 05/03/2024 00:00 gives "05/03/2024"; 05/03/2024 09:15 gives "05/03/2024
    // 09:15:00". Because the time-only test comes before the midnight test, 30/12/1899 00:00 reads
    // "00:00:00".
    if (!t.isValid())
        return dateText(noDate());
    if (t.date() == timeOnlyDate())
        return timeText(t.time());
    if (t.time() == QTime(0, 0))
        return dateText(t.date());
    return dateText(t.date()) + QLatin1Char(' ') + timeText(t.time());
}

int16_t parseNumber(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok); // C locale: "." is the only decimal point
    // Text that converts but is infinite or not a number is refused here as well, not only text
    // that fails to convert.
    if (!ok || t.isEmpty() || !std::isfinite(d))
        mismatch(text, "a number");
    // The rounding is nearest with a half to the even number: 2.5 gives 2, 3.5 gives 4, -2.5 gives
    // -2.
    const double r = std::nearbyint(d); // the default rounding: a half to the even number
    // The range is checked after rounding: 32767.4 is accepted as 32767, while 32767.5 rounds to
    // 32768 and overflows.
    if (r < -32768 || r > 32767)
        throw Failure{kErrorOverflow, QStringLiteral("Overflow: %1 is outside -32768 to 32767.").arg(t).toStdString()};
    return int16_t(r);
}

bool parseYesNo(const QString& text)
{
    const QString t = text.trimmed();
    // The names are matched first, in any case, after trimming, so " true " is accepted.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // Any decimal number is also accepted: "0" and "0.0" give false, while "-1" and "2.5" give
    // true.
    const double d = t.toDouble(&ok);
    if (!ok || t.isEmpty())
        mismatch(text, "True or False");
    return d != 0;
}

QDateTime parseDateTime(const QString& text)
{
    // The expressions are compiled once and shared by every call.
    static const QRegularExpression dateDmy(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})"));
    static const QRegularExpression dateIso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    static const QRegularExpression time(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?$"));
    QString t = text.trimmed();
    QDate date;
    // m is reused. After the if/else it holds the last match tried, so the test below tells
    // whether either date form matched. The ISO form is tried first; "2024-03-05" cannot match the
    // day-first form, because its first two digits are not followed by a separator.
    QRegularExpressionMatch m = dateIso.match(t);
    if (m.hasMatch())
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else if ((m = dateDmy.match(t)).hasMatch())
        date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (m.hasMatch()) {
        // Impossible parts such as 31/02/2024 give an invalid QDate and are refused, not rolled
        // over.
        if (!date.isValid())
            mismatch(text, "a date");
        // Whatever follows the date may start with "T" ("2024-03-05T09:30") or with blanks. A date
        // with nothing after it is taken as midnight.
        t = t.mid(m.capturedLength());
        if (t.startsWith(QLatin1Char('T')))
            t = t.mid(1);
        t = t.trimmed();
        if (t.isEmpty())
            return QDateTime(date, QTime(0, 0));
    }
    // The time expression is anchored at both ends, so any trailing text fails, and so does a date
    // followed by text that is not a time.
    const QRegularExpressionMatch tm = time.match(t);
    if (!tm.hasMatch())
        mismatch(text, "a date or a time");
    int hour = tm.captured(1).toInt();
    const QString half = tm.captured(4).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            mismatch(text, "a time");
        // 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes 13. With AM/PM present, an hour
        // outside 1 to 12 is refused.
        hour = hour % 12 + (half == QLatin1String("PM") ? 12 : 0);
    }
    // Seconds default to 0. The validity check catches values such as 25:00 or 10:75.
    const QTime clock(hour, tm.captured(2).toInt(), tm.captured(3).isEmpty() ? 0 : tm.captured(3).toInt());
    if (!clock.isValid())
        mismatch(text, "a time");
    // A time with no date gets the time-only date.
    return QDateTime(date.isValid() ? date : timeOnlyDate(), clock);
}

Value parseValue(Form form, const QString& text)
{
    switch (form) {
    // Text never throws.
    case Form::Text: return Value::ofText(text);
    case Form::Number: return Value::ofNumber(parseNumber(text));
    case Form::YesNo: return Value::ofYesNo(parseYesNo(text));
    case Form::DateTime:
    case Form::Date:
    case Form::Time: return Value::ofDateTime(parseDateTime(text), form);
    }
    // Reached only for a form outside the enum; the text is kept as it is.
    return Value::ofText(text);
}

} // namespace zarn::office::outlook
