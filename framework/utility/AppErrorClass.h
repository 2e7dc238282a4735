#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <QString>

#include "platform/Prompt.h"

namespace zarn {

// The error manager of the process (GlobalErrors()): numbered messages with a
// level, a title and a text in which "%File", "%Field", "%Key", "%Message" and
// "%ErrorText" are filled in when the message is shown, and "|" breaks lines.
// SetFile names the window where the user keeps the table's records rather
// than the table itself.
class AppErrorClass {
public:
    enum class ErrorLevel {
        User,    // a question: Yes or No
        Notify,  // information
        Program, // a fault of the program
        Fatal,   // a fault that ends the operation
    };

    struct ErrorEntry {
        int Id = 0;
        ErrorLevel level = ErrorLevel::Notify;
        QString title;
        QString text;
    };

    // Error 33, a delete refused because other records depend on the record.
    static constexpr int kDeleteRefused = 33;
    // Error 10, the question before a form's changes are given up.
    static constexpr int kChangesLost = 10;
    // Its entry, which every table holds, so a form can always ask it.
    static ErrorEntry changesLostEntry();

    AppErrorClass();
    virtual ~AppErrorClass();

    // An entry replaces the one of the same number, so a table added at every
    // data-file open stays one entry per number.
    void AddErrors(const std::vector<ErrorEntry>& entries);
    // The table becomes exactly these entries.
    void SetErrors(const std::vector<ErrorEntry>& entries);
    // Puts the program's own wording of error 33 back after a table with another.
    void useDeleteRefusedWording();
    std::optional<ErrorEntry> entry(int number) const;

    // The table's stored name or its location ("/data/x.zrn/!WorkItem");
    // "%File" becomes the window that maintains it ("Day Book").
    virtual void SetFile(const QString& fileName);
    void SetField(const QString& field);
    void SetKey(const QString& key);
    void SetErrorText(const QString& errorText);
    QString file() const;

    // Shows the message and answers the button: Yes or No for a User entry, Ok
    // for the others.
    int Throw(int number);
    int ThrowMessage(int number, const QString& message);
    int ThrowFile(int number, const QString& fileName);

    // The message as Throw would show it.
    PromptMessage messageFor(int number) const;

    // What "%File" says for a stored table name; a name that no window keeps
    // stays as it is.
    static QString windowName(const QString& tableName);

private:
    PromptMessage compose(int number, const QString& message) const;

    mutable std::mutex m_mutex;
    std::map<int, ErrorEntry> m_entries;
    QString m_file;
    QString m_field;
    QString m_key;
    QString m_message;
    QString m_errorText;
};

} // namespace zarn
