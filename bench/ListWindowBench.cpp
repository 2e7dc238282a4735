// Each list window's first opening as the user meets it: the data file just
// opened, the window started by name through the registry, the event loop
// turning until its lists are whole and drawn; beside one statement that
// reads the same rows in the list's order, on a connection just opened too.
// The window may take three times the statement and a quarter of a second
// of its own: the ratio is its time over the statement's plus a twelfth of
// a second, aim 3. Says how many rows the first screen shows, the row at its
// top and the row highlighted. Then Contacts' peak memory over reloads (F5;
// the list is read out of its own order, so each load holds its rows until
// all are in) beside its peak opened once, each in a process of its own
// (this program run again): a reload holds one list's rows, as the opening
// does. Run by scripts/bench.sh.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/BenchDesktop.h"
#include "bench/BenchMemory.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "dictionary/TableNames.h"
#include "documents/registers/DocumentRegister.h"
#include "framework/list/EditListClass.h"
#include "framework/list/ListRowModel.h"
#include "matters/lists/MatterLists.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

constexpr double kWindowOwnSeconds = 0.25;

struct ListWindow {
    const char* path; // as the output names it
    const char* procedure;
    // Its rows, with what the list joins to them, in the list's order.
    const char* sql;
};

// The windows as they open with their defaults.
const ListWindow kWindows[] = {
    {"contacts, people and firms", "EditContacts",
     "SELECT p.*, f.\"ContactName\" FROM \"Firm\" p LEFT JOIN \"Firm\" f ON f.\"ContactCode\" = "
     "p.\"CompanyContactCode\" WHERE p.\"ContactType\" IN (0, 1) AND p.\"Active\" > 0 "
     "ORDER BY p.\"ContactType\", p.\"ContactName\" COLLATE NOCASE"},
    {"matters, active by short name", "EditMatters",
     "SELECT m.*, f.\"ContactName\" FROM \"Matter\" m LEFT JOIN \"Firm\" f ON f.\"ContactCode\" = m.\"FirmCode\" "
     "WHERE m.\"Active\" > 0 ORDER BY m.\"ShortName\" COLLATE NOCASE"},
    {"document register, all matters", "EditDocuments",
     "SELECT d.*, m.\"ShortName\" FROM \"Documents\" d LEFT JOIN \"Matter\" m ON m.\"JobCode\" = d.\"JobCode\" "
     "WHERE d.\"DraftStatus\" = 0 ORDER BY d.\"DocumentClass\", d.\"GenerateDate\" DESC, d.\"GenerateTime\" DESC"},
};

// The lists a window shows: those behind its list views.
std::vector<EditListClass*> listsOf(QWidget* w)
{
    std::vector<EditListClass*> lists;
    for (QTableView* v : w->findChildren<QTableView*>())
        if (auto* m = qobject_cast<ListRowModel*>(v->model()))
            if (auto* l = qobject_cast<EditListClass*>(m->parent()))
                lists.push_back(l);
    return lists;
}

// Turns the event loop until the window is up and every list of it in
// sight is loaded (a list out of sight need not be). A window just started
// may not show its lists yet, nor have begun to load them: at least one
// list in sight and loaded counts as up, so both sides of a comparison wait
// for the same whole load.
void waitWhole(const std::vector<EditListClass*>& lists)
{
    const auto whole = [&] {
        bool up = false;
        for (EditListClass* l : lists) {
            const bool inSight = l->listControl() && l->listControl()->isVisible();
            if (l->isLoading() || (inSight && !l->isLoaded()))
                return false;
            up = up || inSight;
        }
        return up;
    };
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (whole())
            loop.quit();
    });
    for (EditListClass* l : lists)
        QObject::connect(l, &EditListClass::loadFinished, &loop, [&] {
            if (whole())
                loop.quit();
        });
    if (!whole()) {
        poll.start();
        loop.exec();
    }
}

// The list the user works in: the largest in sight.
EditListClass* mainList(const std::vector<EditListClass*>& lists)
{
    EditListClass* main = lists.front();
    for (EditListClass* l : lists)
        if (l->listControl() && l->listControl()->isVisible() && l->rows().size() > main->rows().size())
            main = l;
    return main;
}

struct Opening {
    double seconds = 0;
    long long records = 0;   // in the main list, once whole
    int firstScreenRows = 0; // rows the view shows once whole
    int topRow = -1;         // the row at the view's top (0: the list's first)
    QString topText;         // what that row shows in its first column
    QString highlighted;     // what the highlighted row shows
};

// Opens `procedure` on `path` freshly opened: from the click until every
// list of the window is loaded and the window drawn.
bool openFirstTime(const QString& path, const char* procedure, Opening& out)
{
    SetTableNames(true, path);
    bench::Desktop desktop;
    registerMatterLists(desktop.tm);
    registerDocumentRegisterWindows(desktop.tm);
    const auto t0 = std::chrono::steady_clock::now();
    if (desktop.tm.StartProcedureByName(QString::fromLatin1(procedure), {}) != StartResult::Opened
        || desktop.area.subWindowList().isEmpty()) {
        std::printf("%s did not open\n", procedure);
        return false;
    }
    QWidget* w = desktop.area.subWindowList().last()->widget();
    std::vector<EditListClass*> lists = listsOf(w);
    if (lists.empty()) {
        std::printf("%s shows no list\n", procedure);
        return false;
    }
    waitWhole(lists);
    // What the load queued after its end (the highlight shown), and the window drawn.
    QCoreApplication::processEvents();
    w->repaint();
    out.seconds = bench::seconds(std::chrono::steady_clock::now() - t0);

    EditListClass* main = mainList(lists);
    out.records = bench::records(main->rows());
    QTableView* view = main->listControl();
    out.topRow = view->rowAt(0);
    const int bottom = view->rowAt(view->viewport()->height() - 1);
    out.firstScreenRows = out.topRow < 0 ? 0 : (bottom < 0 ? main->model()->rowCount() : bottom + 1) - out.topRow;
    const auto shown = [&](int row) {
        QString text;
        for (int c = 0; row >= 0 && c < main->model()->columnCount() && text.trimmed().isEmpty(); ++c)
            if (!view->isColumnHidden(c))
                text = main->model()->index(row, c).data().toString();
        return text.trimmed();
    };
    out.topText = shown(out.topRow);
    const QModelIndex current = view->selectionModel() ? view->selectionModel()->currentIndex() : QModelIndex();
    out.highlighted = current.isValid() ? QStringLiteral("row %1, %2").arg(current.row()).arg(shown(current.row()))
                                        : QStringLiteral("none");
    return true;
}

const char* const kContactsMemory = "--contacts-memory";
constexpr int kContactReloads = 4;

// Contacts' memory in one process: its peak, what it held before the window
// opened, and the records listed at the end.
struct ContactsMemory {
    long long peakKb = 0;
    long long startKb = 0;
    long long records = 0;
    long long grownKb() const { return peakKb - startKb; }
};

// In the child: Contacts opened by name on `path` until whole, then (with
// `reloads`) read again kContactReloads times as F5 reads it, the event loop
// turning, and "contacts-memory PEAK_KB START_KB RECORDS" printed.
int contactsMemoryChild(const QString& path, bool reloads)
{
    SetTableNames(true, path);
    bench::Desktop desktop;
    registerMatterLists(desktop.tm);
    QCoreApplication::processEvents();
    ContactsMemory m;
    m.startKb = bench::memoryKilobytes("VmRSS");
    if (desktop.tm.StartProcedureByName(QStringLiteral("EditContacts"), {}) != StartResult::Opened
        || desktop.area.subWindowList().isEmpty())
        return 1;
    const std::vector<EditListClass*> lists = listsOf(desktop.area.subWindowList().last()->widget());
    if (lists.empty())
        return 1;
    waitWhole(lists);
    EditListClass* main = mainList(lists);
    for (int reload = 0; reloads && reload < kContactReloads; ++reload) {
        main->Reset(true);
        waitWhole(lists);
    }
    // What the loads queued after their end.
    QCoreApplication::processEvents();
    m.peakKb = bench::memoryKilobytes("VmHWM");
    m.records = bench::records(main->rows());
    std::printf("contacts-memory %lld %lld %lld\n", m.peakKb, m.startKb, m.records);
    return 0;
}

// Runs this program again for one sample; nothing listed (records 0) when
// the child failed or printed no sample.
ContactsMemory contactsMemorySample(const QString& path, const char* what)
{
    const QList<QByteArray> f =
        bench::childSample({path, QString::fromLatin1(kContactsMemory), QString::fromLatin1(what)}, "contacts-memory");
    ContactsMemory m;
    if (f.isEmpty()) {
        std::printf("  contacts' %s failed\n", what);
        return m;
    }
    m.peakKb = f.value(1).toLongLong();
    m.startKb = f.value(2).toLongLong();
    m.records = f.value(3).toLongLong();
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    QTemporaryDir made;
    const QString path = bench::practiceFile(argc, argv, made);
    if (path.isEmpty())
        return 1;
    if (argc > 3 && std::strcmp(argv[2], kContactsMemory) == 0)
        return contactsMemoryChild(path, std::strcmp(argv[3], "reloads") == 0);
    const int rounds = std::max(1, qEnvironmentVariableIntValue("ZARN_BENCH_ROUNDS") > 0
                                       ? qEnvironmentVariableIntValue("ZARN_BENCH_ROUNDS")
                                       : 3);
    for (const ListWindow& lw : kWindows) {
        // In turns, each side the first time after its file opens; the fastest of each.
        double select = 1e9;
        int selected = 0;
        Opening best;
        best.seconds = 1e9;
        for (int round = 0; round < rounds; ++round) {
            select = std::min(select, bench::timed([&] {
                                  const bench::ReadOnlyDb db(path);
                                  selected = bench::plainSelect(db, lw.sql);
                              }));
            Opening o;
            if (!openFirstTime(path, lw.procedure, o))
                return 1;
            if (o.seconds < best.seconds)
                best = o;
        }
        std::printf("%s: window %.3f s, %lld records; statement %.3f s, %d rows; first screen %d rows from row %d "
                    "(\"%s\"), highlighted %s\n",
                    lw.path, best.seconds, best.records, select, selected, best.firstScreenRows, best.topRow,
                    qPrintable(best.topText), qPrintable(best.highlighted));
        // Within three times the statement plus the window's own quarter second.
        bench::printRatio((std::string(lw.path) + ", first opening").c_str(), {best.seconds, best.records},
                          {select + kWindowOwnSeconds / 3, selected}, 3);
    }
    // Contacts reloaded beside Contacts opened once, in turns, each in a
    // process of its own, each side the least it grew by over what its
    // process held before the window opened. Both end with the same list:
    // the reloads may take a quarter more than the opening, not a second list.
    {
        ContactsMemory opened, reloaded;
        bool failed = false;
        for (int sample = 0; sample < 2; ++sample)
            for (auto [side, what] : {std::pair{&opened, "opening"}, std::pair{&reloaded, "reloads"}}) {
                const ContactsMemory m = contactsMemorySample(path, what);
                failed = failed || m.records <= 0;
                if (side->records == 0 || m.grownKb() < side->grownKb())
                    *side = m;
            }
        if (failed) // a side with a failed sample counts as one that did nothing
            opened.records = reloaded.records = 0;
        std::printf("contacts, %d reloads: peak %lld MB, %lld MB over the %lld MB before the window opened, %lld "
                    "records; opened once: peak %lld MB, %lld MB over %lld MB, %lld records\n",
                    kContactReloads, reloaded.peakKb / 1024, reloaded.grownKb() / 1024, reloaded.startKb / 1024,
                    reloaded.records, opened.peakKb / 1024, opened.grownKb() / 1024, opened.startKb / 1024,
                    opened.records);
        // Memory in the place of time: the kB each side grew by.
        bench::printRatio("contacts, peak memory over reloads", {double(reloaded.grownKb()), reloaded.records},
                          {double(opened.grownKb()), opened.records}, 1.25);
    }
    return bench::exitCode();
}
