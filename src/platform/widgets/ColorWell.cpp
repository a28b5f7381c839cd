/*
 * Paints its colour over an ordinary tool button and, on a click, lends that colour to the panel,
 * whose answer comes back through a callback.
 */
#include "ColorWell.h"

#include "ModalPresenter.h"

#include <QPainter>
#include <QPointer>
#include <QStyleOptionToolButton>
#include <QStylePainter>

ColorWell::ColorWell(QWidget *parent) : QToolButton(parent)
{
    setMinimumSize(52, 24);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, &ColorWell::openPanel);
}

void ColorWell::setColor(const QColor &color)
{
    if (!color.isValid() || color == m_color)
        return;
    m_color = color;
    update();
}

void ColorWell::openPanel()
{
    // The well may be deleted while the panel is open. An empty answer changes nothing.
    QPointer<ColorWell> self(this);
    ColorPanel::begin(m_color, m_panelTitle, window(), [self](std::optional<QColor> chosen) {
        if (!self || !chosen || !chosen->isValid())
            return;
        self->setColor(*chosen);
        Q_EMIT self->colorChosen(self->m_color);
    });
}

void ColorWell::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // At the minimum size of 52 by 24 the swatch is 40 by 14.
    const QRect swatch = rect().adjusted(6, 5, -6, -5);
    painter.fillRect(swatch, m_color);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // drawRect() outlines one pixel beyond the rectangle's size, hence the -1.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
