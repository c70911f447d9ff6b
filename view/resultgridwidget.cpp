/*
 * Shows GridTableModel in a QTableView tuned for very many lines: fixed line height, whole-line
 * selection, no editing, and a delegate that paints hot tracking. Selection and focus changes are
 * mirrored into GridModel through setSelected and setFocusedLine and announced by
 * focusOrSelectionChanged. Mouse presses are recorded in the grid for the "Copy Cell content"
 * entry. While the grid shows its placeholder, mouse and key input is swallowed. The copy commands
 * and the context menu flush the model first, so lines still waiting for a batch are included.
 */
#include "view/resultgridwidget.h"

#include "view/displaytext.h"
#include "view/gridheaderwidget.h"
#include "view/qtext.h"
#include "view/uifont.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

// How a cell is painted: the line under the mouse is highlighted (hot tracking), and a selected
// line keeps its red "Status"/"Reason" and blue "Type" texts.
class ResultGridWidget::CellPainter final : public QStyledItemDelegate {
public:
    explicit CellPainter(QObject* parent)
        : QStyledItemDelegate(parent)
    {}

    // m_hotLine is a view line, -1 for none; setting it does not repaint, which is why the
    // widget's setHotLine repaints the old and new lines.
    void setHotLine(int line) { m_hotLine = line; }
    int hotLine() const { return m_hotLine; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        // A selected cell takes the model's ForegroundRole colour as its highlighted text; cells
        // without one keep HighlightedText, which the constructor set to the plain text colour.
        if (cell.state & QStyle::State_Selected) {
            const QVariant foreground = index.data(Qt::ForegroundRole);
            if (foreground.canConvert<QColor>())
                cell.palette.setColor(QPalette::HighlightedText, foreground.value<QColor>());
        } else if (index.row() == m_hotLine) {
            cell.backgroundBrush = kHotColour;
        }
        const QWidget* widget = option.widget;
        // Falls back to the application style when the option carries no widget.
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    }

private:
    int m_hotLine = -1;
};

ResultGridWidget::ResultGridWidget(GridModel& grid, const RowTable& rows, QWidget* parent)
    : QTableView(parent)
    , m_rows(rows)
    , m_model(new GridTableModel(grid, this))
    , m_cellPainter(new CellPainter(this))
{
    setHorizontalHeader(new GridHeaderWidget(this));
    setModel(m_model);
    setItemDelegate(m_cellPainter);
    QPalette colours = palette();
    // Both Active and Inactive get the light selection, so the grid looks the same when its window
    // loses focus; highlighted text equals normal text, so uncoloured cells stay readable on it.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, kSelectionColour);
        colours.setColor(group, QPalette::HighlightedText, colours.color(group, QPalette::Text));
    }
    setPalette(colours);
    setFont(uiFont(9));
    // The model measures tooltip hints in this same font and asks the view for each column's live
    // width.
    m_model->setTextFont(font());
    m_model->setColumnWidthSource([this](int column) { return columnWidth(column); });

    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setMouseTracking(true); // hot tracking of the line under the mouse
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Sorting runs through sectionClicked into GridModel, not through QTableView's own sorting.
    setSortingEnabled(false);

    // A million lines stay smooth only with one fixed line height and no per-line sizing.
    QHeaderView* lines = verticalHeader();
    lines->hide();
    lines->setSectionResizeMode(QHeaderView::Fixed);
    // The line height is the font height plus 4 pixels.
    lines->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    lines->setMinimumSectionSize(1);

    QHeaderView* header = horizontalHeader();
    header->setFont(uiFont(8));
    header->setFixedHeight(20);
    header->setSortIndicatorShown(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // A click on a caption sorts; the indicator stays hidden, since GridModel keeps the sort
    // state.
    connect(header, &QHeaderView::sectionClicked, this, &ResultGridWidget::sortByColumn);

    buildColumns();
    // Model resets also reset the header's hidden sections: the column's state is set again
    // after every change of lines.
    const auto showLeftOutColumn
        = [this] { setColumnHidden(columnIndex(GridColumn::LeftOutOfSitemap), !m_model->grid().showsLeftOutColumn()); };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, showLeftOutColumn);
    connect(m_model, &QAbstractItemModel::modelReset, this, showLeftOutColumn);
    // Applied once now for the lines already there.
    showLeftOutColumn();

    // selectionToModel copies selection deltas into GridModel; the currentRowChanged handler
    // passes the focused line, or -1 when the current index becomes invalid.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ResultGridWidget::selectionToModel);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        m_model->grid().setFocusedLine(current.isValid() ? current.row() : -1);
        Q_EMIT focusOrSelectionChanged();
    });

    m_menu = new QMenu(this);
    m_copyAll = m_menu->addAction(QStringLiteral("Copy All URLs"));
    m_copySelected = m_menu->addAction(QStringLiteral("Copy Selected URLs"));
    m_menu->addSeparator();
    m_copyCell = m_menu->addAction(QStringLiteral("Copy Cell content"));
    connect(m_copyAll, &QAction::triggered, this, [this] { copyUrlsToClipboard(false); });
    connect(m_copySelected, &QAction::triggered, this, [this] { copyUrlsToClipboard(true); });
    connect(m_copyCell, &QAction::triggered, this, [this] { copyCellUnderMouse(); });
}

void ResultGridWidget::buildColumns()
{
    const QFontMetrics metrics(font());
    const auto& columns = m_model->grid().columns();
    // Each column starts at initialColumnWidth of its sample text's pixel width in the grid font.
    for (size_t i = 0; i < columns.size(); ++i)
        setColumnWidth(int(i),
                       initialColumnWidth(metrics.horizontalAdvance(QString::fromStdString(columns[i].widthSample))));
}

void ResultGridWidget::sortByColumn(int column)
{
    m_model->sortByColumn(column);
}

void ResultGridWidget::selectionToModel(const QItemSelection& selected, const QItemSelection& deselected)
{
    GridModel& grid = m_model->grid();
    const int lines = grid.lineCount();
    for (const QItemSelectionRange& range : deselected)
        for (int line = range.top(); line <= range.bottom() && line < lines; ++line)
            grid.setSelected(line, false);
    // Full-row selection keeps a line's cells together, so a range's rows are its lines.
    for (const QItemSelectionRange& range : selected)
        for (int line = range.top(); line <= range.bottom() && line < lines; ++line)
            grid.setSelected(line, true);
    Q_EMIT focusOrSelectionChanged();
}

void ResultGridWidget::selectLines(const std::vector<int>& lines)
{
    // Flushing first makes every grid line a view row, so indexes for recently added lines are
    // valid.
    m_model->flush();
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    for (const int line : lines)
        selection.select(m_model->index(line, 0), m_model->index(line, lastColumn));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!lines.empty())
        selectionModel()->setCurrentIndex(m_model->index(lines.back(), 0), QItemSelectionModel::NoUpdate);
}

void ResultGridWidget::mousePressEvent(QMouseEvent* event)
{
    GridModel& grid = m_model->grid();
    // Placeholder lines take no clicks: the event is consumed before the view can select or focus.
    if (grid.showsPlaceholder()) {
        event->accept();
        return;
    }
    const QModelIndex hit = indexAt(event->position().toPoint());
    // The press is recorded for every button, -1/-1 when it misses the cells, so
    // copyCellUnderMouse later copies the cell under a right click.
    grid.recordMousePress(hit.isValid() ? hit.row() : -1, hit.isValid() ? hit.column() : -1);
    // A right click only aims the context menu; it leaves selection and focus alone.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void ResultGridWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The right button's release is consumed as well, matching its press.
    if (m_model->grid().showsPlaceholder() || event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
    // Emitted after the base handler, so listeners see the selection the click made.
    Q_EMIT focusOrSelectionChanged();
}

void ResultGridWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_model->grid().showsPlaceholder()) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void ResultGridWidget::keyPressEvent(QKeyEvent* event)
{
    if (m_model->grid().showsPlaceholder()) {
        // Ignored rather than accepted, so the key goes on to the parent widget while the
        // placeholder shows.
        event->ignore();
        return;
    }
    // The toolkit would copy the focused cell; in this grid a line stands for its URL.
    if (event->matches(QKeySequence::Copy)) {
        copyUrlsToClipboard(true);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex ResultGridWidget::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Lines are selected whole, so Home and End go to the first and last line rather than to
    // the first and last column, and the view keeps its horizontal position; with Ctrl they
    // move the focus there without selecting, as usual.
    if ((cursorAction != MoveHome && cursorAction != MoveEnd) || m_model->rowCount() == 0)
        return QTableView::moveCursor(cursorAction, modifiers);
    // The column stays the current one, or the leftmost visible column when nothing is current;
    // columnAt(0) is -1 when no column is there, hence the max with 0.
    const int column = currentIndex().isValid() ? currentIndex().column() : std::max(0, columnAt(0));
    // Row 0 for Home, the last shown row for End.
    return m_model->index(cursorAction == MoveHome ? 0 : m_model->rowCount() - 1, column);
}

int ResultGridWidget::hotLine() const
{
    return m_cellPainter->hotLine();
}

void ResultGridWidget::setHotLine(int line)
{
    const int previous = m_cellPainter->hotLine();
    // No repaint when the hot line is unchanged, which covers every mouse move within one line.
    if (line == previous)
        return;
    m_cellPainter->setHotLine(line);
    // Both lines are repainted; updateLine ignores -1 and lines beyond the shown count.
    updateLine(previous);
    updateLine(line);
}

void ResultGridWidget::updateLine(int line)
{
    if (line >= 0 && line < m_model->rowCount())
        viewport()->update(QRect(0, rowViewportPosition(line), viewport()->width(), rowHeight(line)));
}

void ResultGridWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The blank start-up lines are inert: nothing to point at.
    const QModelIndex hit = indexAt(event->position().toPoint());
    // The placeholder and points outside any cell clear hot tracking.
    setHotLine(m_model->grid().showsPlaceholder() || !hit.isValid() ? -1 : hit.row());
    QTableView::mouseMoveEvent(event);
}

bool ResultGridWidget::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        setHotLine(-1);
    return QTableView::viewportEvent(event);
}

void ResultGridWidget::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Scrolling with the wheel moves another line under a mouse that stands still.
    if (m_cellPainter->hotLine() >= 0) {
        const QModelIndex hit = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
        setHotLine(hit.isValid() ? hit.row() : -1);
    }
}

void ResultGridWidget::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The column rules run on below the last line, down to the bottom of the grid.
    const int lines = m_model->rowCount();
    // bottom is the viewport y just below the last line, 0 with no lines; example: 3 lines of 20
    // px, unscrolled, give 60, and a grid that fills the viewport stops here.
    const int bottom = lines > 0 ? rowViewportPosition(lines - 1) + rowHeight(lines - 1) : 0;
    if (bottom >= viewport()->height())
        return;
    QPainter painter(viewport());
    const QStyleOptionViewItem option;
    // The pen is the style's table grid colour, so the extra rules match the ones the view draws.
    painter.setPen(QColor(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this))));
    for (int column = 0; column < m_model->columnCount(); ++column) {
        // x is each column's right edge, one pixel in, where the view draws its vertical rule;
        // columns scrolled off either side are skipped, and max(bottom, 0) keeps the rule from
        // starting above the viewport.
        const int x = columnViewportPosition(column) + columnWidth(column) - 1;
        if (x >= 0 && x < viewport()->width())
            painter.drawLine(x, std::max(bottom, 0), x, viewport()->height());
    }
}

QMenu* ResultGridWidget::prepareContextMenu()
{
    const GridModel& grid = m_model->grid();
    // No menu while the placeholder shows or when there are no lines.
    if (grid.showsPlaceholder() || grid.lineCount() == 0)
        return nullptr;
    m_copySelected->setEnabled(true);
    // "Copy Selected URLs" is enabled only when a line is selected; the other two entries are not
    // touched.
    if (grid.selectedCount() < 1)
        m_copySelected->setEnabled(false);
    return m_menu;
}

void ResultGridWidget::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // Flushing first brings every line into the view before the menu is prepared.
    m_model->flush();
    if (QMenu* menu = prepareContextMenu())
        menu->exec(event->globalPos());
}

void ResultGridWidget::copyUrlsToClipboard(bool selectedOnly)
{
    m_model->flush();
    const GridModel& grid = m_model->grid();
    const auto rows = grid.displayRows();
    // Lines and selection flags are both indexed in display order; each URL is looked up in the
    // row table by the row its line shows.
    const auto selected = grid.selectedFlags();
    std::string text;
    bool any = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (selectedOnly && !selected[i])
            continue;
        text += m_rows[rows[i]].url;
        // Each URL, the last one included, ends with CR LF; any records whether a line was taken,
        // so an empty text is never copied.
        text += "\r\n";
        any = true;
    }
    if (any)
        QApplication::clipboard()->setText(toQString(widenSystemCodePage(text)));
}

void ResultGridWidget::copyCellUnderMouse()
{
    const GridModel& grid = m_model->grid();
    const int line = grid.hitLine();
    const int column = grid.hitColumn();
    // The cell comes from the last recorded mouse press; -1, or a line no longer in the grid,
    // leaves the clipboard alone.
    if (line < 0 || column < 0 || line >= grid.lineCount())
        return;
    const std::u16string text = grid.displayText(line, column);
    // An empty cell leaves the clipboard as it was.
    if (!text.empty())
        QApplication::clipboard()->setText(toQString(text));
}
