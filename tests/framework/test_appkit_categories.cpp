// The framework's helpers on menus, pop-ups, tables, outlines, text, windows,
// images and the current event's modifiers.

#include "QKBezierPathCategories.h"
#include "QKImageViewCategories.h"
#include "QKMenuCategories.h"
#include "QKObjectAppKitCategories.h"
#include "QKOutlineViewCategories.h"
#include "QKPopUpButtonCategories.h"
#include "QKStringMeasuringCategories.h"
#include "QKTableViewCategories.h"
#include "QKTextFieldCategories.h"
#include "QKTextViewCategories.h"
#include "QKUserDefaultsColorCategories.h"
#include "QKWindowCategories.h"

#include "platform/widgets/ActionRouter.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowTracker.h"

#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

// Each slot builds its own widgets and passes them to the static helpers, then reads the result
// back through Qt's own accessors where it can, so that a helper is not checked by itself alone.
// Some tests work on state of the whole process: the image view test on the clipboard and the key
// window, the modifier test on the last event, and the gray test on the user defaults.
class TestAppKitCategories : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuItemsCarryTheirAction()
    {
        QMenu menu;
        QObject target;
        // No modifier mask is passed here, and the key "3" still becomes Ctrl+3: Command is the
        // default modifier and is Ctrl in Qt.
        MenuItem *plain = QKMenuCategories::addItemWithTitle(&menu, QStringLiteral("Open"), &target,
                                                             QStringLiteral("openFromDatafileMenu:"), QStringLiteral("3"),
                                                             QIcon(), QVariant(QStringLiteral("/data/a.nv3")));
        QCOMPARE(menu.actions(), QList<QAction *>{plain});
        QCOMPARE(plain->actionName(), QStringLiteral("openFromDatafileMenu:"));
        QCOMPARE(plain->target(), &target);
        QCOMPARE(plain->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
        QCOMPARE(plain->representedObject().toString(), QStringLiteral("/data/a.nv3"));
        // An explicit mask replaces the default, so Command has to be named again beside
        // Alternate. A small "f" gives Key_F without Shift. The target may be null.
        MenuItem *masked = QKMenuCategories::addItemWithTitle(&menu, QStringLiteral("Find"), nullptr, QStringLiteral("find:"),
                                                              QStringLiteral("f"), AlternateKeyMask | CommandKeyMask,
                                                              QIcon(), QVariant());
        QCOMPARE(masked->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
        // Without a key the default Command modifier must not leave a shortcut made of Ctrl alone,
        // so the sequence is empty.
        MenuItem *none = QKMenuCategories::addItemWithTitle(&menu, QStringLiteral("Plain"), nullptr, QStringLiteral("plain:"),
                                                            QString());
        QCOMPARE(none->shortcut(), QKeySequence());
        QCOMPARE(none->keyEquivalent(), QStringLiteral(""));
    }

    void popUpItemsCarryTagAndObject()
    {
        QComboBox popUp;
        // The number after the title is the tag, not a position; the returned value is the index
        // of the new item.
        const int first = QKPopUpButtonCategories::addItemWithTitle(&popUp, QStringLiteral("Name"), 0,
                                                                    QVariant(QStringLiteral("ID-NAME")));
        // The first item added is the one shown.
        QCOMPARE(popUp.currentIndex(), first);
        QCOMPARE(popUp.currentText(), QStringLiteral("Name"));
        // A second item must not move the selection, so the text shown stays "Name".
        QKPopUpButtonCategories::addItemWithTitle(&popUp, QStringLiteral("Phone"), 1003);
        QCOMPARE(popUp.currentText(), QStringLiteral("Name"));
        // Tag 1003 sits at index 1. A tag that no item has gives -1, the value Qt uses for no
        // index, so callers have to test for it before they use the result.
        QCOMPARE(QKPopUpButtonCategories::itemWithTag(&popUp, 1003), 1);
        QCOMPARE(QKPopUpButtonCategories::itemWithTag(&popUp, 7), -1);
        QCOMPARE(QKPopUpButtonCategories::representedObjectOfItem(&popUp, 0).toString(), QStringLiteral("ID-NAME"));
        QCOMPARE(QKPopUpButtonCategories::tagOfItem(&popUp, 1), 1003);
        popUp.setCurrentIndex(1);
        QCOMPARE(QKPopUpButtonCategories::selectedTag(&popUp), 1003);
    }

    // The minimum width is the smaller of the column's width and twice the header's font size,
    // here 2 * 12 = 24: a column of 20 keeps 20, one of 40 gets 24. The width of 8 is first
    // replaced by 100, so its minimum is 24 as well. At 16 the column is fixed, with its width as
    // the minimum.
    void columnsFromDescriptions_data()
    {
        QTest::addColumn<double>("askedWidth");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("resizable");
        QTest::addColumn<int>("minWidth");
        QTest::newRow("too narrow becomes 100") << 8.0 << 100 << true << 24;
        QTest::newRow("16 is fixed") << 16.0 << 16 << false << 16;
        QTest::newRow("20 keeps its minimum") << 20.0 << 20 << true << 20;
        QTest::newRow("40 gets twice the font") << 40.0 << 40 << true << 24;
    }
    void columnsFromDescriptions()
    {
        QFETCH(double, askedWidth);
        QFETCH(int, width);
        QFETCH(bool, resizable);
        QFETCH(int, minWidth);
        QTableView view;
        QFont font = view.horizontalHeader()->font();
        // Has to be set before the column is added, because the minimum width is worked out from
        // this font; the platform's own size would give another number than 24.
        font.setPointSize(12);
        view.horizontalHeader()->setFont(font);
        view.resize(600, 300);
        view.show();
        auto info = plist::Dictionary::make();
        info->insert(QStringLiteral("Identifier"), QStringLiteral("F1"));
        info->insert(QStringLiteral("Name"), QStringLiteral("Phone"));
        info->insert(QStringLiteral("Width"), askedWidth);
        info->insert(QStringLiteral("Alignment"), 1);
        info->insert(QStringLiteral("Editable"), true);
        const QKTableColumnPtr column = QKTableViewCategories::addTableColumnWithColumnInfo(&view, info);
        QVERIFY(column);
        QCOMPARE(column->identifier, QStringLiteral("F1"));
        QCOMPARE(column->width, width);
        QCOMPARE(column->resizable, resizable);
        QCOMPARE(column->minWidth, minWidth);
        QCOMPARE(column->maxWidth, 3000);
        // The description has no "Ascending" entry, and without one the column gets no sort
        // descriptor. The next test shows the other case.
        QVERIFY(!column->sortDescriptorPrototype);
        // Masked because the column's alignment may also carry a vertical flag. The 1 in the
        // description comes out as right alignment.
        QCOMPARE(column->alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QHeaderView *header = view.horizontalHeader();
        QCOMPARE(header->sectionSize(0), width);
        QCOMPARE(header->sectionResizeMode(0), resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
        QCOMPARE(view.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Phone"));
        QVERIFY(column->editable);
        // The header keeps the column within its limits.
        header->resizeSection(0, 2);
        QCOMPARE(header->sectionSize(0), minWidth);
        // This works for the fixed column too: QHeaderView::Fixed stops the user from dragging,
        // not a call to resizeSection(), so the upper limit has to hold there as well.
        header->resizeSection(0, 5000);
        QCOMPARE(header->sectionSize(0), 3000);
    }

    void columnsShowTheDataSourceAndSort()
    {
        QTableView view;
        QKTableDataModel *model = QKTableViewCategories::tableModel(&view);
        const QStringList names{QStringLiteral("Ann"), QStringLiteral("Bo")};
        // The model gets its row count and its values from these two functions, which refer to
        // names instead of copying it. Values are asked for by column identifier, not by column
        // position, so columns can be moved without a change here.
        model->setRowCountSource([&names] { return int(names.size()); });
        model->setValueSource([&names](const QString &id, int row, int role) -> QVariant {
            if (role != Qt::DisplayRole)
                return QVariant();
            // "Name" gives the string and the other column its row number, which is why row 1
            // shows "Bo" and 1 below.
            return id == QLatin1String("Name") ? QVariant(names.at(row)) : QVariant(row);
        });
        auto infos = plist::Array::make();
        for (const char *id : {"Name", "Number"}) {
            auto info = plist::Dictionary::make();
            info->insert(QStringLiteral("Identifier"), QString::fromLatin1(id));
            info->insert(QStringLiteral("Name"), QString::fromLatin1(id));
            info->insert(QStringLiteral("Width"), 80.0);
            // The entry being there is what gives the column a sort descriptor; false makes it a
            // descending one.
            info->insert(QStringLiteral("Ascending"), false);
            infos->append(info);
        }
        QKTableViewCategories::addTableColumnsWithArrayOfColumnInfo(&view, infos, true, false);
        model->reloadData();
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Bo"));
        QCOMPARE(model->index(1, 1).data().toInt(), 1);
        const QKTableColumnPtr number = model->columnWithIdentifier(QStringLiteral("Number"));
        QVERIFY(number->sortDescriptorPrototype);
        QCOMPARE(number->sortDescriptorPrototype->ascending, false);

        // The direction passed in wins over the column's own: the prototype is descending, yet the
        // table is now sorted ascending.
        QKTableViewCategories::registerDefaultSortDescriptorForTableColumnWithIdentifier(&view, QStringLiteral("Number"), true);
        QCOMPARE(model->sortDescriptors(), (QList<QKSortDescriptor>{{QStringLiteral("Number"), true}}));
        // A table that has sort descriptors keeps them.
        QKTableViewCategories::registerDefaultSortDescriptorForTableColumn(&view, nullptr, false);
        QCOMPARE(model->sortDescriptors(), (QList<QKSortDescriptor>{{QStringLiteral("Number"), true}}));

        QCOMPARE(QKTableViewCategories::rowEnumerator(&view), (QList<int>{0, 1}));
        QKTableViewCategories::removeTableColumns(&view, QKTableViewCategories::tableColumnEnumerator(&view));
        QCOMPARE(model->columnCount(), 0);
        // Without columns there is nothing to sort by.
        QKTableDataModel *fresh = QKTableViewCategories::tableModel(new QTableView(&view));
        QKTableViewCategories::registerDefaultSortDescriptorForTableColumn(qobject_cast<QTableView *>(fresh->parent()),
                                                                          nullptr, true);
        QCOMPARE(fresh->sortDescriptors().size(), 0);
    }

    void outlineSelectsOnlyShownItems()
    {
        QTreeView view;
        QStandardItemModel model;
        // The raw pointers need no delete: appendRow() hands the child to its group and the two
        // top items to the model.
        auto *group = new QStandardItem(QStringLiteral("Group"));
        auto *child = new QStandardItem(QStringLiteral("Child"));
        group->appendRow(child);
        auto *other = new QStandardItem(QStringLiteral("Other"));
        model.appendRow(group);
        model.appendRow(other);
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.show();
        // Without a selection the result is an invalid index, not the first row.
        QCOMPARE(QKOutlineViewCategories::selectedItem(&view), QModelIndex());
        // False replaces the selection, true below adds to it. Both items are asked for, but the
        // child has no visible row yet and is left out, so one row is selected.
        QKOutlineViewCategories::selectItemsByExtendingSelection(&view, {child->index(), other->index()}, false);
        // The child is inside a collapsed group.
        QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(QKOutlineViewCategories::selectedItem(&view), other->index());
        // Once its group is open the child has a row and can be selected. "Other" stays selected
        // from the call before, which makes two.
        QKOutlineViewCategories::expandAllItems(&view);
        QKOutlineViewCategories::selectItemsByExtendingSelection(&view, {child->index()}, true);
        QCOMPARE(view.selectionModel()->selectedRows().size(), 2);
        QCOMPARE(QKOutlineViewCategories::selectedItem(&view), child->index());
        // The table helper is used on a tree view here, so its parameter must stay general enough
        // for both.
        QKTableViewCategories::selectNone(&view);
        QVERIFY(!view.selectionModel()->hasSelection());
    }

    // The colon is added if the text does not end in one, so setting the same prompt twice does
    // not double it. A null or empty text leaves the label as it was.
    void promptLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("adds a colon") << "Name" << "Name:";
        QTest::newRow("keeps its colon") << "Name:" << "Name:";
        QTest::newRow("empty changes nothing") << "" << "before";
        QTest::newRow("null changes nothing") << QString() << "before";
    }
    void promptLabels()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QLabel label(QStringLiteral("before"));
        QKTextFieldCategories::setPromptLabel(&label, text);
        QCOMPARE(label.text(), shown);
        QLineEdit field(QStringLiteral("x"));
        // A null string clears a field, whereas setPromptLabel() above ignores it.
        QKTextFieldCategories::setFieldValue(&field, QString());
        QCOMPARE(field.text(), QString());
    }

    void textViewValues()
    {
        QTextEdit view;
        // The text is chosen for what QTextEdit changes: toPlainText() turns a no-break space into
        // a plain one, and a cursor's selectedText() has a paragraph separator in place of a line
        // feed. The helpers must give back both characters as they were set.
        const QString typed = QStringLiteral("one\ntwo") + QChar(0x00A0) + QStringLiteral("three");
        QKTextViewCategories::setStringValue(&view, typed);
        QCOMPARE(QKTextViewCategories::stringValue(&view), typed);
        // 7 + 1 + 5 = 13 characters. QTextDocument::characterCount() would say one more, as it
        // counts the end of the last paragraph.
        QCOMPARE(QKTextViewCategories::length(&view), typed.size());
        QCOMPARE(QKTextViewCategories::allRange(&view), (text::TextRange{0, typed.size()}));
        QCOMPARE(QKTextViewCategories::selectedStringValue(&view), QStringLiteral(""));
        QCOMPARE(QKTextViewCategories::selectedOrAllStringValue(&view), typed);
        QTextCursor c = view.textCursor();
        c.setPosition(0);
        // Position 7 lies just after "one\ntwo", as the line feed counts as one character.
        // KeepAnchor leaves the start at 0. textCursor() returns a copy, so the selection takes
        // effect with setTextCursor().
        c.setPosition(7, QTextCursor::KeepAnchor);
        view.setTextCursor(c);
        QCOMPARE(QKTextViewCategories::selectedStringValue(&view), QStringLiteral("one\ntwo"));
        QCOMPARE(QKTextViewCategories::selectedOrAllStringValue(&view), QStringLiteral("one\ntwo"));
        // A missing value changes nothing.
        QKTextViewCategories::setStringValue(&view, QString());
        QCOMPARE(QKTextViewCategories::stringValue(&view), typed);
        // Joins the text to the last line; QTextEdit::append() would start a new paragraph and put
        // a line feed before the "!".
        QKTextViewCategories::appendStringValue(&view, QStringLiteral("!"));
        QCOMPARE(QKTextViewCategories::stringValue(&view), typed + QStringLiteral("!"));
    }

    // The percentage is limited to 0 to 100 and then divided by 100, so 150 gives 1.0 and -5 gives
    // 0.0.
    void fading_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("opacity");
        QTest::newRow("over 100") << 150 << 1.0;
        QTest::newRow("below 0") << -5 << 0.0;
        QTest::newRow("half") << 50 << 0.5;
    }
    void fading()
    {
        QFETCH(int, percent);
        QFETCH(double, opacity);
        QWidget w;
        w.show();
        QKWindowCategories::fadeTo(&w, percent);
        // The opacity read back may be rounded: a half in steps of 1/255 is 127/255 = 0.498 or
        // 128/255 = 0.502, both within the tolerance.
        QCOMPARE_LT(qAbs(w.windowOpacity() - opacity), 0.01);
    }

    void windowGrowsAroundItsView_data()
    {
        QTest::addColumn<bool>("center");
        QTest::newRow("left edge stays") << false;
        QTest::newRow("centre stays") << true;
    }
    void windowGrowsAroundItsView()
    {
        QFETCH(bool, center);
        QWidget w;
        auto *layout = new QVBoxLayout(&w);
        // With no margins the view fills the window, so the size asked for the view is also the
        // size the window must get.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new QWidget(&w);
        layout->addWidget(view);
        w.setGeometry(100, 100, 300, 200);
        w.show();
        // The layout may be applied only after events have run, and the growth is meant to start
        // from a view of 300 by 200.
        QTRY_COMPARE(view->size(), QSize(300, 200));
        QKWindowCategories::setFrameSoViewHasSizeCenterHorizontalPostion(&w, view, QSize(340, 260), center);
        QCOMPARE(w.geometry().top(), 100);
        QCOMPARE(w.geometry().size(), QSize(340, 260));
        // The window grows by 40 in width. To keep its centre it moves left by half of that, 100 -
        // 20 = 80; otherwise its left edge stays at 100. The top stays at 100 in both cases while
        // the height grows by 60.
        QCOMPARE(w.geometry().left(), center ? 80 : 100);
    }

    void truncation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("trimLeft");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << "ab" << false << "ab";
        QTest::newRow("three characters keep one") << "WWW" << false << "W...";
        QTest::newRow("from the left") << "WXY" << true << "...Y";
    }
    void truncation()
    {
        QFETCH(QString, text);
        QFETCH(bool, trimLeft);
        QFETCH(QString, expected);
        QFont font;
        // A pixel size keeps the measured widths independent of the screen's resolution.
        font.setPixelSize(20);
        const QFontMetricsF m(font);
        // The width is derived from the text itself, so the test does not depend on the font
        // installed: up to two characters get one pixel more than they need and fit, three get one
        // pixel less and must be cut.
        const double width = text.size() <= 2 ? m.horizontalAdvance(text) + 1 : m.horizontalAdvance(text) - 1;
        // A null indicator stands for three full stops. Cut from the left, "WXY" loses its
        // beginning and the indicator goes in front: "...Y".
        QCOMPARE(QKStringMeasuringCategories::truncatedStringWithIndicator(text, QString(), font, width, trimLeft), expected);
    }

    void longTextIsCutToAboutTheWidth()
    {
        QFont font;
        font.setPixelSize(14);
        const QString text = QString(200, QLatin1Char('m'));
        // The direction is left to its default, which cuts at the end, so the indicator must come
        // last.
        const QString cut = QKStringMeasuringCategories::truncatedStringWithIndicator(text, QStringLiteral("…"), font, 150);
        QVERIFY(cut.endsWith(QStringLiteral("…")));
        QCOMPARE_LT(cut.size(), text.size());
        const double w = QKStringMeasuringCategories::widthOfStringWithFont(cut, font);
        const double m = QFontMetricsF(font).horizontalAdvance(QLatin1Char('m'));
        // Cutting removes whole characters and the result is approximate, so up to four widths of
        // "m" either way are accepted. The message shows the width reached when the check fails.
        QVERIFY2(qAbs(w - 150) <= 4 * m, qPrintable(QString::number(w)));
        QCOMPARE_GT(QKStringMeasuringCategories::heightOfStringWithFont(QStringLiteral("a\nb"), font),
                    QKStringMeasuringCategories::heightOfStringWithFont(QStringLiteral("a"), font));
    }

    // Each row expects at most one true, so a helper that reacts to another's key fails as well.
    // The flags travel as int and are turned back into Qt::KeyboardModifiers for the click.
    void modifiersOfTheCurrentEvent_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("command");
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("control");
        QTest::newRow("none") << 0 << false << false << false << false;
        QTest::newRow("Command is Ctrl") << int(Qt::ControlModifier) << true << false << false << false;
        QTest::newRow("Option is Alt") << int(Qt::AltModifier) << false << true << false << false;
        QTest::newRow("Control is Meta") << int(Qt::MetaModifier) << false << false << false << true;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << false << false << true << false;
    }
    void modifiersOfTheCurrentEvent()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, command);
        QFETCH(bool, option);
        QFETCH(bool, shift);
        QFETCH(bool, control);
        QLineEdit field;
        field.show();
        // The helpers take no event; they read what the last one left behind. The click therefore
        // has to come right before them, with no other input in between.
        QTest::mouseClick(&field, Qt::LeftButton, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QKObjectAppKitCategories::usedCommandModifier(), command);
        QCOMPARE(QKObjectAppKitCategories::usedOptionModifier(), option);
        QCOMPARE(QKObjectAppKitCategories::usedShiftModifier(), shift);
        QCOMPARE(QKObjectAppKitCategories::usedControlModifier(), control);
    }

    void imageViewEditingActions()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new QKImageView(&window);
        layout->addWidget(view);
        int actions = 0;
        view->setAction([&actions](QKImageView *) { ++actions; });
        window.show();
        // The items below have no target, so their action is looked up through the key window and
        // its focused widget. Without this line and the focus, copy: would not reach the view.
        WindowTracker::shared().makeKeyAndOrderFront(&window);
        view->setFocus();
        // Builds a throwaway menu item and asks whether its action can be carried out now, as a
        // menu would before it opens.
        auto enabled = [](const QString &action) {
            MenuItem item(action, action);
            return item.validate();
        };
        // Emptied first, so that an image left from elsewhere cannot affect paste:.
        QApplication::clipboard()->clear();
        QVERIFY(!enabled(QStringLiteral("copy:")));
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        // Setting the image from code does not call the action: the count is still 0 here and
        // reaches 1 with delete: further down.
        view->setImage(red);
        QVERIFY(enabled(QStringLiteral("copy:")));
        QVERIFY(!enabled(QStringLiteral("cut:")));
        QVERIFY(!enabled(QStringLiteral("paste:")));
        // Also fills the clipboard for the steps below: paste: becomes available once the view is
        // editable, and it brings back the red image after delete: has removed it.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("copy:"), nullptr));
        QCOMPARE(QApplication::clipboard()->image().pixelColor(0, 0), QColor(Qt::red));
        view->setEditable(true);
        QVERIFY(enabled(QStringLiteral("cut:")));
        QVERIFY(enabled(QStringLiteral("paste:")));
        QVERIFY(ActionRouter::sendAction(QStringLiteral("delete:"), nullptr));
        QVERIFY(view->image().isNull());
        QCOMPARE(actions, 1);
        QVERIFY(ActionRouter::sendAction(QStringLiteral("paste:"), nullptr));
        QCOMPARE(view->image().pixelColor(0, 0), QColor(Qt::red));
        // One call for delete: and one for paste:, the two changes made as a user would make them;
        // copy: changes nothing in the view and is not counted.
        QCOMPARE(actions, 2);
    }

    void roundedRectangleStartsAtTheTopMiddle()
    {
        QPainterPath path;
        const QRectF rect(10, 20, 100, 40);
        QKBezierPathCategories::appendBezierPathWithRoundedRect(path, rect, 8);
        // The middle of the top edge is 10 + 100 / 2 = 60, at y = 20. Starting on a straight part
        // matters to code that strokes or extends the path from its first point.
        QCOMPARE(path.elementAt(0).x, 60.0);
        QCOMPARE(path.elementAt(0).y, 20.0);
        QCOMPARE(path.boundingRect(), rect);
        // The corner's circle has its centre at (18, 28) and a radius of 8. This point is 7.5 away
        // in both directions, about 10.6 in all, so it lies inside the rectangle but outside the
        // rounded corner.
        QVERIFY(!path.contains(QPointF(10.5, 20.5)));
        QVERIFY(path.contains(QPointF(60, 40)));
    }

    void grayFromTheDefaults()
    {
        UserDefaults &d = UserDefaults::standardUserDefaults();
        d.setDoubleForKey(0.25, QStringLiteral("TestGray"));
        const QColor c = QKUserDefaultsColorCategories::grayForKey(d, QStringLiteral("TestGray"));
        // Compared with a float because alphaF() returns one, and QCOMPARE wants the same type on
        // both sides.
        QCOMPARE(c.alphaF(), 1.0f);
        // QColor stores its channels as integers, so 0.25 comes back slightly rounded. The three
        // channels get the same value and can be compared exactly below.
        QCOMPARE_LT(qAbs(c.redF() - 0.25), 0.01);
        QCOMPARE(c.greenF(), c.redF());
        QCOMPARE(c.blueF(), c.redF());
    }
};

NORVANE_TEST_MAIN(TestAppKitCategories)
#include "test_appkit_categories.moc"
