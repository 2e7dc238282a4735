/*
 * Keeps a data file's store account. StoreAccount copies the server addresses to and from the
 * file's history entry, while the two passwords go to the "Store" section of the private secrets
 * file under keys built from the data file's path. openStoreControl creates the automation control
 * and hands it both accounts with their passwords and the mirror folder; the context overload
 * first looks up the history entry by file name. clearStoreLinks runs its statements inside one
 * write transaction and commits only when every statement succeeded.
 */
#include "framework/net/StoreAccount.h"

#include <QUrl>

#include "dictionary/Connection.h"
#include "dictionary/FileManager.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/TableLastChanged.h"
#include "dictionary/tables/Tasks.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"

namespace zarn {

namespace {

const QString kSection = QStringLiteral("Store");

IniFile secrets()
{
    paths::ensureFolder(paths::configFolder());
    IniFile file(paths::secretsFile());
    file.setPrivate(true);
    return file;
}

// The data file's path as a key the secrets file can hold whatever it contains.
QString keyOf(const QString& kind, const QString& dataFile)
{
    // Percent-encoding leaves only letters, digits and "-._~" unchanged, so "/home/a b.zdb" under
    // "DAV:" becomes "DAV:%2Fhome%2Fa%20b.zdb". The prefix keeps a file's two passwords apart.
    return kind + QString::fromLatin1(QUrl::toPercentEncoding(dataFile));
}

bool store(const QString& key, const QString& password)
{
    IniFile file = secrets();
    // An empty password removes the key, and it succeeds when the key was already absent.
    if (password.isEmpty())
        return !file.value(kSection, key).has_value() || file.remove(kSection, key);
    return file.setValue(kSection, key, password);
}

} // namespace

StoreAccount StoreAccount::of(const FileHistory& e)
{
    // This is aggregate initialisation, so the values must follow StoreAccount's member order.
    return {e.DAVADDRESS, e.DAVUSER, e.IMAPSERVER, e.IMAPPORT, e.IMAPUSER, e.SMTPSERVER, e.SMTPPORT};
}

void StoreAccount::applyTo(FileHistory& e) const
{
    // Text fields are trimmed on the way back into the entry; the ports are copied as they are.
    e.DAVADDRESS = davAddress.trimmed();
    e.DAVUSER = davUser.trimmed();
    e.IMAPSERVER = imapServer.trimmed();
    e.IMAPPORT = imapPort;
    e.IMAPUSER = imapUser.trimmed();
    e.SMTPSERVER = smtpServer.trimmed();
    e.SMTPPORT = smtpPort;
}

bool StoreAccount::otherCalendar(const StoreAccount& before) const
{
    // Compared trimmed, so a change in spaces alone does not count as another calendar; the mail
    // fields play no part.
    return davAddress.trimmed() != before.davAddress.trimmed() || davUser.trimmed() != before.davUser.trimmed();
}

QString storeDavPassword(const QString& dataFile)
{
    return secrets().value(kSection, keyOf(QStringLiteral("DAV:"), dataFile), QString());
}

bool setStoreDavPassword(const QString& dataFile, const QString& password)
{
    return store(keyOf(QStringLiteral("DAV:"), dataFile), password);
}

QString storeMailPassword(const QString& dataFile)
{
    return secrets().value(kSection, keyOf(QStringLiteral("Mail:"), dataFile), QString());
}

bool setStoreMailPassword(const QString& dataFile, const QString& password)
{
    return store(keyOf(QStringLiteral("Mail:"), dataFile), password);
}

QString storeMirrorFolder()
{
    return paths::dataFolder() + QStringLiteral("Store");
}

std::unique_ptr<automation::Object> openStoreControl(const FileHistory& entry, QString* why)
{
    using automation::Value;
    std::unique_ptr<automation::Object> c = automation::Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), why);
    // When creation fails, why has already been filled by create and no account call is made.
    if (!c)
        return c;
    const StoreAccount a = StoreAccount::of(entry);
    // The passwords are read from the secrets file at this moment, keyed by the entry's FILENAME,
    // so an empty text is passed when none is stored.
    c->call(QStringLiteral("SetDavAccount"), {Value(a.davAddress), Value(a.davUser),
                                              Value(storeDavPassword(entry.FILENAME)), Value(storeMirrorFolder())});
    c->call(QStringLiteral("SetMailAccount"),
            {Value(a.imapServer), Value::longValue(a.imapPort), Value(a.imapUser),
             Value(storeMailPassword(entry.FILENAME)), Value(a.smtpServer), Value::longValue(a.smtpPort)});
    return c;
}

std::unique_ptr<automation::Object> openStoreControl(ThreadContext& ctx, QString* why)
{
    FileHistory entry;
    entry.FILENAME = ctx.dataFile();
    std::optional<FileHistory> found;
    // A failing lookup returns null with the status message as the reason. A lookup that finds
    // nothing is not a failure: the entry then holds only FILENAME, and the control gets empty
    // account values.
    if (Status s = ctx.file<FileHistory>().fetch(found, FileHistory::FileNameKey, {entry.FILENAME}); !s) {
        if (why)
            *why = s.message;
        return nullptr;
    }
    if (found)
        entry = *found;
    return openStoreControl(entry, why);
}

Status clearStoreLinks(ThreadContext& ctx)
{
    WriteTransaction tx(ctx);
    // No statement runs unless the write transaction could begin.
    if (!tx)
        return tx.status();
    Connection* c = ctx.connection(nullptr);
    // The first failing statement ends the clearing at once with an IoError status carrying the
    // connection's error text, and commit is never reached.
    auto run = [&](const QByteArray& sql) -> Status {
        if (c->exec(sql) != SQLITE_OK)
            return Status::fail(Status::Code::IoError, QStringLiteral("Configure File"),
                                QStringLiteral("The links to the old server could not be cleared: %1")
                                    .arg(c->lastErrorText()));
        return Status::ok();
    };
    // Cleared in place: no record counts as changed by it.
    for (const TableDef* t : {&Appointment::table(), &Contact::table(), &Tasks::table(), &Matter::table()})
        if (Status s =
                run("UPDATE " + sql::quoted(t->stored()) + " SET \"OutlookEntryId\"='' WHERE \"OutlookEntryId\"<>''");
            !s)
            return s;
    // Every deletion record goes, whatever table it belongs to.
    if (Status s = run("DELETE FROM " + sql::quoted(DeletedOutlookItem::table().stored())); !s)
        return s;
    // Only the four sync stamps are removed; rows with any other TABLEID stay.
    if (Status s = run("DELETE FROM " + sql::quoted(TableLastChanged::table().stored())
                       + " WHERE \"TABLEID\" IN ('Appointment Sync','Contact Sync','Task Sync','Matter Sync')");
        !s)
        return s;
    // The outcome of the commit is the outcome of the whole clearing.
    return tx.commit();
}

} // namespace zarn
