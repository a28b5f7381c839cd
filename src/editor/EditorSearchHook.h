#pragma once

// What an editor window asks of its search controller, the owner of the find
// box's buttons and searches. The search commands make one for every window
// (EditorWindowController::setSearchControllerFactory) when they register; the
// editor never includes them and reaches them only through this.

class EditorSearchHook {
public:
    virtual ~EditorSearchHook() = default;

    // The window was prepared for its datafile: the find box's buttons show the
    // datafile's find mode, entry style and case option.
    virtual void findBoxPrepared() = 0;
    // The search option lock (the user default "MagnifyingGlassDisabled") was
    // set: the option button's tooltip follows it.
    virtual void searchOptionLockChanged() = 0;
};
