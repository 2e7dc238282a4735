/*
 * Builds the progress dialogs of "Verify Data File" as a form layout of caption and value label
 * pairs. Each subclass adds its rows in its constructor; display() then writes them by row index,
 * and that index is the order of the addRow calls. Values are written through setValue, which
 * leaves an unchanged label alone, and counts go through one shared number picture. Closing a
 * window, or rejecting it with Escape, calls onClose before the dialog goes.
 */
#include "conversion/verify/VerifyProgressWindows.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>

#include "platform/Picture.h"

namespace zarn {

VerifyProgressWindow::VerifyProgressWindow(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    // MS Sans Serif's place is taken by the metric twin of Arial.
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(8);
    setFont(f);
    // The layout becomes the dialog's layout, and addRow casts layout() back to it.
    new QFormLayout(this);
}

void VerifyProgressWindow::addRow(const QString& caption, int characters, bool number)
{
    auto* value = new QLabel(this);
    value->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    value->setTextFormat(Qt::PlainText);
    value->setAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    const QFontMetrics m(font());
    // The field is as wide as `characters` zeros for numbers or x's for text, plus a frame on each
    // side and 8 more: 17 zeros for a count, 40 x's for a table name.
    value->setMinimumWidth(m.horizontalAdvance(QString(characters, number ? QLatin1Char('0') : QLatin1Char('x')))
                           + 2 * value->frameWidth() + 8);
    auto* label = new QLabel(caption, this);
    label->setBuddy(value);
    value->setAccessibleName(caption);
    static_cast<QFormLayout*>(layout())->addRow(label, value);
    m_captions.push_back(label);
    m_values.push_back(value);
}

QString VerifyProgressWindow::caption(int row) const
{
    return m_captions.at(std::size_t(row))->text();
}

QString VerifyProgressWindow::value(int row) const
{
    return m_values.at(std::size_t(row))->text();
}

void VerifyProgressWindow::setValue(int row, const QString& value)
{
    QLabel* l = m_values.at(std::size_t(row));
    // A refresh every 200 ms mostly repeats the same values, so the text is set only when it
    // changes.
    if (l->text() != value)
        l->setText(value);
}

void VerifyProgressWindow::setCount(int row, int64_t value)
{
    // The picture is built once and shared by all windows. Its result is trimmed, and the label's
    // own alignment places it.
    static const Picture n17(u"@n17");
    setValue(row, n17.format(value).trimmed());
}

void VerifyProgressWindow::closeEvent(QCloseEvent* event)
{
    if (onClose)
        onClose();
    event->accept();
}

// QDialog calls reject on Escape, which hides the dialog without a close event, so onClose is
// called here as well.
void VerifyProgressWindow::reject()
{
    if (onClose)
        onClose();
    QDialog::reject();
}

CheckingOrphanedRecordsWindow::CheckingOrphanedRecordsWindow(QWidget* parent)
    : VerifyProgressWindow(QStringLiteral("Checking Orphaned Records"), parent)
{
    addRow(QStringLiteral("Child File"), 40, false);
    addRow(QStringLiteral("Parent File"), 40, false);
    addRow(QStringLiteral("Records Processed"), 17, true);
    addRow(QStringLiteral("Orphaned Records"), 17, true);
}

void CheckingOrphanedRecordsWindow::display(const QString& childFile, const QString& parentFile, int64_t processed,
                                            int64_t orphans)
{
    // Names are cut to 40 characters, the width their rows were sized for.
    setValue(0, childFile.left(40));
    setValue(1, parentFile.left(40));
    setCount(2, processed);
    setCount(3, orphans);
}

CheckingJournalEntriesWindow::CheckingJournalEntriesWindow(QWidget* parent)
    : VerifyProgressWindow(QStringLiteral("Checking Journal Entries"), parent)
{
    addRow(QStringLiteral("Records Processed"), 17, true);
    addRow(QStringLiteral("Errors"), 17, true);
}

void CheckingJournalEntriesWindow::display(int64_t processed, int64_t errors)
{
    setCount(0, processed);
    setCount(1, errors);
}

} // namespace zarn
