/*
 * Holds the settings and the result of a file panel and leaves the showing to the current
 * ModalPresenter. Setters fill a State, a run clears the old choice, setChosenPaths records the
 * new one, and the caller reads paths() afterwards. Copies of a handle point to one State, so a
 * choice recorded through a copy reaches the caller's panel too.
 */
#include "FilePanel.h"

#include "ModalPresenter.h"

#include <QDir>
#include <QFileInfo>

// One struct serves both kinds, so an open panel can travel as a plain SavePanel handle and lose
// none of its settings.
struct SavePanel::State {
    Kind kind = Kind::Save;
    QString title;
    QString prompt;
    QString message;
    QString directory;
    QString name;
    QStringList allowedTypes;
    bool canCreateDirectories = true;
    bool canSelectHiddenExtension = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool multiple = false;
    bool resolvesAliases = true;
    QStringList chosen;
};

SavePanel::SavePanel() : SavePanel(Kind::Save) {}
SavePanel::SavePanel(Kind kind) : d(std::make_shared<State>()) { d->kind = kind; }

SavePanel::Kind SavePanel::kind() const { return d->kind; }
QString SavePanel::title() const { return d->title; }
void SavePanel::setTitle(const QString &title) { d->title = title; }
QString SavePanel::prompt() const { return d->prompt; }
void SavePanel::setPrompt(const QString &prompt) { d->prompt = prompt; }
QString SavePanel::message() const { return d->message; }
void SavePanel::setMessage(const QString &message) { d->message = message; }
QString SavePanel::directory() const { return d->directory; }
void SavePanel::setDirectory(const QString &path) { d->directory = path; }
QString SavePanel::nameFieldStringValue() const { return d->name; }
void SavePanel::setNameFieldStringValue(const QString &name) { d->name = name; }
QStringList SavePanel::allowedFileTypes() const { return d->allowedTypes; }

void SavePanel::setAllowedFileTypes(const QStringList &extensions)
{
    d->allowedTypes.clear();
    for (QString e : extensions) {
        // ".nv3" becomes "nv3", while "." becomes empty and is dropped, since an empty type would
        // match names without an extension.
        while (e.startsWith(QLatin1Char('.')))
            e.remove(0, 1);
        if (!e.isEmpty())
            d->allowedTypes.append(e);
    }
}

bool SavePanel::canCreateDirectories() const { return d->canCreateDirectories; }
void SavePanel::setCanCreateDirectories(bool can) { d->canCreateDirectories = can; }
bool SavePanel::canSelectHiddenExtension() const { return d->canSelectHiddenExtension; }
void SavePanel::setCanSelectHiddenExtension(bool can) { d->canSelectHiddenExtension = can; }
QStringList SavePanel::paths() const { return d->chosen; }
QString SavePanel::path() const { return d->chosen.isEmpty() ? QString() : d->chosen.first(); }

void SavePanel::setChosenPaths(const QStringList &paths)
{
    QStringList result;
    for (const QString &p : paths) {
        if (p.isEmpty())
            continue;
        // A relative path is taken from the panel's directory, so that must be set before the
        // choice is recorded.
        QString abs = QDir::cleanPath(QFileInfo(p).isAbsolute() ? p : QDir(d->directory).absoluteFilePath(p));
        if (d->kind == Kind::Save && !d->allowedTypes.isEmpty()) {
            const QString name = QFileInfo(abs).fileName();
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const QString ext = dot > 0 ? name.mid(dot + 1) : QString();
            // The extension is appended, not swapped. With nv3 allowed, "Plan.NV3" stays,
            // "Plan.txt" becomes "Plan.txt.nv3", and ".nv3", whose only dot is at 0, becomes
            // ".nv3.nv3".
            if (!d->allowedTypes.contains(ext, Qt::CaseInsensitive))
                abs += QLatin1Char('.') + d->allowedTypes.first();
        }
        result.append(abs);
    }
    // A save panel keeps one path whatever multiple says. Empty paths were skipped above, so they
    // do not take that place.
    if (d->kind == Kind::Save || !d->multiple)
        result = result.mid(0, 1);
    d->chosen = result;
}

int SavePanel::runModal()
{
    d->chosen.clear();
    const int r = ModalPresenter::current()->runPanel(*this);
    if (r != OK)
        d->chosen.clear();
    // OK without a recorded path counts as Cancel, so after OK path() is not empty.
    return r == OK && !d->chosen.isEmpty() ? OK : Cancel;
}

void SavePanel::beginSheetModalForWindow(QWidget *window, std::function<void(int)> completion)
{
    d->chosen.clear();
    // The closures hold their own handle, so the State lives until the sheet has ended even if the
    // caller's panel object is gone.
    SavePanel self = *this;
    ModalPresenter::beginSheet(
        window,
        [self](QWidget *top, std::function<void(int)> finish) { ModalPresenter::current()->beginPanelSheet(self, top, finish); },
        [self, completion = std::move(completion)](int code) {
            // The same rule as in runModal, applied before completion runs so that it finds no
            // paths left after a Cancel.
            const int r = code == OK && !self.d->chosen.isEmpty() ? OK : Cancel;
            if (r != OK)
                self.d->chosen.clear();
            if (completion)
                completion(r);
        });
}

OpenPanel::OpenPanel() : SavePanel(Kind::Open) {}
// The new State made by the base constructor is replaced at once by the given one, so kind and
// settings are those of the panel passed in; nothing is converted.
OpenPanel::OpenPanel(std::shared_ptr<State> state) : SavePanel(Kind::Open) { d = std::move(state); }

OpenPanel OpenPanel::fromPanel(const SavePanel &panel)
{
    return OpenPanel(panel.d);
}

bool OpenPanel::canChooseFiles() const { return d->canChooseFiles; }
void OpenPanel::setCanChooseFiles(bool can) { d->canChooseFiles = can; }
bool OpenPanel::canChooseDirectories() const { return d->canChooseDirectories; }
void OpenPanel::setCanChooseDirectories(bool can) { d->canChooseDirectories = can; }
bool OpenPanel::allowsMultipleSelection() const { return d->multiple; }
void OpenPanel::setAllowsMultipleSelection(bool allows) { d->multiple = allows; }
bool OpenPanel::resolvesAliases() const { return d->resolvesAliases; }
void OpenPanel::setResolvesAliases(bool resolves) { d->resolvesAliases = resolves; }
