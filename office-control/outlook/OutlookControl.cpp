#include "office-control/outlook/OutlookControl.h"

#include <ctime>
#include <limits>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include "office-control/HostFiles.h"
#include "office-control/outlook/Email.h"
#include "office-control/outlook/PropertyValues.h"
#include "office-control/outlook/Recurrence.h"
#include "office-control/outlook/Smtp.h"
#include "platform/AddressList.h"

namespace zarn::office::outlook {

namespace {

constexpr int32_t kBase = 0x60030000;
// InitEmails: the mailbox was renumbered (UIDVALIDITY) since the entry id given.
constexpr int32_t kErrorRenumbered = 410;
// E-mails listed from the mailbox's newest by number, before any search.
constexpr int kNewestFirst = 50;

struct KindRow {
    const char* word;
    Kind kind;
};

const KindRow kKinds[] = {{"Appointment", Kind::Appointment},
                          {"Contact", Kind::Contact},
                          {"Note", Kind::Note},
                          {"Task", Kind::Task},
                          {"Email", Kind::Email}};

// The words InitItems takes besides the five kinds: which list they fill and
// whether it holds removed items.
struct ListRow {
    const char* word;
    Kind kind;
    bool removed;
    bool sent;
};

const ListRow kLists[] = {{"Appointment", Kind::Appointment, false, false},
                          {"Contact", Kind::Contact, false, false},
                          {"Note", Kind::Note, false, false},
                          {"Task", Kind::Task, false, false},
                          {"Email", Kind::Email, false, false},
                          {"Sent Items", Kind::Email, false, true},
                          {"Deleted Appointment", Kind::Appointment, true, false},
                          {"Deleted Contact", Kind::Contact, true, false},
                          {"Deleted Note", Kind::Note, true, false},
                          {"Deleted Task", Kind::Task, true, false},
                          {"Deleted Email", Kind::Email, true, false}};

// The caption of a member's messages about a kind word it does not know.
const char* captionOf(std::string_view member)
{
    static const std::pair<const char*, const char*> captions[] = {{"OpenItem", "Open Item"},
                                                                   {"InitItems", "Init Items"},
                                                                   {"CreateItem", "Create Item"},
                                                                   {"DeleteItem", "Delete Item"},
                                                                   {"GetItem", "Get Item"},
                                                                   {"SaveItem", "Save Item"},
                                                                   {"SaveItemToFile", "Save Item to File"},
                                                                   {"GetItemCount", "Get Item Count"},
                                                                   {"GetFirstItem", "Get First Item"},
                                                                   {"GetNextItem", "Get Next Item"}};
    for (const auto& [name, caption] : captions)
        if (member == name)
            return caption;
    return "";
}

// A condition is empty (every item) or the moment after which an item counts
// as changed, written yyyy-mm-ddThh:mm:ss (local time unless a zone is given).
std::optional<qint64> conditionTime(const QString& condition)
{
    const QString c = condition.trimmed();
    if (c.isEmpty())
        return std::nullopt;
    QDateTime t = QDateTime::fromString(c, Qt::ISODate);
    if (!t.isValid())
        throw Failure{
            kErrorBadValue,
            QStringLiteral("The condition \"%1\" is not a date and time (yyyy-mm-ddThh:mm:ss).").arg(c).toStdString()};
    return t.toMSecsSinceEpoch();
}

// File names for the private copies that OpenItem hands to the desktop.
QString extensionOf(Kind kind)
{
    switch (kind) {
    case Kind::Contact: return QStringLiteral(".vcf");
    case Kind::Email: return QStringLiteral(".eml");
    default: return QStringLiteral(".ics");
    }
}

// Property names of each kind by their iCalendar or vCard property; the
// kinds' own members fill these tables out.
struct PropertyRow {
    const char* name;
    const char* stored;
};

const PropertyRow kAppointmentProps[] = {{"Subject", "SUMMARY"}, {"Body", "DESCRIPTION"}, {"Location", "LOCATION"}};
const PropertyRow kTaskProps[] = {{"Subject", "SUMMARY"}, {"Body", "DESCRIPTION"}};
const PropertyRow kNoteProps[] = {{"Subject", "SUMMARY"}, {"Body", "DESCRIPTION"}};
const PropertyRow kContactProps[] = {{"FullName", "FN"},    {"Body", "NOTE"},           {"CompanyName", "ORG"},
                                     {"JobTitle", "TITLE"}, {"Email1Address", "EMAIL"}, {"Nickname", "NICKNAME"},
                                     {"WebPage", "URL"}};

template <size_t N>
const char* storedName(const PropertyRow (&rows)[N], const QString& name)
{
    for (const PropertyRow& r : rows)
        if (name == QLatin1String(r.name))
            return r.stored;
    return nullptr;
}

const char* storedName(Kind kind, const QString& name)
{
    switch (kind) {
    case Kind::Appointment: return storedName(kAppointmentProps, name);
    case Kind::Task: return storedName(kTaskProps, name);
    case Kind::Note: return storedName(kNoteProps, name);
    case Kind::Contact: return storedName(kContactProps, name);
    case Kind::Email: return nullptr;
    }
    return nullptr;
}

Answer boolean(bool on)
{
    return Answer::boolean(on);
}

// Whether the member needs the current item as the server has it now. The
// others work on the mirror's copy of an item GetItem took from there: its
// id and folder are known, property writes are recorded and made again on a
// newer copy when the save meets one, and saves and deletions are
// conditional on the copy's version. An appointment is read before it is
// saved or deleted, as its series is checked on the copy.
bool readsItem(std::string_view name, const Args& args)
{
    static const char* const blind[] = {"GetItem",         "CreateItem",         "InitItems",
                                        "InitEmails",      "GetFirstItem",       "GetNextItem",
                                        "GetItemCount",    "SetContactProperty", "SetTaskProperty",
                                        "SetNoteProperty", "GetLastErrorNumber", "GetLastErrorDescription",
                                        "NewEmail",        "ChangedSince",       "AddEmailAttachment",
                                        "GetMirroredRule", "ReserveItem",        "ReservedItem",
                                        "ItemStamp",       "SetItemStamp",       "UnreadableItem",
                                        "ItemsTaken",      "RemovalKept"};
    for (const char* b : blind)
        if (name == b)
            return false;
    if (name == "SaveItem" || name == "DeleteItem")
        return !args.empty() && args[0].text == "Appointment";
    if (name.rfind("Get", 0) == 0 && name.find("Property") != std::string::npos && !args.empty()) {
        const std::string& property = args[0].text;
        return property != "EntryID" && property != "Folder" && property != "Parent";
    }
    return true;
}

} // namespace

std::vector<Member> outlookMembers()
{
    const auto S = Type::String, B = Type::Boolean, I = Type::Integer, L = Type::Long;
    const auto silent = OnError::Silent;
    auto p = [](const char* name, Type t) { return Param{name, t}; };
    const Param kind = p("EntryType", S);
    return {
        {"StartOutlook", kBase + 1, B, {}, silent},
        {"StopOutlook", kBase + 2, B, {Param{"Force", B, true, 0, ""}}, silent},
        {"NewEmail",
         kBase + 3,
         B,
         {p("Template", S), p("ToAddress", S), p("CCAddress", S), p("BCCAddress", S), p("Subject", S), p("Content", S),
          p("UseHTML", B), p("AutoSend", B), p("Attachment", S)},
         silent},
        {"OpenItem", kBase + 4, B, {kind}, silent},
        {"InitItems", kBase + 5, B, {kind, p("Condition", S)}, silent},
        // A new item; with an EntryId (one CreateItem gave before), at that address.
        {"CreateItem", kBase + 6, B, {kind, Param{"EntryId", S, true, 0, ""}}, silent},
        {"DeleteItem", kBase + 7, B, {kind}, silent},
        {"GetItem", kBase + 8, B, {kind, p("EntryId", S)}, silent},
        {"GetAppointmentInstance", kBase + 9, B, {p("EntryDate", S)}, silent},
        {"SaveItem", kBase + 10, B, {kind}, silent},
        {"SaveItemToFile", kBase + 11, B, {kind, p("FileName", S)}, silent},
        {"SaveEmailAttachment", kBase + 12, B, {p("AttachmentNo", I), p("FileName", S)}, silent},
        {"GetItemCount", kBase + 13, L, {kind}, silent},
        {"GetFirstItem", kBase + 14, B, {kind}, silent},
        {"GetNextItem", kBase + 15, B, {kind}, silent},
        {"GetAppointmentProperty", kBase + 16, S, {p("AppProp", S)}, silent},
        {"SetAppointmentProperty", kBase + 17, B, {p("AppProp", S), p("PropertyValue", S)}, silent},
        {"GetRecurrencePattern", kBase + 18, B, {}, silent},
        {"ClearRecurrencePattern", kBase + 19, B, {}, silent},
        {"GetRecurrenceProperty", kBase + 20, S, {p("RecurProp", S)}, silent},
        {"SetRecurrenceProperty", kBase + 21, S, {p("RecurProp", S), p("PropertyValue", S)}, silent},
        {"GetExceptionProperty", kBase + 22, S, {p("Instance", I), p("ExceptProp", S)}, silent},
        {"GetContactProperty", kBase + 23, S, {p("ContactProp", S)}, silent},
        {"SetContactProperty", kBase + 24, B, {p("ContactProp", S), p("PropertyValue", S)}, silent},
        {"GetTaskProperty", kBase + 25, S, {p("TaskProp", S)}, silent},
        {"SetTaskProperty", kBase + 26, B, {p("TaskProperty", S), p("PropertyValue", S)}, silent},
        {"GetEmailProperty", kBase + 27, S, {p("EmailProp", S)}, silent},
        {"GetNoteProperty", kBase + 28, S, {p("NoteProperty", S)}, silent},
        {"SetNoteProperty", kBase + 29, B, {p("NoteProperty", S), p("PropertyValue", S)}, silent},
        {"GetLastErrorNumber", kBase + 30, L, {}, OnError::None},
        {"GetLastErrorDescription", kBase + 31, S, {}, OnError::None},
        // The account, which the host keeps for the data file and hands over
        // before StartOutlook: the library reads no settings of its own.
        {"SetDavAccount",
         kBase + 32,
         B,
         {p("Address", S), p("User", S), p("Password", S), p("MirrorFolder", S)},
         silent},
        {"SetMailAccount",
         kBase + 33,
         B,
         {p("Server", S), p("Port", L), p("User", S), p("Password", S), p("SmtpServer", S), p("SmtpPort", L)},
         silent},
        // The e-mails of "Email" (the Inbox) or "Sent Items" received from the
        // day FromDate up to, not including, the day BeforeDate (yyyy-mm-dd,
        // local days; blank for open), and above the entry id AfterId when one
        // is given, newest first. Error 410 when the mailbox was renumbered
        // since AfterId: the caller lists it again.
        {"InitEmails", kBase + 34, B, {kind, p("FromDate", S), p("BeforeDate", S), p("AfterId", S)}, silent},
        // Whether the current item changed on the calendar server since its
        // record and it last agreed (SetItemStamp), judged by its version
        // against the one this station's mirror kept then: a change the
        // caller's save is about to write over. Without such a version kept,
        // whether its version came from another program after Condition,
        // counted as InitItems counts changes. With a Property, whether that
        // change is in the property (the version before it unknown: any
        // change counts), as ReplacedValue reads it.
        {"ChangedSince", kBase + 35, B, {kind, p("Condition", S), Param{"Property", S, true, 0, ""}}, silent},
        // Lists one item at a time, so that no name is ever split at a
        // separator it holds: the name of attachment AttachmentNo of the
        // current e-mail (numbered as SaveEmailAttachment numbers them, up to
        // "Attachment Count"), and one more file for the next NewEmail to
        // attach after those of its Attachment text.
        {"GetEmailAttachment", kBase + 36, S, {p("AttachmentNo", I)}, silent},
        {"AddEmailAttachment", kBase + 37, B, {p("FileName", S)}, silent},
        // Why the rule of the appointment the mirror holds under EntryId is
        // one no pattern can hold, naming the rule; empty when a pattern can.
        // Read from the mirror alone: no StartOutlook, no request.
        {"GetMirroredRule", kBase + 38, S, {p("EntryId", S)}, silent},
        // Reserves on this station the address of the current item, new and
        // not yet saved, with Stamp (the caller's stamp of its record), before
        // the caller links its record to it: until a save of it is answered,
        // ReservedItem answers true and GetItem refuses another program's
        // item found there (error 1409).
        {"ReserveItem", kBase + 39, B, {kind, p("Stamp", S)}, silent},
        {"ReservedItem", kBase + 40, B, {kind, p("EntryId", S)}, silent},
        // The caller's stamp of the record of the item at EntryId as of which
        // the two last agreed (or of its reservation); empty for none. An
        // empty Stamp forgets it. Kept in the station's mirror alone.
        {"ItemStamp", kBase + 41, S, {kind, p("EntryId", S)}, silent},
        {"SetItemStamp", kBase + 42, B, {kind, p("EntryId", S), p("Stamp", S)}, silent},
        // The value of a property of the current item that a save now writes
        // over: the item's own, or, where a save of it had no answer and the
        // server holds what that save sent, the value that save replaced.
        {"ReplacedValue", kBase + 43, S, {kind, p("Property", S)}, silent},
        // Of the items of the kind that the last list (InitItems) could not
        // read from the server, and so neither took nor counted as gone,
        // number Index (from 1): its "EntryID", its "Subject" as this
        // station last read it (empty when it never could), or "Why" it could
        // not be read; empty past the last. One at a time, as no separator
        // is safe in a subject.
        {"UnreadableItem", kBase + 44, S, {kind, p("Index", I), p("Property", S)}, silent},
        // The caller took every item the lists of the kind gave since
        // StartOutlook, and its run is complete: what those lists read from
        // the server counts as taken by a run starting at their Condition.
        // Lists after a run that never got here give those changes again.
        {"ItemsTaken", kBase + 45, B, {kind}, silent},
        // The caller kept the record of the item at EntryId, which the
        // "Deleted" list gave as removed by another program: the "Deleted"
        // lists of the next runs give it again whatever their Condition,
        // until a run that listed it calls ItemsTaken without keeping it
        // again. True too for an item no longer removed (it came back),
        // which stays so.
        {"RemovalKept", kBase + 46, B, {kind, p("EntryId", S)}, silent},
    };
}

OutlookControl::OutlookControl(const ClassEntry& entry)
    : Control(entry), m_appointments(std::make_unique<AppointmentMembers>(m_store))
{
    m_properties = std::make_unique<ItemProperties>(
        [this](Kind k) -> const std::shared_ptr<Item>& {
            const auto it = m_current.constFind(int(k));
            if (it == m_current.cend() || !*it)
                current(k); // throws: none is current
            return *it;
        },
        [this](Kind k) { return m_store.folderName(k); });
}

OutlookControl::~OutlookControl()
{
    m_dav.password.fill(QLatin1Char('\0'));
    m_mail.password.fill(QLatin1Char('\0'));
}

Answer OutlookControl::run(const Member& member, const Args& args)
{
    const std::string_view name = member.name;
    try {
        return dispatch(name, args);
    } catch (const Failure& f) {
        return trapped(name, args, f);
    } catch (const std::exception& e) {
        return trapped(name, args, Failure{kErrorOfficeCall, e.what()});
    }
}

Answer OutlookControl::trapped(std::string_view name, const Args& args, const Failure& f)
{
    m_lastErrorNumber = f.number;
    m_lastErrorDescription = f.description;
    const std::string& d = f.description;
    auto arg = [&](size_t i) { return i < args.size() ? args[i].text : std::string(); };
    // A failed SaveEmailAttachment is told by its caller, which knows the file
    // and the attachment, with this description: one message, not two.
    if (name == "NewEmail")
        sendMessage("New Email " + d);
    else if (name == "OpenItem")
        sendMessage("open item " + arg(0) + " " + d);
    else if (name == "InitItems")
        sendMessage("init items " + arg(0) + " " + arg(1) + " " + d);
    else if (name == "GetFirstItem")
        sendMessage("first item " + d);
    else if (name == "GetNextItem")
        sendMessage("next item " + d);
    else if (name == "GetEmailAttachment")
        sendMessage("Couldn't read Attachment " + d);
    if (name == "NewEmail")
        m_nextAttachments.clear();
    if (const std::optional<std::string> m = ItemProperties::failureMessage(name, args, f, m_entry.name))
        sendMessage(*m);
    if (name == "GetItemCount")
        return Answer::longValue(0);
    if ((name.rfind("Get", 0) == 0 && name.find("Property") != std::string::npos) || name == "GetEmailAttachment"
        || name == "GetMirroredRule" || name == "ReplacedValue" || name == "UnreadableItem")
        return Answer::string({});
    if (name == "SetRecurrenceProperty")
        return Answer::string({});
    return boolean(false);
}

std::optional<Kind> OutlookControl::kindOf(const QString& word, const char* caption)
{
    for (const KindRow& r : kKinds)
        if (word == QLatin1String(r.word))
            return r.kind;
    sendMessage(caption, "Unknown Entry Type " + word.toStdString());
    return std::nullopt;
}

Item& OutlookControl::current(Kind kind)
{
    auto it = m_current.find(int(kind));
    if (it == m_current.end() || !it.value())
        throw Failure{kErrorNoObject, QStringLiteral("No %1 is current.").arg(kindWord(kind)).toStdString()};
    return *it.value();
}

void OutlookControl::needStore(Kind kind)
{
    // A mailbox connection the server dropped is made again for the next call.
    if (kind == Kind::Email && m_mailStarted && !m_mailbox.connected())
        m_mailbox.connect(m_mail);
    if (kind == Kind::Email ? !m_mailbox.connected() : !m_store.connected())
        throw Failure{kErrorNoObject, kind == Kind::Email ? "The mailbox is not connected (StartOutlook)."
                                                          : "The calendar and contacts server is not connected "
                                                            "(StartOutlook)."};
}

Answer OutlookControl::dispatch(std::string_view name, const Args& args)
{
    auto text = [&](size_t i) { return QString::fromStdString(args[i].text); };
    auto kindArg = [&]() { return kindOf(text(0), captionOf(name)); };

    if (name == "GetLastErrorNumber")
        return Answer::longValue(m_lastErrorNumber);
    if (name == "GetLastErrorDescription")
        return Answer::string(m_lastErrorDescription);
    if (name == "SetDavAccount") {
        m_store.disconnect();
        m_dav = DavAccount{text(0).trimmed(), text(1), text(2), text(3)};
        return boolean(true);
    }
    if (name == "SetMailAccount") {
        m_mailbox.disconnect();
        m_mailStarted = false;
        m_mail = MailAccount{text(0).trimmed(), args[1].number, text(2), text(3), text(4).trimmed(), args[5].number};
        return boolean(true);
    }
    if (name == "StartOutlook")
        return boolean(startStores());
    if (name == "StopOutlook") {
        // Only the control's own connections: nothing of the user's programs.
        m_store.disconnect();
        m_mailbox.disconnect();
        m_mailStarted = false;
        m_unread.clear();
        return boolean(true);
    }
    if (!m_unread.isEmpty() && readsItem(name, args))
        readUnread();
    // The property members come first: a synchronisation calls them for every item.
    if (Answer a; m_properties->dispatch(name, args, a))
        return a;
    if (Answer a; m_appointments->dispatch(name, args, m_current[int(Kind::Appointment)], a))
        return a;
    if (name == "NewEmail")
        return boolean(newEmail(args));
    if (name == "InitItems")
        return boolean(initItems(text(0), text(1)));
    if (name == "InitEmails")
        return boolean(initEmails(text(0), text(1), text(2), text(3)));
    if (name == "SaveEmailAttachment")
        return boolean(saveAttachment(args[0].number, text(1)));
    if (name == "GetEmailAttachment")
        return Answer::string(attachmentName(args[0].number).toStdString());
    if (name == "GetMirroredRule")
        return Answer::string(mirroredRule(text(0)).toStdString());
    if (name == "AddEmailAttachment") {
        if (text(0).isEmpty())
            throw Failure{kErrorBadValue, "No file was named."};
        m_nextAttachments.push_back(text(0));
        return boolean(true);
    }

    const bool getProp = name.rfind("Get", 0) == 0 && name.find("Property") != std::string::npos;
    const bool setProp = name.rfind("Set", 0) == 0 && name.find("Property") != std::string::npos;
    if (getProp || setProp) {
        Kind kind = Kind::Appointment;
        if (name.find("Contact") != std::string::npos)
            kind = Kind::Contact;
        else if (name.find("Task") != std::string::npos)
            kind = Kind::Task;
        else if (name.find("Note") != std::string::npos)
            kind = Kind::Note;
        else if (name.find("Email") != std::string::npos)
            kind = Kind::Email;
        if (getProp)
            return Answer::string(utf8Text(getProperty(kind, text(0))));
        return boolean(setProperty(kind, text(0), text(1)));
    }

    const std::optional<Kind> kind = kindArg();
    if (!kind)
        return name == "GetItemCount" ? Answer::longValue(0) : boolean(false);
    if (name == "GetItemCount") {
        Walk& w = m_walks[int(*kind)];
        searchOlder(w);
        return Answer::longValue(int32_t(std::min<qsizetype>(w.ids.size(), std::numeric_limits<int32_t>::max())));
    }
    if (name == "GetFirstItem" || name == "GetNextItem")
        return boolean(walk(*kind, name == "GetFirstItem"));
    if (name == "GetItem")
        return boolean(getItem(*kind, text(1)));
    if (name == "ChangedSince") {
        needStore(*kind);
        const std::optional<qint64> after = conditionTime(text(1));
        const QString href = current(*kind).href();
        const QString property = args.size() > 2 ? text(2) : QString();
        if (const std::optional<bool> since = m_store.changedSinceAgreed(current(*kind))) {
            if (!*since || property.isEmpty())
                return boolean(*since);
            const std::shared_ptr<Item> agreed = m_store.agreedVersion(*kind, href);
            return boolean(!agreed || propertyOf(*kind, agreed, property) != replacedValue(*kind, property));
        }
        if (!after || !m_store.changedSince(*kind, href, *after))
            return boolean(false);
        if (property.isEmpty())
            return boolean(true);
        const std::shared_ptr<Item> before = m_store.before(*kind, href);
        return boolean(!before || propertyOf(*kind, before, property) != replacedValue(*kind, property));
    }
    if (name == "ReplacedValue") {
        needStore(*kind);
        return Answer::string(utf8Text(replacedValue(*kind, text(1))));
    }
    if (name == "UnreadableItem") {
        needStore(*kind);
        return Answer::string(utf8Text(unreadableItem(*kind, args[1].number, text(2))));
    }
    if (name == "ItemsTaken") {
        needStore(*kind);
        m_store.itemsTaken(*kind);
        return boolean(true);
    }
    if (name == "RemovalKept") {
        if (*kind == Kind::Email)
            throw Failure{kErrorBadValue, "Only a calendar or contacts item's removal is kept."};
        needStore(*kind);
        m_store.removalKept(*kind, text(1));
        return boolean(true);
    }
    if (name == "CreateItem") {
        if (*kind == Kind::Email)
            throw Failure{kErrorBadValue, "E-mails are written with NewEmail."};
        needStore(*kind);
        m_current[int(*kind)] = m_store.create(*kind, args.size() > 1 ? text(1) : QString());
        return boolean(true);
    }
    if (name == "ReserveItem") {
        needStore(*kind);
        m_store.reserve(current(*kind), text(1));
        return boolean(true);
    }
    if (name == "ReservedItem") {
        needStore(*kind);
        return boolean(m_store.reserved(*kind, text(1)));
    }
    if (name == "ItemStamp") {
        needStore(*kind);
        return Answer::string(m_store.stampOf(*kind, text(1)).toStdString());
    }
    if (name == "SetItemStamp") {
        needStore(*kind);
        m_store.setStamp(*kind, text(1), text(2));
        return boolean(true);
    }
    if (name == "SaveItem") {
        if (*kind == Kind::Email)
            throw Failure{kErrorBadValue, "An e-mail in the mailbox cannot be changed."};
        needStore(*kind);
        if (*kind == Kind::Appointment)
            m_appointments->checkSave(current(*kind));
        m_store.save(current(*kind));
        m_unread.remove(int(*kind));
        return boolean(true);
    }
    if (name == "DeleteItem") {
        needStore(*kind);
        Item& item = current(*kind);
        // One occurrence goes inside its series.
        if (*kind == Kind::Appointment && m_appointments->deleteOccurrence(m_current[int(*kind)])) {
            m_store.save(item);
            return boolean(true);
        }
        if (*kind == Kind::Email)
            m_mailbox.moveToTrash(item.href());
        else
            m_store.remove(item);
        m_unread.remove(int(*kind));
        return boolean(true);
    }
    if (name == "SaveItemToFile")
        return boolean(saveToFile(*kind, text(1)));
    if (name == "OpenItem")
        return boolean(openItem(*kind));
    throw Failure{kErrorBadValue, "Unknown member " + std::string(name)};
}

QString OutlookControl::propertyOf(Kind kind, std::shared_ptr<Item> item, const QString& name)
{
    // The kind's own reader, on `item` in place of the current item for the while.
    std::shared_ptr<Item>& slot = m_current[int(kind)];
    std::shared_ptr<Item> current = std::exchange(slot, std::move(item));
    Answer a;
    try {
        const std::string member = "Get" + kindWord(kind).toStdString() + "Property";
        const Args args{Arg{0, name.toStdString(), true}};
        if (!m_appointments->dispatch(member, args, slot, a))
            m_properties->dispatch(member, args, a);
    } catch (...) {
        slot = std::move(current);
        throw;
    }
    slot = std::move(current);
    const std::string_view text = a.textView();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString OutlookControl::replacedValue(Kind kind, const QString& name)
{
    const std::shared_ptr<Item> item = m_current.value(int(kind));
    const QString now = propertyOf(kind, item, name);
    const std::optional<DavStore::Unanswered> lost = item ? m_store.unanswered(item->href()) : std::nullopt;
    if (!lost || lost->over.isEmpty())
        return now;
    // The value here is the one that save sent: it arrived, over the one it replaced.
    const auto sent = std::make_shared<Item>(kind, item->href(), QByteArray(), lost->sent, false);
    if (propertyOf(kind, sent, name) != now)
        return now;
    return propertyOf(kind, std::make_shared<Item>(kind, item->href(), QByteArray(), lost->over, false), name);
}

QString OutlookControl::unreadableItem(Kind kind, int number, const QString& property)
{
    const QList<DavStore::Unreadable>& items = m_store.unreadable(kind);
    if (number < 1 || number > items.size())
        return {};
    const DavStore::Unreadable& u = items[number - 1];
    if (property == QLatin1String("EntryID"))
        return u.href;
    if (property == QLatin1String("Why"))
        return u.why;
    if (property == QLatin1String("Subject")) {
        const std::unique_ptr<Item> seen = m_store.fromMirror(kind, u.href);
        return seen ? seen->property(kind == Kind::Contact ? "FN" : "SUMMARY") : QString();
    }
    throw Failure{kErrorBadValue, QStringLiteral("%1 is not told of an unreadable item.").arg(property).toStdString()};
}

bool OutlookControl::startStores()
{
    if (m_dav.address.isEmpty() && m_mail.server.isEmpty())
        throw Failure{kErrorBadValue,
                      "No calendar server and no mailbox are set for this data file (Configure File, Outlook "
                      "Synchronisation)."};
    if (!m_dav.address.isEmpty() && !m_store.connected())
        m_store.connect(m_dav);
    else if (m_store.connected())
        m_store.beginSession();
    if (!m_mail.server.isEmpty() && !m_mailbox.connected())
        m_mailbox.connect(m_mail);
    m_mailStarted = !m_mail.server.isEmpty();
    return true;
}

bool OutlookControl::initItems(const QString& word, const QString& condition)
{
    const ListRow* row = nullptr;
    for (const ListRow& r : kLists)
        if (word == QLatin1String(r.word))
            row = &r;
    if (!row) {
        sendMessage("Init Items", "Unknown Entry Type " + word.toStdString());
        return false;
    }
    const std::optional<qint64> after = conditionTime(condition);
    needStore(row->kind);
    Walk w;
    w.removed = row->removed;
    if (row->kind == Kind::Email) {
        w.mailbox = row->sent      ? m_mailbox.special("Sent")
                    : row->removed ? m_mailbox.special("Trash")
                                   : QStringLiteral("INBOX");
        std::optional<QDate> since;
        if (after)
            since = QDateTime::fromMSecsSinceEpoch(*after, QTimeZone::utc()).date().addDays(-1);
        for (const MailHeader& h : m_mailbox.list(w.mailbox, since))
            if (!after || h.received.toMSecsSinceEpoch() > *after) {
                w.ids.push_back(h.id);
                w.headers.insert(h.id, h.header);
                w.facts.insert(h.id, EmailFacts{h.id, h.received, h.size});
            }
    } else {
        m_store.refreshFor(row->kind, row->removed);
        w.ids = row->removed ? m_store.removed(row->kind, after) : m_store.list(row->kind, after);
    }
    m_walks[int(row->kind)] = std::move(w);
    return true;
}

bool OutlookControl::walk(Kind kind, bool first)
{
    Walk& w = m_walks[int(kind)];
    if (first)
        w.next = 0;
    // Items of another class are passed over in one loop.
    for (;;) {
        if (w.next >= w.ids.size()) {
            if (!w.searchBelow && !w.searchFailed)
                break;
            searchOlder(w);
            continue;
        }
        // A fetch that fails leaves the walk where it was.
        const bool passedOver = kind == Kind::Email && w.lazy && !lazyEmail(w, w.next);
        const QString id = w.ids[w.next++];
        if (passedOver)
            continue;
        std::shared_ptr<Item> item;
        if (kind == Kind::Email) {
            // The headers the listing brought; the rest when a member needs it.
            item = std::make_shared<Item>(kind, id, QByteArray(), w.headers.value(id), false);
            m_emailHeaderOnly = true;
            m_emailFacts = w.facts.value(id, EmailFacts{id, {}, -1});
            // Its date and time are read apart: the zone is looked up once.
            toLocalClock(m_emailFacts);
        } else {
            item = m_store.fromMirror(kind, w.ids, w.next - 1);
        }
        if (item && item->ofKind()) {
            m_current[int(kind)] = std::move(item);
            return true;
        }
    }
    return false;
}

bool OutlookControl::initEmails(const QString& word, const QString& from, const QString& before, const QString& aboveId)
{
    if (word != QLatin1String("Email") && word != QLatin1String("Sent Items")) {
        sendMessage("Init Items", "Unknown Entry Type " + word.toStdString());
        return false;
    }
    auto day = [](const QString& text) -> std::optional<QDate> {
        if (text.trimmed().isEmpty())
            return std::nullopt;
        const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
        if (!d.isValid())
            throw Failure{kErrorBadValue, QStringLiteral("%1 is not a date (yyyy-mm-dd).").arg(text).toStdString()};
        return d;
    };
    const std::optional<QDate> first = day(from), end = day(before);
    needStore(Kind::Email);
    // The walk shows received times by the zone as it is now.
    tzset();
    Walk w;
    w.lazy = true;
    w.mailbox = word == QLatin1String("Sent Items") ? m_mailbox.special("Sent") : QStringLiteral("INBOX");
    w.from = first ? first->startOfDay().toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    w.before = end ? end->startOfDay().toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    quint32 aboveUid = 0, aboveValidity = 0;
    if (!aboveId.trimmed().isEmpty()) {
        const QStringList parts = aboveId.trimmed().split(QLatin1Char('/'));
        if (parts.size() >= 3) {
            aboveValidity = parts[parts.size() - 2].toUInt();
            aboveUid = parts.last().toUInt();
        }
        if (!aboveUid)
            throw Failure{kErrorBadValue,
                          QStringLiteral("%1 is not the entry id of an e-mail.").arg(aboveId).toStdString()};
    }
    // The newest messages by number put the first screen up without waiting
    // for a search; each is held to the exact bounds on its received time as
    // the walk reaches it, as a searched one is.
    quint32 older = 0;
    std::vector<MailHeader> newest = m_mailbox.newestHeaders(w.mailbox, kNewestFirst, &w.validity, &older);
    if (aboveUid && w.validity != aboveValidity)
        throw Failure{kErrorRenumbered, "The mailbox was renumbered: list it again."};
    for (MailHeader& h : newest) {
        if (h.uid <= aboveUid)
            break;
        w.uids.push_back(h.uid);
        w.ids.push_back(h.id);
        w.facts.insert(h.id, EmailFacts{h.id, h.received, h.size});
        w.headers.insert(h.id, std::move(h.header));
    }
    if (older > aboveUid + 1) {
        // The server's days may be another zone's: a day wider each side.
        w.searchAbove = aboveUid;
        w.searchBelow = older;
        w.searchSince = first ? std::optional(first->addDays(-1)) : std::nullopt;
        w.searchBefore = end ? std::optional(end->addDays(1)) : std::nullopt;
    }
    m_walks[int(Kind::Email)] = std::move(w);
    return true;
}

void OutlookControl::searchOlder(Walk& w)
{
    if (w.searchFailed)
        throw *w.searchFailed;
    if (!w.searchBelow)
        return;
    try {
        needStore(Kind::Email);
        quint32 validity = 0;
        const std::vector<quint32> uids =
            m_mailbox.searchUids(w.mailbox, w.searchSince, w.searchBefore, w.searchAbove, &validity, w.searchBelow);
        if (validity != w.validity)
            throw Failure{kErrorRenumbered, "The mailbox was renumbered: list it again."};
        for (const quint32 uid : uids) {
            w.uids.push_back(uid);
            w.ids.push_back(mailId(w.mailbox, validity, uid));
        }
        w.searchBelow = 0;
    } catch (const Failure& f) {
        w.searchFailed = f;
        throw;
    } catch (const std::exception& e) {
        w.searchFailed = Failure{kErrorOfficeCall, e.what()};
        throw *w.searchFailed;
    }
}

bool OutlookControl::lazyEmail(Walk& w, qsizetype index)
{
    const QString& id = w.ids[index];
    if (!w.facts.contains(id)) {
        // Small batches until one message is in the period put the first
        // screen up quickly (a period in the past meets it after the newest).
        needStore(Kind::Email);
        const qsizetype size = w.metPeriod ? 2000 : kNewestFirst;
        const std::vector<quint32> batch(w.uids.begin() + index,
                                         w.uids.begin() + std::min<qsizetype>(index + size, w.uids.size()));
        for (MailHeader& h : m_mailbox.headersOf(w.mailbox, batch)) {
            w.facts.insert(h.id, EmailFacts{h.id, h.received, h.size});
            w.headers.insert(h.id, std::move(h.header));
        }
        for (qsizetype i = index; i < index + qsizetype(batch.size()); ++i)
            if (!w.facts.contains(w.ids[i]))
                w.facts.insert(w.ids[i], EmailFacts{w.ids[i], {}, -1}); // removed meanwhile
    }
    const QDateTime t = w.facts.value(id).received;
    const bool in = t.isValid() && t.toMSecsSinceEpoch() >= w.from && t.toMSecsSinceEpoch() < w.before;
    w.metPeriod = w.metPeriod || in;
    return in;
}

Item& OutlookControl::wholeEmail()
{
    Item& item = current(Kind::Email);
    if (m_emailHeaderOnly) {
        needStore(Kind::Email);
        item.rebase(QByteArray(), m_mailbox.fetch(item.href()));
        m_emailHeaderOnly = false;
    }
    return item;
}

const Email& OutlookControl::parsedEmail(bool whole)
{
    const std::shared_ptr<Item> item = m_current.value(int(Kind::Email));
    if (!item)
        current(Kind::Email);
    if (whole)
        wholeEmail();
    const bool complete = !m_emailHeaderOnly;
    if (!m_parsed || m_parsedFor != item || (complete && !m_parsedWhole)) {
        m_parsed = std::make_unique<Email>(item->data());
        m_parsedFor = item;
        m_parsedWhole = complete;
    }
    return *m_parsed;
}

bool OutlookControl::getItem(Kind kind, const QString& id)
{
    needStore(kind);
    if (kind == Kind::Email) {
        MailHeader facts;
        const QByteArray raw = m_mailbox.fetch(id, true, &facts);
        m_current[int(kind)] = std::make_shared<Item>(kind, id, QByteArray(), raw, false);
        m_emailHeaderOnly = false;
        m_emailFacts = EmailFacts{id, facts.received, facts.size};
    } else {
        bool fromMirror = false;
        std::shared_ptr<Item> item = m_store.find(kind, id, &fromMirror);
        m_current[int(kind)] = item;
        if (fromMirror)
            m_unread.insert(int(kind), item);
    }
    return true;
}

void OutlookControl::readUnread()
{
    for (auto it = m_unread.begin(); it != m_unread.end();) {
        if (it.value() == m_current.value(it.key()))
            m_store.reread(*it.value());
        it = m_unread.erase(it);
    }
}

bool OutlookControl::saveToFile(Kind kind, const QString& path)
{
    const QByteArray data = kind == Kind::Email ? wholeEmail().data() : current(kind).data();
    QSaveFile out(path);
    QString why;
    if (!openHostFile(out, QIODevice::WriteOnly, &why))
        throw Failure{kErrorBadValue, why.toStdString()};
    if (out.write(data) != data.size() || !out.commit())
        throw Failure{kErrorOfficeCall,
                      QStringLiteral("%1 could not be written: %2").arg(path, out.errorString()).toStdString()};
    return true;
}

bool OutlookControl::openItem(Kind kind)
{
    const QByteArray data = kind == Kind::Email ? wholeEmail().data() : current(kind).data();
    if (!m_openFolder || !m_openFolder->isValid())
        m_openFolder =
            std::make_unique<QTemporaryDir>(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                                .filePath(QStringLiteral("zarn-open-XXXXXX")));
    if (!m_openFolder->isValid())
        throw Failure{kErrorOfficeCall, "No private temporary folder could be made."};
    static int serial = 0;
    const QString path = m_openFolder->filePath(QStringLiteral("item-%1%2").arg(++serial).arg(extensionOf(kind)));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        throw Failure{kErrorOfficeCall, out.errorString().toStdString()};
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!handToDesktop(path.toStdString()))
        throw Failure{kErrorOfficeCall, "No program of the desktop could open the item."};
    return true;
}

bool OutlookControl::newEmail(const Args& args)
{
    auto text = [&](size_t i) { return QString::fromStdString(args[i].text); };
    OutgoingEmail mail;
    mail.to = splitAddressList(text(1));
    mail.cc = splitAddressList(text(2));
    mail.bcc = splitAddressList(text(3));
    mail.subject = text(4);
    mail.content = text(5);
    mail.html = args[6].flag();
    const bool autoSend = args[7].flag();
    // A list of paths with ";" between them; blanks around a path do not
    // count. Then the files AddEmailAttachment named, each taken whole.
    for (const QString& part : text(8).split(QLatin1Char(';')))
        if (!part.trimmed().isEmpty())
            mail.attachments.push_back(part.trimmed());
    mail.attachments += std::exchange(m_nextAttachments, {});

    if (!autoSend) {
        // The desktop's mail program composes it; the user sends it there.
        QStringList a;
        if (!mail.subject.isEmpty())
            a << QStringLiteral("--subject") << mail.subject;
        if (!mail.content.isEmpty())
            a << QStringLiteral("--body") << mail.content;
        for (const QString& c : mail.cc)
            a << QStringLiteral("--cc") << c;
        for (const QString& b : mail.bcc)
            a << QStringLiteral("--bcc") << b;
        for (const QString& f : mail.attachments) {
            // The mail program would send a copy of a file the host keeps
            // open in the middle of its writes.
            if (const std::optional<QString> refused = hostRefusal(f))
                throw Failure{kErrorBadValue, refused->toStdString()};
            if (!QFileInfo(f).isReadable())
                throw Failure{kErrorBadValue,
                              QStringLiteral("The attachment %1 could not be read.").arg(f).toStdString()};
            a << QStringLiteral("--attach") << f;
        }
        a << mail.to;
        if (!QProcess::startDetached(QStringLiteral("xdg-email"), a))
            throw Failure{kErrorOfficeCall, "The desktop's mail program could not be started (xdg-email)."};
        return true;
    }
    mail.from = senderOf(m_mail);
    QString why;
    const QByteArray message = Email::compose(mail, &why);
    if (message.isEmpty())
        throw Failure{kErrorBadValue, why.toStdString()};
    sendSmtp(m_mail, mail.from, mail.to + mail.cc + mail.bcc, message);
    // The copy in Sent: the mail went out whatever happens to it.
    if (!m_mail.server.isEmpty()) {
        try {
            if (!m_mailbox.connected())
                m_mailbox.connect(m_mail);
            m_mailbox.append(m_mailbox.special("Sent"), message, true);
        } catch (const Failure& f) {
            m_lastErrorNumber = f.number;
            m_lastErrorDescription = f.description;
            sendMessage("New Email The e-mail was sent, but no copy could be kept in Sent: " + f.description);
        }
    }
    return true;
}

bool OutlookControl::saveAttachment(int number, const QString& path)
{
    const Email& mail = parsedEmail(true);
    QString why;
    if (!mail.saveAttachment(number, path, &why))
        throw Failure{kErrorBadValue, why.toStdString()};
    return true;
}

QString OutlookControl::attachmentName(int number)
{
    const QStringList names = parsedEmail(true).attachmentNames();
    if (number < 1 || number > names.size())
        throw Failure{kErrorBadValue,
                      QStringLiteral("The e-mail has no attachment number %1.").arg(number).toStdString()};
    return names[number - 1];
}

QString OutlookControl::mirroredRule(const QString& href)
{
    m_store.openMirror(m_dav);
    const std::unique_ptr<Item> item = href.isEmpty() ? nullptr : m_store.fromMirror(Kind::Appointment, href);
    if (!item || !item->mainComponent())
        throw Failure{kErrorNoObject,
                      QStringLiteral("The store's mirror holds no appointment %1.").arg(href).toStdString()};
    QString why;
    return Series(item->calendar(), item->mainComponent()).pattern(&why) ? QString() : why;
}

QString OutlookControl::getProperty(Kind kind, const QString& name)
{
    if (kind == Kind::Email) {
        // A name the member does not have is told before the e-mail is looked at.
        if (!isEmailProperty(name)) {
            sendMessage("Unknown Property " + name.toStdString());
            return {};
        }
        if (m_emailHeaderOnly) {
            // The list reads these of every e-mail: no message is built where its headers are plain.
            const std::shared_ptr<Item> item = m_current.value(int(Kind::Email));
            if (m_listedFor != item) {
                m_listed = item ? plainListedHeaders(item->data()) : std::nullopt;
                m_listedFor = item;
            }
            if (std::optional<QString> v = listedEmailProperty(m_listed ? &*m_listed : nullptr, m_emailFacts, name))
                return *v;
        }
        return emailProperty(parsedEmail(needsWholeEmail(name)), m_emailFacts, name).value_or(QString());
    }
    Item& item = current(kind);
    if (name == QLatin1String("EntryID"))
        return item.href();
    if (name == QLatin1String("Folder"))
        return m_store.folderName(kind);
    const char* stored = storedName(kind, name);
    return stored ? item.property(stored) : QString();
}

bool OutlookControl::setProperty(Kind kind, const QString& name, const QString& value)
{
    Item& item = current(kind);
    const char* stored = storedName(kind, name);
    if (!stored)
        throw Failure{kErrorBadValue, QStringLiteral("%1 is not a property that can be set.").arg(name).toStdString()};
    item.setProperty(stored, value);
    return true;
}

} // namespace zarn::office::outlook
