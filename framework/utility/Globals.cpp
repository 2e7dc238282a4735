/*
 * Keeps the installed set of process objects in an atomic pointer and routes the three accessors
 * to it, or to a fallback set built on first use.
 */
#include "framework/utility/Globals.h"

#include <atomic>

#include "framework/utility/AppErrorClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/CurrencyTranslatorClass.h"

namespace zarn {

namespace {

std::atomic<ProcessObjects*> g_installed{nullptr};

ProcessObjects& current()
{
    if (ProcessObjects* p = g_installed.load(std::memory_order_acquire))
        return *p;
    static ProcessObjects fallback; // made once, on first use, thread-safely
    return fallback;
}

} // namespace

ProcessObjects::ProcessObjects()
    : utility(std::make_unique<AppUtilityClass>()),
      errors(std::make_unique<AppErrorClass>()),
      translator(std::make_unique<CurrencyTranslatorClass>())
{}

ProcessObjects::~ProcessObjects()
{
    ProcessObjects* self = this;
    // The pointer is cleared only while it still holds this set, so destroying a set that has
    // since been replaced leaves the newer one installed.
    g_installed.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void installProcessObjects(ProcessObjects* objects)
{
    g_installed.store(objects, std::memory_order_release);
}

AppUtilityClass& AppUtility()
{
    return *current().utility;
}

AppErrorClass& GlobalErrors()
{
    return *current().errors;
}

CurrencyTranslatorClass& Translator()
{
    return *current().translator;
}

} // namespace zarn
