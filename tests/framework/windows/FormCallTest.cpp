/*
 * Tests FormCall, which takes the argument list a form is started with, takes the first argument
 * as the caller according to its First mode, and reads the remaining arguments by index as a
 * request, numbers or text. Index 0 is the first argument after the caller. Converting a call to
 * bool reports whether the caller's place held a window or nothing. answer and leave put values as
 * properties on the calling window. The file also checks requestOf and windowManagerOf, which
 * finds the window a nested widget sits in.
 */
#include "framework/windows/FormCall.h"

#include <climits>

#include <QWidget>

#include <gtest/gtest.h>

#include "framework/windows/ThreadManagerClass.h"
#include "tests/framework/windows/SampleWindows.h"

namespace zarn::test {
namespace {

using First = FormCall::First;

QVariant objectArg(QObject* o)
{
    // Wrapping as a QObject* variant puts an object, or a null object, in the caller's place,
    // which is how a window passes itself.
    return QVariant::fromValue(o);
}

class FormCallTest : public WindowFixture {};

TEST_F(FormCallTest, FindsTheCallerOrRunsOnAContextOfItsOwn)
{
    MatterList window;
    QObject notAWindow;
    QWidget frame;
    struct Case {
        const char* what;
        QVariantList args;
        First first;
        bool fromWindow;
        QVariantList after;
        // Defaults to true, so only the wrong calls need to say so.
        bool right = true; // false: the caller's place held something else than a window or nothing
    };
    const Case cases[] = {
        {"window", {objectArg(&window), 7}, First::Caller, true, {7}},
        {"null caller", {objectArg(nullptr), 7}, First::Caller, false, {7}},
        {"no value", {QVariant(), 7}, First::Caller, false, {7}},
        // A caller that is not a window would run the form on a context of
        // its own and hide the mistake: the call is wrong.
        {"other object", {objectArg(&notAWindow), 7}, First::Caller, false, {7}, false},
        {"the frame", {QVariant::fromValue<QWidget*>(&frame), 7}, First::Caller, false, {7}, false},
        {"number first", {5, 7}, First::Caller, false, {7}, false},
        {"nothing", {}, First::Caller, false, {}},
        {"window, if object", {objectArg(&window), 7}, First::CallerIfObject, true, {7}},
        {"other object, if object", {objectArg(&notAWindow), 7}, First::CallerIfObject, false, {7}, false},
        // Started with no caller at all: the first argument is kept.
        {"text first, if object",
         {QStringLiteral("Matter"), 7},
         First::CallerIfObject,
         false,
         {QStringLiteral("Matter"), 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // After the constructor the caller is gone from args(), even when it was wrong, as the
        // "number first" case shows by dropping 5.
        const FormCall call(c.args, c.first);
        // False only when the first place held something that is neither a window nor nothing,
        // such as a plain QObject, the frame or a number.
        EXPECT_EQ(bool(call), c.right);
        EXPECT_EQ(call.args(), c.after);
        if (c.fromWindow) {
            EXPECT_EQ(call.caller(), &window);
            EXPECT_EQ(call.parent(), &window);
            EXPECT_EQ(&call.context(), &window.context());
        } else {
            EXPECT_EQ(call.caller(), nullptr);
            EXPECT_EQ(call.parent(), nullptr);
            EXPECT_NE(&call.context(), &window.context());
        }
    }
    // A tab inside a window passes the window it sits in.
    auto* tab = new QWidget(&window);
    // The walk goes up from a widget inside a tab to the MatterList it belongs to; a plain widget
    // with no such window gives nullptr.
    EXPECT_EQ(windowManagerOf(new QWidget(tab)), &window);
    EXPECT_EQ(windowManagerOf(&frame), nullptr);
}

TEST_F(FormCallTest, ARequestIsOneOfTheFourOrNone)
{
    const std::pair<QVariant, std::optional<Request>> cases[] = {
        {1, Request::Insert},
        {2, Request::Change},
        {3, Request::Delete},
        {6, Request::View},
        {QStringLiteral("6"), Request::View},
        {0, std::nullopt},
        {4, std::nullopt},
        {QStringLiteral("x"), std::nullopt},
    };
    for (const auto& [arg, request] : cases)
        EXPECT_EQ(FormCall({objectArg(nullptr), arg}).request(0), request) << arg.toString().toStdString();
    // Missing is never taken for a request.
    EXPECT_EQ(FormCall({objectArg(nullptr)}).request(0), std::nullopt);
}

TEST_F(FormCallTest, ReadsNumbersAndTextsByEachRule)
{
    struct Case {
        const char* what;
        QVariant arg;
        std::optional<int32_t> exact;
        int32_t number;
        int32_t numberInText;
        QString text;
    };
    // exactNumber rounds a fraction (3.75 gives 4) and reads true as 1; numberInText reads only
    // text, so both give 0 there; a value past 32 bits has no exact reading, number wraps it to
    // INT32_MIN, and text keeps padding.
    const Case cases[] = {
        {"int", 42, 42, 42, 42, QStringLiteral("42")},
        {"negative", -3, -3, -3, -3, QStringLiteral("-3")},
        {"digits", QStringLiteral("17"), 17, 17, 17, QStringLiteral("17")},
        {"padded digits", QStringLiteral(" 17 "), 17, 17, 17, QStringLiteral(" 17 ")},
        // Only the plain number rules read a value that is not text.
        {"fraction", 3.75, 4, 4, 0, QStringLiteral("3.75")},
        {"yes", true, 1, 1, 0, QStringLiteral("true")},
        {"word", QStringLiteral("abc"), std::nullopt, 0, 0, QStringLiteral("abc")},
        {"empty text", QString(), std::nullopt, 0, 0, QString()},
        {"past 32 bits", qlonglong(INT32_MAX) + 1, std::nullopt, INT32_MIN, 0, QStringLiteral("2147483648")},
        {"biggest", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, QStringLiteral("2147483647")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FormCall call({objectArg(nullptr), c.arg});
        EXPECT_EQ(call.exactNumber(0), c.exact);
        EXPECT_EQ(call.number(0), c.number);
        EXPECT_EQ(call.numberInText(0), c.numberInText);
        EXPECT_EQ(call.text(0), c.text);
        // allExactNumbers is true only when every argument after the caller has an exact reading.
        EXPECT_EQ(call.allExactNumbers(), c.exact.has_value());
    }

    // Past the last argument: 0 and "", or the default given.
    const FormCall call({objectArg(nullptr), 1});
    EXPECT_EQ(call.exactNumber(1), 0);
    // Past the last argument exactNumber gives the default passed in, or 0 when none is passed.
    EXPECT_EQ(call.exactNumber(1, 500), 500);
    EXPECT_EQ(call.number(1), 0);
    EXPECT_EQ(call.numberInText(1), 0);
    EXPECT_EQ(call.text(1), QString());
    EXPECT_TRUE(FormCall({objectArg(nullptr), 1, QStringLiteral("2")}).allExactNumbers());
    // One word among numbers makes the whole list fail.
    EXPECT_FALSE(FormCall({objectArg(nullptr), 1, QStringLiteral("x"), 3}).allExactNumbers());
}

TEST_F(FormCallTest, AnAnswerLeavesItsPropertiesOnTheCallerOnlyWhenCompleted)
{
    MatterList window;
    {
        const FormCall call({objectArg(&window)});
        // A refused answer returns Refused and leaves nothing on the caller.
        EXPECT_EQ(call.answer(false, {{"JobCode", 9}}), StartResult::Refused);
        EXPECT_FALSE(window.property("JobCode").isValid());
        EXPECT_EQ(call.answer(true, {{"Amount", QStringLiteral("10.00")}, {"GST", QStringLiteral("1.00")}}),
                  StartResult::Opened);
        EXPECT_EQ(window.property("Amount").toString(), QStringLiteral("10.00"));
        EXPECT_EQ(window.property("GST").toString(), QStringLiteral("1.00"));
        // A completed answer with no properties still returns Opened.
        EXPECT_EQ(call.answer(true), StartResult::Opened);
        // leave sets one property on the caller without giving an answer.
        call.leave("MacroCode", 12);
        EXPECT_EQ(window.property("MacroCode").toInt(), 12);
    }
    // With no caller there is nowhere to leave them, and that is no failure.
    const FormCall alone({});
    EXPECT_EQ(alone.answer(true, {{"JobCode", 9}}), StartResult::Opened);
    EXPECT_EQ(alone.answer(false), StartResult::Refused);
}

TEST(RequestOf, MapsTheNumbersCallersPass)
{
    const std::pair<int32_t, Request> cases[] = {
        {1, Request::Insert}, {2, Request::Change}, {3, Request::Delete}, {6, Request::View},
        {0, Request::None},   {4, Request::None},   {5, Request::None},   {-1, Request::None},
    };
    // Numbers outside 1, 2, 3 and 6, including 5 and -1, map to Request::None rather than to no
    // value.
    for (const auto& [n, request] : cases)
        EXPECT_EQ(requestOf(n), request) << n;
}

} // namespace
} // namespace zarn::test
