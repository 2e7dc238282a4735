#pragma once

#include <cstdint>

#include <QString>

#include <gtest/gtest.h>

#include "platform/Decimal.h"

namespace zarn::test {

// A decimal written in a test; text the parser refuses fails the test.
inline Decimal dec(const char* text)
{
    const std::optional<Decimal> d = Decimal::fromText(QString::fromLatin1(text));
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal::invalid());
}

// An amount of money given in cents.
inline Decimal cents(int64_t c)
{
    return Decimal(c, 2);
}

} // namespace zarn::test
