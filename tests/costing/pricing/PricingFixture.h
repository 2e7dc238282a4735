#pragma once

#include <cstdint>

#include <QString>

#include <gtest/gtest.h>

#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "tests/common/TempDataFile.h"
#include "tests/costing/pricing/PricingTestSupport.h"

namespace zarn::test {

// A fresh data file, a context on it with the pricing services installed, and
// the process's services put back afterwards.
class PricingFixture : public ::testing::Test {
protected:
    PricingFixture();
    ~PricingFixture() override;

    int32_t addMatter(const QString& shortName, uint8_t gstType, const char* perHour = "0", const char* perDay = "0",
                      bool onChargeDisbursementGst = false);

    TempDataFile file = TempDataFile::schemaOnly();
    ThreadContext ctx{file.path()};

private:
    Services m_savedServices;
};

} // namespace zarn::test
