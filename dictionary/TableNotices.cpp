/*
 * Keeps one process-wide list of callbacks behind a mutex. subscribe hands out increasing ids
 * starting at 1, and unsubscribe erases by id. post copies the callbacks while holding the lock
 * and calls them after releasing it.
 */
#include "dictionary/TableNotices.h"

#include <mutex>
#include <vector>

namespace zarn {

namespace {

struct Subscribers {
    std::mutex lock;
    int nextId = 1;
    std::vector<std::pair<int, TableNotices::Callback>> list;
};

Subscribers& subscribers()
{
    static Subscribers s;
    return s;
}

} // namespace

int TableNotices::subscribe(Callback callback)
{
    Subscribers& s = subscribers();
    std::lock_guard g(s.lock);
    // Ids are never reused, so unsubscribing an id that is already gone does nothing.
    const int id = s.nextId++;
    s.list.emplace_back(id, std::move(callback));
    return id;
}

void TableNotices::unsubscribe(int id)
{
    Subscribers& s = subscribers();
    std::lock_guard g(s.lock);
    std::erase_if(s.list, [id](const auto& e) { return e.first == id; });
}

void TableNotices::post(const QString& word, int threadId)
{
    // Because of this copy, a callback removed while post runs still receives the current notice.
    std::vector<Callback> targets;
    {
        Subscribers& s = subscribers();
        std::lock_guard g(s.lock);
        for (const auto& e : s.list)
            targets.push_back(e.second);
    }
    // Called outside the lock, so a subscriber may subscribe or unsubscribe.
    for (const Callback& cb : targets)
        cb(word, threadId);
}

} // namespace zarn
