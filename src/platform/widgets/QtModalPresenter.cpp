/*
 * Turns the requests of the modal layer into Qt dialogs and desktop calls. The begin methods for
 * alerts, files, colours, fonts and printing share one path: build the dialog, make it modal on
 * its window or on the application, connect finished, open it and return. The handler then reads
 * the answer, schedules the dialog's deletion and calls done last. runAlert and runPanel wait in
 * exec instead and delete the dialog themselves. A global initialiser at the end registers this
 * presenter as the standard one and sends sheets through the Sheets queue.
 */
#include "QtModalPresenter.h"

#include "LongJobSheet.h"
#include "Sheets.h"
#include "Strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The role that places an alert's button where this desktop puts such a button
// (the platform theme's button order): the first is the default, "Cancel"
// goes, and the others are the alternatives beside them ("Don't Save"). The
// answer still follows the order the buttons were added in.
QMessageBox::ButtonRole roleOfButton(const Alert &alert, qsizetype index)
{
    // A lone button (OK) is the default that Escape also answers, not a rejection.
    if (index > 0 && Alert::FirstButtonReturn + int(index) == alert.escapeCode())
        return QMessageBox::RejectRole;
    // With the buttons "Save", "Cancel", "Don't Save" and escape code FirstButtonReturn + 1, index
    // 0 is accepted, index 1 rejected above, and index 2 gets the destructive role.
    return index == 0 ? QMessageBox::AcceptRole : QMessageBox::DestructiveRole;
}

// Fills buttons in the order of the alert's titles; answerOf turns a position in that list back
// into a return code, so the order must stay. The caller deletes the box.
QMessageBox *makeBox(const Alert &alert, QWidget *parent, QList<QAbstractButton *> *buttons)
{
    auto *box = new QMessageBox(parent);
    // Alerts show names and replies from files and the network: never as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.messageText());
    box->setInformativeText(alert.informativeText());
    // Qt creates this label only when an informative text is set, so the search comes after that.
    // It goes by Qt's internal object name, and where nothing is found the format is left alone.
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    switch (alert.alertStyle()) {
    case Alert::Style::Critical: box->setIcon(QMessageBox::Critical); break;
    case Alert::Style::Informational: box->setIcon(QMessageBox::Information); break;
    case Alert::Style::Warning: box->setIcon(QMessageBox::Warning); break;
    }
    // The alert's own icon replaces the style's. The pixmap is asked for at the screen's ratio: 64
    // by 64 at ratio 2 is drawn from 128 by 128 pixels.
    if (!alert.icon().isNull())
        box->setIconPixmap(alert.icon().pixmap(QSize(64, 64), box->devicePixelRatioF()));
    const QStringList titles = alert.buttonTitles();
    for (qsizetype i = 0; i < titles.size(); ++i)
        buttons->append(box->addButton(titles.at(i), roleOfButton(alert, i)));
    if (!buttons->isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton *>(buttons->first()));
    // The code counts from FirstButtonReturn, so the difference is the position in the list:
    // FirstButtonReturn + 1 is the second button. It must name a button that was added.
    box->setEscapeButton(buttons->at(alert.escapeCode() - Alert::FirstButtonReturn));
    if (alert.showsSuppressionButton()) {
        auto *check = new QCheckBox(alert.suppressionButtonTitle());
        check->setChecked(alert.suppressionButtonState());
        // The box takes ownership of the check box, which is why it is made without a parent.
        box->setCheckBox(check);
    }
    return box;
}

int answerOf(QMessageBox *box, const Alert &alert, const QList<QAbstractButton *> &buttons)
{
    // The setter needs an alert that is not const. The tick is passed on whichever button closed
    // the box, Cancel included.
    Alert a = alert;
    if (box->checkBox())
        a.setSuppressionButtonState(box->checkBox()->isChecked());
    // The role plays no part in the answer: the third button added gives FirstButtonReturn + 2
    // wherever the desktop placed it. A null clicked button is not in the list and gives -1.
    const qsizetype i = buttons.indexOf(box->clickedButton());
    if (i >= 0)
        return Alert::FirstButtonReturn + int(i);
    // Closed without a button: as Escape answers.
    return alert.escapeCode();
}

// Puts all extensions into one filter entry, so the user sees them together: "txt" and "001" give
// "*.txt *.TXT *.001". An extension without letters has no second case and is listed once. An
// empty list gives no filter.
QStringList filtersFor(const QStringList &extensions)
{
    if (extensions.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &e : extensions) {
        patterns << QStringLiteral("*.") + e.toLower();
        if (e.toLower() != e.toUpper())
            patterns << QStringLiteral("*.") + e.toUpper();
    }
    return {patterns.join(QLatin1Char(' '))};
}

QFileDialog *makeDialog(const SavePanel &panel, QWidget *parent)
{
    auto *dlg = new QFileDialog(parent, panel.title(), panel.directory());
    // Qt's own widget dialog has a layout that the message can be added to below; a native one
    // would not show that label.
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    // The title has first claim on the title bar. A message alone takes its place; with both, the
    // message gets a line inside the dialog instead.
    if (!panel.title().isEmpty())
        dlg->setWindowTitle(panel.title());
    else if (!panel.message().isEmpty())
        dlg->setWindowTitle(panel.message());
    if (!panel.prompt().isEmpty())
        dlg->setLabelText(QFileDialog::Accept, panel.prompt());
    if (!panel.message().isEmpty() && !panel.title().isEmpty()) {
        // rowCount is the first free row, and the span of -1 reaches the right edge. If the layout
        // is not a grid, the message is left out.
        if (auto *grid = qobject_cast<QGridLayout *>(dlg->layout()))
            grid->addWidget(new QLabel(panel.message(), dlg), grid->rowCount(), 0, 1, -1);
    }
    const QStringList filters = filtersFor(panel.allowedFileTypes());
    if (!filters.isEmpty())
        dlg->setNameFilters(filters);
    // ReadOnly takes away the new folder button, and renaming and deleting in the dialog with it.
    if (!panel.canCreateDirectories())
        dlg->setOption(QFileDialog::ReadOnly, true);
    if (panel.kind() == SavePanel::Kind::Save) {
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->setFileMode(QFileDialog::AnyFile);
        // The first allowed type completes a name typed without one: "report" becomes "report.txt"
        // when that type is "txt".
        if (!panel.allowedFileTypes().isEmpty())
            dlg->setDefaultSuffix(panel.allowedFileTypes().first());
        if (!panel.nameFieldStringValue().isEmpty())
            dlg->selectFile(panel.nameFieldStringValue());
    } else {
        // The open options are not part of SavePanel, so they are fetched through an OpenPanel
        // made from it.
        const OpenPanel open = OpenPanel::fromPanel(panel);
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        // Directory mode is used only when files are ruled out. A panel that allows both files and
        // directories gets a file mode.
        if (open.canChooseDirectories() && !open.canChooseFiles()) {
            dlg->setFileMode(QFileDialog::Directory);
            dlg->setOption(QFileDialog::ShowDirsOnly, true);
        } else {
            dlg->setFileMode(open.allowsMultipleSelection() ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        }
        if (!open.resolvesAliases())
            dlg->setOption(QFileDialog::DontResolveSymlinks, true);
        // A proposed name selects that file, where there is one.
        if (!panel.nameFieldStringValue().isEmpty())
            dlg->selectFile(panel.nameFieldStringValue());
    }
    return dlg;
}

}  // namespace

int QtModalPresenter::runAlert(Alert alert)
{
    QList<QAbstractButton *> buttons;
    // The active window may be null, and the box then has no parent.
    QMessageBox *box = makeBox(alert, QApplication::activeWindow(), &buttons);
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    // The answer is read from the box's buttons and check box, so this must come before the
    // delete.
    const int code = answerOf(box, alert, buttons);
    delete box;
    return code;
}

void QtModalPresenter::beginAlertSheet(Alert alert, QWidget *window, std::function<void(int)> done)
{
    // The list is still needed when the box finishes, long after this method has returned, so the
    // handler shares its ownership.
    auto buttons = std::make_shared<QList<QAbstractButton *>>();
    QMessageBox *box = makeBox(alert, window, buttons.get());
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QDialog::finished, box, [box, alert, buttons, done] {
        const int code = answerOf(box, alert, *buttons);
        // The box is still emitting finished here, so it cannot be deleted at once. done comes
        // last because it may open the next dialog or close the window.
        box->deleteLater();
        done(code);
    });
    box->open();
}

int QtModalPresenter::runPanel(SavePanel panel)
{
    QFileDialog *dlg = makeDialog(panel, QApplication::activeWindow());
    dlg->setWindowModality(Qt::ApplicationModal);
    const int r = dlg->exec();
    // A cancelled dialog leaves the panel's chosen paths as they were.
    if (r == QDialog::Accepted)
        panel.setChosenPaths(dlg->selectedFiles());
    delete dlg;
    return r == QDialog::Accepted ? SavePanel::OK : SavePanel::Cancel;
}

void QtModalPresenter::beginPanelSheet(SavePanel panel, QWidget *window, std::function<void(int)> done)
{
    QFileDialog *dlg = makeDialog(panel, window);
    dlg->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // mutable, because setChosenPaths changes the captured panel, which a plain lambda would hold
    // as const.
    QObject::connect(dlg, &QDialog::finished, dlg, [dlg, panel, done](int result) mutable {
        if (result == QDialog::Accepted)
            panel.setChosenPaths(dlg->selectedFiles());
        dlg->deleteLater();
        done(result == QDialog::Accepted ? SavePanel::OK : SavePanel::Cancel);
    });
    dlg->open();
}

// Uses show, since a plain QWidget has no open. Modality is not set here: Sheets sets it before it
// calls this, and watches for the end itself.
void QtModalPresenter::showSheet(QWidget *dialog, QWidget *)
{
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void QtModalPresenter::hideSheet(QWidget *dialog)
{
    dialog->hide();
}

void QtModalPresenter::beginColorPanel(const QColor &initial, const QString &title, QWidget *window,
                                       std::function<void(std::optional<QColor>)> done)
{
    auto *dlg = new QColorDialog(initial, window);
    dlg->setWindowTitle(title);
    dlg->setOption(QColorDialog::ShowAlphaChannel, false);
    dlg->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // An empty optional tells the caller of a cancel. The colour must be valid as well, so an
    // accepted dialog without a colour counts as cancelled too.
    QObject::connect(dlg, &QDialog::finished, dlg, [dlg, done](int result) {
        const QColor chosen = dlg->selectedColor();
        dlg->deleteLater();
        done(result == QDialog::Accepted && chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt);
    });
    dlg->open();
}

void QtModalPresenter::beginFontPanel(const QFont &initial, const QString &title, QWidget *window,
                                      std::function<void(std::optional<QFont>)> done)
{
    auto *dlg = new QFontDialog(initial, window);
    dlg->setWindowTitle(title);
    dlg->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Only the result tells a cancel from a choice here, as QFont has no invalid value to test.
    QObject::connect(dlg, &QDialog::finished, dlg, [dlg, done](int result) {
        const QFont chosen = dlg->selectedFont();
        dlg->deleteLater();
        done(result == QDialog::Accepted ? std::optional<QFont>(chosen) : std::nullopt);
    });
    dlg->open();
}

void QtModalPresenter::beep()
{
    QApplication::beep();
}

QUrl QtModalPresenter::desktopURL(const QString &url)
{
    static const QString kTelephone = QStringLiteral("tel://");
    if (url.startsWith(kTelephone, Qt::CaseInsensitive))
        return QUrl(QStringLiteral("tel:") + url.mid(kTelephone.size()), QUrl::TolerantMode);
    return QUrl(url, QUrl::TolerantMode);
}

bool QtModalPresenter::openURL(const QString &url)
{
    const QUrl u = desktopURL(url);
    if (!u.isValid())
        return false;
    // Only a local file with a fragment takes the detour. If the forwarding page cannot be
    // written, the address is opened directly below.
    if (u.isLocalFile() && u.hasFragment()) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        const QString forwarding = forwardingPage(u, cache + QStringLiteral("/Norvane/Pages"));
        if (!forwarding.isEmpty())
            return QDesktopServices::openUrl(QUrl::fromLocalFile(forwarding));
    }
    return QDesktopServices::openUrl(u);
}

// The file is named after the first 16 hex digits of the page's own hash, so opening an address
// again rewrites the same file and adds no new one.
QString QtModalPresenter::forwardingPage(const QUrl &url, const QString &folder)
{
    // Encoded for the URL first, then escaped for the HTML attribute: an "&" between query items
    // is written as "&amp;" and read back by the browser as "&".
    const QString target = url.toString(QUrl::FullyEncoded).toHtmlEscaped();
    // Both values go in through one arg call, which fills the markers in a single pass. Chained
    // calls would take an encoded "%2C" in the target for the marker %2 and put the title there.
    const QByteArray page = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                                           "<meta http-equiv=\"refresh\" content=\"0; url=%1\">\n"
                                           "<title>%2</title></head>\n"
                                           "<body><p><a href=\"%1\">%2</a></p></body></html>\n")
                                .arg(target, url.fileName().toHtmlEscaped())
                                .toUtf8();
    // One page per address: two opened at once do not overwrite each other.
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(page, QCryptographicHash::Sha1).toHex().left(16)) +
        QStringLiteral(".html");
    if (!QDir().mkpath(folder))
        return QString();
    // QSaveFile writes to a temporary file and renames it on commit, so a browser does not read
    // half a page. A failed or short write returns empty and leaves an earlier page in place.
    QSaveFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit())
        return QString();
    return file.fileName();
}

bool QtModalPresenter::openFile(const QString &path)
{
    // A missing path answers false without asking the desktop to open anything.
    return QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtModalPresenter::revealFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // The desktop's file manager selects the item when it offers the FileManager1 service.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs, so the single path is made absolute and wrapped in a
    // list.
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // The call blocks the calling thread for up to 3000 ms. An error or a timeout is not a
    // ReplyMessage and leads to the fallback below.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // Opens the folder without selecting the item: "/data/a/b.txt" opens "/data/a".
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

// done carries only yes or no, because the dialog works directly on the caller's printer.
void QtModalPresenter::beginPrintPanel(QPrinter *printer, QWidget *window, std::function<void(bool)> done)
{
    auto *dlg = new QPrintDialog(printer, window);
    dlg->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dlg, &QDialog::finished, dlg, [dlg, done](int result) {
        dlg->deleteLater();
        done(result == QDialog::Accepted);
    });
    dlg->open();
}

namespace {

// Qt's page setup dialog works only on the desktop's printers; a PDF file (or a
// desktop without printers) gets this one: the paper and its orientation.
QDialog *makePaperDialog(QPrinter *printer, QWidget *parent)
{
    auto *dlg = new QDialog(parent);
    dlg->setWindowTitle(localizedString(QStringLiteral("Page Setup")));
    auto *form = new QFormLayout(dlg);
    auto *paper = new QComboBox(dlg);
    paper->setObjectName(QStringLiteral("paperPopup"));
    const QPageLayout layout = printer->pageLayout();
    for (QPageSize::PageSizeId id : {QPageSize::Letter, QPageSize::Legal, QPageSize::Tabloid, QPageSize::Executive,
                                     QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5}) {
        paper->addItem(QPageSize::name(id), int(id));
        // Sizes are compared by their dimensions, so a printer's size under another name still
        // finds its entry.
        if (layout.pageSize().isEquivalentTo(QPageSize(id)))
            paper->setCurrentIndex(paper->count() - 1);
    }
    // The box selects its first entry as soon as it is added, so the index alone cannot show that
    // nothing matched; the selected size is compared again. A printer with a size outside the list
    // gets it as an extra first entry.
    if (paper->currentIndex() < 0 || !layout.pageSize().isEquivalentTo(QPageSize(QPageSize::PageSizeId(paper->currentData().toInt())))) {
        // The invalid data marks the entry that keeps the printer's size, which the accept handler
        // tests for.
        paper->insertItem(0, layout.pageSize().name(), QVariant());
        paper->setCurrentIndex(0);
    }
    form->addRow(localizedString(QStringLiteral("Paper size:")), paper);
    // Both radio buttons have dlg as parent, so Qt lets only one be checked, and reading landscape
    // alone is enough on accept.
    auto *portrait = new QRadioButton(localizedString(QStringLiteral("Portrait")), dlg);
    auto *landscape = new QRadioButton(localizedString(QStringLiteral("Landscape")), dlg);
    portrait->setObjectName(QStringLiteral("portraitButton"));
    landscape->setObjectName(QStringLiteral("landscapeButton"));
    (layout.orientation() == QPageLayout::Landscape ? landscape : portrait)->setChecked(true);
    form->addRow(localizedString(QStringLiteral("Orientation:")), portrait);
    form->addRow(QString(), landscape);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    QObject::connect(dlg, &QDialog::accepted, dlg, [printer, paper, landscape] {
        // Starts from the printer's present layout, so that settings this dialog does not show,
        // such as the units, carry over.
        QPageLayout chosen = printer->pageLayout();
        if (paper->currentData().isValid())
            chosen.setPageSize(QPageSize(QPageSize::PageSizeId(paper->currentData().toInt())));
        chosen.setOrientation(landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer->setPageLayout(chosen);
    });
    return dlg;
}

}  // namespace

void QtModalPresenter::beginPageLayoutPanel(QPrinter *printer, QWidget *window, std::function<void(bool)> done)
{
    // The cast gives both branches one type. From here on the two dialogs are handled alike, since
    // the paper dialog writes its choice to the printer itself.
    QDialog *dlg = printer->outputFormat() == QPrinter::NativeFormat
                       ? static_cast<QDialog *>(new QPageSetupDialog(printer, window))
                       : makePaperDialog(printer, window);
    dlg->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dlg, &QDialog::finished, dlg, [dlg, done](int result) {
        dlg->deleteLater();
        done(result == QDialog::Accepted);
    });
    dlg->open();
}

namespace {

bool registerWindowLayer()
{
    ModalPresenter::WindowLayer layer;
    layer.standardPresenter = []() -> ModalPresenter * {
        // Built at the first request and not during static initialisation; the pointer stays good
        // until the program's statics are destroyed.
        static QtModalPresenter qtPresenter;
        return &qtPresenter;
    };
    layer.beginSheet = [](QWidget *widget, ModalPresenter::SheetStart start, std::function<void(int)> completion) {
        // Any widget inside a window leads to its top-level window, so sheets asked for from
        // different controls share one queue.
        QWidget *top = widget ? widget->window() : nullptr;
        // start runs when the window's turn comes, and must call finish once its sheet is over:
        // until then the later sheets of that window wait.
        Sheets::enqueue(
            top, [top, start = std::move(start)](std::function<void(int)> finish) { start(top, std::move(finish)); },
            std::move(completion));
    };
    ModalPresenter::setWindowLayer(layer);
    LongJobSheet::registerWithLongJobs();
    return true;
}

}  // namespace

// The window layer takes its part of the modal layer (ModalPresenter::WindowLayer)
// as the program starts. The link of every program with windows pulls this file
// in by this symbol (CMakeLists.txt names it to the linker), however little of
// the rest of it that program calls.
extern "C" {
// Initialising this variable does the registration, normally before main runs; nothing here reads
// its value.
bool norvane_window_layer = registerWindowLayer();
}
