/*
 * Watches the main window's drag and drop events and turns a drop of one local report file into a
 * queued call of the open callback. reportIn decides what a drop carries. eventFilter answers
 * enter, move and drop with that answer and with mayOpen, which is asked again at every event, so
 * a scan started in the middle of a drag makes the drop refused.
 */
#include "app/reportdrop.h"

#include "app/errorhandler.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

// Parented to the window, the filter lives exactly as long as the window it watches.
ReportDrop::ReportDrop(QWidget& window, std::function<bool()> mayOpen, std::function<void(const std::string&)> open)
    : QObject(&window)
    , m_mayOpen(std::move(mayOpen))
    , m_open(std::move(open))
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

std::optional<std::string> ReportDrop::reportIn(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return std::nullopt;
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile() || !url.fileName().endsWith(QStringLiteral(".sitemap"), Qt::CaseInsensitive))
        return std::nullopt;
    return url.toLocalFile().toLocal8Bit().toStdString();
}

bool ReportDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Enter and move events are QDropEvent subclasses in Qt, so the cast gives access to the
        // mime data and the proposed action.
        auto* drag = static_cast<QDropEvent*>(event);
        if (reportIn(drag->mimeData()) && m_mayOpen())
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Returning true keeps the window's own handlers from seeing drag events.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto report = reportIn(drop->mimeData());
        if (!report || !m_mayOpen()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // The questions and the loading run after the drop has been answered, so that the
        // program the file came from is not kept waiting on a modal question.
        QMetaObject::invokeMethod(
            this, [this, path = *report] { guarded([this, &path] { m_open(path); }); }, Qt::QueuedConnection);
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}
