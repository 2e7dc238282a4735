#pragma once

#include <functional>

#include <QString>

namespace zarn {

// Table-changed notices: after a write transaction commits, each table word
// its writes posted ("Matter", "WIP", "Contact" ...) goes once to every
// subscriber, with the number of the context that wrote. Subscribers are
// called on the committing thread and must not write tables themselves.
class TableNotices {
public:
    using Callback = std::function<void(const QString& word, int threadId)>;

    // Answers an id for unsubscribe().
    static int subscribe(Callback callback);
    static void unsubscribe(int id);
    // For the engine, after COMMIT.
    static void post(const QString& word, int threadId);
};

} // namespace zarn
