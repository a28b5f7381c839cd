#pragma once

// What the tests of long jobs see of their sheets: each sheet as it comes up,
// "message [button]" (no button: "[]"), and the jobs' test settings put back.

#include "EditorProgressSheet.h"
#include "LongJob.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTest>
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
    // The window of the sheet stopEach() stopped.
    QWidget *stoppedOn = nullptr;

    // Every job on a worker, however small, and every sheet noted, afresh.
    void start()
    {
        shown.clear();
        stoppedOn = nullptr;
        LongJob::setItemsForWorkerForTesting(0);
        note();
    }

    // Every sheet stopped as a person stops it, by Escape or by its Stop
    // button; the jobs are made a minute long, so that one that does not stop
    // ends late and changed.
    void stopEach(bool escape)
    {
        LongJob::setStartDelayForTesting(std::chrono::seconds(60));
        note([this, escape](EditorProgressSheet *sheet) {
            stoppedOn = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
            if (escape)
                QTest::keyClick(sheet, Qt::Key_Escape);
            else
                QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
    }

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
