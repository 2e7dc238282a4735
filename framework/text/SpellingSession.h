#pragma once

#include <optional>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zarn {

class Speller;

struct Misspelling {
    qsizetype start = 0; // in the session's text as it is now
    qsizetype length = 0;
    QString word;
    QStringList suggestions;
};

// One pass over a text, misspelt word by misspelt word, applying the user's
// answers. With allowMacros a macro in braces, such as {MatterName}, is
// skipped whole; nothing in the text changes except the words the user
// changes, so every other character (a "<" or ">" included) comes back as it
// went in. The whole text is checked, however long.
class SpellingSession {
public:
    SpellingSession(const Speller& speller, QString text, bool allowMacros);

    // The next misspelt word after the last answer, or nothing at the end.
    // Words already answered with "Ignore All" or "Change All" are dealt with
    // on the way.
    std::optional<Misspelling> next();

    // Answers about the word next() gave last.
    void ignore();
    void ignoreAll();
    void change(const QString& replacement);
    void changeAll(const QString& replacement);

    const QString& text() const { return m_text; }

private:
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    std::optional<Span> nextWord(qsizetype from) const;
    void replaceCurrent(const QString& replacement);

    const Speller& m_speller;
    QString m_text;
    bool m_allowMacros;
    qsizetype m_pos = 0;
    std::optional<Misspelling> m_current;
    QSet<QString> m_ignored;
    QHash<QString, QString> m_changeAll;
};

} // namespace zarn
