/*
 * Keeps a table of error entries by number, each with a level, a title and a text holding
 * place-holders, and builds prompt messages from them. The setters store the current file (turned
 * into a window name), field, key and error text. compose fills those into an entry's title and
 * text and picks the icon and buttons from its level, and the Throw methods pass the result to
 * prompt(). One mutex guards the entries and the stored values, and each method takes it only for
 * its own reads and writes.
 */
#include "framework/utility/AppErrorClass.h"

#include <algorithm>

namespace zarn {

namespace {

AppErrorClass::ErrorEntry deleteRefusedEntry()
{
    return {AppErrorClass::kDeleteRefused, AppErrorClass::ErrorLevel::Notify, QStringLiteral("Cannot delete record!"),
            QStringLiteral("This record has other information that is dependant upon it in the %File.||"
                           "It cannot be deleted until you delete the information from the %File first.")};
}

// Stored table name -> the window in which its records are kept. Tables not
// listed here keep their own name.
struct WindowName {
    const char* table;
    const char* window;
};
// windowName matches these exactly and case-sensitively; several tables share one window.
constexpr WindowName kWindowNames[] = {
    {"Account", "Chart of Accounts"},
    {"Authority", "Master Authorities window"},
    {"Appointment", "Diary"},
    {"Chronology", "Chronology window"},
    {"Documents", "Document Register"},
    {"Estimate", "Estimate window"},
    {"EstimateItem", "Estimate window"},
    {"Expenditure", "Spend Money window"},
    {"Firm", "Contacts window"},
    {"Income", "Receive Money window"},
    {"Invoice", "Invoices window"},
    {"Pack", "Document Pack"},
    {"PackItem", "Document Pack Items"},
    {"Matter", "Matter window"},
    {"MatterContact", "Matter"},
    {"Receipt", "Receive Money window"},
    {"ReceiptAllocation", "Receive Money window"},
    {"Tasks", "Tasks window"},
    {"Topic", "Topics window"},
    {"WorkItem", "Day Book"},
    {"Users", "Users window"},
};

// Fills the place-holders in one pass, so a value that itself holds "%File"
// is shown as it is.
QString fill(const QString& text, const std::vector<std::pair<QLatin1String, QString>>& values)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        // At a "%" the names are tried in the caller's order and the first that matches is taken;
        // an unknown "%" word is copied as it stands.
        if (text.at(i) == QLatin1Char('%')) {
            for (const auto& [name, value] : values) {
                if (QStringView(text).mid(i).startsWith(name)) {
                    out += value;
                    // Example: "in the %File." with %File set to "Diary" becomes "in the Diary.";
                    // the index skips the whole name, so the inserted value is never scanned.
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

} // namespace

AppErrorClass::ErrorEntry AppErrorClass::changesLostEntry()
{
    return {kChangesLost, ErrorLevel::User, QStringLiteral("Changes will be lost!"),
            QStringLiteral("Are you sure you want to cancel?")};
}

AppErrorClass::AppErrorClass()
{
    // Both built-in entries are registered here; a later SetErrors replaces them along with
    // everything else.
    AddErrors({changesLostEntry()});
    useDeleteRefusedWording();
}

AppErrorClass::~AppErrorClass() = default;

void AppErrorClass::AddErrors(const std::vector<ErrorEntry>& entries)
{
    std::lock_guard lock(m_mutex);
    // An entry whose Id is already present replaces the old one.
    for (const ErrorEntry& e : entries)
        m_entries[e.Id] = e;
}

void AppErrorClass::SetErrors(const std::vector<ErrorEntry>& entries)
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    for (const ErrorEntry& e : entries)
        m_entries[e.Id] = e;
}

void AppErrorClass::useDeleteRefusedWording()
{
    AddErrors({deleteRefusedEntry()});
}

std::optional<AppErrorClass::ErrorEntry> AppErrorClass::entry(int number) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(number);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

QString AppErrorClass::windowName(const QString& tableName)
{
    for (const WindowName& w : kWindowNames)
        if (tableName == QLatin1String(w.table))
            return QLatin1String(w.window);
    return tableName;
}

void AppErrorClass::SetFile(const QString& fileName)
{
    QString name = fileName;
    if (!name.isEmpty()) {
        // With no separator lastIndexOf gives -1, and mid(0) keeps the whole name.
        const qsizetype sep = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
        name = name.mid(sep + 1);
        if (name.startsWith(QLatin1Char('!')))
            name.remove(0, 1);
        // Example: C:\data\!Appointment becomes "Appointment", which windowName turns into
        // "Diary".
        name = windowName(name.trimmed());
    }
    std::lock_guard lock(m_mutex);
    m_file = name;
}

void AppErrorClass::SetField(const QString& field)
{
    std::lock_guard lock(m_mutex);
    m_field = field;
}

void AppErrorClass::SetKey(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_key = key;
}

void AppErrorClass::SetErrorText(const QString& errorText)
{
    std::lock_guard lock(m_mutex);
    m_errorText = errorText;
}

QString AppErrorClass::file() const
{
    std::lock_guard lock(m_mutex);
    return m_file;
}

PromptMessage AppErrorClass::compose(int number, const QString& message) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(number);
    PromptMessage m;
    // An unknown number still yields a message, e.g. "Error 42 has no message." with the stop
    // icon.
    if (it == m_entries.end()) {
        m.title = QStringLiteral("Unknown Error");
        m.text = QStringLiteral("Error %1 has no message.").arg(number);
        m.icon = Icon::Stop;
        return m;
    }
    const ErrorEntry& e = it->second;
    const std::vector<std::pair<QLatin1String, QString>> values{
        {QLatin1String("%File"), m_file},
        {QLatin1String("%Field"), m_field},
        {QLatin1String("%Key"), m_key},
        {QLatin1String("%Message"), message},
        {QLatin1String("%ErrorText"), m_errorText},
    };
    m.title = fill(e.title, values);
    m.text = fill(e.text, values);
    // Only the User level sets buttons (Yes and No, with Yes as the default); the other levels set
    // only the icon.
    switch (e.level) {
    case ErrorLevel::User:
        m.icon = Icon::Question;
        m.buttons = Button::Yes | Button::No;
        m.defaultButton = Button::Yes;
        break;
    case ErrorLevel::Notify: m.icon = Icon::Exclamation; break;
    case ErrorLevel::Program:
    case ErrorLevel::Fatal: m.icon = Icon::Stop; break;
    }
    return m;
}

PromptMessage AppErrorClass::messageFor(int number) const
{
    QString message;
    {
        // Copied in its own scope because compose takes the same lock.
        std::lock_guard lock(m_mutex);
        message = m_message;
    }
    return compose(number, message);
}

int AppErrorClass::Throw(int number)
{
    // The %Message value is the one last stored by ThrowMessage.
    return prompt().message(messageFor(number));
}

int AppErrorClass::ThrowMessage(int number, const QString& message)
{
    {
        std::lock_guard lock(m_mutex);
        // Stored so that later Throw calls reuse this message.
        m_message = message;
    }
    return prompt().message(compose(number, message));
}

int AppErrorClass::ThrowFile(int number, const QString& fileName)
{
    // The file name stays set for later messages too.
    SetFile(fileName);
    return Throw(number);
}

} // namespace zarn
