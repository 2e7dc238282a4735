#pragma once

#include <memory>
#include <optional>

#include <QMdiArea>

#include <gtest/gtest.h>

#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {

// A fresh data file bound for every context, a thread manager with an MDI
// area and the research windows registered, and a user with every right.
class ResearchWindowFixture : public testing::Test {
public:
    // Runs the events posted so far, deferred deletes included.
    static void settle();

protected:
    void SetUp() override;
    void TearDown() override;

    // A matter written from a context of its own; answers its code.
    int32_t addMatter(const QString& shortName);

    std::optional<TempDataFile> file;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<QMdiArea> area;
};

} // namespace zarn::test
