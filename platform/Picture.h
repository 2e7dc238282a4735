#pragma once

#include <cstdint>
#include <optional>

#include <QList>
#include <QString>
#include <QStringView>

#include "platform/Decimal.h"

namespace zarn {

// What a picture needs to know beyond its own text. Pictures never ask QLocale
// or the system locale: the same picture gives the same text on every machine.
struct PictureContext {
    // What a "$" in a number picture shows (the practice's currency symbol).
    // A currency written into the picture as "~text~" shows that text instead.
    QString currencySymbol = QStringLiteral("$");
    // The year around which a two-digit year typed by the user is read
    // (80 years back, 19 ahead, unless the picture says otherwise); 0 is this year.
    int referenceYear = 0;
};

// A display picture of the original runtime, used for every column, entry,
// report field, filter value and export that shows a number, date or time:
//
//   @n$-17.2b  number: [currency][sign][fill]size[grouping][places][sign][currency][B]
//   @d17b      date:   [0]form[separator][<|>range][B]   forms 1..18
//   @t7        time:   [0]form[separator][B]             forms 1..8
//   @s255      string of at most 255 characters
//   @p<<#p     pattern: # a digit, < a digit or a blank for a leading zero
//
// The letter may be either case and the "@" may be left out ("n$-17.2b", as the
// report layouts and the template catalogue store them). Picture.cpp holds the
// table of every form and the choices made for the Windows ones (@d17, @t7 ...).
//
// format() gives what the runtime gave: a number right-aligned in its size, a
// date or time at the fixed positions of its form (a non-zero-filled first
// part has a leading blank). Code that puts a formatted value into a sentence
// or a cell clips it with trimmed(), as the Parts say "left-justified and clipped".
// A value that does not fit shows "#" across the width; so does an invalid Decimal.
class Picture {
public:
    enum class Kind { Plain, String, Number, Date, Time, Pattern };

    // An empty or unknown picture is Plain: values show in their plain form.
    explicit Picture(QStringView picture = {});

    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    // The number of characters the picture produces; 0 when it has no fixed width.
    int width() const;
    // Places after the point of a number picture (0 for other kinds).
    int places() const { return m_kind == Kind::Number ? m_places : 0; }
    bool blankWhenZero() const { return m_blank; }

    // A number by a number picture; by a date or time picture its whole part is
    // the day number or the time value.
    QString format(const Decimal& value, const PictureContext& ctx = {}) const;
    // A number, a day number (date picture), a time value (time picture) or a
    // page number (pattern picture).
    QString format(int64_t value, const PictureContext& ctx = {}) const;
    QString format(double, const PictureContext& = {}) const = delete; // money is never a double
    // A text by a string picture (cut to its size); by another kind the text is
    // first read as a number, a day number or a time value (not a number: 0).
    QString format(const QString& text, const PictureContext& ctx = {}) const;

    // Reading what the user typed (an entry, a filter value) by the same picture.
    // A blank text reads as 0 ("no date", "no time"). nullopt: not readable.
    // A number keeps the picture's places, rounding half away from zero; it may
    // carry grouping, a currency symbol, a leading or trailing minus or
    // parentheses; one that would not fit the picture's size is refused.
    std::optional<Decimal> readNumber(QStringView text, const PictureContext& ctx = {}) const;
    // A date in the order of the picture's form (day first for @d17), with "/",
    // "-", "." or blanks between the parts, or a month name; a missing year is
    // the reference year; two-digit years fall in the picture's century window.
    std::optional<int32_t> readDate(QStringView text, const PictureContext& ctx = {}) const;
    // A time as h, h:mm, h:mm:ss, hmm or hhmmss, with an optional am/pm.
    std::optional<int32_t> readTime(QStringView text, const PictureContext& ctx = {}) const;
    // A string picture cuts the text to its size.
    QString readText(QStringView text) const;

private:
    enum class Sign : unsigned char { None, Leading, Trailing, Parens };

    std::optional<Decimal> scanNumber(QStringView text, const PictureContext& ctx) const;
    QString formatNumber(const Decimal& value, const PictureContext& ctx) const;
    QString formatDate(int64_t date) const;
    QString formatTime(int64_t time) const;
    QString formatPattern(int64_t value) const;
    QString hashes() const;
    void parseNumber(QStringView s);
    bool parseDateTimeHead(QStringView s, qsizetype& i, int largest);
    void parseDate(QStringView s);
    void parseTime(QStringView s);
    void parsePattern(QStringView s);

    QString m_text;
    Kind m_kind = Kind::Plain;
    bool m_blank = false;
    int m_size = 0; // number and string size, date/time form
    // Number pictures.
    QString m_leadCurrency; // "$" means the context's symbol
    QString m_trailCurrency;
    bool m_leadDollar = false;
    bool m_trailDollar = false;
    bool m_currencyBeforeSign = true;
    bool m_trailSignBeforeCurrency = true;
    Sign m_sign = Sign::None;
    QChar m_fill;     // '0', '_', '*' or none
    QChar m_grouping; // none, ',', '.', ' ', '-'
    QChar m_decimal;  // none (implied), '.', ','
    int m_places = 0;
    // Date and time pictures.
    bool m_zeroFill = false;
    QChar m_lead;         // '*' instead of the leading blank
    QChar m_separator;    // none: the form's own
    int m_pastYears = 80; // century window of two-digit years
    // Pattern pictures.
    QString m_pattern;
};

// A value list written as a choice text: "Today|#1|Last 7 days|#2" (each
// shown text followed by its stored value) or "Red|Green" (values as shown).
class ChoiceList {
public:
    struct Choice {
        QString text;
        QString value;
    };

    explicit ChoiceList(QStringView choices = {});

    const QList<Choice>& choices() const { return m_choices; }
    // The text shown for a stored value; the value itself when it is not in the list.
    QString textFor(QStringView value) const;
    // The stored value of a shown text (compared without regard to case).
    std::optional<QString> valueFor(QStringView text) const;

private:
    QList<Choice> m_choices;
};

} // namespace zarn
