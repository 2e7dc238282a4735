/*
 * Checks the letter generator window. First come two pure rules: which document packs suit a
 * window's context, and when generating many documents to screen needs a question. The fixture
 * then uses a small temporary practice file, its own templates folder, a signed-on user and three
 * document packs. Any procedure the window starts that is not registered is recorded as text
 * instead of opened. The tests open the window by name, then read its tree roots, pages and
 * buttons. They also drive e-mail generation through a recording mail program placed on PATH, a
 * test SMTP server that refuses the recipient, and a user deleted by another station.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Emails.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/KitItem.h"
#include "dictionary/tables/LabelTemplate.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "documents/generator/DocumentDriver.h"
#include "documents/generator/WindowRules.h"
#include "documents/window/LetterGeneratorWindow.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/StationUser.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/framework/net/TestServers.h"

using namespace zarn;

namespace {

using test::prompts;
using test::settle;

// The comparison ignores case, as "receipt" and "MATTER" show. Firm packs suit a Contact window,
// and a Diary window is offered Invoice packs.
TEST(DocumentsWindowRules, PacksFollowTheWindowsContext)
{
    struct Case {
        const char* window;
        const char* pack;
        bool offered;
    } cases[] = {
        {"Contact", "Contact", true}, {"Contact", "Matter", false},  {"Contact", "Firm", true},
        {"Matter", "Contact", true},  {"Matter", "Invoice", false},  {"Invoice", "Matter", true},
        {"Invoice", "Contact", true}, {"Invoice", "Receipt", false}, {"Receipt", "Receipt", true},
        {"receipt", "MATTER", true},  {"Diary", "Invoice", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackSuitsContext(QString::fromLatin1(c.window), QString::fromLatin1(c.pack)), c.offered)
            << c.window << " / " << c.pack;
}

TEST(DocumentsWindowRules, ManyDocumentsToScreenAskFirst)
{
    // The first two arguments multiply. 6×1 and 2×3 both give 6 and are asked about, while 5×1
    // gives 0. Either flag set gives 0 even at 6.
    EXPECT_EQ(DocumentsToScreenQuestion(6, 1, false, false), 6);
    EXPECT_EQ(DocumentsToScreenQuestion(5, 1, false, false), 0);
    EXPECT_EQ(DocumentsToScreenQuestion(2, 3, false, false), 6);
    EXPECT_EQ(DocumentsToScreenQuestion(6, 1, true, false), 0);
    EXPECT_EQ(DocumentsToScreenQuestion(6, 1, false, true), 0);
}

class DocumentsWindowTest : public ::testing::Test {
protected:
    // The data file is made before the ini file is removed, and the tables are pointed at it
    // before the first ThreadContext is created.
    void SetUp() override
    {
        file.emplace(test::TempDataFile::practice(test::TempDataFile::Size::Tiny));
        QFile::remove(paths::iniFile());
        SetTableNames(true, file->path());
        ctx = std::make_unique<ThreadContext>();
        templates = file->folder() + QStringLiteral("Templates/");
        // The previous templates folder is kept so TearDown can restore it.
        m_savedTemplates = AppUtility().TemplatesFolder();
        AppUtility().setTemplatesFolder(templates);
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        registerDocumentWindows(*tm);
        // Each unregistered procedure is recorded as its name followed by its arguments after the
        // first, joined by commas. It is reported as opened, so the window goes on as if a form
        // had appeared.
        tm->setUnknownProcedure([this](const QString& name, const QVariantList& args) {
            QStringList texts{name};
            for (const QVariant& v : args.mid(1))
                texts << v.toString();
            started << texts.join(QLatin1Char(','));
            return StartResult::Opened;
        });
        // One pack per context: Matter, Invoice and Firm. The rule tests above show which of them
        // a Matter window offers.
        for (const auto& [name, context] : {std::pair{"Matter pack", "Matter"}, std::pair{"Invoice pack", "Invoice"},
                                            std::pair{"Firm pack", "Firm"}}) {
            Kit k = ctx->file<Kit>().prime();
            k.KITNAME = QString::fromLatin1(name);
            k.Context = QString::fromLatin1(context);
            ASSERT_TRUE(ctx->file<Kit>().insert(k).isOk());
        }
    }

    // Windows are closed and deleted before the thread manager is uninstalled and destroyed, and
    // the templates folder is put back before the tables are reset.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        settle();
        installAppThreadManager(nullptr);
        tm.reset();
        AppUtility().setTemplatesFolder(m_savedTemplates);
        ctx.reset();
        SetTableNames(false, QString());
    }

    // The window is looked for among all widgets, not in an MDI area, and the first one found is
    // returned.
    LetterGeneratorWindow* open(const QVariantList& args)
    {
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("LetterGeneratorWindow"), args), StartResult::Opened);
        settle();
        for (QWidget* x : QApplication::allWidgets())
            if (auto* w = qobject_cast<LetterGeneratorWindow*>(x))
                return w;
        return nullptr;
    }

    // Matches on the text in column 0 and gives null when no root has that text.
    QTreeWidgetItem* root(LetterGeneratorWindow* w, const QString& text)
    {
        for (int i = 0; i < w->list()->topLevelItemCount(); ++i)
            if (w->list()->topLevelItem(i)->text(0) == text)
                return w->list()->topLevelItem(i);
        return nullptr;
    }

    // A null parent gives null, so a missing root passes straight through to the ASSERT that
    // follows.
    static QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        return nullptr;
    }

    static QStringList children(QTreeWidgetItem* item)
    {
        QStringList out;
        for (int i = 0; item && i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }

    std::optional<test::TempDataFile> file;
    std::unique_ptr<ThreadContext> ctx;
    std::unique_ptr<AppThreadManagerClass> tm;
    QString templates;
    QStringList started;

private:
    QString m_savedTemplates;
};

TEST_F(DocumentsWindowTest, OpensByNameWithTheCallersBranchAndPacks)
{
    const int32_t job = test::allRows(ctx->file<Matter>()).front().JobCode;
    // The arguments are the context, the files, the matter, the tagged records and a final number;
    // an empty tag list leaves the tagged view hidden.
    LetterGeneratorWindow* w = open({QStringLiteral("Matter"), QStringList(), job, QVariantList(), 3});
    ASSERT_NE(w, nullptr);
    QStringList roots;
    for (int i = 0; i < w->list()->topLevelItemCount(); ++i)
        roots << w->list()->topLevelItem(i)->text(0);
    EXPECT_EQ(roots,
              (QStringList{"Document Packs", "Email Templates", "Document Templates", "Label Templates", "PDF Forms"}));
    const QStringList packs = children(root(w, QStringLiteral("Document Packs")));
    // A Matter window offers the Firm and Matter packs but not the Invoice pack, as the rule table
    // above expects.
    EXPECT_TRUE(packs.contains(QStringLiteral("Firm pack")) && packs.contains(QStringLiteral("Matter pack")));
    EXPECT_FALSE(packs.contains(QStringLiteral("Invoice pack")));
    EXPECT_TRUE(root(w, QStringLiteral("Email Templates"))->isExpanded());
    EXPECT_TRUE(root(w, QStringLiteral("Document Templates"))->isExpanded());
    EXPECT_FALSE(root(w, QStringLiteral("Document Packs"))->isExpanded());
    EXPECT_TRUE(children(root(w, QStringLiteral("Document Templates"))).contains(QStringLiteral("Fee Agreement.dot")));
    EXPECT_FALSE(w->showTagged()->isVisible());

    // A template row: the Templates page, its buttons on; the maintenance
    // buttons reach their forms by name.
    QTreeWidgetItem* tpl = child(root(w, QStringLiteral("Document Templates")), QStringLiteral("Fee Agreement.dot"));
    ASSERT_NE(tpl, nullptr);
    w->list()->setCurrentItem(tpl);
    // Selecting a template row switches the page stack to the templates page and enables
    // generation.
    EXPECT_EQ(w->pages()->currentIndex(), int(LetterGeneratorWindow::TemplatesPage));
    EXPECT_TRUE(w->button(QStringLiteral("Generate Document"))->isEnabled());
    w->button(QStringLiteral("Copy Template"))->click();
    w->list()->setCurrentItem(root(w, QStringLiteral("Email Templates")));
    EXPECT_EQ(w->pages()->currentIndex(), int(LetterGeneratorWindow::EmailsPage));
    // Selecting the root of e-mail templates shows the e-mail page, but with no template row
    // selected there is nothing to generate.
    EXPECT_FALSE(w->button(QStringLiteral("Generate Email"))->isEnabled());
    w->button(QStringLiteral("New Email Template"))->click();
    w->list()->setCurrentItem(root(w, QStringLiteral("Label Templates")));
    w->button(QStringLiteral("New Label Template"))->click();
    // The first argument of each start is dropped by the recorder. Copy Template passes the
    // templates folder twice, and then the full path of the selected template.
    EXPECT_EQ(started, (QStringList{QStringLiteral("LetterNewTemplate,") + templates + QLatin1Char(',') + templates
                                        + QStringLiteral("Fee Agreement.dot"),
                                    "UpdateEmail,1,0,0", "UpdateLabelTemplate,1,0,0"}));
}

TEST_F(DocumentsWindowTest, AutoPrintSavesAndTaggedQuestion)
{
    const std::vector<Matter> matters = test::allRows(ctx->file<Matter>());
    ASSERT_GE(matters.size(), 1u);
    QVariantList tags;
    // Six tags are made by cycling through the matters, so even a file with fewer than six matters
    // gives six; the same matter can repeat.
    for (int i = 0; i < 6; ++i)
        tags << matters[std::size_t(i) % matters.size()].JobCode;
    LetterGeneratorWindow* w = open({QStringLiteral("Matter"), QStringList(), 0, tags, 0});
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->showTagged()->isVisible());

    // With auto print on, copies go to 1 and preview is checked and shown. Turning it off sets
    // copies to 0, unchecks preview and hides the copies box.
    w->autoPrint()->setChecked(true);
    EXPECT_EQ(w->copies()->value(), 1);
    EXPECT_TRUE(w->preview()->isChecked());
    EXPECT_TRUE(w->preview()->isVisible());
    w->autoPrint()->setChecked(false);
    EXPECT_EQ(w->copies()->value(), 0);
    EXPECT_FALSE(w->preview()->isChecked());
    EXPECT_FALSE(w->copies()->isVisible());

    // Six documents to screen: asked first, and No generates nothing.
    QTreeWidgetItem* tpl = child(root(w, QStringLiteral("Document Templates")), QStringLiteral("Fee Agreement.dot"));
    ASSERT_NE(tpl, nullptr);
    w->list()->setCurrentItem(tpl);
    // Six documents to screen make the window ask first; No stops generation, and that question is
    // the only message shown.
    prompts().answer(Button::No);
    w->generateDocument();
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_TRUE(prompts().messages().front().text.startsWith(QStringLiteral("Zarn is about to generate 6 documents")));

    // The save setting of a template is kept by file name and shown in the list.
    LetterGeneratorWindow::setSavesDocuments(templates + QStringLiteral("Fee Agreement.dot"), false);
    EXPECT_FALSE(LetterGeneratorWindow::savesDocuments(QStringLiteral("Fee Agreement.dot")));
    // fillList rebuilds the tree, so the second column of the template row shows the new setting.
    w->fillList();
    tpl = child(root(w, QStringLiteral("Document Templates")), QStringLiteral("Fee Agreement.dot"));
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(tpl->text(1), QStringLiteral("not saved"));

    // The tagged records instead of the templates.
    w->showTagged()->setChecked(true);
    ASSERT_EQ(w->list()->topLevelItemCount(), 1);
    EXPECT_EQ(w->list()->topLevelItem(0)->childCount(), 6);
}

} // namespace

TEST_F(DocumentsWindowTest, OpeningRestoresTheDefaultsAPracticeIsShortOf)
{
    // Every e-mail template and label template is removed, so opening the window has to put the
    // defaults back.
    for (const Emails& e : test::allRows(ctx->file<Emails>()))
        ASSERT_TRUE(ctx->file<Emails>().remove(e).isOk());
    for (const LabelTemplate& t : test::allRows(ctx->file<LabelTemplate>()))
        ASSERT_TRUE(ctx->file<LabelTemplate>().remove(t).isOk());
    const int32_t job = test::allRows(ctx->file<Matter>()).front().JobCode;
    ASSERT_NE(open({QStringLiteral("Matter"), QStringList(), job, QVariantList(), 3}), nullptr);
    EXPECT_GE(test::counted(ctx->file<Emails>()), 6);
    EXPECT_GE(test::counted(ctx->file<LabelTemplate>()), 2);
    // The packs made by the test are kept beside the defaults.
    EXPECT_GE(test::counted(ctx->file<Kit>()), 8 + 3);
}

namespace {

// A mail program that writes the arguments of each call it gets, one a line,
// to a file of that call's own, whole or not at all.
class RecordingMailProgram {
public:
    // PATH is saved first so the destructor can restore it. The script writes to a hidden
    // temporary file in the calls folder and then renames it without the leading dot. A call
    // therefore becomes visible only once it is complete, because QDir::Files does not list hidden
    // files.
    RecordingMailProgram() : m_path(qgetenv("PATH"))
    {
        QDir().mkpath(m_calls.path());
        QFile script(m_bin.filePath(QStringLiteral("xdg-email")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nt=$(mktemp '" + m_calls.filePath(QStringLiteral(".call.XXXXXX")).toUtf8()
                     + "') || exit 1\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$t\"\n"
                       "mv \"$t\" \"${t%/*}/${t##*/.}\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The temporary bin folder goes first on PATH, so the window finds this script before any
        // other mail program.
        qputenv("PATH", m_bin.path().toUtf8() + ':' + m_path);
    }
    // PATH is restored before the members are destroyed, which removes the temporary folder and
    // the script.
    ~RecordingMailProgram() { qputenv("PATH", m_path); }
    // The arguments of each call written so far.
    QList<QStringList> calls() const
    {
        QList<QStringList> out;
        // The order in which calls are read follows their random file names, not the order in
        // which they were made.
        for (const QFileInfo& f : m_calls.entryInfoList(QDir::Files)) {
            QFile args(f.filePath());
            EXPECT_TRUE(args.open(QIODevice::ReadOnly));
            // SkipEmptyParts drops the empty piece left after the final newline, and also drops
            // any argument that is empty.
            out << QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        return out;
    }
    // The arguments of the one call, once one has written them; a call
    // started before it and written by then shows as a second.
    QStringList arguments() const
    {
        // Waits until at least one call is complete, then expects exactly one.
        EXPECT_TRUE(test::waitUntil([this] { return !calls().isEmpty(); }, "the mail program to run"));
        const QList<QStringList> made = calls();
        EXPECT_EQ(made.size(), 1);
        return made.value(0);
    }

private:
    QTemporaryDir m_bin;
    QDir m_calls{m_bin.filePath(QStringLiteral("calls"))};
    QByteArray m_path;
};

TEST_F(DocumentsWindowTest, RegisterFilesReachTheMailProgramWholeWhateverTheirNames)
{
    Emails mail = ctx->file<Emails>().prime();
    mail.NAME = QStringLiteral("Copy of a document");
    mail.TOADDRESS = QStringLiteral("client@example.com");
    mail.SUBJECT = QStringLiteral("Your document");
    ASSERT_TRUE(ctx->file<Emails>().insert(mail).isOk());
    // "b.txt" also exists, so a path cut at the semicolon of "a;b.txt" would still name a real
    // file.
    const QString folder = file->folder() + QStringLiteral("Documents/MITCHELL1/");
    QDir().mkpath(folder);
    for (const QString& name : {QStringLiteral("a;b.txt"), QStringLiteral("c, d.txt"), QStringLiteral("b.txt")}) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QStringList files{folder + QStringLiteral("a;b.txt"), folder + QStringLiteral("c, d.txt")};
    // The recording program is on PATH before the window opens and before the e-mail is generated.
    RecordingMailProgram mailer;
    // As the matter's register starts the window for the files chosen in it.
    const int32_t job = test::allRows(ctx->file<Matter>()).front().JobCode;
    LetterGeneratorWindow* w = open({QStringLiteral("Matter"), files, job, QVariantList(), 2});
    ASSERT_NE(w, nullptr);
    QTreeWidgetItem* item = child(root(w, QStringLiteral("Email Templates")), mail.NAME);
    ASSERT_NE(item, nullptr);
    w->list()->setCurrentItem(item);
    ASSERT_TRUE(w->button(QStringLiteral("Generate Email"))->isEnabled());
    w->button(QStringLiteral("Generate Email"))->click();
    const QStringList args = mailer.arguments();
    // Each "--attach" must be followed directly by a whole path, in the order in which the files
    // were passed.
    EXPECT_EQ(args.filter(QStringLiteral("--attach")).size(), 2) << args.join(u'|').toStdString();
    EXPECT_TRUE(
        args.join(u'|').contains(QStringLiteral("--attach|") + files[0] + QStringLiteral("|--attach|") + files[1]))
        << args.join(u'|').toStdString();
    // A clean run shows no prompt at all.
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join(u'\n').toStdString();
}

// A row whose e-mail template or pack is gone since the list was filled
// offers nothing to generate.
TEST_F(DocumentsWindowTest, RowsOfRemovedTemplatesAndPacksOfferNothing)
{
    const int32_t job = test::allRows(ctx->file<Matter>()).front().JobCode;
    LetterGeneratorWindow* w = open({QStringLiteral("Matter"), QStringList(), job, QVariantList(), 2});
    ASSERT_NE(w, nullptr);
    // Takes the first e-mail template row, whichever it is; its value is used below to find the
    // matching record to remove.
    QTreeWidgetItem* email = root(w, QStringLiteral("Email Templates"))->child(0);
    QTreeWidgetItem* pack = child(root(w, QStringLiteral("Document Packs")), QStringLiteral("Matter pack"));
    ASSERT_NE(email, nullptr);
    ASSERT_NE(pack, nullptr);
    const QStringList emailButtons{QStringLiteral("Generate Email"), QStringLiteral("Edit Email Template"),
                                   QStringLiteral("Copy Email Template"), QStringLiteral("Del. Email Template")};
    const QStringList packButtons{QStringLiteral("Generate Pack"), QStringLiteral("Edit Pack"),
                                  QStringLiteral("Delete Pack")};
    const auto enabled = [w](const QStringList& names) {
        QStringList on;
        for (const QString& n : names)
            if (w->button(n)->isEnabled())
                on << n;
        return on;
    };
    w->list()->setCurrentItem(email);
    // Before anything is removed, every e-mail button and every pack button is enabled for its
    // row.
    EXPECT_EQ(enabled(emailButtons), emailButtons);
    w->list()->setCurrentItem(pack);
    EXPECT_EQ(enabled(packButtons), packButtons);

    for (const Emails& e : test::allRows(ctx->file<Emails>())) {
        if (e.NAME == LetterGeneratorWindow::valueOf(email)) {
            ASSERT_TRUE(ctx->file<Emails>().remove(e).isOk());
        }
    }
    for (const Kit& k : test::allRows(ctx->file<Kit>())) {
        if (k.KITNAME == QStringLiteral("Matter pack")) {
            ASSERT_TRUE(ctx->file<Kit>().remove(k).isOk());
        }
    }
    // The rows stay in the tree, but selecting them again after their records are gone enables
    // none of the buttons.
    w->list()->setCurrentItem(email);
    EXPECT_TRUE(enabled(emailButtons).isEmpty());
    w->list()->setCurrentItem(pack);
    EXPECT_TRUE(enabled(packButtons).isEmpty());
}

// E-mails sent unseen to tagged records: each failure is listed (and logged)
// under the record's own description, and none stays in the register, which
// holds each e-mail before it goes. One whose entry is refused (its matter
// deleted by another station since it was tagged) is told, not listed, and
// never reaches the server.
TEST_F(DocumentsWindowTest, FailedEmailsAreListedByTheirRecordsDescription)
{
    std::vector<System> sys = test::allRows(ctx->file<System>());
    ASSERT_FALSE(sys.empty());
    // TRACKDOCUMENTS set to 1 makes each e-mail be entered in the register before it is sent.
    sys.front().TRACKDOCUMENTS = 1;
    ASSERT_TRUE(ctx->file<System>().update(sys.front()).isOk());
    // The count taken here is compared at the end, so any entries a failed send leaves behind
    // would show up.
    const int64_t entries = test::counted(ctx->file<Documents>());
    // The server refuses the recipient: every e-mail that reaches it fails.
    test::SmtpTestServer server({.rejectRecipient = QStringLiteral("client@")});
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPServer"), QStringLiteral("127.0.0.1"));
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPPort"), QString::number(server.port()));
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPFrom"),
                            QStringLiteral("counsel@example.com"));
    Emails mail = ctx->file<Emails>().prime();
    mail.NAME = QStringLiteral("Notice");
    mail.TOADDRESS = QStringLiteral("client@example.com");
    mail.SUBJECT = QStringLiteral("Notice");
    ASSERT_TRUE(ctx->file<Emails>().insert(mail).isOk());
    const std::vector<Matter> matters = test::allRows(ctx->file<Matter>());
    ASSERT_GE(matters.size(), 2u);
    // The extra matter shares the first matter's firm and is tagged between the two existing
    // matters.
    Matter gone = ctx->file<Matter>().prime();
    gone.ShortName = QStringLiteral("GONE1");
    gone.Matter = QStringLiteral("Re Gone");
    gone.FirmCode = matters[0].FirmCode;
    ASSERT_TRUE(ctx->file<Matter>().insert(gone).isOk());
    LetterGeneratorWindow* w = open({QStringLiteral("Matter"), QStringList(), 0,
                                     QVariantList{matters[0].JobCode, gone.JobCode, matters[1].JobCode}, 2});
    ASSERT_NE(w, nullptr);
    // The tagged view is switched off so the e-mail templates tree can be used.
    w->showTagged()->setChecked(false);
    w->list()->setCurrentItem(child(root(w, QStringLiteral("Email Templates")), mail.NAME));
    // The Auto Send box is found by its text and checked, so the e-mails are sent without being
    // shown first.
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Auto Send"))
            box->setChecked(true);
    {
        ThreadContext other;
        // The matter is removed through another context after it was tagged, as another station
        // would remove it.
        ASSERT_TRUE(other.relate<Matter>().remove(gone).isOk());
    }
    prompts().clear();
    w->generateEmail();
    // The server was offered the two e-mails whose entries were written, and
    // no other.
    const QStringList commands = server.commands();
    // Two RCPT TO commands mean the refused matter's e-mail never reached the server.
    EXPECT_EQ(commands.filter(QStringLiteral("RCPT TO:"), Qt::CaseInsensitive).size(), 2)
        << commands.join(u'\n').toStdString();
    EXPECT_TRUE(server.mails().empty());
    // One prompt names the refused matter by its JobCode.
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("matter %1 ").arg(gone.JobCode), Qt::CaseInsensitive).size(), 1)
        << prompts().shown().join(u'\n').toStdString();
    // The register holds no more entries than before, so the entries of the failed e-mails are
    // gone again.
    EXPECT_EQ(test::counted(ctx->file<Documents>()), entries);
    const QStringList lines = w->generator().emailErrors;
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    // Error lines are in tag order, each starting with the matter's trimmed short name and " : ".
    EXPECT_TRUE(lines[0].startsWith(matters[0].ShortName.trimmed() + QStringLiteral(" : "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(matters[1].ShortName.trimmed() + QStringLiteral(" : "))) << lines[1].toStdString();
}

// A run that enters each e-mail in the register ends at the refusal of its
// first entry once another station has deleted the user signed on here: one
// refusal, naming that e-mail and each one after it, and nothing more is
// generated or written; the mail program is handed none of them, as each
// entry comes before its e-mail.
TEST_F(DocumentsWindowTest, ARunOfEmailsEndsAtTheSignedOffRefusal)
{
    std::vector<System> sys = test::allRows(ctx->file<System>());
    ASSERT_FALSE(sys.empty());
    sys.front().TRACKDOCUMENTS = 1;
    ASSERT_TRUE(ctx->file<System>().update(sys.front()).isOk());
    // The pack holds three e-mail items, ordered 1 to 3, each naming an e-mail template inserted
    // alongside it.
    Kit kit = ctx->file<Kit>().prime();
    kit.KITNAME = QStringLiteral("Notices");
    kit.Context = QStringLiteral("Matter");
    ASSERT_TRUE(ctx->file<Kit>().insert(kit).isOk());
    uint8_t order = 0;
    for (const QString& name : {QStringLiteral("Notice"), QStringLiteral("Reminder"), QStringLiteral("Last Notice")}) {
        Emails mail = ctx->file<Emails>().prime();
        mail.NAME = name;
        mail.TOADDRESS = QStringLiteral("client@example.com");
        mail.SUBJECT = name;
        ASSERT_TRUE(ctx->file<Emails>().insert(mail).isOk());
        KitItem item{};
        item.KitCode = kit.KITCODE;
        item.ORDER = ++order;
        item.TEMPLATEFILE = name;
        item.TEMPLATETYPE = 1;
        ASSERT_TRUE(ctx->file<KitItem>().insert(item).isOk());
    }
    std::vector<Matter> matters = test::allRows(ctx->file<Matter>());
    ASSERT_GE(matters.size(), 3u);
    // The first three matters are used, as tags in one case and the first of them as the window's
    // matter in the other.
    matters.resize(3);
    const QString notice = QStringLiteral("the e-mail \"Notice\" for ");
    const auto name = [](const Matter& m) { return m.ShortName.trimmed(); };

    struct Case {
        const char* what;
        bool tagged;
        const char* root;
        const char* row;
        const char* button;
        QStringList left; // after the entry refused, in order
    } cases[] = {
        {"the tagged matters' e-mails",
         true,
         "Email Templates",
         "Notice",
         "Generate Email",
         {notice + name(matters[1]), notice + name(matters[2])}},
        {"a matter's pack of e-mails",
         false,
         "Document Packs",
         "Notices",
         "Generate Pack",
         {QStringLiteral("the e-mail \"Reminder\" for ") + name(matters[0]),
          QStringLiteral("the e-mail \"Last Notice\" for ") + name(matters[0])}},
    };
    // One recording mail program serves both cases and the final check.
    RecordingMailProgram mailer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new clerk is signed on for each case, since the previous case deleted its clerk.
        const Users clerk = test::signOnStationUser(*ctx, QStringLiteral("Clerk"));
        QVariantList tagged;
        if (c.tagged)
            for (const Matter& m : matters)
                tagged << m.JobCode;
        LetterGeneratorWindow* w =
            open({QStringLiteral("Matter"), QStringList(), c.tagged ? 0 : matters[0].JobCode, tagged, 2});
        ASSERT_NE(w, nullptr);
        w->showTagged()->setChecked(false);
        QTreeWidgetItem* item = child(root(w, QString::fromLatin1(c.root)), QString::fromLatin1(c.row));
        ASSERT_NE(item, nullptr);
        w->list()->setCurrentItem(item);
        const int64_t entries = test::counted(ctx->file<Documents>());
        // The clerk is deleted from another station after the window opened and before generation
        // starts.
        test::deleteUserElsewhere(*ctx, clerk);
        prompts().clear();
        w->button(QString::fromLatin1(c.button))->click();
        settle();
        const QStringList shown = prompts().shown();
        SCOPED_TRACE(shown.join(u'\n').toStdString());
        // Exactly one "no longer a user" prompt appears, and no plain signed-off message.
        EXPECT_EQ(shown.filter(QStringLiteral("is no longer a user of this data file")).size(), 1);
        EXPECT_EQ(shown.filter(QStringLiteral("User|This station is signed off.")).size(), 0);
        // The single "not saved" prompt lists the first e-mail, whose entry was refused, followed
        // by each one in left, all joined by "|".
        EXPECT_EQ(shown.filter(QStringLiteral("User|Your changes were not saved: this station is signed off.")),
                  QStringList{QStringLiteral("User|Your changes were not saved: this station is signed off.||These "
                                             "were not saved and are as they were:|")
                              + notice + name(matters[0]) + u'|' + c.left.join(u'|')});
        // No entry was written for any of the e-mails.
        EXPECT_EQ(test::counted(ctx->file<Documents>()), entries);
        w->close();
        settle();
        // The original user is signed on again so the next case and the final check run as Tester.
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    }
    // The mail program got none of them: an e-mail generated now is the one
    // call it has had.
    LetterGeneratorWindow* w = open({QStringLiteral("Matter"), QStringList(), matters[0].JobCode, QVariantList(), 2});
    ASSERT_NE(w, nullptr);
    QTreeWidgetItem* reminder = child(root(w, QStringLiteral("Email Templates")), QStringLiteral("Reminder"));
    ASSERT_NE(reminder, nullptr);
    w->list()->setCurrentItem(reminder);
    w->button(QStringLiteral("Generate Email"))->click();
    const QStringList args = mailer.arguments();
    // The subject is passed as its own argument, directly after "--subject".
    EXPECT_TRUE(args.join(u'|').contains(QStringLiteral("--subject|Reminder|"))) << args.join(u'|').toStdString();
}

} // namespace
