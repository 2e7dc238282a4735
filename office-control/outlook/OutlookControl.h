#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QStringList>

#include "office-control/Control.h"
#include "office-control/outlook/AppointmentMembers.h"
#include "office-control/outlook/DavStore.h"
#include "office-control/outlook/Email.h"
#include "office-control/outlook/EmailProperties.h"
#include "office-control/outlook/ItemProperties.h"
#include "office-control/outlook/MailStore.h"

class QTemporaryDir;

// The store control ("ZarnOffice50.ZarnOutlook"): the practice's calendar and
// contacts server and its mailbox, reached with the members of the mail and
// calendar program it stands in for. One connection per store, one list and
// one current item per kind, and the last error a member trapped. The host
// hands it the account first (SetDavAccount, SetMailAccount).

namespace zarn::office::outlook {

// The control's members, for the class table.
std::vector<Member> outlookMembers();

class OutlookControl final : public Control {
public:
    explicit OutlookControl(const ClassEntry& entry);
    ~OutlookControl() override;

protected:
    Answer run(const Member& member, const Args& args) override;
    const char* caption() const override { return "Calendar and Mailbox"; }

private:
    struct Walk {
        QStringList ids;
        qsizetype next = 0;
        bool removed = false;               // tombstones of the calendar store
        QString mailbox;                    // e-mail: the mailbox walked
        QHash<QString, QByteArray> headers; // e-mail: what the listing fetched
        QHash<QString, EmailFacts> facts;   // e-mail: internal dates and sizes
        // E-mail listed by InitEmails: headers are fetched a batch at a time
        // as the walk reaches them; received times outside [from, before) are passed over.
        bool lazy = false;
        bool metPeriod = false; // a message in [from, before) was reached
        std::vector<quint32> uids;
        qint64 from = 0, before = 0;
        // The newest messages come by number, without a search; the older
        // ones, UIDs above searchAbove and below searchBelow, are searched for
        // when the walk or the count needs them (searchBelow 0: nothing left).
        // A failed search is kept and told again, never taken for the end.
        quint32 searchAbove = 0, searchBelow = 0, validity = 0;
        std::optional<QDate> searchSince, searchBefore;
        std::optional<Failure> searchFailed;
    };

    Answer dispatch(std::string_view name, const Args& args);
    Answer trapped(std::string_view name, const Args& args, const Failure& f);
    std::optional<Kind> kindOf(const QString& word, const char* caption);
    Item& current(Kind kind);
    // The current e-mail with its whole message (a walk holds only headers).
    Item& wholeEmail();
    // The current e-mail parsed, whole or as far as the walk fetched it.
    const Email& parsedEmail(bool whole);
    void needStore(Kind kind);

    bool startStores();
    bool initItems(const QString& word, const QString& condition);
    bool initEmails(const QString& word, const QString& from, const QString& before, const QString& aboveId);
    bool lazyEmail(Walk& w, qsizetype index);
    // Adds the older messages a listing by InitEmails left to search for.
    void searchOlder(Walk& w);
    bool walk(Kind kind, bool first);
    bool getItem(Kind kind, const QString& id);
    // Reads again the items GetItem took from the mirror that are still current.
    void readUnread();
    bool saveToFile(Kind kind, const QString& path);
    bool openItem(Kind kind);
    bool newEmail(const Args& args);
    bool saveAttachment(int number, const QString& path);
    QString attachmentName(int number);
    QString mirroredRule(const QString& href);
    QString getProperty(Kind kind, const QString& name);
    // A property of the kind read from `item` rather than the current item.
    QString propertyOf(Kind kind, std::shared_ptr<Item> item, const QString& name);
    // What the store tells of an item its last list could not read (UnreadableItem).
    QString unreadableItem(Kind kind, int number, const QString& property);
    // The value of the current item's property that a save now writes over (ReplacedValue).
    QString replacedValue(Kind kind, const QString& name);
    bool setProperty(Kind kind, const QString& name, const QString& value);

    DavAccount m_dav;
    MailAccount m_mail;
    DavStore m_store;
    MailStore m_mailbox;
    bool m_mailStarted = false; // StartOutlook connected the mailbox
    QHash<int, Walk> m_walks;
    QHash<int, std::shared_ptr<Item>> m_current;
    // Items GetItem took from the mirror, not read from the server since.
    QHash<int, std::shared_ptr<Item>> m_unread;
    std::unique_ptr<QTemporaryDir> m_openFolder;
    std::unique_ptr<AppointmentMembers> m_appointments;
    std::unique_ptr<ItemProperties> m_properties; // contacts, tasks and notes
    bool m_emailHeaderOnly = false;
    EmailFacts m_emailFacts;
    std::shared_ptr<Item> m_parsedFor; // the e-mail m_parsed was made of
    bool m_parsedWhole = false;
    std::unique_ptr<Email> m_parsed;
    // The list's fields of the e-mail m_listedFor, read from its headers
    // without GMime where they are plain.
    std::shared_ptr<Item> m_listedFor;
    std::optional<ListedHeaders> m_listed;
    // Files AddEmailAttachment named for the next NewEmail, each whole.
    QStringList m_nextAttachments;
    int32_t m_lastErrorNumber = 0;
    std::string m_lastErrorDescription;
};

} // namespace zarn::office::outlook
