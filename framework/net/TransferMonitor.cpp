/*
 * Holds the one process-wide monitor factory behind a mutex. Installing swaps in the new factory
 * and returns the old one. Making a monitor copies the factory under the lock and calls it after
 * the lock is released, so a factory that installs another does not deadlock.
 */
#include "framework/net/TransferMonitor.h"

#include <mutex>

namespace zarn {

namespace {
std::mutex factoryLock;
TransferMonitorFactory& factory()
{
    static TransferMonitorFactory f;
    return f;
}
} // namespace

TransferMonitorFactory installTransferMonitorFactory(TransferMonitorFactory f)
{
    std::lock_guard<std::mutex> guard(factoryLock);
    std::swap(factory(), f);
    return f;
}

std::unique_ptr<TransferMonitor> makeTransferMonitor(TransferKind kind, const QString& address)
{
    TransferMonitorFactory f;
    {
        std::lock_guard<std::mutex> guard(factoryLock);
        f = factory();
    }
    return f ? f(kind, address) : nullptr;
}

} // namespace zarn
