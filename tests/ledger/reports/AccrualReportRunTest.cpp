/*
 * Starts accrual reports through the application thread manager by their menu names and checks
 * access bits, the filter window and the preview that results. SetUp installs a fresh
 * AppThreadManagerClass and registers the accrual reports with it. start() arms a repeating timer
 * that clicks OK or Cancel on any visible ReportFilterWindow while StartProcedureByName runs.
 * TearDown closes every top-level window and settles events before it drops the manager and resets
 * the user.
 */
#include <array>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "framework/preview/ReportFilter.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/PageModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "ledger/reports/windows/AccrualReportRun.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/ledger/LedgerFixture.h"

namespace zarn::test {
namespace {

class AccrualReportRunTest : public LedgerFixture {
protected:
    void SetUp() override
    {
        LedgerFixture::SetUp();
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        registerAccrualReports(*tm);
    }
    void TearDown() override
    {
        // Windows are closed and events settled while the manager still exists; only then is it
        // released.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        settle();
        tm.reset();
        // User 0 with empty name and rights replaces the clerk a test may have set.
        GlobalSecurity().SetUser(0, {}, {}, {});
        LedgerFixture::TearDown();
    }

    // Starts a report by its menu name, pressing OK (or Cancel) in the filter
    // window once it shows, if it does: the start runs it and waits for it.
    StartResult start(const QString& procedure, bool ok = true)
    {
        QTimer press;
        // A QTimer repeats unless made single-shot, so this fires every 5 ms until press goes out
        // of scope when start returns. It only fires if events are processed while the start
        // waits.
        QObject::connect(&press, &QTimer::timeout, [ok] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<ReportFilterWindow*>(w); f && f->isVisible())
                    (ok ? f->okButton() : f->cancelButton())->click();
        });
        press.start(5);
        return tm->StartProcedureByName(procedure);
    }

    std::unique_ptr<AppThreadManagerClass> tm;
};

TEST_F(AccrualReportRunTest, EachReportNeedsItsOwnBitAndASecondStartBringsTheOpenOneForward)
{
    std::array<int32_t, kAccessRightsElements> rights{};
    // The array starts zero-filled; the Reports element index is one-based, hence the minus one.
    // Bit 32 is the one the loop below skips as the trial balance.
    rights[std::size_t(*areaElement(Area::Reports) - 1)] = 32; // trial balance only
    GlobalSecurity().SetUser(1, QStringLiteral("Clerk"), QStringLiteral("C"), rights);
    ASSERT_NE(post({{kBank, money(25000)}}, {{kConsultancy, money(25000)}}, DateTime::today()), 0);

    // Every report other than the trial balance must be refused with exactly one prompt, titled
    // "Access Restricted", caught by the recorder.
    for (const AccrualReportInfo& info : accrualReports()) {
        if (info.bit == 32)
            continue;
        ScopedPromptRecorder prompts;
        EXPECT_EQ(tm->StartProcedureByName(info.procedure), StartResult::Refused) << info.procedure.toStdString();
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_EQ(prompts->messages()[0].title, QStringLiteral("Access Restricted"));
    }

    EXPECT_EQ(start(QStringLiteral("PrintTrialBalance")), StartResult::Opened);
    settle();
    ThreadPrintPreviewClass* preview = lastReportPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->threadId(), QStringLiteral("Trial Balance"));
    EXPECT_EQ(preview->report()->title(), QStringLiteral("Trial Balance"));
    EXPECT_GE(preview->report()->pageCount(), 1);
    // No filter window this time: the open preview comes forward.
    EXPECT_EQ(start(QStringLiteral("PrintTrialBalance"), false), StartResult::AlreadyOpen);
    preview->close();
    settle();
    // Cancel in the filter ends the run without output.
    EXPECT_EQ(start(QStringLiteral("PrintTrialBalance"), false), StartResult::Refused);
}

} // namespace
} // namespace zarn::test
