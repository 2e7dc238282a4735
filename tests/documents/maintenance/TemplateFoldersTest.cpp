/*
 * Exercises the letterhead wizard (LettersSetLetterhead) and the template migrator
 * (LettersTemplateMigrator, with its free function migrateTemplates) against throwaway template
 * folders built under the fixture's own folder. Every file makeFolder writes holds its folder and
 * relative name as its content, so contents() can show which side a replaced, copied or backed-up
 * file came from. Prompts are scripted by queuing answers on prompts() before the call that asks,
 * and are then checked as the recorded "title|text" strings. The migrator tests go from marking
 * rows, through migrate(), to the files on disk, and the last test checks where Init takes both
 * folders from.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "documents/engine/LetterGeneratorClass.h"
#include "documents/maintenance/LettersSetLetterhead.h"
#include "documents/maintenance/LettersTemplateMigrator.h"
#include "documents/maintenance/TemplateMigration.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/documents/maintenance/MaintenanceFixture.h"

namespace zarn::test {
namespace {

// Adds helpers that lay out template folders on disk and read back what a migration left there.
class TemplateFoldersTest : public MaintenanceTest {
protected:
    // Writes the files (contents their own names) under the folder, making sub-folders.
    QString makeFolder(const QString& name, const QStringList& files)
    {
        // No trailing slash is added, so callers append "/" or "/name" themselves.
        const QString root = folder() + name;
        for (const QString& f : files) {
            const QString path = root + QLatin1Char('/') + f;
            // Creates any sub-folder a relative name needs, such as "Court" for "Court/Brief.dot".
            QDir().mkpath(QFileInfo(path).path());
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            // For example, makeFolder("Old", {"Letter.dot"}) writes "Old:Letter.dot" into
            // Old/Letter.dot.
            out.write((name + QLatin1Char(':') + f).toUtf8());
        }
        // Made again after the loop so that an empty file list still yields an existing folder.
        QDir().mkpath(root);
        return root;
    }
    static QByteArray contents(const QString& path)
    {
        QFile in(path);
        // A file that is absent or cannot be opened reads as "<missing>", so a failed expectation
        // names the problem instead of showing an empty array.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
};

// Formats each row as "name=mark", so one string checks both the listed name and its mark; in the
// expectations below 1 marks a copy and 2 a replacement.
QStringList names(const std::vector<MigrationRow>& rows)
{
    QStringList out;
    for (const MigrationRow& r : rows)
        out << r.name + QLatin1Char('=') + QString::number(r.migrate);
    return out;
}

TEST_F(TemplateFoldersTest, TheWizardListsTemplatesOnceAndChecksBeforeItChangesAny)
{
    // notes.txt is left out because it is not a .dot file, and the rest are listed A, b, C
    // regardless of case.
    const QString templates = makeFolder(QStringLiteral("T"), {"b.dot", "A.dot", "notes.txt", "C.dot"});
    ThreadContext ctx;
    LettersSetLetterhead wizard(ctx, templates + QStringLiteral("/"));
    QStringList applied;
    // The apply step is replaced so no word processor is needed; it records each file it gets and
    // reports failure for A.dot only.
    wizard.setApply([&](const QString& file, const QString&, bool, bool, bool) {
        applied << QFileInfo(file).fileName();
        return !file.endsWith(QStringLiteral("A.dot"));
    });
    EXPECT_EQ(wizard.allTemplates(), (QStringList{"A.dot", "b.dot", "C.dot"}));
    EXPECT_TRUE(wizard.nextButton()->isEnabled());
    EXPECT_FALSE(wizard.previousButton()->isEnabled());
    EXPECT_FALSE(wizard.setButton()->isEnabled());

    // Index 2 is C.dot and index 0 is A.dot; adding C.dot a second time leaves one entry, and the
    // list keeps the order of allTemplates.
    wizard.addToList(2);
    wizard.addToList(0);
    wizard.addToList(2);
    EXPECT_EQ(wizard.templatesToChange(), (QStringList{"A.dot", "C.dot"}));
    wizard.removeFromList(1);
    wizard.addAllToList();
    EXPECT_EQ(wizard.templatesToChange(), (QStringList{"A.dot", "b.dot", "C.dot"}));

    // Nothing to apply, then no example: told, nothing changed.
    for (QCheckBox* b : {wizard.headersBox(), wizard.footersBox(), wizard.fontBox()})
        b->setChecked(false);
    // With all three boxes cleared the first prompt is shown; with Font set but no example chosen,
    // the second is shown.
    wizard.setLetterhead();
    wizard.fontBox()->setChecked(true);
    wizard.setLetterhead();
    wizard.setExample(makeFolder(QStringLiteral("E"), {"Example.doc"}) + QStringLiteral("/Example.doc"));
    // With an example set, this No answers the question asked before any template is touched, so
    // applied stays empty.
    prompts().answer(Button::No);
    wizard.setLetterhead();
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_EQ(prompts().shown().mid(0, 2),
              (QStringList{"Set Letterhead|You must select to apply at least one of Header, Footer or Font!",
                           "Source Template|You must specify the template that contains the header and footer "
                           "information"}));

    // A template gone since: told and passed; a failure asks, and No stops.
    QFile::remove(templates + QStringLiteral("/b.dot"));
    prompts().clear();
    // The Yes lets the run start and the No answers the failure of A.dot, which stops the run
    // before b.dot or C.dot is reached.
    prompts().answer(Button::Yes);
    prompts().answer(Button::No);
    wizard.setLetterhead();
    EXPECT_EQ(applied, QStringList{"A.dot"});
    EXPECT_EQ(prompts().shown().value(1),
              QStringLiteral("Error|A Problem occured while trying to change the header for A.dot do you want to "
                             "continue?"));
    prompts().clear();
    // This time the failure of A.dot is answered Yes; the missing b.dot only brings up a notice,
    // which takes no answer, so C.dot is applied next.
    prompts().answer(Button::Yes);
    prompts().answer(Button::Yes);
    wizard.setLetterhead();
    EXPECT_EQ(applied, (QStringList{"A.dot", "A.dot", "C.dot"}));
    EXPECT_EQ(prompts().shown().value(2), "Set Letterhead|" + templates + QStringLiteral("/b.dot doesn't exist"));
}

// Signs on a user with an empty rights array, so starting the wizard by name is refused with an
// "Access Restricted" prompt.
TEST_F(TemplateFoldersTest, TheWizardNeedsTheLettersRight)
{
    GlobalSecurity().SetUser(2, QStringLiteral("Clerk"), QStringLiteral("CLK"),
                             std::array<int32_t, kAccessRightsElements>{});
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("LettersSetLetterhead"),
                                       {QVariant::fromValue<QObject*>(nullptr), folder()}),
              StartResult::Refused);
    EXPECT_TRUE(prompts().shown().value(0).startsWith(QStringLiteral("Access Restricted")));
}

TEST_F(TemplateFoldersTest, ApplyingALetterheadWithoutAWordProcessorFails)
{
    ThreadContext ctx;
    LetterGeneratorClass gen;
    gen.Init(false, ctx, folder(), 1);
    // Points the word processor at a control name that cannot be created, so ApplyLetterhead
    // returns Failed after showing one prompt.
    gen.WPHANDLER->CREATE_WORD = QStringLiteral("ZarnOffice50.NoSuchControl");
    EXPECT_EQ(gen.ApplyLetterhead(folder() + QStringLiteral("A.dot"), folder() + QStringLiteral("Example.doc"), true,
                                  true, true),
              Level::Failed);
    ASSERT_EQ(prompts().shown().size(), 1);
    EXPECT_TRUE(prompts().shown()[0].startsWith(
        QStringLiteral("Set Letterhead|The word processor could not be started, so the letterhead of ")));
}

TEST_F(TemplateFoldersTest, MarksFollowTheDestinationAndShowTheirColours)
{
    // x.doc is not listed, and a template in a sub-folder is shown with a leading "/" and its
    // relative path.
    const QString from = makeFolder(QStringLiteral("Old"), {"Letter.dot", "Fax.dot", "Court/Brief.dot", "x.doc"});
    const QString to = makeFolder(QStringLiteral("New"), {"letter.dot", "Memo.dot"});
    ThreadContext ctx;
    LettersTemplateMigrator w(ctx);
    w.setSourceFolder(from);
    w.setDestinationFolder(to);
    EXPECT_EQ(names(w.sourceRows()), (QStringList{"/Court/Brief.dot=0", "Fax.dot=0", "Letter.dot=0"}));

    // Source rows sort as /Court/Brief.dot, Fax.dot, Letter.dot, so index 2 is Letter and index 1
    // is Fax.
    w.addTemplate(2); // Letter: in the destination, to be replaced
    w.addTemplate(1); // Fax: new, to be copied
    // Fax is added once only: the second add leaves the row as it was.
    w.addTemplate(1);
    // Letter matches the destination's letter.dot regardless of case, so that row gets the replace
    // mark and no new row is added.
    EXPECT_EQ(names(w.destinationRows()), (QStringList{"Fax.dot=1", "letter.dot=2", "Memo.dot=0"}));
    QTreeWidget* list = w.destinationList();
    // Rows to be copied are drawn green and rows to be replaced red, while unmarked rows keep the
    // default brush.
    EXPECT_EQ(list->topLevelItem(0)->foreground(0).color(), QColor(0, 0x80, 0));
    EXPECT_EQ(list->topLevelItem(1)->foreground(0).color(), QColor(0xff, 0, 0));
    EXPECT_EQ(list->topLevelItem(2)->foreground(0).style(), Qt::NoBrush);

    // Index 1 is letter.dot, which returns to unmarked; index 0 is Fax.dot, which was only to be
    // copied and so leaves the list.
    w.removeTemplate(1); // letter: back to unmarked, kept
    w.removeTemplate(0); // Fax: gone
    EXPECT_EQ(names(w.destinationRows()), (QStringList{"letter.dot=0", "Memo.dot=0"}));
    EXPECT_EQ(list->topLevelItem(0)->foreground(0).style(), Qt::NoBrush);
    // Adds as copies the source templates that have no match in the destination; Letter is not
    // added again because letter.dot is present.
    w.addNewTemplates();
    EXPECT_EQ(names(w.destinationRows()),
              (QStringList{"/Court/Brief.dot=1", "Fax.dot=1", "letter.dot=0", "Memo.dot=0"}));
}

TEST_F(TemplateFoldersTest, MigratingBacksUpWhatItReplacesAndNeverAnEarlierBackup)
{
    const QString from = makeFolder(QStringLiteral("Old"), {"Letter.dot", "Court/Brief.dot"});
    // Letter.dot.Orig is already in the destination, so the backup of Letter.dot has to take the
    // next free name.
    const QString to = makeFolder(QStringLiteral("New"), {"Letter.dot", "Letter.dot.Orig"});
    ThreadContext ctx;
    LettersTemplateMigrator w(ctx);
    w.setSourceFolder(from);
    w.setDestinationFolder(to);
    w.addNewTemplates();
    // After addNewTemplates the source rows are /Court/Brief.dot and Letter.dot, so index 1 marks
    // Letter for replacement.
    w.addTemplate(1);
    w.migrate();
    EXPECT_EQ(prompts().shown(), QStringList{"Migrate Templates|Templates have been migrated."});
    EXPECT_EQ(contents(to + "/Letter.dot"), "Old:Letter.dot");
    EXPECT_EQ(contents(to + "/Letter.dot.Orig"), "New:Letter.dot.Orig");
    // The earlier backup is left as it was, and the replaced file goes to the first numbered name,
    // .Orig.1.
    EXPECT_EQ(contents(to + "/Letter.dot.Orig.1"), "New:Letter.dot");
    EXPECT_EQ(contents(to + "/Court/Brief.dot"), "Old:Court/Brief.dot");
    // Both lists read again: each template once, nothing marked.
    EXPECT_EQ(names(w.destinationRows()), (QStringList{"/Court/Brief.dot=0", "Letter.dot=0"}));
    EXPECT_EQ(names(w.sourceRows()), (QStringList{"/Court/Brief.dot=0", "Letter.dot=0"}));
}

TEST_F(TemplateFoldersTest, AFailedCopyLeavesItsDestinationAsItWasAndIsListed)
{
    const QString from = makeFolder(QStringLiteral("Old"), {"Good.dot", "Held.dot", "New.dot"});
    const QString to = makeFolder(QStringLiteral("New"), {"Good.dot", "Clash.dot"});
    // "Held.dot" in the destination is a folder: it cannot be backed up.
    QDir().mkpath(to + "/Held.dot");
    // Gone.dot is not in the source, and Held.dot cannot be backed up because the destination
    // holds a folder of that name; Clash.dot has no row and is left alone.
    const std::vector<MigrationRow> rows = {{"Gone.dot", MigrationRow::Copy},
                                            {"Good.dot", MigrationRow::Replace},
                                            {"Held.dot", MigrationRow::Replace},
                                            {"New.dot", MigrationRow::Copy}};
    const QStringList failures = migrateTemplates(from, to, rows);
    // Failures are listed in row order, each prefixed by the template's name, while the rows that
    // can be done still are.
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[0].startsWith("Gone.dot: "));
    EXPECT_TRUE(failures[1].startsWith("Held.dot: the backup copy could not be made")) << failures[1].toStdString();
    EXPECT_TRUE(QFileInfo(to + "/Held.dot").isDir());
    EXPECT_FALSE(QFileInfo::exists(to + "/Held.dot.Orig"));
    EXPECT_EQ(contents(to + "/Good.dot"), "Old:Good.dot");
    EXPECT_EQ(contents(to + "/New.dot"), "Old:New.dot");
    EXPECT_FALSE(QFileInfo::exists(to + "/Gone.dot"));

    // Through the window the failures are listed, not "migrated".
    ThreadContext ctx;
    LettersTemplateMigrator w(ctx);
    w.setSourceFolder(from);
    // The destination is a folder that does not exist, and New.dot is removed after it has been
    // marked.
    w.setDestinationFolder(to + "/missing");
    w.addNewTemplates();
    QFile::remove(from + "/New.dot");
    w.migrate();
    // The whole run gives one prompt that lists the failures in place of the "migrated" notice.
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_TRUE(prompts().shown()[0].startsWith("Migrate Templates|These templates could not be migrated"));
    EXPECT_TRUE(prompts().shown()[0].contains("|New.dot: "));
}

TEST_F(TemplateFoldersTest, FoldersComeFromTheHistoryAndTheSettingsAndCloseIsRecorded)
{
    UtilityClass utility;
    // With no history row for the open file, the source folder comes from the TemplatePath
    // default.
    utility.PutSetting(QStringLiteral("Defaults"), QStringLiteral("TemplatePath"), folder() + QStringLiteral("Old"));
    {
        ThreadContext ctx;
        LettersTemplateMigrator w(ctx);
        ASSERT_EQ(w.Init(), Level::Done);
        EXPECT_EQ(w.sourceFolder(), folder() + QStringLiteral("Old"));
        EXPECT_EQ(w.destinationFolder(), folder() + QStringLiteral("Templates/"));
        EXPECT_TRUE(w.description().startsWith(QStringLiteral("Select the templates from your previous")));
        // The window goes out of scope before the setting is read, and the close writes
        // MigrateTemplates as "1" under the data file's path.
        w.takeClose();
    }
    EXPECT_EQ(utility.GetSetting(QStringLiteral("MigrateTemplates"), m_file.path()), QStringLiteral("1"));

    ThreadContext ctx;
    // A history row that names a template folder for the open file makes that folder the
    // destination, with the Templates folder as the source.
    FileHistory h = ctx.file<FileHistory>().prime();
    h.FILENAME = m_file.path();
    h.TEMPLATEFOLDER = folder() + QStringLiteral("Own/");
    ASSERT_TRUE(ctx.file<FileHistory>().insert(h).isOk());
    LettersTemplateMigrator w(ctx);
    ASSERT_EQ(w.Init(), Level::Done);
    EXPECT_EQ(w.sourceFolder(), folder() + QStringLiteral("Templates/"));
    EXPECT_EQ(w.destinationFolder(), folder() + QStringLiteral("Own/"));
    EXPECT_TRUE(w.description().startsWith(QStringLiteral("Select the templates from the ZARN 5 template folder")));
}

} // namespace
} // namespace zarn::test
