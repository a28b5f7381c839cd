#include "EditorTableView.h"

#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "ModalPresenter.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QUrl>

namespace {

const QString kRecordLinkPrefix = QStringLiteral("uuid://");

}  // namespace

ZVTableView::ZVTableView(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
}

ZVTableView::~ZVTableView()
{
    // The window is going: its controller lets go of the tables before they come apart.
    if (m_tableController)
        m_tableController->tablesGoingAway();
}

void ZVTableView::setTableViewController(EditorTableController *controller)
{
    m_tableController = controller;
    m_windowController = controller ? controller->theEditorWindowController() : nullptr;
    m_isBasicView = controller && controller->currentTableViewName() == EditorTableController::BasicMode;
}

EditorTableController *ZVTableView::tableController() const
{
    return m_tableController.data();
}

EditorWindowController *ZVTableView::windowController() const
{
    return m_windowController.data();
}

bool ZVTableView::mayOpenLink(const QString &link)
{
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QString scheme = link.left(colon).toLower();
    static const QStringList plain{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                   QStringLiteral("mailto"), QStringLiteral("tel")};
    if (plain.contains(scheme))
        return true;
    if (scheme != QLatin1String("file"))
        return false;
    // A link from a datafile may name a file, never something that would run.
    const QFileInfo target(QUrl(link, QUrl::TolerantMode).toLocalFile());
    if (target.filePath().isEmpty() || target.isDir() || target.isExecutable() ||
        target.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return false;
    return true;
}

bool ZVTableView::textViewClickedOnLinkAtIndex(FieldEditor *textView, const QString &link, int index)
{
    Q_UNUSED(textView);
    Q_UNUSED(index);
    // The link as written: percent escapes stay.
    if (link.startsWith(kRecordLinkPrefix)) {
        if (!m_windowController)
            return true;
        const RecordDataPtr record = m_windowController->recordForIdentifier(link.mid(kRecordLinkPrefix.size()));
        // A link to the shown record shows it again: what was typed goes into it first.
        m_windowController->updateCurrentRecord();
        m_windowController->loadRecord(record);
        if (record)
            m_windowController->insertInViewedRecordList(record);
        return true;
    }
    if (!mayOpenLink(link))
        return false;
    return Workspace::openURL(link);
}

int ZVTableView::selectedRow() const
{
    const QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return -1;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ZVTableView::selectRowIndex(int row)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool ZVTableView::editCell(int column, int row)
{
    if (!model())
        return false;
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid())
        return false;
    return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void ZVTableView::setClicked(const QPoint &position)
{
    const QModelIndex index = indexAt(position);
    m_clickedRow = index.isValid() ? index.row() : -1;
    m_clickedColumn = index.isValid() ? index.column() : -1;
    m_clickedPosition = position;
}

void ZVTableView::clearClicked()
{
    m_clickedRow = -1;
    m_clickedColumn = -1;
    m_clickedPosition = QPoint(-1, -1);
}

void ZVTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    setClicked(event->position().toPoint());
    m_pressedOnCell = m_clickedRow >= 0;
    QTableView::mousePressEvent(event);
    // The clicked cell stays known until the click's action has run on release.
}

void ZVTableView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const bool onCell = m_pressedOnCell;
    m_pressedOnCell = false;
    if (onCell) {
        setClicked(event->position().toPoint());
        if (m_clickedRow >= 0)
            Q_EMIT singleClicked();
    }
    clearClicked();
}

void ZVTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    setClicked(event->position().toPoint());
    if (m_clickedRow >= 0)
        Q_EMIT doubleClickedCell();
    clearClicked();
}

void ZVTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    Q_UNUSED(hint);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}
