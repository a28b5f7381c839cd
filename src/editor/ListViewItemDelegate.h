#pragma once

// The List table's delegate: the field editor as in every editor table, and
// cells drawn from only as much of their text as can show in the column, so
// that a page of long freeform lines is laid out in a fraction of the time.

#include "FieldTableDelegate.h"

#include <QFont>
#include <QHash>
#include <QString>

class ListViewItemDelegate : public FieldTableDelegate {
    Q_OBJECT
public:
    ListViewItemDelegate(EditorTableController *controller, ZVTableView *table);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The start of text that covers at least width in the font when no character is
    // narrower than the font's narrowest plain character; text itself when it is short.
    QString visiblePart(const QString &text, const QFont &font, int width) const;

private:
    qreal narrowestAdvance(const QFont &font) const;

    mutable QHash<QString, qreal> m_narrowest;
};
