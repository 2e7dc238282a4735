/*
 * Checks that converting the practice history file lifts files made at older layouts to the
 * current FileHistory layout with their entries kept, and that an absent or already current file
 * is left alone. makeOldHistoryFile builds each old file with three seeded entries. isCurrent then
 * asks the conversion engine whether the table matches the current shape, and queryRows reads the
 * converted rows back for comparison.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ConversionTestSupport.h"
#include "conversion/engine/ConversionFile.h"
#include "conversion/engine/ConvertDataFiles.h"
#include "conversion/engine/OldLayouts.h"
#include "conversion/engine/TableConversion.h"
#include "dictionary/Schema.h"
#include "dictionary/tables/FileHistory.h"
#include "tests/common/PromptRecorder.h"
#include "tools/make-practice/OldVersionMaker.h"

namespace zarn {
namespace {

using test::prompts;

// Builds three entries with ids 1 to 3. The documents folder column is given only when asked for,
// because not every old layout has it.
std::vector<OldSeedRow> entries(bool withDocumentsFolder)
{
    std::vector<OldSeedRow> rows;
    for (int id = 1; id <= 3; ++id) {
        std::vector<std::pair<QString, QVariant>> v{{"FILEID", id},
                                                    {"DESCRIPTION", QStringLiteral("Practice %1").arg(id)},
                                                    {"FILENAME", QStringLiteral("/srv/zarn/P%1.ZRN").arg(id)},
                                                    {"TEMPLATEFOLDER", "/srv/zarn/Templates"},
                                                    {"LASTOPENEDDATE", 80000 + id},
                                                    {"LASTOPENEDTIME", 100}};
        if (withDocumentsFolder)
            v.push_back({"DOCUMENTSFOLDER", "/srv/zarn/Documents"});
        rows.push_back({QStringLiteral("FileHistory"), v});
    }
    return rows;
}

bool isCurrent(const QString& path)
{
    ConversionFile::Refusal refusal;
    QString error;
    auto f = ConversionFile::open(path, false, refusal, error);
    LayoutState s = LayoutState::Other;
    // True only when the file opens and its FileHistory table is reported at the current shape;
    // any failure along the way counts as not current.
    return f && layoutState(*f, currentShape(FileHistory::table()), s, error) && s == LayoutState::At;
}

TEST(HistoryFile, OlderLayoutsBecomeCurrentWithTheirEntries)
{
    QTemporaryDir dir;
    const QString rows = QStringLiteral(
        "SELECT FILEID, DESCRIPTION, FILENAME, DOCUMENTSFOLDER, SHOWREMINDERS, SYNCAPPOINTMENTS, SYNCCONTACTS, "
        "SYNCTASKS, SYNCMATTERS, HOWOFTENMINUTES FROM FileHistory ORDER BY FILEID");
    struct Case {
        const char* layout;
        const char* documents; // the documents folder the entries end with
    } cases[] = {{"FHV1", ""}, {"FHV2", "/srv/zarn/Documents"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const QString path = dir.filePath(QString::fromLatin1(c.layout) + QStringLiteral("/History.dat"));
        QDir().mkpath(QFileInfo(path).path());
        // *c.documents is non-zero only for FHV2, so FHV1 is made without a documents folder and
        // is expected to end with an empty one.
        ASSERT_TRUE(makeOldHistoryFile(path, QString::fromLatin1(c.layout), entries(*c.documents)));
        ASSERT_FALSE(isCurrent(path));
        prompts().clear();
        ConvertHistoryFile(path);
        EXPECT_TRUE(prompts().messages().empty());
        EXPECT_TRUE(isCurrent(path));
        QStringList expected;
        for (int id = 1; id <= 3; ++id)
            expected << QStringLiteral("%1|Practice %1|/srv/zarn/P%1.ZRN|%2|0|0|0|0|0|0").arg(id).arg(c.documents);
        EXPECT_EQ(test::queryRows(path, rows), expected);
    }
}

TEST(HistoryFile, AbsentAndCurrentFilesAreLeftAlone)
{
    QTemporaryDir dir;
    const QString absent = dir.filePath(QStringLiteral("None/History.dat"));
    // A missing file must not be created by the conversion.
    ConvertHistoryFile(absent);
    EXPECT_FALSE(QFileInfo::exists(absent));

    const QString current = dir.filePath(QStringLiteral("History.dat"));
    ASSERT_TRUE(makeOldHistoryFile(current, QStringLiteral("FHV2"), entries(true)));
    ConvertHistoryFile(current);
    ASSERT_TRUE(isCurrent(current));
    // The raw bytes are compared, so a second conversion must not write to the file at all.
    const QByteArray before = test::bytesOf(current);
    prompts().clear();
    ConvertHistoryFile(current);
    EXPECT_EQ(test::bytesOf(current), before);
    EXPECT_TRUE(prompts().messages().empty());
}

} // namespace
} // namespace zarn
