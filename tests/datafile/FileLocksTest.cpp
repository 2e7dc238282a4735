// SQLite's locks on an open data file are the process's: a descriptor of the
// file opened and closed outside SQLite drops them all, and another program
// that then opens and closes the file takes itself for the last user and
// removes the "-wal" Zarn goes on writing to. Another process (the lock
// probe) asks the kernel who holds the locks.

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "datafile/DataFileCheck.h"
#include "datafile/OpenCloseDataFile.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Lookups.h"
#include "dictionary/tables/System.h"
#include "framework/windows/MessageBoxPrompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"
#include "tests/datafile/LifecycleFixture.h"

namespace zarn::test {

namespace {

std::string probe(const QString& what, const QString& file)
{
    QProcess p;
    p.start(QStringLiteral(ZARN_LOCK_PROBE), {what, file});
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit)
        return "probe failed";
    if (p.exitCode() != 0)
        return "exit " + std::to_string(p.exitCode());
    return p.readAllStandardOutput().trimmed().toStdString();
}

// What a process that has the file open shows another one: its read locks on
// the file and on the "-shm".
std::string heldByUs()
{
    const std::string pid = std::to_string(::getpid());
    return "db=R:" + pid + " shm=R:" + pid;
}

// Asks a dialog's file-system model for everything its views and completer
// show of every entry of `folder` (name, size, kind, date, icon).
void readEveryEntry(QFileSystemModel& model, const QString& folder)
{
    const QModelIndex parent = model.index(folder);
    for (int row = 0; row < model.rowCount(parent); ++row)
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex i = model.index(row, column, parent);
            (void)model.data(i, Qt::DisplayRole);
            (void)model.data(i, Qt::DecorationRole);
            (void)model.type(i);
            (void)model.fileIcon(i);
        }
}

// Waits, inside the modal dialog's own loop, until its model lists `folder`
// with `expected` entries, has every entry read, then lets `finish` answer.
void whenListed(const QString& folder, int expected, std::function<void(QFileDialog&)> finish)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (!model)
            return;
        const QModelIndex parent = model->index(folder);
        if (model->canFetchMore(parent))
            model->fetchMore(parent);
        if (model->rowCount(parent) < expected) {
            // A watchdog, not a measure: the folder holds a handful of files.
            if (clock->elapsed() < 60000)
                return;
            ADD_FAILURE() << "waited 60 s for the dialog to list " << expected << " entries of "
                          << folder.toStdString() << "; it lists " << model->rowCount(parent);
        }
        timer->stop();
        readEveryEntry(*model, folder);
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
            view->grab(); // paints every visible row, icons and kinds included
        finish(*dialog);
        // An answer the dialog refused would otherwise wait for the test's time limit.
        QTimer::singleShot(5000, dialog, [dialog] {
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog did not take its answer";
                dialog->reject();
            }
        });
        timer->deleteLater();
        delete clock;
    });
    timer->start(20);
}

class FileLocksTest : public LifecycleTest {
protected:
    QString practice(const QString& name)
    {
        const QString path = file(name);
        EXPECT_TRUE(QFile::copy(m_defaults.path(), path));
        return path;
    }

    static int64_t probeRows(const QString& path)
    {
        return checkCopy(path, "SELECT count(*) FROM \"Lookups\" WHERE \"LOOKUPTYPE\"='Probe'").count;
    }

    static Status addRow(ThreadContext& ctx, int n)
    {
        Lookups row = ctx.file<Lookups>().prime();
        row.LOOKUPTYPE = QStringLiteral("Probe");
        row.LOOKUPVALUE = QStringLiteral("Value %1").arg(n);
        return ctx.file<Lookups>().insert(row);
    }

    TempDataFile m_defaults = TempDataFile::withDefaults();
};

} // namespace

TEST_F(FileLocksTest, FileChoicesAndChecksLeaveTheLocksAndOtherProgramsLoseNothing)
{
    const QString path = practice(QStringLiteral("Practice.ZRN"));
    // Files of other kinds beside it, as a practice's folder has them.
    for (const char* other : {"Invoice.dot", "Letter.doc", "Notes"}) {
        QFile f(file(QString::fromLatin1(other)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1 some text}");
    }
    ASSERT_EQ(OpenCloseDataFile(1, path), 1);
    // A window's context keeps the file open, as the program's windows do.
    ThreadContext window;
    ASSERT_TRUE(window.connection(nullptr));
    ASSERT_EQ(probe(QStringLiteral("locks"), path), heldByUs());

    // The version gate and the converter check the open file again.
    EXPECT_TRUE(isZarnDataFile(path));
    EXPECT_EQ(probe(QStringLiteral("locks"), path), heldByUs()) << "after a check of the open file";

    std::unique_ptr<Prompt> recorder = installPrompt(std::make_unique<MessageBoxPrompt>());
    const QString folder = QFileInfo(path).absolutePath();
    const int entries = int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    struct Case {
        FileChoice choice;
        int listed; // the entries the dialog's filter shows
        std::function<void(QFileDialog&)> answer;
        QString chosen;
    } cases[] = {
        {{FileChoice::Kind::Open, QStringLiteral("Open"), folder, QStringLiteral("All (*);;Templates (*.dot)")},
         entries,
         [](QFileDialog& d) {
             // As typed: selectFile() leaves a focused name field alone.
             d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("Invoice.dot"));
             static_cast<QDialog&>(d).accept();
         },
         file(QStringLiteral("Invoice.dot"))},
        {{FileChoice::Kind::Save, QStringLiteral("Save"), folder + QStringLiteral("/Report.pdf"),
          QStringLiteral("All (*);;PDF (*.pdf)")},
         entries,
         [](QFileDialog& d) { static_cast<QDialog&>(d).accept(); },
         file(QStringLiteral("Report.pdf"))},
        {{FileChoice::Kind::Folder, QStringLiteral("Folder"), folder, {}},
         0,
         [](QFileDialog& d) { static_cast<QDialog&>(d).accept(); },
         folder},
        {{FileChoice::Kind::Open, QStringLiteral("Cancelled"), path, openDialogFilter()},
         1,
         [](QFileDialog& d) { d.reject(); },
         {}},
    };
    for (const Case& c : cases) {
        whenListed(folder, c.listed, c.answer);
        EXPECT_EQ(prompt().chooseFile(c.choice), c.chosen) << c.choice.title.toStdString();
        EXPECT_EQ(probe(QStringLiteral("locks"), path), heldByUs()) << "after " << c.choice.title.toStdString();
    }

    // A dialog Qt makes itself (the print dialog's file field) reads names only.
    installMessageBoxPrompt();
    {
        QPrinter printer;
        printer.setOutputFileName(file(QStringLiteral("Print.pdf")));
        QPrintDialog dialog(&printer);
        dialog.show();
        const QList<QFileSystemModel*> models = dialog.findChildren<QFileSystemModel*>();
        EXPECT_FALSE(models.isEmpty());
        for (QFileSystemModel* m : models)
            EXPECT_EQ(m->iconProvider(), &NameOnlyIconProvider::shared());
        dialog.reject();
    }
    installPrompt(std::move(recorder));

    // Another program opens and closes the file: Zarn's locks keep it from
    // taking itself for the last user.
    ASSERT_EQ(probe(QStringLiteral("touch"), path), "");
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    ASSERT_TRUE(addRow(window, 1));
    ASSERT_TRUE(window.close());
    OpenCloseDataFile(0, {});
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_EQ(probeRows(path), 1);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FileLocksTest, RemovedWalIsSavedAndEveryConnectionReopenedOnce)
{
    const QString path = practice(QStringLiteral("Practice.ZRN"));
    SetTableNames(true, path);
    ThreadContext first, second;
    // Commits that only the "-wal" holds (far below the checkpoint size).
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(addRow(n % 2 ? first : second, n));
    ASSERT_EQ(probe(QStringLiteral("locks"), path), heldByUs());

    ASSERT_EQ(probe(QStringLiteral("remove"), path), "");
    ASSERT_TRUE(addRow(first, 4));
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_EQ(probe(QStringLiteral("locks"), path), heldByUs()) << "the file is open again";
    // The other connection was reopened with it and writes to the new "-wal".
    ASSERT_TRUE(addRow(second, 5));
    EXPECT_EQ(test::counted(second.file<Lookups>()), test::counted(first.file<Lookups>()));

    // Told once, after the write, whatever happens again.
    ASSERT_EQ(probe(QStringLiteral("remove"), path), "");
    ASSERT_TRUE(addRow(second, 6));
    QCoreApplication::processEvents();
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Data File Reopened")});

    ASSERT_TRUE(first.close());
    ASSERT_TRUE(second.close());
    EXPECT_EQ(probeRows(path), 6);
    EXPECT_TRUE(checkCopy(path, kAccounts).sound);
}

TEST_F(FileLocksTest, RemovedWalWhileAnotherConnectionIsBusyRefusesTheWrite)
{
    const QString path = practice(QStringLiteral("Practice.ZRN"));
    SetTableNames(true, path);
    ThreadContext writer, reader;
    ASSERT_TRUE(addRow(writer, 1));
    ASSERT_TRUE(addRow(reader, 2));
    // A connection in the middle of its own transaction cannot be closed:
    // the write is refused rather than made into the removed file.
    {
        WriteTransaction open(reader);
        ASSERT_TRUE(open);
        ASSERT_EQ(probe(QStringLiteral("remove"), path), "");
        const Status refused = addRow(writer, 3);
        EXPECT_FALSE(refused);
        EXPECT_TRUE(refused.message.contains(QLatin1String("removed"))) << refused.message.toStdString();
        open.rollback();
    }
    // Once it is idle, the next write goes on.
    ASSERT_TRUE(addRow(writer, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Data File Reopened")});
    ASSERT_TRUE(writer.close());
    ASSERT_TRUE(reader.close());
    EXPECT_EQ(probeRows(path), 3);
}

TEST_F(FileLocksTest, FullDiskIsToldAndLeavesNothingBesideTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    const qint64 size = QFileInfo(m_defaults.path()).size();
    const QByteArray options = "size=" + QByteArray::number((size / 4096 + 64) * 4096);
    if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, options.constData()) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount {
        QString at;
        ~Unmount() { ::umount2(QFile::encodeName(at).constData(), MNT_DETACH); }
    } unmount{mountPoint.path()};

    const QString path = mountPoint.filePath(QStringLiteral("Practice.ZRN"));
    ASSERT_TRUE(QFile::copy(m_defaults.path(), path));
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Fill the disk to its last byte.
    {
        QFile filler(mountPoint.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    EXPECT_EQ(OpenCloseDataFile(1, path), 0);
    const PromptMessage m = lastMessage();
    EXPECT_TRUE(m.text.contains(QLatin1String("the disk that holds it is full"))) << m.text.toStdString();
    EXPECT_EQ(QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString(),
              "filler Practice.ZRN");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // With room made, the same file opens.
    ASSERT_TRUE(QFile::remove(mountPoint.filePath(QStringLiteral("filler"))));
    prompts().clear();
    EXPECT_EQ(OpenCloseDataFile(1, path), 1) << prompts().shown().join(QLatin1Char('\n')).toStdString();
    OpenCloseDataFile(0, {});
}

} // namespace zarn::test
