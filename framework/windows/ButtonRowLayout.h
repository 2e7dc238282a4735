#pragma once

#include <QLayout>
#include <QList>

class QBoxLayout;

namespace zarn {

// A row of buttons that wraps onto another line when the window is too
// narrow for it, so every button keeps the width its caption needs. A
// stretch in the row pushes what follows it to the right of its line, as in
// a box layout; hidden buttons take no room.
class ButtonRowLayout final : public QLayout {
public:
    explicit ButtonRowLayout(QWidget* parent = nullptr);
    ~ButtonRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // Every row of buttons among the layouts under `layout` (a box holding
    // only buttons and stretches) becomes a wrapping row in its place.
    static void wrapButtonRows(QLayout* layout);

private:
    int horizontalGap() const;
    int verticalGap() const;
    // Lays the items out in `rect` (only measures when `place` is false); answers the height used.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
};

} // namespace zarn
