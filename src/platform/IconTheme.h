#pragma once

// Icons of the desktop's icon theme, by their freedesktop names ("go-next").
// The desktop's own theme comes first; where it names none (a bare X server, the
// offscreen platform) the theme that scripts/install-deps installs stands in,
// and it is also the fallback for names the desktop's theme lacks. A name that
// ends in "-symbolic" is the one-colour look of the icon of the same name.

#include <QIcon>
#include <QString>

namespace IconTheme {

// The theme installed with the application.
QString installedThemeName();
// The theme icon of that name; a null icon when no theme has it.
QIcon icon(const QString &name);

}  // namespace IconTheme
