#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QTimer>

#include <gtest/gtest.h>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Matter.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {

// A small made practice bound for every context, a thread manager of the
// test's own and a user with every right.
class EditorFixture : public testing::Test {
protected:
    void SetUp() override
    {
        file.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
        SetTableNames(true, file->path());
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
        ctx = std::make_unique<ThreadContext>();
        job = test::rowsOf(ctx->file<Matter>(), Matter::CodeKey).begin()->JobCode;
    }

    void TearDown() override
    {
        ctx.reset();
        settle();
        tm.reset();
        SetTableNames(false, QString());
        GlobalSecurity().SetUser(0, {}, {}, {});
        file.reset();
    }

    // Writes one record from a context of its own.
    template <class T>
    void store(T rec)
    {
        ThreadContext own;
        WriteTransaction tx(own);
        ASSERT_TRUE(own.file<T>().insert(rec));
        ASSERT_TRUE(tx.commit());
    }

    // Runs a form with the request, doing `step` once it is on screen; a
    // step that leaves it open cancels it.
    static Response runForm(AppFormManager& form, Request request, std::function<void()> step)
    {
        form.context().GlobalRequest = request;
        QTimer::singleShot(0, &form, [&form, step = std::move(step)] {
            step();
            if (form.isVisible())
                form.TakeCancelled();
        });
        return form.Run();
    }

    std::optional<TempDataFile> file;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<ThreadContext> ctx;
    int32_t job = 0;
};

} // namespace zarn::test
