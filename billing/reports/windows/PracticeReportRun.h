#pragma once

#include <functional>

#include <QDialog>

#include "billing/reports/PracticeReports.h"
#include "framework/windows/ThreadManagerClass.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace zarn {

// "Select Options" of the aged debtors report: the sort order and Show Detail.
class AgedDebtorsOptionsWindow : public QDialog {
    Q_OBJECT
public:
    explicit AgedDebtorsOptionsWindow(QWidget* parent = nullptr);
    QComboBox* sortOrder() const { return m_sort; }
    QCheckBox* showDetail() const { return m_detail; }
    QPushButton* okButton() const { return m_ok; }

private:
    QComboBox* m_sort;
    QCheckBox* m_detail;
    QPushButton* m_ok;
};

// "Report Options" of the unbilled work report.
class UnbilledOptionsWindow : public QDialog {
    Q_OBJECT
public:
    explicit UnbilledOptionsWindow(QWidget* parent = nullptr);
    UnbilledOptions options() const;
    QComboBox* sortOrder() const { return m_sort; }
    QCheckBox* showDetail() const { return m_detail; }
    QCheckBox* activeOnly() const { return m_active; }
    QCheckBox* includeProBono() const { return m_proBono; }
    QPushButton* okButton() const { return m_ok; }

private:
    QComboBox* m_sort;
    QCheckBox* m_detail;
    QCheckBox* m_active;
    QCheckBox* m_proBono;
    QPushButton* m_ok;
};

// The practice reports as the menus run them. Each checks its bit of the
// "Reports" rights. A source, when given, stands in for the options window
// (false: cancelled).
StartResult runGstStatement(std::function<bool(int32_t& from, int32_t& to)> source = {});
StartResult runAgedDebtors(std::function<bool(QString& sortOrder, bool& showDetail)> source = {});
StartResult runPaymentHistory();
StartResult runUnbilledWork(std::function<bool(UnbilledOptions&)> source = {});

// Registers PrintGSTStatement, PrintAgedDebtors, PrintSolicitorPaymentHistory
// and PrintUnbilledWork.
void registerPracticeReports(ThreadManagerClass& tm);

} // namespace zarn
