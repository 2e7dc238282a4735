/*
 * Gates every open, read, copy and type check of a user-named file behind one test that a caller
 * installs. setOpenDataFileTest stores that test; isOpenDataFile runs it, and refusalOf turns a
 * match into a message. The other calls ask refusalOf before they create any QFile or descriptor
 * for the path. With no test installed nothing is refused.
 */
#include "platform/UserFiles.h"

#include <atomic>

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace zarn {

namespace {

// Starts null, so isOpenDataFile answers false until a test is installed.
std::atomic<OpenDataFileTest> g_test{nullptr};

} // namespace

void setOpenDataFileTest(OpenDataFileTest test)
{
    // The release store pairs with the acquire load in isOpenDataFile, so a thread that sees the
    // new pointer also sees what was written before the store.
    g_test.store(test, std::memory_order_release);
}

bool isOpenDataFile(const QString& path)
{
    const OpenDataFileTest test = g_test.load(std::memory_order_acquire);
    // An empty path is never refused and never reaches the test.
    return test && !path.isEmpty() && test(path);
}

std::optional<QString> refusalOf(const QString& path)
{
    if (!isOpenDataFile(path))
        return std::nullopt;
    // The path is made absolute, so a relative name still shows which file was refused.
    return QStringLiteral("The file %1 belongs to a data file Zarn has open, so it cannot be used here: opening it "
                          "as a plain file would end Zarn's hold on the data file. Use a backup of the data file "
                          "instead.")
        .arg(QFileInfo(path).absoluteFilePath());
}

bool openUserFile(QFileDevice& file, QIODevice::OpenMode mode, QString* error)
{
    // The refusal comes before file.open, so a refused file never gets a descriptor.
    if (std::optional<QString> refused = refusalOf(file.fileName())) {
        if (error)
            *error = *refused;
        return false;
    }
    if (file.open(mode))
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

std::optional<QByteArray> readUserFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!openUserFile(file, QIODevice::ReadOnly, error))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll alone does not tell a failed read from an empty file, so the device's error is
    // checked.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

bool copyUserFile(const QString& from, const QString& to, QString* error)
{
    // Both ends are checked before source exists, so neither path is opened when either is
    // refused.
    for (const QString& path : {from, to})
        if (std::optional<QString> refused = refusalOf(path)) {
            if (error)
                *error = *refused;
            return false;
        }
    QFile source(from);
    if (source.copy(to))
        return true;
    if (error)
        *error = source.errorString();
    return false;
}

QMimeType userFileType(const QString& path)
{
    const QMimeDatabase types;
    // For an open data file only the extension is used, so its content is never read.
    return isOpenDataFile(path) ? types.mimeTypeForFile(path, QMimeDatabase::MatchExtension)
                                : types.mimeTypeForFile(path);
}

} // namespace zarn
