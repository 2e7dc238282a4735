/*
 * Wraps one Hunspell dictionary. load checks that the .aff and .dic files exist, opens them and
 * notes whether the dictionary is UTF-8; isCorrect and suggestions convert words to and from that
 * encoding around each Hunspell call.
 */
#include "framework/text/Speller.h"

#include <QFile>
#include <QFileInfo>

#include <hunspell/hunspell.hxx>

#include "platform/UserFiles.h"

namespace zarn {

QString Speller::defaultDictionary()
{
    return QStringLiteral("/usr/share/hunspell/en_AU");
}

Speller::Speller() = default;
Speller::~Speller() = default;

bool Speller::load(const QString& base)
{
    // Dropped first, so a refused load leaves the speller unloaded rather than still on the
    // previous dictionary.
    m_hunspell.reset();
    const QString aff = base + QStringLiteral(".aff");
    const QString dic = base + QStringLiteral(".dic");
    // Hunspell reports a missing file only on stderr, so look first.
    if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile() || isOpenDataFile(aff) || isOpenDataFile(dic))
        return false;
    m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    // Dictionaries not in UTF-8 are treated as Latin-1 by encode and decode.
    m_utf8 =
        QString::fromStdString(m_hunspell->get_dict_encoding()).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive)
        == 0;
    return true;
}

QByteArray Speller::encode(const QString& word) const
{
    return m_utf8 ? word.toUtf8() : word.toLatin1();
}

QString Speller::decode(const std::string& word) const
{
    return m_utf8 ? QString::fromStdString(word) : QString::fromLatin1(word.data(), qsizetype(word.size()));
}

bool Speller::isCorrect(const QString& word) const
{
    // Without a dictionary every word passes, so a session finds no misspelling.
    if (!m_hunspell)
        return true;
    return m_hunspell->spell(encode(word).toStdString());
}

QStringList Speller::suggestions(const QString& word) const
{
    QStringList out;
    if (!m_hunspell)
        return out;
    for (const std::string& s : m_hunspell->suggest(encode(word).toStdString()))
        out << decode(s);
    return out;
}

} // namespace zarn
