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

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/Users.h"
#include "framework/security/AccessArea.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {

// No right except the bits given, area by area.
std::array<int32_t, kAccessRightsElements> onlyRights(std::initializer_list<std::pair<Area, int32_t>> rights);

// A data file with the default records, bound as the open data file, a
// thread manager, the side files and settings in a folder of the test's own,
// and a signed-on user with every right.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Binds `f` as the open data file, with its history entry.
    void openFile(const TempDataFile& f, bool withHistory = true);
    // Adds a user and signs it on.
    Users signOn(const QString& name, const std::array<int32_t, kAccessRightsElements>& rights,
                 const QString& password = {});
    Users addUser(const QString& name, const std::array<int32_t, kAccessRightsElements>& rights,
                  const QString& password = {});

    System systemRecord();
    std::optional<FileHistory> historyEntry();
    QString setting(const QString& section, const QString& key, const QString& fallback = QStringLiteral("<missing>"));
    void putSetting(const QString& section, const QString& key, const QString& value);

    QTemporaryDir m_dir;
    TempDataFile m_file = TempDataFile::withDefaults();
    std::unique_ptr<AppThreadManagerClass> tm;
};

} // namespace zarn::test
