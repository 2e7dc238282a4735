#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Status.h"

namespace zarn {

class Connection;

// The SQLite schema derived from the declarations.
namespace schema {

// One declaration per stored table of the data file (the first listed where
// two full declarations share a table, as Contact and Person do).
std::vector<const TableDef*> dataFileTables();
// The side-file declarations whose file is `path`.
std::vector<const TableDef*> sideFileTables(const QString& path);

QByteArray createTable(const TableDef& table);
// Index name and statement per key.
std::vector<std::pair<QString, QByteArray>> createIndexes(const TableDef& table);
// The condition that a row is in an OPT key: not all components blank.
QByteArray optCondition(const TableDef& table, const TableDef::Key& key);
// A key component as an index or ORDER BY term, with its collation where the
// column's own differs from the key's.
QByteArray keyTerm(const TableDef& table, const TableDef::Key& key, int component);

// Makes the tables and indexes of `tables` that the file lacks.
Status ensureTables(Connection& c, const std::vector<const TableDef*>& tables);

// A new data file at `path` holding every table of the data file and no
// records. Refuses a path where a file exists.
Status createDataFile(const QString& path);

} // namespace schema

} // namespace zarn
