#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QColor>
#include <QWidget>

namespace zarn {

// A month as six weeks of seven days from the Sunday on or before its first
// day (42 cells); each cell shows its day's number and lines of text on a
// background of its own. One date is the selected one.
//
// Mouse and keys: a click picks a date (dateChange), a double-click or Enter
// opens it (dateDblClick); arrows move by a day or a week and PageUp and
// PageDown by a month, picking the date they reach.
class MonthGridWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCells = 42;

    explicit MonthGridWidget(QWidget* parent = nullptr);

    // The first cell's date (a Sunday) and the date picked.
    void setRange(int32_t start, int32_t selected);
    int32_t dateStart() const { return m_start; }
    int32_t dateEnd() const { return m_start + kCells - 1; }
    int32_t date() const { return m_selected; }

    void setDateText(int32_t date, const QString& text);
    // Every cell's text at once, from the first cell on; one repaint.
    void setTexts(std::vector<QString> texts);
    QString dateText(int32_t date) const;
    void setDateBackColor(int32_t date, const QColor& colour);
    QColor dateBackColor(int32_t date) const;
    void clearTexts();

    // What a screen reader is told of a cell.
    QString cellName(int cell) const;
    QRect cellRect(int cell) const;
    int contentVersion() const { return m_version; }
    // Bumped whenever a cell's text is set or the texts are cleared.
    int textsVersion() const { return m_textsVersion; }

Q_SIGNALS:
    void dateChange(int32_t date);
    void dateDblClick(int32_t date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QSize sizeHint() const override { return QSize(560, 420); }
    QSize minimumSizeHint() const override { return QSize(280, 240); }

private:
    int cellAt(const QPoint& p) const;
    int headerHeight() const;
    void pick(int32_t date);
    void announce();

    int32_t m_start = 0;
    int32_t m_selected = 0;
    std::array<QString, kCells> m_texts;
    std::array<QColor, kCells> m_backs;
    int m_version = 0;
    int m_textsVersion = 0;
};

} // namespace zarn
