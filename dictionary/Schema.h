#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Status.h"

struct sqlite3;

namespace zarn {

class Connection;
class ThreadContext;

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

// The same for a table given by its columns and keys rather than by a
// declaration (the layouts of earlier data-file versions), so that every
// table of a file is written by one type mapping: each column's definition
// carries its declared type and size ("STRING(30)", "DECIMAL(13,2)") in a
// comment, as SQLite's storage types do not.
QByteArray columnDefinition(const TableDef::Column& column);
QByteArray createTable(const QString& stored, const std::vector<TableDef::Column>& columns);
std::vector<std::pair<QString, QByteArray>> createIndexes(const QString& stored,
                                                          const std::vector<TableDef::Column>& columns,
                                                          const std::vector<TableDef::Key>& keys);
QByteArray optCondition(const std::vector<TableDef::Column>& columns, const TableDef::Key& key);
QByteArray keyTerm(const std::vector<TableDef::Column>& columns, const TableDef::Key& key, int component);

// Makes the tables and indexes of `tables` that the file lacks, and the
// file's records of row ids and numbers used (kRowIdsUsed, kNumbersDeleted).
// The record of numbers deleted is tried once, without waiting: while
// another station writes the file it is left to the connection's next write
// transaction (Connection::numbersDeletedToMake, makeNumbersDeleted).
Status ensureTables(Connection& c, const std::vector<const TableDef*>& tables);
// Makes the data file's record of numbers deleted inside the write
// transaction open on `c`, where no station has made it meanwhile. A
// failure leaves the transaction as it was, unless SQLite ended it.
Status makeNumbersDeleted(Connection& c);

// Where a file keeps, per stored table ("Name", compared without case), the
// highest row id a deleted row of it had ("Highest"), so that no new row
// takes the id of one deleted: whoever compares rows by row id and version
// (a list refreshed by what moved, a write that refuses a row changed
// meanwhile) never takes a new row for an old one. A file from before it
// gains it empty when it is first opened; a connection without it (one the
// conversion lends) numbers rows as SQLite does.
inline constexpr const char* kRowIdsUsed = "zRowIdsUsed";
QByteArray createRowIdsUsed();

// The name under which kRowIdsUsed keeps the highest number of a
// never-reused key (KeyDecl::neverReused) deleted: "table.column".
QByteArray usedNumberName(const TableDef& table, const TableDef::Key& key);
// The name under which kRowIdsUsed keeps the highest number the key had
// given when the file began keeping its numbers deleted (kNumbersDeleted):
// "table.column kept above". A number at or below it that is missing may
// have been deleted by a program that kept no such record.
QByteArray keptAboveName(const TableDef& table, const TableDef::Key& key);

// Where a file keeps each number that a deleted row had by a never-reused
// key that rows of other tables name through a value check (a matter's, a
// contact's: see keepsDeletedNumbers), under "Name" as usedNumberName, so
// that a write refused for naming a number no row has says whether a station
// deleted it. A file from before it gains it when it is first opened, or
// at the opening connection's next write while another station wrote it
// then, together with each such key's "kept above".
inline constexpr const char* kNumbersDeleted = "zNumbersDeleted";
// Whether the file keeps the numbers deleted of `key` (kNumbersDeleted):
// a never-reused key that a value check of some table looks rows up by.
// Other keys' numbers (work items', appointments') are deleted in bulk and
// named by no such check, so their deletes keep nothing more.
bool keepsDeletedNumbers(const TableDef& table, const TableDef::Key& key);

// Registers the collation ZARN_NOCASE and the function zarn_fold() on a
// connection of its own (one that writes tables outside the file managers).
int registerFunctions(sqlite3* db);

// Gathers the planner's statistics (sqlite_stat1) for every table and index
// of the file, so that statements over the large tables are planned from
// their real sizes rather than from SQLite's guesses. A table without rows
// gets none; the close of a connection that used it later gathers them once
// it fills. Answers SQLite's result code.
int gatherStatistics(sqlite3* db);
// The same on the data file of `ctx`.
Status gatherStatistics(ThreadContext& ctx);

// Before a connection to a data file closes: gathers the statistics of the
// tables its statements would have planned better with, where they lack them
// or have outgrown them, from a sample and only when no other connection is
// writing, so that a close stays quick.
void optimizeBeforeClose(sqlite3* db);

// A new data file at `path` holding every table of the data file and no
// records. Refuses a path where a file exists.
Status createDataFile(const QString& path);

} // namespace schema

} // namespace zarn
