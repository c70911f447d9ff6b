/*
 * Assembles the main window: the crawler band and tag panel above the result grid, the hidden
 * diagnostics views, the menus, and the About, settings and raw-header windows, all wired to a
 * CrawlController that holds the crawl data. Construction order matters. The preferences load
 * before the folder and recent-report helpers that hold them, the controller and grid model exist
 * before the widgets that show them, the commands before the menus that call them, and the menus
 * before the raw-header window borrows their action. Construction installs two global hooks, the
 * error handler's end-update hook and an application-wide event filter, and the destructor removes
 * both before deleting the child widgets. Closing goes through mayClose; then the settings are
 * saved and the process ends through the terminate function.
 */
#include "app/mainwindow.h"

#include "app/aboutwindow.h"
#include "app/crawlerpanelwidget.h"
#include "app/errorhandler.h"
#include "app/messageboxprompts.h"
#include "app/programicon.h"
#include "app/reportdrop.h"
#include "app/statusbarpanels.h"
#include "app/urltagswidget.h"
#include "app/userguide.h"
#include "app/windowplacement.h"
#include "base/fileerror.h"
#include "project/handoff.h"
#include "settings/settingsdialog.h"
#include "settings/settingsfiles.h"
#include "view/rawheaderwindow.h"
#include "view/resultgridwidget.h"
#include "view/uifont.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace {

// The free area of the screen under `point`, or of the primary screen when no screen is there.
QRect availableGeometryAt(QPoint point)
{
    // screenAt gives null for a point off every screen, such as the centre of a rectangle saved on
    // a monitor that is no longer attached.
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the area is an empty rectangle.
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

// The preferences load before the two helpers that are handed them, and both helpers save them on
// every change; a change to the recent reports also rebuilds their menu.
MainWindow::MainWindow(Options options)
    : m_options(std::move(options))
    , m_preferences(Preferences::load(m_options.programFolder))
    , m_dialogFolders(m_preferences, [this] { storePreferences(); })
    , m_recentReports(m_preferences, [this] {
        storePreferences();
        // The callback can run before buildMenus has made the menus.
        if (m_menus)
            m_menus->showRecentReports(m_recentReports.paths());
    })
{
    // Injected prompts are used as given; otherwise message-box prompts are made and owned here.
    if (!m_options.prompts) {
        m_ownPrompts = std::make_unique<MessageBoxPrompts>(this);
        m_prompts = m_ownPrompts.get();
    } else {
        m_prompts = m_options.prompts;
    }
    if (!m_options.terminate) {
        // _Exit skips atexit handlers and static destructors and does not flush, so all C streams
        // are flushed first.
        m_options.terminate = [](int code) {
            std::fflush(nullptr);
            std::_Exit(code);
        };
    }
    createContents();

    // The windows that follow the main window, in their start-up order.
    m_about = new AboutWindow(m_options.productPageUrl, this);
    m_settingsDialog = new SettingsDialog(m_settings, this);
    m_settingsDialog->setHooks([this] { saveSettings(); }, [this] { loadSettings(); });
    // The sitemap rules come from the preferences before the settings files load, and then the
    // dialog's controls are filled from the model.
    m_settings.sitemapRules = readSitemapRules(m_preferences);
    loadSettings();
    m_settingsDialog->controlsFromModel();
    m_rawHeader = new RawHeaderWindow(this);
    // Its place as saved, unless that is out of reach on this screen or at this scale factor.
    RawHeaderGeometry rawHeader = loadRawHeaderGeometry(m_options.programFolder);
    const QRect saved(rawHeader.left, rawHeader.top, rawHeader.width, rawHeader.height);
    // The saved rectangle is checked against the free area of the screen under its own centre.
    const QRect place = keepOnScreen(saved, availableGeometryAt(saved.center()));
    // Only the rectangle is replaced; the shown flag is kept as saved.
    rawHeader = {place.left(), place.top(), place.width(), place.height(), rawHeader.shown};
    m_rawHeader->restore(rawHeader);
    // Its shortcut hides the window again from the window itself.
    m_rawHeader->addAction(m_menus->rawHeaderAction());
}

MainWindow::~MainWindow()
{
    // The hook captures this window, so it is cleared before the window goes away.
    ErrorHandler::setEndUpdate({});
    qApp->removeEventFilter(this);
    // The child widgets refer to the grid model and the controller: they go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void MainWindow::createContents()
{
    const QDate today = QDate::currentDate();
    // The tag defaults carry today's date.
    m_tags = TagSettings::defaults(today.year(), today.month(), today.day());
    m_diagnosticsOn = false;

    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setWindowIcon(programIcon());
    setFont(uiFont(9));
    // The designed size as far as the screen has room for it: at a large scale factor the
    // window must still open whole, its title bar within reach.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The window is designed at 1116×756 with a 900×400 minimum; when no screen is found, a
    // 1116×796 area stands in for one.
    const WindowPlacement placement = placeOnScreen(QSize(1116, 756), QSize(900, 400),
                                                    screen ? screen->availableGeometry() : QRect(0, 0, 1116, 796));
    setMinimumSize(placement.minimumSize);
    setGeometry(placement.geometry);
    // Maximizing after setGeometry leaves the placed geometry as the one the window returns to
    // when restored.
    setWindowState(Qt::WindowMaximized);

    m_controller = std::make_unique<CrawlController>(*this, *m_options.clientFactory, m_settings);
    CrawlData& crawl = m_controller->data();
    crawl.closing = false;
    crawl.projectModified = false;
    // The stamp reads m_tags at call time, so a row gets the tags current when it is stamped.
    m_controller->setRowTagStamp([this](ResultRow& row) { stampRowTags(m_tags, row); });

    // The grid model views the controller's rows.
    m_grid = std::make_unique<GridModel>(crawl.rows);
    setCentralWidget(buildCentral());
    m_statusPanels = new StatusBarPanels(statusBar());
    // There is no progress while no scan runs.
    m_statusPanels->setProgressSource([this]() -> std::optional<ScanProgress> {
        if (!m_controller->scanning())
            return std::nullopt;
        // URLs in flight are not finished yet: they count with the queued ones.
        const CrawlData& state = m_controller->data();
        const auto finished = static_cast<int64_t>(state.seen.markedCount());
        // With 40 URLs marked, 3 active slots and 57 queued, the progress is 40 of 100.
        return ScanProgress{finished, finished + state.activeSlotCount() + static_cast<int64_t>(state.queue.size())};
    });

    const HandOffResult handOff
        = takeHandOffFile(m_options.programFolder.string(), [&crawl](const std::string& url) { crawl.queue.add(url); });
    crawl.handOffPending = handOff.pending();

    m_gridWidget->tableModel()->showPlaceholder();

    // The grid hooks let the commands bracket grid updates and clear the raw header.
    m_commands = std::make_unique<ProjectCommands>(
        *m_controller, *this, *m_grid, m_settings, *m_prompts,
        ProjectCommands::GridHooks{[this] { m_gridWidget->tableModel()->beginUpdate(); },
                                   [this] { m_gridWidget->tableModel()->endUpdate(); }, [this] { clearRawHeader(); }},
        ProjectCommands::FileHistory{m_dialogFolders, m_recentReports});
    buildMenus();
    // After a failure this ends one pending update; the count check keeps endUpdate from running
    // when none is open.
    ErrorHandler::setEndUpdate([this] {
        if (m_gridWidget->tableModel()->pendingUpdates() > 0)
            m_gridWidget->tableModel()->endUpdate();
    });
    // Dropped report files open the same way as the Open command, and only while no scan runs.
    new ReportDrop(
        *this, [this] { return !m_controller->scanning(); },
        [this](const std::string& path) { m_commands->openReportFile(path); });
    // Key preview: the window sees the diagnostics key whichever control has the focus.
    qApp->installEventFilter(this);
}

QWidget* MainWindow::buildCentral()
{
    auto* central = new QWidget(this);
    auto* band = new QWidget(central);
    // The band has a fixed height, so only the grid below grows with the window.
    band->setFixedHeight(112);
    m_crawler = new CrawlerPanelWidget(band);
    m_tagsPanel = new UrlTagsWidget(
        m_tags, m_settings.sitemapRules,
        [this](std::string_view tag, const std::string& value) { applyUrlTag(tag, value); }, band);
    m_activeUrlsButton = new QPushButton(QStringLiteral("Active URLs"), band);
    m_activeUrlsButton->hide();
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(4, 2, 4, 2);
    bandLayout->addWidget(m_crawler, 1);
    bandLayout->addWidget(m_tagsPanel);
    // The button stays hidden until the diagnostics are switched on.
    bandLayout->addWidget(m_activeUrlsButton, 0, Qt::AlignTop);

    m_gridWidget = new ResultGridWidget(*m_grid, m_controller->data().rows, central);
    m_activeUrlsView = new QPlainTextEdit(central);
    m_activeUrlsView->setReadOnly(true);
    m_activeUrlsView->setFixedWidth(479);
    m_activeUrlsView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_activeUrlsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_activeUrlsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_activeUrlsView->hide();
    // The state histogram floats over the window, above the grid's lower right corner.
    m_histogramView = new QPlainTextEdit(this);
    m_histogramView->setReadOnly(true);
    m_histogramView->resize(316, 187);
    m_histogramView->hide();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_gridWidget, 1);
    body->addWidget(m_activeUrlsView);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addLayout(body, 1);

    // Start/Abort; startOrAbortScan of the controller, behind the unsaved-changes prompt.
    connect(m_crawler->startButton(), &QPushButton::clicked, this, [this] { guarded([this] { startOrAbortScan(); }); });
    connect(m_crawler->startUrl(), &QLineEdit::returnPressed, this,
            [this] { guarded([this] { startOrAbortScan(); }); });
    // The "Active URLs" list.
    connect(m_activeUrlsButton, &QPushButton::clicked, this,
            [this] { guarded([this] { m_controller->status().listActiveUrls(); }); });
    // The raw header follows the grid's focused row.
    connect(m_gridWidget, &ResultGridWidget::focusOrSelectionChanged, this,
            [this] { guarded([this] { refreshRawHeader(); }); });
    return central;
}

void MainWindow::buildMenus()
{
    MainMenus::Handlers handlers;
    handlers.showSettingsDialog = [this] { showSettingsDialog(); };
    handlers.toggleRawHeader = [this] { m_rawHeader->toggleShown(); };
    // m_rawHeader is null-checked because the menus are built before the raw-header window exists.
    handlers.rawHeaderShown = [this] { return m_rawHeader && m_rawHeader->isVisible(); };
    handlers.openHowToGuide = [this] { openHowToGuide(); };
    // The Contact entry appears only with a support address.
    if (!m_options.supportUrl.empty())
        handlers.openContactPage = [this] { openContactPage(); };
    handlers.showAboutWindow = [this] { showAboutWindow(); };
    handlers.closeWindow = [this] { close(); };
    handlers.openRecentReport = [this](const std::string& path) { openRecentReport(path); };
    m_menus = new MainMenus(*this, *m_commands, std::move(handlers));
    // This first fill has to happen here; later fills come from the recent-reports callback.
    m_menus->showRecentReports(m_recentReports.paths());
}

void MainWindow::toggleDiagnostics()
{
    // Each view's visibility flips on its own; since all three start hidden, they stay in step.
    m_diagnosticsOn = !m_diagnosticsOn;
    m_activeUrlsView->setVisible(!m_activeUrlsView->isVisible());
    m_histogramView->setVisible(!m_histogramView->isVisible());
    m_activeUrlsButton->setVisible(!m_activeUrlsButton->isVisible());
    placeFloatingDiagnostics();
    // Raised so that it stays above the grid.
    m_histogramView->raise();
}

void MainWindow::placeFloatingDiagnostics()
{
    // With the grid's corner at (1100, 700) in window coordinates and the 316×187 view, the view
    // goes to (760, 489), 24 pixels in from the corner and never above or left of the window's
    // origin.
    const QPoint corner = m_gridWidget->mapTo(this, QPoint(m_gridWidget->width(), m_gridWidget->height()));
    m_histogramView->move(std::max(0, corner.x() - m_histogramView->width() - 24),
                          std::max(0, corner.y() - m_histogramView->height() - 24));
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Resizing moves the grid's corner, so the floating view moves with it.
    placeFloatingDiagnostics();
}

void MainWindow::loadSettings()
{
    ::loadSettingsFiles(m_settings, m_options.programFolder);
    // The controller and the settings status panel are updated from what was just read.
    m_controller->setWorkingSettings(m_settings.working());
    setStatusPanel(kSettingsPanel, m_settings.summary());
    m_tagsPanel->showServerDateChoice();
}

void MainWindow::saveSettings()
{
    ::saveSettingsFiles(m_settings, m_rawHeader->currentGeometry(), m_options.programFolder);
    writeSitemapRules(m_settings.sitemapRules, m_preferences);
    m_preferences.save(m_options.programFolder);
}

void MainWindow::showSettingsDialog()
{
    m_settingsDialog->showModal();
}

void MainWindow::openUrl(const QUrl& url)
{
    // An injected opener takes the place of the desktop service.
    if (m_options.openUrl)
        m_options.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void MainWindow::openHowToGuide()
{
    // When no guide is found, a message is shown instead of opening anything.
    const auto guide = findUserGuide(QCoreApplication::applicationDirPath().toStdString(), sourceDocsFolder());
    if (!guide) {
        m_prompts->message("The user guide (" + std::string(kUserGuideFileName)
                           + ") is not installed: it belongs in share/doc/tarnwick/ beside the program's bin/ folder.");
        return;
    }
    openUrl(QUrl::fromLocalFile(QString::fromStdString(guide->string())));
}

void MainWindow::openContactPage()
{
    openUrl(QUrl(QString::fromStdString(m_options.supportUrl)));
}

void MainWindow::openRecentReport(const std::string& path)
{
    m_commands->openReportFile(path);
}

void MainWindow::storePreferences()
{
    try {
        // Only FileError is swallowed here; other exceptions propagate.
        m_preferences.save(m_options.programFolder);
    } catch (const FileError&) {
        // The save at closing writes the same file and reports what stops it.
    }
}

void MainWindow::showAboutWindow()
{
    // The About window is centred on the main window: with the window centre at (600, 400) and the
    // dialog's rect centre at (163, 87), it moves to (437, 313).
    m_about->move(geometry().center() - m_about->rect().center());
    m_about->exec();
}

void MainWindow::startOrAbortScan()
{
    m_controller->startOrAbortScan();
}

void MainWindow::refreshRawHeader()
{
    const GridModel& grid = *m_grid;
    const int line = grid.focusedLine();
    // This returns with nothing to show: the placeholder is up, there is no focused line (-1), or
    // the line is out of range.
    if (grid.showsPlaceholder() || line < 0 || line >= grid.lineCount())
        return;
    // The display line maps to a row index, because display order and stored order can differ.
    const ResultRow& row = m_controller->data().rows[grid.rowOf(line)];
    m_rawHeader->showHeader(row.url, row.receivedHeader);
}

void MainWindow::applyUrlTag(std::string_view tagName, const std::string& value)
{
    CrawlData& crawl = m_controller->data();
    // Pending view changes are flushed before the rows change underneath the view.
    m_gridWidget->tableModel()->flush();
    applyTagToRows(tagName, value, m_tags, crawl.rows, m_grid->displayRows(), m_grid->selectedFlags(),
                   crawl.projectModified, m_settings.sitemapRules.lastModifiedFromServer);
    refreshGrid();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show does this.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The focus goes to the start URL, then a handed-off list starts its scan once
    // the window is on screen.
    m_crawler->startUrl()->setFocus();
    // Queued calls run after the show has been handled, in the order queued: first the hand-off
    // scan, then the start report.
    QMetaObject::invokeMethod(
        this, [this] { guarded([this] { m_controller->startPendingHandOff(); }); }, Qt::QueuedConnection);
    if (m_options.startReport)
        QMetaObject::invokeMethod(
            this, [this] { openStartReport(); }, Qt::QueuedConnection);
}

void MainWindow::openStartReport()
{
    // This check covers a second call, such as one through the other of the two signals connected
    // below.
    if (!m_options.startReport)
        return;
    // Both signals are connected single-shot; whichever fires first runs this again, and the later
    // one finds the report already cleared.
    if (m_controller->scanning()) {
        // A handed-off list came first; its results meet the unsaved-changes question.
        for (const auto signal : {&CrawlController::scanFinished, &CrawlController::scanAborted})
            connect(m_controller.get(), signal, this, &MainWindow::openStartReport,
                    static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    // The report is copied and cleared before opening, so a failure is not retried and a re-entry
    // does nothing.
    const std::string report = *m_options.startReport;
    m_options.startReport.reset();
    guarded([this, &report] { m_commands->openReportFile(report); });
}

bool MainWindow::mayClose()
{
    CrawlData& crawl = m_controller->data();
    // Any button text other than "Start" means a scan is running.
    if (m_crawler->startButton()->text() != QStringLiteral("Start")) {
        if (!askYesNo("Abort current scan and close application?"))
            return false;
        // The controller is told about the close before the scan is aborted.
        crawl.closing = true;
        m_controller->startOrAbortScan();
    }
    if (!m_controller->confirmDiscardUnsaved()) {
        // The window stays open; a later abort must show its message again.
        crawl.closing = false;
        return false;
    }
    return true;
}

void MainWindow::saveSettingsAndExit()
{
    // A settings file that cannot be written is reported, and the program still ends.
    guarded([this] { saveSettings(); });
    // The process ends here without returning to the event loop.
    m_options.terminate(0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    bool allowed = false;
    // If mayClose throws, the error is shown, allowed stays false and the window stays open.
    guarded([&] { allowed = mayClose(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    event->accept();
    saveSettingsAndExit();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (press || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only F9 on a widget of this window counts; auto-repeated presses are ignored.
        if (key->key() == Qt::Key_F9 && !key->isAutoRepeat() && widget && widget->window() == this) {
            // Ctrl+Alt+F9 (Shift does not matter) toggles the diagnostics when F9 comes up. An X
            // server takes Ctrl+Alt+F9 for itself (it switches to virtual terminal 9), so
            // Ctrl+Shift+F9 does too. Hands that let go of the modifiers before F9 count as well.
            const Qt::KeyboardModifiers mods = key->modifiers();
            // Ctrl+Shift or Ctrl+Alt makes a chord; Alt or Shift alone does not.
            const bool chord = (mods & Qt::ControlModifier) && (mods & (Qt::AltModifier | Qt::ShiftModifier));
            if (press) {
                m_diagnosticsChordDown = chord;
                // The press only records the chord; the event still goes on to the widget.
                return QMainWindow::eventFilter(watched, event);
            }
            // Pressing F9 with Ctrl+Alt, letting go of the modifiers and then releasing F9 still
            // toggles, because the press remembered the chord.
            const bool toggle = chord || m_diagnosticsChordDown;
            m_diagnosticsChordDown = false;
            if (toggle) {
                guarded([this] { toggleDiagnostics(); });
                // The release that toggles is consumed.
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
