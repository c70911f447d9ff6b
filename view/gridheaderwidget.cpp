/*
 * Highlights the header section under the mouse by tracking the pointer, storing the hot section,
 * and tinting that section's palette when its style option is built.
 */
#include "view/gridheaderwidget.h"

#include <QMouseEvent>
#include <QStyleOptionHeader>

GridHeaderWidget::GridHeaderWidget(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // Without tracking, move events come only while a button is held, so hovering alone would
    // light nothing.
    setMouseTracking(true);
}

void GridHeaderWidget::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (logicalIndex != m_hotSection)
        return;
    // Not every style draws State_MouseOver on a header; a tinted face shows it in all of them.
    option->state |= QStyle::State_MouseOver;
    option->palette.setColor(QPalette::Button, kHotFace);
    option->palette.setColor(QPalette::Window, kHotFace);
}

void GridHeaderWidget::mouseMoveEvent(QMouseEvent* event)
{
    setHotSection(logicalIndexAt(event->position().toPoint()));
    QHeaderView::mouseMoveEvent(event);
}

bool GridHeaderWidget::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        setHotSection(-1);
    return QHeaderView::viewportEvent(event);
}

void GridHeaderWidget::setHotSection(int section)
{
    if (section == m_hotSection)
        return;
    const int previous = m_hotSection;
    m_hotSection = section;
    // Both the section left and the section entered are repainted; -1 means none and is skipped.
    for (const int changed : {previous, section})
        if (changed >= 0)
            updateSection(changed);
}
