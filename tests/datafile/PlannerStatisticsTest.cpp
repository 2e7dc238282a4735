#include <functional>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "conversion/engine/ConvertDataFiles.h"
#include "costing/pricing/PricingServices.h"
#include "datafile/CreateDataFile.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "exchange/import/BrevinDeskImport.h"
#include "exchange/import/ExceptionsLog.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/exchange/import/ImportFixture.h"
#include "tools/make-practice/OldVersionMaker.h"

namespace zarn::test {

namespace {

// What a file's statistics say, read through a connection of its own: the
// tables holding rows, and those of them without a row in sqlite_stat1.
struct Statistics {
    QStringList filled;
    QStringList missing;
};

Statistics statisticsOf(const QString& path)
{
    Statistics out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return out;
    }
    const auto strings = [db](const QByteArray& sql) {
        QStringList rows;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return rows;
    };
    const QStringList analysed = strings("SELECT DISTINCT tbl FROM sqlite_stat1");
    for (const QString& table : strings("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                        "'sqlite\\_%' ESCAPE '\\' ORDER BY name")) {
        const QByteArray quoted = '"' + table.toUtf8().replace('"', "\"\"") + '"';
        if (strings("SELECT 1 FROM " + quoted + " LIMIT 1").isEmpty())
            continue;
        out.filled << table;
        if (!analysed.contains(table))
            out.missing << table;
    }
    sqlite3_close_v2(db);
    return out;
}

} // namespace

// However a file comes to hold a practice, it leaves with the planner's
// statistics of every table holding rows, so that the first statements over
// its large tables are planned from their real sizes. Each file is read
// while the work's own connection, which gathers some of them as it closes,
// is still open where there is one.
TEST(PlannerStatisticsTest, EveryWayAFileFillsLeavesStatisticsOfItsTables)
{
    QTemporaryDir dir;
    const Services saved = services();
    installPricingServices(services());
    struct Case {
        const char* way;
        QStringList filled; // tables the way is known to fill
        std::function<void(const std::function<void(const QString&)>& check)> run;
    };
    const Case cases[] = {
        {"create",
         {QStringLiteral("Account"), QStringLiteral("System")},
         [&](const auto& check) {
             QString path = dir.filePath(QStringLiteral("New.ZRN"));
             ASSERT_EQ(CreateDataFile(path, uint8_t(CreateMode::NewFile)), 1);
             check(path);
         }},
        {"conversion",
         {QStringLiteral("Matter"), QStringLiteral("WorkItem"), QStringLiteral("Firm")},
         [&](const auto& check) {
             const TempDataFile source = TempDataFile::practice(TempDataFile::Size::Tiny);
             const QString path = dir.filePath(QStringLiteral("Version13.ZRN"));
             ASSERT_TRUE(makeOldVersion(path, 13, source.path()));
             ASSERT_TRUE(statisticsOf(path).missing.contains(QStringLiteral("WorkItem")));
             prompts().clear();
             prompts().answer(Button::Yes);
             ASSERT_EQ(ConvertDataFile(path).result, 5);
             check(path);
         }},
        {"import",
         {QStringLiteral("Matter"), QStringLiteral("WorkItem"), QStringLiteral("Firm")},
         [&](const auto& check) {
             const TempDataFile file = TempDataFile::withDefaults();
             ThreadContext ctx(file.path());
             ExceptionsLog log;
             ASSERT_TRUE(log.open(ExceptionsLog::pathFor(file.path())));
             BrevinDeskImport run(ctx, log, {});
             prompts().clear();
             prompts().answer(Button::No); // the fixture's two missing accounts
             prompts().answer(Button::No);
             run.LoadData(fixturePaths());
             const Status s = run.SaveData({});
             ASSERT_TRUE(s.isOk()) << s.message.toStdString();
             check(file.path());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        c.run([&](const QString& path) {
            const Statistics st = statisticsOf(path);
            for (const QString& table : c.filled)
                EXPECT_TRUE(st.filled.contains(table)) << table.toStdString() << " holds no rows";
            EXPECT_TRUE(st.missing.isEmpty())
                << "tables with rows but no statistics: " << st.missing.join(u' ').toStdString();
        });
    }
    services() = saved;
}

} // namespace zarn::test
