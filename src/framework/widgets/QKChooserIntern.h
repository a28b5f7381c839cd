#pragma once

// A ready-made assistant step: a grouped list of choices with a description
// pane. The chosen line's "Class" names the next step.
//
// Settings and lines are dictionaries: "Name" (the step's title; a line's
// text), "Items" (the lines under a group or the step), "IsGroup" ("YES" on a
// group: bold, expandable, not choosable), "Identifier", "Class",
// "Description" (shown while the line is selected).

#include "QKInternProtocol.h"

#include <QObject>
#include <QPointer>

class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QTextEdit;
class QTreeView;

class QKChooserIntern : public QObject, public QKInternProtocol {
    Q_OBJECT
public:
    explicit QKChooserIntern(const plist::DictionaryPtr &settings);
    ~QKChooserIntern() override;

    static QString nibName() { return QStringLiteral("QKChooserIntern"); }
    // A new settings dictionary: "Name" (when given), an empty "Items", "IsGroup" = "YES".
    static plist::DictionaryPtr settingsWithName(const QString &name);
    // A copy of base (or a new dictionary) with the given keys, appended to the
    // settings' (or group's) "Items"; returns the line.
    static plist::DictionaryPtr addLineToSettings(const plist::DictionaryPtr &settings,
                                                  const plist::DictionaryPtr &basedOnDictionary, const QString &name,
                                                  const QString &identifier, const QString &className,
                                                  const QString &description);

    // ---- the step
    QString name() const override { return m_name; }
    void setName(const QString &name) { m_name = name; }
    plist::ArrayPtr items() const { return m_items; }
    void setItems(const plist::ArrayPtr &items);
    QWidget *containerView() const override;
    bool willFinish() const override;
    bool canProceed() const override;
    QString nextInternClass() const override;
    QString operation() const override { return QStringLiteral("QKChooser"); }
    plist::DictionaryPtr settings() const override;
    QObject *delegate() const override { return m_delegate.data(); }
    void setDelegate(QObject *delegate) override { m_delegate = delegate; }

    // The selected line (null when none).
    plist::DictionaryPtr selectedLine() const;
    void outlineViewSelectionDidChange();
    void doubleClicked();
    void outlineViewHit() {}
    void expandAllItems();

    // The divider keeps 75 from either end of the split view; panes may collapse.
    static qreal splitViewConstrainMinCoordinate(qreal proposedMinimum, int dividerIndex);
    static qreal splitViewConstrainMaxCoordinate(qreal splitViewHeight, qreal proposedMaximum, int dividerIndex);
    static bool splitViewCanCollapseSubview() { return true; }

    QTreeView *listOutlineView() const { return m_list; }
    QTextEdit *descriptionTextView() const { return m_description; }
    QSplitter *splitter() const { return m_splitter; }

private:
    void reloadData();
    void addRows(QStandardItem *parent, const plist::ArrayPtr &items);
    void clampDivider();

    QString m_name;
    plist::ArrayPtr m_items;
    QPointer<QObject> m_delegate;
    QPointer<QWidget> m_containerView;
    QTreeView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
    QTextEdit *m_description = nullptr;
    QSplitter *m_splitter = nullptr;
};
