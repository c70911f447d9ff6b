/*
 * Adapts GridModel to Qt's table model by keeping m_shownLines, the number of lines the attached
 * views know about, which may lag behind the grid's lineCount. addLine and refresh only mark work
 * and arm a single-shot timer. flush then announces the difference as one dataChanged over the
 * shown range plus one row insertion, or a reset when the grid shrank. beginUpdate and endUpdate
 * nest a depth counter that holds off flushing, and the outermost endUpdate resets the model to
 * the grid's current count. clearLines, showPlaceholder and sortByColumn change the grid inside
 * reset or layout brackets, so views and persistent indexes stay consistent.
 */
#include "view/gridtablemodel.h"

#include "view/qtext.h"

#include <QColor>
#include <QFontMetrics>

GridTableModel::GridTableModel(GridModel& grid, QObject* parent)
    : QAbstractTableModel(parent)
    , m_grid(grid)
{
    // Single-shot, and scheduleFlush re-arms it only when it is idle, so a stream of addLine calls
    // yields one flush per spacing interval.
    m_flushTimer.setSingleShot(true);
    // The clock starts now, so the first batch waits out what is left of kFlushSpacingMs since
    // construction.
    m_sinceFlush.start();
    connect(&m_flushTimer, &QTimer::timeout, this, &GridTableModel::flush);
    // Lines already in the grid count as shown from the start, so no flush announces them again as
    // an insertion.
    m_shownLines = m_grid.lineCount();
}

int GridTableModel::rowCount(const QModelIndex& parent) const
{
    // Reports m_shownLines, not the grid's count, so views learn of added lines only when flush
    // inserts them; a valid parent asks for a child level, which this flat table does not have.
    return parent.isValid() ? 0 : m_shownLines;
}

int GridTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid.columnCount();
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const
{
    const int line = index.row();
    const int column = index.column();
    // A shown line may already be gone from the grid before the next flush; such cells read as
    // empty instead of reaching into GridModel.
    if (!index.isValid() || line >= m_grid.lineCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return toQString(m_grid.displayText(line, column));
    case Qt::ForegroundRole:
        switch (m_grid.textColour(line, column)) {
        case CellColour::Red: return QColor(kStatusRed.r, kStatusRed.g, kStatusRed.b);
        case CellColour::Blue: return QColor(kTypeBlue.r, kTypeBlue.g, kTypeBlue.b);
        case CellColour::WindowText: return {};
        }
        return {};
    case Qt::ToolTipRole: {
        // The hint is built only when the tooltip is asked for: GridModel gets a measuring
        // function in the grid's font and the column's live pixel width (0 when no width source
        // was set), and an empty hint means no tooltip.
        const QFontMetrics metrics(m_font);
        const auto width
            = [&metrics](const std::u16string& text) { return metrics.horizontalAdvance(toQString(text)); };
        const std::u16string hint = m_grid.hintText(line, column, width, m_columnWidth ? m_columnWidth(column) : 0);
        if (hint.empty())
            return {};
        return toQString(hint);
    }
    default: return {};
    }
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display captions come from the columns; vertical headers and other roles get
    // the default.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_grid.columnCount())
        return {};
    return QString::fromStdString(m_grid.columns()[size_t(section)].caption);
}

void GridTableModel::addLine(int32_t row)
{
    m_grid.addLine(row);
    scheduleFlush();
}

void GridTableModel::scheduleFlush()
{
    // Nothing is armed while an update bracket is open (endUpdate resets instead) or while a flush
    // is already pending. The delay is what remains of kFlushSpacingMs since the last insertion:
    // 30 ms after one it waits 70 ms, and after 100 ms or more it fires at the next event-loop
    // turn.
    if (m_updateDepth == 0 && !m_flushTimer.isActive())
        m_flushTimer.start(static_cast<int>(std::max<qint64>(0, kFlushSpacingMs - m_sinceFlush.elapsed())));
}

void GridTableModel::flush()
{
    const int lines = m_grid.lineCount();
    // Inside an update bracket nothing is announced; endUpdate's reset covers it, and a pending
    // refresh stays flagged.
    if (m_updateDepth > 0)
        return;
    // One dataChanged over every shown cell stands for all refresh calls since the last flush;
    // lines inserted below are painted fresh anyway.
    if (m_refreshPending && m_shownLines > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_shownLines - 1, m_grid.columnCount() - 1));
    m_refreshPending = false;
    if (lines == m_shownLines)
        return;
    if (lines < m_shownLines) {
        // The model lost lines behind our back (cleared directly): start over.
        beginResetModel();
        m_shownLines = lines;
        endResetModel();
        return;
    }
    // Example: with 10 lines shown and 25 in the grid, rows 10 to 24 are inserted in one step.
    beginInsertRows({}, m_shownLines, lines - 1);
    m_shownLines = lines;
    endInsertRows();
    // Only an insertion restarts the spacing clock, so a flush that merely repainted does not
    // delay the next batch.
    m_sinceFlush.restart();
}

void GridTableModel::clearLines()
{
    // The pending flush is dropped because the reset below already brings the views up to date.
    m_flushTimer.stop();
    beginResetModel();
    m_grid.clearLines();
    m_shownLines = 0;
    endResetModel();
}

void GridTableModel::showPlaceholder()
{
    m_flushTimer.stop();
    beginResetModel();
    m_grid.showPlaceholder();
    // The placeholder has lines of its own; counting them as shown lets the reset present them at
    // once.
    m_shownLines = m_grid.lineCount();
    endResetModel();
}

void GridTableModel::refresh()
{
    // Redirect hops ask for a repaint many times a second during a crawl; one per batch is
    // enough, since every cell is read from the live rows when it is painted.
    m_refreshPending = true;
    scheduleFlush();
}

void GridTableModel::beginUpdate()
{
    ++m_updateDepth;
}

void GridTableModel::endUpdate()
{
    if (m_updateDepth == 0)
        return;
    // Only the outermost endUpdate acts; a call with no open bracket is ignored.
    if (--m_updateDepth > 0)
        return;
    // Lines may have been removed and added directly in the model meanwhile: show it afresh.
    m_flushTimer.stop();
    beginResetModel();
    // The reset takes the grid's count as shown, whatever happened to the lines while the bracket
    // was open.
    m_shownLines = m_grid.lineCount();
    endResetModel();
}

bool GridTableModel::sortByColumn(int column)
{
    // Placeholder lines are not sorted; false tells the caller nothing moved.
    if (m_grid.showsPlaceholder())
        return false;
    // Flushing first makes every grid line a view row, so the persistent indexes and displayRows
    // cover the same lines.
    flush();
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index (selection, current index) is translated from its line to the grid row
    // that line shows, before the sort reorders the lines; -1 marks an index beyond the grid's
    // lines.
    const QModelIndexList before = persistentIndexList();
    std::vector<int32_t> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        rowsBefore.push_back(index.row() < m_grid.lineCount() ? m_grid.rowOf(index.row()) : -1);

    const bool sorted = m_grid.sortByColumn(column);

    // Each line carries its own row, so a row's new line tells where its indexes went.
    const auto rows = m_grid.displayRows();
    // lineOfRow inverts displayRows: for each row number up to the largest shown, it holds the
    // line now showing it, or -1. Example: displayRows {7, 2, 5} gives lineOfRow[7]=0, [2]=1,
    // [5]=2.
    int32_t maxRow = -1;
    for (const int32_t row : rows)
        maxRow = std::max(maxRow, row);
    std::vector<int> lineOfRow(size_t(maxRow + 1), -1);
    for (size_t line = 0; line < rows.size(); ++line)
        if (rows[line] >= 0)
            lineOfRow[size_t(rows[line])] = int(line);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int32_t row = rowsBefore[size_t(i)];
        // An index whose row is no longer shown becomes an invalid index, which drops it from the
        // selection.
        const int line = row >= 0 && row <= maxRow ? lineOfRow[size_t(row)] : -1;
        after << (line >= 0 ? index(line, before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // Returns GridModel's own result; the layout signals are emitted either way.
    return sorted;
}
