// Editing commands: copying the address block and the record link, the find
// box's helpers, the date stamp, the paste variants of the Freeform Text Area,
// removing leading blank lines, the highlighter and the ruler; the menu items
// of the editing, field-key, focus, scale and default-font commands.

#include "EditorWindowController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorSearchHook.h"
#include "EditorTableController.h"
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
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Carries out the editing commands of an editor window, from the registration of each action name,
// through the main-menu items that send those names, to the handlers that do the work. A handler
// first checks what it needs, such as a shown record, a focused text view or an editable Freeform
// Text Area, and returns or beeps when that is missing. Two of the paste variants share a helper
// that pastes, works out the new range and restyles it as one undo step. Removing leading blank
// lines works on the stored records instead, so it takes in pending typing first and reloads the
// views afterwards.
const QString kLockKey = QStringLiteral("MagnifyingGlassDisabled");

// The focused text view of the window that is no find box: the Freeform Text Area
// or the field editor of a cell.
GatedTextEdit *focusedTextView(QWidget *window)
{
    // The find box is a QLineEdit, so the cast gives null for it, as it does when no widget in the
    // window has focus. Callers must therefore check the result even with a loaded window.
    return window ? qobject_cast<GatedTextEdit *>(window->focusWidget()) : nullptr;
}

// Leading line breaks out of a text; whether any went.
bool removeLeadingBreaks(QString &text)
{
    // Only line feeds and carriage returns count, so the scan stops at the first space or letter.
    // For "\n\r\nAbc" n reaches 3 and "Abc" is left, while " \nAbc" stays as it is because it
    // starts with a space.
    qsizetype n = 0;
    while (n < text.size() && (text.at(n) == QLatin1Char('\n') || text.at(n) == QLatin1Char('\r')))
        ++n;
    text.remove(0, n);
    return n > 0;
}

// The rich-text twin counts on the plain string and then deletes the same range from the
// attributed text, so the remaining characters keep their attributes. Both overloads must treat
// the same characters as breaks, since removeBlankLines() picks one or the other for each record.
bool removeLeadingBreaks(text::AttributedString &text)
{
    const QString string = text.string();
    qsizetype n = 0;
    while (n < string.size() && (string.at(n) == QLatin1Char('\n') || string.at(n) == QLatin1Char('\r')))
        ++n;
    // False tells removeBlankLines() to leave the record alone, which spares it a needless rewrite
    // of its rich text.
    if (n == 0)
        return false;
    text.deleteCharacters({0, n});
    return true;
}

}  // namespace

void EditorWindowController::registerEditingActions()
{
    // Pairs an action name with a member function and gives every command added here the same
    // validator. The session is asked at each validation, not at registration, so the commands go
    // off while a synchronisation runs and come back after it.
    const auto add = [this](const char *action, void (EditorWindowController::*run)(QObject *)) {
        addWindowAction(QString::fromLatin1(action), [this, run](QObject *sender) { (this->*run)(sender); },
                        [this](ValidatedItem &) { return !m_session->nowSyncing(); });
    };
    add("copyAddressBlock:", &EditorWindowController::copyAddressBlock);
    add("copyRecordIdentifierToPasteboard:", &EditorWindowController::copyRecordIdentifierToPasteboard);
    add("copySelectionToFindBox:", &EditorWindowController::copySelectionToFindBox);
    add("toggleSearchOptionLock:", &EditorWindowController::toggleSearchOptionLock);
    add("insertAmpersand:", &EditorWindowController::insertAmpersand);
    add("insertDateTime:", &EditorWindowController::insertDateTime);
    add("pasteAndMatchStyle:", &EditorWindowController::pasteAndMatchStyle);
    add("pastePlainText:", &EditorWindowController::pastePlainText);
    add("pasteFTAStyle:", &EditorWindowController::pasteFTAStyle);
    add("pasteFTARuler:", &EditorWindowController::pasteFTARuler);
    add("removeBlankLines:", &EditorWindowController::removeBlankLines);
    add("toggleHighlighter:", &EditorWindowController::toggleHighlighter);
    add("toggleFreeformRuler:", &EditorWindowController::toggleFreeformRuler);
    add("updateLineWrapping:", &EditorWindowController::updateLineWrapping);

    add("selectNextField:", &EditorWindowController::selectNextField);
    add("selectPreviousField:", &EditorWindowController::selectPreviousField);
    add("selectNextRecord:", &EditorWindowController::selectNextRecord);
    add("selectPreviousRecord:", &EditorWindowController::selectPreviousRecord);
    add("activateField:", &EditorWindowController::activateField);
    add("activateFieldInNextRecord:", &EditorWindowController::activateFieldInNextRecord);
    add("activateFreeformText:", &EditorWindowController::activateFreeformText);

    add("scaleFTA:", &EditorWindowController::scaleFTA);
    add("increaseScale:", &EditorWindowController::increaseScale);
    add("decreaseScale:", &EditorWindowController::decreaseScale);
    add("stripAnomalousBackgroundColors:", &EditorWindowController::stripAnomalousBackgroundColors);
    add("changeAllToDefaultFont:", &EditorWindowController::changeAllToDefaultFont);
    add("changeCurrentRecordToDefaultFont:", &EditorWindowController::changeCurrentRecordToDefaultFont);
    add("changeSelectedTextToDefaultFontAndRuler:", &EditorWindowController::changeSelectedTextToDefaultFontAndRuler);
}

void EditorWindowController::addEditingMenuItems()
{
    // The main menu belongs to the whole application while this method belongs to one window, so
    // the flag is static. Without it each further editor window would add the same items again.
    static bool added = false;
    if (added)
        return;
    added = true;
    // The rich-text layer's underline kinds go with an underline the Format menu removes.
    TextFormatting::setUnderlineProperties(text::propertiesOf(text::Attribute::Underline));

    using S = MenuItemSpec;
    const unsigned commandOption = CommandKeyMask | AlternateKeyMask;
    // Titles are translated but action names are not: a name must match, colon included, the one
    // registered in registerEditingActions().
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
        {S::separator(),
         S::item(t("Edit Next Field"), QStringLiteral("selectNextField:"), QStringLiteral("]")),
         S::item(t("Edit Previous Field"), QStringLiteral("selectPreviousField:"), QStringLiteral("[")),
         S::item(t("Next Record, Same Field"), QStringLiteral("selectNextRecord:"), QStringLiteral("]"), commandOption),
         S::item(t("Previous Record, Same Field"), QStringLiteral("selectPreviousRecord:"), QStringLiteral("["),
                 commandOption),
         S::item(t("Edit Field"), QStringLiteral("activateField:"), QStringLiteral("e"), commandOption),
         S::item(t("Edit Field in Next Record"), QStringLiteral("activateFieldInNextRecord:")),
         S::item(t("Edit Freeform Text"), QStringLiteral("activateFreeformText:"), QStringLiteral("f"), commandOption)});
    // This item has an empty action name, so it sends no command itself. It is built apart from
    // the others because it also needs an object name, which must be set before the specification
    // is copied into the list below.
    MenuItemSpec scale = S::item(t("Scale"), QString());
    scale.objectName = QStringLiteral("ScaleMenu");
    QKSharedController::addMainMenuItems(
        QStringLiteral("View"),
        {S::separator(), scale,
         S::item(t("Enlarge Scale"), QStringLiteral("increaseScale:"), QStringLiteral("+")),
         S::item(t("Reduce Scale"), QStringLiteral("decreaseScale:"), QStringLiteral("_")),
         S::separator(),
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

// ---- copies

void EditorWindowController::copyAddressBlock(QObject *)
{
    if (!m_session->shownRecord())
        return;
    // Comes before the block is built, so that addressBlockText() works from what this save leaves
    // behind.
    saveIfDifferentRecord(nullptr);
    QApplication::clipboard()->setText(addressBlockText());
}

void EditorWindowController::copyRecordIdentifierToPasteboard(QObject *)
{
    if (!m_session->catalog() || !m_session->shownRecord())
        return;
    // The identifier is looked up by the position of the current record in the catalog's
    // selection, which is why both a catalog and a shown record are required above.
    const QString identifier = m_session->catalog()->selectedIdentifierAtIndex(indexOfCurrentRecord());
    if (identifier.isEmpty())
        return;
    QApplication::clipboard()->setText(QStringLiteral("uuid://") + identifier);
}

void EditorWindowController::copySelectionToFindBox(QObject *)
{
    GatedTextEdit *view = focusedTextView(windowIfLoaded());
    // The find box cannot be its own source, and an empty selection would wipe the search text, so
    // these cases beep and change nothing.
    if (searchFieldAreaActive() || !view || !view->textCursor().hasSelection() || !m_searchField) {
        Workspace::beep();
        return;
    }
    QString selected = view->textCursor().selectedText();
    // QTextCursor::selectedText() marks paragraph ends with U+2029 and not with a line feed, so
    // the separator is turned into an ordinary line break first.
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    m_searchField->setText(selected);
    // The last hit was found with the earlier search text, so it is forgotten along with that
    // text.
    m_session->setLastHitField(NoHitField);
}

void EditorWindowController::toggleSearchOptionLock(QObject *)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The lock is kept in the user defaults and not in this window. The new value has to be stored
    // before setSearchOptionLock() runs, as that call brings the titles and tooltips into line
    // with it.
    defaults.setBoolForKey(!defaults.boolForKey(kLockKey), kLockKey);
    // The item's title and tooltip, and the option button's tooltip, follow the default.
    setSearchOptionLock();
}

// QLineEdit::insert() works at the cursor and replaces selected text, so the rest of the search
// text stays.
void EditorWindowController::insertAmpersand(QObject *)
{
    if (!m_searchField)
        return;
    // The find box's own typing path: its undo and its text-changed signal follow.
    m_searchField->insert(QStringLiteral("&&"));
}

// ---- date stamp

QString EditorWindowController::dateTimeStamp(const QDateTime &moment)
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QLocale locale;
    // The date styles as the Preferences window shows them: 1 short, 2 medium, 3 long, 4 full.
    const qint64 style = defaults.integerForKey(QStringLiteral("GeneralDateTimeFormat"));
    // A style outside 1 to 4 leaves the date empty, and the stamp then consists of the time alone,
    // if that is switched on.
    QString date;
    if (style >= DateStyles::Short && style <= DateStyles::Full)
        date = DateStyles::formatDate(moment.date(), int(style), locale);
    QString time;
    if (defaults.boolForKey(QStringLiteral("GeneralTimeInDateStamp"))) {
        // The locale's short time, with or without seconds (some locales' short time has them).
        QString pattern = locale.timeFormat(QLocale::ShortFormat);
        // Seconds are first taken out and then put back on request, so that both settings start
        // from the same pattern. "h:mm:ss AP" becomes "h:mm AP", and with seconds wanted "h:mm:ss
        // AP" again; a pattern that never had them goes through the same two steps.
        static const QRegularExpression secondsPart(QStringLiteral("[:.]ss?"));
        pattern.remove(secondsPart);
        if (defaults.boolForKey(QStringLiteral("GeneralShowSecondsInTimeStamp")))
            pattern.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
        time = locale.toString(moment.time(), pattern);
    }
    // With one part missing the plain joining avoids a stray space, and with both missing the
    // result is an empty string.
    if (date.isEmpty() || time.isEmpty())
        return date + time;
    return date + QLatin1Char(' ') + time;
}

void EditorWindowController::insertDateTime(QObject *)
{
    const QString stamp = dateTimeStamp(QDateTime::currentDateTime());
    // The find box is tried first and returns early, because a stamp in the search text is no
    // change of the datafile and must not mark it as changed.
    if (searchFieldAreaActive()) {
        m_searchField->insert(stamp);
        return;
    }
    GatedTextEdit *view = focusedTextView(windowIfLoaded());
    // Covers both a focus outside any text view and a view that is closed to editing at the
    // moment.
    if (!view || !view->editingAllowed()) {
        Workspace::beep();
        return;
    }
    // Typed as the user types: a cell cleans and stores it, the Freeform Text Area stamps the record.
    view->insertPlainText(stamp);
    setDatafileChanged();
}

// ---- pasting into the Freeform Text Area

void EditorWindowController::pasteAndMatchStyle(QObject *)
{
    FreeformTextView *view = m_freeformTextView;
    if (!view || !freeformTextAreaActive() || !view->editingAllowed())
        return;
    const QTextCursor before = view->textCursor();
    // The style at the selection (of its first character), without its link.
    QTextCharFormat style = view->currentCharFormat();
    // QTextCursor::charFormat() describes the character before the cursor, so the position is one
    // past the selection's start. For a selection from 5 to 9 the cursor stands at 6 and reads
    // character 5. Without a selection the typing format at the caret is used.
    if (before.hasSelection()) {
        QTextCursor at(view->document());
        at.setPosition(before.selectionStart() + 1);
        style = at.charFormat();
    }
    // The anchor flag and the address are separate properties of a character format. Both have to
    // go, or the pasted text could carry on the link it was pasted into.
    style.setAnchor(false);
    style.clearProperty(QTextFormat::AnchorHref);
    // The callback runs inside the helper's edit block, after the paste, and gets the range of the
    // new text. The style was read beforehand because the paste replaces the selected characters
    // it came from.
    const auto [from, to] = pasteIntoFreeformText([&](int start, int end) {
        TextFormatting::setCharStyle(view, start, end, style);
    });
    // Leaves the pasted text selected from its first to its last character, whatever the paste
    // itself did with the cursor.
    QTextCursor selection(view->document());
    selection.setPosition(from);
    selection.setPosition(to, QTextCursor::KeepAnchor);
    view->setTextCursor(selection);
}

void EditorWindowController::pastePlainText(QObject *)
{
    FreeformTextView *view = m_freeformTextView;
    if (!view || !freeformTextAreaActive() || !view->editingAllowed())
        return;
    // The Paste use gives the new text the datafile's font and also its colours, which the other
    // uses only clear.
    pasteIntoFreeformText(
        [this](int start, int end) { applyDefaultFontToFreeformRange(start, end, DefaultFontUse::Paste); });
}

// Pastes over the selection, calls restyle with the new range and returns that range. Callers must
// have checked that the Freeform Text Area exists and may be edited, as nothing is checked here.
std::pair<int, int> EditorWindowController::pasteIntoFreeformText(const std::function<void(int, int)> &restyle)
{
    QTextDocument *doc = m_freeformTextView->document();
    // Start and length are read out as plain numbers before the paste, since a QTextCursor moves
    // along with the edits of its document.
    const QTextCursor before = m_freeformTextView->textCursor();
    const int length = doc->characterCount();
    const int p = before.selectionStart();
    const int s = before.selectionEnd() - p;
    // Pasting and restyling are one step to undo.
    QTextCursor group(doc);
    // An edit block belongs to the document and not to the cursor that opened it, so the view's
    // own paste falls into this group too. It must be closed on the way out, after the restyling.
    group.beginEditBlock();
    m_freeformTextView->paste();
    // The end follows from how much the document grew. With 21 characters, a selection from 5 to 8
    // and ten pasted characters the count becomes 28, and the end is 5 + 3 - 21 + 28 = 15. The
    // closing paragraph mark is in both counts and cancels out.
    const int end = p + s - length + doc->characterCount();
    restyle(p, end);
    group.endEditBlock();
    return {p, end};
}

void EditorWindowController::applyDefaultFontToFreeformRange(int from, int to, DefaultFontUse use)
{
    if (!m_freeformTextView)
        return;
    const QFont font = settings()->textFont();
    const QColor background = settings()->backgroundFTAcolor();
    // Builds the list of properties to clear. Font and underline always go, the shadow stays only
    // for KeepShadow, and the two colours are cleared for every use but Paste, which sets them
    // itself further down.
    QList<int> removed = text::propertiesOf(text::Attribute::Font) + text::propertiesOf(text::Attribute::Underline);
    if (use != DefaultFontUse::KeepShadow)
        removed += text::propertiesOf(text::Attribute::Shadow);
    if (use != DefaultFontUse::Paste)
        removed += text::propertiesOf(text::Attribute::ForegroundColor) +
                   text::propertiesOf(text::Attribute::BackgroundColor);
    TextFormatting::changeCharFormats(m_freeformTextView, from, to, [&](QTextCharFormat &f) {
        // Clearing has to come before setting, since family and size are themselves font
        // properties and would be wiped again.
        for (int property : std::as_const(removed))
            f.clearProperty(property);
        f.setFontFamilies(QStringList{font.family()});
        // QFont::pointSizeF() gives -1 for a font sized in pixels, and a format needs a positive
        // size, hence the fallback to 12 points.
        f.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : 12.0);
        // Pasted text is painted in the datafile's colours, where the rest loses its own.
        if (use == DefaultFontUse::Paste) {
            f.setBackground(background);
            f.setForeground(QColor(Qt::black));
        }
    });
}

void EditorWindowController::pasteFTAStyle(QObject *)
{
    if (m_freeformTextView && freeformTextAreaActive())
        TextFormatting::pasteFont(m_freeformTextView);
}

void EditorWindowController::pasteFTARuler(QObject *)
{
    if (m_freeformTextView && freeformTextAreaActive())
        TextFormatting::pasteRuler(m_freeformTextView);
}

// ---- blank lines

void EditorWindowController::removeBlankLines(QObject *)
{
    // A clone window leaves this to the main window, and nothing is cleaned when the result could
    // not be saved.
    if (!m_session->catalog() || m_session->isClone() || !editsCanBeSaved())
        return;
    // What was typed into the shown record is part of what is cleaned, and is not lost.
    updateCurrentRecord();
    const bool mobile = isMobile();
    bool changed = false;
    const qint64 count = selectedRecordCount();
    for (qint64 i = 0; i < count; ++i) {
        const RecordDataPtr record = recordAtIndex(i);
        // Locked records are passed over without a message, and so is a position that yields no
        // record.
        if (!record || record->recordLocked())
            continue;
        // A mobile datafile never takes the rich-text path: the empty array sends each of its
        // records to the plain-text branch below.
        const QByteArray rtfd = mobile ? QByteArray() : record->textRTFD();
        if (!rtfd.isEmpty()) {
            // The document-wide attributes are read along with the text and written back with it,
            // so that the rewrite does not drop them.
            text::DocumentAttributes attributes;
            std::optional<text::AttributedString> rich = text::attributedStringFromRtfd(rtfd, &attributes);
            // Unreadable rich text is left as it is, and its plain text with it.
            if (!rich || !removeLeadingBreaks(*rich))
                continue;
            record->setTextRTFD(text::writeRtfd(*rich, attributes));
            // The plain text is taken from the cleaned rich text and not cleaned separately, which
            // keeps the two forms of a record in step.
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
    // Without a change the datafile is not marked as changed and the views are not reloaded.
    if (!changed)
        return;
    setDatafileChanged();
    if (m_editorTableController)
        m_editorTableController->reload();
    // The records were changed without going through the views, which still show the old text
    // until the table and the current record are loaded again.
    loadCurrentRecord();
}

// ---- highlighter

void EditorWindowController::toggleHighlighter(QObject *)
{
    FreeformTextView *view = m_freeformTextView;
    if (!view || !freeformTextAreaActive() || !view->editingAllowed())
        return;
    const QTextCursor cursor = view->textCursor();
    const int p = cursor.selectionStart();
    const int s = cursor.selectionEnd() - p;
    const QColor background = settings()->backgroundFTAcolor();
    // The character at the selection's start (none at the end of the text).
    bool highlighted = false;
    // The character count includes the closing paragraph mark: "abc" has a count of 4, so a start
    // of 3 is the end of the text and has no character to look at.
    if (p < view->document()->characterCount() - 1) {
        QTextCursor at(view->document());
        at.setPosition(p + 1);
        const QTextCharFormat f = at.charFormat();
        // A brush in the datafile's own background colour counts as not highlighted, because
        // switching the highlighter off paints that colour and does not clear the brush. Without
        // the comparison a second toggle would never highlight again.
        highlighted = f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush &&
                      f.background().color() != background;
    }
    // The first character decides for the whole selection, so a partly highlighted one ends up in
    // a single state. Yellow stands in when the user has no highlighter colour of their own.
    const QColor color =
        highlighted ? background
                    : QKUserDefaultsColorCategories::colorForKey(UserDefaults::standardUserDefaults(),
                                                                 QStringLiteral("GeneralHighlighterColor"), Qt::yellow);
    TextFormatting::changeCharFormats(view, p, p + s, [&color](QTextCharFormat &f) { f.setBackground(color); });
    // Unless the user wants the selection kept, it shrinks to a caret at its end, where the new
    // colour is no longer hidden by the selection's.
    if (!UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("GeneralLeaveTextSelected"))) {
        QTextCursor caret(view->document());
        caret.setPosition(p + s);
        view->setTextCursor(caret);
    }
    // Only formats changed and no text was typed, so the change is announced here, with this
    // controller as the object.
    NotificationCenter::defaultCenter().post(QStringLiteral("NSTextDidChangeNotification"), this);
}

// ---- ruler and line wrapping

void EditorWindowController::toggleFreeformRuler(QObject *)
{
    if (!m_freeformTextView)
        return;
    // The ruler belongs to the Freeform Text Area, so that area is made active before its ruler is
    // toggled.
    if (!freeformTextAreaActive())
        activateFreeformText();
    TextRuler::toggle(m_freeformTextView);
}

void EditorWindowController::updateLineWrapping(QObject *)
{
    if (m_editorTableController)
        m_editorTableController->updateLineWrapping(this);
}
