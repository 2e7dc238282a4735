/*
 * Checks that the letterhead wizard copies an example document's header and footer into the chosen
 * Word templates and leaves the rest unchanged. makeTemplate builds each .dot through the Word
 * control from a flat text document. The test then selects two of three templates, answers the one
 * confirmation, and reopens every template with a WordProcessorClass to read its header and
 * footer.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "documents/engine/WordProcessorClass.h"
#include "documents/maintenance/LettersSetLetterhead.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TestOffice.h"

namespace zarn::test {
namespace {

// A Word template made by the Word control from a flat text document.
QString makeTemplate(TestOffice& office, const QString& folder, const QString& name, const QByteArray& document)
{
    // CreateDoc answers "1" when the flat document opened. The control is stopped after saving,
    // and the saved template must not be empty.
    const QString source = office.writeFile(name + QStringLiteral(".fodt"), document);
    auto word = office.started();
    EXPECT_EQ(word->call(QStringLiteral("CreateDoc"), {source}).text(), QStringLiteral("1"));
    const QString target = folder + name + QStringLiteral(".dot");
    word->call(QStringLiteral("SaveDoc"), {target});
    word->call(QStringLiteral("CloseDoc"));
    word->call(QStringLiteral("StopWord"));
    EXPECT_GT(QFileInfo(target).size(), 0) << target.toStdString();
    return target;
}

TEST(LetterheadOffice, TwoTemplatesTakeTheExamplesHeaderAndFooter)
{
    TestOffice& office = TestOffice::get();
    office.clear();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/");
    makeTemplate(office, folder, QStringLiteral("Advice"), TestOffice::sectionsDocument({"Advice"}));
    makeTemplate(office, folder, QStringLiteral("Costs"), TestOffice::sectionsDocument({"Costs"}));
    const QString untouched =
        makeTemplate(office, folder, QStringLiteral("Other"), TestOffice::sectionsDocument({"Other"}));
    const QString example =
        office.writeFile(QStringLiteral("Letterhead.fodt"), TestOffice::sectionsDocument({"Letterhead"}));

    // An administrator with all rights is set for the wizard and cleared at the end.
    GlobalSecurity().SetUser(1, QStringLiteral("Admin"), QStringLiteral("ADM"), allRights());
    ThreadContext ctx;
    LettersSetLetterhead wizard(ctx, folder);
    ASSERT_EQ(wizard.allTemplates(), (QStringList{"Advice.dot", "Costs.dot", "Other.dot"}));
    // Indexes 0 and 1 pick Advice and Costs from the listed templates, leaving Other out.
    wizard.addToList(0);
    wizard.addToList(1);
    wizard.setExample(example);
    // The prepared Yes answers the single prompt setLetterhead shows, and no answer may be left
    // unused.
    prompts().answer(Button::Yes);
    wizard.setLetterhead();
    EXPECT_FALSE(prompts().unansweredLeft());
    EXPECT_EQ(prompts().shown().size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(office.messages().isEmpty()) << office.messages().join('|').toStdString();

    WordProcessorClass wp;
    wp.WORDCONTROL = office.make(wp.CREATE_WORD);
    ASSERT_TRUE(wp.isTrue(wp.Start()));
    struct Case {
        QString file;
        QString header;
        QString footer;
    };
    const Case cases[] = {{folder + "Advice.dot", "Header of Letterhead", "Footer of Letterhead"},
                          {folder + "Costs.dot", "Header of Letterhead", "Footer of Letterhead"},
                          {untouched, "Header of Other", "Footer of Other"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ASSERT_TRUE(wp.isTrue(wp.CreateDoc(c.file)));
        // The second argument chooses what is read: true reads the header and false the footer.
        EXPECT_EQ(wp.ReadHeaderFooterText(1, true, 1), c.header);
        EXPECT_EQ(wp.ReadHeaderFooterText(1, false, 1), c.footer);
        wp.CloseDoc();
    }
    wp.StopWord();
    GlobalSecurity().SetUser(0, {}, {}, {});
}

} // namespace
} // namespace zarn::test
