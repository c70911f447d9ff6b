// The result grid's column header: the section under the mouse is highlighted (hot tracking),
// since its click sorts the grid.
#pragma once

#include <QHeaderView>

class GridHeaderWidget final : public QHeaderView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridHeaderWidget)
public:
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
