#pragma once

#include <cstdint>

#include <QDialog>
#include <QFont>

#include "documents/labels/LabelSheet.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace zarn {

class ThreadContext;

// The window "Select Label Type": the label sheet to print on, the position
// of the first label, upper case, the printer and the font. "Print Labels"
// fills the group from the chosen sheet, read again by its number; "New",
// "Edit" and "Delete" keep the sheets through "Label Details".
//
// mode 1 hides the sheet buttons; any mode but 2 captions the print button "&Print".
class SelectLabel final : public QDialog {
    Q_OBJECT

public:
    SelectLabel(ThreadContext& ctx, const QString& title, LabelGroup& group, int mode, QWidget* parent = nullptr);
    ~SelectLabel() override;

    // 1 when "Print" closed the window with a sheet chosen (the group is filled), else 0.
    uint8_t Run();

    // The sheets listed, by name; false when they could not be read (the user has been told).
    bool loadDefinitions(int32_t select = 0);
    // The code of the highlighted sheet; 0 for none.
    int32_t selectedCode() const;
    // "Print Labels": fills the group and closes with 1, or closes with 0
    // when the chosen sheet has gone meanwhile.
    void takePrint();
    // "New", "Edit", "Delete" through "Label Details".
    void changeDefinition(int request);

    QSpinBox* startEntry() const { return m_start; }
    QCheckBox* upperCaseBox() const { return m_upper; }
    QTableWidget* list() const { return m_list; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* exitButton() const { return m_exit; }
    const QFont& labelFont() const { return m_font; }
    const QString& printerName() const { return m_printer; }

private:
    void selectPrinter();
    void selectFont();
    void listChanged();

    ThreadContext& m_ctx;
    LabelGroup& m_group;
    uint8_t m_result = 0;
    QFont m_font;
    int32_t m_colour = 0;
    int32_t m_style = 400;
    QString m_printer;
    bool m_printerChosen = false;
    QSpinBox* m_start;
    QCheckBox* m_upper;
    QTableWidget* m_list;
    QPushButton* m_print;
    QPushButton* m_exit;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
};

} // namespace zarn
