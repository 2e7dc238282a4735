#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include <QString>
#include <QVariant>

#include "dictionary/ThreadContext.h"

class QWidget;

namespace zarn {

class AppWindowManager;
enum class StartResult;

// A window or form started by name: the window that called it (passed as the
// first argument), the context it runs on (the caller's, or one of its own
// when started without a caller) and the arguments after the caller.
//
// A call whose caller's place holds anything but a window manager or nothing
// (a frame, a tab, a number) is wrong: the reader says so and is false, and
// the procedure refuses rather than run on a context or arguments it guessed.
class FormCall {
public:
    enum class First {
        Caller,         // the first argument is the caller's place, skipped whatever it holds
        CallerIfObject, // only a QObject* first argument is taken as the caller and skipped
    };

    explicit FormCall(const QVariantList& args, First first = First::Caller);
    ~FormCall();
    FormCall(const FormCall&) = delete;
    FormCall& operator=(const FormCall&) = delete;

    // False when the caller's place held something other than a window
    // manager or nothing.
    explicit operator bool() const { return !m_wrongCaller; }

    AppWindowManager* caller() const { return m_caller; }
    ThreadContext& context() const;
    QWidget* parent() const;

    // The arguments after the caller.
    const QVariantList& args() const { return m_args; }
    QString text(qsizetype i) const { return m_args.value(i).toString(); }
    // The argument as QVariant reads a whole number; 0 when absent or not one.
    int32_t number(qsizetype i) const { return m_args.value(i).toInt(); }
    // The argument's text, trimmed, read as a whole number; 0 otherwise.
    int32_t numberInText(qsizetype i) const { return text(i).trimmed().toInt(); }
    // A whole number within 32 bits, or the decimal text of one; nothing for
    // anything else; `absent` when there is no such argument.
    std::optional<int32_t> exactNumber(qsizetype i, int32_t absent = 0) const;
    // Whether every argument is such a number.
    bool allExactNumbers() const;
    // The argument as a request number (1 insert, 2 change, 3 delete,
    // 6 view); nothing when absent or anything else, so a missing request is
    // refused, never taken for another.
    std::optional<Request> request(qsizetype i) const;

    // Sets a result property on the caller, if there is one.
    void leave(const char* property, const QVariant& value) const;
    // Opened, leaving the properties on the caller, when completed; else Refused.
    StartResult answer(bool completed, std::initializer_list<std::pair<const char*, QVariant>> properties = {}) const;

private:
    QVariantList m_args;
    AppWindowManager* m_caller = nullptr;
    bool m_wrongCaller = false;
    std::unique_ptr<ThreadContext> m_own;
};

// The window manager a widget sits in (itself when it is one), to pass as a
// caller; nullptr when it sits in none.
AppWindowManager* windowManagerOf(QObject* widget);

// The request a caller passes as a number: 1 insert, 2 change, 3 delete,
// 6 view; None for anything else.
Request requestOf(int32_t n);

} // namespace zarn
