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

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace zarn::test {

// Runs the events posted so far, deferred deletes included.
void settle();

// Runs `step` on the first visible window of type W (a form runs in a dialog
// of its own, so a test reaches it only once its run has begun). A window
// that never comes fails the test and closes whatever modal window is up.
template <class W>
void whenShown(std::function<void(W&)> step)
{
    auto* poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, step] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            W* w = qobject_cast<W*>(top);
            if (!w)
                w = top->findChild<W*>();
            if (w && w->isVisible()) {
                poll->stop();
                poll->deleteLater();
                step(*w);
                return;
            }
        }
        // A watchdog, not a measure: a window that has not come after half a
        // minute is not coming.
        if (++*waited > 6000) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "the window " << W::staticMetaObject.className() << " never showed";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    poll->start(5);
}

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
