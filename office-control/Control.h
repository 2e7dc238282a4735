#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "office-control/ClassTable.h"
#include "zarnoffice.h"

// The dispatch side of a control: member names to dispatch ids, arguments
// converted to the declared types (or the call refused before the member
// runs), results written as automation values, and errors reported as the
// class table says. A control class only implements run().

namespace zarn::office {

// An argument after conversion: number for Boolean (-1/0), Byte, Integer and
// Long, text (UTF-8) for String; a Variant keeps both as far as they apply.
struct Arg {
    int32_t number = 0;
    std::string text;
    bool isText = false;

    bool flag() const { return number != 0; }
};
// A call's arguments; the control's own calls keep them on the stack.
using Args = std::pmr::vector<Arg>;

struct Answer {
    Type type = Type::Variant;
    int32_t number = 0;
    std::string text;
    // A String answer's text held by the control until the call returns, in
    // place of text: it is copied once, to the caller.
    std::string_view borrowed;

    static Answer byte(int32_t n) { return {Type::Byte, n, {}, {}}; }
    static Answer boolean(bool on) { return {Type::Boolean, on ? -1 : 0, {}, {}}; }
    static Answer integer(int32_t n) { return {Type::Integer, n, {}, {}}; }
    static Answer longValue(int32_t n) { return {Type::Long, n, {}, {}}; }
    static Answer string(std::string s) { return {Type::String, 0, std::move(s), {}}; }
    static Answer view(std::string_view s) { return {Type::String, 0, {}, s.data() ? s : std::string_view("")}; }
    static Answer empty() { return {}; }

    std::string_view textView() const { return borrowed.data() ? borrowed : std::string_view(text); }
};

// An error raised inside a member: a number and a description.
struct Failure {
    int32_t number = 0;
    std::string description;
};

// Thrown by a member that has already told the user: the call just answers
// its failure value.
struct Reported {};

// Error numbers of our own.
constexpr int32_t kErrorOfficeCall = 440; // the office refused a call
constexpr int32_t kErrorNoObject = 91;    // no office or no document yet
constexpr int32_t kErrorBadValue = 5;     // an argument the member cannot use

// Where messages and visible documents go (the host's sinks). A message
// without a caption of its own takes that of the control whose member is
// running, when it has one; else the host gives it its default.
void sendMessage(const std::string& text);
// A message with a caption of its own.
void sendMessage(const std::string& title, const std::string& text);
bool handToDesktop(const std::string& path);
void setSinks(ZarnMessageSink message, ZarnOpenSink open, void* context);
void setTitledSink(ZarnTitledMessageSink sink, void* context);
void setWaitSink(ZarnWaitSink sink, void* context);

// A bounded wait for the office, told to the host's wait sink (when it has
// one) as it begins, at each turn and as it ends.
class HostWait {
public:
    HostWait(const std::string& path, int seconds);
    ~HostWait();
    HostWait(const HostWait&) = delete;
    HostWait& operator=(const HostWait&) = delete;

    // Whether the host is told: without a sink, nobody needs turns.
    bool told() const { return m_sink != nullptr; }
    void turn();

private:
    ZarnWaitSink m_sink = nullptr;
    void* m_context = nullptr;
};

class Control : public ZarnDispatch {
public:
    explicit Control(const ClassEntry& entry);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Controls alive in the process (DllCanUnloadNow).
    static int liveCount();

    uint32_t addRef();
    uint32_t release();
    // Frees a value this control wrote (the dispatch table's Clear).
    void clear(ZarnValue* value);
    ZarnResult idOfName(const char* name, int32_t* dispId) const;
    ZarnResult invoke(int32_t dispId, const ZarnValue* args, int32_t count, ZarnValue* result, ZarnValue* error);

protected:
    virtual Answer run(const Member& member, const Args& args) = 0;
    // The caption of this control's messages that have none of their own.
    virtual const char* caption() const { return ""; }
    // Turns the exception being handled into a Failure.
    virtual Failure failureOf(std::exception_ptr e) const;
    // The message a Label member shows for a failure: its label and the description.
    virtual std::string messageFor(const Member& member, const Args& args, const Failure& f) const;

    const ClassEntry& m_entry;

private:
    const Member* memberById(int32_t dispId) const;
    void writeAnswer(const Answer& a, ZarnValue* out);

    std::atomic<uint32_t> m_refs{1};
    // The class's members by dispatch id, sorted: every call looks one up.
    std::vector<std::pair<int32_t, const Member*>> m_byId;
    // The text of the last String answer, lent to the caller until it clears
    // that answer: a walk reads thousands of values, and each would otherwise
    // be a heap copy made and freed. A second answer while it is still lent
    // gets a copy of its own.
    std::string m_answerText;
    bool m_answerLent = false;
    // The arguments of the call running, and whether one is.
    Args m_args;
    bool m_running = false;
};

} // namespace zarn::office
