// The result grid on screen: a QTableView over GridTableModel, with the grid's mouse and key
// handling, its context menu and the copy commands.
#pragma once

#include "view/gridtablemodel.h"

#include <QTableView>

#include <string>

class QMenu;

class ResultGridWidget final : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultGridWidget)
public:
    ResultGridWidget(GridModel& grid, const RowTable& rows, QWidget* parent);

    GridTableModel* tableModel() const { return m_model; }
    GridModel& grid() { return m_model->grid(); }

    // The URLs of all lines, or only the selected ones, in display
    // order, each followed by CR LF; the clipboard is left alone when there is none.
    void copyUrlsToClipboard(bool selectedOnly);
    // The displayed text of the cell under the last mouse press.
    void copyCellUnderMouse();

    // The context menu with its entries enabled as they would be when it opens, or nothing
    // when it must not open (prepareContextMenu).
    QMenu* prepareContextMenu();

    // Pulls the widget's selection and focus into the model after a programmatic change.
    void selectLines(const std::vector<int>& lines);

Q_SIGNALS:
    // The focused line or the selection changed.
    void clickAction();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Sorts by the clicked column and keeps selection and focus on their lines.
    void headerClick(int column);
    void selectionToModel(const QItemSelection& selected, const QItemSelection& deselected);
    void buildColumns();

    const RowTable& m_rows;
    GridTableModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_copyAll = nullptr;
    QAction* m_copySelected = nullptr;
    QAction* m_copyCell = nullptr;
};
