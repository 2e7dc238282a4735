#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>

#include <QList>
#include <QString>

// Late-bound calls into the office control library: create a control by its
// ProgID and call a member by name with positional, typed arguments. The
// library (libzarnoffice.so) is loaded from the program's own folder the
// first time a control is made; there is no registration step.
//
//     using namespace zarn::automation;
//     QString why;
//     std::unique_ptr<Object> word = Object::create("ZarnOffice50.ZarnWord", &why);
//     if (!word) return fail(why);
//     word->call("Start");
//     word->call("CreateDoc", {Value("/home/ann/Templates/Letter.dot")});
//     // Replace("<i:Name>", "Ann Lee", , , -1): two left-out positions keep their defaults.
//     CallResult r = word->call("Replace", {Value("<i:Name>"), Value("Ann Lee"), Value(), Value(),
//                                           Value::boolean(true)});
//     if (r.ok() && r.text() == "1") { /* replaced */ }
//     QString body = word->call("ReadText", {Value::longValue(0), Value::longValue(0)}).text();
//
// Nothing is parsed: a member name and values go in, a value comes out. An
// argument of another type is converted by the control to the declared type
// (a number for a text parameter, "12" for a Long); one that cannot be fails
// the call with TypeMismatch or Overflow and the member does not run.
//
// Controls are called one call at a time from the thread that made them.
// Their messages (a failed save, a missing document) reach the installed
// Prompt; a document made visible is handed to the desktop's opener.

namespace zarn::automation {

// One argument or answer. A default Value is a left-out argument.
class Value {
public:
    enum class Type { Missing, Empty, Boolean, Byte, Integer, Long, String };

    Value() = default;
    Value(const QString& text) : m_type(Type::String), m_text(text) {}
    Value(const char* text) : m_type(Type::String), m_text(QString::fromUtf8(text)) {}

    static Value boolean(bool on) { return Value(Type::Boolean, on ? -1 : 0); }
    static Value byte(int n) { return Value(Type::Byte, n); }
    static Value integer(int n) { return Value(Type::Integer, n); }
    static Value longValue(int32_t n) { return Value(Type::Long, n); }
    static Value empty() { return Value(Type::Empty, 0); }

    Type type() const { return m_type; }
    int32_t number() const { return m_number; }
    // The answer as the program compares it: "1", "0", "-1" for true, a count,
    // the text itself, or an empty text for Empty and Missing.
    QString text() const;

private:
    Value(Type type, int32_t number) : m_type(type), m_number(number) {}

    Type m_type = Type::Missing;
    int32_t m_number = 0;
    QString m_text;
};

enum class CallStatus {
    Ok,
    UnknownName,      // no member of that name; the control is unchanged
    BadArgumentCount, // more arguments than the member has parameters
    ArgumentMissing,  // a required argument was left out
    TypeMismatch,     // an argument cannot become the declared type
    Overflow,         // an argument is out of the declared type's range
    Failed,           // the member raised an error: errorNumber, errorText
    NotAvailable,     // the control is gone or the library is not loaded
};

struct CallResult {
    CallStatus status = CallStatus::NotAvailable;
    Value value;
    int32_t errorNumber = 0;
    QString errorText;

    bool ok() const { return status == CallStatus::Ok; }
    QString text() const { return value.text(); }
};

// A control made by ProgID; destroying it releases the control (which closes
// nothing in the office).
class Object {
public:
    // The control of progId, or null with the reason in error.
    static std::unique_ptr<Object> create(const QString& progId, QString* error = nullptr);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    CallResult call(const QString& member, std::span<const Value> args);
    CallResult call(const QString& member, const QList<Value>& args = {});
    // call("GetContactProperty", {Value("FullName")}): the arguments stay on the stack.
    CallResult call(const QString& member, std::initializer_list<Value> args);
    // Whether a call of this control is under way on this thread: the
    // program runs events while it waits (a save), and the control must
    // outlive its call. Another call of it meanwhile fails at once, saying
    // a save is under way.
    bool calling() const;

    struct Private;

private:
    explicit Object(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

// Replaces where the controls' messages go; by default they reach the
// installed Prompt titled "Word Processor". text uses "|" for a line break.
void setMessageHandler(std::function<void(const QString& text)> handler);
// The same, answering the handler it replaces (empty for the default), so a
// caller can take the messages of a few calls and put the old one back.
std::function<void(const QString& text)> exchangeMessageHandler(std::function<void(const QString& text)> handler);
// A control's bounded wait for its office (a save): Begin with the bound in
// seconds and the file written, Turn about twenty times a second while it
// goes on, End once it is over, whatever its outcome.
enum class WaitPhase { Begin, Turn, End };
using WaitHandler = std::function<void(WaitPhase phase, int seconds, const QString& path)>;
// Replaces what runs while a control waits, answering the handler it
// replaces; by default nothing does, and the calling thread waits.
WaitHandler exchangeWaitHandler(WaitHandler handler);
// Replaces how a visible document reaches the desktop; by default the
// desktop's opener (xdg-open). Answers true when it was handed over.
void setOpenHandler(std::function<bool(const QString& path)> handler);

// The library file the program loads: libzarnoffice.so in the program's folder.
QString libraryPath();
// Unloads the library when no control of it is alive (it then ends its
// office); true when it is not loaded afterwards.
bool unloadUnused();

} // namespace zarn::automation
