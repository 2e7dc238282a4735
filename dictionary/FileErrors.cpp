/*
 * Builds the Status failures that the dictionary shows to users, each pairing a Status code with a
 * title and a message naming the file, field or key involved. Stored table names pass through
 * fileErrorName before they appear in a message. Messages about faults end with supportLine, which
 * adds the support address from services. Messages about a lock held on write, a replaced or moved
 * data file, restrict rules and field values leave it off.
 */
#include "dictionary/FileErrors.h"

#include "dictionary/Services.h"

namespace zarn::FileErrors {

namespace {

using Code = Status::Code;

// Wraps each word in single quotes and joins them with commas and no spaces: {Cash, Card} gives
// 'Cash','Card', and an empty list gives an empty string.
QString quotedList(const QStringList& words)
{
    QStringList q;
    for (const QString& w : words)
        q << QLatin1Char('\'') + w + QLatin1Char('\'');
    return q.join(QLatin1Char(','));
}

} // namespace

QString supportLine()
{
    // The SupportAddress hook is called only when it is set; without it the line still ends with
    // an empty Details section.
    const QString address = services().SupportAddress ? services().SupportAddress() : QString();
    return QStringLiteral("|If this problem persists, please conact Zarn support.|Details : ") + address
           + QLatin1Char('|');
}

// The key name goes into the message as given, not through fileErrorName.
Status duplicateKey(const QString& keyName)
{
    return Status::fail(Code::Duplicate, QStringLiteral("Duplicate Key Error"),
                        QStringLiteral("Adding this record creates a duplicate entry for the key: ") + keyName
                            + supportLine());
}

// Reports a concurrent change under Code::Changed; the message is the same whatever table is
// passed.
Status recordChanged(const QString&)
{
    return Status::fail(Code::Changed, QStringLiteral("Record Was Not Updated"),
                        QStringLiteral("This record was changed by another station.") + supportLine());
}

// Fills %1 with the fixed reason Record Not Found and %2 with the file's error name, under
// Code::NotFound rather than recordChanged's Code::Changed.
Status recordGone(const QString& storedTable)
{
    return Status::fail(Code::NotFound, QStringLiteral("Record Retrieval Error"),
                        QStringLiteral(
                            "This record was changed or deleted by another station.|Error: (%1) attempting to "
                            "access a record from the %2 file.")
                                .arg(QStringLiteral("Record Not Found"), fileErrorName(storedTable))
                            + supportLine());
}

// A read that met another station's lock; it shares Code::Locked with writeLocked, but has its own
// title and adds the support line.
Status locked(const QString& storedTableOrFile)
{
    return Status::fail(Code::Locked, QStringLiteral("Record not read"),
                        QStringLiteral("A record held by another station was encountered reading from the %1 file.")
                                .arg(fileErrorName(storedTableOrFile))
                            + supportLine());
}

Status writeLocked(const QString& storedTableOrFile)
{
    // Nothing is wrong with the file: another station was busy.
    return Status::fail(Code::Locked, QStringLiteral("Record was not updated"),
                        QStringLiteral("Another station was busy saving to the data file for longer than Zarn waits, "
                                       "so this change to the %1 file was not saved.|Nothing has been changed. Try "
                                       "saving again in a moment.")
                            .arg(fileErrorName(storedTableOrFile)));
}

// Uses Code::Invalid rather than NotFound, and fills %1 with a fixed phrase saying the record was
// not read.
Status notRead(const QString& storedTable)
{
    return Status::fail(
        Code::Invalid, QStringLiteral("Record Retrieval Error"),
        QStringLiteral("Error: (%1) attempting to access a record from the %2 file.  Returning to previous window.")
                .arg(QStringLiteral("the record was not read from the file"), fileErrorName(storedTable))
            + supportLine());
}

// errorText is inserted as given, ahead of the file's error name: ioError with errorText "disk
// full" reads 'An error (disk full) was experienced when making changes to the …' followed by the
// name fileErrorName gives.
Status ioError(const QString& storedTableOrFile, const QString& errorText)
{
    return Status::fail(Code::IoError, QStringLiteral("Record was not updated"),
                        QStringLiteral("An error (%1) was experienced when making changes to the %2 file.")
                                .arg(errorText, fileErrorName(storedTableOrFile))
                            + supportLine());
}

// The file is named verbatim here, not through fileErrorName, and the error text follows it.
Status openFailed(const QString& file, const QString& errorText)
{
    return Status::fail(Code::IoError, QStringLiteral("File Access Error"),
                        QStringLiteral("File %1 could not be opened.  Error: %2.").arg(file, errorText)
                            + supportLine());
}

// For a stored table used before its file was opened; reported as Code::IoError like the other
// file failures.
Status notOpen(const QString& storedTable)
{
    return Status::fail(Code::IoError, QStringLiteral("File Usage Error"),
                        QStringLiteral("Attempt to use file (%1) before it was opened").arg(fileErrorName(storedTable))
                            + supportLine());
}

namespace {
// Shared title, so a replaced and a moved data file both show the same heading under
// Code::IoError.
const QString kDataFileGone = QStringLiteral("Data File Replaced");
} // namespace

// Names the data file as given and states that nothing was written to either file.
Status dataFileReplaced(const QString& dataFile)
{
    return Status::fail(
        Code::IoError, kDataFileGone,
        QStringLiteral("The data file %1 was replaced while it was open here: another station restored a backup onto "
                       "its name, converted it or moved it. This change was not saved, and nothing was written to "
                       "either file.|Open the data file again to go on with the file now at that name.")
            .arg(dataFile));
}

// Unlike dataFileReplaced, the text asks the user to close the file and open it at its new place.
Status dataFileMoved(const QString& dataFile)
{
    return Status::fail(Code::IoError, kDataFileGone,
                        QStringLiteral("The data file %1 was moved or removed while it was open here, so nothing more "
                                       "can be saved to it.|Close it, and open it where it now lies.")
                            .arg(dataFile));
}

// The child's error name fills both %1 placeholders, so it appears twice in the text.
Status restrictDelete(const QString& childStoredTable)
{
    const QString file = fileErrorName(childStoredTable);
    return Status::fail(Code::Restricted, QStringLiteral("Cannot delete record!"),
                        QStringLiteral(
                            "This record has other information that is dependant upon it in the %1.||It cannot "
                            "be deleted until you delete the information from the %1 first.")
                            .arg(file));
}

// Returned under Code::Restricted like restrictDelete; the text says the linking fields were reset
// to their original values.
Status restrictUpdate(const QString& childStoredTable)
{
    return Status::fail(Code::Restricted, QStringLiteral("Referential Integrity Update Error"),
                        QStringLiteral(
                            "This record is referenced from the file %1. Linking field(s) have been restricted "
                            "from change and have been reset to original values.")
                            .arg(fileErrorName(childStoredTable)));
}

// The allowed words are shown through quotedList: field Type with {Cash, Card} reads 'The value of
// Type must be in the list : 'Cash','Card'.'
Status valueNotInList(const QString& fieldName, const QStringList& words)
{
    return Status::fail(Code::Invalid, QStringLiteral("Value Error"),
                        QStringLiteral("The value of %1 must be in the list : %2.").arg(fieldName, quotedList(words)));
}

// tableLabel is shown as given, not through fileErrorName.
Status valueNotInTable(const QString& fieldName, const QString& tableLabel)
{
    return Status::fail(Code::Invalid, QStringLiteral("Field contents error"),
                        QStringLiteral("The value of %1 must be found in the %2 file.").arg(fieldName, tableLabel));
}

Status parentAbsent(Absence why, const QString& tableLabel, const QString& shownAs)
{
    // The label is lowered for the sentence but kept as given in the title: label Customer with
    // shownAs 42 gives the title 'Customer Not Found' and the text 'The customer 42 …'.
    const QString noun = tableLabel.toLower();
    const QString subject = QStringLiteral("The %1 %2").arg(noun, shownAs);
    const QString wayOn = QStringLiteral(": choose a %1 from the list, or add the %1 again and choose it.").arg(noun);
    QString text = subject + QStringLiteral(" is not in the data file") + wayOn;
    // Deleted drops the advice on what to do next, NeverThere adds that no station deleted the
    // row, and any other value keeps the plain not-in-file text.
    if (why == Absence::Deleted)
        text = subject + QStringLiteral(" has been deleted by another station.");
    else if (why == Absence::NeverThere)
        text = subject + QStringLiteral(" is not in the data file, and no station deleted it") + wayOn;
    // Every variant ends with 'Nothing was saved.'
    return Status::fail(Status::Code::NotFound, tableLabel + QStringLiteral(" Not Found"),
                        text + QStringLiteral(" Nothing was saved."));
}

// Takes the bound already formatted as text, as outOfRange does for its limits.
Status valueTooLow(const QString& fieldName, const QString& bound)
{
    return Status::fail(Code::Invalid, QStringLiteral("Range Error"),
                        QStringLiteral("The value of %1 must be higher than %2.").arg(fieldName, bound));
}

// The chained arg calls fill %1 with the field name, then %2 with the count: tooLong("Name", 30)
// reads 'The value of Name is longer than 30 characters.'
Status tooLong(const QString& fieldName, int characters)
{
    return Status::fail(Code::Invalid, QStringLiteral("Value Error"),
                        QStringLiteral("The value of %1 is longer than %2 characters.").arg(fieldName).arg(characters));
}

// Names no limit, unlike tooLong and outOfRange.
Status tooLarge(const QString& fieldName)
{
    return Status::fail(Code::Invalid, QStringLiteral("Range Error"),
                        QStringLiteral("The value of %1 is too large for the field.").arg(fieldName));
}

Status outOfRange(const QString& fieldName, const QString& low, const QString& high)
{
    return Status::fail(Code::Invalid, QStringLiteral("Range Error"),
                        QStringLiteral("The value of %1 must be in range %2 to %3.").arg(fieldName, low, high));
}

// The value comes first in the text: wrongValue("Qty", "abc") reads 'The value abc cannot be
// compared with Qty.'
Status wrongValue(const QString& fieldName, const QString& value)
{
    return Status::fail(Code::Invalid, QStringLiteral("Value Error"),
                        QStringLiteral("The value %1 cannot be compared with %2.").arg(value, fieldName));
}

// unknownName("Orders", "field Total") reads 'Orders has no field Total.' followed by the support
// line, under Code::Invalid.
Status unknownName(const QString& table, const QString& what)
{
    return Status::fail(Code::Invalid, QStringLiteral("File Usage Error"),
                        QStringLiteral("%1 has no %2.").arg(table, what) + supportLine());
}

} // namespace zarn::FileErrors
