#pragma once

// The store control the calendar and contacts benchmarks drive.

#include <cstdio>
#include <memory>

#include <QString>

#include "platform/automation/Automation.h"

namespace zarn::bench {

// The control on the server's account with its mirror at `mirror`, started;
// nullptr (said on stdout) when it would not start.
inline std::unique_ptr<automation::Object> startStoreControl(const QString& url, const QString& user,
                                                             const QString& password, const QString& mirror)
{
    using automation::Value;
    QString why;
    auto store = automation::Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
    if (!store) {
        std::printf("the store control could not be made: %s\n", qPrintable(why));
        return nullptr;
    }
    store->call(QStringLiteral("SetDavAccount"), {Value(url), Value(user), Value(password), Value(mirror)});
    if (store->call(QStringLiteral("StartOutlook")).text() != u"-1") {
        std::printf("the store control did not start: %s\n",
                    qPrintable(store->call(QStringLiteral("GetLastErrorDescription")).text()));
        return nullptr;
    }
    return store;
}

} // namespace zarn::bench
