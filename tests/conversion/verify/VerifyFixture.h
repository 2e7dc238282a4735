#pragma once

#include <memory>
#include <optional>

#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "dictionary/Connection.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "framework/report/PageModel.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {

// A data file bound for every context, and a context of the test's own for
// changing it behind the program's back (plain SQL: no rules, no hooks).
class VerifyFixture : public testing::Test {
protected:
    void use(TempDataFile f)
    {
        file.emplace(std::move(f));
        SetTableNames(true, file->path());
        ctx = std::make_unique<ThreadContext>(file->path());
    }
    void TearDown() override
    {
        ctx.reset();
        SetTableNames(false, QString());
        file.reset();
    }
    void sql(const char* statements)
    {
        Connection* c = ctx->connection(nullptr);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(sqlite3_exec(c->db(), statements, nullptr, nullptr, nullptr), SQLITE_OK)
            << c->lastErrorText().toStdString() << "\n"
            << statements;
    }

    std::optional<TempDataFile> file;
    std::unique_ptr<ThreadContext> ctx;
};

// Every text printed on the pages, in order.
inline QStringList textsOf(const PageModel& pages)
{
    QStringList out;
    for (int p = 0; p < pages.pageCount(); ++p)
        for (const ReportItem& i : pages.itemsOf(p))
            if (i.kind == ReportItem::Kind::Text && !i.text.isEmpty())
                out << i.text;
    return out;
}

} // namespace zarn::test
