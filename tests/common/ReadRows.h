#pragma once

// The rows a test reads to check what was stored: a read that failed fails
// the test where it happened, rather than looking like no rows (or no
// record, or a count of 0).
//
//     for (const Matter& m : test::rowsOf(ctx.file<Matter>(), Matter::CodeKey)) ...
//     const std::optional<Matter> m = test::fetched(ctx.file<Matter>(), Matter::CodeKey, {job});

#include <cstdint>
#include <optional>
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

template <class T>
std::optional<T> fetched(FileManager<T>& fm, const KeyRef& key, const KeyValues& values)
{
    std::optional<T> out;
    const Status s = fm.fetch(out, key, values);
    EXPECT_TRUE(s) << s.message.toStdString();
    return out;
}

template <class T>
int64_t counted(FileManager<T>& fm, const Filter& filter = {})
{
    int64_t n = 0;
    const Status s = fm.count(n, filter);
    EXPECT_TRUE(s) << s.message.toStdString();
    return n;
}

template <class T>
int64_t counted(FileManager<T>& fm, const KeyRef& key, const KeyValues& prefix, const Filter& filter = {})
{
    int64_t n = 0;
    const Status s = fm.count(n, key, prefix, filter);
    EXPECT_TRUE(s) << s.message.toStdString();
    return n;
}

} // namespace zarn::test
