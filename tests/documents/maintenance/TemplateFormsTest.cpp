/*
 * Drives the e-mail template form (UpdateEmail) and the pack forms (UpdatePack, UpdatePackItem) as
 * a user would. A whenShown handler is registered first; start() then opens the form by name
 * through the thread manager, and the handler fills in fields and clicks Save or Cancel while the
 * form is open. What was stored is then read back with rowsOf over the Emails, Kit and KitItem
 * tables in a fresh ThreadContext. In these tests the first start argument chooses the mode (1
 * adds, 2 edits, 3 deletes), and start returns Opened after a save and Refused after a cancel.
 * Prompt answers are queued before the click that raises them.
 */
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Emails.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/KitItem.h"
#include "documents/engine/LetterGeneratorClass.h"
#include "documents/engine/TemplateLanguage.h"
#include "documents/maintenance/UpdateEmail.h"
#include "documents/maintenance/UpdatePack.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/documents/maintenance/MaintenanceFixture.h"

namespace zarn::test {
namespace {

// Puts a null QObject* ahead of the given values, the leading argument that every
// StartProcedureByName call here passes.
QVariantList formArgs(std::initializer_list<QVariant> rest)
{
    QVariantList args{QVariant::fromValue<QObject*>(nullptr)};
    for (const QVariant& v : rest)
        args << v;
    return args;
}

class TemplateFormsTest : public MaintenanceTest {
protected:
    // Reads the rows in EMAILKEY order, so back() holds the highest id once new templates are
    // added.
    std::vector<Emails> emails()
    {
        ThreadContext ctx;
        return rowsOf(ctx.file<Emails>(), Emails::EMAILKEY);
    }
    std::vector<Kit> packs()
    {
        ThreadContext ctx;
        return rowsOf(ctx.file<Kit>(), Kit::KitKey);
    }
    // Reads only the items of pack kit, in KitOrderKey order, which matches the order of the
    // form's list.
    std::vector<KitItem> packItems(int32_t kit)
    {
        ThreadContext ctx;
        return rowsOf(ctx.file<KitItem>(), KitItem::KitOrderKey, {kit});
    }
    StartResult start(const QString& name, std::initializer_list<QVariant> args)
    {
        return tm->StartProcedureByName(name, formArgs(args));
    }
    // Saves a new template under `name`, its body untouched.
    void addEmail(const QString& name)
    {
        whenShown<UpdateEmail>([name](UpdateEmail& f) {
            f.nameEntry()->setText(name);
            f.saveButton()->click();
        });
        // Opened means the Save went through and the form closed.
        EXPECT_EQ(start(QStringLiteral("UpdateEmail"), {1, 0, 0}), StartResult::Opened);
    }
};

TEST_F(TemplateFormsTest, NewTemplatesStartFromTheDefaultsAndTwoInARowBothSave)
{
    const std::vector<Emails> before = emails();
    ASSERT_FALSE(before.empty());
    whenShown<UpdateEmail>([](UpdateEmail& f) {
        EXPECT_TRUE(f.useHtmlBox()->isChecked());
        EXPECT_EQ(f.toEntry()->currentText(), QStringLiteral("<i:m-cemail>"));
        EXPECT_EQ(f.subjectEntry()->currentText(), QStringLiteral("<i:m-mat>"));
        EXPECT_EQ(f.bodyText(), QStringLiteral("<HTML><BODY><FONT size=2><P>Dear &lt;i:m-csal&gt;,</P><P>&nbsp;</P>"
                                               "<P>Yours sincerely</P><P>&lt;i:s-bn&gt;</P></FONT></BODY></HTML>"));
        // An HTML body shows only the first (HTML) tab, and the Text tab stays hidden.
        EXPECT_TRUE(f.bodyTabs()->isTabVisible(0));
        EXPECT_FALSE(f.bodyTabs()->isTabVisible(1));
        f.nameEntry()->setText(QStringLiteral("Welcome"));
        f.saveButton()->click();
    });
    EXPECT_EQ(start(QStringLiteral("UpdateEmail"), {1, 0, 0}), StartResult::Opened);
    // A second new template in the same test must also be stored, under the next id.
    addEmail(QStringLiteral("Reminder"));

    const std::vector<Emails> after = emails();
    ASSERT_EQ(after.size(), before.size() + 2);
    const int32_t highest = before.back().EMAILID;
    // New ids follow the highest stored one: if before ends at 7, Welcome gets 8 and Reminder gets
    // 9.
    EXPECT_EQ(after[after.size() - 2].EMAILID, highest + 1);
    EXPECT_EQ(after.back().EMAILID, highest + 2);
    EXPECT_EQ(after[after.size() - 2].NAME, QStringLiteral("Welcome"));
    // An untouched body is stored exactly as the default.
    EXPECT_EQ(after.back().Text, UpdateEmail::defaultBody());
    EXPECT_EQ(after.back().HTML, 1);
}

TEST_F(TemplateFormsTest, BlankAndDuplicateNamesAreRefusedAndTheFormStaysOpen)
{
    const std::vector<Emails> before = emails();
    const QString taken = before.front().NAME;
    struct Case {
        QString name;
        QString shown;
    };
    // A name of spaces counts as blank, and an existing name in capitals counts as a duplicate, so
    // the name key ignores case.
    const Case cases[] = {
        {QStringLiteral("   "), QStringLiteral("Email|You must give a name to the email")},
        {taken.toUpper(), QStringLiteral("Duplicate Key Error|Adding this record creates a duplicate entry for the "
                                         "key: EMA:EmailNameKey")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        prompts().clear();
        whenShown<UpdateEmail>([&c](UpdateEmail& f) {
            f.nameEntry()->setText(c.name);
            f.saveButton()->click();
            // A refused save leaves the form open; the Yes queued next answers the cancel's
            // question about losing changes.
            EXPECT_TRUE(f.isVisible());
            prompts().answer(Button::Yes); // the typed changes are given up
            f.cancelButton()->click();
        });
        // Refused shows the form was cancelled rather than saved, and the first prompt shown is
        // the refusal.
        EXPECT_EQ(start(QStringLiteral("UpdateEmail"), {1, 0, 0}), StartResult::Refused);
        ASSERT_FALSE(prompts().shown().isEmpty());
        EXPECT_TRUE(prompts().shown().front().startsWith(c.shown)) << prompts().shown().front().toStdString();
    }
    EXPECT_EQ(emails().size(), before.size());
}

TEST_F(TemplateFormsTest, SwitchingHtmlOffAsksAndOnEscapesThePlainText)
{
    const Emails html = emails().front();
    ASSERT_EQ(html.HTML, 1);
    whenShown<UpdateEmail>([](UpdateEmail& f) {
        const QString body = f.bodyText();
        // No: the box stays set and the body as it was.
        prompts().answer(Button::No);
        f.useHtmlBox()->setChecked(false);
        EXPECT_TRUE(f.useHtmlBox()->isChecked());
        EXPECT_EQ(f.bodyText(), body);
        EXPECT_EQ(prompts().shown().value(0),
                  QStringLiteral("Remove Formatting|Are you sure you want to remove the formatting of the email?"));
        // Yes: the simplified text, on the Text tab alone.
        prompts().answer(Button::Yes);
        f.useHtmlBox()->setChecked(false);
        // The expected text is the simplified HTML with its leading line ends stripped, as the
        // form shows it.
        QString simple = LetterGeneratorClass::SimplifyHtml(body, 1);
        while (simple.startsWith(QStringLiteral("\r\n")))
            simple.remove(0, 2);
        EXPECT_EQ(f.bodyText(), simple);
        EXPECT_FALSE(f.bodyTabs()->isTabVisible(0));
        EXPECT_TRUE(f.bodyTabs()->isTabVisible(1));
        // Back on: the plain text escaped, line ends as breaks.
        f.textEditor()->selectAll();
        // Typed as plain text with a "<" and a line end, both of which must survive the switch
        // back to HTML.
        f.textEditor()->insertPlainText(QStringLiteral("a<b\nc"));
        f.useHtmlBox()->setChecked(true);
        // The "<" becomes &lt; and the line end becomes <br>, and this escaped text is what gets
        // saved.
        EXPECT_EQ(f.bodyText(), QStringLiteral("a&lt;b<br>c"));
        EXPECT_TRUE(f.bodyTabs()->isTabVisible(0));
        f.saveButton()->click();
    });
    EXPECT_EQ(start(QStringLiteral("UpdateEmail"), {2, html.EMAILID, 0}), StartResult::Opened);
    ThreadContext ctx;
    const std::vector<Emails> saved = rowsOf(ctx.file<Emails>(), Emails::EMAILKEY, {html.EMAILID});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Text, QStringLiteral("a&lt;b<br>c"));
    EXPECT_EQ(saved[0].HTML, 1);
    // A \r\n pair also becomes a single <br>, and ">" is escaped as &gt;.
    EXPECT_EQ(UpdateEmail::plainTextToHtml(QStringLiteral("x>y\r\nz")), QStringLiteral("x&gt;y<br>z"));
}

TEST_F(TemplateFormsTest, AnEditedBodyLosesOnlyItsFormattingWhenHtmlGoesOff)
{
    whenShown<UpdateEmail>([](UpdateEmail& f) {
        f.htmlEditor()->clear();
        f.htmlEditor()->insertHtml(QStringLiteral("<p><b>Dear</b> Ann,</p><p>Regards</p>"));
        prompts().answer(Button::Yes);
        f.useHtmlBox()->setChecked(false);
        // Paragraphs end in an empty line, the first starts none; nothing of
        // the style sheet is left.
        EXPECT_EQ(f.bodyText().toStdString(), "Dear Ann,\r\n\r\nRegards");
        prompts().answer(Button::Yes); // the typed changes are given up
        f.cancelButton()->click();
    });
    EXPECT_EQ(start(QStringLiteral("UpdateEmail"), {2, emails().front().EMAILID, 0}), StartResult::Refused);
}

// At the form's own size every command of the editor's bars shows; the
// attachment's "..." works only where the fields can be changed.
TEST_F(TemplateFormsTest, EveryEditorCommandShowsAndTheAttachmentChoiceFollowsTheMode)
{
    const Emails e = emails().front();
    // Finds the attachment's browse button by its "..." caption; it returns null when there is
    // none.
    const auto browse = [](UpdateEmail& f) {
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("..."))
                return b;
        return static_cast<QPushButton*>(nullptr);
    };
    whenShown<UpdateEmail>([&](UpdateEmail& f) {
        // Lets pending layout and show events run, so bar geometry and overflow buttons are final
        // before they are measured.
        settle();
        QStringList captions;
        for (QToolBar* bar : f.findChildren<QToolBar*>()) {
            for (QAction* a : bar->actions())
                if (!a->isSeparator())
                    captions << a->text();
            // qt_toolbar_ext_button is QToolBar's extension button, which is visible only when
            // some actions do not fit.
            const auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            EXPECT_FALSE(more && more->isVisible()) << "a bar overflows";
            // Nor is any part of a bar cut off by the panes around it.
            EXPECT_GE(bar->visibleRegion().boundingRect().width(), bar->sizeHint().width());
            EXPECT_LE(bar->mapTo(f.window(), QPoint(bar->sizeHint().width(), 0)).x(),
                      f.fieldList()->mapTo(f.window(), QPoint(0, 0)).x());
        }
        EXPECT_TRUE(captions.contains(QStringLiteral("Delete")));
        ASSERT_NE(browse(f), nullptr);
        EXPECT_TRUE(browse(f)->isEnabled());
        f.cancelButton()->click();
    });
    start(QStringLiteral("UpdateEmail"), {2, e.EMAILID, 0});
    // Deleting (3) and mode 6 both leave the browse button disabled.
    for (const int request : {3, 6}) {
        SCOPED_TRACE(request);
        whenShown<UpdateEmail>([&](UpdateEmail& f) {
            ASSERT_NE(browse(f), nullptr);
            EXPECT_FALSE(browse(f)->isEnabled());
            f.cancelButton()->click();
        });
        start(QStringLiteral("UpdateEmail"), {request, e.EMAILID, 0});
    }
}

TEST_F(TemplateFormsTest, InsertedFieldsAreTokensOfAnHtmlBody)
{
    whenShown<UpdateEmail>([](UpdateEmail& f) {
        f.nameEntry()->setText(QStringLiteral("Fields"));
        f.htmlEditor()->clear();
        f.htmlEditor()->insertPlainText(QStringLiteral("Re "));
        // The kinds 1, 2 and 3 give tokens tagged i, e and n, and the trailing space of "m-mat "
        // is dropped from the token.
        f.insertField(1, QStringLiteral("m-mat "));
        f.insertField(2, QStringLiteral("c-email"));
        f.insertField(3, QStringLiteral("m-ref"));
        f.saveButton()->click();
    });
    ASSERT_EQ(start(QStringLiteral("UpdateEmail"), {1, 0, 0}), StartResult::Opened);
    const Emails saved = emails().back();
    ASSERT_EQ(saved.NAME, QStringLiteral("Fields"));
    // In the HTML body a token is stored escaped, so "<i:m-mat>" appears as "&lt;i:m-mat&gt;".
    EXPECT_TRUE(saved.Text.contains(QStringLiteral("&lt;i:m-mat&gt;"))) << saved.Text.toStdString();
    QStringList tokens;
    // Scanning the escaped body finds the three tokens in the order they were inserted.
    for (const VarQItem& v : scanTemplate(saved.Text, true))
        tokens << v.PARAM1.toLower() + QLatin1Char(':') + v.PARAM2;
    EXPECT_EQ(tokens, (QStringList{"i:m-mat", "e:c-email", "n:m-ref"}));
}

TEST_F(TemplateFormsTest, CopyingATemplatePrimesTheNewOneAndDeletingRemovesIt)
{
    const Emails source = emails().front();
    whenShown<UpdateEmail>([&source](UpdateEmail& f) {
        // A third argument naming an existing template primes the new form with that template's
        // body.
        EXPECT_EQ(f.bodyText(), source.Text);
        f.nameEntry()->setText(source.NAME + QStringLiteral(" copy"));
        f.saveButton()->click();
    });
    ASSERT_EQ(start(QStringLiteral("UpdateEmail"), {1, 0, source.EMAILID}), StartResult::Opened);
    const Emails copy = emails().back();
    EXPECT_NE(copy.EMAILID, source.EMAILID);
    EXPECT_EQ(copy.Text, source.Text);
    EXPECT_EQ(copy.SUBJECT, source.SUBJECT);

    // This Yes answers the confirmation that deleting mode raises on Save, so the copy is removed.
    prompts().answer(Button::Yes);
    whenShown<UpdateEmail>([](UpdateEmail& f) { f.saveButton()->click(); });
    ASSERT_EQ(start(QStringLiteral("UpdateEmail"), {3, copy.EMAILID, 0}), StartResult::Opened);
    for (const Emails& e : emails())
        EXPECT_NE(e.EMAILID, copy.EMAILID);
}

// Adds an item through "Add Pack Item": a document template, or (file empty)
// the e-mail template at `email` of the drop list.
void addItem(UpdatePack& pack, const QString& file, int email, bool promptFirst, bool staysOpen = false)
{
    // Type index 1 chooses an e-mail template and must switch the sheet to its page; otherwise a
    // document template path is typed.
    whenShown<UpdatePackItem>([=](UpdatePackItem& f) {
        if (file.isEmpty()) {
            f.typeBox()->setCurrentIndex(1);
            EXPECT_EQ(f.sheet()->currentIndex(), 1);
            f.emailBox()->setCurrentIndex(email);
        } else {
            f.templateEntry()->setText(file);
        }
        f.copiesBox()->setValue(2);
        f.promptBox()->setChecked(promptFirst);
        f.saveButton()->click();
        // A refused item keeps the item form open, and it is then cancelled, with the queued Yes
        // giving up what was typed.
        EXPECT_EQ(f.isVisible(), staysOpen);
        if (f.isVisible()) {
            prompts().answer(Button::Yes); // the typed item is given up
            f.cancelButton()->click();
        }
    });
    pack.addButton()->click();
}

// Reads the first four columns of each row (order, template, prompt Yes/No, copies) joined by "|",
// as the expectations are written.
QStringList rowsShown(const UpdatePack& pack)
{
    QStringList rows;
    QTreeWidget* list = pack.itemList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << list->topLevelItem(i)->text(c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

TEST_F(TemplateFormsTest, ANewPackAndItsItemsAreSavedTogether)
{
    const std::size_t before = packs().size();
    // The first name in EmailNameKey order is the entry at index 0 of the item's drop list, which
    // these tests rely on.
    const QString firstEmail = [&] {
        ThreadContext ctx;
        return rowsOf(ctx.file<Emails>(), Emails::EmailNameKey).front().NAME;
    }();
    whenShown<UpdatePack>([&](UpdatePack& f) {
        // A new pack starts in the Matter context.
        EXPECT_EQ(f.contextBox()->currentText(), QStringLiteral("Matter"));
        f.contextBox()->setCurrentText(QStringLiteral("Invoice"));
        f.nameEntry()->setText(QStringLiteral("Costs pack"));
        addItem(f, QStringLiteral("<Templates>/Invoice.dot"), 0, true);
        addItem(f, QString(), 0, false);
        // The same template twice is refused as the table's key refuses it.
        prompts().clear();
        // Differs from the first item only in case, and KitItemKey refuses it, which shows that
        // the key ignores case.
        addItem(f, QStringLiteral("<TEMPLATES>/invoice.dot"), 0, false, true);
        EXPECT_TRUE(prompts().shown().value(0).startsWith(
            QStringLiteral("Duplicate Key Error|Adding this record creates a duplicate entry for the key: "
                           "KTI:KitItemKey")));
        // Items are numbered 1 and 2 in the order they were added; the e-mail item shows the
        // template's name.
        EXPECT_EQ(rowsShown(f), (QStringList{"1|<Templates>/Invoice.dot|Yes|2", "2|" + firstEmail + "|No|2"}));
        f.saveButton()->click();
    });
    ASSERT_EQ(start(QStringLiteral("UpdatePack"), {1, 0}), StartResult::Opened);
    const std::vector<Kit> after = packs();
    ASSERT_EQ(after.size(), before + 1);
    const Kit& pack = after.back();
    EXPECT_EQ(pack.KITNAME, QStringLiteral("Costs pack"));
    EXPECT_EQ(pack.Context, QStringLiteral("Invoice"));
    const std::vector<KitItem> items = packItems(pack.KITCODE);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].TEMPLATEFILE, QStringLiteral("<Templates>/Invoice.dot"));
    // TEMPLATETYPE is 0 for a document template and 1 for an e-mail template, whose name is stored
    // in TEMPLATEFILE.
    EXPECT_EQ(items[0].TEMPLATETYPE, 0);
    EXPECT_EQ(items[0].PROMPTBEFOREPRINTING, 1);
    EXPECT_EQ(items[1].TEMPLATEFILE, firstEmail);
    EXPECT_EQ(items[1].TEMPLATETYPE, 1);
    EXPECT_EQ(items[1].COPIES, 2);
}

TEST_F(TemplateFormsTest, ACancelledNewPackWritesNothing)
{
    const std::size_t before = packs().size();
    ThreadContext ctx;
    // Counts every stored item, so any item written before Save would show up after the cancel.
    const std::size_t itemsBefore = allRows(ctx.file<KitItem>()).size();
    whenShown<UpdatePack>([](UpdatePack& f) {
        f.nameEntry()->setText(QStringLiteral("Never saved"));
        addItem(f, QStringLiteral("<Templates>/Receipt.dot"), 0, false);
        EXPECT_EQ(f.itemList()->topLevelItemCount(), 1);
        prompts().answer(Button::Yes); // the typed changes are given up
        f.cancelButton()->click();
    });
    EXPECT_EQ(start(QStringLiteral("UpdatePack"), {1, 0}), StartResult::Refused);
    EXPECT_EQ(packs().size(), before);
    EXPECT_EQ(allRows(ctx.file<KitItem>()).size(), itemsBefore);
}

TEST_F(TemplateFormsTest, EditingAPackRewritesItsChangedItemsAndDeletingItTakesThem)
{
    // A default pack with items: its list shows them in order.
    Kit pack;
    std::vector<KitItem> stored;
    // Takes the first pack with at least two items, because the edit below moves one item past
    // another.
    for (const Kit& k : packs()) {
        stored = packItems(k.KITCODE);
        if (stored.size() >= 2) {
            pack = k;
            break;
        }
    }
    ASSERT_GE(stored.size(), 2u);
    whenShown<UpdatePack>([&](UpdatePack& f) {
        QStringList expected;
        for (const KitItem& i : stored)
            expected << QString::number(i.ORDER) + "|" + i.TEMPLATEFILE + "|" + (i.PROMPTBEFOREPRINTING ? "Yes" : "No")
                            + "|" + QString::number(i.COPIES);
        EXPECT_EQ(rowsShown(f), expected);
        // The first item moves behind the second; the prompt is set on it.
        f.itemList()->setCurrentItem(f.itemList()->topLevelItem(0));
        whenShown<UpdatePackItem>([&](UpdatePackItem& item) {
            // The order is set 50 beyond the second item's, and the test expects this to sort the
            // item to the end of the list.
            item.orderBox()->setValue(stored[1].ORDER + 50);
            item.promptBox()->setChecked(true);
            item.saveButton()->click();
        });
        f.editButton()->click();
        // The list re-sorts as soon as the item is saved, before the pack itself is saved.
        EXPECT_EQ(f.itemList()->topLevelItem(int(stored.size()) - 1)->text(1), stored[0].TEMPLATEFILE);
        f.saveButton()->click();
    });
    ASSERT_EQ(start(QStringLiteral("UpdatePack"), {2, pack.KITCODE}), StartResult::Opened);
    const std::vector<KitItem> changed = packItems(pack.KITCODE);
    ASSERT_EQ(changed.size(), stored.size());
    EXPECT_EQ(changed.back().TEMPLATEFILE, stored[0].TEMPLATEFILE);
    EXPECT_EQ(changed.back().PROMPTBEFOREPRINTING, 1);

    // This Yes answers the delete confirmation; deleting the pack also removes all its items.
    prompts().answer(Button::Yes);
    whenShown<UpdatePack>([](UpdatePack& f) { f.saveButton()->click(); });
    ASSERT_EQ(start(QStringLiteral("UpdatePack"), {3, pack.KITCODE}), StartResult::Opened)
        << prompts().shown().join('\n').toStdString();
    for (const Kit& k : packs())
        EXPECT_NE(k.KITCODE, pack.KITCODE);
    EXPECT_TRUE(packItems(pack.KITCODE).empty());
}

// The items live in the form until Save: one taken out is typed work that
// Cancel asks about, and No keeps it out of the list.
TEST_F(TemplateFormsTest, AnItemTakenOutOfAPackIsAskedAboutAtCancel)
{
    Kit pack;
    std::vector<KitItem> stored;
    for (const Kit& k : packs()) {
        stored = packItems(k.KITCODE);
        if (!stored.empty()) {
            pack = k;
            break;
        }
    }
    ASSERT_FALSE(stored.empty());
    int shownAfterNo = -1;
    whenShown<UpdatePack>([&](UpdatePack& f) {
        // Taking out the first item asks its own question, so a Yes is queued for it first.
        f.itemList()->setCurrentItem(f.itemList()->topLevelItem(0));
        prompts().answer(Button::Yes); // the delete's own question
        f.deleteButton()->click();
        ASSERT_EQ(f.itemList()->topLevelItemCount(), int(stored.size()) - 1);
        prompts().clear();
        prompts().answer(Button::No);
        f.cancelButton()->click();
        // Records the item count only if the No left the form open; -1 stands for a form that
        // closed.
        shownAfterNo = f.isVisible() ? f.itemList()->topLevelItemCount() : -1;
        prompts().answer(Button::Yes);
        f.cancelButton()->click();
    });
    start(QStringLiteral("UpdatePack"), {2, pack.KITCODE});
    EXPECT_EQ(prompts().shown(),
              (QStringList{QStringLiteral("Changes will be lost!|Are you sure you want to cancel?"),
                           QStringLiteral("Changes will be lost!|Are you sure you want to cancel?")}));
    EXPECT_EQ(shownAfterNo, int(stored.size()) - 1) << "No did not keep the form as it was";
    // Nothing taken out of the form's list reaches the table unless Save is clicked.
    EXPECT_EQ(packItems(pack.KITCODE).size(), stored.size());
}

// A pack item must name its template; a new one prints one copy.
TEST_F(TemplateFormsTest, APackItemNeedsATemplateAndStartsAtOneCopy)
{
    whenShown<UpdatePack>([](UpdatePack& f) {
        whenShown<UpdatePackItem>([](UpdatePackItem& item) {
            EXPECT_EQ(item.copiesBox()->value(), 1);
            // Switching to an e-mail item leaves no template chosen, so Save shows the prompt and
            // the item form stays open.
            item.typeBox()->setCurrentIndex(1);
            EXPECT_EQ(item.emailBox()->currentIndex(), -1);
            prompts().clear();
            item.saveButton()->click();
            EXPECT_TRUE(item.isVisible());
            EXPECT_EQ(prompts().shown(), QStringList{"Pack Item|Choose the e-mail template of this item."});
            prompts().answer(Button::Yes); // the typed changes are given up
            item.cancelButton()->click();
        });
        f.addButton()->click();
        // The cancelled item form adds nothing to the pack's list.
        EXPECT_TRUE(rowsShown(f).isEmpty());
        f.cancelButton()->click();
    });
    start(QStringLiteral("UpdatePack"), {1, 0});
}

} // namespace
} // namespace zarn::test
