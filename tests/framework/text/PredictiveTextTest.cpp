/*
 * Checks that PredictiveTextClass loads the texts of one TextNote column, sorts them without
 * regard to case, and proposes the first one that the typed text begins with. It also checks that
 * PredictiveTextControl offers and accepts that proposal in both a line edit and a plain text
 * edit. Each test gets a fresh schema-only data file that SetUp fills with five texts in mixed
 * order and case before LoadTexts runs. Texts stored after a load are proposed only after the next
 * load.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/TextNote.h"
#include "framework/text/PredictiveTextClass.h"
#include "framework/text/PredictiveTextControl.h"
#include "tests/common/TempDataFile.h"

namespace zarn {
namespace {

// A data file whose standard texts were stored out of order and in mixed case.
class PredictiveTextTest : public testing::Test {
protected:
    // The texts must be inserted before LoadTexts, because a text stored after a load is not
    // proposed until LoadTexts is called again.
    void SetUp() override
    {
        for (const char* text : {"furniture removal", "Read brief", "Fur coat", "Attend hearing", "Attend Callover"})
            store(QString::fromUtf8(text));
        // No caller list is passed here; ACallersListIsFilledAndEmptiedButKept passes one as the
        // third argument.
        predictor.Init(ctx.file<TextNote>(), &TextNote::NOTETEXT);
        ASSERT_TRUE(predictor.LoadTexts());
    }

    void store(const QString& text)
    {
        TextNote note = ctx.file<TextNote>().prime();
        note.NOTETEXT = text;
        // An ASSERT in a void helper returns only from the helper; the failure is still recorded
        // against the running test.
        ASSERT_TRUE(ctx.file<TextNote>().insert(note));
    }

    // The file is declared before ctx, so members are built in that order and the path exists when
    // ctx opens it.
    test::TempDataFile file = test::TempDataFile::schemaOnly();
    ThreadContext ctx{file.path()};
    PredictiveTextClass predictor;
};

TEST_F(PredictiveTextTest, ProposesTheFirstSortedTextThatBeginsWithTheTypedText)
{
    // Sorting ignores case: "Attend Callover" comes before "Attend hearing" because c < h, and
    // "Fur coat" comes before "furniture removal" because the blank after "fur" sorts before n.
    EXPECT_EQ(predictor.texts(),
              (QStringList{"Attend Callover", "Attend hearing", "Fur coat", "furniture removal", "Read brief"}));
    struct Case {
        const char* typed;
        const char* proposed;
    };
    // The blanks-only text proposes the first text just as the empty text does, because trailing
    // blanks are dropped before matching.
    const Case cases[] = {
        {"", "Attend Callover"}, // nothing typed: the first text
        {"   ", "Attend Callover"},
        {"fur", "Fur coat"}, // any case, in sorted order, stored spelling
        {"FURN", "furniture removal"},
        {"rEAD B", "Read brief"},         // the last text, found by halving the list
        {"attend h  ", "Attend hearing"}, // trailing blanks do not count
        {" attend", ""},                  // leading ones do
        {"Attend hearing today", ""},     // longer than every stored text
        {"x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // SCOPED_TRACE puts the typed text into any failure message, so a failing case can be told
        // apart.
        EXPECT_EQ(predictor.Predict(QString::fromUtf8(c.typed)), QString::fromUtf8(c.proposed));
    }
}

TEST_F(PredictiveTextTest, LoadingAgainTakesInTextsStoredSince)
{
    store(QStringLiteral("Furnish advice"));
    // "Furnish advice" is in the file but not yet loaded, so nothing is proposed.
    EXPECT_EQ(predictor.Predict(QStringLiteral("furnis")), QString());
    ASSERT_TRUE(predictor.LoadTexts());
    EXPECT_EQ(predictor.Predict(QStringLiteral("furnis")), QStringLiteral("Furnish advice"));
}

TEST_F(PredictiveTextTest, ACallersListIsFilledAndEmptiedButKept)
{
    // The list starts with a stale entry; after the load it equals the predictor's sorted texts,
    // so loading replaces the list's contents rather than appending to them.
    QStringList shared{QStringLiteral("stale")};
    PredictiveTextClass other;
    other.Init(ctx.file<TextNote>(), &TextNote::NOTETEXT, &shared);
    ASSERT_TRUE(other.LoadTexts());
    EXPECT_EQ(shared, predictor.texts());

    other.Kill();
    EXPECT_TRUE(shared.isEmpty());
    // After Kill even the empty text proposes nothing, unlike a loaded predictor, which proposes
    // its first text.
    EXPECT_EQ(other.Predict(QString()), QString());
    EXPECT_EQ(other.Predict(QStringLiteral("fur")), QString());
}

// Sends one KeyPress per character, with key code 0 and the character as event text, synchronously
// through sendEvent; no KeyRelease is sent.
void type(QWidget* control, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(control, &press);
    }
}

TEST_F(PredictiveTextTest, TypingIntoAControlOffersTheCompletion)
{
    QLineEdit line;
    QPlainTextEdit plain;
    for (QWidget* control : std::initializer_list<QWidget*>{&line, &plain}) {
        SCOPED_TRACE(control->metaObject()->className());
        // A new control is made for each widget and destroyed at the end of its loop pass, so the
        // second widget starts with nothing connected from the first.
        PredictiveTextControl completion(control, predictor);
        QStringList offered;
        QObject::connect(&completion, &PredictiveTextControl::suggestionChanged,
                         [&](const QString& s) { offered << s; });
        // Before anything is typed, the suggestion is what Predict gives for the empty text.
        EXPECT_EQ(completion.suggestion(), QStringLiteral("Attend Callover"));

        type(control, QStringLiteral("attend h"));
        EXPECT_EQ(completion.suggestion(), QStringLiteral("Attend hearing"));
        EXPECT_EQ(offered.last(), QStringLiteral("Attend hearing"));

        // Accepting replaces the typed "attend h" with the stored spelling and leaves the cursor
        // at the end, so the next typed text is appended.
        ASSERT_TRUE(completion.acceptSuggestion());
        type(control, QStringLiteral(" at 10")); // typing goes on at the end
        const QString text = control == &line ? line.text() : plain.toPlainText();
        EXPECT_EQ(text, QStringLiteral("Attend hearing at 10"));

        // Nothing begins with that: nothing is offered and accepting keeps the text.
        EXPECT_EQ(completion.suggestion(), QString());
        // With no suggestion, acceptSuggestion returns false and the text compared next must be
        // unchanged.
        EXPECT_FALSE(completion.acceptSuggestion());
        EXPECT_EQ(control == &line ? line.text() : plain.toPlainText(), text);
    }
}

} // namespace
} // namespace zarn
