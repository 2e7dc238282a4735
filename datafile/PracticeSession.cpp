/*
 * Keeps the current PracticeSession as a shared pointer to a value that is never changed in place;
 * setting builds the new value, then swaps the pointer under a mutex.
 */
#include "datafile/PracticeSession.h"

#include <mutex>

namespace zarn {

namespace {

struct Current {
    std::mutex lock;
    std::shared_ptr<const PracticeSession> value = std::make_shared<const PracticeSession>();
};

Current& current()
{
    static Current c;
    return c;
}

} // namespace

PracticeSession practiceSession()
{
    Current& c = current();
    std::shared_ptr<const PracticeSession> held;
    {
        std::lock_guard g(c.lock);
        held = c.value;
    }
    // Dereferenced after unlocking; held keeps this value alive if a set replaces it meanwhile.
    return *held;
}

void setPracticeSession(PracticeSession session)
{
    auto next = std::make_shared<const PracticeSession>(std::move(session));
    Current& c = current();
    std::lock_guard g(c.lock);
    c.value = std::move(next);
}

} // namespace zarn
