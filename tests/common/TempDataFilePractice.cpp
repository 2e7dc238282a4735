/*
 * Gives each test a copy of a generated practice. One master per size and closeYears pair is built
 * by PracticeMaker on first request and cached by path. Each call then copies that master into the
 * new object's own folder with snapshotDataFile.
 */
#include "tests/common/TempDataFile.h"

#include <map>

#include "tests/common/ProcessTemporaryDir.h"

#include "datafile/BackupDataFile.h"
#include "tools/make-practice/PracticeMaker.h"

namespace zarn::test {

namespace {

// One practice of each size, made on first use and kept for the life of the
// test executable.
const QString& practiceMaster(TempDataFile::Size size, bool closeYears)
{
    static ProcessTemporaryDir folder(QStringLiteral("zarn-practices-XXXXXX"));
    // Keyed by size and closeYears, so each of the ten pairs is built at most once per process.
    static std::map<std::pair<TempDataFile::Size, bool>, QString> made;
    auto it = made.find({size, closeYears});
    if (it != made.end())
        return it->second;
    const PracticeSize counts = size == TempDataFile::Size::Tiny      ? PracticeSize::tiny()
                                : size == TempDataFile::Size::Small   ? PracticeSize{12, 40, 600}
                                : size == TempDataFile::Size::Spread  ? PracticeSize{300, 6000, 3000}
                                : size == TempDataFile::Size::Default ? PracticeSize::standard()
                                                                      : PracticeSize::large();
    // Names come from the enum value and a "C" for closed years: Small with closeYears gives
    // "Practice1C.ZRN", and Tiny without gives "Practice0.ZRN".
    QString path = folder.filePath(QStringLiteral("Practice%1%2.ZRN").arg(int(size)).arg(closeYears ? "C" : ""));
    PracticeMaker maker(counts);
    maker.setCloseYears(closeYears);
    // The maker gets fixedToday rather than the clock's date.
    maker.setToday(PracticeMaker::fixedToday());
    if (Status s = maker.build(path); !s)
        qFatal("the test practice was not made: %s", qUtf8Printable(s.message));
    // Returns a reference to the stored path; std::map nodes do not move when later sizes are
    // inserted.
    return made.emplace(std::pair{size, closeYears}, path).first->second;
}

} // namespace

TempDataFile TempDataFile::practice(Size size, bool closeYears)
{
    TempDataFile f;
    if (!f.m_dir->isValid())
        qFatal("no temporary folder for a test data file");
    f.m_path = f.m_dir->filePath(QStringLiteral("Practice.ZRN"));
    CopyError error;
    if (!snapshotDataFile(practiceMaster(size, closeYears), f.m_path, false, &error))
        qFatal("test practice not copied: %s", qUtf8Printable(error.text));
    return f;
}

} // namespace zarn::test
