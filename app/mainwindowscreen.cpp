// MainWindow as the crawl controller's screen: messages and questions, the status panels, the
// captions, the start-URL field, grid lines and the diagnostics views.
#include "app/mainwindow.h"

#include "app/crawlerpanelwidget.h"
#include "app/mainmenus.h"
#include "app/statusbarpanels.h"
#include "html/textconv.h"
#include "view/displaytext.h"
#include "view/rawheaderwindow.h"
#include "view/resultgridwidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

namespace {

// Decodes stored bytes from the system code page into UTF-16 with widenSystemCodePage and builds a
// QString from that buffer; the reinterpret_cast relies on QChar having char16_t's size and
// layout.
QString wide(const std::string& bytes)
{
    const std::u16string text = widenSystemCodePage(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

// Typed text into the system 8-bit code page, the form every stored text takes.
std::string narrow(const QString& text)
{
    // Goes through UTF-8 first because utf8ToCp1252 takes UTF-8 input.
    const QByteArray utf8 = text.toUtf8();
    return utf8ToCp1252(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// Joins the lines with newlines and adds no trailing newline; an empty vector gives an empty text,
// which empties the view it is set on.
QString displayLines(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const auto& line : lines)
        list << wide(line);
    return list.join(QLatin1Char('\n'));
}

} // namespace

void MainWindow::showMessage(const std::string& text)
{
    // A notice such as the end of a scan finds every line and status text on screen.
    m_gridWidget->tableModel()->flush();
    flushStatusPanels();
    m_prompts->message(text);
}

bool MainWindow::askYesNo(const std::string& text)
{
    // Flushes the status panels as showMessage does, so the question is asked over current status
    // text; unlike showMessage, pending grid lines are not flushed here.
    flushStatusPanels();
    return m_prompts->askYesNo(text);
}

void MainWindow::setStatusPanel(int panel, const std::string& text)
{
    // The third argument tells the panels whether a scan is running; it is false while
    // m_controller is still null.
    m_statusPanels->setText(panel, wide(text), m_controller && m_controller->scanning());
}

void MainWindow::flushStatusPanels() const
{
    m_statusPanels->flush();
}

QLabel* MainWindow::statusPanel(int panel) const
{
    return m_statusPanels->label(panel);
}

QProgressBar* MainWindow::scanProgressBar() const
{
    return m_statusPanels->progressBar();
}

void MainWindow::setWindowCaption(const std::string& text)
{
    setWindowTitle(wide(text));
}

void MainWindow::setStartButtonCaption(const std::string& text)
{
    m_crawler->startButton()->setText(wide(text));
}

std::string MainWindow::startUrlText() const
{
    // Typed text is narrowed to the stored code page before the controller sees it.
    return narrow(m_crawler->startUrl()->text());
}

void MainWindow::setStartUrlText(const std::string& text)
{
    m_crawler->startUrl()->setText(wide(text));
}

bool MainWindow::stayInPath() const
{
    return m_crawler->stayInPath()->isChecked();
}

void MainWindow::setStayInPathEnabled(bool enabled)
{
    m_crawler->stayInPath()->setEnabled(enabled);
}

void MainWindow::clearGridLines()
{
    m_gridWidget->tableModel()->clearLines();
}

void MainWindow::addGridLine(int32_t row)
{
    m_gridWidget->tableModel()->addLine(row);
}

void MainWindow::refreshGrid()
{
    m_gridWidget->tableModel()->refresh();
}

void MainWindow::clearRawHeader()
{
    m_rawHeader->clearText();
}

void MainWindow::saveReport()
{
    // Goes through ProjectCommands, so the save dialog, the remembered report folder and the
    // recent list all apply.
    m_commands->saveReport();
}

void MainWindow::setStateHistogram(const std::vector<std::string>& lines)
{
    m_histogramView->setPlainText(displayLines(lines));
}

void MainWindow::showActiveUrls(const std::vector<std::string>& lines)
{
    m_activeUrlsView->setPlainText(displayLines(lines));
    // The active-URLs view is shown each time lines arrive; clearActiveUrls empties it but leaves
    // it visible.
    m_activeUrlsView->show();
}

void MainWindow::clearActiveUrls()
{
    m_activeUrlsView->clear();
}

void MainWindow::setIdleControlsEnabled(bool enabled)
{
    // The start URL field and the stay-in-path box follow the idle state together with the menus'
    // idle entries; the start button is not touched here.
    m_menus->setIdleEntriesEnabled(enabled);
    m_crawler->startUrl()->setEnabled(enabled);
    m_crawler->stayInPath()->setEnabled(enabled);
}
