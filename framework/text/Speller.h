#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class Hunspell;

namespace zarn {

// A hunspell dictionary: checks words and offers corrections. The program uses
// Debian's Australian English dictionary.
class Speller {
public:
    // "/usr/share/hunspell/en_AU": the base of the .aff and .dic files.
    static QString defaultDictionary();

    Speller();
    ~Speller();
    Speller(const Speller&) = delete;
    Speller& operator=(const Speller&) = delete;

    // Loads base + ".aff" and base + ".dic"; false when either is missing.
    bool load(const QString& base = defaultDictionary());
    bool isLoaded() const { return m_hunspell != nullptr; }

    bool isCorrect(const QString& word) const;
    QStringList suggestions(const QString& word) const;

private:
    QByteArray encode(const QString& word) const;
    QString decode(const std::string& word) const;

    std::unique_ptr<Hunspell> m_hunspell;
    bool m_utf8 = true;
};

} // namespace zarn
