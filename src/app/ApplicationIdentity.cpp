/*
 * Supplies the application's name, version, libraries, licence and icon as separate functions, and
 * assembles them into the About alert. Nothing is cached: each call looks up the licence file and
 * builds the icon again. Version numbers are fixed at build time, except Qt's, which is asked of
 * the library actually loaded.
 */
#include "ApplicationIdentity.h"

#include "framework/widgets/HelpGuide.h"
#include "platform/Alert.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QFileInfo>

#ifndef NORVANE_VERSION
#error "NORVANE_VERSION (the project's version) comes from CMake"
#endif

// Resources must be registered from the global namespace.
static void registerIconResource()
{
    Q_INIT_RESOURCE(ApplicationIcon);
}

namespace ApplicationIdentity {

QString name()
{
    return QStringLiteral("Norvane Pro");
}

QString version()
{
    return QStringLiteral(NORVANE_VERSION);
}

QStringList libraries()
{
    QStringList used{QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()))};
#ifdef NORVANE_AVAHI_VERSION
    // Listed only in builds that define the macro, as with Hunspell below. The macro has to be a
    // string literal, because QStringLiteral pastes a prefix onto it.
    used.append(QStringLiteral("Avahi client %1").arg(QStringLiteral(NORVANE_AVAHI_VERSION)));
#endif
#ifdef NORVANE_HUNSPELL_VERSION
    used.append(QStringLiteral("Hunspell %1").arg(QStringLiteral(NORVANE_HUNSPELL_VERSION)));
#endif
    return used;
}

QString licenceFile()
{
    const QString guide = HelpGuide::folder();
    if (guide.isEmpty())
        return QString();
    // COPYING lies beside the guide's folder: a guide in share/doc/norvane-pro/help leads to
    // share/doc/norvane-pro/COPYING. The canonical path returned has the ".." removed and links
    // resolved.
    const QString file = QFileInfo(guide + QStringLiteral("/../COPYING")).absoluteFilePath();
    return QFileInfo(file).isFile() ? QFileInfo(file).canonicalFilePath() : QString();
}

QIcon icon()
{
    // Must come before the ":/" paths below are used, or the built-in images may not be found.
    registerIconResource();
    QIcon builtIn;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/norvane-pro/icons/%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("norvane-pro"), builtIn);
}

void installIcon()
{
    QApplication::setWindowIcon(icon());
}

QString aboutInformativeText()
{
    QStringList lines{QStringLiteral("Version %1").arg(version()),
                      QStringLiteral("A personal record keeper: records of any kind in datafiles.")};
    const QString licence = licenceFile();
    // Without a licence file the sentence and its blank line are both left out.
    if (!licence.isEmpty())
        lines << QString() << QStringLiteral("The licence is in %1.").arg(licence);
    lines << QString() << QStringLiteral("Built on %1.").arg(libraries().join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

void showAboutPanel()
{
    Alert alert;
    alert.setAlertStyle(Alert::Style::Informational);
    alert.setIcon(icon());
    alert.setMessageText(name());
    alert.setInformativeText(aboutInformativeText());
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.runModal();
}

}  // namespace ApplicationIdentity
