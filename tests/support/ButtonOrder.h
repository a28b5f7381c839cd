#pragma once

// Dialog buttons as a person reads them, left to right, and a desktop's button
// order made the application's for the length of a test.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QProxyStyle>
#include <QStringList>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>

namespace buttonorder {

// The titles of the window's shown buttons (push buttons of its button rows),
// left to right, joined by " | ".
inline QString leftToRight(QWidget *window)
{
    QList<QAbstractButton *> buttons;
    const auto boxes = window->findChildren<QDialogButtonBox *>();
    for (const QDialogButtonBox *box : boxes)
        for (QAbstractButton *b : box->buttons())
            if (b->isVisibleTo(window))
                buttons.append(b);
    std::sort(buttons.begin(), buttons.end(), [window](QAbstractButton *a, QAbstractButton *b) {
        return a->mapTo(window, QPoint(0, 0)).x() < b->mapTo(window, QPoint(0, 0)).x();
    });
    QStringList titles;
    for (const QAbstractButton *b : std::as_const(buttons))
        titles << b->text();
    return titles.join(QStringLiteral(" | "));
}

// While it lives, button rows made from now on lay out in that desktop's order.
class DesktopOrder {
public:
    explicit DesktopOrder(QDialogButtonBox::ButtonLayout layout) : m_styleName(QApplication::style()->name())
    {
        QApplication::setStyle(new Style(m_styleName, layout));
    }
    ~DesktopOrder() { QApplication::setStyle(m_styleName); }
    DesktopOrder(const DesktopOrder &) = delete;
    DesktopOrder &operator=(const DesktopOrder &) = delete;

private:
    class Style : public QProxyStyle {
    public:
        Style(const QString &base, QDialogButtonBox::ButtonLayout layout)
            : QProxyStyle(QStyleFactory::create(base)), m_layout(layout)
        {
        }
        int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                      QStyleHintReturn *returnData) const override
        {
            if (hint == SH_DialogButtonLayout)
                return m_layout;
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }

    private:
        QDialogButtonBox::ButtonLayout m_layout;
    };

    QString m_styleName;
};

}  // namespace buttonorder
