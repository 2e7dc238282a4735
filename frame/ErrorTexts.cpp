/*
 * Builds the program's table of error entries and installs it in the global error manager. Each
 * entry pairs a numeric id with a level, a title and a text. Texts keep their placeholders, such
 * as %File, %ErrorText, %Field, %Message and %Key, as written: nothing here fills them in. Entries
 * that invite the user to contact support end in a shared support line that carries the address.
 * InstallProgramErrorTexts is the only path shown from this table into GlobalErrors().
 */
#include "frame/ErrorTexts.h"

#include "dictionary/Services.h"
#include "framework/utility/Globals.h"

namespace zarn {

// Builds a new vector on every call, so the support address is read again each time. The entries
// are not in id order. The ids built here are all different and run from 1 to 53, with 10 and 32
// unused here. A new entry must use an id not already taken. Several ids share a title and differ
// only in text, such as the Range Error trio 18, 19 and 20, or the WMF Parser Error group 22 and
// 48 to 51.
std::vector<AppErrorClass::ErrorEntry> ProgramErrorTexts()
{
    using L = AppErrorClass::ErrorLevel;
    // The SupportAddress hook is tested before it is called, so an unset hook gives an empty
    // address instead of a call through an empty function. In that case the support line ends with
    // "Details : " followed directly by the closing "|".
    const QString address = services().SupportAddress ? services().SupportAddress() : QString();
    // S both starts and ends with "|", so appending it to a message keeps the support line marked
    // off from the text before it and from anything added after. Entries without S, such as the
    // plain questions and the range errors, show no support line.
    const QString S = QStringLiteral("|If this problem persists, please conact Zarn support.|Details : ") + address
                      + QStringLiteral("|");
    // Shortens each entry to one call. It builds the ErrorEntry in the aggregate's field order:
    // id, level, title, text.
    const auto e = [](int id, L level, const QString& title, const QString& text) {
        return AppErrorClass::ErrorEntry{id, level, title, text};
    };
    // Levels split the texts by kind. User entries are yes/no questions, such as 11 Confirm
    // Delete, 38 Save Record and 3 Record Added. Fatal covers key repair, file creation, file open
    // and the WMF parser. Program is used only by 42, for a file used before it was opened. The
    // rest are Notify. One entry comes ready-made from AppErrorClass::changesLostEntry, not from
    // the lambda.
    return {
        e(30, L::Notify, QStringLiteral("Invalid Key"),
          QStringLiteral("%File key file is invalid. Key must be rebuilt.") + S),
        e(29, L::Fatal, QStringLiteral("Key was not built"),
          QStringLiteral("Error: (%ErrorText) repairing key for %File.") + S),
        e(12, L::Fatal, QStringLiteral("File Creation Error"),
          QStringLiteral("Error: (%ErrorText) creating %File.") + S),
        e(27, L::Notify, QStringLiteral("Procedure not defined"),
          QStringLiteral("The Procedure %Message has not been defined.") + S),
        e(19, L::Notify, QStringLiteral("Range Error"),
          QStringLiteral("The value of %Field must be lower than %Message.")),
        e(20, L::Notify, QStringLiteral("Range Error"),
          QStringLiteral("The value of %Field must be higher than %Message.")),
        e(18, L::Notify, QStringLiteral("Range Error"),
          QStringLiteral("The value of %Field must be in range %Message.")),
        e(16, L::Notify, QStringLiteral("Field contents error"),
          QStringLiteral("The value of %Field must be found in the %Message file.")),
        e(34, L::Notify, QStringLiteral("Referential Integrity Update Error"),
          QStringLiteral(
              "This record is referenced from the file %File. Linking field(s) have been restricted from change "
              "and have been reset to original values.")),
        e(33, L::Notify, QStringLiteral("Referential Integrity Delete Error"),
          QStringLiteral("This record is referenced from the file %File. This record cannot be deleted while these "
                         "references exist.")),
        e(4, L::Notify, QStringLiteral("Record Insert Error"),
          QStringLiteral("An error was experienced during the creation of a record.|File: %File|Error: %ErrorText.")
              + S),
        e(7, L::Notify, QStringLiteral("Record Was Not Updated"),
          QStringLiteral("This record was changed by another station.") + S),
        // Ctrl+Backspace is the key that puts a field's earlier value back.
        e(8, L::Notify, QStringLiteral("Record Was Not Updated"),
          QStringLiteral("This record was changed by another station. Those changes will now be displayed. Use "
                         "Ctrl+Backspace to recall your changes.")),
        e(37, L::User, QStringLiteral("Record Update Error"),
          QStringLiteral("An error was experienced changing this record. Do you want to try to save again?") + S),
        e(36, L::User, QStringLiteral("Record Delete Error"),
          QStringLiteral("An error was experienced deleting this record. Do you want to try to delete it again?") + S),
        e(23, L::Notify, QStringLiteral("Invalid Request"),
          QStringLiteral("This form cannot be used to insert a record") + S),
        e(41, L::Notify, QStringLiteral("Invalid Request"),
          QStringLiteral("This form cannot be used to update a record") + S),
        e(14, L::Notify, QStringLiteral("Invalid Request"),
          QStringLiteral("This form cannot be used to delete a record") + S),
        AppErrorClass::changesLostEntry(),
        e(15, L::Notify, QStringLiteral("Duplicate Key Error"),
          QStringLiteral("Adding this record creates a duplicate entry for the key: %Message") + S),
        e(35, L::User, QStringLiteral("Auto Increment Error"),
          QStringLiteral("Attempts to automatically number this record have failed.|File: %File|Key: %Key|Error: "
                         "%ErrorText.|Try Again?")
              + S),
        e(21, L::Notify, QStringLiteral("File Load Error") + S,
          QStringLiteral("%File File Load Error.  Error: %ErrorText.")),
        e(39, L::User, QStringLiteral("Beginning of File Error") + S,
          QStringLiteral("The beginning of the file %File was encountered. Do you want to start again from the end of "
                         "the file?")),
        e(40, L::User, QStringLiteral("End of File Error") + S,
          QStringLiteral("The end of the file %File was encountered. Do you want to start again from the beginning?")),
        e(6, L::Notify, QStringLiteral("File Access Error"),
          QStringLiteral("File %File could not be closed.  Error: %ErrorText.") + S),
        e(26, L::Fatal, QStringLiteral("File Access Error"),
          QStringLiteral("File %File could not be opened.  Error: %ErrorText.") + S),
        e(28, L::Notify, QStringLiteral("Record was not updated"),
          QStringLiteral("An error (%ErrorText) was experienced when making changes to the %File file.") + S),
        e(13, L::Notify, QStringLiteral("Record was not deleted"),
          QStringLiteral("An error (%ErrorText) was experienced when deleting a record from the %File file.") + S),
        e(11, L::User, QStringLiteral("Confirm Delete"),
          QStringLiteral("Are you sure you want to delete the highlighted record?")),
        e(38, L::User, QStringLiteral("Save Record"),
          QStringLiteral("Do you want to save the changes to this record?")),
        e(24, L::Notify, QStringLiteral("Transaction cancelled"),
          QStringLiteral("Error: (%ErrorText) attempting to frame the transaction on %File.") + S),
        e(1, L::Notify, QStringLiteral("Record Retrieval Error"),
          QStringLiteral(
              "Error: (%ErrorText) attempting to access a record from the %File file.  Returning to previous "
              "window.")
              + S),
        e(43, L::Notify, QStringLiteral("View Open Error"),
          QStringLiteral("Error: (%ErrorText) attempting to open the current VIEW. Filter and Range Limits ignored.")
              + S),
        e(3, L::User, QStringLiteral("Record Added"),
          QStringLiteral("This record has been added to the file. Do you want to add another record?")),
        e(31, L::Notify, QStringLiteral("Record not read"),
          QStringLiteral("A record held by another station was encountered reading from the %File file.") + S),
        e(5, L::Notify, QStringLiteral("Add New Record?"),
          QStringLiteral("Record match not found, do you wish to add a new one?")),
        e(17, L::Notify, QStringLiteral("Value Error"),
          QStringLiteral("The value of %Field must be in the list : %Message.")),
        e(25, L::Notify, QStringLiteral("No Records"), QStringLiteral("There are no records available to process.")),
        e(2, L::Notify, QStringLiteral("Access Denied"),
          QStringLiteral("Could not get write access to %File so trying read-only.") + S),
        e(42, L::Program, QStringLiteral("File Usage Error"),
          QStringLiteral("Attempt to use file (%File) before it was opened") + S),
        e(44, L::Notify, QStringLiteral("Unsupported QBE Column"),
          QStringLiteral("The saved QBE column, %Field is not supported. It will be dropped from the query.") + S),
        e(45, L::Notify, QStringLiteral("SMTP Error"),
          QStringLiteral("The following SMTP Error occurred: %Message ") + S),
        e(46, L::Notify, QStringLiteral("NNTP Error"), QStringLiteral("%Message ") + S),
        e(47, L::Notify, QStringLiteral("Winsock Error"), QStringLiteral("%Message ") + S),
        e(49, L::Fatal, QStringLiteral("WMF Parser Error"),
          QStringLiteral("The File %File is not a valid WMF file.") + S),
        e(22, L::Fatal, QStringLiteral("WMF Parser Error"),
          QStringLiteral("Get next record from file %File failed.") + S),
        e(51, L::Fatal, QStringLiteral("WMF Parser Error"),
          QStringLiteral("Cannot find %Field id. Parsing %File.") + S),
        e(50, L::Fatal, QStringLiteral("WMF Parser Error"),
          QStringLiteral("Invalid %Field control found. Parsing %File.") + S),
        e(48, L::Fatal, QStringLiteral("WMF Parser Error"),
          QStringLiteral("Adding record to queue failed. Parsing %File.") + S),
        e(52, L::Notify, QStringLiteral("Report Writer Error"),
          QStringLiteral("Poorly Formed Comment String \"%Message\" at Position %Field.") + S),
        e(53, L::Notify, QStringLiteral("Report Writer Error"), QStringLiteral("Unknown Property %Message.") + S),
        e(9, L::Notify, QStringLiteral("Record Retrieval Error"),
          QStringLiteral(
              "This record was changed or deleted by another station.|Error: (%ErrorText) attempting to access "
              "a record from the %File file.")
              + S),
    };
}

// Hands the complete table to GlobalErrors() in one AddErrors call. The support address is taken
// when the table is built here, so the installed texts reflect the hook as it stood at this call.
void InstallProgramErrorTexts()
{
    GlobalErrors().AddErrors(ProgramErrorTexts());
}

} // namespace zarn
