/*
 * Carries out formatting commands on a QTextEdit that accepts rich text, and builds the menu that
 * sends them. responderFor() wraps such a view in a responder, which matches the action's name,
 * refuses edits where takesEdits() says no, and hands the rest to the functions below. Those merge
 * a small format when setting properties is enough, and go run by run through changeCharFormats()
 * when properties must be removed or depend on each run. The two pasteboards and the list of
 * underline properties are function statics, shared by all views.
 */
#include "TextFormatting.h"

#include "LinkPanel.h"
#include "MenuItem.h"
#include "ModalPresenter.h"
#include "TextRuler.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <optional>

using namespace TextFormatting;

namespace {

// Empty until the first copyFont(), which is what pasteFont() and the menu validation test for.
std::optional<QTextCharFormat> &fontPasteboard()
{
    static std::optional<QTextCharFormat> format;
    return format;
}

std::optional<QTextBlockFormat> &rulerPasteboard()
{
    static std::optional<QTextBlockFormat> format;
    return format;
}

QList<int> &underlineProperties()
{
    static QList<int> properties;
    return properties;
}

// Every character format of the selection (the typing format when nothing is selected).
QList<QTextCharFormat> selectedFormats(const QTextEdit *view)
{
    const QTextCursor cursor = view->textCursor();
    if (!cursor.hasSelection())
        return {view->currentCharFormat()};
    QList<QTextCharFormat> formats;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    for (QTextBlock block = view->document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Both ends are half-open, so a fragment that only touches the selection is left out:
            // with 5 to 8 selected, a fragment from 0 to 5 fails because 5 > 5 is false.
            if (fragment.position() + fragment.length() > start && fragment.position() < end)
                formats.append(fragment.charFormat());
        }
    }
    // A selection over empty paragraphs holds no fragments. The cursor's own format stands in, so
    // the list has at least one element, which copyFont() relies on when it calls first().
    if (formats.isEmpty())
        formats.append(cursor.charFormat());
    return formats;
}

// True for an empty list as well; selectedFormats() does not return one.
bool allHave(const QList<QTextCharFormat> &formats, const std::function<bool(const QTextCharFormat &)> &has)
{
    for (const QTextCharFormat &f : formats) {
        if (!has(f))
            return false;
    }
    return true;
}

// Changes each character format of the selection (or the typing format) on its own,
// for what a merge cannot do (remove properties, sizes relative to each run's own).
void changeEachFormat(QTextEdit *view, const std::function<void(QTextCharFormat &)> &change)
{
    const QTextCursor cursor = view->textCursor();
    if (!cursor.hasSelection()) {
        QTextCharFormat f = view->currentCharFormat();
        change(f);
        view->setCurrentCharFormat(f);
        return;
    }
    // The cursor here is a copy, so the view's own selection stays as it was while the runs are
    // changed.
    changeCharFormats(view, cursor.selectionStart(), cursor.selectionEnd(), change);
}

class FormattingResponder : public Responder {
public:
    explicit FormattingResponder(QTextEdit *view) : m_view(view) {}

    bool respondsToAction(const QString &action) const override
    {
        static const QStringList actions = {
            QStringLiteral("orderFrontFontPanel:"), QStringLiteral("orderFrontColorPanel:"),
            QStringLiteral("addFontTrait:"),        QStringLiteral("underline:"),
            QStringLiteral("modifyFont:"),          QStringLiteral("alignLeft:"),
            QStringLiteral("alignCenter:"),         QStringLiteral("alignJustified:"),
            QStringLiteral("alignRight:"),          QStringLiteral("copyFont:"),
            QStringLiteral("pasteFont:"),           QStringLiteral("copyRuler:"),
            QStringLiteral("pasteRuler:"),          QStringLiteral("toggleRuler:"),
            QStringLiteral("orderFrontLinkPanel:")};
        // The QPointer turns null when the view is destroyed, and from then on the responder
        // answers to nothing.
        return m_view && actions.contains(action);
    }

    bool performAction(const QString &action, QObject *sender) override
    {
        if (!respondsToAction(action))
            return false;
        QTextEdit *view = m_view;
        // Copying and showing the ruler leave the text alone, so these three come before the
        // takesEdits() test and work in a read-only view too.
        if (action == QLatin1String("copyFont:")) {
            copyFont(view);
            return true;
        }
        if (action == QLatin1String("copyRuler:")) {
            copyRuler(view);
            return true;
        }
        if (action == QLatin1String("toggleRuler:")) {
            TextRuler::toggle(view);
            return true;
        }
        // A refused edit beeps and still returns true: the action was dealt with here, though
        // nothing changed.
        if (!takesEdits(view)) {
            Workspace::beep();
            return true;
        }
        const auto *item = qobject_cast<const MenuItem *>(sender);
        // The tag comes from the menu item, or from a "tag" property on any other sender, or is 0.
        // As 0 is neither a trait nor a size action, addFontTrait: and modifyFont: then change
        // nothing.
        const int tag = item ? item->tag() : (sender ? sender->property("tag").toInt() : 0);
        // Left and right carry AlignAbsolute because Qt otherwise swaps the two in right-to-left
        // paragraphs.
        if (action == QLatin1String("addFontTrait:")) toggleTrait(view, tag);
        else if (action == QLatin1String("underline:")) toggleUnderline(view);
        else if (action == QLatin1String("modifyFont:")) changeSize(view, tag);
        else if (action == QLatin1String("alignLeft:")) setAlignment(view, Qt::AlignLeft | Qt::AlignAbsolute);
        else if (action == QLatin1String("alignCenter:")) setAlignment(view, Qt::AlignHCenter);
        else if (action == QLatin1String("alignJustified:")) setAlignment(view, Qt::AlignJustify);
        else if (action == QLatin1String("alignRight:")) setAlignment(view, Qt::AlignRight | Qt::AlignAbsolute);
        else if (action == QLatin1String("pasteFont:")) pasteFont(view);
        else if (action == QLatin1String("pasteRuler:")) pasteRuler(view);
        else if (action == QLatin1String("orderFrontFontPanel:")) orderFrontFontPanel(view);
        else if (action == QLatin1String("orderFrontColorPanel:")) orderFrontColorPanel(view);
        else if (action == QLatin1String("orderFrontLinkPanel:")) LinkPanel::orderFront(view);
        return true;
    }

    bool validateUserInterfaceItem(ValidatedItem &item) override
    {
        const QString action = item.action();
        if (action == QLatin1String("copyFont:") || action == QLatin1String("copyRuler:") ||
            action == QLatin1String("toggleRuler:")) {
            // The title is brought up to date during validation, since the ruler can be shown or
            // hidden by other means than this item.
            if (action == QLatin1String("toggleRuler:") && item.isMenuItem())
                item.setTitle(TextRuler::isShown(m_view) ? QStringLiteral("Hide Ruler") : QStringLiteral("Show Ruler"));
            return true;
        }
        // Pasting needs something copied before, besides a view that takes edits.
        if (action == QLatin1String("pasteFont:"))
            return takesEdits(m_view) && fontPasteboard().has_value();
        if (action == QLatin1String("pasteRuler:"))
            return takesEdits(m_view) && rulerPasteboard().has_value();
        return takesEdits(m_view);
    }

private:
    static void orderFrontFontPanel(QTextEdit *view)
    {
        const QPointer<QTextEdit> target(view);
        const QFont initial = view->currentCharFormat().font();
        // The answer arrives through a callback, when the view may be gone or have become
        // read-only. Hence the QPointer and the second takesEdits() test; an empty optional
        // changes nothing.
        FontPanel::begin(initial, QStringLiteral("Fonts"), view->window(), [target](std::optional<QFont> font) {
            if (font && target && takesEdits(target))
                applyFont(target, *font);
        });
    }
    static void orderFrontColorPanel(QTextEdit *view)
    {
        const QPointer<QTextEdit> target(view);
        const QBrush brush = view->currentCharFormat().foreground();
        // NoBrush means the text has no colour of its own, so the panel starts from black instead
        // of the brush's meaningless colour.
        const QColor initial = brush.style() == Qt::NoBrush ? QColor(Qt::black) : brush.color();
        ColorPanel::begin(initial, QStringLiteral("Colors"), view->window(), [target](std::optional<QColor> color) {
            if (color && target && takesEdits(target))
                applyTextColor(target, *color);
        });
    }

    QPointer<QTextEdit> m_view;
};

}  // namespace

namespace TextFormatting {

// The caller owns the responder, which holds the view only weakly. A QTextEdit limited to plain
// text gets none.
std::unique_ptr<Responder> responderFor(QWidget *widget)
{
    auto *view = qobject_cast<QTextEdit *>(widget);
    if (!view || !view->acceptRichText())
        return nullptr;
    return std::make_unique<FormattingResponder>(view);
}

MenuItemSpec formatMenu()
{
    using S = MenuItemSpec;
    // Used for Copy Style and Paste Style, whose plain Command-C and Command-V would clash with
    // ordinary copy and paste.
    const unsigned commandOption = CommandKeyMask | AlternateKeyMask;
    MenuItemSpec font = S::menu(
        QStringLiteral("Font"),
        {S::item(QStringLiteral("Show Fonts"), QStringLiteral("orderFrontFontPanel:"), QStringLiteral("t")),
         S::item(QStringLiteral("Bold"), QStringLiteral("addFontTrait:"), QStringLiteral("b"), 0, BoldTrait),
         S::item(QStringLiteral("Italic"), QStringLiteral("addFontTrait:"), QStringLiteral("i"), 0, ItalicTrait),
         S::item(QStringLiteral("Underline"), QStringLiteral("underline:"), QStringLiteral("u")),
         S::separator(),
         // Command-Equal and Command-Hyphen add and delete records here.
         S::item(QStringLiteral("Bigger"), QStringLiteral("modifyFont:"), QString(), 0, SizeUpFontAction),
         S::item(QStringLiteral("Smaller"), QStringLiteral("modifyFont:"), QString(), 0, SizeDownFontAction),
         S::separator(),
         S::item(QStringLiteral("Show Colors"), QStringLiteral("orderFrontColorPanel:"), QStringLiteral("C")),
         S::separator(),
         S::item(QStringLiteral("Copy Style"), QStringLiteral("copyFont:"), QStringLiteral("c"), commandOption),
         S::item(QStringLiteral("Paste Style"), QStringLiteral("pasteFont:"), QStringLiteral("v"), commandOption)});
    font.objectName = QStringLiteral("FontMenu");
    MenuItemSpec text = S::menu(
        QStringLiteral("Text"),
        {S::item(QStringLiteral("Align Left"), QStringLiteral("alignLeft:"), QStringLiteral("{")),
         S::item(QStringLiteral("Center"), QStringLiteral("alignCenter:"), QStringLiteral("|")),
         S::item(QStringLiteral("Justify"), QStringLiteral("alignJustified:")),
         S::item(QStringLiteral("Align Right"), QStringLiteral("alignRight:"), QStringLiteral("}")),
         S::separator(),
         S::item(QStringLiteral("Show Ruler"), QStringLiteral("toggleRuler:")),
         S::item(QStringLiteral("Copy Ruler"), QStringLiteral("copyRuler:")),
         S::item(QStringLiteral("Paste Ruler"), QStringLiteral("pasteRuler:"))});
    text.objectName = QStringLiteral("TextMenu");
    MenuItemSpec format = S::menu(QStringLiteral("F&ormat"), {font, text});
    format.objectName = QStringLiteral("FormatMenu");
    return format;
}

bool takesEdits(const QTextEdit *view)
{
    if (!view || view->isReadOnly())
        return false;
    // An unset property gives an invalid QVariant, which counts as allowed; only a property that
    // is set and converts to false forbids edits.
    const QVariant allowed = view->property("editingAllowed");
    return !allowed.isValid() || allowed.toBool();
}

// The trait goes off only when all of the selection has it. With one bold and one normal run the
// first call makes both bold, and the second makes both normal.
void toggleTrait(QTextEdit *view, int trait)
{
    const QList<QTextCharFormat> formats = selectedFormats(view);
    QTextCharFormat change;
    if (trait == BoldTrait) {
        // DemiBold and heavier count as bold, so a semibold run is set to Normal rather than first
        // raised to Bold.
        const bool bold = allHave(formats, [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::DemiBold; });
        change.setFontWeight(bold ? QFont::Normal : QFont::Bold);
    } else if (trait == ItalicTrait) {
        change.setFontItalic(!allHave(formats, [](const QTextCharFormat &f) { return f.fontItalic(); }));
    } else {
        return;
    }
    // A merge touches only the one property set in change, so runs of different fonts and colours
    // keep them. Without a selection it goes to the typing format.
    view->mergeCurrentCharFormat(change);
}

void toggleUnderline(QTextEdit *view)
{
    // Settled over the whole selection before any run changes; deciding run by run would invert a
    // mixed selection instead of making it uniform.
    const bool underlined = allHave(selectedFormats(view), [](const QTextCharFormat &f) {
        return f.fontUnderline() || f.underlineStyle() != QTextCharFormat::NoUnderline;
    });
    changeEachFormat(view, [underlined](QTextCharFormat &f) {
        // The kinds registered through setUnderlineProperties() go first in both directions, so a
        // run that had a special kind ends with a plain single underline or with none.
        for (int property : std::as_const(underlineProperties()))
            f.clearProperty(property);
        // Qt keeps an underline in two properties. Clearing both leaves the format without an
        // opinion, rather than with an explicit "no underline".
        f.clearProperty(QTextFormat::TextUnderlineStyle);
        f.clearProperty(QTextFormat::FontUnderline);
        if (!underlined)
            f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    });
}

void changeSize(QTextEdit *view, int action)
{
    if (action != SizeUpFontAction && action != SizeDownFontAction)
        return;
    const qreal step = action == SizeUpFontAction ? 1.0 : -1.0;
    // This is -1 when the default font is sized in pixels, a case caught below by the test for
    // size <= 0.
    const qreal fallback = view->document()->defaultFont().pointSizeF();
    // Each run steps from its own size: runs of 10 and 14 points become 11 and 15.
    changeEachFormat(view, [step, fallback](QTextCharFormat &f) {
        qreal size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : fallback;
        if (size <= 0)
            size = 12.0;
        // Never below one point: 1.5 stepped down gives 0.5, which is raised to 1.0.
        f.setFontPointSize(qMax<qreal>(1.0, size + step));
    });
}

void setAlignment(QTextEdit *view, Qt::Alignment alignment)
{
    QTextCursor cursor = view->textCursor();
    QTextBlockFormat format;
    format.setAlignment(alignment);
    // Works on each paragraph the selection touches, or on the caret's paragraph. The merge leaves
    // margins and indents as they are.
    cursor.mergeBlockFormat(format);
}

void applyFont(QTextEdit *view, const QFont &font)
{
    QTextCharFormat change;
    change.setFontFamilies(QStringList{font.family()});
    // A font sized in pixels reports -1 points; the text then keeps the size it has.
    if (font.pointSizeF() > 0)
        change.setFontPointSize(font.pointSizeF());
    change.setFontWeight(font.weight());
    change.setFontItalic(font.italic());
    view->mergeCurrentCharFormat(change);
}

void applyTextColor(QTextEdit *view, const QColor &color)
{
    QTextCharFormat change;
    change.setForeground(color);
    view->mergeCurrentCharFormat(change);
}

void copyFont(const QTextEdit *view)
{
    const QTextCursor cursor = view->textCursor();
    // Of a selection with several formats, the first run's is taken.
    QTextCharFormat f = cursor.hasSelection() ? selectedFormats(view).first() : view->currentCharFormat();
    // A style, not a link or a picture.
    f.setAnchor(false);
    f.clearProperty(QTextFormat::AnchorHref);
    f.clearProperty(QTextFormat::AnchorName);
    f.setObjectType(QTextFormat::NoObject);
    fontPasteboard() = f;
}

bool pasteFont(QTextEdit *view)
{
    if (!fontPasteboard() || !takesEdits(view))
        return false;
    const QTextCursor cursor = view->textCursor();
    if (!cursor.hasSelection()) {
        // Replaces the typing format outright, so properties missing from the copied style are
        // dropped, unlike in a merge.
        view->setCurrentCharFormat(*fontPasteboard());
        return true;
    }
    setCharStyle(view, cursor.selectionStart(), cursor.selectionEnd(), *fontPasteboard());
    return true;
}

void setCharStyle(QTextEdit *view, int from, int to, const QTextCharFormat &style)
{
    changeCharFormats(view, from, to, [&style](QTextCharFormat &f) {
        // Pictures keep their format; links keep their address.
        if (f.objectType() != QTextFormat::NoObject)
            return;
        // Both must be read before the next assignment, which overwrites the whole format along
        // with its link.
        const bool anchor = f.isAnchor();
        const QString href = f.anchorHref();
        f = style;
        if (anchor) {
            f.setAnchor(true);
            f.setAnchorHref(href);
        }
    });
}

void copyRuler(const QTextEdit *view)
{
    // Takes the paragraph format whole, not just the alignment and indents the ruler shows; a
    // selection gives that of the paragraph at its cursor's position.
    rulerPasteboard() = view->textCursor().blockFormat();
}

bool pasteRuler(QTextEdit *view)
{
    if (!rulerPasteboard() || !takesEdits(view))
        return false;
    QTextCursor cursor = view->textCursor();
    // Sets rather than merges, so paragraph properties missing from the copied format are removed.
    cursor.setBlockFormat(*rulerPasteboard());
    return true;
}

void changeCharFormats(QTextEdit *view, int from, int to, const std::function<void(QTextCharFormat &)> &change)
{
    QTextDocument *doc = view->document();
    // characterCount() includes the final paragraph separator, so the last valid position is one
    // less: "abc" counts 4 and allows 0 to 3. Bounding to by from also turns a reversed range into
    // an empty one.
    from = qBound(0, from, doc->characterCount() - 1);
    to = qBound(from, to, doc->characterCount() - 1);
    // The runs are gathered before anything changes, because setting a format splits and joins
    // fragments under the iterator. Their positions stay right afterwards, as a format does not
    // alter the length of the text.
    QList<std::pair<std::pair<int, int>, QTextCharFormat>> runs;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the range: for 3 to 10 over fragments 0 to 5 and 5 to 12, the
            // runs are 3 to 5 and 5 to 10.
            const int start = qMax(from, fragment.position());
            const int end = qMin(to, fragment.position() + fragment.length());
            if (start < end)
                runs.append({{start, end}, fragment.charFormat()});
        }
    }
    QTextCursor edit = view->textCursor();
    // Groups the changes of all runs into a single undo step; the matching endEditBlock() must be
    // reached.
    edit.beginEditBlock();
    for (auto &[range, format] : runs) {
        change(format);
        QTextCursor run(doc);
        run.setPosition(range.first);
        run.setPosition(range.second, QTextCursor::KeepAnchor);
        // setCharFormat() replaces the format, so properties that change() cleared really go;
        // mergeCharFormat() would leave them in place.
        run.setCharFormat(format);
    }
    edit.endEditBlock();
}

void setUnderlineProperties(const QList<int> &properties)
{
    // Replaces the earlier list instead of adding to it, for all views at once.
    underlineProperties() = properties;
}

}  // namespace TextFormatting
