/*
 * Exercises SpellingSession, which walks a text one misspelling at a time against a Speller.
 * next() yields the word, its start, length and suggestions, or nothing when the text is done, and
 * text() gives the text with the answers applied. Each test answers every misspelling with change,
 * changeAll, ignore or ignoreAll before calling next() again. One Speller is loaded for the whole
 * suite and shared by every test, and loading it must succeed for the tests to run.
 */
#include <gtest/gtest.h>

#include "framework/text/Speller.h"
#include "framework/text/SpellingSession.h"

namespace zarn {
namespace {

class SpellingSessionTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Loaded once for all tests; a failed ASSERT in SetUpTestSuite makes the suite's tests
        // fail with the message given.
        speller = new Speller;
        ASSERT_TRUE(speller->load()) << "the en_AU dictionary (hunspell-en-au) is not installed";
    }
    static void TearDownTestSuite()
    {
        delete speller;
        speller = nullptr;
    }

    // The misspelt words in order, each answered with "Ignore".
    static QStringList misspelt(const QString& text, bool allowMacros = true)
    {
        // Ignoring each word leaves the text unchanged, which the EXPECT after the loop confirms.
        SpellingSession s(*speller, text, allowMacros);
        QStringList words;
        // The optional declared in the condition ends the loop when next() returns nothing.
        while (const std::optional<Misspelling> m = s.next()) {
            words << m->word;
            s.ignore();
        }
        EXPECT_EQ(s.text(), text);
        return words;
    }

    static Speller* speller;
};

Speller* SpellingSessionTest::speller = nullptr;

TEST_F(SpellingSessionTest, CorrectsNotesAndLeavesMacrosAndEveryOtherCharacterAlone)
{
    // Holds a braced macro, the characters < & > $, mixed line endings and a brace with no closing
    // partner; only the two misspelt words may change.
    const QString notes =
        QStringLiteral("Dear {MatterName},\nThe recieve date is < 5 days & the barister's fee > $100.\r\n{Unclosd");
    SpellingSession s(*speller, notes, true);

    std::optional<Misspelling> m = s.next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->word, QStringLiteral("recieve"));
    // start and length index the original text, so mid() gives back exactly the reported word.
    EXPECT_EQ(notes.mid(m->start, m->length), m->word);
    EXPECT_TRUE(m->suggestions.contains(QStringLiteral("receive")));
    s.change(QStringLiteral("receive"));

    m = s.next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->word, QStringLiteral("barister's"));
    s.change(QStringLiteral("barrister's"));

    // An unclosed brace is no macro, so its word is checked.
    m = s.next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->word, QStringLiteral("Unclosd"));
    s.ignore();

    // Once "Unclosd" is ignored nothing remains, and text() differs from the input only in the two
    // changed words.
    EXPECT_FALSE(s.next());
    EXPECT_EQ(s.text(),
              QStringLiteral(
                  "Dear {MatterName},\nThe receive date is < 5 days & the barrister's fee > $100.\r\n{Unclosd"));
}

TEST_F(SpellingSessionTest, WhatCountsAsAMisspeltWord)
{
    struct Case {
        QString text;
        bool allowMacros;
        QStringList misspelt;
    };
    // Straight and curly apostrophes are accepted alike, and words holding digits are not flagged.
    // With macros allowed a braced name is skipped whole, even with a blank inside; without them
    // "Nme" inside the braces is checked. A hyphenated word is reported whole, and empty text
    // yields nothing.
    const Case cases[] = {
        {QStringLiteral("don't don’t colour organise"), true, {}},
        {QStringLiteral("21st of May, ref 12AB34, B2B"), true, {}},
        {QStringLiteral("{ClientSurnameXyz} {Matter Nme}"), true, {}},
        {QStringLiteral("{Matter Nme}"), false, {QStringLiteral("Nme")}},
        {QStringLiteral("well-knwn"), true, {QStringLiteral("well-knwn")}},
        {QString(), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(misspelt(c.text, c.allowMacros), c.misspelt);
    }
}

TEST_F(SpellingSessionTest, AllAnswersCoverLaterOccurrences)
{
    SpellingSession change(*speller, QStringLiteral("teh cat, teh dog; Zarnish and teh end, Zarnish"), true);
    ASSERT_EQ(change.next()->word, QStringLiteral("teh"));
    // changeAll also changes the later occurrences, so next() moves straight on to the first
    // unknown word after the first "teh".
    change.changeAll(QStringLiteral("the"));
    ASSERT_EQ(change.next()->word, QStringLiteral("Zarnish"));
    // ignoreAll also covers the last "Zarnish", so next() finds nothing more.
    change.ignoreAll();
    EXPECT_FALSE(change.next());
    EXPECT_EQ(change.text(), QStringLiteral("the cat, the dog; Zarnish and the end, Zarnish"));
}

TEST_F(SpellingSessionTest, LongTextIsCheckedWhole)
{
    QString text;
    // Builds more than 25000 characters of correct text so the only misspelling lies past that
    // point; start must exceed it, showing that the end of the text is still checked.
    while (text.size() < 25000)
        text += QStringLiteral("The {MatterName} matter proceeds < slowly > today. ");
    const QString head = text;
    text += QStringLiteral("The langauge of the brief.");

    SpellingSession s(*speller, text, true);
    const std::optional<Misspelling> m = s.next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->word, QStringLiteral("langauge"));
    EXPECT_GT(m->start, 25000);
    s.change(QStringLiteral("language"));
    EXPECT_FALSE(s.next());
    EXPECT_EQ(s.text(), head + QStringLiteral("The language of the brief."));
}

} // namespace
} // namespace zarn
