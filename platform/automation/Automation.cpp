/*
 * Loads the office control library with dlopen and routes its callbacks to replaceable handlers,
 * then wraps each control it makes in an Object that calls members by name. A mutex guards
 * loading, counting live Objects and unloading. Each call resolves a dispatch ID and caches it per
 * control. It converts the arguments to wire values, with all texts packed in one stack buffer,
 * and calls Invoke. Thread-local state records which control is calling on this thread and which
 * are waiting for their office. A call to a control that is waiting is refused at once.
 */
#include "platform/automation/Automation.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <QHash>
#include <QStringEncoder>
#include <QVarLengthArray>

#include "office-control/include/zarnoffice.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn::automation {

namespace {

// The loaded library's handle and entry points; liveObjects counts Objects not yet destroyed. A
// default Library, with a null handle, means not loaded, and unloadUnused resets to it.
struct Library {
    void* handle = nullptr;
    decltype(&DllGetClassObject) getClassObject = nullptr;
    decltype(&DllCanUnloadNow) canUnloadNow = nullptr;
    decltype(&ZarnOfficeClassId) classId = nullptr;
    decltype(&ZarnOfficeSetSinks) setSinks = nullptr;
    int liveObjects = 0;
};

std::mutex& libraryMutex()
{
    static std::mutex m;
    return m;
}

Library& library()
{
    static Library l;
    return l;
}

// An empty handler means the default: a Prompt message, or the desktop opener for openHandler.
std::function<void(const QString&)>& messageHandler()
{
    static std::function<void(const QString&)> h;
    return h;
}

std::function<bool(const QString&)>& openHandler()
{
    static std::function<bool(const QString&)> h;
    return h;
}

WaitHandler& waitHandler()
{
    static WaitHandler h;
    return h;
}

// A set handler gets the text alone; with none, the message is shown under the caption "Word
// Processor".
void messageTrampoline(void*, const char* text)
{
    const QString t = QString::fromUtf8(text);
    if (messageHandler())
        messageHandler()(t);
    else
        showMessage(QStringLiteral("Word Processor"), t, Icon::Exclamation);
}

void titledTrampoline(void*, const char* title, const char* text)
{
    // An empty caption from the library falls back to "Word Processor", as in messageTrampoline.
    const QString t = QString::fromUtf8(text);
    const QString caption = QString::fromUtf8(title);
    if (messageHandler())
        messageHandler()(t);
    else
        showMessage(caption.isEmpty() ? QStringLiteral("Word Processor") : caption, t, Icon::Exclamation);
}

int32_t openTrampoline(void*, const char* path)
{
    const QString p = QString::fromUtf8(path);
    // The library gets 1 when the document was handed over and 0 when it was not.
    if (openHandler())
        return openHandler()(p) ? 1 : 0;
    return process::openWithDesktop(p) ? 1 : 0;
}

// The library opens no file the program has open as a data file.
int32_t fileCheckTrampoline(void*, const char* path, char* reason, int32_t reasonSize)
{
    // Answers 0 to let the library open the path, or 1 to refuse it, with the reason copied into
    // reason.
    const std::optional<QString> refused = refusalOf(QString::fromUtf8(path));
    if (!refused)
        return 0;
    if (reasonSize > 0) {
        const QByteArray text = refused->toUtf8();
        // The copy is cut to leave room for the NUL: with reasonSize 8 and a 20-byte message, 7
        // bytes and a NUL are written. When reasonSize is 0 or less, nothing is written.
        const auto n = std::min<qsizetype>(text.size(), qsizetype(reasonSize) - 1);
        std::memcpy(reason, text.constData(), size_t(n));
        reason[n] = '\0';
    }
    return 1;
}

// Declared here so loadLibrary can install it, and defined once Object::Private and the
// thread-local state it updates exist.
void waitTrampoline(void*, int32_t phase, int32_t seconds, const char* path);

template <typename F>
bool resolve(void* handle, const char* name, F& out)
{
    // The symbol's address is cast to the entry's own pointer type; a missing symbol leaves out
    // null and answers false.
    out = reinterpret_cast<F>(dlsym(handle, name));
    return out != nullptr;
}

// Loads the library once; the caller holds libraryMutex().
bool loadLibrary(QString* error)
{
    Library& l = library();
    // Once loaded, the library stays until unloadUnused closes it; later calls do nothing more.
    if (l.handle)
        return true;
    const QByteArray path = libraryPath().toLocal8Bit();
    void* h = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        if (error)
            *error = QStringLiteral("The office control library could not be loaded: %1")
                         .arg(QString::fromLocal8Bit(dlerror()));
        return false;
    }
    // The entries are resolved into a local and copied into library() only when all four are
    // found. A failed load therefore leaves the handle null, and the next create tries again.
    Library loaded;
    loaded.handle = h;
    if (!resolve(h, "DllGetClassObject", loaded.getClassObject) || !resolve(h, "DllCanUnloadNow", loaded.canUnloadNow)
        || !resolve(h, "ZarnOfficeClassId", loaded.classId) || !resolve(h, "ZarnOfficeSetSinks", loaded.setSinks)) {
        dlclose(h);
        if (error)
            *error =
                QStringLiteral("The office control library %1 is not a Zarn office control library.").arg(libraryPath());
        return false;
    }
    // The wait sink is left null here. It and the titled and file-check sinks are installed only
    // if the library exports their setters.
    loaded.setSinks(&messageTrampoline, &openTrampoline, nullptr);
    // Captions of their own, where the library has them.
    using TitledSetter = void (*)(ZarnTitledMessageSink, void*);
    if (auto titled = reinterpret_cast<TitledSetter>(dlsym(h, "ZarnOfficeSetTitledSink")))
        titled(&titledTrampoline, nullptr);
    using FileCheckSetter = void (*)(ZarnFileCheck, void*);
    if (auto check = reinterpret_cast<FileCheckSetter>(dlsym(h, "ZarnOfficeSetFileCheck")))
        check(&fileCheckTrampoline, nullptr);
    using WaitSetter = void (*)(ZarnWaitSink, void*);
    if (auto wait = reinterpret_cast<WaitSetter>(dlsym(h, "ZarnOfficeSetWaitSink")))
        wait(&waitTrampoline, nullptr);
    l = loaded;
    return true;
}

// A call's arguments are few and short: their wire forms stay on the stack,
// the texts end to end in one buffer, each with its NUL.
using WireTexts = QVarLengthArray<char, 512>;

// Appends the text's UTF-8 and a NUL to texts; answers where it starts.
qsizetype appendText(const QString& text, WireTexts& texts)
{
    // requiredSpace gives an upper bound, so the buffer grows by that much plus a NUL, then
    // shrinks to what was written. Callers keep the returned offset rather than a pointer, because
    // growing past the 512 inline chars can move the buffer.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype start = texts.size();
    texts.resize(start + encoder.requiredSpace(text.size()) + 1);
    char* end = encoder.appendToBuffer(texts.data() + start, text);
    // A text on the wire ends at its first NUL: one inside it is left out,
    // so nothing after it is lost.
    end = std::remove(texts.data() + start, end, '\0');
    *end = '\0';
    // For the text "a\0b" at start 0, the buffer ends as "ab\0" and its size is 3.
    texts.resize(end + 1 - texts.data());
    return start;
}

// A string's text is set by the caller, once every text is in place.
ZarnValue toWire(const Value& v)
{
    // Only the type is set for a String here; its text pointer stays null until call fills it in.
    switch (v.type()) {
    case Value::Type::Missing: return zarnMissing();
    case Value::Type::Empty: {
        ZarnValue e = zarnMissing();
        e.type = ZARN_EMPTY;
        return e;
    }
    // Value::boolean stores true as -1, so any non-zero number is sent as true.
    case Value::Type::Boolean: return zarnBoolean(v.number() != 0);
    case Value::Type::Byte: return zarnByte(v.number());
    case Value::Type::Integer: return zarnInteger(v.number());
    case Value::Type::Long: return zarnLong(v.number());
    case Value::Type::String: return zarnString(nullptr);
    }
    return zarnMissing();
}

// A null text comes back as an empty string, and an unknown wire type as a Missing Value.
Value fromWire(const ZarnValue& v)
{
    switch (v.type) {
    case ZARN_BOOLEAN: return Value::boolean(v.number != 0);
    case ZARN_BYTE: return Value::byte(v.number);
    case ZARN_INTEGER: return Value::integer(v.number);
    case ZARN_LONG: return Value::longValue(v.number);
    case ZARN_STRING: return Value(QString::fromUtf8(v.text ? v.text : ""));
    case ZARN_EMPTY: return Value::empty();
    default: return Value();
    }
}

CallStatus statusOf(ZarnResult r)
{
    // Each code not listed, ZARN_S_OK aside, becomes NotAvailable.
    switch (r) {
    case ZARN_S_OK: return CallStatus::Ok;
    case ZARN_E_UNKNOWNNAME:
    case ZARN_E_MEMBERNOTFOUND: return CallStatus::UnknownName;
    case ZARN_E_BADPARAMCOUNT: return CallStatus::BadArgumentCount;
    case ZARN_E_PARAMNOTOPTIONAL: return CallStatus::ArgumentMissing;
    case ZARN_E_TYPEMISMATCH: return CallStatus::TypeMismatch;
    case ZARN_E_OVERFLOW: return CallStatus::Overflow;
    case ZARN_E_EXCEPTION: return CallStatus::Failed;
    default: return CallStatus::NotAvailable;
    }
}

} // namespace

// A Boolean true gives "-1", since Value::boolean stores -1; the other number types give their
// decimal form.
QString Value::text() const
{
    switch (m_type) {
    case Type::String: return m_text;
    case Type::Missing:
    case Type::Empty: return QString();
    default: return QString::number(m_number);
    }
}

struct Object::Private {
    ZarnDispatch* control = nullptr;
    // A control's names keep their numbers for its life: asked once each.
    QHash<QString, int32_t> ids;
    // The last name called: a walk calls one member many times in a row.
    QString lastName;
    // lastId is valid only while lastName is non-null.
    int32_t lastId = 0;
    // Calls of it under way on this thread, and whether one waits for its
    // office while the program runs events.
    int calls = 0;
    // Set and cleared by waitTrampoline, through t_waiting, while the control's office is busy
    // with a wait.
    bool waiting = false;
};

namespace {

// The control whose call runs on this thread, innermost first.
thread_local Object::Private* t_calling = nullptr;
// The controls waiting for their offices on this thread, innermost last.
thread_local std::vector<Object::Private*> t_waiting;

void waitTrampoline(void*, int32_t phase, int32_t seconds, const char* path)
{
    // Begin pushes the calling control, which may be null, and marks it waiting. End tells the
    // handler first, then clears and pops the innermost entry, so nested waits run in events end
    // in the reverse order.
    switch (phase) {
    case ZARN_WAIT_BEGIN:
        t_waiting.push_back(t_calling);
        if (t_calling)
            t_calling->waiting = true;
        if (waitHandler())
            waitHandler()(WaitPhase::Begin, seconds, QString::fromUtf8(path ? path : ""));
        break;
    case ZARN_WAIT_TURN:
        if (waitHandler())
            waitHandler()(WaitPhase::Turn, 0, QString());
        break;
    case ZARN_WAIT_END:
        if (waitHandler())
            waitHandler()(WaitPhase::End, 0, QString());
        if (!t_waiting.empty()) {
            if (Object::Private* p = t_waiting.back())
                p->waiting = false;
            t_waiting.pop_back();
        }
        break;
    default: break;
    }
}

} // namespace

Object::Object(std::unique_ptr<Private> p) : d(std::move(p)) {}

// The lock keeps the release and the count in step with unloadUnused, which must not close the
// library while this control is still alive.
Object::~Object()
{
    std::lock_guard lock(libraryMutex());
    d->control->vtbl->Release(d->control);
    --library().liveObjects;
}

// The library is loaded here on the first create, under the same lock that unloadUnused takes.
std::unique_ptr<Object> Object::create(const QString& progId, QString* error)
{
    std::lock_guard lock(libraryMutex());
    if (!loadLibrary(error))
        return nullptr;
    Library& l = library();
    const QByteArray prog = progId.toUtf8();
    const char* classId = l.classId(prog.constData());
    ZarnClassFactory* factory = nullptr;
    // A null class ID, a failed lookup and a null factory all give the same "no office control"
    // message.
    if (!classId || l.getClassObject(classId, &factory) != ZARN_S_OK || !factory) {
        if (error)
            *error = QStringLiteral("There is no office control called %1.").arg(progId);
        return nullptr;
    }
    ZarnDispatch* control = nullptr;
    const ZarnResult made = factory->vtbl->CreateInstance(factory, &control);
    // The factory is released whether or not CreateInstance succeeded; only the control is kept.
    factory->vtbl->Release(factory);
    if (made != ZARN_S_OK || !control) {
        if (error)
            *error = QStringLiteral("The office control %1 could not be created.").arg(progId);
        return nullptr;
    }
    // Counted only once a control exists, so the destructor's decrement always pairs with it.
    ++l.liveObjects;
    auto p = std::make_unique<Private>();
    p->control = control;
    return std::unique_ptr<Object>(new Object(std::move(p)));
}

CallResult Object::call(const QString& member, const QList<Value>& args)
{
    // Both overloads pass a view of the caller's storage to the span overload; the list lives
    // until that call returns.
    return call(member, std::span<const Value>(args.constData(), size_t(args.size())));
}

CallResult Object::call(const QString& member, std::initializer_list<Value> args)
{
    return call(member, std::span<const Value>(args.begin(), args.size()));
}

bool Object::calling() const
{
    return d->calls > 0;
}

CallResult Object::call(const QString& member, std::span<const Value> args)
{
    CallResult out;
    // The control's office is busy with the call that waits: nothing more
    // goes to it until that call is over.
    if (d->waiting) {
        out.status = CallStatus::Failed;
        out.errorNumber = 440;
        out.errorText = QStringLiteral("A save is under way in the word processor; try again once it has finished.");
        return out;
    }
    ZarnDispatch* c = d->control;
    int32_t dispId = 0;
    // The isNull test keeps an empty member name from matching the initial, null lastName with its
    // lastId of 0.
    if (!d->lastName.isNull() && member == d->lastName) {
        dispId = d->lastId;
    } else if (const auto known = d->ids.constFind(member); known != d->ids.cend()) {
        dispId = *known;
        d->lastName = member;
        d->lastId = dispId;
    } else {
        const QByteArray name = member.toUtf8();
        // A failed lookup is not cached, so the name is asked again next time. A name just looked
        // up becomes lastName only on its next call, when it is found in ids.
        if (ZarnResult r = c->vtbl->GetIdOfName(c, name.constData(), &dispId); r != ZARN_S_OK) {
            out.status = statusOf(r);
            return out;
        }
        d->ids.insert(member, dispId);
    }
    // The texts are appended first and pointed to only afterwards, because appending can move the
    // buffer.
    WireTexts texts;
    QVarLengthArray<qsizetype, 8> starts;
    for (const Value& a : args)
        starts.push_back(a.type() == Value::Type::String ? appendText(a.text(), texts) : -1);
    QVarLengthArray<ZarnValue, 8> wire;
    wire.reserve(qsizetype(args.size()));
    for (size_t i = 0; i < args.size(); ++i) {
        wire.push_back(toWire(args[i]));
        if (starts[qsizetype(i)] >= 0)
            wire.back().text = texts.data() + starts[qsizetype(i)];
    }

    ZarnValue result = zarnMissing();
    ZarnValue error = zarnMissing();
    // The previous calling control is saved and put back, so a nested call made while events run
    // restores the outer one. waitTrampoline reads t_calling during Invoke.
    Private* const outer = std::exchange(t_calling, d.get());
    // calls stays above zero for the length of Invoke, which is what calling() reports.
    ++d->calls;
    const ZarnResult r = c->vtbl->Invoke(c, dispId, wire.data(), int32_t(wire.size()), &result, &error);
    --d->calls;
    t_calling = outer;
    out.status = statusOf(r);
    // The value is converted even when the call fails; it is then whatever Invoke left in result.
    out.value = fromWire(result);
    // Only a raised error fills errorNumber and errorText; the other statuses leave them 0 and
    // empty.
    if (r == ZARN_E_EXCEPTION) {
        out.errorNumber = error.number;
        out.errorText = QString::fromUtf8(error.text ? error.text : "");
    }
    // fromWire has already copied any text into a QString, so both wire values can be cleared
    // here.
    c->vtbl->Clear(c, &result);
    c->vtbl->Clear(c, &error);
    return out;
}

void setMessageHandler(std::function<void(const QString&)> handler)
{
    messageHandler() = std::move(handler);
}

std::function<void(const QString&)> exchangeMessageHandler(std::function<void(const QString&)> handler)
{
    // The handler is moved out, so exchanging with an empty one brings back the default message
    // handling.
    std::function<void(const QString&)> previous = std::move(messageHandler());
    messageHandler() = std::move(handler);
    return previous;
}

void setOpenHandler(std::function<bool(const QString&)> handler)
{
    openHandler() = std::move(handler);
}

WaitHandler exchangeWaitHandler(WaitHandler handler)
{
    WaitHandler previous = std::move(waitHandler());
    waitHandler() = std::move(handler);
    return previous;
}

QString libraryPath()
{
    // The file name is appended directly to programFolder().
    return paths::programFolder() + QStringLiteral("libzarnoffice.so");
}

// Answers true when the library was not loaded, and false when a control is alive or the library
// declines.
bool unloadUnused()
{
    std::lock_guard lock(libraryMutex());
    Library& l = library();
    if (!l.handle)
        return true;
    if (l.liveObjects > 0 || l.canUnloadNow() != ZARN_S_OK)
        return false;
    dlclose(l.handle);
    // Resetting to a default Library clears the handle and entries, so the next create loads the
    // library again.
    l = Library();
    return true;
}

} // namespace zarn::automation
