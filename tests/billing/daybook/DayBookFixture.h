#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QApplication>
#include <QString>

#include <gtest/gtest.h>

#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {

Decimal dec(const char* text);

// A practice open as in the program, the day book's windows registered, a
// user with every right and the matter totals kept as the program keeps them.
class DayBookFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A matter with an hourly rate; gstType as GST::Exclusive ...
    int32_t addMatter(const QString& shortName, uint8_t gstType, const char* perHour);
    // A time entry dated today unless told.
    WorkItems addEntry(int32_t job, const char* quantity, const char* type, const char* price,
                       const QString& text = QStringLiteral("Advice"), int32_t invoice = 0, int32_t date = 0);
    // The first open window of type W.
    template <class W>
    W* openWindow()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<W*>(top))
                return w;
        return nullptr;
    }
    std::optional<WorkItems> stored(int32_t code);

    std::optional<TempDataFile> file;
    std::unique_ptr<ThreadContext> ctx;
    std::unique_ptr<AppThreadManagerClass> tm;

private:
    Services m_savedServices;
};

} // namespace zarn::test
