#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/Status.h"

namespace zarn {

// What the template editor knows without a window: how the catalogue's fields
// are grouped and filtered, the token text each insertion types, the pictures
// the picture builder makes and the naming of a new template.

// The group a field is listed under, from the part of its name before the
// first "-" ("M-Mat" is in "Matter Fields"); "Other Fields" otherwise.
QString fieldGroup(const QString& fieldName);

// The categories of the editor's drop list, in their order.
const QStringList& fieldCategories();
// Whether the category lists the field ("All" lists every one).
bool categoryShows(const QString& category, const QString& fieldName);

// The insertions of the editor's buttons and row menu.
enum class TokenKind { Insert, RemoveIfEmpty, RemoveIfNotEmpty, ParagraphIfEmpty, ParagraphIfNotEmpty };
// "<i:NAME>", "<e:NAME>"... for the field's name without trailing blanks;
// a picture (in token form) goes after an insert's name. Empty for a blank
// name, or for an insert whose picture was given and is blank.
QString fieldToken(TokenKind kind, const QString& fieldName, const QString* picture = nullptr);

// The "Insert Address" popup, "|" between its seven layouts.
QString addressPopupText();
// The lines of layout 1 to 7, each ended by a carriage return (a new
// paragraph at the cursor); empty for any other number.
QString addressBlock(int layout);

// The row menu in insertion mode, followed by the generator's multi popup.
QString insertionRowMenu(const QString& multiPopup);

// The picture builder's choices, with its initial values.
struct PictureChoices {
    QString type = QStringLiteral("Date"); // "Date", "Time", "Number"
    QString dateFormat = QStringLiteral("mm/dd/yy");
    QString dateSeparator = QStringLiteral("Standard");
    QString dateLeading = QStringLiteral("Blank");
    bool dateBlankWhenZero = false;
    QString timeFormat = QStringLiteral("hh:mm");
    QString timeSeparator = QStringLiteral("Standard");
    QString timeLeading = QStringLiteral("Blank");
    bool timeBlankWhenZero = false;
    int numberSize = 20;
    int numberPlaces = 0;
    QString numberCurrency = QStringLiteral("None"); // "None", "Leading", "Trailing"
    QString numberCurrencySymbol;                    // blank: "$" once a currency is placed
    QString numberNegativeSign = QStringLiteral("Leading");
    QString numberDecimal = QStringLiteral("Period");
    QString numberLeading = QStringLiteral("Clip");
    QString numberGrouping = QStringLiteral("Comma");
    bool numberBlankWhenZero = false;
};

const QStringList& dateFormats();      // positions 1 to 18
const QStringList& timeFormats();      // positions 1 to 8
const QStringList& separatorChoices(); // "Standard", "Period", "Dash", "Space", "Comma"
const QStringList& leadingChoices();   // "Zero", "Blank", "Asterisk"

// The picture the choices make ("d1", "t4_", "n$(12.2)"), without "@". A
// number picture with a currency and a blank symbol sets the symbol to "$".
QString buildPicture(PictureChoices& choices);
// The picture as the third and fourth parts of a token: "d06.B" -> "d:06.B".
QString tokenFormOf(const QString& picture);
// The example the builder shows: today, the time now or -123456.789.
QString pictureExample(const QString& picture);

// The file name of a new template: the typed name, with ".dot" added unless
// it already ends in ".dot" in any letter case.
QString newTemplateFileName(const QString& typed);
// Makes the new template in the folder: refuses an existing name, copies the
// base template when one is given. Answers the full path, or a failed status
// with the message to show ("New Template").
Status createTemplateFile(const QString& folder, const QString& typedName, const QString& baseTemplate,
                          QString& created);

// The lock an office keeps beside a document it edits: ".~lock.NAME#" in the
// document's folder, naming the office's user, computer and profile.
struct OfficeLock {
    QString document; // the document it locks
    QString file;     // the lock file's path
    QString user;     // the holder's user name on its computer
    QString host;     // the holder's computer
    QString profile;  // the holder's office profile (an address)
    QByteArray bytes; // the lock as read: only this lock is ever removed
    bool thisHost = false;
    // The holder is known to have ended: an editor's office on this computer
    // whose process is not running any more.
    bool gone = false;
};
// The lock file's name beside a document: ".~lock.Letter.dot#".
QString officeLockName(const QString& document);
// The document's lock, or nullopt when it has none.
std::optional<OfficeLock> officeLockOf(const QString& document);
// Removes the lock when it is still the one read (same bytes) and its holder
// is still gone; false with the reason otherwise.
bool removeStaleLock(const OfficeLock& lock, QString* why);

// What an editor holds of its template once it opened or saved it: the
// template's bytes as they were then, and the lock its office keeps.
struct TemplateHold {
    QByteArray digest;              // SHA-256 of the template's bytes; empty: not there
    std::optional<OfficeLock> lock; // the office's lock as read
};
// The template and its lock as they are now.
TemplateHold holdOf(const QString& document);

// Where a template stands after a failed save, before the next one.
enum class Retake {
    Held,          // its lock is the editor's office's and the template as held
    OpenElsewhere, // another office holds its lock
    Changed,       // the template was written since it was held
    Failed,        // its lock could not be made again (as a failed save: the folder)
};
// A failed save may have let the office drop its lock, so another editor may
// have opened or saved the template since. Makes the lock again when none is
// there (the office's own bytes, made only where no file has its name),
// then compares the template with what was held; `why` says what stopped it.
// A template changed meanwhile keeps no lock of the editor's.
Retake retakeTemplate(const QString& document, const TemplateHold& held, QString* why);
// Removes the document's lock when it is still `own`'s (the same user,
// computer and office profile): an ended editor's lock, or one made again.
void removeOwnLock(const OfficeLock& own);

// The switches of an editor run: "file=" and "create=true".
struct EditorStart {
    QString file;
    bool create = false;
};
EditorStart editorStartOf(const QStringList& arguments);
// The editor run's arguments (the program itself not included).
QStringList editorArguments(const QString& templateFile, bool create, const QString& databaseFolder);

} // namespace zarn
