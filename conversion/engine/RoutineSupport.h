#pragma once

// What the table conversion routines share: column positions, values of a
// record, small reads through the conversion's connection, and the routines
// that several steps call.

#include <optional>
#include <type_traits>

#include <sqlite3.h>

#include "conversion/engine/ConversionFile.h"
#include "conversion/engine/TableConversion.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace zarn::convert {

// Column positions of the old and the current record, resolved once.
struct Cols {
    explicit Cols(const RowColumns& c) : c(c) {}
    int cur(const char* name) const
    {
        const int i = c.currentColumn(name);
        Q_ASSERT_X(i >= 0, "conversion routine", name);
        return i;
    }
    int old(const char* name) const
    {
        const int i = c.oldColumn(name);
        Q_ASSERT_X(i >= 0, "conversion routine", name);
        return i;
    }
    const RowColumns& c;
};

inline int64_t num(const Row& r, int column)
{
    return r[std::size_t(column)].i;
}

inline const QByteArray& txt(const Row& r, int column)
{
    return r[std::size_t(column)].s;
}

inline void setInt(Row& r, int column, int64_t v)
{
    r[std::size_t(column)].type = Cell::Type::Int;
    r[std::size_t(column)].i = v;
}

inline void setText(Row& r, int column, const QByteArray& text)
{
    r[std::size_t(column)].type = Cell::Type::Text;
    r[std::size_t(column)].s = text;
}

// The first `n` characters of a text, trailing blanks dropped.
inline QByteArray cut(const QByteArray& s, int n)
{
    QString t = QString::fromUtf8(s).left(n);
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t.toUtf8();
}

inline QByteArray quoted(const QString& name)
{
    QByteArray s = name.toUtf8();
    s.replace('"', "\"\"");
    return '"' + s + '"';
}

// Divides, rounding halves away from zero; 0 for a division by 0.
inline int64_t roundedDivide(__int128 v, __int128 by)
{
    if (by == 0)
        return 0;
    if (by < 0) {
        v = -v;
        by = -by;
    }
    const __int128 q = v / by;
    const __int128 r = v % by;
    if (2 * (r < 0 ? -r : r) >= by)
        return int64_t(v < 0 ? q - 1 : q + 1);
    return int64_t(q);
}

// Whether a table of the file is at a layout; `why` tells otherwise.
inline bool tableAt(ConversionFile& file, const TableShape& shape, QString& why)
{
    LayoutState state = LayoutState::Other;
    if (!layoutState(file, shape, state, why))
        return false;
    if (state == LayoutState::At)
        return true;
    why = QStringLiteral("the table ") + shape.stored
          + (state == LayoutState::Absent ? QStringLiteral(" is missing") : QStringLiteral(" has another layout"));
    return false;
}

// A whole number from SQL; nothing when there is no row or it fails.
inline std::optional<int64_t> single(sqlite3* db, const QByteArray& sql, int64_t bound = 0, bool bind = false)
{
    Statement s(db, sql);
    if (!s)
        return std::nullopt;
    if (bind)
        sqlite3_bind_int64(s.get(), 1, bound);
    if (sqlite3_step(s.get()) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(s.get(), 0);
}

// A setting of the settings store: the per-user store when the
// machine chose it, else "zarn.ini".
inline QString setting(const QString& section, const QString& entry, const QString& fallback)
{
    bool ok = false;
    const int n = IniFile(paths::machineFile())
                      .value(QStringLiteral("Zarn"), QStringLiteral("UseRegistry"), {})
                      .trimmed()
                      .toInt(&ok);
    if (ok && n != 0) {
        const QString v = IniFile(paths::registryFile()).value(section, entry, {}).trimmed();
        return v.isEmpty() ? fallback : v;
    }
    return IniFile(paths::iniFile()).value(section, entry, fallback);
}

template <class W>
RoutineWorkFactory work()
{
    return [](const RowColumns& rc, ConversionRun& run) -> std::unique_ptr<RoutineWork> {
        if constexpr (std::is_constructible_v<W, const RowColumns&, ConversionRun&>)
            return std::make_unique<W>(rc, run);
        else if constexpr (std::is_constructible_v<W, const RowColumns&>)
            return std::make_unique<W>(rc);
        else
            return std::make_unique<W>();
    };
}

// The routines that more than one step calls: ConvertMatterContactV6,
// ConvertExpenditureV6 and the chronology's format letters.
TableRoutine matterContactV6Routine();
TableRoutine expenditureV6Routine();
RowHookFactory chronologyFormat();
// Disbursements become expenditures (work items of version 1, 3 or 6).
RoutineWorkFactory workItemsWork(int version);
// Firms and persons become contacts (firms of version 3, 5 or 6).
RoutineWorkFactory firmWork(int version);
// The system record (layout of version 2, 3, 5, 52 for version 5's second
// form, or 6) gains the settings later versions brought. Version 2 takes its
// invoice statements from the settings; version 5's second form and version
// 6 kept their own document tracking, version 6 its own interest rate.
RowHookFactory systemRecord(int layout);

} // namespace zarn::convert
