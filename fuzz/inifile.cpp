// A settings file of arbitrary bytes: every entry it reads, written again,
// reads back the same; an entry made of the input, once written, reads back as
// written; and the file on disk reads as the entries kept in memory.
//
// Input: the file's bytes. Its last three lines also serve as a section, a key
// and a value to write.

#include <cstdio>
#include <map>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fuzz/FuzzInput.h"
#include "platform/IniFile.h"

using namespace zarn;
using fuzz::check;

namespace {

using Entries = std::map<std::pair<QString, QString>, QString>;

// Every entry as value() answers it, keyed by section and key in upper case.
Entries entriesOf(const IniFile& ini)
{
    Entries out;
    for (const QString& s : ini.sections())
        for (const QString& k : ini.keys(s))
            out[{s.toUpper(), k.toUpper()}] = ini.value(s, k).value_or(QStringLiteral("<missing>"));
    return out;
}

QString describe(const Entries& e)
{
    QString out;
    for (const auto& [name, value] : e)
        out += u'[' + name.first + u"] " + name.second + u'=' + value + u'\n';
    return out;
}

// A file whose bytes are the given ones, through a rename as every writer does.
void put(const QString& path, const QByteArray& bytes)
{
    const QString next = path + QStringLiteral(".next");
    QFile f(next);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        fuzz::fail("cannot write the test file", next);
    f.close();
    if (std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) != 0)
        fuzz::fail("cannot rename the test file", path);
}

// The file as a reader that has never seen it reads it.
Entries fromDisk(const QString& path, const QString& copyPath)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fuzz::fail("cannot read the written file", path);
    put(copyPath, f.readAll());
    return entriesOf(IniFile(copyPath));
}

} // namespace

// A refused write says so on the log, once for nearly every input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In memory where it can be: every write is synced to disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/zarn-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + u"/zarn-fuzz-XXXXXX");
    const QString path = dir.filePath(QStringLiteral("zarn.ini"));
    const QString copyPath = dir.filePath(QStringLiteral("copy.ini"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    put(path, bytes);

    IniFile ini(path);
    const Entries read = entriesOf(ini);

    // Writing back what was read changes nothing that reads (the first few
    // entries: each write is a whole file).
    int written = 0;
    for (const auto& entry : read) {
        if (++written > 2)
            break;
        const auto& [section, key] = entry.first;
        if (ini.setValue(section, key, entry.second))
            check(ini.value(section, key) == entry.second, "an entry written back reads the same",
                  section + u' ' + key);
    }
    check(entriesOf(ini) == read, "writing back the entries read changes none",
          [&]() -> QString { return describe(read) + QStringLiteral("---\n") + describe(entriesOf(ini)); });
    const Entries disk = fromDisk(path, copyPath);
    check(disk == read, "the file written reads as the entries in memory",
          [&]() -> QString { return describe(read) + QStringLiteral("---\n") + describe(disk); });

    // An entry of the input's own text.
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    const QString section = lines.value(lines.size() - 3);
    const QString key = lines.value(lines.size() - 2);
    const QString value = lines.value(lines.size() - 1);
    if (ini.setValue(section, key, value)) {
        check(ini.value(section, key) == value, "an entry written reads back",
              [&]() -> QString { return section + u'|' + key + u'|' + value; });
        const Entries now = entriesOf(ini);
        const Entries onDisk = fromDisk(path, copyPath);
        check(onDisk == now, "the file written reads as the entries in memory", [&]() -> QString {
            return section + u'|' + key + u'|' + value + u"\n" + describe(now) + u"---\n" + describe(onDisk);
        });
        check(IniFile(copyPath).value(section, key) == value, "an entry written reads back from the file",
              [&]() -> QString { return section + u'|' + key + u'|' + value; });
    }
    if (ini.remove(section, key))
        check(!ini.value(section, key), "a removed entry is gone", [&]() -> QString { return section + u'|' + key; });
    return 0;
}
