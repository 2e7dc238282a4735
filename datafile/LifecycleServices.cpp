/*
 * Gives the process one LifecycleServices set, built on first use, and routes progress calls to
 * its window members; a member left unfilled makes the call do nothing.
 */
#include "datafile/LifecycleServices.h"

namespace zarn {

LifecycleServices& lifecycleServices()
{
    static LifecycleServices s;
    return s;
}

void showProgress(ProgressWindow window, const QString& status)
{
    if (lifecycleServices().ShowProgress)
        lifecycleServices().ShowProgress(window, status);
}

void endProgress(ProgressWindow window)
{
    if (lifecycleServices().EndProgress)
        lifecycleServices().EndProgress(window);
}

} // namespace zarn
