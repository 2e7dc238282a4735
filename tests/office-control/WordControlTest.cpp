#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "platform/automation/Automation.h"
#include "tests/common/TestOffice.h"

using namespace zarn::automation;
using zarn::test::TestOffice;

namespace {

Value L(int32_t n) { return Value::longValue(n); }
Value B(bool on) { return Value::boolean(on); }

class WordControl : public testing::Test {
protected:
    void SetUp() override
    {
        office.clear();
        word = office.started();
        ASSERT_TRUE(word);
        letter = office.writeFile("Letter.fodt", TestOffice::letterDocument());
    }

    void TearDown() override
    {
        if (word)
            word->call("CloseDoc");
    }

    QString text(const QString& member, const QList<Value>& args = {})
    {
        const CallResult r = word->call(member, args);
        EXPECT_TRUE(r.ok()) << member.toStdString() << " failed: " << r.errorText.toStdString();
        return r.text();
    }

    void newLetter() { ASSERT_EQ(text("CreateDoc", {letter}), "1") << office.messages().join('|').toStdString(); }

    QString body() { return text("ReadText", {L(0), L(0)}); }

    TestOffice& office = TestOffice::get();
    std::unique_ptr<Object> word;
    QString letter;
};

} // namespace

TEST_F(WordControl, ReadsTheWholeBodyOrAPartOfIt)
{
    ASSERT_EQ(text("CreateDoc"), "1");
    ASSERT_EQ(text("SendText", {Value("Hello brave new world")}), "1");
    struct Case {
        int from, to;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, "Hello brave new world"},
        {6, 0, "brave new world"},
        {0, 5, "ello"},
        {6, 11, "brave"},
        {-3, -1, "Hello brave new world"},
        {19, 400, "ld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "," << c.to);
        EXPECT_EQ(text("ReadText", {L(c.from), L(c.to)}), c.expected);
    }
    EXPECT_TRUE(office.messages().isEmpty());
}
