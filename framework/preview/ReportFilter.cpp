/*
 * Builds the Report Filter dialog and copies its seven values into the caller's ReportOptions only
 * when OK is pressed. The widgets start from defaults of their own, not from the record: level 4
 * and the current month. Cancel resets the record, while Escape or the close button go straight to
 * reject and leave it as it was. ReportFilter runs the window modally and returns the window's own
 * result, which only the OK handler sets to 1.
 */
#include "framework/preview/ReportFilter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "framework/windows/FormFields.h"
#include "platform/DateTime.h"

namespace zarn {

ReportFilterWindow::ReportFilterWindow(const QString& reportName, ReportOptions& options, QWidget* parent)
    : QDialog(parent), m_options(options)
{
    setWindowTitle(QStringLiteral("Report Filter"));
    setObjectName(QStringLiteral("ReportFilter"));
    auto* layout = new QVBoxLayout(this);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Report "), this));
    auto* name = new QLineEdit(reportName, this);
    name->setReadOnly(true);
    name->setAccessibleName(QStringLiteral("Report"));
    nameRow->addWidget(name, 1);
    layout->addLayout(nameRow);

    auto* general = new QGroupBox(QStringLiteral("General"), this);
    auto* g = new QVBoxLayout(general);
    m_accountNumbers = new QCheckBox(QStringLiteral("Include Account Numbers"), general);
    g->addWidget(m_accountNumbers);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(new QLabel(QStringLiteral("Report Level "), general));
    m_level = new QButtonGroup(this);
    // Button ids are the levels 1 to 4, so checkedId below yields the level itself; one button is
    // checked from the start, so the -1 of an empty group does not arise.
    for (int i = 1; i <= 4; ++i) {
        auto* b = new QRadioButton(QString::number(i), general);
        m_level->addButton(b, i);
        levelRow->addWidget(b);
    }
    levelRow->addStretch();
    g->addLayout(levelRow);
    layout->addWidget(general);

    auto* dates = new QGroupBox(QStringLiteral("Date"), this);
    auto* dl = new QGridLayout(dates);
    int row = 0;
    // Typed dates, each with its calendar button ("Select a Date"); either may be emptied.
    const auto dateRow = [&](const QString& prompt, DateField*& field) {
        auto* label = new QLabel(prompt, dates);
        dl->addWidget(label, row, 0);
        field = new DateField(dates);
        field->edit()->setAccessibleName(prompt.trimmed());
        field->calendarButton()->setAccessibleName(prompt.trimmed() + QStringLiteral(" calendar"));
        label->setBuddy(field->edit());
        dl->addWidget(field, row, 1);
        ++row;
    };
    dateRow(QStringLiteral("From Date "), m_from);
    dateRow(QStringLiteral("To Date "), m_to);
    layout->addWidget(dates);

    auto* other = new QGroupBox(QStringLiteral("Other"), this);
    auto* o = new QVBoxLayout(other);
    m_zeros = new QCheckBox(QStringLiteral("Include $&0.00 Balances"), other);
    m_round = new QCheckBox(QStringLiteral("Round Value to nearest dollar"), other);
    m_separate = new QCheckBox(QStringLiteral("Seperate pages for each section"), other);
    for (QCheckBox* c : {m_zeros, m_round, m_separate})
        o->addWidget(c);
    layout->addWidget(other);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);

    // The window's own values; the caller's record is not read.
    m_level->button(4)->setChecked(true);
    const QDate today = DateTime::toQDate(DateTime::today());
    // first is the 1st of the current month, and first.addMonths(1).addDays(-1) is the next
    // month's 1st less one day, so a 30-day month gives the 1st to the 30th.
    const QDate first(today.year(), today.month(), 1);
    m_from->setDate(DateTime::fromQDate(first));
    m_to->setDate(DateTime::fromQDate(first.addMonths(1).addDays(-1)));

    connect(m_ok, &QPushButton::clicked, this, [this] {
        // Flags are stored as 1 or 0, and the level as the checked button's id.
        m_options.INCACCNUMS = m_accountNumbers->isChecked() ? 1 : 0;
        m_options.REPORTLEVEL = uint8_t(m_level->checkedId());
        m_options.DATEFROM = m_from->date();
        m_options.DATETO = m_to->date();
        m_options.INCZEROS = m_zeros->isChecked() ? 1 : 0;
        m_options.ROUND = m_round->isChecked() ? 1 : 0;
        m_options.SEPERATEPAGES = m_separate->isChecked() ? 1 : 0;
        m_result = 1;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Cancel puts a default-built ReportOptions in the record, so no earlier choice stays in
        // it.
        m_options = ReportOptions{};
        m_result = 0;
        reject();
    });
}

uint8_t ReportFilter(const QString& reportName, ReportOptions& options, QWidget* parent)
{
    ReportFilterWindow w(reportName, options, parent);
    w.exec();
    // This is the window's own result(), 1 only after OK, not QDialog's accept code.
    return w.result();
}

} // namespace zarn
