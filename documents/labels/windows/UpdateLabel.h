#pragma once

#include <QWidget>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/LabelDefinition.h"
#include "framework/windows/AppFormManager.h"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zarn {

// A drawing of a label sheet's first two rows and columns with the
// measurements named beside it, one millimetre to a unit of the sheet.
class LabelSheetPreview final : public QWidget {
    Q_OBJECT

public:
    explicit LabelSheetPreview(QWidget* parent = nullptr);

    void setDefinition(const LabelDefinition& d);
    QSize sizeHint() const override;

    // The sheet's outline and the four labels drawn, in the widget's pixels.
    QRectF sheetRect() const;
    QRectF labelRect(int row, int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double scale() const; // pixels to a millimetre
    LabelDefinition m_d;
};

// The form "Label Details": one label sheet's name and measurements in
// millimetres, with its drawing kept up to date as they change. A sheet that
// placement could not work with is refused when it is saved.
class UpdateLabel final : public AppFormManager {
    Q_OBJECT

public:
    UpdateLabel(ThreadContext& ctx, const LabelDefinition& record, QWidget* parent = nullptr);
    ~UpdateLabel() override;

    Level Init() override;

    const LabelDefinition& record() const { return m_record; }
    // The definition as the entries now stand.
    LabelDefinition entered() const;

    QLineEdit* nameEntry() const { return m_name; }
    QDoubleSpinBox* widthEntry() const { return m_width; }
    QDoubleSpinBox* heightEntry() const { return m_height; }
    QDoubleSpinBox* horizontalPitchEntry() const { return m_hpitch; }
    QDoubleSpinBox* verticalPitchEntry() const { return m_vpitch; }
    QDoubleSpinBox* sideMarginEntry() const { return m_side; }
    QDoubleSpinBox* topMarginEntry() const { return m_top; }
    QSpinBox* perSheetEntry() const { return m_perSheet; }
    QSpinBox* perColumnEntry() const { return m_perColumn; }
    LabelSheetPreview* preview() const { return m_preview; }
    QPushButton* saveButton() const { return m_save; }

protected:
    Status validateFields() override;
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    void takeSave();
    void showRecord(const LabelDefinition& d);

    LabelDefinition m_record;
    LabelDefinition m_asRead;
    ChangeSet::Ref m_ref;
    QLineEdit* m_name;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_hpitch;
    QDoubleSpinBox* m_height;
    QDoubleSpinBox* m_vpitch;
    QDoubleSpinBox* m_side;
    QDoubleSpinBox* m_top;
    QSpinBox* m_perSheet;
    QSpinBox* m_perColumn;
    LabelSheetPreview* m_preview;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace zarn
