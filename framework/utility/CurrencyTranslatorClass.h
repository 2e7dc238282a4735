#pragma once

#include <QHash>
#include <QString>

#include "platform/Picture.h"

namespace zarn {

// The process's translator (the global `Translator`): window texts
// pass through it, so that a text whose whole content is "GST" shows the
// practice's tax word, and amount pictures show the practice's currency symbol.
//
// The currency substitution touches number pictures only, never plain texts,
// so a message such as "Pay $5" never shows picture tildes. Texts have no
// length cap.
//
// A window's TranslateControl lives with the windows; it passes each entry's
// picture through TranslatePicture and a list's format through
// TranslateListFormat (every column's picture, each in its first "$").
class CurrencyTranslatorClass {
public:
    // The practice's currency symbol (System record); "$" leaves pictures as
    // designed. Blanks at either end are not part of the symbol.
    QString CurrencySymbol = QStringLiteral("$");

    // A text and what it shows instead, for whole texts and %word% parts.
    void AddTranslation(const QString& original, const QString& translation);
    void clearTranslations();

    // The whole text looked up (trailing blanks aside); otherwise every part
    // enclosed in per-cent signs whose word has a translation is replaced by it.
    // A text that is a number picture ("@n$-17.2") gets the currency symbol as
    // TranslatePicture would, but in every "$" it holds.
    QString TranslateString(const QString& text) const;

    // A number picture ("@n$-17.2", or "n$-17.2" as report layouts store it)
    // with its first "$" replaced by "~symbol~"; a "$" already inside a "~...~"
    // currency text is not a currency mark, so a symbol such as "S$" is never
    // replaced again and translating twice changes nothing. Other texts unchanged.
    QString TranslatePicture(const QString& picture) const;

    // A list format ("50L(2)M*~Date~@d17b@45R(2)M*~Price~L@n$-14.2b@...") with
    // every column picture passed through TranslatePicture; headings untouched.
    QString TranslateListFormat(const QString& format) const;

    // The context pictures format with: the symbol a plain "$" shows.
    PictureContext pictureContext() const;

private:
    QString symbol() const;
    QString replaceCurrency(const QString& picture, bool everyOccurrence) const;

    QHash<QString, QString> m_translations;
};

} // namespace zarn
