#pragma once

// Pop-up buttons (combo boxes) whose items carry a tag and a represented object.

#include <QString>
#include <QVariant>

class QComboBox;

namespace QKPopUpButtonCategories {

// The roles the tag and the represented object are kept under.
constexpr int TagRole = Qt::UserRole;
constexpr int RepresentedObjectRole = Qt::UserRole + 1;

// Appends an item with the title and tag; the pop-up shows its selected item
// (the new one, when it is the first). Returns the item's index.
int addItemWithTitle(QComboBox *popUp, const QString &title, int tag);
int addItemWithTitle(QComboBox *popUp, const QString &title, int tag, const QVariant &representedObject);
// The index of the first item with the tag; -1 when none.
int itemWithTag(const QComboBox *popUp, int tag);

int tagOfItem(const QComboBox *popUp, int index);
QVariant representedObjectOfItem(const QComboBox *popUp, int index);
// The selected item's tag (-1 without a selection).
int selectedTag(const QComboBox *popUp);

}  // namespace QKPopUpButtonCategories
