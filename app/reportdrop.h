// Report files dropped on the main window: a drop of one local *.sitemap file opens it the way
// "Open Report" does, unsaved-changes question included; anything else is refused at once, so
// that the desktop shows the drop will not be taken.
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QMimeData;

class ReportDrop final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportDrop)
public:
    // `mayOpen` says whether a report may replace the project now (not during a scan);
    // `open` opens one, after the drop has been answered.
    ReportDrop(QWidget& window, std::function<bool()> mayOpen, std::function<void(const std::string&)> open);

    // The report a drop carries: exactly one local file whose name ends in ".sitemap".
    static std::optional<std::string> reportIn(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_mayOpen;
    std::function<void(const std::string&)> m_open;
};
