/*
 * Reads, sets and removes the link at the selection of the main window's focused rich text view,
 * from one shared floating panel. retarget() picks the view and listens to it, showAddress() fills
 * the field from it, and updateButtons() decides what may be pressed. The buttons lead to
 * setLink() and removeLink(), which take any view and rely on linkRange() for the stretch of text
 * they change. m_view only remembers the view; whether it may be used now is asked again through
 * targetView() each time.
 */
#include "LinkPanel.h"

#include "ActionRouter.h"
#include "ModalPresenter.h"
#include "Sheets.h"
#include "Strings.h"
#include "TextFormatting.h"
#include "WindowTracker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>

namespace {

const QString kAction = QStringLiteral("orderFrontLinkPanel:");

QPointer<LinkPanel> &sharedPanel()
{
    // Becomes null if the panel is deleted, and shared() then builds a new one.
    static QPointer<LinkPanel> panel;
    return panel;
}

void destroyPanelAtExit()
{
    // Runs while the application object is being destroyed, since no widget may outlive it.
    // Deleting null does nothing.
    delete sharedPanel().data();
}

// The panel's question to the responder chain: would "orderFrontLinkPanel:" be enabled?
class PanelValidation : public ValidatedItem {
public:
    QString action() const override { return kAction; }
    int tag() const override { return 0; }
    QString title() const override { return {}; }
    // Responders may rename an item as they validate it; this one has no title to change.
    void setTitle(const QString &) override {}
    QObject *itemObject() const override { return nullptr; }
};

QString linkOf(const QTextCharFormat &format)
{
    // An anchor that has only a name gives an empty address and so counts as no link here, though
    // hasLinkIn() does count it.
    return format.isAnchor() ? format.anchorHref() : QString();
}

// Calls visit with each text fragment (paragraph breaks are in none) that
// overlaps from..to, clipped to it, until visit answers false.
void forEachRun(const QTextDocument *doc, int from, int to,
                const std::function<bool(int, int, const QTextCharFormat &)> &visit)
{
    // With from 5 and to 12, a fragment over 3 to 8 is visited as 5 to 8. An empty range visits
    // nothing, since the clipped start is never below the end.
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = qMax(from, fragment.position());
            const int end = qMin(to, fragment.position() + fragment.length());
            if (start < end && !visit(start, end, fragment.charFormat()))
                return;
        }
    }
}

// The link run of the paragraph that holds the character at position (from == to: none).
std::pair<int, int> linkRunAt(const QTextDocument *doc, int position)
{
    // The count includes the final paragraph break, which holds no text: "abc" counts 4, and
    // positions 0 to 2 are valid.
    if (position < 0 || position >= doc->characterCount() - 1)
        return {0, 0};
    const QTextBlock block = doc->findBlock(position);
    QList<QTextFragment> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        fragments.append(it.fragment());
    qsizetype at = -1;
    for (qsizetype i = 0; i < fragments.size() && at < 0; ++i)
        if (fragments.at(i).contains(position))
            at = i;
    if (at < 0)
        return {0, 0};
    const QString address = linkOf(fragments.at(at).charFormat());
    if (address.isEmpty())
        return {0, 0};
    qsizetype first = at;
    qsizetype last = at;
    // A change of format splits a link into several fragments, so neighbours with the same address
    // are joined. With a link over 0 to 4, its bold part over 4 to 8 and plain text after,
    // position 5 gives 0 to 8.
    while (first > 0 && linkOf(fragments.at(first - 1).charFormat()) == address)
        --first;
    while (last + 1 < fragments.size() && linkOf(fragments.at(last + 1).charFormat()) == address)
        ++last;
    const QTextFragment &end = fragments.at(last);
    return {fragments.at(first).position(), end.position() + end.length()};
}

bool hasLinkIn(const QTextDocument *doc, int from, int to)
{
    bool found = false;
    forEachRun(doc, from, to, [&found](int, int, const QTextCharFormat &f) {
        found = f.isAnchor();
        return !found;
    });
    return found;
}

}  // namespace

LinkPanel *LinkPanel::shared()
{
    QPointer<LinkPanel> &panel = sharedPanel();
    if (!panel) {
        // The exit routine is registered once, even if the panel is built again.
        static bool routineAdded = false;
        if (!routineAdded) {
            routineAdded = true;
            qAddPostRoutine(destroyPanelAtExit);
        }
        panel = new LinkPanel;
    }
    return panel;
}

// Above the datafile windows, as the Record Info palette floats: a tool window
// of no parent would go behind the window it works on at the first click there.
LinkPanel::LinkPanel() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LinkPanel"));
    setWindowTitle(localizedString(QStringLiteral("Link")));

    auto *grid = new QGridLayout(this);
    m_label = new QLabel(localizedString(QStringLiteral("Link address:")), this);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("linkAddress"));
    m_address->setMinimumWidth(320);
    m_label->setBuddy(m_address);
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_address, 0, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_removeLink = new QPushButton(localizedString(QStringLiteral("Remove Link")), this);
    m_removeLink->setObjectName(QStringLiteral("removeLink"));
    m_setLink = new QPushButton(localizedString(QStringLiteral("Set Link")), this);
    m_setLink->setObjectName(QStringLiteral("setLink"));
    buttons->addWidget(m_removeLink);
    buttons->addWidget(m_setLink);
    grid->addLayout(buttons, 1, 0, 1, 2);

    // textEdited comes only from the user's typing, not from setText(), so filling the field in
    // showAddress() does not set this off.
    connect(m_address, &QLineEdit::textEdited, this, &LinkPanel::updateButtons);
    connect(m_address, &QLineEdit::returnPressed, this, &LinkPanel::applyAddress);
    connect(m_setLink, &QPushButton::clicked, this, &LinkPanel::applyAddress);
    connect(m_removeLink, &QPushButton::clicked, this, &LinkPanel::removeTargetLink);

    // It follows the main window, the focus in it, and whatever changes what its window enables.
    connect(qApp, &QApplication::focusChanged, this, &LinkPanel::retarget);
    connect(&WindowTracker::shared(), &WindowTracker::mainWindowChanged, this, &LinkPanel::retarget);
    connect(&WindowTracker::shared(), &WindowTracker::keyWindowChanged, this, &LinkPanel::retarget);
    connect(&ActionRouter::shared(), &ActionRouter::validationNeeded, this, &LinkPanel::updateButtons);
    retarget();
}

LinkPanel::~LinkPanel()
{
    // Its fields go after this part of it: the focus leaving them must not reach it.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(&WindowTracker::shared(), nullptr, this, nullptr);
    disconnect(&ActionRouter::shared(), nullptr, this, nullptr);
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
}

// The panel must be visible before showAddress(), which does nothing while it is hidden. That call
// is needed besides retarget(), which refills the field only when the view changes. The address is
// selected so that typing replaces it.
void LinkPanel::orderFront(QTextEdit *view)
{
    LinkPanel *panel = shared();
    panel->placeOnScreen(view ? view->window() : WindowTracker::shared().mainWindow());
    WindowTracker::shared().makeKeyAndOrderFront(panel);
    panel->retarget();
    panel->showAddress();
    panel->m_address->setFocus(Qt::OtherFocusReason);
    panel->m_address->selectAll();
}

QTextEdit *LinkPanel::targetView() const
{
    return targetAllowed() ? m_view.data() : nullptr;
}

QTextEdit *LinkPanel::focusedRichTextView()
{
    QWidget *main = WindowTracker::shared().mainWindow();
    // The main window remembers its focus widget while the user types in this panel, so the view
    // is still found then.
    QWidget *focus = main ? main->focusWidget() : nullptr;
    // A text view's viewport may hold the focus of its window.
    for (QWidget *w = focus; w && w != main; w = w->parentWidget()) {
        if (auto *view = qobject_cast<QTextEdit *>(w))
            return view->acceptRichText() ? view : nullptr;
    }
    return nullptr;
}

// The view's window must still be the main one, with no sheet on it. After that the responder
// chain gives the same answer it gives a menu item with this action.
bool LinkPanel::targetAllowed() const
{
    if (!m_view)
        return false;
    QWidget *window = m_view->window();
    if (window != WindowTracker::shared().mainWindow() || Sheets::hasSheet(window))
        return false;
    PanelValidation item;
    return ActionRouter::validateItem(item, window);
}

void LinkPanel::retarget()
{
    QTextEdit *view = focusedRichTextView();
    if (view != m_view) {
        // The old view must be let go first, or its cursor would go on refilling the field.
        if (m_view)
            disconnect(m_view, nullptr, this, nullptr);
        m_view = view;
        if (view) {
            connect(view, &QTextEdit::cursorPositionChanged, this, &LinkPanel::showAddress);
            connect(view, &QTextEdit::selectionChanged, this, &LinkPanel::showAddress);
            connect(view, &QTextEdit::textChanged, this, &LinkPanel::showAddress);
            // Queued, so that it runs when the view is wholly gone and not in the middle of its
            // destruction. m_view is null by then.
            connect(view, &QObject::destroyed, this, &LinkPanel::retarget, Qt::QueuedConnection);
        }
        showAddress();
        return;
    }
    updateButtons();
}

// Hidden, the panel keeps only its target: it is filled again as it is shown.
void LinkPanel::showAddress()
{
    if (!isVisible())
        return;
    QTextEdit *view = targetView();
    // Replaces whatever is in the field, so moving the cursor in the view discards an address
    // typed but not yet set.
    m_address->setText(view ? linkAddressAtSelection(view) : QString());
    updateButtons();
}

// Leaves the typed text alone while there is a target and clears it when there is none. A view
// that takes no edits still shows its address, but both buttons stay off.
void LinkPanel::updateButtons()
{
    if (!isVisible())
        return;
    QTextEdit *view = targetView();
    const bool takesEdits = view && TextFormatting::takesEdits(view);
    if (!view && !m_address->text().isEmpty())
        m_address->clear();
    m_address->setEnabled(view != nullptr);
    m_label->setEnabled(view != nullptr);
    const auto [from, to] = view ? linkRange(view) : std::pair<int, int>{0, 0};
    m_setLink->setEnabled(takesEdits && from < to && !m_address->text().trimmed().isEmpty());
    // takesEdits is false without a view, so the document is not reached through a null pointer.
    m_removeLink->setEnabled(takesEdits && from < to && hasLinkIn(view->document(), from, to));
}

void LinkPanel::applyAddress()
{
    QTextEdit *view = targetView();
    // Return in the field arrives here whether or not the button is enabled, so its state is
    // checked again.
    if (!view || !m_setLink->isEnabled()) {
        Workspace::beep();
        return;
    }
    setLink(view, m_address->text());
    showAddress();
}

void LinkPanel::removeTargetLink()
{
    QTextEdit *view = targetView();
    if (!view || !m_removeLink->isEnabled()) {
        Workspace::beep();
        return;
    }
    removeLink(view);
    showAddress();
}

// Gives the first address in the range: for plain text followed by link A and link B it is A's. A
// range without links gives an empty string.
QString LinkPanel::linkAddressAtSelection(const QTextEdit *view)
{
    const auto [from, to] = linkRange(view);
    QString address;
    forEachRun(view->document(), from, to, [&address](int, int, const QTextCharFormat &f) {
        address = linkOf(f);
        return address.isEmpty();
    });
    return address;
}

std::pair<int, int> LinkPanel::linkRange(const QTextEdit *view)
{
    const QTextCursor cursor = view->textCursor();
    if (cursor.hasSelection())
        return {cursor.selectionStart(), cursor.selectionEnd()};
    // The link the caret is in or at the end of.
    const QTextDocument *doc = view->document();
    const int at = cursor.position();
    // The character after the caret is tried first, then the one before. For a link over 4 to 8,
    // carets 4 to 7 are found by the first try and caret 8 by the second, through position 7.
    // Between two links the later one wins. At the start of a paragraph there is no second try, as
    // only a break comes before.
    const auto after = linkRunAt(doc, at);
    if (after.first < after.second)
        return after;
    return at > 0 && cursor.positionInBlock() > 0 ? linkRunAt(doc, at - 1) : std::pair<int, int>{0, 0};
}

// False means that the document was left as it was.
bool LinkPanel::setLink(QTextEdit *view, const QString &typed)
{
    const QString address = typed.trimmed();
    const auto [from, to] = linkRange(view);
    if (address.isEmpty() || from >= to || !TextFormatting::takesEdits(view))
        return false;
    // Looks for one run that would really change. Pictures are passed over here as they are below,
    // so a selection of pictures alone, or of text that already has this address, is not touched.
    bool differs = false;
    forEachRun(view->document(), from, to, [&](int, int, const QTextCharFormat &f) {
        differs = f.objectType() == QTextFormat::NoObject && linkOf(f) != address;
        return !differs;
    });
    if (!differs)
        return false;
    TextFormatting::changeCharFormats(view, from, to, [&address](QTextCharFormat &f) {
        // A picture takes no link.
        if (f.objectType() != QTextFormat::NoObject)
            return;
        f.setAnchor(true);
        f.setAnchorHref(address);
    });
    return true;
}

bool LinkPanel::removeLink(QTextEdit *view)
{
    const auto [from, to] = linkRange(view);
    if (from >= to || !TextFormatting::takesEdits(view) || !hasLinkIn(view->document(), from, to))
        return false;
    TextFormatting::changeCharFormats(view, from, to, [](QTextCharFormat &f) {
        // Only the anchor's own properties are cleared here; this step leaves other formatting,
        // such as bold, in place.
        f.clearProperty(QTextFormat::IsAnchor);
        f.clearProperty(QTextFormat::AnchorHref);
        f.clearProperty(QTextFormat::AnchorName);
    });
    return true;
}

void LinkPanel::placeOnScreen(const QWidget *near)
{
    // The size has to be settled first, since the position is worked out from it.
    adjustSize();
    QScreen *screen = near ? near->screen() : this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (!m_placed && near) {
        // At first beside the top right corner of the window it works on.
        const QRect window = near->frameGeometry();
        // For a window whose right edge is 999 and top is 50, a panel 400 wide goes to 575, 146.
        // This happens once; later calls start from where the panel is.
        frame.moveTopLeft(QPoint(window.right() - frame.width() - 24, window.top() + 96));
        m_placed = true;
    }
    // Wholly on the screen, its title bar first.
    frame.setWidth(qMin(frame.width(), available.width()));
    frame.setHeight(qMin(frame.height(), available.height()));
    // QRect's right edge is left + width - 1, hence the + 1: on a screen from 0 to 1919 a panel
    // 400 wide may start at 1520 at most. Having cut the size to the screen first keeps the upper
    // bound from falling below the lower one.
    frame.moveLeft(qBound(available.left(), frame.left(), available.right() - frame.width() + 1));
    frame.moveTop(qBound(available.top(), frame.top(), available.bottom() - frame.height() + 1));
    move(frame.topLeft());
}

void LinkPanel::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget does not close on Escape as a dialog does, so it is handled here.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        closePanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LinkPanel::closeEvent(QCloseEvent *event)
{
    // Only hidden: the one panel is shown again as it was.
    event->ignore();
    closePanel();
}

void LinkPanel::closePanel()
{
    // Taken before the panel goes, so that the window that was main while it was up becomes key
    // again.
    QWidget *main = WindowTracker::shared().mainWindow();
    WindowTracker::shared().orderOut(this);
    if (main)
        WindowTracker::shared().makeKeyWindow(main);
}
