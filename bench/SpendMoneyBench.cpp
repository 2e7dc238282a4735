// "Spend Money" over the ten years of a made practice: the time from the
// list's reload until the first screen of rows is in, and until every row is
// in, each beside a plain SELECT of the same payments joined to their work
// items, matters and accounts. Then the opening of the windows whose box
// offers the practice's contacts by name: Spend Money and Receive Money from
// their start by name until they are up with the box whole, and a new
// receipt's form until it is up, each beside one ordered statement of the
// same names. Run by hand with a data file, or without one to make a
// standard practice in a temporary folder; prints the ratios.

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "billing/receipts/windows/ReceiptWindows.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Connection.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "ledger/receive/EditReceiveMoney.h"
#include "ledger/spend/EditSpendMoney.h"
#include "platform/DateTime.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// The payments of the range with what their rows show, in the list's order:
// it opens sorted by date, which its date key gives without a sort.
const char* const kSql = "SELECT e.*, w.\"JobCode\", w.\"InvoiceCode\", m.\"ShortName\", a.\"AccountClass\", "
                         "a.\"AccountNumber\", a.\"AccountName\" FROM \"Expenditure\" e "
                         "LEFT JOIN \"WorkItem\" w ON w.\"WORKITEMCODE\" = e.\"WORKITEMCODE\" "
                         "LEFT JOIN \"Matter\" m ON m.\"JobCode\" = w.\"JobCode\" "
                         "LEFT JOIN \"Account\" a ON a.\"AccountCode\" = e.\"ExpenseAccountCode\" "
                         "WHERE e.\"Date\" BETWEEN ?1 AND ?2 "
                         "ORDER BY e.\"Date\", e.\"EXPENDITURECODE\", e.\"zRowId\"";

// The names a payee or payor box offers, in its order: the active contacts,
// or every contact for the receipt form's payor.
const char* const kActiveNames = "SELECT \"ContactName\" FROM \"Firm\" WHERE \"Active\" = 1 "
                                 "ORDER BY \"Active\", \"ContactName\", \"zRowId\"";
const char* const kAllNames = "SELECT \"ContactName\" FROM \"Firm\" ORDER BY \"Active\", \"ContactName\", \"zRowId\"";

// A window's opening beside the statement of its box's names, the fastest of
// `rounds` in turns: `open` starts the window and answers how long it took
// to be up and the names its box then held; `close` closes it, untimed. A
// window reads on a connection of its own, opened as it opens, with its own
// empty page cache: so does the statement, on the data file at `file` (a
// context's connection, which knows the file's collation).
void timeOpening(const char* path, const QString& file, const char* sql, const std::function<bench::Side()>& open,
                 const std::function<void()>& close, int rounds = 10)
{
    double select = 1e9, opening = 1e9, first = 0;
    int selected = 0;
    long long names = 0;
    for (int round = 0; round < rounds; ++round) {
        // The context is made before and closed after the timing: a window's is closed with it.
        std::optional<ThreadContext> own(std::in_place, file);
        select = std::min(select, bench::timed([&] {
                              Connection* c = own->connection(nullptr);
                              selected = c ? bench::plainSelect(c->db(), sql) : -1;
                          }));
        own.reset();
        const bench::Side up = open();
        names = up.work;
        const double took = up.seconds;
        opening = std::min(opening, took);
        if (round == 0)
            first = took;
        close();
    }
    std::printf("%s: %lld names, %.4f s (the first time %.4f s); SELECT %d names, %.4f s\n", path, names, opening,
                first, selected, select);
    bench::printRatio(path, {opening, names}, {select, selected}, 3);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    installPricingServices(services());
    const QString path = bench::practiceFile(argc, argv, dir);
    if (path.isEmpty())
        return 1;
    SetTableNames(true, path);
    bench::Desktop desktop;
    registerSpendMoneyWindow(desktop.tm);
    auto* w = desktop.open<EditSpendMoney>("EditSpendMoney", {QString(), QString(), QString()});
    if (!w)
        return 1;
    const int32_t from = DateTime::fromYmd(2015, 1, 1);
    const int32_t to = DateTime::fromYmd(2024, 12, 31);
    w->setShowWhat(5);
    w->setRange(from, to);
    w->list().finishLoading();

    const bench::ReadOnlyDb db(path);
    const int selected = bench::plainSelect(db, kSql, {from, to});
    if (selected < 0)
        return 1;
    int rows = 0;
    std::size_t firstRows = 0;
    const bench::ListLoad t = bench::timeListLoads(
        5,
        [&] {
            rows = bench::plainSelect(db, kSql, {from, to});
        },
        [&] { w->list().Reset(true); },
        [&] {
            firstRows = w->list().rows().size();
            w->list().finishLoading();
        });
    std::printf("Spend Money: %zu rows; SELECT %d rows, %.4f s\n", w->list().rows().size(), selected, t.select);
    bench::printListRatios("spend money, ten years", t, rows, firstRows, bench::records(w->list().rows()));
    desktop.area.closeAllSubWindows();
    QCoreApplication::processEvents();

    // The windows as the menu starts them: up, drawn once, the box whole.
    registerReceiveMoneyWindow(desktop.tm);
    registerReceiptWindows(desktop.tm);
    ThreadContext ctx(path);
    const auto closeAll = [&desktop] {
        desktop.area.closeAllSubWindows();
        QCoreApplication::processEvents();
    };
    const auto opened = [&desktop]<class W>(const char* procedure, W*) -> W* {
        if (desktop.tm.StartProcedureByName(QString::fromLatin1(procedure), {QString(), QString(), QString()})
            != StartResult::Opened)
            return nullptr;
        QCoreApplication::processEvents();
        const QList<QMdiSubWindow*> subs = desktop.area.subWindowList();
        return subs.isEmpty() ? nullptr : qobject_cast<W*>(subs.last()->widget());
    };
    timeOpening(
        "spend money, opening with its payees", path, kActiveNames,
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            auto* spend = opened("EditSpendMoney", static_cast<EditSpendMoney*>(nullptr));
            return bench::Side{bench::seconds(std::chrono::steady_clock::now() - t0),
                               spend ? spend->payeeField()->count() : 0};
        },
        closeAll);
    timeOpening(
        "receive money, opening with its payors", path, kActiveNames,
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            auto* receive = opened("EditReceiveMoney", static_cast<EditReceiveMoney*>(nullptr));
            return bench::Side{bench::seconds(std::chrono::steady_clock::now() - t0),
                               receive ? receive->payorField()->count() : 0};
        },
        closeAll);
    // A new receipt of a matter: the form runs modally, so it is measured
    // until its own event loop first turns, and cancelled there.
    std::optional<Matter> matter;
    if (Status s = ctx.file<Matter>().readFirst(matter, Matter::CodeKey); !s || !matter) {
        std::printf("no matter to receive for\n");
        return 1;
    }
    timeOpening(
        "receipt form, opening with its payors", path, kAllNames,
        [&] {
            bench::Side up{0, 0};
            const auto t0 = std::chrono::steady_clock::now();
            QTimer::singleShot(0, [&up, t0] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* form = qobject_cast<UpdateReceiptWindow*>(top);
                    if (!form)
                        form = top->findChild<UpdateReceiptWindow*>();
                    if (form && form->isVisible()) {
                        up = {bench::seconds(std::chrono::steady_clock::now() - t0), form->payorField()->count()};
                        form->TakeCancelled();
                        return;
                    }
                }
            });
            (void)desktop.tm.StartProcedureByName(QStringLiteral("UpdateReceipt"),
                                                  {QVariant(), int(Request::Insert), matter->JobCode});
            return up;
        },
        closeAll);
    return bench::exitCode();
}
