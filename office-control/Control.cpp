/*
 * Dispatch object shared by every class in the table. A C vtable forwards a host's calls into
 * Control, which finds members by name or dispatch id, converts each argument to its parameter's
 * declared Type, runs the member and writes back its answer or its failure. Message, open and wait
 * sinks are process-wide and guarded by one mutex; each use copies them under the lock and calls
 * them outside it. A control counts its own references and deletes itself at zero, while a global
 * counter tracks how many controls exist.
 */
#include "office-control/Control.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace zarn::office {

namespace {

std::atomic<int> g_live{0};

struct Sinks {
    ZarnMessageSink message = nullptr;
    ZarnOpenSink open = nullptr;
    void* context = nullptr;
    ZarnTitledMessageSink titled = nullptr;
    void* titledContext = nullptr;
    ZarnWaitSink wait = nullptr;
    void* waitContext = nullptr;
};

std::mutex g_sinkMutex;
Sinks g_sinks;

// A number written as text, as automation converts it: blanks around it are
// allowed, a fraction is rounded half to even.
bool numberFromText(const char* text, double* out)
{
    // Examples: " 12 " and "1.5" parse; "", blanks alone, "12abc" and the out-of-range "1e999" do
    // not; "inf" and "nan" parse but are refused as not finite.
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (!*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end)
        return false;
    if (!std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// Empty counts as 0 and numeric kinds pass their number through; text is parsed and rounded by
// nearbyint before the range check. A Byte from "255.4" gives 255, from "255.6" gives 256 and so
// ZARN_E_OVERFLOW.
ZarnResult toNumber(const ZarnValue& v, int64_t lo, int64_t hi, int32_t* out)
{
    double d = 0;
    switch (v.type) {
    case ZARN_EMPTY: d = 0; break;
    case ZARN_BOOLEAN:
    case ZARN_BYTE:
    case ZARN_INTEGER:
    case ZARN_LONG: d = v.number; break;
    case ZARN_STRING:
        if (!numberFromText(v.text, &d))
            return ZARN_E_TYPEMISMATCH;
        d = std::nearbyint(d);
        break;
    default: return ZARN_E_TYPEMISMATCH;
    }
    if (d < double(lo) || d > double(hi))
        return ZARN_E_OVERFLOW;
    *out = int32_t(d);
    return ZARN_S_OK;
}

ZarnResult convert(const ZarnValue& v, Type type, Arg* out)
{
    switch (type) {
    // True is -1 and false 0. "true" or "false" in any case is taken as is; other text must be a
    // number, so "2" is true, "0" false and "yes" a type mismatch; Empty is false.
    case Type::Boolean: {
        if (v.type == ZARN_STRING && v.text) {
            if (strcasecmp(v.text, "true") == 0) {
                out->number = -1;
                return ZARN_S_OK;
            }
            if (strcasecmp(v.text, "false") == 0) {
                out->number = 0;
                return ZARN_S_OK;
            }
        }
        double d = 0;
        if (v.type == ZARN_STRING) {
            if (!numberFromText(v.text, &d))
                return ZARN_E_TYPEMISMATCH;
        } else if (v.type == ZARN_BOOLEAN || v.type == ZARN_BYTE || v.type == ZARN_INTEGER || v.type == ZARN_LONG) {
            d = v.number;
        } else if (v.type != ZARN_EMPTY) {
            return ZARN_E_TYPEMISMATCH;
        }
        out->number = d != 0 ? -1 : 0;
        return ZARN_S_OK;
    }
    case Type::Byte: return toNumber(v, 0, 255, &out->number);
    case Type::Integer: return toNumber(v, -32768, 32767, &out->number);
    case Type::Long:
        return toNumber(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &out->number);
    case Type::String:
        // Booleans become "True" or "False" and numbers their decimal digits, so 42 becomes "42".
        out->isText = true;
        switch (v.type) {
        case ZARN_STRING: out->text = v.text ? v.text : ""; return ZARN_S_OK;
        case ZARN_EMPTY: out->text.clear(); return ZARN_S_OK;
        case ZARN_BOOLEAN: out->text = v.number ? "True" : "False"; return ZARN_S_OK;
        case ZARN_BYTE:
        case ZARN_INTEGER:
        case ZARN_LONG: out->text = std::to_string(v.number); return ZARN_S_OK;
        default: return ZARN_E_TYPEMISMATCH;
        }
    case Type::Variant:
        // Text is kept, and a number it spells within the 32-bit range is also stored, rounded;
        // other text leaves number at the 0 that invoke set before conversion. Other kinds keep
        // only their number.
        if (v.type == ZARN_STRING) {
            out->isText = true;
            out->text = v.text ? v.text : "";
            double d = 0;
            if (numberFromText(v.text, &d) && std::fabs(d) < 2147483648.0)
                out->number = int32_t(std::nearbyint(d));
        } else {
            out->number = v.number;
        }
        return ZARN_S_OK;
    }
    return ZARN_E_TYPEMISMATCH;
}

// What a call's arguments said (an account's password) is not kept past the call.
void wipe(Args& args)
{
    // The characters are overwritten in place; the length is not changed.
    for (Arg& a : args)
        std::fill(a.text.begin(), a.text.end(), '\0');
}

ZarnResult refused(Args& args, ZarnResult why)
{
    // Each refusal during conversion comes through here, so the arguments converted before the
    // failing one are wiped too.
    wipe(args);
    return why;
}

void setDefault(const Param& p, Arg& a)
{
    a.number = p.number;
    if (p.type == Type::String) {
        a.isText = true;
        a.text = p.text;
    }
}

// The value a member answers when it failed: 0, false, an empty text or nothing.
Answer failureValue(Type result)
{
    return result == Type::String ? Answer::string({}) : Answer{result, 0, {}, {}};
}

// The C entry points of the dispatch table.
uint32_t cAddRef(ZarnDispatch* self)
{
    // These casts hold only for objects created as a Control, whose constructor installs
    // kDispatchVtbl.
    return static_cast<Control*>(self)->addRef();
}
uint32_t cRelease(ZarnDispatch* self)
{
    return static_cast<Control*>(self)->release();
}
ZarnResult cGetIdOfName(ZarnDispatch* self, const char* name, int32_t* dispId)
{
    return static_cast<Control*>(self)->idOfName(name, dispId);
}
ZarnResult cInvoke(ZarnDispatch* self, int32_t dispId, const ZarnValue* args, int32_t count, ZarnValue* result,
                   ZarnValue* error)
{
    return static_cast<Control*>(self)->invoke(dispId, args, count, result, error);
}
void cClear(ZarnDispatch* self, ZarnValue* value)
{
    static_cast<Control*>(self)->clear(value);
}

const ZarnDispatchVtbl kDispatchVtbl = {&cAddRef, &cRelease, &cGetIdOfName, &cInvoke, &cClear};

} // namespace

void setSinks(ZarnMessageSink message, ZarnOpenSink open, void* context)
{
    // A call already under way keeps the copy of the sinks it took, so replacing them never
    // affects a message in flight.
    std::lock_guard lock(g_sinkMutex);
    g_sinks.message = message;
    g_sinks.open = open;
    g_sinks.context = context;
}

void setTitledSink(ZarnTitledMessageSink sink, void* context)
{
    std::lock_guard lock(g_sinkMutex);
    g_sinks.titled = sink;
    g_sinks.titledContext = context;
}

void setWaitSink(ZarnWaitSink sink, void* context)
{
    std::lock_guard lock(g_sinkMutex);
    g_sinks.wait = sink;
    g_sinks.waitContext = context;
}

// The sink is captured once, so the begin, each turn and the end of one wait reach the same host
// callback even if setWaitSink changes it meanwhile.
HostWait::HostWait(const std::string& path, int seconds)
{
    {
        std::lock_guard lock(g_sinkMutex);
        m_sink = g_sinks.wait;
        m_context = g_sinks.waitContext;
    }
    if (m_sink)
        m_sink(m_context, ZARN_WAIT_BEGIN, seconds, path.c_str());
}

HostWait::~HostWait()
{
    if (m_sink)
        m_sink(m_context, ZARN_WAIT_END, 0, nullptr);
}

void HostWait::turn()
{
    if (m_sink)
        m_sink(m_context, ZARN_WAIT_TURN, 0, nullptr);
}

namespace {
// The caption of the control whose member runs on this thread.
thread_local const char* t_caption = "";
} // namespace

void sendMessage(const std::string& text)
{
    sendMessage(std::string(), text);
}

void sendMessage(const std::string& title_, const std::string& text)
{
    // An empty title takes the caption of the control whose member runs on this thread, empty
    // outside any call. The titled sink is preferred, then the plain one, then standard error.
    const std::string title = title_.empty() ? std::string(t_caption) : title_;
    Sinks s;
    {
        std::lock_guard lock(g_sinkMutex);
        s = g_sinks;
    }
    if (s.titled)
        s.titled(s.titledContext, title.c_str(), text.c_str());
    else if (s.message)
        s.message(s.context, text.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

bool handToDesktop(const std::string& path)
{
    Sinks s;
    {
        std::lock_guard lock(g_sinkMutex);
        s = g_sinks;
    }
    // Without an open sink the answer is false; a nonzero result from the sink means success.
    return s.open && s.open(s.context, path.c_str()) != 0;
}

Control::Control(const ClassEntry& entry) : m_entry(entry)
{
    // The table holds pointers into entry.members, so those must outlive the control, as
    // classTable's statics do; sorting by id lets memberById search it in logarithmic time.
    vtbl = &kDispatchVtbl;
    ++g_live;
    m_byId.reserve(entry.members->size());
    for (const Member& m : *entry.members)
        m_byId.emplace_back(m.dispId, &m);
    // A dispatch id given twice keeps its first member, as a scan of the table would.
    std::stable_sort(m_byId.begin(), m_byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

const Member* Control::memberById(int32_t dispId) const
{
    const auto it = std::lower_bound(m_byId.begin(), m_byId.end(), dispId,
                                     [](const auto& entry, int32_t id) { return entry.first < id; });
    return it != m_byId.end() && it->first == dispId ? it->second : nullptr;
}

Control::~Control()
{
    --g_live;
}

int Control::liveCount()
{
    return g_live.load();
}

uint32_t Control::addRef()
{
    return ++m_refs;
}

uint32_t Control::release()
{
    // The count is copied to a local first, so the return after delete touches no member.
    const uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

ZarnResult Control::idOfName(const char* name, int32_t* dispId) const
{
    if (!name || !dispId)
        return ZARN_E_POINTER;
    // A linear, case-insensitive scan in table order, so "opendoc" finds OpenDoc's id.
    for (const Member& m : *m_entry.members) {
        if (strcasecmp(m.name, name) == 0) {
            *dispId = m.dispId;
            return ZARN_S_OK;
        }
    }
    return ZARN_E_UNKNOWNNAME;
}

ZarnResult Control::invoke(int32_t dispId, const ZarnValue* args, int32_t count, ZarnValue* result, ZarnValue* error)
{
    // Result and error are made Empty before any later failure, so the host can clear them
    // whatever the outcome. Argument i feeds parameter i; missing trailing arguments and
    // ZARN_MISSING take defaults, so Search called with one argument takes all eight find options
    // from the table.
    if (!result || !error || (count > 0 && !args) || count < 0)
        return ZARN_E_POINTER;
    *result = zarnMissing();
    result->type = ZARN_EMPTY;
    *error = *result;
    const Member* m = memberById(dispId);
    if (!m)
        return ZARN_E_MEMBERNOTFOUND;
    if (size_t(count) > m->params.size())
        return ZARN_E_BADPARAMCOUNT;

    // A call's arguments keep their room from one call to the next (a walk
    // names long properties thousands of times); a call made while a member
    // of this control runs gets its own, on the stack.
    std::array<std::byte, 12 * sizeof(Arg)> space;
    std::pmr::monotonic_buffer_resource arena(space.data(), space.size());
    Args nested(&arena);
    // While a member of this control runs it is still reading m_args, so a nested call converts
    // into the stack-backed list instead; past twelve arguments the arena takes further memory
    // from the default resource.
    Args& converted = m_running ? nested : m_args;
    converted.resize(m->params.size());
    for (size_t i = 0; i < m->params.size(); ++i) {
        const Param& p = m->params[i];
        Arg& a = converted[i];
        // A reused Arg still holds the previous call's values, so each is reset before it is
        // filled.
        a.number = 0;
        a.isText = false;
        a.text.clear();
        if (i >= size_t(count) || args[i].type == ZARN_MISSING) {
            if (!p.optional)
                return refused(converted, ZARN_E_PARAMNOTOPTIONAL);
            setDefault(p, a);
            continue;
        }
        if (ZarnResult r = convert(args[i], p.type, &a); r != ZARN_S_OK)
            return refused(converted, r);
    }

    // The control stays alive through its own call, whatever the member does.
    addRef();
    // The running flag and caption are saved here and put back after the call, so a nested call
    // restores the outer call's state.
    const bool wasRunning = std::exchange(m_running, true);
    const char* outerCaption = std::exchange(t_caption, caption());
    ZarnResult outcome = ZARN_S_OK;
    try {
        writeAnswer(run(*m, converted), result);
    } catch (const Reported&) {
        writeAnswer(failureValue(m->result), result);
    } catch (...) {
        const Failure f = failureOf(std::current_exception());
        switch (m->onError) {
        case OnError::Label:
            sendMessage(messageFor(*m, converted, f));
            writeAnswer(failureValue(m->result), result);
            break;
        case OnError::Silent: writeAnswer(failureValue(m->result), result); break;
        // Under None the result stays Empty and the description is copied with strdup; the host
        // gives it back through clear, which frees any string that is not the lent buffer.
        case OnError::None:
            error->type = ZARN_STRING;
            error->number = f.number;
            error->text = strdup(f.description.c_str());
            outcome = ZARN_E_EXCEPTION;
            break;
        }
    }
    m_running = wasRunning;
    t_caption = outerCaption;
    wipe(converted);
    // Last, because it may delete this; outcome is a local and survives.
    release();
    return outcome;
}

void Control::writeAnswer(const Answer& a, ZarnValue* out)
{
    out->number = a.number;
    out->text = nullptr;
    switch (a.type) {
    case Type::Boolean: out->type = ZARN_BOOLEAN; break;
    case Type::Byte: out->type = ZARN_BYTE; break;
    case Type::Integer: out->type = ZARN_INTEGER; break;
    case Type::Long: out->type = ZARN_LONG; break;
    case Type::String: {
        out->type = ZARN_STRING;
        const std::string_view text = a.textView();
        // One string answer at a time borrows m_answerText; while it is out, later answers get
        // strndup copies, so two string answers held at once are one borrowed buffer and one heap
        // copy, both returned through clear.
        if (m_answerLent) {
            out->text = strndup(text.data(), text.size());
        } else {
            m_answerText.assign(text);
            m_answerLent = true;
            out->text = m_answerText.data();
        }
        break;
    }
    case Type::Variant:
        out->type = ZARN_EMPTY;
        out->number = 0;
        break;
    }
}

void Control::clear(ZarnValue* value)
{
    if (!value)
        return;
    if (value->type == ZARN_STRING && value->text) {
        // The lent buffer is recognised by its address and only marked free to lend again; any
        // other text is freed.
        if (m_answerLent && value->text == m_answerText.data())
            m_answerLent = false;
        else
            free(value->text);
    }
    value->type = ZARN_EMPTY;
    value->number = 0;
    value->text = nullptr;
}

Failure Control::failureOf(std::exception_ptr e) const
{
    // Failure is caught first so its own number is kept; other exceptions report kErrorOfficeCall
    // with what() or a fixed text.
    try {
        std::rethrow_exception(e);
    } catch (const Failure& f) {
        return f;
    } catch (const std::exception& x) {
        return {kErrorOfficeCall, x.what()};
    } catch (...) {
        return {kErrorOfficeCall, "Unexpected error."};
    }
}

std::string Control::messageFor(const Member& member, const Args&, const Failure& f) const
{
    // The label comes straight before the description, so OpenDoc's message is "OpenDoc " followed
    // by it.
    return std::string(member.label) + f.description;
}

} // namespace zarn::office
