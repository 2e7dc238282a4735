#include "tests/common/TempDataFile.h"

#include <map>

#include <QTemporaryDir>

#include "datafile/BackupDataFile.h"
#include "tools/make-practice/PracticeMaker.h"

namespace zarn::test {

namespace {

// One practice of each size, made on first use and kept for the life of the
// test executable.
const QString& practiceMaster(TempDataFile::Size size)
{
    static QTemporaryDir* folder = new QTemporaryDir;
    static std::map<TempDataFile::Size, QString> made;
    auto it = made.find(size);
    if (it != made.end())
        return it->second;
    const PracticeSize counts = size == TempDataFile::Size::Tiny      ? PracticeSize::tiny()
                                : size == TempDataFile::Size::Default ? PracticeSize::standard()
                                                                      : PracticeSize::large();
    QString path = folder->filePath(QStringLiteral("Practice%1.ZRN").arg(int(size)));
    PracticeMaker maker(counts);
    maker.setToday(PracticeMaker::fixedToday());
    if (Status s = maker.build(path); !s)
        qFatal("the test practice was not made: %s", qUtf8Printable(s.message));
    return made.emplace(size, path).first->second;
}

} // namespace

TempDataFile TempDataFile::practice(Size size)
{
    TempDataFile f;
    if (!f.m_dir->isValid())
        qFatal("no temporary folder for a test data file");
    f.m_path = f.m_dir->filePath(QStringLiteral("Practice.ZRN"));
    CopyError error;
    if (!snapshotDataFile(practiceMaster(size), f.m_path, false, &error))
        qFatal("test practice not copied: %s", qUtf8Printable(error.text));
    return f;
}

} // namespace zarn::test
