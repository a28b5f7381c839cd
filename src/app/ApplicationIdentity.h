#pragma once

// What the application says about itself: its name and version (the build's
// project version), the licence it is given under, the libraries it runs on,
// its icon, and the About panel that shows them.

#include <QIcon>
#include <QString>
#include <QStringList>

namespace ApplicationIdentity {

QString name();
QString version();
// The libraries in use, each with its version ("Qt 6.4.2").
QStringList libraries();
// The licence file installed with the application (share/doc/norvane-pro/COPYING);
// empty when there is none.
QString licenceFile();

// The icon of every window: the desktop icon theme's "norvane-pro" where it is
// installed, else the one built in.
QIcon icon();
// Sets icon() as every window's icon.
void installIcon();

// Help > About Norvane Pro: an alert with the name, the version, the licence and the libraries.
void showAboutPanel();
QString aboutInformativeText();

}  // namespace ApplicationIdentity
