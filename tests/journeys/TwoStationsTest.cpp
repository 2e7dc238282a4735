// Two stations on one data file. This one has the practice open in the
// program and shows every kind of file dialog on the file's folder; another
// process (this executable again, as the other station) opens the file,
// writes and closes it meanwhile. Then both write again. Whatever a dialog
// did to this process's locks shows here: the other station, taking itself
// for the file's last user, would remove the "-wal" this one goes on writing
// to, and its writes would be lost.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sqlite3.h>

#include "datafile/OpenCloseDataFile.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Lookups.h"
#include "frame/StartWindow.h"
#include "frame/ZarnMain.h"
#include "framework/windows/MessageBoxPrompt.h"
#include "tests/journeys/JourneyFixture.h"

namespace zarn::test {
namespace {

const char* const kStationFile = "ZARN_OTHER_STATION_FILE";
const char* const kStationStop = "ZARN_OTHER_STATION_STOP";
const char* const kStationTag = "ZARN_OTHER_STATION_TAG";

// One write of a station: a lookup row named after the station.
bool writeRow(const QString& station, int n)
{
    ThreadContext ctx;
    Lookups row = ctx.file<Lookups>().prime();
    row.LOOKUPTYPE = station;
    row.LOOKUPVALUE = QStringLiteral("Write %1").arg(n);
    bool ok = false;
    {
        // The transaction ends before the context lets its connection go.
        WriteTransaction tx(ctx);
        if (!ctx.file<Lookups>().insert(row).isOk())
            return false;
        ok = tx.commit().isOk();
    }
    ctx.close();
    return ok;
}

// The rows of a station and the file's own check, read by SQLite alone once
// both stations have let go.
struct Found {
    QString integrity;
    QStringList rows;
};
Found readBack(const QString& path, const QString& station)
{
    Found f;
    if (sqlite3* db = readDataFile(path)) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                f.integrity += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else
            f.integrity = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(db, "SELECT \"LOOKUPVALUE\" FROM \"Lookups\" WHERE \"LOOKUPTYPE\" = ?1 ORDER BY rowid",
                               -1, &st, nullptr)
            == SQLITE_OK) {
            const QByteArray s = station.toUtf8();
            sqlite3_bind_text(st, 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                f.rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    return f;
}

// While a file dialog of this station is up: once its model lists the
// folder (which holds an entry each dialog shows) and has read what its
// views show of every entry (names, kinds, icons), the dialog is closed as
// the user closes it.
void whenListed(const QString& folder, std::function<void(QDialog&)> close)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* model = dialog->findChild<QFileSystemModel*>();
        const QModelIndex parent = model ? model->index(folder) : QModelIndex();
        if (model && model->canFetchMore(parent))
            model->fetchMore(parent);
        if (model && model->rowCount(parent) == 0) {
            // A watchdog, not a measure: the folder holds a handful of files.
            if (clock->elapsed() < 60000)
                return;
            ADD_FAILURE() << "waited 60 s for the dialog \"" << dialog->windowTitle().toStdString()
                          << "\" to list the folder";
        }
        timer->stop();
        if (model)
            for (int row = 0; row < model->rowCount(parent); ++row)
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex i = model->index(row, column, parent);
                    (void)model->data(i, Qt::DisplayRole);
                    (void)model->data(i, Qt::DecorationRole);
                    (void)model->type(i);
                }
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
            view->grab();
        close(*dialog);
        timer->deleteLater();
        delete clock;
    });
    timer->start(20);
}

class TwoStations : public Journey {};

// The other station, run by the test below in a process of its own: opens
// the data file, writes a row, closes it, over and over until told to stop;
// answers how many rows it wrote.
TEST_F(TwoStations, DISABLED_OtherStation)
{
    const QString path = qEnvironmentVariable(kStationFile);
    const QString stop = qEnvironmentVariable(kStationStop);
    const QString tag = qEnvironmentVariable(kStationTag);
    ASSERT_FALSE(path.isEmpty());
    int written = 0;
    // At most a minute's worth, whatever happens to the other station.
    for (int round = 0; round < 600; ++round) {
        ASSERT_EQ(OpenCloseDataFile(1, path), 1) << "the other station could not open the file";
        const bool ok = writeRow(tag, ++written);
        OpenCloseDataFile(0, {});
        ASSERT_TRUE(ok) << "the other station's write " << written << " failed";
        if (stop.isEmpty() || QFileInfo::exists(stop))
            break;
        QThread::msleep(50);
    }
    std::printf("written=%d\n", written);
}

// Starts the other station; answers the process, still running unless stop is empty.
std::unique_ptr<QProcess> otherStation(const QString& path, const QString& stop, const QString& tag)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kStationFile), path);
    env.insert(QString::fromLatin1(kStationStop), stop);
    env.insert(QString::fromLatin1(kStationTag), tag);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_also_run_disabled_tests"),
              QStringLiteral("--gtest_filter=TwoStations.DISABLED_OtherStation")});
    return p;
}

// The rows the other station says it wrote, once it has ended.
int finished(QProcess& p)
{
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the other station did not finish";
        return -1;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << "the other station failed:\n" << out.toStdString();
    const qsizetype at = out.indexOf(QStringLiteral("written="));
    return at < 0 ? -1 : out.mid(at + 8).section(QLatin1Char('\n'), 0, 0).toInt();
}

QStringList writes(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("Write %1").arg(i);
    return out;
}

TEST_F(TwoStations, FileDialogsOnTheFilesFolderLoseNeitherStationsWrites)
{
    TempDataFile practice = TempDataFile::practice(TempDataFile::Size::Tiny);
    const QString path = practice.path();
    const QString folder = QFileInfo(path).absolutePath();
    // Files of other kinds beside it, as a practice's folder has them: each
    // dialog below lists at least one, so its listing is seen to come.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Letters")));
    for (const char* other : {"Invoice.dot", "Letter.doc", "Notes", "Last report.pdf"}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(other));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1 some text}");
    }
    open(path);
    ASSERT_TRUE(frame->dataFileOpen());
    ASSERT_TRUE(writeRow(QStringLiteral("Station A"), 1)) << "this station's first write failed";

    // The other station opens, writes and closes while this one shows its dialogs.
    const QString stop = folder + QStringLiteral("/stop");
    std::unique_ptr<QProcess> other = otherStation(path, stop, QStringLiteral("Station B"));
    ASSERT_TRUE(other->waitForStarted());

    // The program's own dialogs, as it shows them.
    std::unique_ptr<Prompt> recorder = installPrompt(std::make_unique<MessageBoxPrompt>());
    installMessageBoxPrompt();
    const struct {
        FileChoice choice;
        std::function<void(QDialog&)> close;
    } dialogs[] = {
        {{FileChoice::Kind::Open, QStringLiteral("Open Data File"), path, openDialogFilter()},
         [](QDialog& d) { d.reject(); }},
        {{FileChoice::Kind::Open, QStringLiteral("Attach a File"), folder, QStringLiteral("All Files (*)")},
         [](QDialog& d) { d.reject(); }},
        {{FileChoice::Kind::Save, QStringLiteral("Save as PDF"), folder + QStringLiteral("/Report.pdf"),
          QStringLiteral("PDF Files (*.pdf);;All Files (*)")},
         [](QDialog& d) { d.reject(); }},
        {{FileChoice::Kind::Folder, QStringLiteral("Documents Folder"), folder, {}}, [](QDialog& d) { d.accept(); }},
    };
    for (const auto& d : dialogs) {
        whenListed(folder, d.close);
        prompt().chooseFile(d.choice);
        settle();
    }
    {
        // The print dialog's own file field and its browse button.
        QPrinter printer;
        printer.setOutputFileName(folder + QStringLiteral("/Print.pdf"));
        QPrintDialog dialog(&printer, frame.get());
        QTimer::singleShot(0, &dialog, [&dialog] {
            for (QFileSystemModel* m : dialog.findChildren<QFileSystemModel*>())
                (void)m->index(QDir::tempPath());
            settle();
            dialog.reject();
        });
        dialog.exec();
    }
    installPrompt(std::move(recorder));

    EXPECT_TRUE(writeRow(QStringLiteral("Station A"), 2))
        << "after the file dialogs, while the other station wrote, this station's write failed";
    QFile(stop).open(QIODevice::WriteOnly);
    const int first = finished(*other);
    ASSERT_GT(first, 0);

    // Both write afterwards.
    std::unique_ptr<QProcess> again = otherStation(path, {}, QStringLiteral("Station B again"));
    const int second = finished(*again);
    ASSERT_TRUE(writeRow(QStringLiteral("Station A"), 3)) << "this station's last write failed";
    closeWindows();
    whenShown<StartWindow>([](StartWindow& s) { s.exitButton()->click(); });
    ASSERT_TRUE(frame->CloseDataFile());

    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << "a side file stays after both closed";
    const Found a = readBack(path, QStringLiteral("Station A"));
    EXPECT_EQ(a.integrity, QStringLiteral("ok")) << "after both stations closed, the file fails its check";
    EXPECT_EQ(a.rows, writes(3)) << "after the dialogs and the other station's writes, this station's writes are "
                                    "not all in the file";
    EXPECT_EQ(readBack(path, QStringLiteral("Station B")).rows, writes(first))
        << "the other station's writes while the dialogs were up are not all in the file";
    EXPECT_EQ(readBack(path, QStringLiteral("Station B again")).rows, writes(second))
        << "the other station's later write is not in the file";
}

} // namespace
} // namespace zarn::test
