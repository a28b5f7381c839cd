/*
 * Shows a tree of choices above a description pane and turns the selected line into the
 * assistant's answers. The dictionaries in m_items are the data; a row holds just the name, the
 * font and the address of its dictionary, and selectedLine() walks m_items to find that address
 * again. canProceed(), willFinish(), nextInternClass() and settings() all start from
 * selectedLine(), so they follow the selection without state of their own. A selection change
 * fills the description and posts the notification on which the assistant refreshes its buttons; a
 * double-click posts the one that acts as OK.
 */
#include "QKChooserIntern.h"

#include "QKAssistantController.h"

#include "platform/NotificationCenter.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr qreal kDividerMargin = 75;
// Holds the address of a line's dictionary as a number, for comparing and not for dereferencing.
constexpr int kLineRole = Qt::UserRole + 1;

bool isGroup(const plist::DictionaryPtr &line)
{
    // Only the presence of the key counts: a line with "IsGroup" set to "NO" is a group too.
    return line && line->contains(QStringLiteral("IsGroup"));
}

}  // namespace

QKChooserIntern::QKChooserIntern(const plist::DictionaryPtr &settings)
{
    if (settings) {
        m_name = settings->string(QStringLiteral("Name"));
        m_items = settings->array(QStringLiteral("Items"));
    }
    // m_items is not null from here on; setItems() keeps to the same rule.
    if (!m_items)
        m_items = plist::Array::make();

    auto *container = new QWidget;
    container->setObjectName(nibName());
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, container);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setChildrenCollapsible(splitViewCanCollapseSubview());
    m_list = new QTreeView(m_splitter);
    m_list->setObjectName(QStringLiteral("listOutlineView"));
    m_list->setHeaderHidden(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_model = new QStandardItemModel(m_list);
    m_list->setModel(m_model);
    m_description = new QTextEdit(m_splitter);
    m_description->setObjectName(QStringLiteral("descriptionTextView"));
    m_description->setReadOnly(true);
    // Dragged closer than 75 to an end the divider stops at 75, or, dragged past
    // half of that, the pane collapses.
    m_list->setMinimumHeight(int(kDividerMargin));
    m_description->setMinimumHeight(int(kDividerMargin));
    layout->addWidget(m_splitter);
    m_containerView = container;

    // setModel() gives the view a new selection model, so this connection has to come after it.
    // reloadData() clears the same model instead of setting another, which keeps the connection.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineViewSelectionDidChange(); });
    connect(m_list, &QTreeView::doubleClicked, this, [this] { doubleClicked(); });
    connect(m_list, &QTreeView::clicked, this, [this] { outlineViewHit(); });
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { clampDivider(); });
    // This already posts a state change, but the step is in no assistant yet; addIntern() updates
    // the buttons itself later.
    reloadData();
}

QKChooserIntern::~QKChooserIntern()
{
    // The stacked widget becomes the container's parent and may delete it first; the QPointer is
    // then null and this does nothing.
    delete m_containerView.data();
}

plist::DictionaryPtr QKChooserIntern::settingsWithName(const QString &name)
{
    auto settings = plist::Dictionary::make();
    // A null name leaves the key out, while an empty one is stored.
    if (!name.isNull())
        settings->insert(QStringLiteral("Name"), name);
    settings->insert(QStringLiteral("Items"), plist::Array::make());
    // The constructor does not read this mark; it matters when the dictionary is used as a line
    // inside another one's "Items".
    settings->insert(QStringLiteral("IsGroup"), QStringLiteral("YES"));
    return settings;
}

plist::DictionaryPtr QKChooserIntern::addLineToSettings(const plist::DictionaryPtr &settings,
                                                        const plist::DictionaryPtr &basedOnDictionary,
                                                        const QString &name, const QString &identifier,
                                                        const QString &className, const QString &description)
{
    // Arguments that are not null replace the copied keys, and null ones leave them: a base with
    // "Class" A and a null className gives a line that still has "Class" A. The base itself is not
    // changed.
    plist::DictionaryPtr line = basedOnDictionary ? basedOnDictionary->mutableCopy() : plist::Dictionary::make();
    if (!name.isNull())
        line->insert(QStringLiteral("Name"), name);
    if (!identifier.isNull())
        line->insert(QStringLiteral("Identifier"), identifier);
    if (!className.isNull())
        line->insert(QStringLiteral("Class"), className);
    if (!description.isNull())
        line->insert(QStringLiteral("Description"), description);
    // Without settings the line is still made and returned, but belongs to no list.
    if (settings) {
        plist::ArrayPtr items = settings->array(QStringLiteral("Items"));
        if (!items) {
            items = plist::Array::make();
            settings->insert(QStringLiteral("Items"), items);
        }
        items->append(line);
    }
    return line;
}

void QKChooserIntern::setItems(const plist::ArrayPtr &items)
{
    m_items = items ? items : plist::Array::make();
    reloadData();
}

QWidget *QKChooserIntern::containerView() const
{
    return m_containerView.data();
}

void QKChooserIntern::addRows(QStandardItem *parent, const plist::ArrayPtr &items)
{
    if (!items)
        return;
    for (const plist::Value &v : *items) {
        // Entries that are not dictionaries get no row.
        const plist::DictionaryPtr line = v.toDictionary();
        if (!line)
            continue;
        auto *row = new QStandardItem(line->string(QStringLiteral("Name")));
        // The number does not keep the dictionary alive; m_items does. Rows must therefore be
        // rebuilt whenever m_items is replaced, as setItems() does.
        row->setData(QVariant::fromValue(quintptr(line.get())), kLineRole);
        QFont font = m_list->font();
        font.setBold(isGroup(line));
        row->setFont(font);
        row->setEditable(false);
        parent->appendRow(row);
        // "Items" on a line that is not a group are not shown.
        if (isGroup(line))
            addRows(row, line->array(QStringLiteral("Items")));
    }
}

void QKChooserIntern::reloadData()
{
    m_model->clear();
    addRows(m_model->invisibleRootItem(), m_items);
    expandAllItems();
    // Called directly because clear() resets the model, which drops the selection without a
    // selectionChanged signal; the old description would otherwise stay.
    outlineViewSelectionDidChange();
}

void QKChooserIntern::expandAllItems()
{
    m_list->expandAll();
}

plist::DictionaryPtr QKChooserIntern::selectedLine() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    // Find the line again in the items, so the step answers with the stored dictionary.
    const quintptr wanted = rows.first().data(kLineRole).value<quintptr>();
    // A std::function lets the lambda call itself by name. The search goes depth first: with a
    // group G holding a and b, and b selected, it tests G, then a, then b, and hands b back
    // through the call for G.
    std::function<plist::DictionaryPtr(const plist::ArrayPtr &)> find = [&](const plist::ArrayPtr &items) {
        if (!items)
            return plist::DictionaryPtr();
        for (const plist::Value &v : *items) {
            const plist::DictionaryPtr line = v.toDictionary();
            if (!line)
                continue;
            if (quintptr(line.get()) == wanted)
                return line;
            if (plist::DictionaryPtr inner = find(line->array(QStringLiteral("Items"))))
                return inner;
        }
        return plist::DictionaryPtr();
    };
    return find(m_items);
}

bool QKChooserIntern::willFinish() const
{
    const plist::DictionaryPtr line = selectedLine();
    // With nothing selected this is false, so the button reads "Next" until a line without "Class"
    // is chosen.
    return line && line->string(QStringLiteral("Class")).isEmpty();
}

bool QKChooserIntern::canProceed() const
{
    const plist::DictionaryPtr line = selectedLine();
    // A group can be selected in the tree, which shows its description, but it keeps OK disabled.
    return line && !isGroup(line);
}

QString QKChooserIntern::nextInternClass() const
{
    const plist::DictionaryPtr line = selectedLine();
    const QString name = line ? line->string(QStringLiteral("Class")) : QString();
    return QKInternClassRegistry::hasClass(name) ? name : QString();
}

plist::DictionaryPtr QKChooserIntern::settings() const
{
    // The assistant passes this line to the next step as its settings, so a line's own "Name" and
    // "Items" can fill a chooser that follows.
    return selectedLine();
}

void QKChooserIntern::outlineViewSelectionDidChange()
{
    const plist::DictionaryPtr line = selectedLine();
    m_description->setPlainText(line ? line->string(QStringLiteral("Description")) : QString());
    // The cast matters: this class has two bases, whose addresses can differ, and the assistant
    // compares the object with its QKInternProtocol pointer.
    NotificationCenter::defaultCenter().post(QKAssistantInternStateChangedNotification,
                                             static_cast<const QKInternProtocol *>(this));
}

void QKChooserIntern::doubleClicked()
{
    NotificationCenter::defaultCenter().post(QKAssistantWantNextInternNotification,
                                             static_cast<const QKInternProtocol *>(this));
}

qreal QKChooserIntern::splitViewConstrainMinCoordinate(qreal, int)
{
    return kDividerMargin;
}

qreal QKChooserIntern::splitViewConstrainMaxCoordinate(qreal splitViewHeight, qreal, int)
{
    // For a height of 400 the divider may go no further than 325.
    return splitViewHeight - kDividerMargin;
}

void QKChooserIntern::clampDivider()
{
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.size() != 2)
        return;
    const int total = sizes.at(0) + sizes.at(1);
    const int pos = sizes.at(0);
    // A collapsed pane stays collapsed.
    if (pos == 0 || pos == total)
        return;
    // With panes of 40 and 360 the total is 400, the limits are 75 and 325, and the panes become
    // 75 and 325.
    const int low = int(splitViewConstrainMinCoordinate(pos, 0));
    const int high = int(splitViewConstrainMaxCoordinate(total, pos, 0));
    // std::clamp needs its lower limit not to exceed the upper. With a total of 120 the upper one
    // would be 45, so it is raised to 75 and the first pane gets 75.
    const int clamped = std::clamp(pos, low, std::max(low, high));
    if (clamped != pos)
        m_splitter->setSizes({clamped, total - clamped});
}
