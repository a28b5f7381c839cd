// Editing commands of an editor window: copying the address block and the
// record link, the find box's helpers, the date stamp, the paste variants of
// the Freeform Text Area, removing leading blank lines, the highlighter, the
// ruler and the commands that bring the freeform text back to the datafile's
// default font and colours; the menu items of the editing, field-key, focus,
// scale and default-font commands.

#include "EditorEditingCommands.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FieldEditor.h"
#include "FreeformTextView.h"
#include "MenuBuilder.h"
#include "ModalPresenter.h"
#include "NotificationCenter.h"
#include "QKSharedController.h"
#include "QKUserDefaultsColorCategories.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "TextFormatting.h"
#include "TextRuler.h"
#include "UserDefaults.h"
#include "platform/DateStyles.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"
#include "text/TextAttributes.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QString kLockKey = QStringLiteral("MagnifyingGlassDisabled");

// The focused text view of the window that is no find box: the Freeform Text Area
// or the field editor of a cell.
GatedTextEdit *focusedTextView(QWidget *window)
{
    return window ? qobject_cast<GatedTextEdit *>(window->focusWidget()) : nullptr;
}

// Leading line breaks out of a text; whether any went.
bool removeLeadingBreaks(QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && (text.at(n) == QLatin1Char('\n') || text.at(n) == QLatin1Char('\r')))
        ++n;
    text.remove(0, n);
    return n > 0;
}

bool removeLeadingBreaks(text::AttributedString &text)
{
    const QString string = text.string();
    qsizetype n = 0;
    while (n < string.size() && (string.at(n) == QLatin1Char('\n') || string.at(n) == QLatin1Char('\r')))
        ++n;
    if (n == 0)
        return false;
    text.deleteCharacters({0, n});
    return true;
}

// The settings' default font onto a range of the Freeform Text Area, as the
// user's edit, without underline: pasted text is painted in the datafile's
// colours, and loses its shadow; reset text loses its colours and its shadow,
// unless the shadow is kept.
enum class DefaultFontUse { Paste, Reset, KeepShadow };
void applyDefaultFontToFreeformRange(EditorWindowController *w, int from, int to, DefaultFontUse use);
// Pastes the clipboard at the Freeform Text Area's selection and restyles what
// came in (its range), as one step to undo; answers the range.
std::pair<int, int> pasteIntoFreeformText(EditorWindowController *w,
                                          const std::function<void(int from, int to)> &restyle);
void changeCurrentRecordToDefaultFont(EditorWindowController *w);

// Changes every selected record's stored rich text; records without readable
// rich text are passed over. Mobile datafiles keep no rich text.
template<typename Change>
void changeStoredRichText(EditorWindowController *w, Change change)
{
    const qint64 count = w->session().selectedRecordCount();
    for (qint64 i = 0; i < count; ++i) {
        const RecordDataPtr record = w->session().recordAtIndex(i);
        // A locked record keeps its text.
        const QByteArray rtfd = record && !record->recordLocked() ? record->textRTFD() : QByteArray();
        if (rtfd.isEmpty())
            continue;
        text::DocumentAttributes attributes;
        std::optional<text::AttributedString> rich = text::attributedStringFromRtfd(rtfd, &attributes);
        if (!rich)
            continue;
        change(*rich);
        record->setTextRTFD(text::writeRtfd(*rich, attributes));
        record->setTextString(rich->string());
    }
}

// ---- copies

void copyAddressBlock(EditorWindowController *w)
{
    if (!w->session().shownRecord())
        return;
    w->saveIfDifferentRecord(nullptr);
    QApplication::clipboard()->setText(w->session().shownAddressBlockText());
}

void copyRecordIdentifierToPasteboard(EditorWindowController *w)
{
    if (!w->session().catalog() || !w->session().shownRecord())
        return;
    const QString identifier = w->session().catalog()->selectedIdentifierAtIndex(w->session().indexOfShownRecord());
    if (identifier.isEmpty())
        return;
    QApplication::clipboard()->setText(QStringLiteral("uuid://") + identifier);
}

void copySelectionToFindBox(EditorWindowController *w)
{
    GatedTextEdit *view = focusedTextView(w->windowIfLoaded());
    if (w->searchFieldAreaActive() || !view || !view->textCursor().hasSelection() || !w->searchField()) {
        Workspace::beep();
        return;
    }
    QString selected = view->textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    w->searchField()->setText(selected);
    w->session().setLastHitField(DatafileSession::NoHitField);
}

void toggleSearchOptionLock(EditorWindowController *w)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBoolForKey(!defaults.boolForKey(kLockKey), kLockKey);
    // The item's title and tooltip, and the option button's tooltip, follow the default.
    w->setSearchOptionLock();
}

void insertAmpersand(EditorWindowController *w)
{
    if (!w->searchField())
        return;
    // The find box's own typing path: its undo and its text-changed signal follow.
    w->searchField()->insert(QStringLiteral("&&"));
}

void insertDateTime(EditorWindowController *w)
{
    const QString stamp = EditorEditingCommands::dateTimeStamp(QDateTime::currentDateTime());
    if (w->searchFieldAreaActive()) {
        w->searchField()->insert(stamp);
        return;
    }
    GatedTextEdit *view = focusedTextView(w->windowIfLoaded());
    if (!view || !view->editingAllowed()) {
        Workspace::beep();
        return;
    }
    // Typed as the user types: a cell cleans and stores it, the Freeform Text Area stamps the record.
    view->insertPlainText(stamp);
    w->session().setDatafileChanged();
}

// ---- pasting into the Freeform Text Area

void pasteAndMatchStyle(EditorWindowController *w)
{
    FreeformTextView *view = w->freeformTextView();
    if (!view || !w->freeformTextAreaActive() || !view->editingAllowed())
        return;
    const QTextCursor before = view->textCursor();
    // The style at the selection (of its first character), without its link.
    QTextCharFormat style = view->currentCharFormat();
    if (before.hasSelection()) {
        QTextCursor at(view->document());
        at.setPosition(before.selectionStart() + 1);
        style = at.charFormat();
    }
    style.setAnchor(false);
    style.clearProperty(QTextFormat::AnchorHref);
    const auto [from, to] =
        pasteIntoFreeformText(w, [&](int start, int end) { TextFormatting::setCharStyle(view, start, end, style); });
    QTextCursor selection(view->document());
    selection.setPosition(from);
    selection.setPosition(to, QTextCursor::KeepAnchor);
    view->setTextCursor(selection);
}

void pastePlainText(EditorWindowController *w)
{
    FreeformTextView *view = w->freeformTextView();
    if (!view || !w->freeformTextAreaActive() || !view->editingAllowed())
        return;
    pasteIntoFreeformText(
        w, [w](int start, int end) { applyDefaultFontToFreeformRange(w, start, end, DefaultFontUse::Paste); });
}

std::pair<int, int> pasteIntoFreeformText(EditorWindowController *w, const std::function<void(int, int)> &restyle)
{
    QTextDocument *doc = w->freeformTextView()->document();
    const QTextCursor before = w->freeformTextView()->textCursor();
    const int length = doc->characterCount();
    const int p = before.selectionStart();
    const int s = before.selectionEnd() - p;
    // Pasting and restyling are one step to undo.
    QTextCursor group(doc);
    group.beginEditBlock();
    w->freeformTextView()->paste();
    const int end = p + s - length + doc->characterCount();
    restyle(p, end);
    group.endEditBlock();
    return {p, end};
}

void applyDefaultFontToFreeformRange(EditorWindowController *w, int from, int to, DefaultFontUse use)
{
    if (!w->freeformTextView())
        return;
    const QFont font = w->settings()->textFont();
    const QColor background = w->settings()->backgroundFTAcolor();
    QList<int> removed = text::propertiesOf(text::Attribute::Font) + text::propertiesOf(text::Attribute::Underline);
    if (use != DefaultFontUse::KeepShadow)
        removed += text::propertiesOf(text::Attribute::Shadow);
    if (use != DefaultFontUse::Paste)
        removed +=
            text::propertiesOf(text::Attribute::ForegroundColor) + text::propertiesOf(text::Attribute::BackgroundColor);
    TextFormatting::changeCharFormats(w->freeformTextView(), from, to, [&](QTextCharFormat &f) {
        for (int property : std::as_const(removed))
            f.clearProperty(property);
        f.setFontFamilies(QStringList{font.family()});
        f.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : 12.0);
        // Pasted text is painted in the datafile's colours, where the rest loses its own.
        if (use == DefaultFontUse::Paste) {
            f.setBackground(background);
            f.setForeground(QColor(Qt::black));
        }
    });
}

void pasteFTAStyle(EditorWindowController *w)
{
    if (w->freeformTextView() && w->freeformTextAreaActive())
        TextFormatting::pasteFont(w->freeformTextView());
}

void pasteFTARuler(EditorWindowController *w)
{
    if (w->freeformTextView() && w->freeformTextAreaActive())
        TextFormatting::pasteRuler(w->freeformTextView());
}

// ---- blank lines

void removeBlankLines(EditorWindowController *w)
{
    if (!w->session().catalog() || w->session().isClone() || !w->session().editsCanBeSaved())
        return;
    // What was typed into the shown record is part of what is cleaned, and is not lost.
    w->updateCurrentRecord();
    const bool mobile = w->isMobile();
    bool changed = false;
    const qint64 count = w->session().selectedRecordCount();
    for (qint64 i = 0; i < count; ++i) {
        const RecordDataPtr record = w->session().recordAtIndex(i);
        if (!record || record->recordLocked())
            continue;
        const QByteArray rtfd = mobile ? QByteArray() : record->textRTFD();
        if (!rtfd.isEmpty()) {
            text::DocumentAttributes attributes;
            std::optional<text::AttributedString> rich = text::attributedStringFromRtfd(rtfd, &attributes);
            // Unreadable rich text is left as it is, and its plain text with it.
            if (!rich || !removeLeadingBreaks(*rich))
                continue;
            record->setTextRTFD(text::writeRtfd(*rich, attributes));
            record->setTextString(rich->string());
            changed = true;
            continue;
        }
        QString plain = record->textString();
        if (removeLeadingBreaks(plain)) {
            record->setTextString(plain);
            changed = true;
        }
    }
    if (!changed)
        return;
    w->session().setDatafileChanged();
    if (w->editorTableController())
        w->editorTableController()->reload();
    w->session().reloadShownRecord();
}

// ---- highlighter

void toggleHighlighter(EditorWindowController *w)
{
    FreeformTextView *view = w->freeformTextView();
    if (!view || !w->freeformTextAreaActive() || !view->editingAllowed())
        return;
    const QTextCursor cursor = view->textCursor();
    const int p = cursor.selectionStart();
    const int s = cursor.selectionEnd() - p;
    const QColor background = w->settings()->backgroundFTAcolor();
    // The character at the selection's start (none at the end of the text).
    bool highlighted = false;
    if (p < view->document()->characterCount() - 1) {
        QTextCursor at(view->document());
        at.setPosition(p + 1);
        const QTextCharFormat f = at.charFormat();
        highlighted = f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush &&
                      f.background().color() != background;
    }
    const QColor color =
        highlighted ? background
                    : QKUserDefaultsColorCategories::colorForKey(UserDefaults::standardUserDefaults(),
                                                                 QStringLiteral("GeneralHighlighterColor"), Qt::yellow);
    TextFormatting::changeCharFormats(view, p, p + s, [&color](QTextCharFormat &f) { f.setBackground(color); });
    if (!UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("GeneralLeaveTextSelected"))) {
        QTextCursor caret(view->document());
        caret.setPosition(p + s);
        view->setTextCursor(caret);
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("NSTextDidChangeNotification"), w);
}

// ---- ruler and line wrapping

void toggleFreeformRuler(EditorWindowController *w)
{
    if (!w->freeformTextView())
        return;
    if (!w->freeformTextAreaActive())
        w->activateFreeformText();
    TextRuler::toggle(w->freeformTextView());
}

void updateLineWrapping(EditorWindowController *w)
{
    if (w->editorTableController())
        w->editorTableController()->updateLineWrapping(w);
}

// ---- the default font and colours

void stripAnomalousBackgroundColors(EditorWindowController *w)
{
    if (w->isMobile() || w->session().isClone() || !w->session().editsCanBeSaved())
        return;
    w->updateCurrentRecord();
    changeStoredRichText(w, [](text::AttributedString &rich) {
        rich.removeAttribute(text::Attribute::BackgroundColor, {0, rich.length()});
    });
    if (w->freeformTextView()) {
        QPalette palette = w->freeformTextView()->palette();
        palette.setColor(QPalette::Base, w->settings()->backgroundFTAcolor());
        w->freeformTextView()->setPalette(palette);
    }
    w->session().setDatafileChanged();
    if (w->editorTableController())
        w->editorTableController()->reload();
    // The shown record's text as now stored.
    w->session().reloadShownRecord();
}

void changeAllToDefaultFont(EditorWindowController *w)
{
    if (w->isMobile() || w->session().isClone() || !w->session().editsCanBeSaved())
        return;
    w->updateCurrentRecord();
    const QFont font = w->settings()->textFont();
    changeStoredRichText(w, [&font](text::AttributedString &rich) {
        const text::TextRange all{0, rich.length()};
        for (text::Attribute a : {text::Attribute::ForegroundColor, text::Attribute::BackgroundColor,
                                  text::Attribute::Underline, text::Attribute::Shadow, text::Attribute::Font})
            rich.removeAttribute(a, all);
        QTextCharFormat f;
        f.setFontFamilies(QStringList{font.family()});
        f.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : 12.0);
        rich.addAttributes(f, all);
    });
    w->session().setDatafileChanged();
    if (w->editorTableController())
        w->editorTableController()->reload();
    w->session().reloadShownRecord();
    changeCurrentRecordToDefaultFont(w);
}

void changeCurrentRecordToDefaultFont(EditorWindowController *w)
{
    FreeformTextView *view = w->freeformTextView();
    if (!view || w->isMobile() || !view->editingAllowed())
        return;
    QTextCursor all(view->document());
    all.beginEditBlock();
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        QTextCursor paragraph(block);
        QTextBlockFormat f = block.blockFormat();
        f.clearProperty(QTextFormat::BlockAlignment);
        paragraph.setBlockFormat(f);
    }
    applyDefaultFontToFreeformRange(w, 0, view->document()->characterCount() - 1, DefaultFontUse::KeepShadow);
    all.endEditBlock();
    // What is typed next is in the datafile's font and black too.
    QTextCharFormat typing = view->currentCharFormat();
    typing.setFontFamilies(QStringList{w->settings()->textFont().family()});
    typing.setFontPointSize(w->settings()->textFont().pointSizeF() > 0 ? w->settings()->textFont().pointSizeF() : 12.0);
    typing.setForeground(QColor(Qt::black));
    typing.clearProperty(QTextFormat::BackgroundBrush);
    view->setCurrentCharFormat(typing);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, w->settings()->backgroundFTAcolor());
    view->setPalette(palette);
    w->session().setDatafileChanged();
    if (w->editorTableController())
        w->editorTableController()->reload();
}

void changeSelectedTextToDefaultFontAndRuler(EditorWindowController *w)
{
    FreeformTextView *view = w->freeformTextView();
    if (!view || !w->freeformTextAreaActive() || !view->editingAllowed())
        return;
    const QTextCursor selection = view->textCursor();
    QTextCursor edit(view->document());
    edit.beginEditBlock();
    // The default paragraph style (what a new find box has) onto the selected paragraphs.
    QTextCursor paragraphs = selection;
    paragraphs.setBlockFormat(QTextBlockFormat());
    applyDefaultFontToFreeformRange(w, selection.selectionStart(), selection.selectionEnd(), DefaultFontUse::Reset);
    edit.endEditBlock();
    w->session().setDatafileChanged();
}

}  // namespace

// ---- date stamp

QString EditorEditingCommands::dateTimeStamp(const QDateTime &moment)
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QLocale locale;
    // The date styles as the Preferences window shows them: 1 short, 2 medium, 3 long, 4 full.
    const qint64 style = defaults.integerForKey(QStringLiteral("GeneralDateTimeFormat"));
    QString date;
    if (style >= DateStyles::Short && style <= DateStyles::Full)
        date = DateStyles::formatDate(moment.date(), int(style), locale);
    QString time;
    if (defaults.boolForKey(QStringLiteral("GeneralTimeInDateStamp"))) {
        // The locale's short time, with or without seconds (some locales' short time has them).
        QString pattern = locale.timeFormat(QLocale::ShortFormat);
        static const QRegularExpression secondsPart(QStringLiteral("[:.]ss?"));
        pattern.remove(secondsPart);
        if (defaults.boolForKey(QStringLiteral("GeneralShowSecondsInTimeStamp")))
            pattern.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
        time = locale.toString(moment.time(), pattern);
    }
    if (date.isEmpty() || time.isEmpty())
        return date + time;
    return date + QLatin1Char(' ') + time;
}

void EditorEditingCommands::installActions(EditorWindowController *w)
{
    const auto add = [w](const char *action, void (*run)(EditorWindowController *)) {
        w->addWindowAction(
            QString::fromLatin1(action), [w, run](QObject *) { run(w); },
            [w](ValidatedItem &) { return !w->session().nowSyncing(); });
    };
    add("copyAddressBlock:", copyAddressBlock);
    add("copyRecordIdentifierToPasteboard:", copyRecordIdentifierToPasteboard);
    add("copySelectionToFindBox:", copySelectionToFindBox);
    add("toggleSearchOptionLock:", toggleSearchOptionLock);
    add("insertAmpersand:", insertAmpersand);
    add("insertDateTime:", insertDateTime);
    add("pasteAndMatchStyle:", pasteAndMatchStyle);
    add("pastePlainText:", pastePlainText);
    add("pasteFTAStyle:", pasteFTAStyle);
    add("pasteFTARuler:", pasteFTARuler);
    add("removeBlankLines:", removeBlankLines);
    add("toggleHighlighter:", toggleHighlighter);
    add("toggleFreeformRuler:", toggleFreeformRuler);
    add("updateLineWrapping:", updateLineWrapping);
    add("stripAnomalousBackgroundColors:", stripAnomalousBackgroundColors);
    add("changeAllToDefaultFont:", changeAllToDefaultFont);
    add("changeCurrentRecordToDefaultFont:", changeCurrentRecordToDefaultFont);
    add("changeSelectedTextToDefaultFontAndRuler:", changeSelectedTextToDefaultFontAndRuler);
}

void EditorEditingCommands::addMenuItems()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    // The rich-text layer's underline kinds go with an underline the Format menu removes.
    TextFormatting::setUnderlineProperties(text::propertiesOf(text::Attribute::Underline));

    using S = MenuItemSpec;
    const unsigned commandOption = CommandKeyMask | AlternateKeyMask;
    const auto t = [](const char *title) { return localizedString(QString::fromLatin1(title)); };
    QKSharedController::addMainMenuItems(
        QStringLiteral("Edit"),
        {S::separator(),
         S::item(t("Paste and Match Style"), QStringLiteral("pasteAndMatchStyle:"), QStringLiteral("V"), commandOption),
         S::item(t("Paste in Datafile Font"), QStringLiteral("pastePlainText:")),
         S::item(t("Copy Address Block"), QStringLiteral("copyAddressBlock:")),
         S::item(t("Copy Record Link"), QStringLiteral("copyRecordIdentifierToPasteboard:")),
         S::item(t("Copy Selection to Find Box"), QStringLiteral("copySelectionToFindBox:"), QStringLiteral("e")),
         // A menu shows "&&" of "&&&&".
         S::item(t("Insert &&&& for And Search"), QStringLiteral("insertAmpersand:"), QStringLiteral("&")),
         S::separator(),
         // Ctrl+Alt+T opens a terminal on the common desktops, and Super goes to the desktop.
         S::item(t("Insert Date/Time"), QStringLiteral("insertDateTime:"), QStringLiteral("T")),
         S::item(t("Toggle Highlighter"), QStringLiteral("toggleHighlighter:"), QStringLiteral("H")),
         S::item(t("Remove Leading Blank Lines"), QStringLiteral("removeBlankLines:"))});
    QKSharedController::addMainMenuItems(
        QStringLiteral("Records"),
        {S::separator(), S::item(t("Edit Next Field"), QStringLiteral("selectNextField:"), QStringLiteral("]")),
         S::item(t("Edit Previous Field"), QStringLiteral("selectPreviousField:"), QStringLiteral("[")),
         S::item(t("Next Record, Same Field"), QStringLiteral("selectNextRecord:"), QStringLiteral("]"), commandOption),
         S::item(t("Previous Record, Same Field"), QStringLiteral("selectPreviousRecord:"), QStringLiteral("["),
                 commandOption),
         S::item(t("Edit Field"), QStringLiteral("activateField:"), QStringLiteral("e"), commandOption),
         S::item(t("Edit Field in Next Record"), QStringLiteral("activateFieldInNextRecord:")),
         S::item(t("Edit Freeform Text"), QStringLiteral("activateFreeformText:"), QStringLiteral("f"),
                 commandOption)});
    MenuItemSpec scale = S::item(t("Scale"), QString());
    scale.objectName = QStringLiteral("ScaleMenu");
    QKSharedController::addMainMenuItems(
        QStringLiteral("View"),
        {S::separator(), scale, S::item(t("Enlarge Scale"), QStringLiteral("increaseScale:"), QStringLiteral("+")),
         S::item(t("Reduce Scale"), QStringLiteral("decreaseScale:"), QStringLiteral("_")), S::separator(),
         S::item(t("Toggle Ruler"), QStringLiteral("toggleFreeformRuler:"), QStringLiteral("r"), commandOption),
         S::item(t("Rewrap Fields"), QStringLiteral("updateLineWrapping:"))});
    QKSharedController::addMainMenuItems(
        QStringLiteral("Format"),
        {S::separator(),
         S::item(t("Apply Default Font and Ruler to Selected Text"),
                 QStringLiteral("changeSelectedTextToDefaultFontAndRuler:")),
         S::item(t("Apply Default Font to This Record"), QStringLiteral("changeCurrentRecordToDefaultFont:")),
         S::item(t("Apply Default Font to All Selected Records"), QStringLiteral("changeAllToDefaultFont:")),
         S::item(t("Remove Background Colors from Selected Records"),
                 QStringLiteral("stripAnomalousBackgroundColors:"))});
}
