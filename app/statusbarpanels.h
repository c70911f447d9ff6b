// The status bar: four text panels (queue, finished URLs and sitemap pages, status, settings
// summary) and, during a scan, a progress bar beside them.
//
// A scan rewrites the panels for every completed request; while one runs the texts reach the
// labels a few times a second instead, since each change re-lays out the whole bar. Panels
// widen to their texts, so that large counts and large fonts are never cut off.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;

struct ScanProgress {
    int64_t finished = 0;
    int64_t total = 0; // finished, in flight and queued
};

class StatusBarPanels final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusBarPanels)
public:
    static constexpr int kPanelCount = 4;
    // Widths of the first three panels as designed; the fourth takes the rest of the bar.
    static constexpr int kDesignedWidths[3] = {220, 300, 200};
    static constexpr int kProgressRange = 1000;

    explicit StatusBarPanels(QStatusBar* bar);

    // Sets a panel's text now, or with the next coalesced update when `coalesce` is set.
    void setText(int panel, const QString& text, bool coalesce);
    // Shows the texts waiting for the next coalesced update, and the progress.
    void flush() const;
    // What the progress bar shows at each update: nothing hides it.
    void setProgressSource(std::function<std::optional<ScanProgress>()> source)
    {
        m_progressSource = std::move(source);
    }

    QLabel* label(int panel) const;
    QProgressBar* progressBar() const { return m_progress; }

private:
    void show(int panel, const QString& text) const;
    void showProgress() const;

    QLabel* m_labels[kPanelCount] = {};
    QProgressBar* m_progress = nullptr;
    QTimer* m_coalesceTimer = nullptr;
    mutable std::optional<QString> m_pending[kPanelCount];
    std::function<std::optional<ScanProgress>()> m_progressSource;
};
