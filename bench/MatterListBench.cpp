// Opening the matter list (20,000 matters) and the contact list (50,000
// contacts) of a made practice: the time from the list's reload until every
// row is in, beside a plain SELECT of the same rows. Run by hand; prints the
// list/SELECT ratios.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "dictionary/TableNames.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/lists/EditContacts.h"
#include "matters/lists/EditMatters.h"
#include "matters/lists/MatterLists.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;
using bench::seconds;

namespace {

// Each list row joined to its firm, every column read, as the list reads them.
double plainSelect(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        std::vector<QString> texts;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0, n = sqlite3_column_count(st); c < n; ++c)
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        sqlite3_finalize(st);
        best = std::min(best, seconds(std::chrono::steady_clock::now() - t0));
    }
    sqlite3_close(db);
    return best;
}

template <class W>
double reloadTime(W* w)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        w->list().Reset(true);
        w->list().finishLoading();
        best = std::min(best, seconds(std::chrono::steady_clock::now() - t0));
    }
    return best;
}

template <class W>
W* open(AppThreadManagerClass& tm, QMdiArea& area, const char* name)
{
    if (tm.StartProcedureByName(QString::fromLatin1(name)) != StartResult::Opened)
        return nullptr;
    QCoreApplication::processEvents();
    auto* w = qobject_cast<W*>(area.subWindowList().last()->widget());
    if (w)
        w->list().finishLoading();
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    const int matters = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int contacts = argc > 2 ? std::atoi(argv[2]) : 50000;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Bench.ZRN"));
    std::printf("making a practice of %d matters and %d contacts...\n", matters, contacts);
    PracticeMaker maker({matters, contacts, matters});
    if (Status s = maker.build(path); !s) {
        std::printf("make-practice failed: %s\n", qPrintable(s.message));
        return 1;
    }
    SetTableNames(true, path);
    AppThreadManagerClass tm;
    installAppThreadManager(&tm);
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    tm.setMdiArea(&area);
    registerMatterLists(tm);
    GlobalSecurity().SetUser(1, QStringLiteral("Bench"), QStringLiteral("B"), allRights());

    auto* mattersWindow = open<EditMatters>(tm, area, "EditMatters");
    auto* contactsWindow = open<EditContacts>(tm, area, "EditContacts");
    if (!mattersWindow || !contactsWindow) {
        std::printf("a list did not open\n");
        return 1;
    }
    mattersWindow->setShowActive(0);
    contactsWindow->setView(EditContacts::View::All);
    contactsWindow->setShowActive(false);

    const double matterList = reloadTime(mattersWindow);
    const double matterSql = plainSelect(path, "SELECT m.*, f.* FROM \"Matter\" m LEFT JOIN \"Firm\" f "
                                               "ON f.\"ContactCode\" = m.\"FirmCode\" ORDER BY m.\"JobCode\"");
    const double contactList = reloadTime(contactsWindow);
    const double contactSql =
        plainSelect(path, "SELECT p.*, f.* FROM \"Firm\" p LEFT JOIN \"Firm\" f "
                          "ON f.\"ContactCode\" = p.\"CompanyContactCode\" ORDER BY p.\"ContactCode\"");
    std::printf("matter list: %zu rows, %.3f s; SELECT %.3f s; ratio %.1f\n", mattersWindow->list().rows().size(),
                matterList, matterSql, matterList / matterSql);
    std::printf("contact list: %zu rows, %.3f s; SELECT %.3f s; ratio %.1f\n", contactsWindow->list().rows().size(),
                contactList, contactSql, contactList / contactSql);
    area.closeAllSubWindows();
    QCoreApplication::processEvents();
    SetTableNames(false, QString());
    return 0;
}
