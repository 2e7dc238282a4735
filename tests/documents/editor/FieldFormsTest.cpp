// "Format Variable" and "Letter Field" on a catalogue in a temporary folder.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "documents/editor/FieldForms.h"
#include "framework/security/AccessRightsClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {
namespace {

// Gives user 1 the same value for all kAccessRightsElements rights, so signOn(0) removes every
// right.
void signOn(int32_t rights)
{
    const std::vector<int32_t> all(kAccessRightsElements, rights);
    GlobalSecurity().SetUser(1, QStringLiteral("Ann"), QStringLiteral("ANN"), all);
}

// Each test gets its own Fields table in a temporary folder. It holds one field, M-Mat, which
// prompts for a contact, and a user with all rights is signed on.
class FieldFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table location is set before the ThreadContext is made, so the context uses the
        // temporary table.
        SetTableLocation(Fields::table(), dir.filePath(QStringLiteral("Fields.dat")));
        ctx = std::make_unique<ThreadContext>();
        Fields f = ctx->file<Fields>().prime();
        f.Name = QStringLiteral("M-Mat");
        f.FORMULA = QStringLiteral("MAT:ShortName");
        f.Description = QStringLiteral("Matter short name");
        f.PROMPTFORCONTACT = 1;
        ASSERT_TRUE(ctx->file<Fields>().insert(f).isOk());
        signOn(kAllRights);
    }
    void TearDown() override
    {
        // The context is released before the table location is cleared and the user signed off.
        ctx.reset();
        SetTableLocation(Fields::table(), QString());
        GlobalSecurity().SetUser(0, {}, {}, {});
    }

    QTemporaryDir dir;
    std::unique_ptr<ThreadContext> ctx;
};

// FormatVariable rebuilds its picture label and tab as the choices change. A new picture starts as
// d1 with one Date tab.
TEST_F(FieldFormsTest, ThePictureAndItsTabFollowTheChoices)
{
    FormatVariable form(*ctx, true);
    EXPECT_EQ(form.pictureLabel()->text(), u"d1");
    EXPECT_FALSE(form.exampleLabel()->text().isEmpty());
    ASSERT_EQ(form.tabs()->count(), 1);
    EXPECT_EQ(form.tabs()->tabText(0), u"Date");

    // Worked picture: dd/mm/yyyy gives 6, Zero leading adds 0, Period adds ., and Blank when Zero
    // adds B, giving d06.B.
    form.choice("DateFormat")->setCurrentText("dd/mm/yyyy");
    form.choice("DateSeperator")->setCurrentText("Period");
    form.choice("DateLeading")->setCurrentText("Zero");
    form.findChild<QCheckBox*>()->setChecked(true); // the date tab's "Blank when Zero"
    EXPECT_EQ(form.pictureLabel()->text(), u"d06.B");

    // Switching the type replaces the tab and resets the picture. Choosing Leading currency then
    // adds $ and fills the symbol entry.
    form.typeChoice()->setCurrentText("Number");
    EXPECT_EQ(form.pictureLabel()->text(), u"n-20");
    EXPECT_EQ(form.tabs()->tabText(0), u"Number and Currency");
    EXPECT_EQ(form.tabs()->count(), 1);
    form.choice("NumberCurrency")->setCurrentText("Leading");
    EXPECT_EQ(form.pictureLabel()->text(), u"n$-20");
    EXPECT_EQ(form.findChild<QLineEdit*>("NumberCurrencySymbol")->text(), u"$");

    form.typeChoice()->setCurrentText("Time");
    EXPECT_EQ(form.pictureLabel()->text(), u"t1");
    EXPECT_EQ(form.tabs()->tabText(0), u"Time");
}

// The builder's Cancel leaves the format entry empty, while its Save writes d6. Saving under the
// taken name M-Mat shows a message and keeps the form open; a free name is then stored.
TEST_F(FieldFormsTest, ANewFieldTakesItsDatePictureAndADuplicateNameIsRefused)
{
    ScopedPromptRecorder recorder;
    bool sawDuplicate = false;
    whenShown<LetterUpdateField>([&](LetterUpdateField& form) {
        form.nameEntry()->setText(QStringLiteral("M-Mat"));
        form.formulaEntry()->setText(QStringLiteral("MAT:OpenDate"));
        form.descriptionEntry()->setText(QStringLiteral("Date opened"));
        // Cancelled, the builder leaves the format as it was.
        whenShown<FormatVariable>([](FormatVariable& picture) { picture.cancelButton()->click(); });
        form.formatButton()->click();
        EXPECT_TRUE(form.formatEntry()->text().isEmpty());
        whenShown<FormatVariable>([](FormatVariable& picture) {
            picture.choice("DateFormat")->setCurrentText("dd/mm/yyyy");
            picture.saveButton()->click();
        });
        form.formatButton()->click();
        EXPECT_EQ(form.formatEntry()->text(), u"d6");

        form.saveButton()->click(); // the name is taken
        // The recorder collects messages instead of showing a box; any message here counts as the
        // refusal.
        sawDuplicate = !recorder->messages().empty();
        EXPECT_TRUE(form.isVisible());
        form.nameEntry()->setText(QStringLiteral("M-Opened"));
        form.saveButton()->click();
    });
    EXPECT_EQ(RunLetterUpdateField(*ctx, Request::Insert, 0), Response::Completed);
    EXPECT_TRUE(sawDuplicate);

    // Rows are read in OrderKey order, and the new field is expected second.
    const std::vector<Fields> stored = rowsOf(ctx->file<Fields>(), Fields::OrderKey);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].Name, u"M-Opened");
    EXPECT_EQ(stored[1].DEFAULTFORMAT, u"d6");
    EXPECT_EQ(stored[1].FORMULA, u"MAT:OpenDate");
}

// Changing only the description keeps PROMPTFORCONTACT at 1. A delete asks first and acts only on
// Yes.
TEST_F(FieldFormsTest, AChangeKeepsTheContactPromptAndADeleteAsksFirst)
{
    ScopedPromptRecorder recorder;
    const int32_t code = rowsOf(ctx->file<Fields>(), Fields::OrderKey).front().CODE;
    whenShown<LetterUpdateField>([](LetterUpdateField& form) {
        form.descriptionEntry()->setText(QStringLiteral("Short name"));
        form.saveButton()->click();
    });
    EXPECT_EQ(RunLetterUpdateField(*ctx, Request::Change, code), Response::Completed);
    std::vector<Fields> stored = rowsOf(ctx->file<Fields>(), Fields::OrderKey);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Description, u"Short name");
    EXPECT_EQ(stored[0].PROMPTFORCONTACT, 1);

    // Answers are queued before each run: No cancels the delete and keeps the row, Yes removes it.
    recorder->answer(Button::No);
    EXPECT_EQ(RunLetterUpdateField(*ctx, Request::Delete, code), Response::Cancelled);
    EXPECT_EQ(rowsOf(ctx->file<Fields>(), Fields::OrderKey).size(), 1u);
    recorder->answer(Button::Yes);
    EXPECT_EQ(RunLetterUpdateField(*ctx, Request::Delete, code), Response::Completed);
    EXPECT_TRUE(rowsOf(ctx->file<Fields>(), Fields::OrderKey).empty());

    // Without right 1 of "Letters" the catalogue cannot be changed.
    signOn(0);
    recorder->clear();
    // With no rights, an insert is cancelled with exactly one Access Restricted message.
    EXPECT_EQ(RunLetterUpdateField(*ctx, Request::Insert, 0), Response::Cancelled);
    ASSERT_EQ(recorder->messages().size(), 1u);
    EXPECT_EQ(recorder->messages()[0].title, u"Access Restricted");
}

} // namespace
} // namespace zarn::test
