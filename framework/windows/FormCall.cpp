/*
 * Reads the arguments a window was started with. The constructor takes the caller out of the first
 * place and records whether that place held something other than a window manager or nothing. When
 * there is no caller it creates a ThreadContext of its own, so context() always has one to return.
 * The accessors then read the remaining arguments by index, and answer turns a completion flag
 * into a StartResult while setting result properties on the caller.
 */
#include "framework/windows/FormCall.h"

#include <climits>

#include <QtGlobal>

#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn {

FormCall::FormCall(const QVariantList& args, First first) : m_args(args)
{
    // QObject*, QWidget* and any other pointer-to-QObject type count as an object.
    const auto isObject = [](const QVariant& v) {
        return v.metaType() == QMetaType::fromType<QObject*>() || v.metaType() == QMetaType::fromType<QWidget*>()
               || v.metaType().flags().testFlag(QMetaType::PointerToQObject);
    };
    // With CallerIfObject, a first argument that is not an object stays in place as an ordinary
    // argument.
    if (!m_args.isEmpty() && (first == First::Caller || isObject(m_args.front()))) {
        const QVariant& place = m_args.front();
        if (isObject(place)) {
            QObject* object = place.value<QObject*>();
            m_caller = qobject_cast<AppWindowManager*>(object);
            // A null object means no caller and is not treated as wrong.
            m_wrongCaller = object && !m_caller;
        } else {
            // Only "no caller" may stand in the caller's place.
            m_wrongCaller = place.isValid() && !place.isNull();
        }
        if (m_wrongCaller)
            qWarning("A window was started with %s in its caller's place", place.metaType().name());
        // The first place is removed even when it was wrong, so indices always count from the
        // first argument after it.
        m_args.removeFirst();
    }
    if (!m_caller)
        m_own = std::make_unique<ThreadContext>();
}

FormCall::~FormCall() = default;

ThreadContext& FormCall::context() const
{
    // m_own is set whenever m_caller is null, so this reference is always valid.
    return m_caller ? m_caller->context() : *m_own;
}

QWidget* FormCall::parent() const
{
    return m_caller;
}

std::optional<int32_t> FormCall::exactNumber(qsizetype i, int32_t absent) const
{
    if (i < 0 || i >= m_args.size())
        return absent;
    bool ok = false;
    const qlonglong v = m_args[i].toLongLong(&ok);
    // toLongLong accepts numbers and decimal text; for example "3000000000" reads but lies outside
    // 32 bits, so it gives nothing.
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return int32_t(v);
}

std::optional<Request> FormCall::request(qsizetype i) const
{
    // An absent argument reads as -1, which requestOf maps to None, so it is refused.
    const std::optional<int32_t> n = exactNumber(i, -1);
    if (!n)
        return std::nullopt;
    const Request r = requestOf(*n);
    if (r == Request::None)
        return std::nullopt;
    return r;
}

bool FormCall::allExactNumbers() const
{
    // An empty argument list counts as all exact numbers.
    for (qsizetype i = 0; i < m_args.size(); ++i)
        if (!exactNumber(i))
            return false;
    return true;
}

void FormCall::leave(const char* property, const QVariant& value) const
{
    if (m_caller && property)
        m_caller->setProperty(property, value);
}

StartResult FormCall::answer(bool completed, std::initializer_list<std::pair<const char*, QVariant>> properties) const
{
    // When not completed, no properties are left on the caller.
    if (!completed)
        return StartResult::Refused;
    for (const auto& [name, value] : properties)
        leave(name, value);
    return StartResult::Opened;
}

AppWindowManager* windowManagerOf(QObject* widget)
{
    for (QObject* o = widget; o; o = o->parent())
        if (auto* w = qobject_cast<AppWindowManager*>(o))
            return w;
    return nullptr;
}

Request requestOf(int32_t n)
{
    switch (n) {
    case 1: return Request::Insert;
    case 2: return Request::Change;
    case 3: return Request::Delete;
    case 6: return Request::View;
    default: return Request::None;
    }
}

} // namespace zarn
