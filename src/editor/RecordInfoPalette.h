#pragma once

// What an editor window sees of the application's record info palette: the
// one small window that shows the shown record's dates, authors and size. The
// application makes it and hands it to the editor windows
// (EditorWindowController::setRecordInfoPaletteProvider).

#include <QStringList>

class QObject;

class RecordInfoPalette {
public:
    virtual ~RecordInfoPalette() = default;
    // Seven strings, as DatafileSession::shownRecordInfo() builds them.
    virtual void setRecordInfo(const QStringList &info) = 0;
    // Brings the palette to the front.
    virtual void showWindow(QObject *sender) = 0;
};
