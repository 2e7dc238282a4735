/*
 * Sets up journal window tests on top of the ledger fixture. Each test starts with the settings
 * file removed, an application thread manager installed and a user holding all rights. It ends by
 * closing every top-level window and letting events settle before the manager is dropped and the
 * user cleared.
 */
#pragma once

#include <memory>

#include <QApplication>
#include <QFile>
#include <QWidget>

#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Paths.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/ledger/LedgerFixture.h"

namespace zarn::test {

// The ledger fixture with a window registry and a user holding every right,
// for the journal's windows.
class JournalFixture : public LedgerFixture {
protected:
    void SetUp() override
    {
        QFile::remove(paths::iniFile());
        LedgerFixture::SetUp();
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
    }
    void TearDown() override
    {
        // Windows are closed and settled while the thread manager still exists; it is reset only
        // after they are gone.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        settle();
        tm.reset();
        GlobalSecurity().SetUser(0, {}, {}, {});
        LedgerFixture::TearDown();
    }

    std::unique_ptr<AppThreadManagerClass> tm;
};

} // namespace zarn::test
