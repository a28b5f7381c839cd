/*
 * Keeps a tag and an optional object with each combo box item under two data roles, and finds or
 * reads items through them. An answer of -1 means no pop-up, no such item or no match, so -1 makes
 * a poor tag.
 */
#include "QKPopUpButtonCategories.h"

#include <QComboBox>

namespace QKPopUpButtonCategories {

int addItemWithTitle(QComboBox *popUp, const QString &title, int tag)
{
    return addItemWithTitle(popUp, title, tag, QVariant());
}

int addItemWithTitle(QComboBox *popUp, const QString &title, int tag, const QVariant &representedObject)
{
    if (!popUp)
        return -1;
    popUp->addItem(title);
    const int index = popUp->count() - 1;
    popUp->setItemData(index, tag, TagRole);
    if (representedObject.isValid())
        popUp->setItemData(index, representedObject, RepresentedObjectRole);
    // Qt selects the first item added to an empty combo box by itself; this also covers a filled
    // one whose selection was cleared.
    if (popUp->currentIndex() < 0)
        popUp->setCurrentIndex(index);
    return index;
}

int itemWithTag(const QComboBox *popUp, int tag)
{
    if (!popUp)
        return -1;
    for (int i = 0; i < popUp->count(); ++i) {
        const QVariant v = popUp->itemData(i, TagRole);
        // An item without a tag gives an invalid variant, whose toInt() is 0. Without the
        // isValid() test it would match a search for tag 0.
        if (v.isValid() && v.toInt() == tag)
            return i;
    }
    return -1;
}

int tagOfItem(const QComboBox *popUp, int index)
{
    if (!popUp || index < 0 || index >= popUp->count())
        return -1;
    return popUp->itemData(index, TagRole).toInt();
}

QVariant representedObjectOfItem(const QComboBox *popUp, int index)
{
    if (!popUp || index < 0 || index >= popUp->count())
        return QVariant();
    return popUp->itemData(index, RepresentedObjectRole);
}

int selectedTag(const QComboBox *popUp)
{
    return popUp ? tagOfItem(popUp, popUp->currentIndex()) : -1;
}

}  // namespace QKPopUpButtonCategories
