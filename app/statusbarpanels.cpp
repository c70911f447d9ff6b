#include "app/statusbarpanels.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

StatusBarPanels::StatusBarPanels(QStatusBar* bar)
    : QObject(bar)
{
    static const char* const kFirstTexts[kPanelCount] = {"URLs:", "Finished:", "Status:", ""};
    for (int i = 0; i < kPanelCount; ++i) {
        m_labels[i] = new QLabel(QString::fromLatin1(kFirstTexts[i]), bar);
        m_labels[i]->setFrameShape(QFrame::Panel);
        m_labels[i]->setFrameShadow(QFrame::Sunken);
    }
    for (int i = 0; i < 3; ++i) {
        m_labels[i]->setFixedWidth(kDesignedWidths[i]);
        bar->addWidget(m_labels[i]);
    }
    m_progress = new QProgressBar(bar);
    m_progress->setRange(0, kProgressRange);
    m_progress->setFixedWidth(kDesignedWidths[2] * 3 / 4);
    m_progress->setFormat(QStringLiteral("%p%"));
    m_progress->hide();
    bar->addWidget(m_progress);
    // The summary can be longer than any screen is wide: it is cut at the window's edge
    // rather than widening the window, and the whole text is its tooltip.
    m_labels[3]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_labels[3]->setMinimumWidth(40);
    bar->addWidget(m_labels[3], 1);

    m_coalesceTimer = new QTimer(this);
    m_coalesceTimer->setSingleShot(true);
    m_coalesceTimer->setInterval(100);
    connect(m_coalesceTimer, &QTimer::timeout, this, [this] { flush(); });
}

QLabel* StatusBarPanels::label(int panel) const
{
    flush();
    return m_labels[panel];
}

void StatusBarPanels::setText(int panel, const QString& text, bool coalesce)
{
    if (panel < 0 || panel >= kPanelCount)
        return;
    m_pending[panel] = text;
    if (coalesce) {
        if (!m_coalesceTimer->isActive())
            m_coalesceTimer->start();
        return;
    }
    flush();
}

void StatusBarPanels::flush() const
{
    for (int i = 0; i < kPanelCount; ++i) {
        if (m_pending[i]) {
            show(i, *m_pending[i]);
            m_pending[i].reset();
        }
    }
    showProgress();
}

void StatusBarPanels::show(int panel, const QString& text) const
{
    QLabel* label = m_labels[panel];
    if (label->text() == text)
        return;
    label->setText(text);
    if (panel == 3) {
        label->setToolTip(text);
        return;
    }
    // The designed width, or more when the text needs it (counts in the millions, 144 DPI).
    // A label's size hint is never below its minimum width, which is lifted to measure it.
    label->setMinimumWidth(0);
    label->setFixedWidth(std::max(kDesignedWidths[panel], label->sizeHint().width()));
}

void StatusBarPanels::showProgress() const
{
    const std::optional<ScanProgress> progress = m_progressSource ? m_progressSource() : std::nullopt;
    if (!progress) {
        m_progress->hide();
        return;
    }
    const int64_t total = std::max<int64_t>(progress->total, 1);
    const int64_t finished = std::clamp<int64_t>(progress->finished, 0, total);
    m_progress->setValue(static_cast<int>(finished * kProgressRange / total));
    m_progress->setToolTip(QString::number(finished) + QStringLiteral(" / ") + QString::number(total));
    m_progress->show();
}
