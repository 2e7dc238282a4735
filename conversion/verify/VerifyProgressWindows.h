#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QDialog>

class QLabel;

namespace zarn {

// A window that shows how far a check of "Verify Data File" has got: a
// column of captions with their values. Closing it (the user, or the frame
// closing the data file) asks the check to stop.
class VerifyProgressWindow : public QDialog {
    Q_OBJECT

public:
    // Called when the window is closed other than by its run.
    std::function<void()> onClose;

    int rowCount() const { return int(m_values.size()); }
    QString caption(int row) const;
    QString value(int row) const;

protected:
    VerifyProgressWindow(const QString& title, QWidget* parent);
    // A row showing `characters` characters; numbers are right-aligned.
    void addRow(const QString& caption, int characters, bool number);
    void setValue(int row, const QString& value);
    // A count in a number picture 17 characters wide.
    void setCount(int row, int64_t value);

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    std::vector<QLabel*> m_captions;
    std::vector<QLabel*> m_values;
};

// "Checking Orphaned Records": the child and parent tables of the check, the
// records it has processed and the orphans found.
class CheckingOrphanedRecordsWindow final : public VerifyProgressWindow {
    Q_OBJECT

public:
    explicit CheckingOrphanedRecordsWindow(QWidget* parent = nullptr);
    void display(const QString& childFile, const QString& parentFile, int64_t processed, int64_t orphans);
};

// "Checking Journal Entries": the entries processed and the errors found.
class CheckingJournalEntriesWindow final : public VerifyProgressWindow {
    Q_OBJECT

public:
    explicit CheckingJournalEntriesWindow(QWidget* parent = nullptr);
    void display(int64_t processed, int64_t errors);
};

} // namespace zarn
