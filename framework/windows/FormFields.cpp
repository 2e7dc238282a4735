/*
 * Provides form entries that remember the last value they read. DateField pairs a line edit with a
 * calendar button, and MoneyField is a right-aligned line edit. Both parse their text through a
 * Picture when read. On editingFinished each one writes the parsed value back through the same
 * picture, so the text takes the picture's form. offerCopyPastePopup gives each line edit of a
 * window a copy and paste menu on right click.
 */
#include "framework/windows/FormFields.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "framework/list/CopyPastePopup.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// The same picture both reads and formats dates, so text written by setDate reads back as the same
// date.
const QString kDatePicture = QStringLiteral("@d17");

} // namespace

DateField::DateField(QWidget* parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setMaxLength(10);
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("..."));
    m_button->setToolTip(QStringLiteral("Select a Date"));
    m_button->setAccessibleName(QStringLiteral("Select a Date"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    // Focusing the field puts the caret in its line edit.
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, &DateField::pickDate);
    // Reformats on finish; unreadable text is replaced by the last date read.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] { setDate(date()); });
}

int32_t DateField::date() const
{
    const QString text = m_edit->text().trimmed();
    if (text.isEmpty())
        return m_last = 0;
    if (const auto d = Picture(kDatePicture).readDate(text))
        m_last = *d;
    return m_last;
}

void DateField::setDate(int32_t date)
{
    m_last = date;
    // A 0 date shows as blank text; formatted text is trimmed of surrounding blanks.
    m_edit->setText(date == 0 ? QString() : Picture(kDatePicture).format(int64_t(date)).trimmed());
}

void DateField::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
    m_button->setEnabled(!readOnly);
}

void DateField::pickDate()
{
    // The dialog is modal and on the stack; the calendar, buttons and layout are its children and
    // go with it.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Select a Date"));
    auto* calendar = new QCalendarWidget(&dialog);
    const int32_t current = date();
    // The calendar opens on the entered date, or on today when none is entered.
    calendar->setSelectedDate(DateTime::toQDate(current != 0 ? current : DateTime::today()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating a date in the calendar accepts the dialog just as OK does.
    connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Cancelling leaves the date unchanged; setDate runs before the signal, so datePicked carries
    // the new value.
    setDate(DateTime::fromQDate(calendar->selectedDate()));
    Q_EMIT datePicked(m_last);
}

MoneyField::MoneyField(const QString& picture, QWidget* parent) : QLineEdit(parent), m_picture(picture)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, [this] { setValue(value()); });
}

Decimal MoneyField::value() const
{
    const QString t = text().trimmed();
    // A blank entry is zero with two places.
    if (t.isEmpty())
        return m_last = Decimal(0, 2);
    if (const auto v = Picture(m_picture).readNumber(t))
        m_last = *v;
    return m_last;
}

void MoneyField::setValue(const Decimal& value)
{
    m_last = value;
    setText(Picture(m_picture).format(value).trimmed());
}

void offerCopyPastePopup(QWidget* window)
{
    // Only line edits that exist now are covered, including those inside spin boxes, combos and
    // date fields.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(edit, &QLineEdit::customContextMenuRequested, edit, [edit](const QPoint& pos) {
            // Focus moves to the clicked edit before the menu opens at the click's screen
            // position.
            edit->setFocus(Qt::MouseFocusReason);
            ShowCopyPastePopup({}, edit->mapToGlobal(pos));
        });
    }
}

} // namespace zarn
