/*
 * Edits one label sheet definition and draws it as it is entered. LabelSheetPreview scales an A4
 * sheet to the panel's width and draws the first two rows and columns of labels from a
 * LabelDefinition, with the margins, pitches, width and height marked beside them. UpdateLabel
 * shows the sheet's measurements in millimetre spin boxes, and every change rebuilds a definition
 * through entered() and hands it to the preview. Init picks the record and whether the entries can
 * be edited from the request. validateFields, collectChanges and changesSaved check the entries,
 * queue the insert, update or removal, and take back the stored record.
 */
#include "documents/labels/windows/UpdateLabel.h"

#include <algorithm>

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "documents/labels/LabelSheet.h"

namespace zarn {

namespace {

// The drawn sheet is an A4 sheet, 0.6 of the panel wide.
constexpr double kSheetWidthMm = 210;
// With the 0.6 share, a 500 pixel panel gives 300 / 210 ≈ 1.43 pixels a millimetre, so the sheet
// is 300 by about 424 pixels.
constexpr double kSheetHeightMm = 297;
constexpr double kSheetShare = 0.6;

double mm(const Decimal& d)
{
    return millimetres(d);
}

Decimal decimalOf(double value)
{
    // The entries carry two decimals, so the value is rounded to whole hundredths before becoming
    // a Decimal with two places: 63.5 becomes 6350.
    return Decimal(int64_t(std::llround(value * 100)), 2);
}

} // namespace

LabelSheetPreview::LabelSheetPreview(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The minimum equals the size hint, so the layout never squeezes the drawing below it.
    setMinimumSize(500, 480);
}

QSize LabelSheetPreview::sizeHint() const
{
    return {500, 480};
}

void LabelSheetPreview::setDefinition(const LabelDefinition& d)
{
    m_d = d;
    // This only schedules a repaint; paintEvent computes the drawing from m_d.
    update();
}

double LabelSheetPreview::scale() const
{
    // The scale depends only on the width, so a short panel clips the sheet in paintEvent rather
    // than shrinking it.
    return kSheetShare * width() / kSheetWidthMm;
}

QRectF LabelSheetPreview::sheetRect() const
{
    const double s = scale();
    const QSizeF size(kSheetWidthMm * s, kSheetHeightMm * s);
    // The sheet is centred both ways; at 500 by 480 pixels its top sits at (480 - 424.3) / 2 ≈ 28
    // pixels.
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QRectF LabelSheetPreview::labelRect(int row, int column) const
{
    const double s = scale();
    const QRectF sheet = sheetRect();
    // Negative sizes are drawn as zero.
    double w = std::max(0.0, mm(m_d.WIDTH));
    double h = std::max(0.0, mm(m_d.HEIGHT));
    // Labels of the second row or column end just past the sheet's edge.
    if (row == 1 && kSheetHeightMm - mm(m_d.TOPMARGIN) - mm(m_d.VERTICALPITCH) < h)
        h = std::max(0.0, kSheetHeightMm - mm(m_d.TOPMARGIN) - mm(m_d.VERTICALPITCH) + 2);
    // Take a side margin of 7, a pitch of 105 and a width of 105: 210 - 7 - 105 = 98 is less than
    // 105, so the second column is drawn 100 mm wide and ends 2 mm past the sheet.
    if (column == 1 && kSheetWidthMm - mm(m_d.SIDEMARGIN) - mm(m_d.HORIZONTALPITCH) < w)
        w = std::max(0.0, kSheetWidthMm - mm(m_d.SIDEMARGIN) - mm(m_d.HORIZONTALPITCH) + 2);
    // Label (row, column) starts at the margin plus that many pitches, scaled and offset from the
    // sheet's corner.
    QRectF r(sheet.left() + (mm(m_d.SIDEMARGIN) + column * mm(m_d.HORIZONTALPITCH)) * s,
             sheet.top() + (mm(m_d.TOPMARGIN) + row * mm(m_d.VERTICALPITCH)) * s, w * s, h * s);
    // No label passes the panel's edges.
    return r.intersected(QRectF(rect()));
}

void LabelSheetPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    // The panel is trimmed by a pixel on the right and bottom so the 1 pixel outline stays inside
    // it when the sheet fills the panel.
    const QRectF sheet = sheetRect().intersected(QRectF(rect()).adjusted(0, 0, -1, -1));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setBrush(QColor(230, 238, 250));
    p.setPen(QPen(QColor(40, 70, 140), 1));
    // The labels are painted over the white sheet, so a pitch smaller than the label size shows
    // them overlapping.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            p.drawRect(labelRect(r, c));

    QFont small = font();
    // A font sized in pixels reports -1 points, so the floor of 6 points also covers that case.
    small.setPointSizeF(std::max(6.0, font().pointSizeF() - 1));
    p.setFont(small);
    const QFontMetricsF fm(small);
    const double s = scale();
    const QRectF first = labelRect(0, 0);
    // These edges come from the raw measurements, not from labelRect, so the marks show the
    // entered values even where a label is shortened or clipped.
    const double left = sheet.left() + mm(m_d.SIDEMARGIN) * s;
    const double top = sheet.top() + mm(m_d.TOPMARGIN) * s;
    const double pitchRight = left + mm(m_d.HORIZONTALPITCH) * s;
    const double pitchBelow = top + mm(m_d.VERTICALPITCH) * s;
    const double bottom = top + mm(m_d.HEIGHT) * s;
    const QPen dimension(QColor(150, 30, 30), 1);
    const QPen guide(QColor(150, 30, 30), 1, Qt::DotLine);

    // Guides from the edges the measurements run between.
    p.setPen(guide);
    // The dotted guides start 8 pixels outside the sheet and meet the measurement lines drawn 5
    // pixels out.
    p.drawLine(QPointF(left, sheet.top() - 8), QPointF(left, top));
    p.drawLine(QPointF(pitchRight, sheet.top() - 8), QPointF(pitchRight, top));
    p.drawLine(QPointF(sheet.left() - 8, top), QPointF(left, top));
    p.drawLine(QPointF(sheet.left() - 8, bottom), QPointF(left, bottom));
    p.drawLine(QPointF(first.right(), pitchBelow), QPointF(sheet.right() + 8, pitchBelow));
    p.drawLine(QPointF(first.right(), top), QPointF(sheet.right() + 8, top));

    p.setPen(dimension);
    // Places text against an anchor point: centred on it, ending at it, or starting at it, and
    // always centred vertically on it.
    const auto caption = [&](const QString& text, QPointF anchor, Qt::Alignment side) {
        const QSizeF size = fm.size(0, text);
        QPointF at = anchor;
        if (side & Qt::AlignHCenter)
            at.rx() -= size.width() / 2;
        else if (side & Qt::AlignRight)
            at.rx() -= size.width();
        at.ry() -= size.height() / 2;
        p.drawText(QRectF(at, size), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    // Horizontal pitch: above the sheet.
    const double above = sheet.top() - 5;
    p.drawLine(QPointF(left, above), QPointF(pitchRight, above));
    caption(QStringLiteral("Horizontal Pitch"), QPointF((left + pitchRight) / 2, above - fm.height() / 2 - 1),
            Qt::AlignHCenter);
    // Width: the label's middle line.
    const double middle = (first.top() + first.bottom()) / 2;
    // The width line spans the first label as drawn, after clipping to the panel.
    p.drawLine(QPointF(first.left(), middle), QPointF(first.right(), middle));
    caption(QStringLiteral("Width"), QPointF((first.left() + first.right()) / 2, middle - fm.height() / 2 - 1),
            Qt::AlignHCenter);
    // Vertical pitch: right of the sheet.
    const double right = sheet.right() + 5;
    p.drawLine(QPointF(right, top), QPointF(right, pitchBelow));
    caption(QStringLiteral("Vertical Pitch"), QPointF(right + 4, (top + pitchBelow) / 2), Qt::AlignLeft);
    // Height and top margin: left of the sheet.
    const double leftOf = sheet.left() - 5;
    p.drawLine(QPointF(leftOf, top), QPointF(leftOf, bottom));
    caption(QStringLiteral("Height"), QPointF(leftOf - 4, (top + bottom) / 2), Qt::AlignRight);
    p.drawLine(QPointF(leftOf, sheet.top()), QPointF(leftOf, top));
    caption(QStringLiteral("Top Margin"), QPointF(leftOf - 4, (sheet.top() + top) / 2), Qt::AlignRight);
    // Side margin: from the sheet's left edge to the first column, below the first label.
    const double sideAt = std::min(sheet.bottom() - 4, bottom + fm.height() + 4);
    // The side margin line sits a text line below the first label, but never lower than 4 pixels
    // above the sheet's bottom.
    p.drawLine(QPointF(sheet.left(), sideAt), QPointF(left, sideAt));
    caption(QStringLiteral("Side Margin"), QPointF(leftOf - 4, sideAt), Qt::AlignRight);
}

// m_asRead keeps the record as passed in; collectChanges hands it over as the old value of an
// update, while m_record may be replaced.
UpdateLabel::UpdateLabel(ThreadContext& ctx, const LabelDefinition& record, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateLabel"), ctx, parent), m_record(record), m_asRead(record)
{
    setWindowTitle(QStringLiteral("Label Details"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Dimensions in Millimetres"), this);
    auto* columns = new QHBoxLayout(group);
    auto* grid = new QGridLayout;
    // Measurements run from 0 to 99999.99 with two decimals, so negative values cannot be entered.
    const auto length = [this] {
        auto* e = new QDoubleSpinBox(this);
        e->setDecimals(2);
        e->setRange(0, 99999.99);
        e->setAlignment(Qt::AlignRight);
        e->setMinimumWidth(fontMetrics().averageCharWidth() * 12);
        return e;
    };
    // Counts run from 0 to 9999.
    const auto count = [this] {
        auto* e = new QSpinBox(this);
        e->setRange(0, 9999);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    m_name = new QLineEdit(this);
    m_name->setMaxLength(100);
    m_width = length();
    m_hpitch = length();
    m_height = length();
    m_vpitch = length();
    m_side = length();
    m_top = length();
    m_perSheet = count();
    m_perColumn = count();
    // Each caption takes the even grid column and its entry the next one; the buddy makes the
    // caption's shortcut key focus the entry.
    const auto add = [grid, this](int row, int column, const QString& caption, QWidget* entry) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(entry);
        grid->addWidget(label, row, column * 2);
        grid->addWidget(entry, row, column * 2 + 1);
    };
    auto* nameLabel = new QLabel(QStringLiteral("&Label:"), this);
    nameLabel->setBuddy(m_name);
    grid->addWidget(nameLabel, 0, 0);
    // The name spans the three columns after its caption.
    grid->addWidget(m_name, 0, 1, 1, 3);
    add(1, 0, QStringLiteral("&Width:"), m_width);
    add(1, 1, QStringLiteral("Hori&zontal Pitch:"), m_hpitch);
    add(2, 0, QStringLiteral("&Height:"), m_height);
    add(2, 1, QStringLiteral("&Vertical Pitch:"), m_vpitch);
    add(3, 0, QStringLiteral("&Side Margin:"), m_side);
    add(3, 1, QStringLiteral("&Top Margin:"), m_top);
    add(4, 0, QStringLiteral("Labels Per Shee&t:"), m_perSheet);
    add(4, 1, QStringLiteral("Labels Per &Column:"), m_perColumn);
    grid->setRowStretch(5, 1);
    columns->addLayout(grid);
    m_preview = new LabelSheetPreview(group);
    columns->addWidget(m_preview, 1);
    layout->addWidget(group, 1);
    m_save = addSaveCancelRow(layout, &m_cancel);

    addHistoryField(m_name);
    connect(m_save, &QPushButton::clicked, this, &UpdateLabel::takeSave);
    // Any measurement or count change redraws the preview from entered(), that is, from all the
    // entries as they now stand.
    for (QDoubleSpinBox* e : {m_width, m_hpitch, m_height, m_vpitch, m_side, m_top})
        connect(e, &QDoubleSpinBox::valueChanged, this, [this] { m_preview->setDefinition(entered()); });
    for (QSpinBox* e : {m_perSheet, m_perColumn})
        connect(e, &QSpinBox::valueChanged, this, [this] { m_preview->setDefinition(entered()); });
}

UpdateLabel::~UpdateLabel() = default;

Level UpdateLabel::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    // An insert starts from the file's primed record, so the record passed in is discarded.
    if (request() == Request::Insert)
        m_record = context().file<LabelDefinition>().prime();
    showRecord(m_record);
    // View and Delete show the values but disable every entry.
    const bool editable = request() == Request::Insert || request() == Request::Change;
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_width, m_hpitch, m_height, m_vpitch, m_side, m_top,
                                                      m_perSheet, m_perColumn})
        w->setEnabled(editable);
    if (request() == Request::Delete)
        m_save->setText(QStringLiteral("&Delete"));
    return Level::Done;
}

void UpdateLabel::showRecord(const LabelDefinition& d)
{
    m_name->setText(d.NAME);
    // Each setValue may fire valueChanged and redraw from entries that are only partly updated;
    // the last line draws the complete record.
    m_width->setValue(mm(d.WIDTH));
    m_hpitch->setValue(mm(d.HORIZONTALPITCH));
    m_height->setValue(mm(d.HEIGHT));
    m_vpitch->setValue(mm(d.VERTICALPITCH));
    m_side->setValue(mm(d.SIDEMARGIN));
    m_top->setValue(mm(d.TOPMARGIN));
    m_perSheet->setValue(d.LABELSPERSHEET);
    m_perColumn->setValue(d.LABELSPERCOLUMN);
    m_preview->setDefinition(d);
}

LabelDefinition UpdateLabel::entered() const
{
    // Starting from m_record carries the fields the form does not show, such as CODE, into the
    // result.
    LabelDefinition d = m_record;
    d.NAME = m_name->text().trimmed();
    d.WIDTH = decimalOf(m_width->value());
    d.HORIZONTALPITCH = decimalOf(m_hpitch->value());
    d.HEIGHT = decimalOf(m_height->value());
    d.VERTICALPITCH = decimalOf(m_vpitch->value());
    d.SIDEMARGIN = decimalOf(m_side->value());
    d.TOPMARGIN = decimalOf(m_top->value());
    d.LABELSPERSHEET = m_perSheet->value();
    d.LABELSPERCOLUMN = m_perColumn->value();
    return d;
}

void UpdateLabel::takeSave()
{
    // In view mode the save button only cancels.
    if (request() == Request::View) {
        TakeCancelled();
        return;
    }
    // When the save does not complete, the name entry gets focus again.
    if (!TakeCompleted())
        m_name->setFocus();
}

Status UpdateLabel::validateFields()
{
    // A sheet being deleted is not checked.
    if (request() == Request::Delete)
        return Status::ok();
    // The checks run on the entries as they stand, not on the record as read.
    return checkLabelDefinition(entered());
}

Status UpdateLabel::collectChanges(ChangeSet& changes)
{
    if (request() == Request::Delete) {
        // The removal names the record as read, whatever the entries show.
        changes.remove(m_record);
        return Status::ok();
    }
    const LabelDefinition d = entered();
    // The reference is kept so that changesSaved can fetch the record as stored.
    m_ref = request() == Request::Insert ? changes.insert(d) : changes.update(m_asRead, d);
    return Status::ok();
}

void UpdateLabel::changesSaved(ChangeSet& changes)
{
    // After a delete, collectChanges never set m_ref, so record() stays as read.
    if (m_ref.isValid())
        m_record = changes.record<LabelDefinition>(m_ref);
}

} // namespace zarn
