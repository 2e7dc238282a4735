// The template editor on the office library's Word control: a new template,
// tokens typed at the cursor, the explanation, and the save on close.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

#include "documents/editor/LettersTemplateEditor.h"
#include "documents/editor/TemplateEditorWindows.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TestOffice.h"
#include "tests/common/WaitUntil.h"
#include "tests/documents/data/DocumentDataFixture.h"

namespace zarn::test {
namespace {

using automation::Value;

// The body of a document as lines, whatever ends its paragraphs.
QStringList bodyLines(const QString& file)
{
    auto word = TestOffice::get().started();
    EXPECT_TRUE(word->call("CreateDoc", {Value(file)}).ok());
    QString text = word->call("ReadText", {Value::longValue(0), Value::longValue(0)}).text();
    word->call("CloseDoc", {Value::integer(0)});
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return text.split(u'\n', Qt::SkipEmptyParts);
}

bool selectField(QTreeWidget& list, const QString& name)
{
    for (int g = 0; g < list.topLevelItemCount(); ++g)
        for (int i = 0; i < list.topLevelItem(g)->childCount(); ++i)
            if (list.topLevelItem(g)->child(i)->text(1) == name) {
                list.setCurrentItem(list.topLevelItem(g)->child(i));
                return true;
            }
    return false;
}

class TemplateEditorOfficeTest : public DocumentDataFixture {};

TEST_F(TemplateEditorOfficeTest, ANewTemplateTakesTokensIsExplainedAndSavedOnClose)
{
    TestOffice& office = TestOffice::get();
    const QString file = office.folder() + QStringLiteral("/Editor New.dot");
    QFile::remove(file);
    QString multi;
    {
        LettersTemplateEditor editor(file, true);
        ASSERT_EQ(editor.Init(), Level::Done);
        editor.startWordProcessor();
        ASSERT_TRUE(QFile::exists(file)) << "a new template is saved under its name at once";
        EXPECT_EQ(editor.windowTitle(), u"Template Editor : Editor New.dot");

        // The list starts on "Matter".
        EXPECT_FALSE(selectField(*editor.fieldList(), QStringLiteral("f-addr1")));
        ASSERT_TRUE(selectField(*editor.fieldList(), QStringLiteral("m-mat")));
        editor.insertToken(TokenKind::Insert);
        editor.sendText(QStringLiteral("\r"));
        editor.insertAddress(1);

        // A repeated row, explained without any matter's records.
        multi = editor.generator()->GetMultiToken(1);
        ASSERT_FALSE(multi.isEmpty());
        editor.sendText(multi);

        const QString explained = editor.explainTemplate();
        ASSERT_FALSE(explained.isEmpty());
        const QStringList lines = bodyLines(explained);
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(lines.mid(0, 4), (QStringList{"<Matter name>", "<Street address line 1>",
                                                "<Street address line 2><Remove if Street address line 2 has no value>",
                                                "<Suburb> <State> <Postcode>"}));
        EXPECT_TRUE(lines[4].startsWith(u"<Repeat row for every ")) << lines[4].toStdString();
        editor.Kill();
    }
    const QStringList saved = bodyLines(file);
    EXPECT_EQ(saved, (QStringList{"<i:m-mat>", "<i:f-addr1>", "<i:f-addr2><e:f-addr2>",
                                  "<i:f-sub> <i:f-state> <i:f-pc>", multi}));
}

// A template written by the office with one line of text.
void writeTemplate(const QString& file, const QString& text)
{
    QFile::remove(file);
    auto word = TestOffice::get().started();
    ASSERT_TRUE(word->call("CreateDoc", {Value(QString())}).ok());
    word->call("SendText", {Value(text)});
    ASSERT_TRUE(word->call("SaveDoc", {Value(file)}).ok());
    word->call("CloseDoc", {Value::integer(0)});
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "create=true" on a template that is there makes nothing over it: the user
// is asked, No leaves it as it was, Yes edits it as it is.
TEST_F(TemplateEditorOfficeTest, CreatingOverAnExistingTemplateAsksAndReplacesNothing)
{
    const QString file = TestOffice::get().folder() + QStringLiteral("/Editor Existing.dot");
    writeTemplate(file, QStringLiteral("Dear Counsel"));
    const QByteArray before = bytesOf(file);
    ASSERT_FALSE(before.isEmpty());
    for (const int answer : {Button::No, Button::Yes}) {
        SCOPED_TRACE(answer);
        prompts().clear();
        prompts().answer(answer);
        LettersTemplateEditor editor(file, true);
        ASSERT_EQ(editor.Init(), Level::Done);
        editor.startWordProcessor();
        EXPECT_FALSE(prompts().unansweredLeft());
        ASSERT_FALSE(prompts().messages().empty());
        EXPECT_TRUE(prompts().messages()[0].text.startsWith(
            u"The template Editor Existing.dot already exists, so a new one was not made."))
            << prompts().messages()[0].text.toStdString();
        if (answer == Button::No) {
            EXPECT_EQ(bytesOf(file), before);
        }
        editor.Kill();
        EXPECT_EQ(bodyLines(file), QStringList{QStringLiteral("Dear Counsel")});
    }
}

// Two editors on one template: the second, started while the first has it
// open, opens it read-only and says so; the first's edits are saved.
TEST_F(TemplateEditorOfficeTest, ASecondEditorOnATemplateIsReadOnlyAndSaysSo)
{
    const QString file = TestOffice::get().folder() + QStringLiteral("/Editor Shared.dot");
    writeTemplate(file, QStringLiteral("Shared body"));
    prompts().clear();
    LettersTemplateEditor first(file, false);
    ASSERT_EQ(first.Init(), Level::Done);
    first.startWordProcessor();
    EXPECT_FALSE(first.readOnly());
    EXPECT_TRUE(prompts().messages().empty());
    {
        LettersTemplateEditor second(file, false);
        ASSERT_EQ(second.Init(), Level::Done);
        second.startWordProcessor();
        EXPECT_TRUE(second.readOnly());
        EXPECT_EQ(second.windowTitle(), u"Template Editor : Editor Shared.dot (read-only)");
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_TRUE(prompts().messages()[0].text.contains(u"has been opened read-only"));
        second.sendText(QStringLiteral("Second's line\r"));
        second.Kill();
    }
    first.sendText(QStringLiteral("First's line\r"));
    first.Kill();
    EXPECT_EQ(bodyLines(file), (QStringList{"First's line", "Shared body"}));
}

// Started by name into the program's window area, as the Documents window
// starts it: "Close" saves the template and takes the whole window away.
TEST_F(TemplateEditorOfficeTest, CloseTakesTheWholeEditorWindowAway)
{
    QMdiArea area;
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    tm.setMdiArea(&area);
    registerTemplateEditorWindows(tm);
    const QString file = TestOffice::get().folder() + QStringLiteral("/Editor Close.dot");
    QFile::remove(file);
    ASSERT_EQ(tm.StartProcedureByName(QStringLiteral("LettersTemplateEditor"), {file, true}), StartResult::Opened);
    ASSERT_EQ(area.subWindowList().size(), 1);
    auto* editor = area.subWindowList().front()->findChild<LettersTemplateEditor*>();
    ASSERT_NE(editor, nullptr);
    editor->startWordProcessor();
    QPushButton* close = nullptr;
    for (QPushButton* b : editor->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Close"))
            close = b;
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_TRUE(zarn::test::waitUntil([&area] { return area.subWindowList().isEmpty(); }, "the editor to close"));
    EXPECT_TRUE(QFile::exists(file));
    installAppThreadManager(nullptr);
}

} // namespace
} // namespace zarn::test
