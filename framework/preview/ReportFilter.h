#pragma once

#include <cstdint>

#include <QDialog>

#include "framework/report/ReportOptions.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;

namespace zarn {

class DateField;

// "Report Filter": the period and options of a report of the books. Opens on
// the current month and report level 4 whatever the record held. OK copies
// the seven values into the record, Cancel sets them all to 0, closing the
// window otherwise leaves the record alone. Either date may be left empty (0).
class ReportFilterWindow : public QDialog {
    Q_OBJECT
public:
    ReportFilterWindow(const QString& reportName, ReportOptions& options, QWidget* parent = nullptr);

    uint8_t result() const { return m_result; }

    DateField* fromDate() const { return m_from; }
    DateField* toDate() const { return m_to; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    ReportOptions& m_options;
    uint8_t m_result = 0;
    QCheckBox* m_accountNumbers;
    QButtonGroup* m_level;
    DateField* m_from;
    DateField* m_to;
    QCheckBox* m_zeros;
    QCheckBox* m_round;
    QCheckBox* m_separate;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Runs the window modally: 1 for OK, 0 otherwise.
uint8_t ReportFilter(const QString& reportName, ReportOptions& options, QWidget* parent = nullptr);

} // namespace zarn
