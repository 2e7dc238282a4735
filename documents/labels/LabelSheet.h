#pragma once

#include <cstdint>

#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QString>

#include "dictionary/tables/LabelDefinition.h"
#include "framework/report/PageModel.h"
#include "framework/report/ReportLayout.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

// What a label run prints on: a sheet's measurements in millimetres, filled
// from a LabelDefinition, and the font, start position, upper case and
// printer chosen in "Select Label Type".
struct LabelGroup {
    QString NAME;
    Decimal LWIDTH{0, 2};
    Decimal LHEIGHT{0, 2};
    Decimal HPITCH{0, 2};
    Decimal VPITCH{0, 2};
    Decimal TMARGIN{0, 2};
    Decimal SMARGIN{0, 2};
    int32_t LPCOLUMN = 0;
    int32_t LPSHEET = 0;
    Decimal PWIDTH{0, 2}; // 0: A4
    Decimal PHEIGHT{0, 2};
    int32_t TSIZE = 0;  // points
    int32_t TCOLOR = 0; // 0x00BBGGRR
    int32_t TSTYLE = 0; // weight (400 normal, 700 bold) plus 4096 italic, 8192 underline
    QString TFACE;
    int32_t SP = 0; // first position on the first sheet, from 1
    uint8_t UC = 0;
    QString CUSTOMTITLE; // the printer's name; empty for the default printer

    // The sheet's measurements from a definition; font, start position,
    // printer and page size are left as they are.
    void takeSheet(const LabelDefinition& d);
};

// A definition that placement can work with: every length above 0, labels
// per column at least 1 and labels per sheet a whole multiple of them.
// Failed with the message to show.
Status checkLabelDefinition(const LabelDefinition& d);

// Where labels go on the paper, in thousandths of an inch.
struct LabelPlacement {
    QSizeF page;
    QRectF area;          // the label area: from the margins to the paper's right and bottom edges
    int columns = 1;      // labels across
    int rows = 1;         // labels down (labels per column)
    double columnPitch{}; // the horizontal pitch, at most the area's width shared by the columns
    double rowPitch{};    // the vertical pitch, at most the area's height shared by the rows
    double labelWidth{};  // the label, cut to its column or row when it does not fit
    double labelHeight{};
    bool narrowed = false; // the label was cut to fit
    double textX{};        // the text's left edge within the label
    double textWidth{};
    double lineHeight{};

    // Top of a label's text of `lines` lines within the label: centred, never above it.
    double textTop(int lines) const;
};

LabelPlacement placeLabels(const LabelGroup& group);

// Lays labels out on sheets across and then down, a row of labels to a band,
// as a report the preview shows and prints.
//
//   LabelSheetLayout sheet(group);
//   sheet.skip(group.SP - 1);                 // positions already used
//   for (...) sheet.add(text);
//   PageModel pages = sheet.finish();
class LabelSheetLayout {
public:
    explicit LabelSheetLayout(const LabelGroup& group);

    const LabelPlacement& placement() const { return m_place; }
    // Passes over used positions of the sheet.
    void skip(int positions);
    // One label; its lines are placed one below the other, in a smaller size
    // where the label cannot hold them at the group's (down to kSmallestSize),
    // and the text column widened up to the label's width for a long line.
    void add(const QString& text);
    int added() const { return m_added; }
    // The first line of each label that lost lines even at the smallest size.
    const QStringList& cutLabels() const { return m_cut; }
    PageModel finish();

    static constexpr double kSmallestSize = 5;

private:
    void endRow();

    LabelPlacement m_place;
    ReportMetrics m_metrics;
    QStringList m_cut;
    ReportFont m_font;
    QColor m_colour;
    ReportLayout m_layout;
    ReportBand m_row;
    int m_column = 0;
    int m_rowOnPage = 0;
    int m_added = 0;
};

// Millimetres in thousandths of an inch.
constexpr double mmToThou(double mm)
{
    return mm * 1000.0 / 25.4;
}
double millimetres(const Decimal& d);

} // namespace zarn
