#include "framework/utility/CurrencyTranslatorClass.h"

namespace zarn {

namespace {

QString withoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

// "@n..." or "n..." with a number picture after it.
bool isNumberPicture(const QString& text)
{
    QStringView s = QStringView(text).trimmed();
    if (s.startsWith(u'@'))
        s = s.mid(1);
    return !s.isEmpty() && (s[0] == u'n' || s[0] == u'N') && Picture(s).kind() == Picture::Kind::Number;
}

} // namespace

void CurrencyTranslatorClass::AddTranslation(const QString& original, const QString& translation)
{
    m_translations.insert(withoutTrailingBlanks(original), translation);
}

void CurrencyTranslatorClass::clearTranslations()
{
    m_translations.clear();
}

QString CurrencyTranslatorClass::TranslateString(const QString& text) const
{
    const auto whole = m_translations.constFind(withoutTrailingBlanks(text));
    if (whole != m_translations.constEnd())
        return *whole;

    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'%', i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'%', open + 1);
        if (close < 0)
            break;
        const auto found = m_translations.constFind(text.mid(open + 1, close - open - 1));
        if (found != m_translations.constEnd()) {
            out += QStringView(text).mid(i, open - i);
            out += *found;
            i = close + 1;
        } else {
            // Not a word we know ("10% to 20%"): keep the first "%" and try the next as an opening.
            out += QStringView(text).mid(i, close - i);
            i = close;
        }
    }
    out += QStringView(text).mid(i);

    // A window text that is a picture starts with "@"; a sentence never does.
    if (out.startsWith(u'@') && isNumberPicture(out))
        return replaceCurrency(out, true);
    return out;
}

QString CurrencyTranslatorClass::TranslatePicture(const QString& picture) const
{
    if (!isNumberPicture(picture))
        return picture;
    return replaceCurrency(picture, false);
}

QString CurrencyTranslatorClass::TranslateListFormat(const QString& format) const
{
    if (symbol() == u"$")
        return format;
    QString out;
    out.reserve(format.size() + 16);
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'~') {
            // A heading: "@" and "$" inside it are text.
            qsizetype end = format.indexOf(u'~', i + 1);
            end = end < 0 ? format.size() : end + 1;
            out += QStringView(format).mid(i, end - i);
            i = end;
        } else if (c == u'@') {
            // A column picture runs to the next "@"; a currency text inside it is skipped over.
            qsizetype end = i + 1;
            while (end < format.size() && format[end] != u'@') {
                if (format[end] == u'~') {
                    const qsizetype close = format.indexOf(u'~', end + 1);
                    end = close < 0 ? format.size() : close;
                }
                ++end;
            }
            out += TranslatePicture(format.mid(i, end - i));
            if (end < format.size())
                out += u'@';
            i = end + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

PictureContext CurrencyTranslatorClass::pictureContext() const
{
    PictureContext ctx;
    const QString s = symbol();
    if (!s.isEmpty())
        ctx.currencySymbol = s;
    return ctx;
}

QString CurrencyTranslatorClass::symbol() const
{
    // "~" would end the currency text early; it cannot be part of a symbol.
    return CurrencySymbol.trimmed().remove(u'~');
}

QString CurrencyTranslatorClass::replaceCurrency(const QString& picture, bool everyOccurrence) const
{
    const QString sym = symbol();
    if (sym.isEmpty() || sym == u"$")
        return picture;
    const QString notation = u'~' + sym + u'~';
    QString out;
    out.reserve(picture.size() + notation.size());
    bool replaced = false;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture[i];
        if (c == u'~') {
            // An existing currency text, copied as it stands (the search goes on after it).
            qsizetype close = picture.indexOf(u'~', i + 1);
            close = close < 0 ? picture.size() - 1 : close;
            out += QStringView(picture).mid(i, close - i + 1);
            i = close;
        } else if (c == u'$' && (everyOccurrence || !replaced)) {
            out += notation;
            replaced = true;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace zarn
