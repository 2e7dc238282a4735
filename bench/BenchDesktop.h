#pragma once

// The desktop a window benchmark opens its window on: an MDI area under the
// thread manager and a user with every right.

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QVariantList>

#include "dictionary/TableNames.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"

namespace zarn::bench {

// Made before the application: it draws offscreen unless told otherwise, and
// the windows read settings of their own, not the user's.
class OffscreenSettings {
public:
    OffscreenSettings()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    }

private:
    QTemporaryDir config_;
};

// Made once the data file is named; at its end it closes its windows and
// lets the data file go.
class Desktop {
public:
    Desktop()
    {
        installAppThreadManager(&tm);
        area.resize(1200, 800);
        area.show();
        tm.setMdiArea(&area);
        GlobalSecurity().SetUser(1, QStringLiteral("Bench"), QStringLiteral("B"), allRights());
    }
    ~Desktop()
    {
        area.closeAllSubWindows();
        QCoreApplication::processEvents();
        SetTableNames(false, QString());
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The window the procedure opens, nullptr (said on stdout) when it opens none of that class.
    template <class W>
    W* open(const char* procedure, const QVariantList& args = {})
    {
        W* w = nullptr;
        if (tm.StartProcedureByName(QString::fromLatin1(procedure), args) == StartResult::Opened) {
            QCoreApplication::processEvents();
            w = qobject_cast<W*>(area.subWindowList().last()->widget());
        }
        if (!w)
            std::printf("%s did not open\n", procedure);
        return w;
    }

    AppThreadManagerClass tm;
    QMdiArea area;
};

// The records a list holds: its rows less group headings and the further
// lines of a record.
template <class Rows>
long long records(const Rows& rows)
{
    return std::count_if(rows.begin(), rows.end(), [](const auto& r) { return !r.header && r.lineNo == 1; });
}

} // namespace zarn::bench
