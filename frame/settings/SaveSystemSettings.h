#pragma once

#include <optional>

#include <QString>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/System.h"
#include "frame/settings/SystemSettings.h"
#include "platform/Status.h"

namespace zarn {

class UtilityClass;

// Everything the settings form saves at once.
struct SystemSettingsChanges {
    // Insert: the practice's settings record is new; Change: `before` is the
    // stored one.
    Request request = Request::Change;
    System before;
    System record;
    // The open data file's history entry as read, and as edited; nothing when
    // the file has no entry (or the user removed it).
    std::optional<FileHistory> historyBefore;
    FileHistory history;
    SystemSettings settings;
    // The program folder the default folders of the settings lie under.
    QString applicationFolder;
    // A new backup SMTP password (empty: none); nothing keeps the stored one.
    std::optional<QString> smtpPassword;
    // The history entry names another calendar server: the data file's links
    // to the old one's items are cleared in the same transaction.
    bool clearStoreLinks = false;
};

// Writes the settings record, the history entry, the settings of "zarn.ini"
// and the backup SMTP password (into the secrets file), or none of them: the
// record is written inside a transaction that is committed last, and the
// stores written before a failure are put back as they were. On success
// `changes.record` and `changes.history` are as stored.
Status SaveSystemSettings(ThreadContext& ctx, const UtilityClass& utility, SystemSettingsChanges& changes);

// The key of the backup SMTP password in the secrets file.
QString backupSmtpPasswordKey();

} // namespace zarn
