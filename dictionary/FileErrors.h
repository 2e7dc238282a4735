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
// Why a row's number is not in the file, as far as the file can tell.
enum class Absence {
    Deleted,    // a station deleted the row
    NeverThere, // no station deleted a row of that number
    Unknown,    // a program that kept no record of it may have deleted it
};
// A write refused for naming a parent that is not in the file, the parent
// named as the window shows it (`shownAs`, or its number): says only what
// `why` tells, and what to do. The title is "<tableLabel> Not Found".
Status parentAbsent(Absence why, const QString& tableLabel, const QString& shownAs);
Status valueTooLow(const QString& fieldName, const QString& bound);
Status tooLong(const QString& fieldName, int characters);
Status tooLarge(const QString& fieldName);
Status outOfRange(const QString& fieldName, const QString& low, const QString& high);
Status wrongValue(const QString& fieldName, const QString& value);
Status unknownName(const QString& table, const QString& what);

} // namespace FileErrors

} // namespace zarn
