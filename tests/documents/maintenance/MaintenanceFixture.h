#pragma once

#include <memory>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/common/TempDataFile.h"

namespace zarn {
class AppThreadManagerClass;
}

namespace zarn::test {

// A new practice's data file (its e-mail templates, packs and field
// catalogue) bound as the open data file, a thread manager with the template
// maintenance forms registered, the side files and settings in a folder of
// the test's own, and a user signed on with every right.
class MaintenanceTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString folder() const { return m_dir.path() + QStringLiteral("/"); }

    QTemporaryDir m_dir;
    TempDataFile m_file = TempDataFile::withDefaults();
    std::unique_ptr<AppThreadManagerClass> tm;
};

} // namespace zarn::test
