#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace zarn {

// Report geometry is measured in thousandths of an inch throughout: positions,
// sizes, offsets and pen widths. Font sizes are in points.

struct ReportFont {
    QString face = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const ReportFont&) const = default;
};

// Decimal places the text's decimal point (or its end, when it has none) at
// `offset` from the right edge, so that amounts of different widths line up.
enum class Align { Left, Centre, Right, Decimal };

// One text, line or box. In a band its position is relative to the band's top
// left; in a laid-out page it is on the paper.
struct ReportItem {
    enum class Kind { Text, Line, Box };

    Kind kind = Kind::Text;
    QRectF rect; // a line runs from rect.topLeft() to rect.bottomRight()
    QString text;
    ReportFont font;
    Align align = Align::Left;
    double offset = 0;                 // from the aligned edge (Left, Right, Decimal) or the centre
    QColor colour = QColor(Qt::black); // text, line or box outline
    QColor fill;                       // box fill; invalid for none
    double penWidth = 10;              // lines and box outlines; 0 draws no outline
    bool wrap = false;                 // breaks into lines within its width; the band grows to fit
    bool pageFields = false;           // "{page}" and "{pages}" become the page number and the page count
    // Never loses characters: a text too wide for its box shrinks to a
    // readable size and then runs out of the box on the side away from its
    // aligned edge. Amounts, counts and numeric dates are kept whole without
    // it; any other text too wide is cut and ends with "…".
    bool whole = false;

    static ReportItem makeText(const QRectF& rect, const QString& text, const ReportFont& font = {},
                               Align align = Align::Left, double offset = 0);
    static ReportItem makeLine(const QPointF& from, const QPointF& to, double penWidth = 10);
    static ReportItem makeBox(const QRectF& rect, const QColor& fill, double penWidth = 0);
};

} // namespace zarn
