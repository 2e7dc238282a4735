#include "platform/Picture.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include <QStringList>

#include "platform/DateTime.h"

// The forms, as this port renders them. Examples are 5 March 2007 and 17:05:09.
// Without the "0" flag the first part of a numeric form is blank-filled to two
// places (the runtime's "Dd", "Hh"); the "*" flag fills it with an asterisk.
// "no date" (0) and "no time" (0) always show blank, with or without "B".
//
//   date    form                      @dN              @d0N
//   @d1     mm/dd/yy                  " 3/05/07"       "03/05/07"
//   @d2     mm/dd/yyyy                " 3/05/2007"     "03/05/2007"
//   @d3     mmm d, yyyy               "Mar 5, 2007"    "Mar 05, 2007"
//   @d4     mmmmmmmmm d, yyyy         "March 5, 2007"  "March 05, 2007"
//   @d5     dd/mm/yy                  " 5/03/07"       "05/03/07"   (MYOB default @d05)
//   @d6     dd/mm/yyyy                " 5/03/2007"     "05/03/2007" (Outlook exchange)
//   @d7     dd mmm yy                 " 5 Mar 07"      "05 Mar 07"
//   @d8     dd mmm yyyy               " 5 Mar 2007"    "05 Mar 2007"
//   @d9     yy/mm/dd                  "07/03/05"
//   @d10    yyyy/mm/dd                "2007/03/05"
//   @d11    yymmdd                    "070305"
//   @d12    yyyymmdd                  "20070305"
//   @d13    mm/yy                     " 3/07"          "03/07"
//   @d14    mm/yyyy                   " 3/2007"        "03/2007"
//   @d15    yy/mm                     "07/03"
//   @d16    yyyy/mm                   "2007/03"
//   @d17    Windows short date        "05/03/2007"  Zarn's practices are Australian, so the
//                                     short date is dd/mm/yyyy, always zero-filled.
//   @d18    Windows long date         "Monday, 5 March 2007"  (the Australian long date)
//   A separator after the form replaces "/" (and the blanks of @d7/@d8):
//   "." period, "`" comma, "-" hyphen, "_" blank. Month names are English, the
//   abbreviation is the first three letters ("Mar"); the runtime's word forms
//   @d3/@d4 show the day without a leading blank, as a sentence wants it.
//
//   time    form                      @tN              @t0N
//   @t1     hh:mm                     "17:05", " 9:05" "09:05"   (also durations: 1:30)
//   @t2     hhmm                      "1705"
//   @t3     hh:mmXM                   " 5:05PM"        "05:05PM"
//   @t4     hh:mm:ss                  "17:05:09"
//   @t5     hhmmss                    "170509"
//   @t6     hh:mm:ssXM                " 5:05:09PM"
//   @t7     Windows short time        "5:05 PM"        "05:05 PM"  (Australian "h:mm tt")
//   @t8     Windows long time         "5:05:09 PM"                 (Australian "h:mm:ss tt")
//   The end of a day (8640001) shows as 24:00 in the 24-hour forms, 12:00AM in the others.
//
//   number  @n[currency][sign][fill]size[grouping][places][sign][currency][B]
//   currency  "$" (the context's symbol) or "~text~", before or after the number
//   sign      "-" leading minus, "(" ... ")" parentheses, "-" after the places a
//             trailing minus. The runtime hid the minus of a negative value when the
//             picture had no sign; that shows a wrong amount, so here such a value
//             gets a leading minus all the same.
//   fill      "0" zeros, "_" blanks (no grouping), "*" asterisks
//   size      all characters, currency, sign and separators included; the text is
//             right-aligned in it; "@n0" has no fixed width
//   grouping  "," by default (none with the "0" or "_" fill); "." "_" (blank) "-"
//   places    ".2" point, "`2" comma (grouping becomes "."), "v2" or "_2" no separator
//   B         blank when the value, rounded to the places, is zero
//   @n$-17.2b   -1234.5 -> "       $-1,234.50"  (currency before the sign, as written)
//   @n-17.2     -1234.5 -> "        -1,234.50"
//   @n$(14.2)   -1234.5 -> "   $(1,234.50)",  1234.5 -> "    $1,234.50 "
//   @n08        12 -> "00000012"          @n-14  1234567 -> "     1,234,567"
//
//   string  @sN: the text cut to N characters.
//   pattern @p...p: "#" a digit, "<" a digit or a blank for a leading zero, anything
//           else as written: "pPage <<#p" with 5 -> "Page   5".

namespace zarn {

namespace {

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

QString monthName(int month)
{
    return QString::fromLatin1(kMonths[month - 1]);
}
QString monthAbbr(int month)
{
    return QString::fromLatin1(kMonths[month - 1], 3);
}

QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads digits at i; -1 when there are none.
int readInt(QStringView s, qsizetype& i)
{
    if (i >= s.size() || !isAsciiDigit(s[i]))
        return -1;
    int v = 0;
    while (i < s.size() && isAsciiDigit(s[i]) && v < 100000)
        v = v * 10 + (s[i++].unicode() - '0');
    return v;
}

// The order of a date form's parts: d day, m month, y year.
QStringView dateOrder(int form)
{
    if (form <= 4)
        return u"mdy";
    if (form <= 8 || form >= 17)
        return u"dmy";
    if (form <= 12)
        return u"ymd";
    return form <= 14 ? QStringView(u"my") : QStringView(u"ym");
}

constexpr int kDateWidths[] = {0, 8, 10, 12, 18, 8, 10, 9, 11, 8, 10, 6, 8, 5, 7, 5, 7, 10, 28};
constexpr int kTimeWidths[] = {0, 5, 4, 7, 8, 6, 10, 8, 11};

} // namespace

// ---------------------------------------------------------------- the picture text

Picture::Picture(QStringView picture) : m_text(picture.trimmed().toString())
{
    QStringView s = QStringView(m_text);
    if (s.startsWith(u'@'))
        s = s.mid(1);
    if (s.isEmpty())
        return;
    const QStringView rest = s.mid(1);
    switch (s[0].toLower().unicode()) {
    case 'n':
        m_kind = Kind::Number;
        parseNumber(rest);
        break;
    case 'd':
        m_kind = Kind::Date;
        parseDate(rest);
        break;
    case 't':
        m_kind = Kind::Time;
        parseTime(rest);
        break;
    case 's': {
        qsizetype i = 0;
        const int size = readInt(rest, i);
        if (size >= 0) {
            m_kind = Kind::String;
            m_size = size;
        }
        break;
    }
    case 'p':
        m_kind = Kind::Pattern;
        parsePattern(rest);
        break;
    default: break;
    }
}

void Picture::parseNumber(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto at = [&](qsizetype k) { return k < n ? s[k] : QChar(); };
    bool ok = true;
    auto readCurrency = [&](QString& out, bool& dollar) {
        if (at(i) == u'$') {
            dollar = true;
            out = QStringLiteral("$");
            ++i;
            return true;
        }
        if (at(i) == u'~') {
            const qsizetype end = s.indexOf(u'~', i + 1);
            if (end < 0) {
                ok = false;
                return false;
            }
            out = s.mid(i + 1, end - i - 1).toString();
            i = end + 1;
            return true;
        }
        return false;
    };

    bool gotCurrency = false;
    bool gotSign = false;
    for (int k = 0; k < 2 && ok; ++k) {
        if (!gotCurrency && readCurrency(m_leadCurrency, m_leadDollar)) {
            gotCurrency = true;
            m_currencyBeforeSign = !gotSign;
        } else if (!gotSign && (at(i) == u'-' || at(i) == u'(')) {
            m_sign = at(i) == u'-' ? Sign::Leading : Sign::Parens;
            gotSign = true;
            ++i;
        }
    }
    if (!ok) {
        m_kind = Kind::Plain;
        return;
    }
    if ((at(i) == u'0' || at(i) == u'_' || at(i) == u'*') && isAsciiDigit(at(i + 1)))
        m_fill = s[i++];
    m_size = readInt(s, i);
    if (m_size < 0) {
        m_kind = Kind::Plain;
        return;
    }

    auto readPlaces = [&]() {
        const QChar c = at(i);
        if (!isAsciiDigit(at(i + 1)))
            return false;
        if (c == u'.')
            m_decimal = u'.';
        else if (c == u'`')
            m_decimal = u',';
        else if (c != u'v' && c != u'V' && c != u'_')
            return false; // "v" and "_" leave the separator out
        ++i;
        m_places = readInt(s, i);
        return true;
    };
    if (!readPlaces()) {
        const QChar c = at(i);
        const QChar next = at(i + 1);
        const bool placesFollow = next == u'.' || next == u'`' || next == u'v' || next == u'V';
        if (c == u'.' || c == u'_' || (c == u'-' && placesFollow)) {
            m_grouping = c == u'_' ? QChar(u' ') : c;
            ++i;
            readPlaces();
        }
    }

    // Places beyond two digits are not a picture: each would be a shown "0",
    // and "@n-10.192026" would build a text of that many for every value.
    if (m_places > 99) {
        m_kind = Kind::Plain;
        return;
    }

    bool gotTrailSign = false;
    bool gotTrailCurrency = false;
    while (i < n && ok) {
        const QChar c = s[i];
        if (c == u'-' && m_sign == Sign::None && !gotTrailSign) {
            m_sign = Sign::Trailing;
            gotTrailSign = true;
            m_trailSignBeforeCurrency = !gotTrailCurrency;
            ++i;
        } else if (c == u')' && m_sign == Sign::Parens && !gotTrailSign) {
            gotTrailSign = true;
            m_trailSignBeforeCurrency = !gotTrailCurrency;
            ++i;
        } else if (!gotTrailCurrency && readCurrency(m_trailCurrency, m_trailDollar)) {
            gotTrailCurrency = true;
        } else if ((c == u'b' || c == u'B') && i == n - 1) {
            m_blank = true;
            ++i;
        } else {
            ok = false;
        }
    }
    if (!ok) {
        m_kind = Kind::Plain;
        return;
    }
    // "." both groups and marks the point in "@n14..2": a text it wrote could
    // not be read back, so "." grouping takes the comma point, as "`" does.
    if (m_grouping == u'.' && m_decimal == u'.')
        m_decimal = u',';
    if (m_grouping.isNull() && (m_fill.isNull() || m_fill == u'*'))
        m_grouping = m_decimal == u',' ? u'.' : u',';
}

// The part that date and time pictures share: zero fill or a leading "*", the
// format number (1 to `largest`) and the separator. False, with the picture
// made plain, when the number is out of range.
bool Picture::parseDateTimeHead(QStringView s, qsizetype& i, int largest)
{
    if (i + 1 < s.size() && s[i] == u'0' && isAsciiDigit(s[i + 1])) {
        m_zeroFill = true;
        ++i;
    } else if (i < s.size() && s[i] == u'*') {
        m_lead = u'*';
        ++i;
    }
    m_size = readInt(s, i);
    if (m_size < 1 || m_size > largest) {
        m_kind = Kind::Plain;
        return false;
    }
    if (i < s.size()) {
        switch (s[i].unicode()) {
        case '.':
            m_separator = u'.';
            ++i;
            break;
        case '`':
            m_separator = u',';
            ++i;
            break;
        case '-':
            m_separator = u'-';
            ++i;
            break;
        case '_':
            m_separator = u' ';
            ++i;
            break;
        default: break;
        }
    }
    return true;
}

void Picture::parseDate(QStringView s)
{
    qsizetype i = 0;
    if (!parseDateTimeHead(s, i, 18))
        return;
    if (i < s.size() && (s[i] == u'<' || s[i] == u'>')) {
        const bool past = s[i] == u'<';
        ++i;
        int range = readInt(s, i);
        if (range < 0)
            range = 80;
        range = qMin(range, 99);
        m_pastYears = past ? range : 99 - range;
    }
    if (i < s.size() && (s[i] == u'b' || s[i] == u'B')) {
        m_blank = true;
        ++i;
    }
    if (i != s.size())
        m_kind = Kind::Plain;
}

void Picture::parseTime(QStringView s)
{
    qsizetype i = 0;
    if (!parseDateTimeHead(s, i, 8))
        return;
    if (i < s.size() && (s[i] == u'b' || s[i] == u'B')) {
        m_blank = true;
        ++i;
    }
    if (i != s.size())
        m_kind = Kind::Plain;
}

void Picture::parsePattern(QStringView s)
{
    QStringView body = s;
    if (body.endsWith(u'b') || body.endsWith(u'B')) {
        const QStringView shorter = body.chopped(1);
        if (shorter.endsWith(u'p') || shorter.endsWith(u'P')) {
            m_blank = true;
            body = shorter;
        }
    }
    if (body.endsWith(u'p') || body.endsWith(u'P'))
        body.chop(1);
    m_pattern = body.toString();
}

int Picture::width() const
{
    switch (m_kind) {
    case Kind::Number:
    case Kind::String: return m_size;
    case Kind::Date: return kDateWidths[m_size];
    case Kind::Time: return kTimeWidths[m_size];
    case Kind::Pattern: return static_cast<int>(m_pattern.size());
    case Kind::Plain: break;
    }
    return 0;
}

QString Picture::hashes() const
{
    const int w = width();
    return QString(w > 0 ? w : 4, u'#');
}

// ---------------------------------------------------------------- formatting

QString Picture::format(const Decimal& value, const PictureContext& ctx) const
{
    switch (m_kind) {
    case Kind::Number: return formatNumber(value, ctx);
    case Kind::Date:
    case Kind::Time:
    case Kind::Pattern: {
        int64_t whole = 0;
        if (!value.unitsAt(0, whole))
            return hashes();
        return format(whole, ctx);
    }
    case Kind::String: return format(value.toText(), ctx);
    case Kind::Plain: break;
    }
    return value.toText();
}

QString Picture::format(int64_t value, const PictureContext& ctx) const
{
    switch (m_kind) {
    case Kind::Number: return formatNumber(Decimal(value, 0), ctx);
    case Kind::Date: return formatDate(value);
    case Kind::Time: return formatTime(value);
    case Kind::Pattern: return formatPattern(value);
    case Kind::String: return format(QString::number(value), ctx);
    case Kind::Plain: break;
    }
    return QString::number(value);
}

QString Picture::format(const QString& text, const PictureContext& ctx) const
{
    switch (m_kind) {
    case Kind::String: return m_size > 0 ? text.left(m_size) : text;
    case Kind::Number: {
        // Read without the size check, so that a value too wide still shows "#".
        const std::optional<Decimal> v = scanNumber(text, ctx);
        return formatNumber(v.value_or(Decimal(0, 0)), ctx);
    }
    case Kind::Date:
    case Kind::Time:
    case Kind::Pattern: {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        return format(static_cast<int64_t>(ok ? v : 0), ctx);
    }
    case Kind::Plain: break;
    }
    return text;
}

QString Picture::formatNumber(const Decimal& value, const PictureContext& ctx) const
{
    if (!value.isValid())
        return hashes();
    const int scale = qMin(m_places, static_cast<int>(Decimal::kMaxScale));
    const Decimal r = value.rounded(scale);
    if (!r.isValid())
        return hashes();
    if (m_blank && r.isZero())
        return QString();
    const bool negative = r.sign() < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(r.units()) : static_cast<uint64_t>(r.units());
    uint64_t p = 1;
    for (int k = 0; k < scale; ++k)
        p *= 10;

    // Reports and lists format numbers by the hundred thousand: the text is
    // written into one string, the whole part's digits (grouped) from the right.
    std::array<char16_t, 32> whole{};
    std::size_t first = whole.size();
    const bool grouped = !m_grouping.isNull() && m_fill != u'0' && m_fill != u'_';
    uint64_t w = magnitude / p;
    for (int count = 0;; ++count) {
        if (grouped && count > 0 && count % 3 == 0)
            whole[--first] = m_grouping.unicode();
        whole[--first] = char16_t(u'0' + w % 10);
        w /= 10;
        if (w == 0)
            break;
    }
    const QStringView wholeText(whole.data() + first, qsizetype(whole.size() - first));
    const bool point = m_places > 0 && !m_decimal.isNull();
    const qsizetype bodySize = wholeText.size() + (point ? 1 : 0) + (m_places > 0 ? m_places : 0);

    const QString& lead = m_leadDollar ? ctx.currencySymbol : m_leadCurrency;
    const QString& trail = m_trailDollar ? ctx.currencySymbol : m_trailCurrency;
    char16_t leadSign = 0;
    char16_t trailSign = 0;
    switch (m_sign) {
    case Sign::None:
    case Sign::Leading: leadSign = negative ? u'-' : 0; break;
    case Sign::Parens:
        leadSign = negative ? u'(' : 0;
        trailSign = negative ? u')' : u' ';
        break;
    case Sign::Trailing: trailSign = negative ? u'-' : u' '; break;
    }
    const qsizetype used = lead.size() + (leadSign ? 1 : 0) + bodySize + trail.size() + (trailSign ? 1 : 0);
    if (m_size > 0 && used > m_size)
        return hashes();
    const qsizetype pad = m_size > 0 ? m_size - used : 0;
    const bool fillInside = m_fill == u'0' || m_fill == u'*';

    QString out(pad + used, Qt::Uninitialized);
    char16_t* at = reinterpret_cast<char16_t*>(out.data());
    const auto put = [&at](QStringView t) {
        std::copy_n(t.utf16(), t.size(), at);
        at += t.size();
    };
    const auto fill = [&at, pad](char16_t c) { at = std::fill_n(at, pad, c); };
    if (!fillInside)
        fill(u' ');
    if (m_currencyBeforeSign) {
        put(lead);
        if (leadSign)
            *at++ = leadSign;
    } else {
        if (leadSign)
            *at++ = leadSign;
        put(lead);
    }
    if (fillInside)
        fill(m_fill.unicode());
    put(wholeText);
    if (m_places > 0) {
        if (point)
            *at++ = m_decimal.unicode();
        uint64_t f = magnitude % p;
        for (int k = scale - 1; k >= 0; --k) {
            at[k] = char16_t(u'0' + f % 10);
            f /= 10;
        }
        at = std::fill_n(at + scale, m_places - scale, u'0');
    }
    if (m_trailSignBeforeCurrency) {
        if (trailSign)
            *at++ = trailSign;
        put(trail);
    } else {
        put(trail);
        if (trailSign)
            *at++ = trailSign;
    }
    return out;
}

QString Picture::formatDate(int64_t date) const
{
    if (date == DateTime::kNoDate)
        return QString();
    if (date < DateTime::kFirstDate || date > DateTime::kLastDate)
        return hashes();
    const DateTime::Ymd d = DateTime::toYmd(static_cast<int32_t>(date));
    const QChar sep = m_separator.isNull() ? QChar(u'/') : m_separator;
    const QChar space = m_separator.isNull() ? QChar(u' ') : m_separator;
    auto first = [&](int v) -> QString {
        if (m_zeroFill || v >= 10)
            return two(v);
        return QString(m_lead.isNull() ? QChar(u' ') : m_lead) + QString::number(v);
    };
    const QString dayWord = m_zeroFill ? two(d.day) : QString::number(d.day);
    const QString yy = two(d.year % 100);
    const QString yyyy = QString::number(d.year);
    switch (m_size) {
    case 1: return first(d.month) + sep + two(d.day) + sep + yy;
    case 2: return first(d.month) + sep + two(d.day) + sep + yyyy;
    case 3: return monthAbbr(d.month) + u' ' + dayWord + u", " + yyyy;
    case 4: return monthName(d.month) + u' ' + dayWord + u", " + yyyy;
    case 5: return first(d.day) + sep + two(d.month) + sep + yy;
    case 6: return first(d.day) + sep + two(d.month) + sep + yyyy;
    case 7: return first(d.day) + space + monthAbbr(d.month) + space + yy;
    case 8: return first(d.day) + space + monthAbbr(d.month) + space + yyyy;
    case 9: return yy + sep + two(d.month) + sep + two(d.day);
    case 10: return yyyy + sep + two(d.month) + sep + two(d.day);
    case 11: return yy + two(d.month) + two(d.day);
    case 12: return yyyy + two(d.month) + two(d.day);
    case 13: return first(d.month) + sep + yy;
    case 14: return first(d.month) + sep + yyyy;
    case 15: return yy + sep + two(d.month);
    case 16: return yyyy + sep + two(d.month);
    case 17: return two(d.day) + sep + two(d.month) + sep + yyyy;
    case 18:
        return QString::fromLatin1(kWeekdays[DateTime::weekday(static_cast<int32_t>(date))]) + u", "
               + QString::number(d.day) + u' ' + monthName(d.month) + u' ' + yyyy;
    default: break;
    }
    return hashes();
}

QString Picture::formatTime(int64_t time) const
{
    if (time == DateTime::kNoTime)
        return QString();
    if (time < 1 || time > DateTime::kEndOfDay)
        return hashes();
    const DateTime::Hms t = DateTime::toHms(static_cast<int32_t>(time));
    const QChar sep = m_separator.isNull() ? QChar(u':') : m_separator;
    auto first = [&](int v) -> QString {
        if (m_zeroFill || v >= 10)
            return two(v);
        return QString(m_lead.isNull() ? QChar(u' ') : m_lead) + QString::number(v);
    };
    const int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    const QString xm = t.hour < 12 || t.hour == 24 ? QStringLiteral("AM") : QStringLiteral("PM");
    const QString windowsHour = m_zeroFill ? two(h12) : QString::number(h12);
    switch (m_size) {
    case 1: return first(t.hour) + sep + two(t.minute);
    case 2: return first(t.hour) + two(t.minute);
    case 3: return first(h12) + sep + two(t.minute) + xm;
    case 4: return first(t.hour) + sep + two(t.minute) + sep + two(t.second);
    case 5: return first(t.hour) + two(t.minute) + two(t.second);
    case 6: return first(h12) + sep + two(t.minute) + sep + two(t.second) + xm;
    case 7: return windowsHour + sep + two(t.minute) + u' ' + xm;
    case 8: return windowsHour + sep + two(t.minute) + sep + two(t.second) + u' ' + xm;
    default: break;
    }
    return hashes();
}

QString Picture::formatPattern(int64_t value) const
{
    if (m_blank && value == 0)
        return QString();
    if (value < 0)
        return hashes();
    const QString digits = QString::number(value);
    qsizetype next = digits.size() - 1;
    QString out = m_pattern;
    for (qsizetype k = out.size() - 1; k >= 0; --k) {
        const QChar c = out[k];
        if (c != u'#' && c != u'<')
            continue;
        if (next >= 0)
            out[k] = digits[next--];
        else
            out[k] = c == u'#' ? QChar(u'0') : QChar(u' ');
    }
    return next >= 0 ? hashes() : out;
}

// ---------------------------------------------------------------- reading

std::optional<Decimal> Picture::readNumber(QStringView text, const PictureContext& ctx) const
{
    const std::optional<Decimal> v = scanNumber(text, ctx);
    if (v && m_kind == Kind::Number && m_size > 0 && formatNumber(*v, ctx) == hashes())
        return std::nullopt;
    return v;
}

std::optional<Decimal> Picture::scanNumber(QStringView text, const PictureContext& ctx) const
{
    QString s = text.trimmed().toString();
    const bool isNumber = m_kind == Kind::Number;
    const int places = isNumber ? qMin(m_places, static_cast<int>(Decimal::kMaxScale)) : -1;
    if (s.isEmpty())
        return Decimal(0, places < 0 ? 0 : places);

    // Currency texts may be typed or pasted with the value.
    for (const QString& symbol :
         {isNumber && !m_leadDollar ? m_leadCurrency : QString(),
          isNumber && !m_trailDollar ? m_trailCurrency : QString(), ctx.currencySymbol, QStringLiteral("$")}) {
        const QString sym = symbol.trimmed();
        if (!sym.isEmpty() && !sym.contains(u'-') && !sym.contains(u'.') && !sym.contains(u','))
            s.remove(sym);
    }
    // An asterisk fill is what the picture itself shows before the digits.
    if (isNumber && m_fill == u'*')
        s.remove(u'*');
    s = s.trimmed();
    bool negative = false;
    if (s.startsWith(u'(') && s.endsWith(u')')) {
        negative = true;
        s = s.mid(1, s.size() - 2).trimmed();
    }
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = negative != (s[0] == u'-');
        s = s.mid(1).trimmed();
    } else if (s.endsWith(u'-')) {
        negative = !negative;
        s.chop(1);
        s = s.trimmed();
    }

    // With "." grouping and no point of its own, a "." is grouping ("1.234.567").
    const bool commaPoint = isNumber && (m_decimal == u',' || (m_decimal.isNull() && m_grouping == u'.'));
    const QChar point = commaPoint ? QChar(u',') : QChar(u'.');
    const QChar otherMark = point == u'.' ? QChar(u',') : QChar(u'.');
    QString whole;
    QString fraction;
    bool seenPoint = false;
    for (const QChar c : std::as_const(s)) {
        if (isAsciiDigit(c)) {
            (seenPoint ? fraction : whole) += c;
        } else if (c == point && !seenPoint) {
            seenPoint = true;
        } else if (c == otherMark || c == u' ' || (isNumber && !m_grouping.isNull() && c == m_grouping)) {
            if (seenPoint)
                return std::nullopt; // grouping belongs before the point
        } else {
            return std::nullopt;
        }
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // A picture without a decimal separator reads its last digits as the places.
    if (isNumber && m_decimal.isNull() && m_places > 0 && !seenPoint) {
        const QString all = whole;
        whole = all.left(qMax<qsizetype>(0, all.size() - m_places));
        fraction = all.right(qMin<qsizetype>(all.size(), m_places));
    }

    const int scale = places >= 0 ? places : static_cast<int>(qMin<qsizetype>(fraction.size(), Decimal::kMaxScale));
    __int128 units = 0;
    for (const QChar c : std::as_const(whole)) {
        units = units * 10 + (c.unicode() - '0');
        if (units > std::numeric_limits<int64_t>::max())
            return std::nullopt;
    }
    for (int k = 0; k < scale; ++k) {
        units = units * 10 + (k < fraction.size() ? fraction[k].unicode() - '0' : 0);
        if (units > std::numeric_limits<int64_t>::max())
            return std::nullopt;
    }
    if (fraction.size() > scale && fraction[scale] >= u'5')
        ++units; // half away from zero: the sign is applied after
    if (units > std::numeric_limits<int64_t>::max())
        return std::nullopt;
    return Decimal(static_cast<int64_t>(negative ? -units : units), scale);
}

namespace {

// A word typed in a date: a month (1..12), 0 for a word to pass over
// (a weekday, an ordinal ending), -1 for anything else.
int dateWord(const QString& word)
{
    const QString w = word.toLower();
    if (w == u"st" || w == u"nd" || w == u"rd" || w == u"th" || w == u"of")
        return 0;
    if (w.size() < 3)
        return -1;
    for (int m = 1; m <= 12; ++m) {
        if (monthName(m).toLower().startsWith(w))
            return m;
    }
    for (const char* day : kWeekdays) {
        if (QString::fromLatin1(day).toLower().startsWith(w))
            return 0;
    }
    return -1;
}

// The numbers of a typed date, and the month when it was written as a word.
struct DateTokens {
    QStringList numbers;
    int namedMonth = 0;
};

std::optional<DateTokens> tokeniseDate(const QString& s)
{
    DateTokens t;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype start = i;
        if (isAsciiDigit(s[i])) {
            while (i < s.size() && isAsciiDigit(s[i]))
                ++i;
            if (i - start > 8)
                return std::nullopt;
            t.numbers.append(s.mid(start, i - start));
        } else if (s[i].isLetter()) {
            while (i < s.size() && s[i].isLetter())
                ++i;
            const int m = dateWord(s.mid(start, i - start));
            if (m < 0 || (m > 0 && t.namedMonth > 0))
                return std::nullopt;
            if (m > 0)
                t.namedMonth = m;
        } else {
            ++i; // a separator
        }
    }
    return t;
}

// One run of digits without separators ("050307", "20070305") split by the
// form's order; a four-digit run in a day form leaves the year out.
std::optional<QStringList> splitCompactDate(const QString& digits, const QString& order)
{
    if (digits.size() != 4 && digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    const bool longYear = digits.size() == 8 || (order.size() == 2 && digits.size() == 6);
    const bool noYear = order.size() == 3 && digits.size() == 4;
    QStringList parts;
    qsizetype pos = 0;
    for (const QChar part : order) {
        if (part == u'y' && noYear)
            continue;
        const qsizetype len = part == u'y' && longYear ? 4 : 2;
        parts.append(digits.mid(pos, len));
        pos += len;
    }
    if (pos != digits.size())
        return std::nullopt;
    return parts;
}

} // namespace

std::optional<int32_t> Picture::readDate(QStringView text, const PictureContext& ctx) const
{
    const QString s = text.trimmed().toString();
    if (s.isEmpty())
        return DateTime::kNoDate;
    std::optional<DateTokens> tokens = tokeniseDate(s);
    if (!tokens)
        return std::nullopt;

    const QString order = dateOrder(m_kind == Kind::Date ? m_size : 17).toString();
    QStringList& numbers = tokens->numbers;
    if (tokens->namedMonth == 0 && numbers.size() == 1 && numbers[0].size() >= 4) {
        const std::optional<QStringList> parts = splitCompactDate(numbers[0], order);
        if (!parts)
            return std::nullopt;
        numbers = *parts;
    }

    // Which parts the numbers stand for, in the form's order.
    QString wanted = order;
    if (tokens->namedMonth > 0)
        wanted.remove(u'm');
    if (numbers.size() == wanted.size() - 1 && wanted.contains(u'y')) {
        if (tokens->namedMonth > 0 && wanted.size() == 2 && numbers[0].size() > 2)
            wanted = QStringLiteral("y"); // "March 2007": the first of the month
        else if (order.size() == 3)
            wanted.remove(u'y'); // "5/3": the reference year
    }
    if (numbers.size() != wanted.size() || wanted.isEmpty())
        return std::nullopt;

    const int referenceYear = ctx.referenceYear > 0 ? ctx.referenceYear : DateTime::toYmd(DateTime::today()).year;
    const int firstYear = referenceYear - (m_kind == Kind::Date ? m_pastYears : 80);
    int year = referenceYear;
    int month = tokens->namedMonth;
    int day = 1;
    for (qsizetype k = 0; k < wanted.size(); ++k) {
        const int value = numbers[k].toInt();
        switch (wanted[k].unicode()) {
        case 'y':
            // Two digits fall in the century window that starts at firstYear.
            year = numbers[k].size() > 2 ? value : firstYear + ((value - firstYear) % 100 + 100) % 100;
            break;
        case 'm': month = value; break;
        case 'd': day = value; break;
        default: break;
        }
    }
    const int32_t date = DateTime::fromYmd(year, month, day);
    if (date == DateTime::kNoDate)
        return std::nullopt;
    return date;
}

std::optional<int32_t> Picture::readTime(QStringView text, const PictureContext& ctx) const
{
    Q_UNUSED(ctx);
    QString s = text.trimmed().toString().toLower();
    if (s.isEmpty())
        return DateTime::kNoTime;
    s.remove(u'.'); // "9.30" reads as the compact "930"; "p.m." as "pm"
    if (m_lead == u'*')
        s.remove(u'*'); // the picture's own lead: "*9:00"
    int meridiem = 0;   // 1 am, 2 pm
    for (const auto& [suffix, value] :
         {std::pair{u"am", 1}, std::pair{u"pm", 2}, std::pair{u"a", 1}, std::pair{u"p", 2}}) {
        if (s.endsWith(QStringView(suffix))) {
            meridiem = value;
            s.chop(QStringView(suffix).size());
            s = s.trimmed();
            break;
        }
    }
    QList<QString> parts;
    QString current;
    for (const QChar c : std::as_const(s)) {
        if (isAsciiDigit(c)) {
            current += c;
        } else if (c == u':' || c == u' ' || c == u',' || c == u'-') {
            if (!current.isEmpty())
                parts.append(current);
            current.clear();
        } else {
            return std::nullopt;
        }
    }
    if (!current.isEmpty())
        parts.append(current);
    if (parts.size() == 1 && parts[0].size() > 2) {
        const QString d = parts[0];
        if (d.size() > 6)
            return std::nullopt;
        const qsizetype hourDigits = d.size() % 2 == 1 ? 1 : 2;
        parts = {d.left(hourDigits)};
        for (qsizetype k = hourDigits; k < d.size(); k += 2)
            parts.append(d.mid(k, 2));
    }
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    for (qsizetype k = 1; k < parts.size(); ++k) {
        if (parts[k].size() != 2)
            return std::nullopt;
    }
    int hour = parts[0].toInt();
    const int minute = parts.size() > 1 ? parts[1].toInt() : 0;
    const int second = parts.size() > 2 ? parts[2].toInt() : 0;
    if (meridiem != 0) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (meridiem == 2 ? 12 : 0);
    }
    const int32_t time = DateTime::fromHms(hour, minute, second);
    if (time == DateTime::kNoTime)
        return std::nullopt;
    return time;
}

QString Picture::readText(QStringView text) const
{
    if (m_kind == Kind::String && m_size > 0)
        return text.left(m_size).toString();
    return text.toString();
}

// ---------------------------------------------------------------- choice lists

ChoiceList::ChoiceList(QStringView choices)
{
    if (choices.isEmpty())
        return;
    const QList<QStringView> items = choices.split(u'|');
    for (qsizetype i = 0; i < items.size(); ++i) {
        Choice c{items[i].toString(), items[i].toString()};
        if (i + 1 < items.size() && items[i + 1].startsWith(u'#'))
            c.value = items[++i].mid(1).toString();
        m_choices.append(c);
    }
}

QString ChoiceList::textFor(QStringView value) const
{
    for (const Choice& c : m_choices) {
        if (c.value == value)
            return c.text;
    }
    return value.toString();
}

std::optional<QString> ChoiceList::valueFor(QStringView text) const
{
    for (const Choice& c : m_choices) {
        if (QStringView(c.text).compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return c.value;
    }
    return std::nullopt;
}

} // namespace zarn
