// The result grid on screen: a QTableView over GridTableModel, with the grid's mouse and key
// handling (Home and End go to the first and last line, Ctrl+C copies the selected URLs), hot
// tracking of the line under the mouse, its context menu and the copy commands.
#pragma once

#include "view/gridtablemodel.h"

#include <QColor>
#include <QTableView>

#include <string>

class GridHeaderWidget;
class QMenu;

class ResultGridWidget final : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultGridWidget)
public:
    // Background of selected lines (the desktop's usual dark selection would hide the red and
    // blue texts, which selected lines keep) and of the line under the mouse.
    static inline const QColor kSelectionColour{204, 228, 250};
    static inline const QColor kHotColour{234, 243, 252};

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

    // The line under the mouse, highlighted; -1 for none.
    int hotLine() const;

Q_SIGNALS:
    // The focused line or the selection changed.
    void focusOrSelectionChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class CellPainter;

    // Sorts by the clicked column and keeps selection and focus on their lines.
    void sortByColumn(int column);
    void selectionToModel(const QItemSelection& selected, const QItemSelection& deselected);
    void buildColumns();
    void setHotLine(int line);
    void updateLine(int line);

    const RowTable& m_rows;
    GridTableModel* m_model = nullptr;
    CellPainter* m_cellPainter = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_copyAll = nullptr;
    QAction* m_copySelected = nullptr;
    QAction* m_copyCell = nullptr;
};
