// What the window draws: status-bar panels as wide as their texts, the red and blue texts of
// selected lines, and the line and header section under the mouse.
#include "guifixture.h"

#include "view/gridheaderwidget.h"
#include "view/resultgridwidget.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>

namespace {

// Whether any pixel inside `area` of the image is close to `colour`.
bool hasPixelNear(const QImage& image, const QRect& area, const QColor& colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 40 && std::abs(pixel.green() - colour.green()) < 40
                && std::abs(pixel.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}

// The mouse standing at `point` of a widget.
void moveMouse(QWidget* widget, QPoint point)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(widget->mapToGlobal(point)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

} // namespace

class ScreenTest : public GuiTest {
protected:
    // A shown window whose grid holds a page, a missing page and an image, in that order.
    MainWindow& windowWithColouredLines()
    {
        RowTable rows;
        std::vector<int32_t> lines;
        const struct {
            const char* url;
            const char* type;
            int status;
            const char* reason;
        } samples[] = {
            {"http://127.0.0.1/", "text/html", 200, "OK"},
            {"http://127.0.0.1/missing", "text/html", 404, "Not Found"},
            {"http://127.0.0.1/logo.png", "image/png", 200, "OK"},
        };
        for (const auto& sample : samples) {
            ResultRow& row = rows.beginAppend();
            row.url = sample.url;
            row.contentType = sample.type;
            row.status = sample.status;
            row.reason = sample.reason;
            lines.push_back(rows.commitAppend());
        }
        const std::string name = (folder() / "colours.sitemap").string();
        writeReportFile(name, rows, lines, ReportValues{"http://127.0.0.1/", 2}, ProjectSettings{});
        MainWindow& w = makeWindow();
        w.show();
        prompts.fileNames = {name};
        w.reportMenu()->actions()[0]->trigger();
        EXPECT_TRUE(waitForLines(w));
        // Narrow URL and title columns bring every column onto the small test screen.
        w.gridWidget()->setColumnWidth(columnIndex(GridColumn::Url), 150);
        w.gridWidget()->setColumnWidth(columnIndex(GridColumn::PageTitle), 60);
        return w;
    }

    QRect cellRect(ResultGridWidget* grid, int line, GridColumn column)
    {
        return grid->visualRect(grid->model()->index(line, columnIndex(column)));
    }
};

TEST_F(ScreenTest, StatusPanelsWidenToTheirTexts)
{
    MainWindow& w = makeWindow();
    w.show();
    struct Case {
        int panel;
        const char* text;
    } const cases[] = {
        {0, "URLs in queue: 1111111"},
        {1, "Finished URLs: 1111111  Pages in sitemap:1111111"},
        {1, "Finished URLs:1111111  Pages in sitemap:1111111"},
        {2, "Status: 40 streams running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        w.setStatusPanel(c.panel, c.text);
        QLabel* label = w.statusPanel(c.panel);
        EXPECT_EQ(label->text(), QString::fromLatin1(c.text));
        // Frame, margins and every character fit.
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
    // A short text again: the designed width.
    w.setStatusPanel(1, "Finished URLs: 3  Pages in sitemap:2");
    EXPECT_EQ(w.statusPanel(1)->width(), 300);

    // The settings summary may be longer than any screen is wide: it is cut at the window's
    // edge, with the whole text as its tooltip, and never widens the window.
    const std::string summary
        = "Using 20 streams; HTTP version: 1.1; Timeout: 30sec; User Agent: " + std::string(300, 'x') + "; ";
    w.setStatusPanel(3, summary);
    EXPECT_EQ(w.statusPanel(3)->toolTip().toStdString(), summary);
    EXPECT_LT(w.statusBar()->minimumSizeHint().width(), 900);
}

TEST_F(ScreenTest, SelectedLinesKeepTheirRedAndBlueTexts)
{
    MainWindow& w = windowWithColouredLines();
    ResultGridWidget* grid = w.gridWidget();
    grid->selectLines({0, 1, 2});
    QCoreApplication::processEvents();
    const QImage image = grid->viewport()->grab().toImage();

    const QRect status = cellRect(grid, 1, GridColumn::Status);
    const QRect reason = cellRect(grid, 1, GridColumn::Reason);
    const QRect type = cellRect(grid, 2, GridColumn::Type);
    EXPECT_TRUE(hasPixelNear(image, status, QColor(255, 0, 0)));
    EXPECT_TRUE(hasPixelNear(image, reason, QColor(255, 0, 0)));
    EXPECT_TRUE(hasPixelNear(image, type, QColor(0, 0, 255)));
    // On the light selection colour, which the other texts share with black.
    EXPECT_EQ(image.pixelColor(type.right() - 3, type.center().y()), ResultGridWidget::kSelectionColour);
    EXPECT_FALSE(hasPixelNear(image, cellRect(grid, 0, GridColumn::Status), QColor(255, 0, 0)));
}

TEST_F(ScreenTest, LineAndHeaderSectionUnderTheMouseAreHighlighted)
{
    MainWindow& w = windowWithColouredLines();
    ResultGridWidget* grid = w.gridWidget();
    const QRect over = cellRect(grid, 1, GridColumn::Url);
    moveMouse(grid->viewport(), over.center());
    ASSERT_EQ(grid->hotLine(), 1);
    const QImage image = grid->viewport()->grab().toImage();
    // The whole line, not only the cell under the mouse; the others stay white.
    for (const GridColumn column : {GridColumn::Status, GridColumn::Reason}) {
        const QRect cell = cellRect(grid, 1, column);
        EXPECT_EQ(image.pixelColor(cell.right() - 3, cell.center().y()), ResultGridWidget::kHotColour);
    }
    const QRect other = cellRect(grid, 2, GridColumn::Status);
    EXPECT_EQ(image.pixelColor(other.right() - 3, other.center().y()), QColor(Qt::white));

    auto* header = static_cast<GridHeaderWidget*>(grid->horizontalHeader());
    const int statusColumn = columnIndex(GridColumn::Status);
    const QPoint onStatus(header->sectionViewportPosition(statusColumn) + header->sectionSize(statusColumn) / 2,
                          header->height() / 2);
    moveMouse(header->viewport(), onStatus);
    ASSERT_EQ(header->hotSection(), statusColumn);
    const QImage headerImage = header->viewport()->grab().toImage();
    const int hotX = header->sectionViewportPosition(statusColumn) + 3;
    const int coolX = header->sectionViewportPosition(statusColumn + 1) + 3;
    EXPECT_NE(headerImage.pixelColor(hotX, 3), headerImage.pixelColor(coolX, 3));

    // Leaving the grid ends both.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(grid->viewport(), &leave);
    QCoreApplication::sendEvent(header->viewport(), &leave);
    EXPECT_EQ(grid->hotLine(), -1);
    EXPECT_EQ(header->hotSection(), -1);
}
