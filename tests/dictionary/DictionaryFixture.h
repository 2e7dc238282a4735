#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "platform/Status.h"

#include "dictionary/Services.h"
#include "dictionary/TableNotices.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {

// A status as a test's assertion, its title and message shown when it fails.
inline ::testing::AssertionResult isOk(const Status& s)
{
    if (s)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s.title.toStdString() << ": " << s.message.toStdString();
}

// A fresh data file with every table, a context on it, the notices posted
// while the test runs, and the process's services put back afterwards.
class DictionaryTest : public ::testing::Test {
protected:
    DictionaryTest();
    ~DictionaryTest() override;

    // Raw SQL on the data file through a connection of its own, for checks
    // that must not go through the engine under test.
    QStringList query(const QString& sql) const;
    int64_t scalar(const QString& sql) const;

    TempDataFile file = TempDataFile::schemaOnly();
    ThreadContext ctx{file.path()};
    QStringList notices;

private:
    int m_subscription = 0;
    Services m_savedServices;
};

} // namespace zarn::test
