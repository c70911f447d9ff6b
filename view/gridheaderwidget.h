// The result grid's column header: the section under the mouse is highlighted (hot tracking),
// since its click sorts the grid.
#pragma once

#include <QColor>
#include <QHeaderView>

class GridHeaderWidget final : public QHeaderView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridHeaderWidget)
public:
    // Face of the section under the mouse: the tint of the grid's line under the mouse, a
    // shade deeper so that it shows on a header's gradient.
    static inline const QColor kHotFace{214, 231, 250};

    explicit GridHeaderWidget(QWidget* parent);

    int hotSection() const { return m_hotSection; }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void setHotSection(int section);

    int m_hotSection = -1;
};
