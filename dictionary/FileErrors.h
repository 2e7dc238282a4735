#pragma once

#include <QString>
#include <QStringList>

#include "platform/Status.h"

namespace zarn {

// The failures of the file managers as the user reads them: the title and
// text of each message, with the table named by the window that maintains it.
namespace FileErrors {

// "|If this problem persists, please conact Zarn support.|Details : <address>|"
QString supportLine();

Status duplicateKey(const QString& keyName);
Status recordChanged(const QString& storedTable);
Status recordGone(const QString& storedTable);
// A read that met another station's lock.
Status locked(const QString& storedTableOrFile);
// A write refused because another station held the file's write lock for
// longer than the busy wait; in plain words, without the support line.
Status writeLocked(const QString& storedTableOrFile);
Status notRead(const QString& storedTable);
Status ioError(const QString& storedTableOrFile, const QString& errorText);
Status openFailed(const QString& file, const QString& errorText);
Status notOpen(const QString& storedTable);
// A write refused because the data file at the connection's name is no longer
// the file it opened (restored onto, converted or moved by another station);
// in plain words, without the support line.
Status dataFileReplaced(const QString& dataFile);
// The data file open here was moved or removed from its name; in plain
// words, with what to do.
Status dataFileMoved(const QString& dataFile);

Status restrictDelete(const QString& childStoredTable);
Status restrictUpdate(const QString& childStoredTable);
Status valueNotInList(const QString& fieldName, const QStringList& words);
Status valueNotInTable(const QString& fieldName, const QString& tableLabel);
// A row naming a parent that is not there (deleted by another station since
// the row was made): "Matter 45 no longer exists".
Status parentGone(const QString& tableLabel, const QString& value);
// A row newly naming a parent number that no row of the file has (one an
// older program left elsewhere, or a number typed): says so and what to do.
Status parentMissing(const QString& tableLabel, const QString& value);
Status valueTooLow(const QString& fieldName, const QString& bound);
Status tooLong(const QString& fieldName, int characters);
Status tooLarge(const QString& fieldName);
Status outOfRange(const QString& fieldName, const QString& low, const QString& high);
Status wrongValue(const QString& fieldName, const QString& value);
Status unknownName(const QString& table, const QString& what);

} // namespace FileErrors

} // namespace zarn
