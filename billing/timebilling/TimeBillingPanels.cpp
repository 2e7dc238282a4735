/*
 * Builds the two entry panels as grids of prompt and field pairs. Each prompt is the buddy of its
 * field, so the prompt's shortcut moves focus to that field. The time panel also fills its
 * half-hour time list and its quantity types from the choices string. Neither panel connects a
 * signal; the fields are public members for the owning window to fill, read and wire up.
 */
#include "billing/timebilling/TimeBillingPanels.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "costing/pricing/ConvertQuantity.h"
#include "framework/windows/FormFields.h"
#include "platform/Picture.h"

namespace zarn {

namespace {

// A prompt in one cell with its field in the next (spanning `span` columns).
QLabel* addField(QGridLayout* grid, const QString& prompt, QWidget* w, int row, int column, int span = 1)
{
    // The label is parented to the grid's widget. The field goes in the next column and spans
    // `span` columns, so callers must leave those cells free.
    auto* label = new QLabel(prompt, grid->parentWidget());
    label->setBuddy(w);
    grid->addWidget(label, row, column);
    grid->addWidget(w, row, column + 1, 1, span);
    return label;
}

// Three lines of text, Tab moving on rather than typing a tab.
QPlainTextEdit* textBox(QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    // With Tab moving focus, a tab character cannot be typed. The height fits three lines plus the
    // frame on both sides and a small margin.
    box->setTabChangesFocus(true);
    box->setFixedHeight(3 * box->fontMetrics().lineSpacing() + 2 * box->frameWidth() + 8);
    return box;
}

} // namespace

TimeEntryPanel::TimeEntryPanel(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    // No margins of its own, so the grid fills the panel from edge to edge.
    grid->setContentsMargins(0, 0, 0, 0);
    date = new DateField(this);
    time = new QComboBox(this);
    // The times of day on the half hour.
    const Picture timePicture(u"@T7");
    // 48 steps of 180000 each cover one day in half hours. For example, k = 0 stores 1 and k = 2
    // stores 360001, one hour later. The stored value is the item's data and the formatted time is
    // its label.
    for (int k = 0; k < 48; ++k) {
        const int32_t value = 1 + k * 180000;
        time->addItem(timePicture.format(int64_t(value)).trimmed(), value);
    }
    quantity = new QLineEdit(this);
    quantityType = new QComboBox(this);
    // The choices string is split on '|' and read in pairs: the first part is shown and the second
    // is stored without its first character. A trailing unpaired part is skipped by the i + 1
    // bound.
    const QStringList parts = QuantityType::Choices.toString().split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        quantityType->addItem(parts[i], parts[i + 1].mid(1));
    price = new MoneyField(QStringLiteral("@n-14.2"), this);
    priceInc = new MoneyField(QStringLiteral("@n-14.2"), this);
    text = textBox(this);
    comment = textBox(this);
    editComment = new QPushButton(QStringLiteral("..."), this);
    editComment->setToolTip(QStringLiteral("Edit the notes"));

    addField(grid, QStringLiteral("Date"), date, 0, 0);
    addField(grid, QStringLiteral("Time"), time, 0, 2);
    addField(grid, QStringLiteral("Duration"), quantity, 0, 4);
    addField(grid, QStringLiteral("Type"), quantityType, 0, 6);
    addField(grid, QStringLiteral("Chrg Ex-GST"), price, 1, 0);
    // The prompt for the price with GST is kept, so the window can reach it after construction.
    priceIncPrompt = addField(grid, QStringLiteral("Chrg Inc-GST"), priceInc, 1, 2);
    // The invoice text spans columns 1 to 3 and the notes span columns 5 and 6, leaving column 7
    // for the notes button, which is aligned to the top.
    addField(grid, QStringLiteral("Invoice Text"), text, 2, 0, 3);
    addField(grid, QStringLiteral("Notes"), comment, 2, 4, 2);
    grid->addWidget(editComment, 2, 7, Qt::AlignTop);
}

DisbursementPanel::DisbursementPanel(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    date = new DateField(this);
    price = new MoneyField(QStringLiteral("@n-14.2"), this);
    gst = new MoneyField(QStringLiteral("@n-14.2"), this);
    gstButton = new QPushButton(QStringLiteral("GST"), this);
    gstButton->setToolTip(QStringLiteral("GST Calculator (Alt+G)"));
    priceInc = new MoneyField(QStringLiteral("@n-14.2"), this);
    text = textBox(this);
    comment = textBox(this);

    addField(grid, QStringLiteral("Date"), date, 0, 0);
    addField(grid, QStringLiteral("Chrg Ex-GST"), price, 0, 2);
    addField(grid, QStringLiteral("GST"), gst, 0, 4);
    // The GST button sits in column 6, between the GST field and the price with GST, which takes
    // columns 7 and 8. The notes below span columns 5 to 8.
    grid->addWidget(gstButton, 0, 6);
    addField(grid, QStringLiteral("Chrg Inc-GST"), priceInc, 0, 7);
    addField(grid, QStringLiteral("Invoice Text"), text, 1, 0, 3);
    addField(grid, QStringLiteral("Notes"), comment, 1, 4, 4);
}

} // namespace zarn
