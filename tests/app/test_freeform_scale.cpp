// The Freeform Text Area's scale, chosen from the View menu, its keys and the
// Scale menu: the steps, the beep at the ends, the check mark of the window in
// front, a click landing on the character seen under it, and the stored text
// never changed by it. The commands that bring the text back to the
// datafile's default font and colours.

#include "EditingTestSupport.h"

#include "text/TextAttributes.h"

#include <QLabel>
#include <QMenu>

using namespace editingtest;

namespace {

// Both records hold the same text and the same styled form, so a command that reaches the shown
// record only can be told from one that reaches both. The default font set here, DejaVu Serif 15,
// differs from styledRtfd() in family and size, so a change to it shows in looks().
Datafile twoRecords(const QByteArray &rtfd = {})
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    d.records = {{{QStringLiteral("Ann")}, QStringLiteral("shadow red word"), rtfd},
                 {{QStringLiteral("Bob")}, QStringLiteral("shadow red word"), rtfd}};
    d.settings->insert(QStringLiteral("TextFontName"), plist::Value(QStringLiteral("DejaVu Serif")));
    d.settings->insert(QStringLiteral("TextFontSize"), plist::Value(qint64(15)));
    return d;
}

// "shadow red word": a shadow, a red text, a yellow background, an underline, in another font.
QByteArray styledRtfd()
{
    // One format covers the whole string, so the tests can ask any character for its look: index 2
    // lies in "shadow", index 8 in "red".
    QTextCharFormat f;
    f.setFontFamilies(QStringList{QStringLiteral("DejaVu Sans Mono")});
    f.setFontPointSize(22.0);
    f.setForeground(QColor(Qt::red));
    f.setBackground(QColor(Qt::yellow));
    text::setUnderline(f, text::UnderlineKind::Single);
    text::setShadow(f, text::Shadow{QPointF(1, 1), 2.0, QColor(Qt::gray)});
    return text::writeRtfd(text::AttributedString(QStringLiteral("shadow red word"), f));
}

// Reduces a format to one line that a failed comparison prints readably. The order is fixed:
// family, size, fg, bg, underline, shadow; an attribute that is not set adds no word, so its
// removal is seen as a shorter text.
QString looks(const QTextCharFormat &f)
{
    QStringList s;
    s << f.fontFamilies().toStringList().value(0) << QString::number(f.fontPointSize());
    // The property itself is asked for, because foreground() answers with a default brush when
    // none is set, and an unset colour would then look like a chosen one. The background below
    // needs the same.
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        s << QStringLiteral("fg ") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        s << QStringLiteral("bg ") + f.background().color().name();
    if (text::underlineOf(f) != text::UnderlineKind::None)
        s << QStringLiteral("underline");
    if (text::shadowOf(f))
        s << QStringLiteral("shadow");
    return s.join(QLatin1Char(' '));
}

// Gives a list and not a single text, so a comparison also fails when two steps are checked at
// once or none is.
QStringList checkedScaleItems(MainController &controller)
{
    QStringList checked;
    for (QAction *a : controller.scaleMenu()->actions())
        if (a->isChecked())
            checked << a->text();
    return checked;
}

}  // namespace

// QtTest finds the tests through the meta-object: each private slot is run as one, apart from
// initTestCase(), which comes first. Each test makes its own Session and datafile, so none depends
// on the scale or text another left.
class TestFreeformScale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    void theStepsOfTheScale()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Scale.nv3"), twoRecords());
        QVERIFY(wc);
        QCOMPARE(session.controller().scaleMenu()->actions().size(), 14);
        QCOMPARE(checkedScaleItems(session.controller()), QStringList{QStringLiteral("100%")});
        QStringList labels;
        // The first step goes by the key and the next three by the command, so both ways must move
        // the same scale.
        QTest::keyClick(wc->window(), Qt::Key_Plus, Qt::ControlModifier);  // Enlarge Scale
        labels << wc->scaleInfo()->text();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(choose(wc, QStringLiteral("increaseScale:")));
            labels << wc->scaleInfo()->text();
        }
        QCOMPARE(labels, (QStringList{"125%", "150%", "200%", "400%"}));
        QCOMPARE(wc->freeformTextView()->displayScale(), 4.0);
        QCOMPARE(checkedScaleItems(session.controller()), QStringList{QStringLiteral("400%")});
        // Four steps are done; these five make nine above 100% and reach the last one. The beep
        // count must still be 0 afterwards: arriving at the end is silent.
        for (int i = 0; i < 5; ++i)
            QVERIFY(choose(wc, QStringLiteral("increaseScale:")));
        QCOMPARE(wc->scaleInfo()->text(), QStringLiteral("6400%"));
        QCOMPARE(session.driver().beeps(), 0);
        // The tenth step has nowhere to go: it beeps once and leaves the label as it was.
        QVERIFY(choose(wc, QStringLiteral("increaseScale:")));
        QCOMPARE(session.driver().beeps(), 1);
        QCOMPARE(wc->scaleInfo()->text(), QStringLiteral("6400%"));

        // A step of the Scale menu, then down to the smallest.
        QVERIFY(choose(wc, QStringLiteral("scaleFTA:"), 1));
        // The number given to scaleFTA: counts the steps from 0 at the smallest, so 1 is 25% and
        // 0, used further down, is 10%.
        QCOMPARE(wc->scaleInfo()->text(), QStringLiteral("25%"));
        QCOMPARE(wc->freeformTextView()->displayScale(), 0.25);
        QTest::keyClick(wc->window(), Qt::Key_Underscore, Qt::ControlModifier);  // Reduce Scale
        QCOMPARE(wc->scaleInfo()->text(), QStringLiteral("10%"));
        QVERIFY(choose(wc, QStringLiteral("decreaseScale:")));
        // The count runs through the whole session: one beep from the upper end and one from going
        // below 10%.
        QCOMPARE(session.driver().beeps(), 2);
        // The step already in use changes nothing, and keeps its check mark.
        QVERIFY(choose(wc, QStringLiteral("scaleFTA:"), 0));
        // Triggering a checkable QAction toggles it, so choosing the checked step again could
        // leave the menu without a mark; it has to be set again.
        QCOMPARE(checkedScaleItems(session.controller()), QStringList{QStringLiteral("10%")});
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    // There is one Scale menu for all windows, while each window holds its own scale. The check
    // mark therefore has to move when another window comes to the front, without either scale
    // changing.
    void eachWindowKeepsItsScale()
    {
        Session session;
        EditorWindowController *first = session.open(QStringLiteral("One.nv3"), twoRecords());
        QVERIFY(first);
        QVERIFY(choose(first, QStringLiteral("increaseScale:")));
        EditorWindowController *second = session.open(QStringLiteral("Two.nv3"), twoRecords());
        QVERIFY(second);
        QCOMPARE(second->scaleInfo()->text(), QStringLiteral("100%"));
        QCOMPARE(checkedScaleItems(session.controller()), QStringList{QStringLiteral("100%")});
        first->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(first->window()));
        // Retried, since the menu may follow the activation only after further events have run.
        QTRY_COMPARE(checkedScaleItems(session.controller()), QStringList{QStringLiteral("125%")});
        QCOMPARE(first->freeformTextView()->displayScale(), 1.25);
        QCOMPARE(second->freeformTextView()->displayScale(), 1.0);
    }

    void theScaleIsOnlyHowTheTextIsShown()
    {
        Session session;
        const QString path = write(session.path(QStringLiteral("Sizes.nv3")), twoRecords(styledRtfd()));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        QTextCursor at(view->document());
        at.setPosition(7);
        // Measured at 100%, before any step, so that the place at 200% can be worked out from it
        // instead of being asked from the scaled view.
        const QRect seen = view->cursorRect(at);
        // Three steps: 125%, 150%, 200%. The click below doubles the measured place: a caret at x
        // 50 is clicked at 101, the extra pixel keeping it just inside the "r" that starts at
        // position 7.
        for (int i = 0; i < 3; ++i)
            QVERIFY(choose(wc, QStringLiteral("increaseScale:")));
        QCOMPARE(view->displayScale(), 2.0);
        // A click where the character is drawn puts the caret there.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(seen.x() * 2 + 1, seen.center().y() * 2));
        QCOMPARE(view->textCursor().position(), 7);
        QTest::keyClicks(view, QStringLiteral("X"));
        QCOMPARE(view->rawString(), QStringLiteral("shadow Xred word"));
        // The typed character takes the true size of its surroundings, 22, and not the 44 it is
        // drawn at.
        QCOMPARE(formatInView(wc, 7).fontPointSize(), 22.0);
        save(wc);
        // Read back from the saved file, for the typed character at 7 and the untouched one at 0
        // alike.
        const text::AttributedString stored = storedRichText(path, 1);
        QCOMPARE(stored.string(), QStringLiteral("shadow Xred word"));
        QCOMPARE(stored.attributesAtIndex(7).fontPointSize(), 22.0);
        QCOMPARE(stored.attributesAtIndex(0).fontPointSize(), 22.0);
    }

    // Two commands of different reach and strength: the first changes the shown record and spares
    // the shadow, the second changes both records and removes the shadow as well.
    void theDefaultFontCommands()
    {
        Session session;
        const QString path = write(session.path(QStringLiteral("Default.nv3")), twoRecords(styledRtfd()));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        const QString styled = QStringLiteral("DejaVu Sans Mono 22 fg #ff0000 bg #ffff00 underline shadow");
        QCOMPARE(looks(formatInView(wc, 2)), styled);

        // The shown record: the datafile's font, no colours or underline; the shadow stays.
        QVERIFY(choose(wc, QStringLiteral("changeCurrentRecordToDefaultFont:")));
        QCOMPARE(looks(formatInView(wc, 2)), QStringLiteral("DejaVu Serif 15 shadow"));
        QVERIFY(wc->document()->isDocumentEdited());
        QCOMPARE(looks(storedRichText(path, 2).attributesAtIndex(2)), styled);

        // Every selected record: the shadow goes too, in the text shown and the one stored.
        QVERIFY(choose(wc, QStringLiteral("changeAllToDefaultFont:")));
        QCOMPARE(looks(formatInView(wc, 2)), QStringLiteral("DejaVu Serif 15"));
        save(wc);
        QCOMPARE(looks(storedRichText(path, 1).attributesAtIndex(2)), QStringLiteral("DejaVu Serif 15"));
        // Record 2 was never shown in the window, so its stored text proves that the command works
        // on the records and not just on the view.
        QCOMPARE(looks(storedRichText(path, 2).attributesAtIndex(2)), QStringLiteral("DejaVu Serif 15"));
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    void theSelectedTextAndTheBackgroundColours()
    {
        Session session;
        const QString path = write(session.path(QStringLiteral("Selected.nv3")), twoRecords(styledRtfd()));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        selectInFreeform(wc, 7, 10);  // "red"
        // Centred first, so that the command after it has a paragraph setting to undo; on natural
        // alignment its effect on the ruler could not be seen.
        QVERIFY(choose(wc, QStringLiteral("alignCenter:")));
        QVERIFY(choose(wc, QStringLiteral("changeSelectedTextToDefaultFontAndRuler:")));
        QCOMPARE(looks(formatInView(wc, 8)), QStringLiteral("DejaVu Serif 15"));
        // Index 2 lies outside the selection of 7 to 10 and keeps its whole look.
        QCOMPARE(looks(formatInView(wc, 2)), QStringLiteral("DejaVu Sans Mono 22 fg #ff0000 bg #ffff00 underline shadow"));
        QCOMPARE(int(text::alignmentOf(wc->freeformTextView()->textCursor().blockFormat())),
                 int(text::Alignment::Natural));

        // The background colours leave every selected record.
        QVERIFY(choose(wc, QStringLiteral("stripAnomalousBackgroundColors:")));
        // Only "bg #ffff00" is gone from the line; text colour, underline, shadow and font stay.
        QCOMPARE(looks(formatInView(wc, 2)), QStringLiteral("DejaVu Sans Mono 22 fg #ff0000 underline shadow"));
        save(wc);
        QCOMPARE(looks(storedRichText(path, 2).attributesAtIndex(2)),
                 QStringLiteral("DejaVu Sans Mono 22 fg #ff0000 underline shadow"));
    }

    // The records of this datafile hold plain text without a styled form, and the two commands
    // must neither create one nor mark the document as edited.
    void aMobileDatafileKeepsItsText()
    {
        Session session;
        const QString path = write(session.path(QStringLiteral("Phone.nvm")), twoRecords());
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        QVERIFY(wc->isMobile());
        // The results of both calls are left unchecked, so it does not matter here whether the
        // command can be chosen; what counts is that nothing changes.
        choose(wc, QStringLiteral("changeAllToDefaultFont:"));
        choose(wc, QStringLiteral("stripAnomalousBackgroundColors:"));
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(wc->session().recordAtIndex(1)->textString(), QStringLiteral("shadow red word"));
        QVERIFY(wc->session().recordAtIndex(1)->textRTFD().isEmpty());
    }
};

// The include below it is needed because a class with Q_OBJECT stands in a .cpp file: without the
// moc output the program does not link.
NORVANE_TEST_MAIN(TestFreeformScale)
#include "test_freeform_scale.moc"
