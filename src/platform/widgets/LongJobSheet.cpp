/*
 * Shows a running job as a progress sheet and holds back the user's input to other windows for as
 * long as the job's display exists. The registered factory makes a SheetDisplay, whose constructor
 * puts an InputGate on the application; show() then puts up the sheet, setProgress() moves its
 * bar, and the destructor takes down both. Display and gate share one QPointer to the sheet, so
 * while there is no visible sheet the gate blocks the listed input everywhere.
 */
#include "LongJobSheet.h"

#include "EditorProgressSheet.h"
#include "LongJob.h"
#include "Strings.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

std::function<void(EditorProgressSheet *)> s_sheetShown;
QPointer<EditorProgressSheet> s_sheetUp;

// Input for any window but the sheet goes nowhere while a job runs: the work
// reads what the user could otherwise change.
class InputGate : public QObject {
public:
    // Takes the address of the display's pointer, not the sheet itself, because the gate is at
    // work before show() makes the sheet.
    explicit InputGate(QPointer<EditorProgressSheet> *sheet) : m_sheet(sheet) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut:
            // Stopped even on the sheet, since a shortcut can run a command of another window.
            return true;
        case QEvent::Close:
            // Closes made by the program pass; only those from the window system are held back,
            // and the sheet's own are let through.
            if (!event->spontaneous() || onSheet(watched))
                return false;
            // A close event starts out accepted, so swallowing it without this would still let the
            // window close.
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return !onSheet(watched);
        default:
            return false;
        }
    }

private:
    bool onSheet(QObject *watched) const
    {
        const EditorProgressSheet *sheet = m_sheet->data();
        if (!sheet || !sheet->isVisible())
            return false;
        if (watched->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(watched);
            return widget == sheet || sheet->isAncestorOf(widget);
        }
        // Input reaches the native window before the widget in it, so the sheet's QWindow must
        // pass too or its Stop button would get no clicks.
        if (watched->isWindowType())
            return watched == sheet->windowHandle();
        return false;
    }

    QPointer<EditorProgressSheet> *m_sheet;
};

class SheetDisplay : public LongJob::Display {
public:
    explicit SheetDisplay(QApplication *application) : m_application(application), m_gate(&m_sheet)
    {
        m_application->installEventFilter(&m_gate);
    }

    ~SheetDisplay() override
    {
        m_application->removeEventFilter(&m_gate);
        if (EditorProgressSheet *up = m_sheet.data()) {
            // Another display may have put up its own sheet since; that one stays recorded.
            if (s_sheetUp == up)
                s_sheetUp = nullptr;
            up->end();
            up->deleteLater();
        }
    }

    void show(QObject *windowObject, const QString &message, std::function<void()> stop) override
    {
        auto *window = qobject_cast<QWidget *>(windowObject);
        auto *up = new EditorProgressSheet(window);
        m_sheet = up;
        if (window)
            up->setParentWindow(window);
        else
            up->setShownAlone(true);
        if (stop) {
            QPointer<QPushButton> button = up->cancelButton();
            up->setCancelAction([stop = std::move(stop), button] {
                stop();
                // Work that may not stop at once is waited for; Stop is not offered twice.
                if (button)
                    button->setEnabled(false);
            });
            button->setText(localizedString(QStringLiteral("Stop")));
        }
        up->startIndeterminate(message);
        s_sheetUp = up;
        up->redisplayNow();
        if (s_sheetShown)
            s_sheetShown(up);
    }

    void setProgress(qint64 done, qint64 total) override
    {
        EditorProgressSheet *up = m_sheet.data();
        if (!up || !up->progressBar() || total <= 0)
            return;
        QProgressBar *bar = up->progressBar();
        if (bar->maximum() != 1000)
            bar->setRange(0, 1000);
        // The bar counts in thousandths, as its int range could not hold every qint64 total: 300
        // of 1200 gives 250, and 1300 of 1200 is held at 1000.
        bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
    }

private:
    QApplication *m_application;
    QPointer<EditorProgressSheet> m_sheet;
    InputGate m_gate;
};

}  // namespace

namespace LongJobSheet {

void registerWithLongJobs()
{
    LongJob::setWindowLayer([]() -> std::unique_ptr<LongJob::Display> {
        auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
        // Without a QApplication there are no widgets, so no display is made.
        if (!application)
            return nullptr;
        return std::make_unique<SheetDisplay>(application);
    });
}

}  // namespace LongJobSheet

void LongJob::setSheetShownForTesting(std::function<void(EditorProgressSheet *)> shown)
{
    s_sheetShown = std::move(shown);
}

EditorProgressSheet *LongJob::sheetUp()
{
    return s_sheetUp.data();
}
