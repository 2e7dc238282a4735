#pragma once

#include <QString>
#include <QStringList>

namespace zarn::test {

// Each row the query answers, its values joined by "|"; "<error: ...>" as the
// only line when the file or the query fails.
QStringList queryRows(const QString& path, const QString& sql);
// The file's tables and indexes as SQLite keeps them, one "type name sql" a
// line, without SQLite's own (the planner's statistics).
QStringList schemaOf(const QString& path);
// The whole file's bytes.
QByteArray bytesOf(const QString& path);
// What a practice made back into an old version and converted again must
// keep: its expenditures by class, and its ledger by account. Every class the
// practice maker uses fits the old eight characters, or is depreciation
// ("Deprec'n" then).
inline const char* const kExpenditureSums =
    "SELECT ExpenditureClass, WORKITEMCODE <> 0, count(*), sum(Amount), sum(GST), sum(BankAccountCode), "
    "sum(ExpenseAccountCode) FROM Expenditure GROUP BY 1, 2 ORDER BY 1, 2";
inline const char* const kLedgerSums =
    "SELECT AccountCode, DebitCredit, count(*), sum(Amount) FROM JournalItem GROUP BY 1, 2 ORDER BY 1, 2";

// Runs statements on the file through a connection of its own.
bool runSql(const QString& path, const QString& sql);

} // namespace zarn::test
