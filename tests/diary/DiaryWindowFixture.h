#pragma once

#include <functional>
#include <memory>

#include <QTimer>

#include "diary/DiaryWindows.h"
#include "diary/UpdateAppointment.h"
#include "dictionary/TableNames.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/diary/DiaryFixture.h"

namespace zarn::test {

// The diary's data file bound for every window, a thread manager of the
// test's own with the diary's windows registered, and a user with every right.
class DiaryWindowTest : public DiaryTest {
protected:
    DiaryWindowTest()
    {
        SetTableNames(true, file.path());
        installAppThreadManager(&tm);
        registerDiaryWindows(tm);
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    }
    ~DiaryWindowTest() override
    {
        settle();
        installAppThreadManager(nullptr);
        SetTableNames(false, QString());
        GlobalSecurity().SetUser(0, {}, {}, {});
    }

    // Runs the form for a request on the test's context, doing `step` once it
    // is on screen; a step that leaves it open cancels it.
    Response run(Request request, const Appointment& record, const UpdateAppointment::Call& call,
                 std::function<void(UpdateAppointment&)> step)
    {
        whenShown<UpdateAppointment>([step](UpdateAppointment& form) {
            step(form);
            if (form.isVisible())
                form.TakeCancelled();
        });
        return runUpdateAppointment(ctx, request, record, call);
    }

    AppThreadManagerClass tm;
};

} // namespace zarn::test
