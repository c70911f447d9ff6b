/*
 * Builds a read-only text view with a "Copy" button floating over its top-right corner, inside a
 * tool window kept above other windows. showHeader widens the received bytes through the system
 * code page and shows them with CR LF reduced to LF. currentGeometry and restore save and bring
 * back the window's placement and visibility, and the button copies the whole text.
 */
#include "view/rawheaderwindow.h"

#include "view/displaytext.h"
#include "view/uifont.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace {

QString wide(const std::string& bytes)
{
    // Widens the bytes with widenSystemCodePage, then wraps the UTF-16 data in a QString of the
    // same length.
    const std::u16string text = widenSystemCodePage(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace

RawHeaderWindow::RawHeaderWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Raw Header"));
    setMinimumSize(200, 200);

    m_headerText = new QPlainTextEdit(this);
    m_headerText->setReadOnly(true);
    m_headerText->setFont(uiFont(9));
    m_headerText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_headerText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_headerText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = m_headerText->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_headerText->setPalette(palette);

    m_copy = new QPushButton(QStringLiteral("Copy"), this);
    m_copy->resize(75, 25);
    // Raised so it stays above the text view, which was created first and is stretched over the
    // whole window.
    m_copy->raise();
    connect(m_copy, &QPushButton::clicked, this, &RawHeaderWindow::copyHeaderText);

    setGeometry(RawHeaderGeometry{}.left, RawHeaderGeometry{}.top, RawHeaderGeometry{}.width,
                RawHeaderGeometry{}.height);
}

void RawHeaderWindow::resizeEvent(QResizeEvent* event)
{
    // The text view fills the window; the button floats over it, 2 px from the top.
    m_headerText->setGeometry(rect());
    m_copy->move(width() - m_copy->width() - 20, 2); // clear of the vertical scroll bar
    QWidget::resizeEvent(event);
}

void RawHeaderWindow::showHeader(const std::string& url, const std::string& receivedHeader)
{
    setWindowTitle(QStringLiteral("Received Header from:  ") + wide(url));
    // Header bytes are 8-bit text; the system code page widens them one byte per character.
    QString text = wide(receivedHeader);
    // Header lines end in CR LF; only the LF is kept for display.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_headerText->setPlainText(text.isEmpty() ? QStringLiteral("No header received") : text);
}

void RawHeaderWindow::clearText()
{
    m_headerText->clear();
}

QString RawHeaderWindow::text() const
{
    return m_headerText->toPlainText();
}

void RawHeaderWindow::toggleShown()
{
    setVisible(!isVisible());
}

RawHeaderGeometry RawHeaderWindow::currentGeometry() const
{
    // Position of the frame, size of the client area: what move() and resize() take back.
    return {x(), y(), width(), height(), isVisible()};
}

void RawHeaderWindow::restore(const RawHeaderGeometry& g)
{
    move(g.left, g.top);
    // Saved sizes below 200 are raised to the window's minimum of 200 by 200.
    resize(std::max(g.width, 200), std::max(g.height, 200));
    // The toggle runs only for a saved shown state, so a window saved as hidden keeps the
    // visibility it had before restore.
    if (g.shown)
        toggleShown();
}

void RawHeaderWindow::copyHeaderText()
{
    // copy() puts the selection on the clipboard; a non-empty full text then replaces it, so the
    // clipboard ends up holding the whole header.
    m_headerText->copy();
    const QString all = m_headerText->toPlainText();
    if (!all.isEmpty())
        QGuiApplication::clipboard()->setText(all);
}
