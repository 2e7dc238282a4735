#pragma once

#include <cstdint>
#include <optional>

#include <QSet>
#include <QString>
#include <QStringList>

#include "dictionary/tables/Documents.h"

namespace zarn {

// One e-mail of the "Manage Emails" list. The header fields come with the
// listing; the body and the attachments are read when the row is first
// shown or acted on (bodyRead).
struct EmailRow {
    int32_t recordId = 0;
    QString subject;
    QString body;
    QString addressTo;
    QString addressFrom; // the sender's display name (or address when it has none)
    QString addressCc;
    int32_t receivedDate = 0; // day number
    int32_t receivedTime = 0; // hundredths since midnight plus one
    QString entryId;
    QStringList attachments; // names: attachment n of the control is attachments[n - 1]
    int32_t attachmentCount = 0;
    bool bodyRead = false;
};

// An attachment of the current e-mail: its name and its number (from 1) as
// the store control numbers them.
struct EmailAttachment {
    QString name;
    int32_t number = 0;
};

// The "Show What?" choices and the folder choices.
enum class EmailPeriodChoice : uint8_t { Today = 1, Last7 = 2, Last30 = 3, Last90 = 4, DateRange = 5 };
enum class EmailFolderChoice : uint8_t { InboxAll = 0, InboxAttachments = 1, SentAll = 2, SentAttachments = 3 };

// The received days a load lists: from `from` up to, not including, `before`
// (0: open).
struct EmailPeriod {
    int32_t from = 0;
    int32_t before = 0;
};
EmailPeriod emailPeriod(EmailPeriodChoice choice, int32_t today, int32_t start, int32_t end);
// The start and end dates the period choices 1 to 4 show; nothing for "Date Range".
std::optional<std::pair<int32_t, int32_t>> shownDates(EmailPeriodChoice choice, int32_t today);
// The control's received date ("dd/MM/yyyy") and time ("HH:mm:ss") as the
// list keeps them; 0 for a text that is not one. Read for every e-mail a load lists.
int32_t receivedDateOf(const QString& text);
int32_t receivedTimeOf(const QString& text);
bool sentFolder(EmailFolderChoice choice);
bool attachmentsOnly(EmailFolderChoice choice);

// The subject with its leading blanks and "RE:"/"FW:" prefixes (any case,
// repeated, with blanks between) removed: what the list sorts and groups by.
QString subjectSortKey(const QString& subject);
// Lines a message takes in the list: 3, or its attachments when 4 or more.
int emailLines(int attachmentCount);
// The attachments of an e-mail, numbered from 1 in the control's order; each
// name is kept whole, whatever it holds.
std::vector<EmailAttachment> parseAttachments(const QStringList& names);

// A file name taken from an outside text (a subject, an attachment's name):
// its base name only, without "/", "\", NUL, control characters and ":",
// no "..", no leading dots, and at most 120 characters (the extension kept).
// `fallback` when nothing is left.
QString safeFileName(const QString& name, const QString& fallback);
// The file names one save has proposed or written, compared without case
// (a folder of a network share ignores it too).
using FileNamesTaken = QSet<QString>;
// `name` when no file of the save takes it yet, else the name with " (2)",
// " (3)" ... before its extension; the answer is then taken.
QString distinctFileName(const QString& name, FileNamesTaken& taken);
// Marks a file name as taken by the save.
void takeFileName(const QString& name, FileNamesTaken& taken);
// The path with ".<extension>" appended when it does not already end so
// (compared in capitals); unchanged for a blank extension.
QString withExtension(const QString& path, const QString& extension);
// A received file that could run when opened: a script, program, desktop
// entry or archive of code by its extension, or a file with an exec bit.
bool executableFile(const QString& path);

// What the register stores for a saved file: "<Documents>/rest" when the path
// lies under the documents folder (compared in capitals); nothing when it
// lies elsewhere (the caller asks whether to store the full path).
std::optional<QString> documentsRelativeName(const QString& path, const QString& documentsFolder);

// The register record of a filed e-mail (class 4 for a saved file, 5 for a
// link) on top of a primed record: matter, name, class, type 0, draft status,
// author (the sender's name, 50 characters), the received moment and the
// subject as description.
void fillEmailDocument(Documents& d, const EmailRow& e, int32_t jobCode, const QString& name, uint8_t documentClass,
                       uint8_t draftStatus);

} // namespace zarn
