/*
 * Shared helpers for the pricing tests: decimal literals, Status checks that explain their
 * failures, and readable printing of Decimal values.
 */
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn::test {

inline Decimal money(const char* text)
{
    return *Decimal::fromText(QString::fromLatin1(text));
}

inline ::testing::AssertionResult isOk(const Status& s)
{
    if (s)
        return ::testing::AssertionSuccess();
    // A failing Status reports its title and message, so the test output says why it failed.
    return ::testing::AssertionFailure() << s.title.toStdString() << ": " << s.message.toStdString();
}

} // namespace zarn::test

namespace zarn {
// Readable failures: "1.50" rather than bytes.
inline void PrintTo(const Decimal& d, std::ostream* os)
{
    *os << d.toText().toStdString();
}
} // namespace zarn
