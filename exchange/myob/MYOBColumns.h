#pragma once

#include <initializer_list>
#include <vector>

#include <QString>
#include <QStringList>

namespace zarn::myob {

// A file's columns are numbered from 1 in its fullest layout; each version
// group writes some of them, in the order it lists them. The same list picks
// the header names and an item's values, so the two cannot drift apart.
struct ColumnRange {
    int from;
    int to; // included
};

inline std::vector<int> columns(std::initializer_list<ColumnRange> ranges)
{
    std::vector<int> out;
    for (const ColumnRange& r : ranges)
        for (int c = r.from; c <= r.to; ++c)
            out.push_back(c);
    return out;
}

// The cells of the listed columns; all[0] is column 1.
inline QStringList pick(const QStringList& all, const std::vector<int>& cols)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(cols.size()));
    for (int c : cols)
        out.append(all.value(c - 1));
    return out;
}

// The group of a version (in hundredths) from a table of {version, group};
// -1 when the file does not know the version.
struct VersionGroup {
    int version;
    int group;
};

inline int groupOf(int version, std::initializer_list<VersionGroup> table)
{
    for (const VersionGroup& v : table)
        if (v.version == version)
            return v.group;
    return -1;
}

} // namespace zarn::myob
