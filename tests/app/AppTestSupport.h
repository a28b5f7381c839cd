#pragma once

// Shared pieces of the application shell's tests: fresh user defaults, a
// stand-in datafile window, datafiles copied from the fixtures, and the
// application's event loop run as main() runs it.

#include "TestSupport.h"

#include "model/DatafileDocument.h"
#include "model/DatafileRecordSession.h"
#include "model/DatafileWindow.h"
#include "platform/Document.h"
#include "platform/DocumentController.h"
#include "platform/Timer.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>

#include <functional>

namespace apptest {

// Forgets every stored default: the next controller starts as on a first launch.
inline void resetDefaults()
{
    UserDefaults::resetStandardUserDefaults();
    QFile::remove(UserDefaults::defaultPersistentDomainPath());
    UserDefaults::resetStandardUserDefaults();
}

// A datafile written by Python's plistlib (or another fixture), copied to path;
// a fixture that cannot be copied fails the running test, naming it.
inline bool copyDatafile(const QString &path, const QString &fixture = QStringLiteral("model/foreign.nv3"),
                         std::source_location where = std::source_location::current())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return !testsupport::copyFixture(fixture, path, where).isEmpty();
}

// The least window a datafile needs to open and close the way an editor window does.
class TestDatafileWindow : public WindowController, public DatafileWindow, public DatafileRecordSession {
public:
    explicit TestDatafileWindow(DatafileDocument *document) : m_document(document) {}

    bool canSaveChanges() const override { return true; }
    bool nowSyncing() const override { return false; }
    void writeBackShownRecordInPlace() override {}
    void goToNextRecord() override {}
    void setShownRecordDirty(bool) override {}
    DatafileRecordSession *recordSession() override { return this; }
    bool isEditingField() const override { return false; }
    void endEditing() override {}
    void activateFindBox() override {}
    void setIsClone(bool) override {}
    void prepare() override {}
    RecordDataPtr recordAtIndex(qint64) const override { return nullptr; }

protected:
    void loadWindow() override
    {
        auto *w = new QMainWindow;
        w->setObjectName(QFileInfo(m_document ? m_document->fileURL() : QString()).completeBaseName());
        w->resize(300, 200);
        setWindow(w);
    }

private:
    QPointer<DatafileDocument> m_document;
};

inline void useTestWindows()
{
    DatafileDocument::setWindowControllerFactory(
        [](DatafileDocument *document) -> WindowController * { return new TestDatafileWindow(document); });
}

// Runs the application's event loop as main() does, with act done on its first
// turn and the timers that fall due firing as they would. True when the
// application ended by itself; false when it still ran after timeoutMs (a
// guard against a quit that never comes, not a measure of time).
inline bool applicationEnds(const std::function<void()> &act, int timeoutMs = 10000)
{
    constexpr int stillRunning = 0x51;
    QTimer::singleShot(0, qApp, act);
    QTimer due;
    QObject::connect(&due, &QTimer::timeout, qApp, [] { Timer::fireDueTimers(); });
    due.start(5);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(stillRunning); });
    guard.start(timeoutMs);
    return QApplication::exec() == 0;
}

inline void closeAllDocuments()
{
    const auto documents = DocumentController::sharedDocumentController().documents();
    for (Document *d : documents)
        d->close();
}

}  // namespace apptest
