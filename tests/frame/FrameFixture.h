#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "framework/security/AccessArea.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {

// A feature window that refuses to close `refusals` times (-1: always), as
// one with unsaved work would.
class StubbornWindow final : public AppWindowManager {
    Q_OBJECT

public:
    explicit StubbornWindow(const QString& name, int refusals);
    int closeRequests = 0;
    int refusals;
    // The typed work it says it holds; blank for none.
    QString work;
    QString unsavedWork() const override { return work; }

protected:
    bool TakeCloseEvent() override;
};

// The frame's surroundings: a thread manager with the frame's windows
// registered, the sign-on service, the history in the test's own folder and
// settings of the test's own.
class FrameTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString file(const QString& name) const { return m_dir.filePath(name); }
    // A data file whose practice is `practiceName`, with the users given.
    struct UserSpec {
        QString name;
        QString password;
        std::array<int32_t, kAccessRightsElements> rights;
    };
    TempDataFile practiceFile(const QString& practiceName, const std::vector<UserSpec>& users);
    void putSetting(const QString& section, const QString& key, const QString& value);
    int windowCount() const { return tm->Count(); }

    QTemporaryDir m_dir;
    std::unique_ptr<AppThreadManagerClass> tm;
};

// Every right in every area.
std::array<int32_t, kAccessRightsElements> everyRight();
// No right except the bits given, area by area.
std::array<int32_t, kAccessRightsElements> onlyRights(std::initializer_list<std::pair<Area, int32_t>> rights);

} // namespace zarn::test
