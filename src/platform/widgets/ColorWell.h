#pragma once

// A colour well: a button showing a colour as a swatch. Clicking it opens the
// colour chooser (through the modal layer) at the well's colour; a colour
// chosen there becomes the well's and is announced with colorChosen.

#include <QColor>
#include <QString>
#include <QToolButton>

class ColorWell : public QToolButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // Shows the colour; announces nothing.
    void setColor(const QColor &color);
    // The chooser's title.
    void setPanelTitle(const QString &title) { m_panelTitle = title; }

Q_SIGNALS:
    void colorChosen(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openPanel();

    QColor m_color = Qt::white;
    QString m_panelTitle;
};
