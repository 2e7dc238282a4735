#pragma once

#include <memory>

#include <QString>

#include "dictionary/tables/FileHistory.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;
namespace automation {
class Object;
}

// The account of one data file that stands in for the mail and calendar
// program: a CalDAV/CardDAV server and an IMAP mailbox whose SMTP server takes
// the same user and password. The addresses live in the file's history entry;
// the two passwords in the secrets file under the data file's path, never
// logged or shown.
struct StoreAccount {
    QString davAddress;
    QString davUser;
    QString imapServer;
    int32_t imapPort = 0;
    QString imapUser;
    QString smtpServer;
    int32_t smtpPort = 0;

    static StoreAccount of(const FileHistory& entry);
    void applyTo(FileHistory& entry) const;
    // The calendar server or its user differs: the items it holds are others.
    bool otherCalendar(const StoreAccount& before) const;
};

QString storeDavPassword(const QString& dataFile);
bool setStoreDavPassword(const QString& dataFile, const QString& password);
QString storeMailPassword(const QString& dataFile);
bool setStoreMailPassword(const QString& dataFile, const QString& password);

// The folder of the account's mirror, under the program's data folder.
QString storeMirrorFolder();

// The store control for the data file, with its account and passwords handed
// over; null with the reason when the library or control cannot be made.
std::unique_ptr<automation::Object> openStoreControl(const FileHistory& entry, QString* why);
// The same for the context's data file, by its history entry (an entry-less
// file has no account: the control then refuses to start).
std::unique_ptr<automation::Object> openStoreControl(ThreadContext& ctx, QString* why);

// Clears what ties the data file's records to the items of a calendar server:
// the entry ids of appointments, contacts, tasks and matters, the "... Sync"
// stamps and the deletion records, in one transaction.
Status clearStoreLinks(ThreadContext& ctx);

} // namespace zarn
