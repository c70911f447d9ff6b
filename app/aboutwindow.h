// The About window: program icon, name and version, and a link to the project's web page when
// one is configured.
#pragma once

#include <QDialog>

#include <string>

class QLabel;

class AboutWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutWindow)
public:
    // An empty address shows neither the link nor the line that introduces it.
    AboutWindow(const std::string& productPageUrl, QWidget* parent);

    QLabel* linkLabel() const { return m_link; } // null without an address

protected:
    // Any key closes the window.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLinkColour(const QColor& colour);

    QString m_productPageUrl;
    QLabel* m_link = nullptr;
};
