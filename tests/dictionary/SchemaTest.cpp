/*
 * Tests the schema of a data file and of side files against the table declarations: columns, NOT
 * NULL defaults, key indexes with their unique, partial, descending and collation flags, and the
 * text names used by relations and look-up checks. Other tests open hand-made older files with raw
 * sqlite3 calls and check what opening them through a `ThreadContext` adds. Table locations and
 * names are global settings, so each test that changes them sets them back before it ends.
 */
#include "tests/dictionary/DictionaryFixture.h"

#include <QFileInfo>

#include <sqlite3.h>

#include "dictionary/Schema.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/AllTables.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/Tips.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {
namespace {

using SchemaTest = DictionaryTest;

// Every key of every data-file table is an index with the declared attributes:
// unique, partial for OPT, descending components, and the case rule of its
// text components.
TEST_F(SchemaTest, EveryTableHasItsColumnsAndKeys)
{
    // `query` returns each result row as one string with its columns joined by '|', which is why
    // rows are split or compared as "a|b|c".
    for (const TableDef* t : schema::dataFileTables()) {
        SCOPED_TRACE(t->label().toStdString());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='table' AND name='%1'")
                             .arg(t->stored())),
                  1);

        const QStringList cols =
            query(QStringLiteral("SELECT name, \"notnull\", dflt_value FROM pragma_table_info('%1')").arg(t->stored()));
        ASSERT_EQ(cols.size(), qsizetype(t->columns().size() + 2));
        for (std::size_t i = 0; i < t->columns().size(); ++i) {
            const TableDef::Column& c = t->columns()[i];
            const QStringList info = cols[qsizetype(i) + 2].split(QLatin1Char('|'));
            EXPECT_EQ(info[0], c.name);
            EXPECT_EQ(info[1], QStringLiteral("1")) << "every column is NOT NULL";
            // The expected default comes from the column kind: `''` for text, `x''` for a blob,
            // and `0` for any other kind.
            EXPECT_EQ(info[2], isText(c.kind)              ? QStringLiteral("''")
                               : c.kind == FieldKind::Blob ? QStringLiteral("x''")
                                                           : QStringLiteral("0"));
        }

        for (const TableDef::Key& k : t->keys()) {
            SCOPED_TRACE(k.name.toStdString());
            const QString index = t->stored() + QLatin1Char('_') + k.name;
            // An index row reads "unique|partial". For example, a unique key declared OPT must
            // read "1|1".
            const QStringList list =
                query(QStringLiteral("SELECT \"unique\", partial FROM pragma_index_list('%1') WHERE name='%2'")
                          .arg(t->stored(), index));
            ASSERT_EQ(list.size(), 1);
            EXPECT_EQ(list[0], QStringLiteral("%1|%2").arg(k.unique ? 1 : 0).arg(k.opt ? 1 : 0));
            const QStringList parts = query(
                QStringLiteral("SELECT name, \"desc\", coll FROM pragma_index_xinfo('%1') WHERE key=1").arg(index));
            ASSERT_EQ(parts.size(), qsizetype(k.columns.size()));
            for (std::size_t i = 0; i < k.columns.size(); ++i) {
                const TableDef::Column& c = t->columns()[k.columns[i]];
                // Non-text columns and keys marked case-sensitive use BINARY; any other text
                // component must use the registered ZARN_NOCASE collation.
                const QString coll = !isText(c.kind)   ? QStringLiteral("BINARY")
                                     : k.caseSensitive ? QStringLiteral("BINARY")
                                                       : QStringLiteral("ZARN_NOCASE");
                EXPECT_EQ(parts[qsizetype(i)],
                          QStringLiteral("%1|%2|%3").arg(c.name).arg(k.descending[i] ? 1 : 0).arg(coll));
            }
        }
    }
}

TEST_F(SchemaTest, TheFortyStoredTablesExist)
{
    // Each name in `dataFileTableNames()` must be a table in the fixture's file.
    for (const QString& name : dataFileTableNames())
        EXPECT_EQ(scalar(
                      QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='table' AND name='%1'").arg(name)),
                  1)
            << name.toStdString();
}

// Relations and look-up checks name tables and fields by text; a slip in a
// declaration must show here, not at a user's first delete.
TEST_F(SchemaTest, EveryRelationAndLookupNamesDeclaredTablesAndFields)
{
    for (const TableDef* t : allTables()) {
        SCOPED_TRACE(t->label().toStdString());
        for (const TableDef::Relation& r : t->relations()) {
            // A relation whose child table, child key or link field can't be found by name would
            // only fail when a delete ran, so each name is resolved here.
            const TableDef* child = findTable(r.child);
            ASSERT_NE(child, nullptr) << r.child.toStdString();
            EXPECT_GE(child->keyIndex(r.childKey), 0) << r.childKey.toStdString();
            for (const auto& link : r.link)
                EXPECT_GE(child->columnIndex(link.second), 0) << link.second.toStdString();
        }
        for (const TableDef::Check& c : t->checks()) {
            // Only `InTable` checks name another table and field; the other kinds are skipped.
            if (c.kind != CheckDecl::Kind::InTable)
                continue;
            const TableDef* other = findTable(c.table);
            ASSERT_NE(other, nullptr) << c.table.toStdString();
            EXPECT_GE(other->columnIndex(c.tableField), 0) << c.tableField.toStdString();
        }
    }
}

// A file from before the record of row ids used gains it, empty, when it is
// opened, and keeps it through later opens; a connection lent by the
// conversion, which makes nothing, still adds and deletes rows without it.
TEST_F(SchemaTest, AFileFromBeforeTheRecordOfUsedRowIdsGainsItWhenOpened)
{
    const QString path = file.folder() + QStringLiteral("Older.zrn");
    // Builds a current file, then drops `zRowIdsUsed` on a raw connection to make it look like an
    // older file.
    ASSERT_TRUE(isOk(schema::createDataFile(path)));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The lent context below writes through this raw connection, so the schema's functions are
    // registered on it before any write.
    schema::registerFunctions(db);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE zRowIdsUsed", nullptr, nullptr, nullptr), SQLITE_OK);
    // Counts whether `zRowIdsUsed` exists, using the raw connection, which stays open until the
    // end of the test.
    const auto tables = [&db] {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE name='zRowIdsUsed'", -1, &s, nullptr);
        sqlite3_step(s);
        const int n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return n;
    };
    {
        // A context on a lent connection creates no tables. Insert, remove and insert again must
        // all still succeed without `zRowIdsUsed`, which is still absent afterwards.
        ThreadContext lent(path, db);
        Matter m = lent.file<Matter>().prime();
        m.ShortName = QStringLiteral("LENT");
        ASSERT_TRUE(isOk(lent.file<Matter>().insert(m)));
        ASSERT_TRUE(isOk(lent.file<Matter>().remove(m)));
        ASSERT_TRUE(isOk(lent.file<Matter>().insert(m)));
    }
    EXPECT_EQ(tables(), 0);
    // The first normal open adds the table, and the second must find it already there and keep it.
    // The matter written earlier still counts 1 both times.
    for (int open = 0; open < 2; ++open) {
        ThreadContext opened(path);
        EXPECT_EQ(test::counted(opened.file<Matter>()), 1);
        EXPECT_EQ(tables(), 1);
    }
    sqlite3_close(db);
}

TEST_F(SchemaTest, ASideFileIsMadeEmptyOnFirstUse)
{
    const QString tips = file.folder() + QStringLiteral("Tips.dat");
    // The path does not exist yet, so the first read through a new context must create the file
    // and find it empty.
    SetTableLocation(Tips::table(), tips);
    ASSERT_FALSE(QFileInfo::exists(tips));
    ThreadContext fresh;
    EXPECT_EQ(test::counted(fresh.file<Tips>()), 0);
    EXPECT_TRUE(QFileInfo::exists(tips));
    // The location is a global setting, so it is cleared here; otherwise later contexts would keep
    // using this test's file.
    SetTableLocation(Tips::table(), QString());
}

// A side file written before fields were declared gains them with their
// defaults when it is opened, and keeps its rows.
TEST_F(SchemaTest, AnOlderSideFileGainsTheDeclaredFieldsItLacks)
{
    const QString history = file.folder() + QStringLiteral("History.dat");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(history.toUtf8().constData(), &db), SQLITE_OK);
    // Creates `FileHistory` by hand with only six columns and one row, as an older side file would
    // have.
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TABLE FileHistory(zRowId INTEGER PRIMARY KEY, zRowVersion INTEGER NOT NULL DEFAULT 0,"
                     " FILEID INTEGER NOT NULL DEFAULT 0, DESCRIPTION TEXT NOT NULL DEFAULT '',"
                     " FILENAME TEXT NOT NULL DEFAULT '', HOWOFTENMINUTES INTEGER NOT NULL DEFAULT 0) STRICT;"
                     "INSERT INTO FileHistory(FILEID, DESCRIPTION, FILENAME, HOWOFTENMINUTES)"
                     " VALUES(7, 'Practice', '/data/p.zrn', 15);",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    SetTableLocation(FileHistory::table(), history);
    {
        ThreadContext fresh;
        int64_t rows = 0;
        EXPECT_TRUE(fresh.file<FileHistory>().count(rows).isOk());
        EXPECT_EQ(rows, 1);
    }
    SetTableLocation(FileHistory::table(), QString());

    ASSERT_EQ(sqlite3_open(history.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // Fails to prepare if opening the file did not add the declared columns; the added columns
    // must read back as '' for text and 0 for numbers, and the old values 7 and 15 must be kept.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT FILEID, HOWOFTENMINUTES, DAVADDRESS, IMAPPORT, SMTPSERVER, TEMPLATEFOLDER"
                                 " FROM FileHistory",
                                 -1, &s, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 7);
    EXPECT_EQ(sqlite3_column_int(s, 1), 15);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), "");
    EXPECT_EQ(sqlite3_column_int(s, 3), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 4)), "");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Contexts made after the names are set for a second file use that file;
// a context already on the first keeps it until it closes.
TEST_F(SchemaTest, TableNamesRebindForNewContexts)
{
    TempDataFile second = TempDataFile::schemaOnly();
    // The name given ends in blanks, yet the insert below reaches the fixture's file, as the later
    // fetch through `early` shows.
    SetTableNames(true, file.path() + QStringLiteral("   "));
    ThreadContext early;
    Matter m = early.file<Matter>().prime();
    ASSERT_TRUE(early.file<Matter>().insert(m));

    SetTableNames(false, QString());
    ThreadContext none;
    // Starts with a value so that the test can see a failed fetch reset it.
    std::optional<Matter> unread = Matter{};
    EXPECT_EQ(none.file<Matter>().fetch(unread, Matter::CodeKey, {1}).title, QStringLiteral("File Usage Error"));
    EXPECT_FALSE(unread) << "a failed fetch leaves no record behind";

    SetTableNames(true, second.path());
    ThreadContext late;
    // The second file is schema-only, so matter 1 exists only in the first file.
    EXPECT_FALSE(test::fetched(late.file<Matter>(), Matter::CodeKey, {1}));
    EXPECT_TRUE(test::fetched(early.file<Matter>(), Matter::CodeKey, {1})) << "an open context keeps its file";
    // Closing drops the bound file. The next use binds to the names current then, which point at
    // the empty second file.
    ASSERT_TRUE(early.close());
    EXPECT_FALSE(test::fetched(early.file<Matter>(), Matter::CodeKey, {1}))
        << "after closing it takes the file named now";
    SetTableNames(false, QString());
}

} // namespace
} // namespace zarn::test
