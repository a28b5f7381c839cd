/*
 * Lets the user edit a live toolbar by dragging, double-clicking or pressing a key. The lists do
 * not change their own rows: each edit calls the Toolbar, whose itemsChanged() signal makes
 * reloadCurrent() refill the arrangement from it. Drags carry a small text payload that names the
 * source list, the row and the identifiers, and the source decides whether a drop moves, inserts
 * or replaces. Changes take effect at once, so closing the palette has nothing to commit or undo.
 * reload() must run before the palette is shown, as the constructor leaves the lists empty.
 */
#include "ToolbarCustomizationPalette.h"

#include "Sheets.h"
#include "Toolbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The first line of a drag payload. dropEvent() tests for the current and default sources and
// treats any other as a single item from the palette.
const char kSourceCurrent[] = "current";
const char kSourcePalette[] = "palette";
const char kSourceDefault[] = "default";

// Falls back from the palette label to the label to the identifier, so an item always has a title
// to show; a null item gives an empty string.
QString titleFor(const ToolbarItemPtr &item)
{
    if (!item)
        return QString();
    if (!item->paletteLabel().isEmpty())
        return item->paletteLabel();
    return item->label().isEmpty() ? item->itemIdentifier() : item->label();
}

QMimeData *mimeFor(const QString &source, const QStringList &ids, int row = -1)
{
    auto *mime = new QMimeData;
    // One field per line: dragging "Print" from row 2 of the arrangement gives
    // "current\n2\nPrint". Row -1 means the source has no position in the arrangement. Identifiers
    // must not contain line breaks, as decode() splits on them.
    QByteArray payload = source.toUtf8() + '\n' + QByteArray::number(row) + '\n' + ids.join(QLatin1Char('\n')).toUtf8();
    mime->setData(ToolbarCustomizationPalette::mimeType(), payload);
    return mime;
}

struct DragPayload {
    QString source;
    int row = -1;
    QStringList ids;
    bool valid = false;
};

// Returns a payload with valid false for a foreign format, fewer than two lines or a row that is
// not a number. Callers must test valid first, since source may be filled in already.
DragPayload decode(const QMimeData *mime)
{
    DragPayload p;
    if (!mime || !mime->hasFormat(ToolbarCustomizationPalette::mimeType()))
        return p;
    const QStringList lines = QString::fromUtf8(mime->data(ToolbarCustomizationPalette::mimeType())).split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return p;
    p.source = lines.at(0);
    bool ok = false;
    p.row = lines.at(1).toInt(&ok);
    if (!ok)
        return p;
    p.ids = lines.mid(2);
    // Joining no identifiers leaves an empty last line, which would otherwise count as an
    // identifier: "palette\n-1\n" decodes to an empty list.
    p.ids.removeAll(QString());
    p.valid = true;
    return p;
}

// A list that drags the identifiers of its items.
class SourceList : public QListWidget {
public:
    SourceList(const QString &source, QWidget *parent) : QListWidget(parent), m_source(source)
    {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        QStringList ids;
        // The default set is dragged as a whole, whichever row the drag starts on; the palette
        // list drags just its current item.
        if (m_source == QLatin1String(kSourceDefault)) {
            for (int i = 0; i < count(); ++i)
                ids.append(item(i)->data(Qt::UserRole).toString());
        } else if (QListWidgetItem *it = currentItem()) {
            ids.append(it->data(Qt::UserRole).toString());
        }
        if (ids.isEmpty())
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(mimeFor(m_source, ids));
        // A copy, so the rows stay in this list after the drop.
        drag->exec(Qt::CopyAction);
    }

private:
    QString m_source;
};

// The arrangement: takes drops, moves its items, drops what is dragged out of it.
class ArrangementList : public QListWidget {
public:
    ArrangementList(Toolbar *toolbar, QWidget *parent) : QListWidget(parent), m_toolbar(toolbar)
    {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
    }

    // The row a drop at pos goes before.
    int dropRow(const QPoint &pos) const
    {
        QListWidgetItem *it = itemAt(pos);
        if (!it)
            return count();
        const int row = QListWidget::row(it);
        const QRect r = visualItemRect(it);
        return pos.x() > r.center().x() ? row + 1 : row;
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        QListWidgetItem *it = currentItem();
        if (!it || !m_toolbar)
            return;
        // Row and identifier are read before exec(), because a drop on this list refills it and
        // deletes the row object.
        const int row = QListWidget::row(it);
        m_droppedHere = false;
        auto *drag = new QDrag(this);
        drag->setMimeData(mimeFor(QString::fromLatin1(kSourceCurrent), {it->data(Qt::UserRole).toString()}, row));
        // exec() returns when the drag is over, and a drop on this list has then run dropEvent()
        // and set m_droppedHere. If the flag is still false the item is taken out of the toolbar.
        drag->exec(Qt::MoveAction);
        // The toolbar is tested again because events are handled while the drag runs, and it may
        // have been deleted meanwhile.
        if (!m_droppedHere && m_toolbar)
            m_toolbar->removeItemAtIndex(row);
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Replaces the view's own check, which goes by the formats of its model; here the
        // palette's payload alone decides.
        if (decode(event->mimeData()).valid)
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (decode(event->mimeData()).valid)
            event->acceptProposedAction();
        else
            event->ignore();
    }

    // Does not call the base class, which would insert rows itself; the rows come back through the
    // toolbar's itemsChanged() signal.
    void dropEvent(QDropEvent *event) override
    {
        const DragPayload p = decode(event->mimeData());
        if (!p.valid || !m_toolbar) {
            event->ignore();
            return;
        }
        const int to = dropRow(event->position().toPoint());
        if (p.source == QLatin1String(kSourceCurrent)) {
            // Set before the move, and also if the item ends up where it was, so that startDrag()
            // does not remove it.
            m_droppedHere = true;
            // The drop row counts the dragged item, while moveItem() wants the position after its
            // removal. Moving B in [A, B, C, D, E] to before E gives to = 4 and p.row = 1, so it
            // moves to 3: [A, C, D, B, E].
            if (p.row >= 0)
                m_toolbar->moveItem(p.row, to > p.row ? to - 1 : to);
        } else if (p.source == QLatin1String(kSourceDefault)) {
            // The default set replaces the whole arrangement, wherever it is dropped.
            m_toolbar->setItemIdentifiers(p.ids);
        } else if (!p.ids.isEmpty()) {
            // An item that is already in the toolbar stays where it is, because the insertion
            // refuses duplicates other than spaces.
            m_toolbar->insertItemWithItemIdentifier(p.ids.first(), to);
        }
        event->acceptProposedAction();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && currentItem() && m_toolbar) {
            // The refill that follows keeps the current row, so pressing the key again removes the
            // next item.
            m_toolbar->removeItemAtIndex(currentRow());
            return;
        }
        QListWidget::keyPressEvent(event);
    }

private:
    QPointer<Toolbar> m_toolbar;
    bool m_droppedHere = false;
};

// The image a row shows, at its own size (a list gives an icon the same size
// in every row): a group shows its members' images side by side, as the
// toolbar shows them.
QPixmap imageFor(const ToolbarItemPtr &item, qreal ratio)
{
    constexpr int side = 24;
    const auto members = item->isGroup() ? item->subitems() : QList<ToolbarItemPtr>{item};
    // Sized in device pixels: three members at ratio 2 give a strip of 144 by 48, drawn as 72 by
    // 24. The minimum of one keeps the pixmap from being null for a group without members.
    QPixmap strip(QSize(side * int(std::max<qsizetype>(1, members.size())), side) * ratio);
    // Set before painting, so the painter below works in logical units and each image takes a 24
    // by 24 cell.
    strip.setDevicePixelRatio(ratio);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 0;
    for (const ToolbarItemPtr &member : members) {
        member->image().paint(&painter, QRect(x, 0, side, side));
        x += side;
    }
    painter.end();
    return strip;
}

QListWidgetItem *newRow(const ToolbarItemPtr &item, QListWidget *list)
{
    // Passing the list to the constructor appends the row to it and makes the list its owner.
    auto *row = new QListWidgetItem(titleFor(item), list);
    row->setData(Qt::DecorationRole, imageFor(item, list->devicePixelRatioF()));
    row->setData(Qt::UserRole, item->itemIdentifier());
    return row;
}

void fill(QListWidget *list, Toolbar *toolbar, const QStringList &ids)
{
    list->clear();
    for (const QString &id : ids) {
        // Passing false tells the delegate that the item is only for show here. Identifiers that
        // give no item get no row.
        const ToolbarItemPtr item = toolbar->itemForIdentifier(id, false);
        if (!item)
            continue;
        QListWidgetItem *row = newRow(item, list);
        // Stores the identifier that was asked for over the one the item reports, since this value
        // goes back to the toolbar on a drop or double-click.
        row->setData(Qt::UserRole, id);
        row->setToolTip(item->toolTip());
    }
}

}  // namespace

ToolbarCustomizationPalette::ToolbarCustomizationPalette(Toolbar *toolbar) : m_toolbar(toolbar)
{
    setObjectName(QStringLiteral("ToolbarCustomizationPalette"));
    setWindowTitle(QStringLiteral("Customize Toolbar"));
    auto *layout = new QVBoxLayout(this);

    const auto caption = [this, layout](const QString &text, QListWidget *list, const char *name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        // The caption doubles as the list's accessible name, so a screen reader can tell the three
        // lists apart.
        list->setAccessibleName(text);
    };
    m_current = new ArrangementList(toolbar, this);
    m_current->setObjectName(QStringLiteral("currentItems"));
    m_current->setMinimumHeight(72);
    caption(QStringLiteral("Your toolbar: drag items to move them, or out of it to remove them."), m_current,
            "currentItemsCaption");
    layout->addWidget(m_current);

    m_allowed = new SourceList(QString::fromLatin1(kSourcePalette), this);
    m_allowed->setObjectName(QStringLiteral("allowedItems"));
    m_allowed->setViewMode(QListView::IconMode);
    m_allowed->setResizeMode(QListView::Adjust);
    m_allowed->setMovement(QListView::Static);
    // A static icon view switches dragging off; the items are dragged out of it.
    m_allowed->setDragEnabled(true);
    m_allowed->setGridSize(QSize(128, 72));
    m_allowed->setWordWrap(true);
    // Room for four grid cells of 128 pixels, with 24 more for the frame and a scroll bar: 536 in
    // all.
    m_allowed->setMinimumWidth(4 * 128 + 24);
    caption(QStringLiteral("Drag your favorite items into the toolbar..."), m_allowed, "allowedItemsCaption");
    layout->addWidget(m_allowed, 1);
    connect(m_allowed, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { addAllowedItem(m_allowed->row(item)); });

    m_defaults = new SourceList(QString::fromLatin1(kSourceDefault), this);
    m_defaults->setObjectName(QStringLiteral("defaultSet"));
    m_defaults->setFlow(QListView::LeftToRight);
    caption(QStringLiteral("...or drag the default set into the toolbar."), m_defaults, "defaultSetCaption");
    m_defaults->setMaximumHeight(72);
    layout->addWidget(m_defaults);
    connect(m_defaults, &QListWidget::itemDoubleClicked, this, [this] { useDefaultSet(); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Show"), this));
    m_displayMode = new QComboBox(this);
    m_displayMode->setObjectName(QStringLiteral("displayMode"));
    m_displayMode->addItem(QStringLiteral("Icon and Text"), int(Toolbar::DisplayModeIconAndLabel));
    m_displayMode->addItem(QStringLiteral("Icon Only"), int(Toolbar::DisplayModeIconOnly));
    m_displayMode->addItem(QStringLiteral("Text Only"), int(Toolbar::DisplayModeLabelOnly));
    bottom->addWidget(m_displayMode);
    // activated() comes only from the user's choice, so reloadCurrent() can set the index without
    // calling the toolbar again.
    connect(m_displayMode, &QComboBox::activated, this, [this](int index) {
        if (m_toolbar)
            m_toolbar->setDisplayMode(Toolbar::DisplayMode(m_displayMode->itemData(index).toInt()));
    });
    m_smallSize = new QCheckBox(QStringLiteral("Use small size"), this);
    m_smallSize->setObjectName(QStringLiteral("smallSize"));
    bottom->addWidget(m_smallSize);
    // clicked() rather than toggled(), for the same reason: setChecked() in reloadCurrent() must
    // not change the size mode.
    connect(m_smallSize, &QCheckBox::clicked, this, [this](bool on) {
        if (m_toolbar)
            m_toolbar->setSizeMode(on ? Toolbar::SizeModeSmall : Toolbar::SizeModeRegular);
    });
    bottom->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setDefault(true);
    bottom->addWidget(m_done);
    connect(m_done, &QPushButton::clicked, this, [this] { finish(); });
    layout->addLayout(bottom);

    // Joins every edit to the display, including changes made by another window's toolbar with the
    // same identifier.
    connect(toolbar, &Toolbar::itemsChanged, this, [this] { reloadCurrent(); });
    resize(640, 420);
}

QString ToolbarCustomizationPalette::mimeType()
{
    return QStringLiteral("application/x-norvane-toolbar-identifiers");
}

// Refills all three lists. The allowed and default sets are read from the delegate only here, so a
// change in them shows the next time the palette is run.
void ToolbarCustomizationPalette::reload()
{
    if (!m_toolbar)
        return;
    QStringList allowed = m_toolbar->allowedItemIdentifiers();
    fill(m_allowed, m_toolbar, allowed);
    fill(m_defaults, m_toolbar, m_toolbar->defaultItemIdentifiers());
    reloadCurrent();
}

void ToolbarCustomizationPalette::reloadCurrent()
{
    if (!m_toolbar)
        return;
    // Taken before clear(), which resets it.
    const int row = m_current->currentRow();
    m_current->clear();
    for (const ToolbarItemPtr &item : m_toolbar->items()) {
        newRow(item, m_current);
    }
    if (row >= 0 && m_current->count() > 0)
        m_current->setCurrentRow(qMin(row, m_current->count() - 1), QItemSelectionModel::NoUpdate);
    // The combo box has no entry for the default mode; looking it up would find nothing and leave
    // the box blank.
    const Toolbar::DisplayMode mode =
        m_toolbar->displayMode() == Toolbar::DisplayModeDefault ? Toolbar::DisplayModeIconAndLabel : m_toolbar->displayMode();
    m_displayMode->setCurrentIndex(m_displayMode->findData(int(mode)));
    m_smallSize->setChecked(m_toolbar->sizeMode() == Toolbar::SizeModeSmall);
}

void ToolbarCustomizationPalette::addAllowedItem(int row)
{
    if (!m_toolbar || row < 0 || row >= m_allowed->count())
        return;
    const QString id = m_allowed->item(row)->data(Qt::UserRole).toString();
    // Before the selected item of the arrangement, else at its end.
    const QList<QListWidgetItem *> selected = m_current->selectedItems();
    // With the second item selected the new one goes to row 1 and pushes it right; with no
    // selection the row is the item count, which appends.
    const int at = selected.isEmpty() ? m_current->count() : m_current->row(selected.first());
    m_toolbar->insertItemWithItemIdentifier(id, at);
}

void ToolbarCustomizationPalette::useDefaultSet()
{
    if (m_toolbar)
        m_toolbar->setItemIdentifiers(m_toolbar->defaultItemIdentifiers());
}

void ToolbarCustomizationPalette::finish()
{
    // When the palette is not up as a sheet there is none to end, so it is hidden as an ordinary
    // window.
    if (!Sheets::endSheet(this, 1))
        hide();
}

void ToolbarCustomizationPalette::reject()
{
    // Cancelling closes the palette just as Done does and keeps the edits, which are already in
    // the toolbar.
    finish();
}
