#pragma once

// What the tests of long jobs see of their sheets: each sheet as it comes up,
// "message [button]" (no button: "[]"), and the jobs' test settings put back.

#include "EditorProgressSheet.h"
#include "LongJob.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

inline QString longJobSheetShown(EditorProgressSheet *sheet)
{
    const QPushButton *stop = sheet->cancelButton();
    return sheet->progressMessage()->text() + QStringLiteral(" [") + (stop->isVisible() ? stop->text() : QString()) +
           QLatin1Char(']');
}

struct LongJobSheets {
    QStringList shown;

    // Notes every sheet that comes up; act, when given, is called with it once
    // the event loop turns again.
    void note(std::function<void(EditorProgressSheet *)> act = {})
    {
        LongJob::setSheetShownForTesting([this, act](EditorProgressSheet *sheet) {
            shown.append(longJobSheetShown(sheet));
            if (act)
                QTimer::singleShot(0, sheet, [sheet, act] { act(sheet); });
        });
    }

    // The long jobs as shipped again, and nothing noted.
    static void reset()
    {
        LongJob::setItemsForWorkerForTesting(-1);
        LongJob::setStartDelayForTesting(std::chrono::milliseconds(0));
        LongJob::setSheetShownForTesting({});
    }
};
