// Each list window's first opening as the user meets it: the data file just
// opened, the window started by name through the registry, the event loop
// turning until its lists are whole and drawn; beside one statement that
// reads the same rows in the list's order, on a connection just opened too.
// The window may take three times the statement and a quarter of a second
// of its own: the ratio is its time over the statement's plus a twelfth of
// a second, aim 3. Says how many rows the first screen shows, the row at its
// top and the row highlighted. Run by scripts/bench.sh.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/BenchDesktop.h"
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
    const auto whole = [&] {
        return std::all_of(lists.begin(), lists.end(), [](EditListClass* l) {
            return !l->isLoading() && (l->isLoaded() || !l->listControl() || !l->listControl()->isVisible());
        });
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
    // What the load queued after its end (the highlight shown), and the window drawn.
    QCoreApplication::processEvents();
    w->repaint();
    out.seconds = bench::seconds(std::chrono::steady_clock::now() - t0);

    EditListClass* main = lists.front();
    for (EditListClass* l : lists)
        if (l->listControl() && l->listControl()->isVisible() && l->rows().size() > main->rows().size())
            main = l;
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

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    QTemporaryDir made;
    const QString path = bench::practiceFile(argc, argv, made);
    if (path.isEmpty())
        return 1;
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
    return bench::exitCode();
}
