/*
 * Runs the six property members of contacts, tasks and notes, converting arguments only once a
 * member name has matched, and hands each read or write to the kind's own helpers. Each member
 * first checks the property name and reports an unknown one with sendMessage before asking
 * m_current for the item, so the report comes even when there is no current item. Contact reads go
 * through one parsed card cached by item pointer and etag; setContact() drops that cache because
 * its write leaves the etag alone. Get answers are kept as UTF-8 in m_answer for the control to
 * hand over.
 */
#include "office-control/outlook/ItemProperties.h"

#include "office-control/outlook/NoteProperties.h"
#include "office-control/outlook/PropertyValues.h"
#include "office-control/outlook/TaskProperties.h"

namespace zarn::office::outlook {

namespace {

// A missing argument reads as an empty string.
QString textArg(const Args& args, size_t i)
{
    return i < args.size() ? QString::fromStdString(args[i].text) : QString();
}

void unknown(const char* words, const QString& name)
{
    sendMessage(words + name.toStdString());
}

} // namespace

ItemProperties::ItemProperties(CurrentItem current, FolderName folder)
    : m_current(std::move(current)), m_folder(std::move(folder))
{}

// Returns false for any other member so the control can try elsewhere; answer is set only when
// true is returned.
bool ItemProperties::dispatch(std::string_view name, const Args& args, Answer& answer)
{
    // Arguments are converted only for these members: every other member
    // of the control passes through here first.
    const auto a = [&] { return textArg(args, 0); };
    const auto b = [&] { return textArg(args, 1); };
    if (name == "GetContactProperty")
        answer = Answer::view(utf8Text(getContact(args.empty() ? std::string_view() : args[0].text), m_answer));
    else if (name == "SetContactProperty")
        answer = Answer::boolean(setContact(a(), b()));
    else if (name == "GetTaskProperty")
        answer = Answer::view(utf8Text(getTask(a()), m_answer));
    else if (name == "SetTaskProperty")
        answer = Answer::boolean(setTask(a(), b()));
    else if (name == "GetNoteProperty")
        answer = Answer::view(utf8Text(getNote(a()), m_answer));
    else if (name == "SetNoteProperty")
        answer = Answer::boolean(setNote(a(), b()));
    else
        return false;
    return true;
}

// Members without their own message give nullopt; the contact write names the control instead of
// the failure's description.
std::optional<std::string> ItemProperties::failureMessage(std::string_view member, const Args& args, const Failure& f,
                                                          const std::string& controlName)
{
    const std::string name = args.empty() ? std::string() : args[0].text;
    if (member == "GetContactProperty")
        return "Get Contact prop " + f.description + " : " + name;
    if (member == "SetContactProperty")
        return "Unable to create contact: " + controlName;
    if (member == "GetTaskProperty")
        return "get task property " + f.description;
    if (member == "SetTaskProperty")
        return "Unable to create Task: " + controlName + " " + f.description;
    return std::nullopt;
}

// The cached card is reused only while both the item pointer and its etag match, so a save or a
// newer copy from the server forces a new parse.
const ContactCard& ItemProperties::card(const std::shared_ptr<Item>& item)
{
    if (m_cardItem != item || m_cardEtag != item->etag()) {
        m_card = parseCard(item->cardLines());
        m_cardItem = item;
        m_cardEtag = item->etag();
    }
    return m_card;
}

// An unknown name is reported and answered empty; EntryID and Folder still pass the name lookup
// before their special answers.
QString ItemProperties::getContact(std::string_view name)
{
    // The name is looked up once, as it came: a synchronisation reads every
    // name of every contact.
    const int place = contactReadName(name);
    if (place < 0) {
        unknown("Unknown Property ", QString::fromUtf8(name.data(), qsizetype(name.size())));
        return {};
    }
    const std::shared_ptr<Item>& item = m_current(Kind::Contact);
    if (name == "EntryID")
        return item->href();
    if (name == "Folder")
        return m_folder(Kind::Contact);
    return contactProperty(card(item), place);
}

bool ItemProperties::setContact(const QString& name, const QString& value)
{
    if (!isContactWriteName(name)) {
        unknown("Unknown Property ", name);
        return true;
    }
    // The cache is cleared before the write, so the next read parses the changed lines. The name
    // and value are captured by copy, so the write can be made again after a rebase.
    const std::shared_ptr<Item> item = m_current(Kind::Contact);
    m_cardItem.reset();
    item->edit([name, value](Item& it) { setContactProperty(it.cardLines(), name, value); });
    return true;
}

QString ItemProperties::getTask(const QString& name)
{
    if (!isTaskReadName(name)) {
        unknown("Unknown Task Property ", name);
        return {};
    }
    const std::shared_ptr<Item> item = m_current(Kind::Task);
    if (name == QLatin1String("EntryID"))
        return item->href();
    if (name == QLatin1String("Folder"))
        return m_folder(Kind::Task);
    return taskProperty(*item, name);
}

// An unknown property or status is reported but the member still answers true.
bool ItemProperties::setTask(const QString& name, const QString& value)
{
    if (!isTaskWriteName(name)) {
        unknown("unknown property ", name);
        return true;
    }
    // An empty date leaves the task as it is, with or without a task.
    if ((name == QLatin1String("StartDate") || name == QLatin1String("DueDate")
         || name == QLatin1String("ReminderDate"))
        && value.trimmed().isEmpty())
        return true;
    const std::shared_ptr<Item> item = m_current(Kind::Task);
    if (setTaskProperty(*item, name, value) == TaskWrite::UnknownStatus)
        unknown("unknown Status ", value);
    return true;
}

QString ItemProperties::getNote(const QString& name)
{
    if (!isNoteReadName(name)) {
        unknown("Unknown Property ", name);
        return {};
    }
    const std::shared_ptr<Item> item = m_current(Kind::Note);
    if (name == QLatin1String("EntryID"))
        return item->href();
    if (name == QLatin1String("Folder") || name == QLatin1String("Parent"))
        return m_folder(Kind::Note);
    return noteProperty(*item, name);
}

// Unlike the other setters, an unknown name answers false here.
bool ItemProperties::setNote(const QString& name, const QString& value)
{
    if (!isNoteWriteName(name)) {
        unknown("Unknown Property ", name);
        return false;
    }
    setNoteProperty(*m_current(Kind::Note), name, value);
    // A write that took answers true (the caller may rely on it).
    return true;
}

} // namespace zarn::office::outlook
