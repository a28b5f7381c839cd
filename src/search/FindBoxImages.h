#pragma once

// The find box's button images by their names ("TB_C_findFwd", "TB_C_findBwdDark",
// "TB_C_findButtonAmperCase" ...): the application's image of that name when it
// has one, otherwise a small drawing of what the button does. The names are
// kept on the button (properties "imageName" and "alternateImageName").

#include <QIcon>
#include <QString>

class QAbstractButton;

namespace FindBoxImages {

QIcon imageNamed(const QString &name);
// The image, and the alternate image shown while the button is pressed.
void setImages(QAbstractButton *button, const QString &image, const QString &alternateImage);

}  // namespace FindBoxImages
