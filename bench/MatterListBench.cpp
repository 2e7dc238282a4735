// Opening the matter list (20,000 matters) and the contact list (50,000
// contacts) of a made practice: the time from the list's reload until every
// row is in, beside a plain SELECT of the same rows; and the active matters
// with "Only Matters with Uninvoiced Work" ticked, from the tick until its
// rows show and until every row is in, beside hand-written SQL picking the
// same matters. Run by hand; prints the list/SELECT ratios.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "dictionary/TableNames.h"
#include "framework/list/EditListClass.h"
#include "matters/lists/EditContacts.h"
#include "matters/lists/EditMatters.h"
#include "matters/lists/MatterLists.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// The list's full reload beside each row joined to its firm, every column
// read as the list reads them; `selected` is the rows the SELECT read.
template <class W>
bench::ListLoad reloadTimes(W* w, sqlite3* db, const char* sql, int& selected)
{
    return bench::timeListLoads(
        3, [&] { selected = bench::plainSelect(db, sql); }, [w] { w->list().Reset(true); },
        [w] { w->list().finishLoading(); });
}

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    const int matters = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int contacts = argc > 2 ? std::atoi(argv[2]) : 50000;
    QTemporaryDir dir;
    QString path = bench::sharedPractice();
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("Bench.ZRN"));
        std::printf("making a practice of %d matters and %d contacts...\n", matters, contacts);
        if (!bench::makePractice(path, PracticeSize{matters, contacts, matters}))
            return 1;
    }
    SetTableNames(true, path);
    bench::Desktop desktop;
    registerMatterLists(desktop.tm);

    auto* mattersWindow = desktop.open<EditMatters>("EditMatters");
    if (!mattersWindow)
        return 1;
    mattersWindow->list().finishLoading();
    auto* contactsWindow = desktop.open<EditContacts>("EditContacts");
    if (!contactsWindow)
        return 1;
    contactsWindow->list().finishLoading();
    mattersWindow->setShowActive(0);
    contactsWindow->setView(EditContacts::View::All);
    contactsWindow->setShowActive(false);

    const bench::ReadOnlyDb db(path);
    int matterRows = 0, contactRows = 0;
    const bench::ListLoad matterList = reloadTimes(mattersWindow, db,
                                                   "SELECT m.*, f.* FROM \"Matter\" m LEFT JOIN \"Firm\" f "
                                                   "ON f.\"ContactCode\" = m.\"FirmCode\" ORDER BY m.\"JobCode\"",
                                                   matterRows);
    const bench::ListLoad contactList =
        reloadTimes(contactsWindow, db,
                    "SELECT p.*, f.* FROM \"Firm\" p LEFT JOIN \"Firm\" f "
                    "ON f.\"ContactCode\" = p.\"CompanyContactCode\" ORDER BY p.\"ContactCode\"",
                    contactRows);
    // Counted as the timed loads left them: the lists may reload later on.
    const long long mattersListed = bench::records(mattersWindow->list().rows());
    const long long contactsListed = bench::records(contactsWindow->list().rows());
    const std::size_t contactLines = contactsWindow->list().rows().size();
    std::printf("matter list: %zu rows, %.3f s; SELECT %.3f s\n", mattersWindow->list().rows().size(),
                matterList.fullLoad, matterList.select);
    bench::printRatio("matter list, full load", {matterList.fullLoad, mattersListed}, {matterList.select, matterRows},
                      3);
    // "Only Matters with Uninvoiced Work" over the active matters, from the
    // box's click (the reload it asks for), the event loop turning, until its
    // rows show, and until every row is in, beside the same matters picked by
    // hand-written SQL. The list orders by short name, which no key gives: it
    // holds its rows until all are in, so they show with the last of them.
    mattersWindow->setShowActive(1);
    mattersWindow->list().finishLoading();
    int withWork = 0;
    long long listed = 0, firstRows = -1;
    double select = 1e9, firstScreen = 1e9, fullLoad = 1e9;
    for (int round = 0; round < 3; ++round) {
        select = std::min(select, bench::timed([&] {
                              withWork = bench::plainSelect(
                                  db, "SELECT m.*, f.* FROM \"Matter\" m LEFT JOIN \"Firm\" f "
                                      "ON f.\"ContactCode\" = m.\"FirmCode\" WHERE m.\"Active\" > 0 AND EXISTS "
                                      "(SELECT 1 FROM \"WorkItem\" w WHERE w.\"JobCode\" = m.\"JobCode\" "
                                      "AND +w.\"InvoiceCode\" = 0) ORDER BY m.\"JobCode\"");
                          }));
        EditListClass& list = mattersWindow->list();
        const auto t0 = std::chrono::steady_clock::now();
        mattersWindow->setWipOnly(true);
        QCoreApplication::processEvents();
        while (list.rows().empty() && list.isLoading())
            QCoreApplication::processEvents();
        firstScreen = std::min(firstScreen, bench::seconds(std::chrono::steady_clock::now() - t0));
        // The rows that screen held: the fewest of any round.
        const long long shown = bench::records(list.rows());
        firstRows = firstRows < 0 ? shown : std::min(firstRows, shown);
        list.finishLoading();
        fullLoad = std::min(fullLoad, bench::seconds(std::chrono::steady_clock::now() - t0));
        listed = bench::records(list.rows());
        mattersWindow->setWipOnly(false);
        list.finishLoading();
    }
    std::printf("matters with uninvoiced work: %lld rows; first screen %lld rows, %.4f s, full load %.3f s; "
                "SELECT %.3f s\n",
                listed, firstRows, firstScreen, fullLoad, select);
    // Its first screen is its whole list: within the whole load's aim. One
    // that showed no row did no work.
    bench::printRatio("matters with uninvoiced work, first screen", {firstScreen, firstRows}, {select, withWork}, 3,
                      bench::Amounts::Unlike);
    bench::printRatio("matters with uninvoiced work, full load", {fullLoad, listed}, {select, withWork}, 3);
    std::printf("contact list: %zu rows, %.3f s; SELECT %.3f s\n", contactLines, contactList.fullLoad,
                contactList.select);
    bench::printRatio("contact list, full load", {contactList.fullLoad, contactsListed},
                      {contactList.select, contactRows}, 3);
    return bench::exitCode();
}
