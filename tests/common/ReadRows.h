#pragma once

// The rows a test reads to check what was stored: a read that failed fails
// the test where it happened, rather than looking like no rows.
//
//     for (const Matter& m : test::rowsOf(ctx.file<Matter>(), Matter::CodeKey)) ...

#include <vector>

#include <gtest/gtest.h>

#include "dictionary/FileManager.h"

namespace zarn::test {

template <class T>
std::vector<T> rowsOf(FileManager<T>& fm, const KeyRef& key, KeyValues prefix = {}, Filter filter = {})
{
    std::vector<T> out;
    const Status s = fm.read(out, key, std::move(prefix), std::move(filter));
    EXPECT_TRUE(s) << s.message.toStdString();
    return out;
}

template <class T>
std::vector<T> allRows(FileManager<T>& fm, Filter filter = {})
{
    std::vector<T> out;
    const Status s = fm.readAll(out, std::move(filter));
    EXPECT_TRUE(s) << s.message.toStdString();
    return out;
}

} // namespace zarn::test
