/*
 * Runs the parse of a datafile as a stoppable job and passes on what it gave. The worker fills a
 * Parse that it shares with the caller, and the caller's reason, notes and tree are taken from it
 * only after a run that was not stopped. A stopped run fills in the reason and the stop text
 * alone.
 */
#include "DatafileTreeReading.h"

#include "LongJob.h"
#include "ParseAhead.h"
#include "Strings.h"

#include <QFileInfo>

#include <memory>

namespace DatafileTreeReading {

namespace {

struct Parse {
    std::optional<plist::Value> root;
    QString reason;
    plist::ReadNotes notes;
};

}  // namespace

std::optional<plist::Value> readTree(const QString &path, QString *reason, plist::ReadNotes *notes, QString *stopped,
                                     std::function<void(const plist::Value &root)> alsoOnWorker,
                                     std::shared_ptr<plist::ChildTaker> recordsTaker)
{
    const QFileInfo info(path);
    LongJob job(nullptr, Strings::stringWithFormat(localizedString(QStringLiteral("Opening “%@”…")),
                                                   info.completeBaseName()));
    job.setStoppable(true);
    // The parse cannot look at Stop: it is left to end by itself, and owns what it fills.
    job.setLeftToFinishOnStop(true);
    // Held by this call and by the job's closure together: after Stop this function returns while
    // the parse may still be writing here, so a local would be gone under it.
    auto parse = std::make_shared<Parse>();
    const LongJob::Outcome outcome =
        job.run(info.size() / 1000, [parse, path, alsoOnWorker = std::move(alsoOnWorker),
                                     recordsTaker = std::move(recordsTaker)](LongJob::Control &) {
            parse->root = ParseAhead::readFile(path, &parse->reason, &parse->notes, recordsTaker.get());
            if (parse->root && alsoOnWorker)
                alsoOnWorker(*parse->root);
        });
    if (outcome == LongJob::Outcome::Stopped) {
        if (reason)
            *reason = Document::readStoppedReason();
        if (stopped)
            *stopped = Document::readStoppedReason();
        return std::nullopt;
    }
    // Also done when a tree was read, so *reason then loses its earlier text.
    if (reason)
        *reason = parse->reason;
    if (notes)
        *notes = parse->notes;
    return std::move(parse->root);
}

}  // namespace DatafileTreeReading
