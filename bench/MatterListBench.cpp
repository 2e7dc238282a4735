// Opening the matter list (20,000 matters) and the contact list (50,000
// contacts) of a made practice: the time from the list's reload until every
// row is in, beside a plain SELECT of the same rows. Run by hand; prints the
// list/SELECT ratios.

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "dictionary/TableNames.h"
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
    std::printf("matter list: %zu rows, %.3f s; SELECT %.3f s\n", mattersWindow->list().rows().size(),
                matterList.fullLoad, matterList.select);
    bench::printRatio("matter list, full load", {matterList.fullLoad, bench::records(mattersWindow->list().rows())},
                      {matterList.select, matterRows}, 3);
    std::printf("contact list: %zu rows, %.3f s; SELECT %.3f s\n", contactsWindow->list().rows().size(),
                contactList.fullLoad, contactList.select);
    bench::printRatio("contact list, full load", {contactList.fullLoad, bench::records(contactsWindow->list().rows())},
                      {contactList.select, contactRows}, 3);
    return bench::exitCode();
}
