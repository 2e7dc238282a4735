#pragma once

#include <QString>

namespace zarn {

// Answer of an operation that the user may be told about. The numbers are the
// ones every caller compares against; operations with numbers of their own keep
// them in an enum beside the operation.
enum class Level : unsigned char {
    Done = 0,         // found, allowed, completed
    NotAvailable = 3, // nothing to do, or not available
    FormRefused = 4,  // a form refused the request (rights)
    Failed = 5,       // refused, failed or not found
};

// Outcome of a file-manager call or a write. A failed status carries the title
// and text of the message that reports it; whoever shows it shows it once.
struct Status {
    enum class Code { Ok, NotFound, Duplicate, Locked, Changed, Invalid, Restricted, IoError };

    Code code = Code::Ok;
    QString title;
    QString message;

    static Status ok() { return {}; }
    static Status fail(Code c, QString title, QString message)
    {
        return Status{c, std::move(title), std::move(message)};
    }

    bool isOk() const noexcept { return code == Code::Ok; }
    explicit operator bool() const noexcept { return isOk(); }
};

} // namespace zarn
