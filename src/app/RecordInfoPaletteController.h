#pragma once

// The Record Info palette: one small floating window for the application that
// shows when the shown record was modified and created, by whom, and its size.
// Every editor window gives it its shown record's information when it shows a
// record, when it becomes the main window and after an edit; filling it does
// not show it, and it keeps the last record's texts, whatever window that
// record belongs to. Made with the first editor window, kept until the
// application controller goes.

#include "editor/RecordInfoPalette.h"
#include "platform/widgets/WindowController.h"

#include <QString>

class QLabel;

class RecordInfoPaletteController : public WindowController, public RecordInfoPalette {
    Q_OBJECT
public:
    explicit RecordInfoPaletteController(QObject *parent = nullptr);
    ~RecordInfoPaletteController() override;

    static QString nibName() { return QStringLiteral("RecordInfoPalette"); }
    // The application controller's palette, made on first use; null without an
    // application controller.
    static RecordInfoPaletteController *sharedRecordInfoPaletteController();
    // Gives every editor window the palette and the "showRecordInfo:" command
    // (Records > Record Info). Once, at start.
    static void registerWithEditorWindows();

    // Entries 0, 2, 3, 5 and 6 of the record information: modified on, created
    // on, modified by, created by, size. A missing entry shows empty.
    void setRecordInfo(const QStringList &info) override;
    // Shows the palette in front without taking the keyboard from the window.
    void showWindow(QObject *sender) override;
    using WindowController::showWindow;

    // ---- outlets
    QLabel *modifiedOnText() const { return m_modifiedOnText; }
    QLabel *createdOnText() const { return m_createdOnText; }
    QLabel *modifiedByText() const { return m_modifiedByText; }
    QLabel *createdByText() const { return m_createdByText; }
    QLabel *recordSizeText() const { return m_recordSizeText; }

protected:
    void loadWindow() override;
    bool windowShouldClose() override { return true; }

private:
    QLabel *m_modifiedOnText = nullptr;
    QLabel *m_createdOnText = nullptr;
    QLabel *m_modifiedByText = nullptr;
    QLabel *m_createdByText = nullptr;
    QLabel *m_recordSizeText = nullptr;
};
