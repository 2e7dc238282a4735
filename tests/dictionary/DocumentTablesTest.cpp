/*
 * These tests check the document-side tables on a fresh data file. They confirm that each table
 * and each of its key indexes exists in the SQLite schema, and that primed records carry their
 * defaults. Value and relation checks must refuse bad writes with their exact title and message
 * and leave no row. Pack items must be numbered within their pack and removed with it, and a
 * matter may only be deleted once no document refers to it. The fixture's raw query and scalar
 * read the file directly, so these checks do not rely on the engine's own reads.
 */
#include <functional>

#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Emails.h"
#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/KitItem.h"
#include "dictionary/tables/LabelDefinition.h"
#include "dictionary/tables/LabelTemplate.h"
#include "dictionary/tables/Macro.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/TextNote.h"
#include "platform/DateTime.h"
#include "tests/common/ReadRows.h"
#include "tests/dictionary/DictionaryFixture.h"

namespace zarn::test {
namespace {

class DocumentTablesTest : public DictionaryTest {
protected:
    // Insert fills in the automatic JobCode on the record, so the code returned is the one
    // actually stored. These helpers use EXPECT rather than ASSERT because gtest's fatal
    // assertions only work in functions returning void.
    int32_t addMatter()
    {
        Matter m = ctx.file<Matter>().prime();
        EXPECT_TRUE(isOk(ctx.file<Matter>().insert(m)));
        return m.JobCode;
    }
    Kit addKit(const QString& name)
    {
        Kit k = ctx.file<Kit>().prime();
        k.KITNAME = name;
        EXPECT_TRUE(isOk(ctx.file<Kit>().insert(k)));
        return k;
    }
    KitItem addItem(int32_t kit, const QString& templateFile)
    {
        KitItem i = ctx.file<KitItem>().prime();
        i.KitCode = kit;
        i.TEMPLATEFILE = templateFile;
        EXPECT_TRUE(isOk(ctx.file<KitItem>().insert(i)));
        return i;
    }
};

TEST_F(DocumentTablesTest, TablesAreMadeWithTheirKeys)
{
    // Tables are checked through their definitions, so the stored name and the keys come from the
    // same source the engine creates the schema from.
    for (const TableDef* t :
         {&Documents::table(), &Emails::table(), &Macro::table(), &GlobalMacro::table(), &Kit::table(),
          &KitItem::table(), &TextNote::table(), &LabelDefinition::table(), &LabelTemplate::table()}) {
        SCOPED_TRACE(t->label().toStdString());
        // Each key's index must be named after the stored table and the key, joined by an
        // underscore, and each must appear exactly once.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='table' AND name='%1'")
                             .arg(t->stored())),
                  1);
        for (const TableDef::Key& k : t->keys())
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='index' AND name='%1_%2'")
                                 .arg(t->stored(), k.name)),
                      1)
                << k.name.toStdString();
    }
}

TEST_F(DocumentTablesTest, NewRecordsCarryTheirDefaults)
{
    // Reading today before priming and again after keeps the check valid if the test runs across
    // midnight.
    const int32_t before = DateTime::today();
    const Documents d = ctx.file<Documents>().prime();
    EXPECT_EQ(d.DocumentClass, 4); // an external document
    EXPECT_GE(d.GenerateDate, before);
    EXPECT_LE(d.GenerateDate, DateTime::today());
    EXPECT_GT(d.GenerateTime, 0);

    const Emails e = ctx.file<Emails>().prime();
    EXPECT_EQ(e.HTML, 1);
    EXPECT_EQ(e.TOADDRESS, QStringLiteral("<i:m-cemail>"));
    EXPECT_EQ(e.SUBJECT, QStringLiteral("<i:m-mat>"));

    EXPECT_EQ(ctx.file<Kit>().prime().Context, QStringLiteral("Matter"));
}

TEST_F(DocumentTablesTest, ValueChecksRefuseWithTheirMessages)
{
    // The table field holds the stored table name, which can differ from the record type, for
    // example "Pack" for Kit. After each refused write, that table is counted to show nothing
    // reached the file.
    struct Case {
        const char* what;
        std::function<Status(ThreadContext&)> write;
        const char* table;
        QString title;
        QString text;
    };
    const std::vector<Case> cases = {
        {"document class 6",
         [](ThreadContext& c) {
             Documents d = c.file<Documents>().prime();
             d.DocumentClass = 6;
             return c.file<Documents>().insert(d);
         },
         "Documents", "Value Error",
         "The value of DOC:DocumentClass must be in the list : 'External Document','Phone Call','Generated Document',"
         "'Generated Email','Received Email'."},
        {"document type 4",
         [](ThreadContext& c) {
             Documents d = c.file<Documents>().prime();
             d.DocumentType = 4;
             return c.file<Documents>().insert(d);
         },
         "Documents", "Value Error",
         "The value of DOC:DocumentType must be in the list : 'Electronic Document','Web Page','Physical "
         "Document','Other'."},
        {"draft status 2",
         [](ThreadContext& c) {
             Documents d = c.file<Documents>().prime();
             d.DraftStatus = 2;
             return c.file<Documents>().insert(d);
         },
         "Documents", "Value Error", "The value of DOC:DraftStatus must be in the list : 'Draft','Complete'."},
        {"pack context in small letters",
         [](ThreadContext& c) {
             Kit k = c.file<Kit>().prime();
             k.KITNAME = "A";
             // The list check compares with case, so "matter" is refused even though "Matter" is
             // the default context.
             k.Context = "matter";
             return c.file<Kit>().insert(k);
         },
         "Pack", "Value Error",
         "The value of KIT:Context must be in the list : 'Matter','Invoice','Receipt','Firm','Contact'."},
        {"macro of a missing matter",
         [](ThreadContext& c) {
             // The record is not primed and no matter 999 exists in the fresh file. This is
             // refused by the relation check, not by a value list.
             Macro m;
             m.JobCode = 999;
             m.MACROCODE = "X";
             return c.file<Macro>().insert(m);
         },
         "Macro", "Field contents error", "The value of Mac:JobCode must be found in the Matter file."},
        {"item of a missing pack",
         [](ThreadContext& c) {
             KitItem i;
             i.KitCode = 999;
             i.TEMPLATEFILE = "a.ott";
             return c.file<KitItem>().insert(i);
         },
         "PackItem", "Field contents error", "The value of KTI:KitCode must be found in the Kit file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Status s = c.write(ctx);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.message, c.text);
        // A count of zero proves the refused insert wrote nothing, not even a partial row.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(c.table))), 0);
    }
}

TEST_F(DocumentTablesTest, PackItemsAreNumberedPerPackAndGoWithTheirPack)
{
    const Kit a = addKit(QStringLiteral("Brief"));
    const Kit b = addKit(QStringLiteral("Invoice"));
    // ORDER restarts at 1 for each KitCode: pack a gets 1 and then 2, and pack b starts again at
    // 1.
    EXPECT_EQ(addItem(a.KITCODE, QStringLiteral("Letter.ott")).ORDER, 1);
    EXPECT_EQ(addItem(a.KITCODE, QStringLiteral("Memo.ott")).ORDER, 2);
    EXPECT_EQ(addItem(b.KITCODE, QStringLiteral("Letter.ott")).ORDER, 1);

    WriteTransaction tx(ctx);
    // Removing through relate rather than file also deletes the pack's items. Only b's single item
    // should remain in the raw rows.
    ASSERT_TRUE(isOk(ctx.relate<Kit>().remove(a)));
    ASSERT_TRUE(isOk(tx.commit()));
    EXPECT_EQ(query(QStringLiteral("SELECT KitCode, \"ORDER\", TEMPLATEFILE FROM PackItem")),
              QStringList{QStringLiteral("%1|1|Letter.ott").arg(b.KITCODE)});
}

TEST_F(DocumentTablesTest, MatterTakesItsMacrosButNotItsRegisterEntries)
{
    const int32_t job = addMatter();
    Macro m;
    m.JobCode = job;
    m.MACROCODE = QStringLiteral("CL");
    m.TEXT = QStringLiteral("the client");
    ASSERT_TRUE(isOk(ctx.file<Macro>().insert(m)));
    Documents d = ctx.file<Documents>().prime();
    d.JobCode = job;
    ASSERT_TRUE(isOk(ctx.file<Documents>().insert(d)));
    const Matter matter = *test::fetched(ctx.file<Matter>(), Matter::CodeKey, {job});

    {
        WriteTransaction tx(ctx);
        // The document referring to the matter blocks its removal. The macro count after the block
        // shows the refused delete did not take the macros either.
        EXPECT_EQ(ctx.relate<Matter>().remove(matter).title, QStringLiteral("Cannot delete record!"));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Macro")), 1);

    // Once the document row is gone, the same removal succeeds and takes the matter's macros with
    // it, leaving the Macro table empty.
    ASSERT_TRUE(isOk(ctx.file<Documents>().remove(*test::fetched(ctx.file<Documents>(), Documents::JobKey, {job}))));
    WriteTransaction tx(ctx);
    ASSERT_TRUE(isOk(ctx.relate<Matter>().remove(matter)));
    ASSERT_TRUE(isOk(tx.commit()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Macro")), 0);
}

TEST_F(DocumentTablesTest, NamesThatDifferOnlyInCaseAreDuplicates)
{
    Emails e = ctx.file<Emails>().prime();
    e.EMAILID = 1;
    e.NAME = QStringLiteral("Cover letter");
    ASSERT_TRUE(isOk(ctx.file<Emails>().insert(e)));
    Emails f = ctx.file<Emails>().prime();
    f.EMAILID = 2;
    f.NAME = QStringLiteral("COVER LETTER");
    // Emails names are unique whatever their letter case, so the second insert is refused as a
    // duplicate.
    EXPECT_EQ(ctx.file<Emails>().insert(f).code, Status::Code::Duplicate);

    TextNote n;
    n.NOTETEXT = QStringLiteral("Perusing brief");
    ASSERT_TRUE(isOk(ctx.file<TextNote>().insert(n)));
    // On the empty table, insert numbers the first note 1. The second note differs only in case,
    // which makes it a duplicate.
    EXPECT_EQ(n.NOTEID, 1);
    TextNote o;
    o.NOTETEXT = QStringLiteral("perusing BRIEF");
    EXPECT_EQ(ctx.file<TextNote>().insert(o).code, Status::Code::Duplicate);
}

} // namespace
} // namespace zarn::test
