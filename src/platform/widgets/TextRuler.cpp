/*
 * Shows the caret's paragraph format in four alignment buttons and two indent boxes, and writes
 * the user's choices back to the text. showParagraphStyle() runs on each caret move and document
 * change and fills the controls; alignmentChosen() and indentsChanged() go the other way.
 * m_showing separates the two directions, so that filling a box is not taken for an edit. toggle()
 * makes the ruler and inserts it in the parent's layout, and a property on the view leads back to
 * it.
 */
#include "TextRuler.h"

#include "ModalPresenter.h"
#include "TextFormatting.h"

#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Qt lays text out in pixels at 96 dpi; the ruler speaks in points.
constexpr qreal kUnitsPerPoint = 96.0 / 72.0;

// The view's dynamic property that holds its ruler, written by the constructor and read by
// rulerOf().
const char *const kRulerProperty = "norvaneTextRuler";

// Drops AlignAbsolute and the vertical flags, so that AlignLeft | AlignAbsolute in a paragraph
// compares equal to the Left button's plain AlignLeft.
Qt::Alignment horizontal(Qt::Alignment a)
{
    return a & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
}

}  // namespace

TextRuler::TextRuler(QTextEdit *view, QWidget *parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("textRuler"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    const QList<std::pair<Qt::Alignment, QString>> kinds = {{Qt::AlignLeft, QStringLiteral("Left")},
                                                           {Qt::AlignHCenter, QStringLiteral("Center")},
                                                           {Qt::AlignJustify, QStringLiteral("Justify")},
                                                           {Qt::AlignRight, QStringLiteral("Right")}};
    for (const auto &[alignment, title] : kinds) {
        auto *button = new QToolButton(this);
        button->setText(title);
        button->setToolTip(QStringLiteral("Align %1").arg(title.toLower()));
        button->setCheckable(true);
        button->setAutoRaise(true);
        // The view keeps the focus (and its selection) while a button is clicked.
        button->setFocusPolicy(Qt::NoFocus);
        // Captured by value, since the loop's references end with the constructor while the button
        // lives on.
        const Qt::Alignment a = alignment;
        connect(button, &QToolButton::clicked, this, [this, a] { alignmentChosen(a); });
        layout->addWidget(button);
        m_alignments.append({alignment, button});
    }
    layout->addSpacing(12);
    const auto indentBox = [this, layout](const QString &label, const QString &name) {
        layout->addWidget(new QLabel(label, this));
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(name);
        box->setRange(-720.0, 720.0);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" pt"));
        // Connected after the range is set, so that building the box sends nothing to the text.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { indentsChanged(); });
        layout->addWidget(box);
        return box;
    };
    m_leftIndent = indentBox(QStringLiteral("Indent"), QStringLiteral("leftIndent"));
    m_firstLineIndent = indentBox(QStringLiteral("First line"), QStringLiteral("firstLineIndent"));
    layout->addStretch(1);
    if (view) {
        view->setProperty(kRulerProperty, QVariant::fromValue<QObject *>(this));
        connect(view, &QTextEdit::cursorPositionChanged, this, &TextRuler::showParagraphStyle);
        connect(view->document(), &QTextDocument::contentsChanged, this, &TextRuler::showParagraphStyle);
    }
    showParagraphStyle();
}

TextRuler *TextRuler::rulerOf(const QTextEdit *view)
{
    return view ? qobject_cast<TextRuler *>(view->property(kRulerProperty).value<QObject *>()) : nullptr;
}

bool TextRuler::isShown(const QTextEdit *view)
{
    const TextRuler *ruler = rulerOf(view);
    // isHidden() tells whether the ruler itself was hidden; isVisible() would also be false while
    // its window is not on screen.
    return ruler && !ruler->isHidden();
}

bool TextRuler::toggle(QTextEdit *view)
{
    if (!view)
        return false;
    if (TextRuler *ruler = rulerOf(view)) {
        ruler->setVisible(ruler->isHidden());
        return true;
    }
    QWidget *parent = view->parentWidget();
    auto *box = parent ? qobject_cast<QBoxLayout *>(parent->layout()) : nullptr;
    // Only a view that sits directly in its parent's box layout has an index; one nested deeper
    // gives -1 and gets no ruler.
    const int at = box ? box->indexOf(view) : -1;
    if (at < 0)
        return false;
    auto *ruler = new TextRuler(view, parent);
    // Inserting at the view's own index pushes the view one place down, behind the ruler.
    box->insertWidget(at, ruler);
    ruler->show();
    return true;
}

QToolButton *TextRuler::alignmentButton(Qt::Alignment alignment) const
{
    for (const auto &[a, button] : m_alignments) {
        if (a == horizontal(alignment))
            return button;
    }
    return nullptr;
}

void TextRuler::showParagraphStyle()
{
    if (!m_view)
        return;
    // Without this, each setValue() below would call indentsChanged() and write values rounded to
    // one decimal back into the text as an edit.
    m_showing = true;
    const QTextBlockFormat format = m_view->textCursor().blockFormat();
    Qt::Alignment shown = horizontal(format.alignment());
    // A paragraph with no alignment of its own is shown as left.
    if (!format.hasProperty(QTextFormat::BlockAlignment) || shown == Qt::Alignment())
        shown = Qt::AlignLeft;
    for (const auto &[a, button] : std::as_const(m_alignments))
        button->setChecked(a == shown);
    // From pixels to points: a margin of 40 divided by 96/72 shows as 30.0 pt.
    m_leftIndent->setValue(format.leftMargin() / kUnitsPerPoint);
    m_firstLineIndent->setValue(format.textIndent() / kUnitsPerPoint);
    const bool editable = TextFormatting::takesEdits(m_view);
    for (const auto &[a, button] : std::as_const(m_alignments))
        button->setEnabled(editable);
    m_leftIndent->setEnabled(editable);
    m_firstLineIndent->setEnabled(editable);
    m_showing = false;
}

void TextRuler::alignmentChosen(Qt::Alignment alignment)
{
    if (!m_view || !TextFormatting::takesEdits(m_view)) {
        Workspace::beep();
        // The click has already flipped the checkable button, so the buttons are set again from
        // the text.
        showParagraphStyle();
        return;
    }
    const bool absolute = alignment == Qt::AlignLeft || alignment == Qt::AlignRight;
    TextFormatting::setAlignment(m_view, absolute ? alignment | Qt::AlignAbsolute : alignment);
    // Needed even when nothing changed: clicking the button already checked unchecks it, and this
    // checks it again.
    showParagraphStyle();
}

void TextRuler::indentsChanged()
{
    if (m_showing || !m_view)
        return;
    if (!TextFormatting::takesEdits(m_view)) {
        showParagraphStyle();
        return;
    }
    QTextBlockFormat change;
    // Both indents are written whichever box changed, so all selected paragraphs take both values
    // shown. 36 pt is stored as 48 pixels.
    change.setLeftMargin(m_leftIndent->value() * kUnitsPerPoint);
    change.setTextIndent(m_firstLineIndent->value() * kUnitsPerPoint);
    QTextCursor cursor = m_view->textCursor();
    cursor.mergeBlockFormat(change);
}
