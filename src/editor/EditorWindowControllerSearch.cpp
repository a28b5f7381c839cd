// The window's search controller, and what the find box asks of the window:
// selecting the first or last character of the freeform text.

#include "EditorWindowController.h"

#include "EditorSearchHook.h"
#include "FreeformTextView.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// Makes the window's search controller with a factory handed in from outside, and selects the
// first or last character of the freeform text. The factory is one for all windows and must be set
// before makeSearchController is called, which otherwise makes nothing.
EditorWindowController::SearchControllerFactory &searchControllerFactory()
{
    static EditorWindowController::SearchControllerFactory factory;
    return factory;
}

void selectCharacter(FreeformTextView *view, bool last)
{
    if (!view)
        return;
    // Qt counts the closing paragraph separator too, so an empty document has a count of 1 and a
    // length of 0. For "abc" the length is 3: the last character runs from 2 to 3, the first from
    // 0 to 1.
    const int length = view->document()->characterCount() - 1;
    if (length <= 0)
        return;
    QTextCursor cursor(view->document());
    cursor.setPosition(last ? length - 1 : 0);
    cursor.setPosition(last ? length : 1, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

}  // namespace

void EditorWindowController::setSearchControllerFactory(SearchControllerFactory factory)
{
    searchControllerFactory() = std::move(factory);
}

void EditorWindowController::makeSearchController()
{
    // A controller already made is kept, even if the factory was replaced since.
    if (const SearchControllerFactory &factory = searchControllerFactory(); factory && !m_editorSearchController)
        m_editorSearchController = factory(this);
}

void EditorWindowController::highlightBeginningOfCurrentRecord()
{
    selectCharacter(m_freeformTextView, false);
}

void EditorWindowController::highlightEndOfCurrentRecord()
{
    selectCharacter(m_freeformTextView, true);
}
