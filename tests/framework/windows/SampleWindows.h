#pragma once

#include <memory>
#include <optional>

#include <QMdiArea>
#include <QStringList>

#include <gtest/gtest.h>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Matter.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WindowTestSupport.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zarn::test {

// A matter list as a feature window would build one: registers as
// "Matters", follows the "Matters" rights, lists the short names and counts
// its reloads.
class MatterList final : public AppWindowManager {
    Q_OBJECT

public:
    explicit MatterList(const QString& name = QStringLiteral("Matters"), const QString& subId = {});

    Level Init() override;
    void Reset(bool force) override;

    int reloads = 0;
    QStringList shortNames;
    Status lastReadFailure; // of the last Reset; a window with no data file open has one
    QTableWidget* list;
    QPushButton* newButton;
    QPushButton* deleteButton;
    QPushButton* timeButton; // leads into "Time Costing" through a private bit
};

// The form for one matter: its short name only.
class MatterForm final : public AppFormManager {
    Q_OBJECT

public:
    MatterForm(ThreadContext& ctx, std::optional<Matter> record = std::nullopt, QWidget* parent = nullptr);

    Matter record;
    Matter asRead; // as the form opened, for merging another writer's changes
    QLineEdit* shortName;
    QLineEdit* reference;
    QPushButton* ok;
    QPushButton* cancel;
    int32_t savedCode = 0;

protected:
    void PrimeFields() override;
    Status validateFields() override;
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    ChangeSet::Ref m_ref;
};

// A data file bound for every context, a thread manager of the test's own
// with an MDI area, and a signed-on user with every right.
class WindowFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The data file the windows work on; every table and no records unless a test says.
    virtual TempDataFile makeDataFile() { return TempDataFile::schemaWithSettings(); }

    QMdiSubWindow* subWindowOf(QWidget* w) const;
    // Makes the window's sub-window the active one, as a click would.
    void activate(QWidget* w);
    // Writes a matter from a context of its own (another window).
    int32_t addMatter(const QString& shortName, ThreadContext* ctx = nullptr);
    int entryCount() { return tm->Count(); }

    std::optional<TempDataFile> file;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<QMdiArea> area;
};

} // namespace zarn::test
