#pragma once

#include <array>
#include <functional>

#include <QDialog>

#include "framework/list/FilterBuilder.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zarn {

// The "Set Filter" window: up to three rows of field, comparison and
// criterion, rows 2 and 3 joined by AND or OR. Apply hands the rows to the
// list, which closes the window only when it took them; Clear and Cancel
// close it. It works on a copy of the rows, so Cancel changes nothing.
class SetFilterWindow final : public QDialog {
    Q_OBJECT

public:
    enum Outcome { Cancelled = QDialog::Rejected, Applied = QDialog::Accepted, Cleared = 2 };
    using ApplyHandler = std::function<bool(const FilterRows&)>;

    SetFilterWindow(const FilterBuilder& builder, const FilterRows& rows, ApplyHandler apply,
                    const FilterBuilder::Translate& translate, QWidget* parent = nullptr);

    // The rows as the controls hold them.
    FilterRows rows() const;

    std::array<QComboBox*, 3> field{};
    std::array<QComboBox*, 3> comparison{};
    std::array<QLineEdit*, 3> criteria{};
    std::array<QComboBox*, 3> criteriaList{};
    // Rows 2 and 3: "No Second Filter" / "No Third Filter", "AND", "OR".
    std::array<QRadioButton*, 2> joinNo{}, joinAnd{}, joinOr{};
    QPushButton* apply;
    QPushButton* cancel;
    QPushButton* clear;

private:
    void fieldChosen(int row);

    const FilterBuilder& m_builder;
    ApplyHandler m_apply;
    std::array<bool, 3> m_choices{}; // the row shows a choice list, not an entry
};

} // namespace zarn
