#pragma once

// The ruler of a rich text view: a strip above the view that shows the
// paragraph style where the caret is (alignment, left indent and first-line
// indent, in points) and sets it on the selected paragraphs. Changes go
// through the view's own cursor, as the user's edits, and only while the view
// takes edits (TextFormatting::takesEdits).
//
// A view gets its ruler the first time it is shown, placed right above the
// view in the layout of the view's parent; a view whose parent lays out
// nothing in a box has no ruler.

#include <QWidget>

#include <QPointer>

class QDoubleSpinBox;
class QTextEdit;
class QToolButton;

class TextRuler : public QWidget {
    Q_OBJECT
public:
    explicit TextRuler(QTextEdit *view, QWidget *parent = nullptr);

    // The view's ruler, or null when it never had one.
    static TextRuler *rulerOf(const QTextEdit *view);
    static bool isShown(const QTextEdit *view);
    // Shows the ruler (making it the first time) or hides it; false when the view can have none.
    static bool toggle(QTextEdit *view);

    QToolButton *alignmentButton(Qt::Alignment alignment) const;
    QDoubleSpinBox *leftIndentBox() const { return m_leftIndent; }
    QDoubleSpinBox *firstLineIndentBox() const { return m_firstLineIndent; }

private:
    void showParagraphStyle();
    void alignmentChosen(Qt::Alignment alignment);
    void indentsChanged();

    QPointer<QTextEdit> m_view;
    QList<QPair<Qt::Alignment, QToolButton *>> m_alignments;
    QDoubleSpinBox *m_leftIndent = nullptr;
    QDoubleSpinBox *m_firstLineIndent = nullptr;
    bool m_showing = false;
};
