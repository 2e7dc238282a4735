#pragma once

#include <QString>
#include <QStringList>

namespace zarn {

class TableDef;

// Where the tables are. The tables of the data file live inside the file named
// by SetTableNames (their names inside it are the stored names, constants of
// the declarations); each side file is a file of its own at the location set
// for it. Contexts take the locations when they first reach a table and keep
// that file until they close.

// With `set`, binds the data file `dataFileName` (trailing blanks removed);
// without, clears the binding so that no context opens a data file.
void SetTableNames(bool set, const QString& dataFileName);
// The bound data file; empty while none is bound.
QString boundDataFile();
// The 40 stored names of the data file's tables, in the original's order.
const QStringList& dataFileTableNames();

// The file of a side-file table ("Fields.dat", "Tips.dat", "History.dat",
// "Templates.lst"); empty until set.
void SetTableLocation(const TableDef& sideTable, const QString& path);
// The data file for a data-file table, the side file for a side table.
QString TableLocation(const TableDef& table);

// How long a connection waits for a lock held by another connection before
// the operation is reported as locked (milliseconds; shortened by tests).
// The default is as long as a user waits for a save with the busy cursor
// while another station writes. Applies to connections opened afterwards.
inline constexpr int kDefaultBusyTimeout = 12000;
void setBusyTimeout(int milliseconds);
int busyTimeout();

} // namespace zarn
