/*
 * Walks a text word by word from m_pos. nextWord finds the next span of word characters, skipping
 * macros and any span with a digit. next checks each word against the ignore set, the change-all
 * map and the Speller until it stops at a misspelling, which it keeps as m_current. The answer
 * methods act on m_current, edit the text, move m_pos past the edit and clear m_current, so the
 * next call to next resumes after it.
 */
#include "framework/text/SpellingSession.h"

#include "framework/text/Speller.h"

namespace zarn {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

// Apostrophes and hyphens join letters into one word: "don't", "well-known".
bool isJoiner(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019) || c == QLatin1Char('-');
}

} // namespace

SpellingSession::SpellingSession(const Speller& speller, QString text, bool allowMacros)
    : m_speller(speller), m_text(std::move(text)), m_allowMacros(allowMacros)
{}

std::optional<SpellingSession::Span> SpellingSession::nextWord(qsizetype from) const
{
    const qsizetype n = m_text.size();
    qsizetype i = from;
    while (i < n) {
        const QChar c = m_text.at(i);
        // A "{" with no later "}" is not a macro and is passed over as a single non-word
        // character.
        if (m_allowMacros && c == QLatin1Char('{')) {
            const qsizetype close = m_text.indexOf(QLatin1Char('}'), i + 1);
            if (close >= 0) {
                i = close + 1;
                continue;
            }
        }
        if (!isWordChar(c)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool digits = false;
        while (i < n) {
            const QChar w = m_text.at(i);
            if (isWordChar(w)) {
                digits = digits || w.isDigit();
                ++i;
            } else if (isJoiner(w) && i + 1 < n && m_text.at(i + 1).isLetter()) {
                ++i;
            } else {
                break;
            }
        }
        // Numbers, references and codes are not words.
        if (!digits)
            return Span{start, i - start};
    }
    return std::nullopt;
}

std::optional<Misspelling> SpellingSession::next()
{
    m_current.reset();
    while (std::optional<Span> span = nextWord(m_pos)) {
        const QString word = m_text.mid(span->start, span->length);
        m_pos = span->start + span->length;
        if (m_ignored.contains(word))
            continue;
        if (const auto it = m_changeAll.constFind(word); it != m_changeAll.constEnd()) {
            // The replacement goes in unchecked and the scan resumes after it.
            m_text.replace(span->start, span->length, *it);
            m_pos = span->start + it->size();
            continue;
        }
        if (m_speller.isCorrect(word))
            continue;
        m_current = Misspelling{span->start, span->length, word, m_speller.suggestions(word)};
        return m_current;
    }
    m_pos = m_text.size();
    return std::nullopt;
}

void SpellingSession::ignore()
{
    m_current.reset();
}

void SpellingSession::ignoreAll()
{
    if (m_current)
        m_ignored.insert(m_current->word);
    m_current.reset();
}

void SpellingSession::change(const QString& replacement)
{
    replaceCurrent(replacement);
}

void SpellingSession::changeAll(const QString& replacement)
{
    // Recorded before replaceCurrent, which clears m_current.
    if (m_current)
        m_changeAll.insert(m_current->word, replacement);
    replaceCurrent(replacement);
}

void SpellingSession::replaceCurrent(const QString& replacement)
{
    if (!m_current)
        return;
    m_text.replace(m_current->start, m_current->length, replacement);
    m_pos = m_current->start + replacement.size();
    m_current.reset();
}

} // namespace zarn
