/*
 * Builds empty test data files. Each TempDataFile owns a fresh temporary folder, and the file is
 * made in it as Practice.ZRN, so it goes when the object does. Any failure ends the process
 * through qFatal rather than returning a half-made file.
 */
#include "tests/common/TempDataFile.h"

#include <QTemporaryDir>

#include "dictionary/Schema.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/System.h"

namespace zarn::test {

TempDataFile::TempDataFile() : m_dir(std::make_unique<QTemporaryDir>()) {}

// Defaulted here, where QTemporaryDir is a complete type; the header only declares it.
TempDataFile::TempDataFile(TempDataFile&&) noexcept = default;
TempDataFile& TempDataFile::operator=(TempDataFile&&) noexcept = default;
TempDataFile::~TempDataFile() = default;

TempDataFile TempDataFile::schemaOnly()
{
    TempDataFile f;
    if (!f.m_dir->isValid())
        qFatal("no temporary folder for a test data file");
    f.m_path = f.m_dir->filePath(QStringLiteral("Practice.ZRN"));
    if (Status s = schema::createDataFile(f.m_path); !s)
        qFatal("test data file not made: %s", qUtf8Printable(s.message));
    return f;
}

TempDataFile TempDataFile::schemaWithSettings()
{
    TempDataFile f = schemaOnly();
    ThreadContext ctx(f.m_path);
    System settings = ctx.file<System>().prime();
    settings.BARRISTERSNAME = QStringLiteral("Test Practice");
    settings.DefaultIncomeType = QStringLiteral("Cheque");
    settings.DefaultExpenseType = QStringLiteral("Cheque");
    // The settings record is written in a transaction and committed; ctx closes as the function
    // returns.
    WriteTransaction tx(ctx);
    if (Status s = ctx.file<System>().insert(settings); !s)
        qFatal("settings record not written: %s", qUtf8Printable(s.message));
    if (Status s = tx.commit(); !s)
        qFatal("settings record not saved: %s", qUtf8Printable(s.message));
    return f;
}

QString TempDataFile::folder() const
{
    // The trailing slash lets callers append a file name directly.
    return m_dir->path() + QLatin1Char('/');
}

} // namespace zarn::test
