// Every modal goes through the modal layer of src/platform, which tests can
// answer: no other code calls QMessageBox, QFileDialog, QDesktopServices or a
// dialog's exec() itself.

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// The code of a C++ source with comments and string and character literals blanked
// (line breaks kept, so line numbers stay).
QString codeOnly(const QString &source)
{
    // Each character is replaced by at most one blank, so an index into the copy is also an index
    // into the source, and the look ahead at i + 1 still reads original text.
    QString out = source;
    enum { Code, Line, Block, String, Char, Raw } state = Code;
    QString rawEnd;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // At the last character a null QChar stands in for the next one, so a source ending in a
        // slash matches no comment opener.
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                // Only the first slash is blanked here; the second reaches the Line state on the
                // next turn and is blanked there.
                state = Line;
                out[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = Block;
                out[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('R') && next == QLatin1Char('"')) {
                // For R"x(QMessageBox)x" the text between the quote and the bracket is x, so
                // rawEnd becomes )x" and the scan goes on after the bracket. With no bracket the R
                // stays code and the quote opens an ordinary string on the next turn.
                const qsizetype open = out.indexOf(QLatin1Char('('), i + 2);
                if (open > 0) {
                    rawEnd = QLatin1Char(')') + out.mid(i + 2, open - i - 2) + QLatin1Char('"');
                    state = Raw;
                    i = open;
                }
            } else if (c == QLatin1Char('"')) {
                state = String;
            } else if (c == QLatin1Char('\'')) {
                state = Char;
            }
            break;
        case Line:
            if (c == QLatin1Char('\n'))
                state = Code;
            else
                out[i] = QLatin1Char(' ');
            break;
        case Block:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                out[i] = QLatin1Char(' ');
                out[i + 1] = QLatin1Char(' ');
                ++i;
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        case String:
        case Char:
            if (c == QLatin1Char('\\')) {
                out[i] = QLatin1Char(' ');
                // The escaped character goes with its backslash, so \" does not end the literal. A
                // line break after a backslash is left for the next turn, which keeps it.
                if (i + 1 < out.size() && out.at(i + 1) != QLatin1Char('\n'))
                    out[++i] = QLatin1Char(' ');
            } else if ((state == String && c == QLatin1Char('"')) || (state == Char && c == QLatin1Char('\''))) {
                // Only the kind of quote that opened the literal closes it; an apostrophe within a
                // string is blanked like any other character.
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        case Raw:
            // The whole terminator has to match, so a plain )" does not end a raw string with a
            // delimiter. The index lands on the terminator's last character and the loop steps
            // past it.
            if (out.mid(i, rawEnd.size()) == rawEnd) {
                i += rawEnd.size() - 1;
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        }
    }
    return out;
}

// What a line of code does that only the modal layer may do; empty when nothing.
QString offence(const QString &line)
{
    // Naming one of these classes is enough, so a declaration or an include in angle brackets
    // counts as much as a call. The word boundaries let myQMessageBoxCount through.
    static const QRegularExpression classes(
        QStringLiteral(R"(\b(QMessageBox|QFileDialog|QDesktopServices|QInputDialog|QErrorMessage)\b)"));
    static const QRegularExpression staticPickers(QStringLiteral(R"(\b(QColorDialog::getColor|QFontDialog::getFont)\b)"));
    // A qualified call needs its own pattern: memberExec wants a dot or an arrow, and bareExec
    // rejects a colon before exec.
    static const QRegularExpression dialogExec(QStringLiteral(R"(\bQDialog\s*::\s*exec\s*\()"));
    // Captures the name right before the dot or arrow. The optional bracket lets (*dialog).exec()
    // yield dialog.
    static const QRegularExpression memberExec(QStringLiteral(R"(([A-Za-z_][A-Za-z0-9_]*)\s*(?:\)\s*)?(?:\.|->)\s*exec\s*\()"));
    // Finds a dialog running itself. Only an empty argument list counts, and the character before
    // must not make it a member, qualified or longer name.
    static const QRegularExpression bareExec(QStringLiteral(R"((^|[^.>:\w])exec\s*\(\s*\))"));
    if (const auto m = classes.match(line); m.hasMatch())
        return m.captured(1);
    if (const auto m = staticPickers.match(line); m.hasMatch())
        return m.captured(1);
    if (dialogExec.match(line).hasMatch())
        return QStringLiteral("QDialog::exec");
    // Every receiver on the line is tested, so an allowed menu->exec(pos) does not hide a
    // dialog.exec() after it.
    auto it = memberExec.globalMatch(line);
    while (it.hasNext()) {
        const QString receiver = it.next().captured(1).toLower();
        // The application's own loop, event loops on workers, drags and context menus.
        static const QStringList allowed{QStringLiteral("app"), QStringLiteral("loop"), QStringLiteral("drag"),
                                         QStringLiteral("menu"), QStringLiteral("process")};
        // One allowed word anywhere in the lower-cased name is enough: contextMenu passes through
        // menu, while sheet holds none and is reported as sheet.exec().
        bool ok = false;
        for (const QString &a : allowed)
            ok = ok || receiver.contains(a);
        if (!ok)
            return receiver + QStringLiteral(".exec()");
    }
    if (bareExec.match(line).hasMatch())
        return QStringLiteral("exec()");
    return QString();
}

QString sourceRoot()
{
    return QStringLiteral(NORVANE_SOURCE_DIR);
}

}  // namespace

// The first test tries the scanner on short snippets, the second runs it over the source tree.
// Without the first, a scanner that had stopped finding anything would make the second pass.
class TestSourcesNoDirectModals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checkSeesDirectModals_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("message box") << "QMessageBox::warning(this, t, m);" << true;
        QTest::newRow("file dialog object") << "QFileDialog dialog(this);" << true;
        QTest::newRow("desktop services") << "QDesktopServices::openUrl(url);" << true;
        QTest::newRow("colour picker") << "auto c = QColorDialog::getColor();" << true;
        QTest::newRow("dialog exec by pointer") << "if (sheet->exec() == QDialog::Accepted)" << true;
        QTest::newRow("dialog exec by value") << "dialog.exec();" << true;
        QTest::newRow("exec inside a dialog") << "    exec();" << true;
        QTest::newRow("QDialog::exec") << "return QDialog::exec();" << true;
        // The rows from here on must pass: four because their text is blanked, four because the
        // receiver is allowed, and the last because of the word boundary.
        QTest::newRow("in a comment") << "// never QMessageBox here; dialog->exec() neither" << false;
        QTest::newRow("in a block comment") << "/* QFileDialog */ int x;" << false;
        QTest::newRow("in a string") << "log(\"QDesktopServices said no\");" << false;
        QTest::newRow("in a raw string") << "auto s = R\"x(QMessageBox)x\";" << false;
        QTest::newRow("application loop") << "return app.exec();" << false;
        QTest::newRow("event loop on a worker") << "loop.exec();" << false;
        QTest::newRow("drag") << "drag->exec(Qt::MoveAction);" << false;
        QTest::newRow("context menu") << "menu->exec(pos);" << false;
        QTest::newRow("word containing the name") << "int myQMessageBoxCount = 0;" << false;
    }
    void checkSeesDirectModals()
    {
        QFETCH(QString, source);
        QFETCH(bool, flagged);
        const QStringList lines = codeOnly(source).split(QLatin1Char('\n'));
        bool found = false;
        for (const QString &line : lines)
            found = found || !offence(line).isEmpty();
        QCOMPARE(found, flagged);
    }

    void onlyTheModalLayerCallsModals()
    {
        const QString root = sourceRoot();
        // A wrong root is reported here with its path, before the scan could find nothing in it.
        QVERIFY2(QFileInfo(root + QStringLiteral("/platform")).isDir(), qPrintable(root));
        // The closing slash limits the exemption to this folder; a sibling whose name merely
        // starts with platform is still scanned.
        const QString platform = root + QStringLiteral("/platform/");
        QStringList offences;
        int files = 0;
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.hpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.startsWith(platform))
                continue;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            ++files;
            // Blanking comes before splitting, as a block comment or raw string may span several
            // lines.
            const QStringList lines = codeOnly(QString::fromUtf8(f.readAll())).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                const QString what = offence(lines.at(i));
                if (!what.isEmpty())
                    offences.append(QStringLiteral("%1:%2: %3").arg(QDir(root).relativeFilePath(path)).arg(i + 1).arg(what));
            }
        }
        // Without a file read, the empty offence list would prove nothing.
        QCOMPARE_GT(files, 0);
        QVERIFY2(offences.isEmpty(), qPrintable(offences.join(QLatin1Char('\n'))));
    }
};

NORVANE_TEST_MAIN(TestSourcesNoDirectModals)
#include "test_sources_no_direct_modals.moc"
