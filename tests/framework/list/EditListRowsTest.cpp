#include <algorithm>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Topic.h"
#include "framework/list/ListRowModel.h"
#include "tests/common/HeldDataFile.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

using EditListRowsTest = ListFixture;

TEST_F(EditListRowsTest, WrapTextBreaksAtBlanksLineBreaksAndWidth)
{
    MatterWindow* w = open();
    struct Case {
        const char* name;
        QString text;
        int width;
        QStringList lines;
    };
    const Case cases[] = {
        {"blank", QStringLiteral("   "), 10, {QString()}},
        {"fits", QStringLiteral("abc def"), 10, {"abc def"}},
        {"blank at the window's end", QStringLiteral("the quick brown fox"), 10, {"the quick", "brown fox"}},
        {"cut at the last blank", QStringLiteral("abcd efghij klm"), 8, {"abcd", "efghij", "klm"}},
        {"hard break", QStringLiteral("abcdefghijkl"), 5, {"abcde", "fghij", "kl"}},
        {"CRLF", QStringLiteral("one\r\ntwo"), 20, {"one", "two"}},
        {"LF", QStringLiteral("one\nthree"), 20, {"one", "three"}},
        {"tab", QStringLiteral("a\tb"), 20, {"a        b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->list.setWrapWidth(c.width);
        EXPECT_EQ(w->list.WrapText(c.text), c.lines);
    }

    w->list.setWrapWidth(255);
    const QStringList lines = w->list.WrapText(QStringLiteral("  ") + QString(1200, QLatin1Char('x')));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" .....")));
    EXPECT_EQ(lines.join(QString()).count(QLatin1Char('x')), 1000);
}

// A record shows as one row per line of its text, within MINLINES and
// MAXLINES; only line 1 carries the values.
TEST_F(EditListRowsTest, ARecordGivesOneRowPerTextLineWithinTheLimits)
{
    addMatter(QStringLiteral("Four"), {}, QStringLiteral("one\ntwo\nthree\nfour"));
    addMatter(QStringLiteral("Empty"));
    MatterWindow* w = open();
    struct Case {
        int16_t minLines, maxLines;
        std::size_t four, empty;
    };
    for (const Case& c : {Case{1, 0, 4, 1}, Case{3, 2, 3, 3}, Case{1, 3, 3, 1}, Case{5, 0, 5, 5}}) {
        SCOPED_TRACE(QStringLiteral("min %1 max %2").arg(c.minLines).arg(c.maxLines).toStdString());
        w->list.MINLINES = c.minLines;
        w->list.MAXLINES = c.maxLines;
        w->list.Reset(true);
        waitLoaded(w->list);
        std::map<int32_t, std::vector<const DisplayRow*>> byRecord;
        for (const DisplayRow& r : w->list.rows())
            byRecord[r.recordId].push_back(&r);
        ASSERT_EQ(byRecord.size(), 2u);
        const auto& four = byRecord.begin()->second;
        EXPECT_EQ(four.size(), c.four);
        EXPECT_EQ(byRecord.rbegin()->second.size(), c.empty);
        EXPECT_EQ(four[0]->text, QStringLiteral("one"));
        for (std::size_t i = 0; i < four.size(); ++i) {
            EXPECT_EQ(four[i]->lineNo, int(i) + 1);
            EXPECT_EQ(four[i]->values.empty(), i > 0) << "only line 1 carries values";
        }
    }
}

// The first chunk shows at once and the rest follow on later turns of the
// event loop. Between chunks no statement of the list stays open: another
// connection commits, and the list's own context can still write.
// The highlighted record stays in sight when the list is made shorter and
// when it reloads, so the details beside it never show a record out of view.
TEST_F(EditListRowsTest, TheHighlightedRowStaysInSight)
{
    for (int i = 0; i < 40; ++i)
        addMatter(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')));
    MatterWindow* w = open();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    sub->resize(sub->width(), 900);
    settle();
    const auto inSight = [w] {
        const int row = w->list.firstHighlightRow();
        const QRect cell = w->view->visualRect(w->list.model()->index(row - 1, 0));
        return row > 0 && w->view->viewport()->rect().contains(cell);
    };
    w->list.TakeNewSelection(30);
    settle();
    ASSERT_TRUE(inSight());
    sub->resize(sub->width(), 260);
    settle();
    EXPECT_TRUE(inSight()) << "after the list is made shorter";
    w->view->scrollToTop();
    w->list.Reset(true);
    waitLoaded(w->list);
    settle();
    EXPECT_EQ(w->list.firstHighlightRow(), 30);
    EXPECT_TRUE(inSight()) << "after a reload";
}

TEST_F(EditListRowsTest, ALargeListLoadsInChunksAndEndsWithEveryRow)
{
    {
        ThreadContext c;
        WriteTransaction tx(c);
        for (int i = 0; i < 1200; ++i) {
            Matter m = c.file<Matter>().prime();
            m.ShortName = QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0'));
            m.Matter = QStringLiteral("Matter %1").arg(i, 4, 10, QLatin1Char('0'));
            ASSERT_TRUE(c.file<Matter>().insert(m).isOk());
        }
        ASSERT_TRUE(tx.commit().isOk());
    }
    auto* w = new MatterWindow(true);
    w->list.setChunkRows(500);
    ASSERT_EQ(tm->startWindow(w), StartResult::Opened);
    waitLoaded(w->list);
    // Sorted by description, which a key orders: read in the list's order.
    QHeaderView* header = w->view->horizontalHeader();
    clickAt(header->viewport(),
            QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
    const int before = w->list.chunks - 1;
    EXPECT_TRUE(w->list.isLoading());
    // The first chunk fills the view and no more, so it shows at once.
    const std::size_t first = w->list.rows().size();
    const QTableView* view = w->list.listControl();
    EXPECT_GE(int(first) * view->verticalHeader()->defaultSectionSize(), view->viewport()->height());
    EXPECT_LT(first, 500u);
    EXPECT_EQ(w->findChild<QProgressBar*>(), nullptr) << "no bar over the first screen";
    // The first record is selected on the next turn of the event loop, before the next chunk.
    QCoreApplication::sendPostedEvents(&w->list, QEvent::MetaCall);
    EXPECT_EQ(w->list.chunks, before + 1);
    EXPECT_EQ(w->list.selectedRow(), 1) << "the first rows are there to work with";

    addMatter(QStringLiteral("Other window"), QStringLiteral("Matter 9998"));
    {
        WriteTransaction tx(w->context());
        ASSERT_TRUE(tx.status().isOk()) << qPrintable(tx.status().message);
        Matter m = w->context().file<Matter>().prime();
        m.ShortName = QStringLiteral("Own context");
        m.Matter = QStringLiteral("Matter 9999");
        ASSERT_TRUE(w->context().file<Matter>().insert(m).isOk());
        ASSERT_TRUE(tx.commit().isOk());
    }

    // The bar comes with the second chunk and shows the share read: the first and 500 more of 1,202.
    for (int turns = 0; w->list.chunks < before + 2 && turns < 100; ++turns)
        QCoreApplication::processEvents();
    ASSERT_TRUE(w->list.isLoading());
    auto* progress = w->findChild<QProgressBar*>();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->value(), int((first + 500) * 100 / 1202));

    for (int turns = 0; w->list.isLoading() && turns < 100; ++turns)
        QCoreApplication::processEvents();
    ASSERT_FALSE(w->list.isLoading());
    EXPECT_EQ(w->findChild<QProgressBar*>(), nullptr);
    std::set<int32_t> listed;
    for (const DisplayRow& r : w->list.rows())
        listed.insert(r.recordId);
    EXPECT_EQ(listed.size(), stored().size());
    EXPECT_EQ(w->list.rows().size(), stored().size());
}

// A list sorted by a column its read does not follow (no key orders it, or
// the sort runs against the key's order) shows no row while it loads, so no
// row read later pushes the rows shown aside, and ends with every row in the
// order of its header.
TEST_F(EditListRowsTest, RowsReadOutOfTheListsOrderShowOnceAllAreInAndSorted)
{
    {
        ThreadContext c;
        WriteTransaction tx(c);
        for (int i = 0; i < 1200; ++i) {
            Matter m = c.file<Matter>().prime();
            // The codes run against the short names, and across the descriptions.
            m.ShortName = QStringLiteral("M%1").arg(1199 - i, 4, 10, QLatin1Char('0'));
            m.Matter = QStringLiteral("Matter %1").arg(i * 7 % 1200, 4, 10, QLatin1Char('0'));
            ASSERT_TRUE(c.file<Matter>().insert(m).isOk());
        }
        ASSERT_TRUE(tx.commit().isOk());
    }
    const auto texts = [](const EditListClass& list, const char* field) {
        QStringList out;
        const ListField* f = nullptr;
        for (const ListField& x : list.fields())
            if (x.FIELDNAME == QLatin1String(field))
                f = &x;
        for (const DisplayRow& r : list.rows())
            if (f && !r.header && r.lineNo == 1 && f->slot < int(r.values.size()))
                out << r.values[std::size_t(f->slot)].text();
        return out;
    };
    const auto ordered = [](QStringList shown, bool descending) {
        QStringList sorted = shown;
        std::sort(sorted.begin(), sorted.end());
        if (descending)
            std::reverse(sorted.begin(), sorted.end());
        return shown == sorted;
    };
    auto* w = new MatterWindow(true);
    w->list.setChunkRows(500);
    ASSERT_EQ(tm->startWindow(w), StartResult::Opened);
    ASSERT_TRUE(w->list.isLoading());
    EXPECT_EQ(w->list.rows().size(), 0u) << "by short name, which no key orders";
    waitLoaded(w->list);
    EXPECT_TRUE(ordered(texts(w->list, "MAT:ShortName"), false));
    EXPECT_EQ(w->list.rows().size(), 1200u);

    // By description, against the order of the key that reads it: its
    // header clicked twice.
    QHeaderView* header = w->view->horizontalHeader();
    const QPoint matterHeader(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    clickAt(header->viewport(), matterHeader);
    waitLoaded(w->list);
    clickAt(header->viewport(), matterHeader);
    waitLoaded(w->list);
    ASSERT_TRUE(w->list.sortDescending());
    w->list.Reset(true);
    ASSERT_TRUE(w->list.isLoading());
    EXPECT_EQ(w->list.rows().size(), 0u) << "descending";
    waitLoaded(w->list);
    EXPECT_TRUE(ordered(texts(w->list, "MAT:Matter"), true));
    EXPECT_EQ(w->list.rows().size(), 1200u);
}

// A reload never keeps two lists: one that holds its rows until all are in
// lets the last load's rows go as it starts, one that shows its rows as they
// come lets them go once its first screen is in, with its second chunk.
TEST_F(EditListRowsTest, AReloadLetsTheLastLoadsRowsGoBeforeItKeepsASecondList)
{
    {
        ThreadContext c;
        WriteTransaction tx(c);
        for (int i = 0; i < 1200; ++i) {
            Matter m = c.file<Matter>().prime();
            m.ShortName = QStringLiteral("M%1").arg(1199 - i, 4, 10, QLatin1Char('0'));
            m.Matter = QStringLiteral("Matter %1").arg(i, 4, 10, QLatin1Char('0'));
            ASSERT_TRUE(c.file<Matter>().insert(m).isOk());
        }
        ASSERT_TRUE(tx.commit().isOk());
    }
    auto* w = new MatterWindow(true);
    w->list.setChunkRows(500);
    ASSERT_EQ(tm->startWindow(w), StartResult::Opened);
    waitLoaded(w->list);
    // A text of a row far from the selection: only the row shares it, so it
    // is no longer shared once the row is freed.
    const auto textOfARow = [w] {
        for (const ListField& f : w->list.fields())
            if (f.FIELDNAME == QLatin1String("MAT:Matter"))
                return w->list.rows().at(600).values.at(std::size_t(f.slot)).text();
        ADD_FAILURE() << "no description field";
        return QString();
    };

    // By short name, which no key orders: the rows are held.
    QString kept = textOfARow();
    ASSERT_FALSE(kept.isDetached());
    w->list.Reset(true);
    ASSERT_TRUE(w->list.isLoading());
    EXPECT_EQ(w->list.rows().size(), 0u);
    EXPECT_TRUE(kept.isDetached()) << "the last load's rows are gone as the held load starts";
    waitLoaded(w->list);
    ASSERT_EQ(w->list.rows().size(), 1200u);

    // By description, which its key reads in order: shown as they come.
    kept = textOfARow();
    ASSERT_FALSE(kept.isDetached());
    QHeaderView* header = w->view->horizontalHeader();
    const int chunks = w->list.chunks;
    clickAt(header->viewport(),
            QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
    ASSERT_TRUE(w->list.isLoading());
    EXPECT_GT(w->list.rows().size(), 0u) << "read in order, the first screen shows at once";
    for (int turns = 0; w->list.chunks < chunks + 2 && turns < 100; ++turns)
        QCoreApplication::processEvents();
    ASSERT_TRUE(w->list.isLoading());
    EXPECT_TRUE(kept.isDetached()) << "the last load's rows are gone with the second chunk";
    waitLoaded(w->list);
    EXPECT_EQ(w->list.rows().size(), 1200u);
}

TEST_F(EditListRowsTest, UpdateQueueAddsRefreshesAndRemovesOneRecord)
{
    const int32_t a = addMatter(QStringLiteral("A"));
    const int32_t b = addMatter(QStringLiteral("B"));
    const int32_t c = addMatter(QStringLiteral("C"));
    MatterWindow* w = open();
    EditListClass& list = w->list;
    using A = EditListClass::QueueAction;

    EXPECT_EQ(list.UpdateQueue(0, 0, A(7)), EditListClass::QueueAnswer::Refused);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].text, QStringLiteral("Invalid Queue Management Action!"));
    EXPECT_EQ(shortNames(list), (QStringList{"A", "B", "C"}));

    list.SelectRow(2);
    EXPECT_EQ(list.UpdateQueue(999, 0, A::Add), EditListClass::QueueAnswer::Done);
    EXPECT_EQ(shortNames(list), (QStringList{"A", "B", "C"})) << "a record that cannot be read adds nothing";
    EXPECT_EQ(list.selectedRecord(), b);

    const int32_t d = addMatter(QStringLiteral("D"));
    list.UpdateQueue(d, 0, A::Add);
    EXPECT_EQ(shortNames(list), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(list.selectedRecord(), d);

    {
        ThreadContext other;
        Matter m = *test::fetched(other.file<Matter>(), Matter::CodeKey, {c});
        m.ShortName = QStringLiteral("C2");
        ASSERT_TRUE(other.file<Matter>().update(m).isOk());
    }
    list.UpdateQueue(c, 0, A::Refresh);
    EXPECT_EQ(shortNames(list), (QStringList{"A", "B", "C2", "D"}));

    list.UpdateQueue(c, 0, A::Remove);
    EXPECT_EQ(shortNames(list), (QStringList{"A", "B", "D"}));
    EXPECT_EQ(list.selectedRecord(), b) << "the record above the removed one";
    list.UpdateQueue(a, 0, A::Remove);
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_EQ(list.selectedRecord(), b);
}

// Refreshing every record in place reads each again first.
// A load whose read fails says so once; an empty list would claim there is nothing stored.
TEST_F(EditListRowsTest, AReadThatFailsIsReportedNotShownAsAnEmptyList)
{
    addMatter(QStringLiteral("A"));
    MatterWindow* w = open();
    ASSERT_EQ(shortNames(w->list), QStringList{"A"});
    ASSERT_TRUE(w->list.context().close());
    setBusyTimeout(50);
    HeldDataFile other(file->path());
    ASSERT_TRUE(other.held());

    prompts().clear();
    w->list.Reset(true);
    waitLoaded(w->list);
    QStringList shown;
    for (const PromptMessage& m : prompts().messages())
        shown << m.title + QStringLiteral(": ") + m.text;
    ASSERT_EQ(prompts().messages().size(), 1u) << qPrintable(shown.join(QLatin1Char('\n')));
    EXPECT_EQ(prompts().messages()[0].icon, Icon::Exclamation);
    EXPECT_TRUE(prompts().messages()[0].text.contains(QStringLiteral("another station")))
        << prompts().messages()[0].text.toStdString();
    // Laid out anew, the window wraps its text column again; a list the
    // failed read left empty has nothing to wrap and is not read again.
    const int wrap = w->list.bufferLength();
    QWidget* frame = w->parentWidget();
    frame->resize(frame->width() / 2, frame->height());
    settle();
    w->list.FitTextColumn(false);
    settle();
    EXPECT_NE(w->list.bufferLength(), wrap);
    EXPECT_EQ(prompts().messages().size(), 1u);

    other.release();
    setBusyTimeout(1000);
    prompts().clear();
    w->list.Reset(true);
    waitLoaded(w->list);
    EXPECT_EQ(shortNames(w->list), QStringList{"A"});
    for (const PromptMessage& m : prompts().messages())
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
}

TEST_F(EditListRowsTest, RefreshInPlaceShowsWhatIsStoredNow)
{
    const int32_t a = addMatter(QStringLiteral("A"), QStringLiteral("before"));
    MatterWindow* w = open();
    {
        ThreadContext other;
        Matter m = *test::fetched(other.file<Matter>(), Matter::CodeKey, {a});
        m.ShortName = QStringLiteral("A2");
        ASSERT_TRUE(other.file<Matter>().update(m).isOk());
    }
    w->list.UpdateQueue(0, 0, EditListClass::QueueAction::RefreshInPlace);
    EXPECT_EQ(shortNames(w->list), QStringList{"A2"});
}

TEST_F(EditListRowsTest, TheSelectionMovesByRecord)
{
    addMatter(QStringLiteral("A"));
    addMatter(QStringLiteral("B"), {}, QStringLiteral("1\n2\n3"));
    for (int i = 0; i < 60; ++i)
        addMatter(QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0')));
    MatterWindow* w = open();
    EditListClass& list = w->list;

    list.SelectRow(3); // the last line of B
    EXPECT_EQ(list.firstHighlightRow(), 2);
    EXPECT_EQ(list.lastHighlightRow(), 4);
    int marked = 0;
    for (const DisplayRow& r : list.rows())
        marked += r.mark ? 1 : 0;
    EXPECT_EQ(marked, 3);

    list.ScrollDown();
    EXPECT_EQ(list.selectedRow(), 5);
    list.ScrollUp();
    EXPECT_EQ(list.firstHighlightRow(), 2);
    list.ScrollUp();
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_EQ(list.ScrollUp(), Level::Done);
    EXPECT_EQ(list.selectedRow(), 1);

    const int last = int(list.rows().size());
    list.SelectRow(last - 1);
    list.PageDown();
    EXPECT_EQ(list.selectedRow(), last);
    EXPECT_EQ(list.ScrollDown(), Level::Done);
    EXPECT_EQ(list.selectedRow(), last);

    list.ScrollDrag(50);
    EXPECT_EQ(list.selectedRow(), last / 2);
}

// A click on a row highlights its record, also when the program had located
// that row without highlighting it (the view's current row is then already there).
TEST_F(EditListRowsTest, AClickOnALocatedRowHighlightsItsRecord)
{
    addMatter(QStringLiteral("A"));
    addMatter(QStringLiteral("B"));
    addMatter(QStringLiteral("C"));
    MatterWindow* w = open();
    EditListClass& list = w->list;
    ASSERT_EQ(list.rows().size(), 3u);
    const int32_t b = list.rows()[1].recordId;
    ASSERT_EQ(list.LocateRow(b, 0), Level::Done);
    ASSERT_NE(list.selectedRecord(), b);
    QTableView* view = list.listControl();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(1, 1)).center());
    settle();
    EXPECT_EQ(list.selectedRecord(), b);
    EXPECT_EQ(list.firstHighlightRow(), 2);
}

// Every listed record is read again and handed to the window, a few per
// tick; the selection ends where it was.
// The window hears of the row selected when the rows come in, as of one the
// user selects: what it shows of the selected record is filled at once.
TEST_F(EditListRowsTest, TheRowSelectedByALoadRunsTheSelectionHook)
{
    addMatter(QStringLiteral("A"));
    addMatter(QStringLiteral("B"));
    MatterWindow* w = open();
    ASSERT_FALSE(w->list.selections.isEmpty());
    EXPECT_EQ(w->list.selections.last(), QStringLiteral("A"));

    w->list.TakeNewSelection(2);
    w->list.selections.clear();
    w->list.Reset(true);
    waitLoaded(w->list);
    ASSERT_FALSE(w->list.selections.isEmpty());
    EXPECT_EQ(w->list.selections.last(), QStringLiteral("B")) << "a reload keeps the record and says so";
}

TEST_F(EditListRowsTest, RefreshRowsVisitsEveryRecordAndKeepsTheSelection)
{
    for (int i = 0; i < 45; ++i)
        addMatter(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')));
    MatterWindow* w = open();
    w->list.SelectRow(7);
    EXPECT_EQ(w->list.RefreshRows(), Level::Done);
    EXPECT_EQ(w->list.located.size(), 45);
    EXPECT_EQ(w->list.located.first(), QStringLiteral("M00"));
    EXPECT_EQ(w->list.selectedRow(), 7);
}

// --- a queue of the window ------------------------------------------------------------------

struct Entry {
    int32_t id = 0;
    QString name;
};

class QueueWindow final : public AppWindowManager {
public:
    QueueWindow() : AppWindowManager(QStringLiteral("EditEntries"))
    {
        view = new QTableView(this);
        insert = new QPushButton(QStringLiteral("Insert"), this);
        remove = new QPushButton(QStringLiteral("Delete"), this);
        save = new QPushButton(QStringLiteral("Save"), this);
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        auto* layout = new QHBoxLayout(this);
        for (QWidget* c : std::initializer_list<QWidget*>{view, insert, remove, save, cancel})
            layout->addWidget(c);
        entries = {{1, QStringLiteral("Beta")}, {2, QStringLiteral("Alpha")}};
    }
    Level Init() override
    {
        list.InitQueue<Entry>(*this, entries, &Entry::id, false);
        list.SetQueueFields();
        list.SetControls({.insert = insert, .remove = remove, .list = view, .cancel = cancel, .save = save});
        list.AddColumn(1, {.FIELDNAME = "LOC:Name", .FIELDDESC = "Name", .FIELDDATATYPE = "STRING", .value = [this] {
                               return FieldValue(list.record<Entry>().name);
                           }});
        list.SetHotKeys();
        return Level::Done;
    }

    std::vector<Entry> entries;
    EditListClass list;
    QTableView* view;
    QPushButton *insert, *remove, *save, *cancel;
};

QStringList names(const EditListClass& list)
{
    QStringList out;
    for (const DisplayRow& r : list.rows())
        out << r.values[0].text();
    return out;
}

TEST_F(EditListRowsTest, AQueueListShowsAddsAndRemovesTheWindowsEntries)
{
    auto* w = new QueueWindow;
    ASSERT_EQ(tm->startWindow(w), StartResult::Opened);
    waitLoaded(w->list);
    EXPECT_EQ(names(w->list), (QStringList{"Alpha", "Beta"}));

    ASSERT_EQ(w->list.Insert(false), Level::Done);
    w->list.record<Entry>().name = QStringLiteral("Gamma");
    ASSERT_EQ(w->list.SaveEdit(), Level::Done);
    ASSERT_EQ(w->entries.size(), 3u);
    EXPECT_EQ(w->entries.back().id, 3) << "the next free id";
    EXPECT_EQ(names(w->list), (QStringList{"Alpha", "Beta", "Gamma"}));

    // A queue's record always counts as changed, so giving up an insert asks.
    ASSERT_EQ(w->list.Insert(false), Level::Done);
    prompts().answer(Button::No);
    EXPECT_EQ(w->list.CancelEdit(), Level::Done);
    EXPECT_EQ(w->entries.size(), 3u) << "nothing is added for a cancelled insert";

    w->view->setFocus();
    w->list.SelectRow(1);
    prompts().answer(Button::Yes);
    EXPECT_EQ(w->list.Delete(), Level::Done);
    ASSERT_EQ(w->entries.size(), 2u);
    EXPECT_EQ(w->entries[0].name, QStringLiteral("Beta"));
    EXPECT_EQ(names(w->list), (QStringList{"Beta", "Gamma"}));
}

// --- a tree ----------------------------------------------------------------------------------

class TopicWindow final : public AppWindowManager {
public:
    TopicWindow() : AppWindowManager(QStringLiteral("EditTopics"))
    {
        setWindowTitle(QStringLiteral("Topics"));
        view = new QTableView(this);
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(view);
    }
    Level Init() override
    {
        if (AppWindowManager::Init() != Level::Done)
            return Level::Failed;
        list.InitFile<Topic>(*this, Topic::TopicKey, QStringLiteral("TopicCode"), true);
        list.STARTID = startId;
        list.SetHierarchy(Topic::ParentTopicNameKey, QStringLiteral("PARENTCODE"));
        list.SetQueueFields();
        list.SetControls({.list = view});
        list.AddColumn(1, {.FIELDNAME = "TOP:TopicName", .FIELDDESC = "Topic", .field = "TopicName", .tree = true});
        list.SetHotKeys();
        return Level::Done;
    }

    EditListClass list;
    QTableView* view;
    int32_t startId = 0;
};

int32_t addTopic(const QString& name, int32_t parent)
{
    ThreadContext c;
    Topic t = c.file<Topic>().prime();
    t.TopicName = name;
    t.PARENTCODE = parent;
    EXPECT_TRUE(c.file<Topic>().insert(t).isOk());
    return t.TopicCode;
}

QStringList treeRows(const TopicWindow& w)
{
    QStringList out;
    for (int i = 0; i < int(w.list.rows().size()); ++i) {
        const DisplayRow& r = w.list.rows()[std::size_t(i)];
        out << QStringLiteral("%1%2%3").arg(QString(std::abs(r.indent) - 1, QLatin1Char(' ')), r.values[0].text(),
                                            w.view->isRowHidden(i) ? QStringLiteral(" (hidden)") : QString());
    }
    return out;
}

TEST_F(EditListRowsTest, ATreeListsChildrenUnderTheirParentAndExpandsAndContracts)
{
    const int32_t a = addTopic(QStringLiteral("A"), 0);
    addTopic(QStringLiteral("B"), 0);
    const int32_t a2 = addTopic(QStringLiteral("A2"), a);
    addTopic(QStringLiteral("A1"), a);
    addTopic(QStringLiteral("A2x"), a2);
    auto* w = new TopicWindow;
    ASSERT_EQ(tm->startWindow(w), StartResult::Opened);
    waitLoaded(w->list);
    EXPECT_EQ(treeRows(*w), (QStringList{"A", " A1", " A2", "  A2x", "B"}));

    w->list.ExpandAll(false);
    EXPECT_EQ(treeRows(*w), (QStringList{"A", " A1 (hidden)", " A2 (hidden)", "  A2x (hidden)", "B"}));
    w->list.ExpandAll(true);
    EXPECT_EQ(treeRows(*w), (QStringList{"A", " A1", " A2", "  A2x", "B"}));

    // One record added rebuilds the whole tree, the new child in its place.
    const int32_t a0 = addTopic(QStringLiteral("A0"), a);
    w->list.UpdateQueue(a0, 0, EditListClass::QueueAction::Add);
    waitLoaded(w->list);
    EXPECT_EQ(treeRows(*w), (QStringList{"A", " A0", " A1", " A2", "  A2x", "B"}));
    EXPECT_EQ(w->list.selectedRecord(), a0);
}

// Two topics that name each other as parent do not make the walk endless.
TEST_F(EditListRowsTest, ATreeWithACycleEnds)
{
    const int32_t x = addTopic(QStringLiteral("X"), 0);
    const int32_t y = addTopic(QStringLiteral("Y"), x);
    {
        ThreadContext c;
        Topic t = *test::fetched(c.file<Topic>(), Topic::TopicKey, {x});
        t.PARENTCODE = y;
        ASSERT_TRUE(c.file<Topic>().update(t).isOk());
    }
    auto* w = new TopicWindow;
    w->startId = x;
    ASSERT_EQ(tm->startWindow(w), StartResult::Opened);
    waitLoaded(w->list);
    EXPECT_EQ(treeRows(*w), (QStringList{"Y", " X"}));
}

} // namespace
} // namespace zarn::test
