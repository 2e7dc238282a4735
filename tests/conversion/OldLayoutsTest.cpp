/*
 * Tests the table of old record layouts and the helpers built on it: layout sizes against their
 * stated byte counts, copying one row between an old shape and the current one by column name, and
 * recognising which layout a data file's table is at. Rows are vectors of Cell built by the small
 * text and number helpers. copyByName fills a row that clearedRow first emptied for the target
 * shape, and it reports a refusal through its error string. Recognition opens the file through
 * ConversionFile and asks layoutState to place a table shape as at, absent or other.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ConversionTestSupport.h"
#include "conversion/engine/ConversionFile.h"
#include "conversion/engine/OldLayouts.h"
#include "conversion/engine/TableConversion.h"
#include "dictionary/Schema.h"
#include "dictionary/tables/Authority.h"
#include "tests/common/HeldDataFile.h"
#include "tools/make-practice/OldVersionMaker.h"

namespace zarn {
namespace {

TEST(OldLayouts, RecordAndGroupSizesAreTheStatedOnes)
{
    // The layout count is pinned, so adding or removing a layout means changing this number too.
    ASSERT_EQ(oldLayouts().size(), 62u);
    for (const OldLayout& l : oldLayouts()) {
        SCOPED_TRACE(l.name.toStdString());
        // A mismatch means the field sizes listed for the layout disagree with its declared record
        // length.
        EXPECT_EQ(recordBytes(l), l.statedBytes);
        for (const OldGroup& g : l.groups)
            EXPECT_EQ(groupFieldBytes(l, g), g.bytes) << g.name.toStdString();
        ASSERT_NE(tableOfLayout(l), nullptr);
        // Every key names fields of the layout.
        const TableShape shape = oldShape(l);
        // This only compares the lengths of the two lists; it does not look the key's column names
        // up in the layout.
        for (const TableDef::Key& k : shape.keys)
            EXPECT_EQ(k.columns.size(), k.descending.size());
    }
}

// The three trailing values after scale are the same for every column these tests build.
TableDef::Column column(const char* name, FieldKind kind, int size = 0, int precision = 0, int scale = 0)
{
    return {QString::fromLatin1(name), kind, size, precision, scale, 0, 1, false};
}

Cell text(const char* s)
{
    Cell c;
    c.type = Cell::Type::Text;
    c.s = QByteArray(s);
    return c;
}

// Only the integer is set; the type stays whatever a default-constructed Cell holds.
Cell number(int64_t v)
{
    Cell c;
    c.i = v;
    return c;
}

TEST(OldLayouts, CopyByNameCutsWidensAndDropsByName)
{
    TableShape old;
    // The old names are upper case and the current ones mixed case, so matching by name ignores
    // case; GONE has no namesake and is dropped.
    old.columns = {column("NAME", FieldKind::Text, 10),
                   column("PRICE", FieldKind::Decimal, 0, 7, 2),
                   column("GONE", FieldKind::Long),
                   column("NOTES", FieldKind::Text, 255),
                   column("MEMO", FieldKind::Memo, 100),
                   column("CODE", FieldKind::Long),
                   column("RATE", FieldKind::Decimal, 0, 9, 3)};
    TableShape current;
    current.columns = {column("Name", FieldKind::Text, 4),         column("Price", FieldKind::Decimal, 0, 13, 2),
                       column("Fresh", FieldKind::Long),           column("Notes", FieldKind::Memo, 10000),
                       column("Memo", FieldKind::Memo, 3),         column("Code", FieldKind::Byte),
                       column("Rate", FieldKind::Decimal, 0, 9, 2)};
    // One value per old column, in the same order as old.columns.
    const Row from = {text("Smith & Co"), number(9999999), number(7),    text("notes  "),
                      text("αβγδε"),      number(200),     number(12345)};
    // Starting from a cleared row is what gives Fresh, which has no old namesake, a known value to
    // check.
    Row to = clearedRow(current);
    QString error;
    ASSERT_TRUE(copyByName(old, from, current, to, error)) << error.toStdString();
    EXPECT_EQ(to[0].s, QByteArray("Smit"));                // cut to the new length
    EXPECT_EQ(to[1].i, 9999999);                           // 99,999.99 widened to 13 digits
    EXPECT_EQ(to[2].i, 0);                                 // new field without namesake stays clear
    EXPECT_EQ(to[3].s, QByteArray("notes"));               // string into memo, trailing blanks not stored
    EXPECT_EQ(to[4].s, QString::fromUtf8("αβγ").toUtf8()); // memo cut by characters, not bytes
    EXPECT_EQ(to[5].i, 200);
    EXPECT_EQ(to[6].i, 1235); // 12.345 to two places, the half rounded away from zero

    // A number the new field cannot hold fails the copy rather than wrap.
    Row big = from;
    // CODE is a Long copied into the Byte field Code; 200 went through above, but 300 is refused.
    big[5] = number(300);
    Row into = clearedRow(current);
    EXPECT_FALSE(copyByName(old, big, current, into, error));
    // The message names the old column, CODE, not the current Code.
    EXPECT_TRUE(error.contains(QStringLiteral("CODE")));
}

TEST(OldLayouts, GroupMembersCopyByTheirOwnNames)
{
    // CONV9's members sit in groups; the current Contact has no groups.
    const OldLayout* v9 = oldLayout(QStringLiteral("CONV9"));
    ASSERT_NE(v9, nullptr);
    const TableShape old = oldShape(*v9);
    const TableShape current = currentShape(*tableOfLayout(*v9));
    Row from = clearedRow(old);
    // Positions are found by name through RowColumns, so the test does not depend on where the
    // group members sit in the layout.
    from[std::size_t(RowColumns{&old, &current}.oldColumn("COMPANYCONTACTCODE"))] = number(9);
    from[std::size_t(RowColumns{&old, &current}.oldColumn("POSTALSUBURB"))] = text("Carlton");
    Row to = clearedRow(current);
    QString error;
    ASSERT_TRUE(copyByName(old, from, current, to, error));
    const RowColumns c{&old, &current};
    EXPECT_EQ(to[std::size_t(c.currentColumn("CompanyContactCode"))].i, 9);
    EXPECT_EQ(to[std::size_t(c.currentColumn("PostalSuburb"))].s, QByteArray("Carlton"));
}

TEST(OldLayouts, RecognitionTellsLayoutsApartAndNeverGuessesOnAFailedRead)
{
    QTemporaryDir dir;
    const QString v11 = dir.filePath(QStringLiteral("V11.ZRN"));
    const QString current = dir.filePath(QStringLiteral("Current.ZRN"));
    ASSERT_TRUE(makeOldVersion(v11, 11));
    ASSERT_TRUE(schema::createDataFile(current));
    // Dropping Topic from a freshly created file gives a table known to be missing, which is
    // checked below as absent.
    ASSERT_TRUE(test::runSql(current, QStringLiteral("DROP TABLE \"Topic\"")));

    // Reduces each attempt to one word; a failed open and a failed layoutState both give
    // unreadable, so a read error can never come out as other.
    const auto state = [](const QString& path, const TableShape& shape) {
        ConversionFile::Refusal refusal;
        QString error;
        auto f = ConversionFile::open(path, false, refusal, error);
        LayoutState s = LayoutState::Other;
        if (!f || !layoutState(*f, shape, s, error))
            return QStringLiteral("unreadable");
        return QString::fromLatin1(s == LayoutState::At ? "at" : s == LayoutState::Absent ? "absent" : "other");
    };
    const auto layout = [](const char* name) { return oldShape(*oldLayout(QString::fromLatin1(name))); };
    struct Case {
        const char* what;
        QString path;
        TableShape shape;
        const char* expected;
    } cases[] = {
        {"AUTV11 at version 11", v11, layout("AUTV11"), "at"},
        // Only a key's attribute tells these two apart.
        {"AUTV13 differs by a unique key", v11, layout("AUTV13"), "other"},
        // Only a field's size tells these two apart.
        {"AUTV8 differs by a size", v11, layout("AUTV8"), "other"},
        {"current Authority is not AUTV11", current, layout("AUTV11"), "other"},
        {"current Authority", current, currentShape(Authority::table()), "at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(state(c.path, c.shape), QString::fromLatin1(c.expected));
    }
    TableShape topic;
    // The shape carries only a stored name, and that is enough for the absent verdict.
    topic.stored = QStringLiteral("Topic");
    EXPECT_EQ(state(current, topic), QStringLiteral("absent"));

    // A file another connection holds cannot be read: that is an error, not "other".
    test::HeldDataFile held(v11);
    ASSERT_TRUE(held.held());
    EXPECT_EQ(state(v11, layout("AUTV11")), QStringLiteral("unreadable"));
}

} // namespace
} // namespace zarn
