#pragma once

#include <memory>

#include <QString>

class QTemporaryDir;

namespace zarn::test {

// A data file in a temporary folder of its own, removed with the object.
class TempDataFile {
public:
    // A new data file holding every table of the dictionary and no records.
    static TempDataFile schemaOnly();
    // The same with the one record every practice has: its System settings,
    // with a name and payment types. Windows read it when they start.
    static TempDataFile schemaWithSettings();
    // A data file with the default records of a new practice, made once per
    // test executable by CreateDataFile and copied for each test.
    static TempDataFile withDefaults();
    // A data file holding a whole practice made by the practice maker with
    // its fixed seed, made once per test executable and size and copied for
    // each test. Tiny is 5 matters, 20 contacts and 50 work items; Small
    // (12 matters, 40 contacts, 600 work items) has invoices, receipts and
    // credits. Spread (300 matters, 6000 contacts, 3000 work items) has as
    // many matters to each invoice and work item as a practice of years, and
    // contacts enough to fill a dozen pages of a walk.
    // With closeYears each past financial year is closed.
    enum class Size { Tiny, Small, Spread, Default, Large };
    static TempDataFile practice(Size size, bool closeYears = false);

    TempDataFile(TempDataFile&&) noexcept;
    TempDataFile& operator=(TempDataFile&&) noexcept;
    ~TempDataFile();

    const QString& path() const { return m_path; }
    // The temporary folder, ending in "/"; side files and copies can go here.
    QString folder() const;

private:
    TempDataFile();
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

} // namespace zarn::test
