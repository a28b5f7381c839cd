#pragma once

// The Datafile Hot Keys window: gives up to ten datafiles a Command-digit key
// (Ctrl+1 to Ctrl+9 and Ctrl+0) that opens them from the Datafiles menu.
//
// The window edits a working copy of the user default "HotKeySettings"
// (entries {"Mode": digit, "Path": "~" path, "KeyEquivalent": digit}, new
// ones first). Save writes the list and rebuilds the Datafiles menu. Clearing
// a digit writes the list at once, and choosing a datafile for a digit first
// clears it, so a cancelled choice leaves the digit empty; Cancel drops only
// the datafiles chosen since the window opened.

#include "platform/widgets/WindowController.h"
#include "platform/plist/Value.h"

#include <QString>

#include <array>

class QLineEdit;
class QPushButton;

class HotKeyController : public WindowController {
    Q_OBJECT
public:
    // Loads the window, shows it and prepares it from the stored list.
    explicit HotKeyController(QObject *parent = nullptr);
    ~HotKeyController() override;

    static QString nibName() { return QStringLiteral("HotKeyController"); }

    // Fills the working list and the ten path fields.
    void prepare();

    // ---- actions (the sender is one of the digit buttons where it matters)
    void clickedHotKey(QObject *sender);
    void browse(QObject *sender);
    void clickedTrashButton(QObject *sender);
    void clickedSaveButton(QObject *sender = nullptr);
    void clickedCancelButton(QObject *sender = nullptr);
    void help(QObject *sender = nullptr);

    // ---- the window's parts, by digit 0-9
    QPushButton *hotKeyButton(int digit) const;
    QPushButton *trashButton(int digit) const;
    QLineEdit *pathField(int digit) const;
    // The working list.
    plist::ArrayPtr originalDatafileListArray() const { return g_originalDatafileListArray; }

protected:
    void loadWindow() override;
    bool windowShouldClose() override { return true; }

private:
    static int tagOf(QObject *sender);
    void clearDigit(int digit);
    void showPath(int digit, const QString &path);
    void writeList();

    plist::ArrayPtr g_originalDatafileListArray;
    plist::ArrayPtr g_newDatafileListArray;
    int g_hotKeyButtonHit = -1;
    std::array<QPushButton *, 10> m_hotKeyButtons{};
    std::array<QPushButton *, 10> m_trashButtons{};
    std::array<QLineEdit *, 10> m_pathFields{};
};
