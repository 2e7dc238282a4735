#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zarn {

// "Format Column": the column's label and alignment. Save with a blank label
// does nothing.
class FormatColumnDialog final : public QDialog {
    Q_OBJECT

public:
    FormatColumnDialog(const QString& label, Qt::Alignment alignment, QWidget* parent = nullptr);

    QString label() const;
    Qt::Alignment alignment() const;

    QLineEdit* labelEdit;
    QRadioButton* left;
    QRadioButton* centre;
    QRadioButton* right;
    QPushButton* save;
    QPushButton* cancel;
};

// "Rename Column": a new heading for a column. OK without a name says so and
// stays open.
class RenameColumnDialog final : public QDialog {
    Q_OBJECT

public:
    explicit RenameColumnDialog(const QString& currentName, QWidget* parent = nullptr);

    QString newName() const;

    QLineEdit* currentEdit;
    QLineEdit* newEdit;
    QPushButton* ok;
    QPushButton* cancel;
};

} // namespace zarn
