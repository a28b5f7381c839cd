#pragma once

// What a person reads on a widget: every run of text its painting draws, line
// by line and left to right, as the style shows it (mnemonic markers taken out).

#include <QString>
#include <QStringList>

class QMenuBar;
class QWidget;

namespace testsupport {

QStringList shownTexts(QWidget *widget);
// The texts of the menu with the title, opened by a click on its title in the
// menu bar as a person opens it, then closed again; fails the running test when
// the menu is not there or does not open.
QStringList shownInMenu(QMenuBar *bar, const QString &title);

}  // namespace testsupport
