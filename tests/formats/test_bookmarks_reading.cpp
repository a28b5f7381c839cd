// The readers of bookmark files: bookmark HTML in upper- and lower-case tags
// (nested folders, separators, character references decoded) and the two kinds
// of property list, written by Python's plistlib in binary and XML form.

#include "formats/BookmarksReading.h"
#include "formats/HtmlEntities.h"
#include "plist/PropertyList.h"

#include "TestSupport.h"

#include <QTest>

namespace {

using BookmarksReading::Entry;

// Writes an entry as "[category]|title|url", or with "-" when it has no category. An empty
// category gives "[]", so the two cases stay distinct in the expected lists.
QStringList rows(const std::vector<Entry> &entries)
{
    QStringList all;
    for (const Entry &e : entries)
        all.append((e.category ? QLatin1Char('[') + *e.category + QLatin1Char(']') : QStringLiteral("-")) +
                   QLatin1Char('|') + e.title + QLatin1Char('|') + e.url);
    return all;
}

// Returns null when the fixture cannot be read as a property list, which the caller has to check.
plist::DictionaryPtr propertyList(const QString &name)
{
    const std::optional<plist::Value> root = plist::read(testsupport::readFixture(QStringLiteral("exchange/bookmarks/") + name));
    return root ? root->toDictionary() : nullptr;
}

}  // namespace

class BookmarksReadingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A folder path is its names with a space after each, so Tools inside Work is "Work Tools ".
    // Leaving a folder cuts its name and space off the end: "A&B " is 4 characters, while the
    // written "A&amp;B" with its space would count 8 and cut too much.
    void html_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lowerCase");
        QTest::addColumn<QStringList>("entries");
        const QString upper = QString::fromUtf8(testsupport::readFixture(QStringLiteral("exchange/bookmarks/bookmarks.html")));
        const QString lower =
            QString::fromUtf8(testsupport::readFixture(QStringLiteral("exchange/bookmarks/bookmarks-lower.html")));
        QTest::newRow("a browser's export, upper case")
            << upper << false
            << QStringList{"[Work ]|Alpha & Co|https://a.example/", "[Work Tools ]|T1|https://t.example/x?a=1&b=2",
                           "[Work ]|B\u00e9ta|https://b.example/", "-|Top|https://top.example/"};
        QTest::newRow("lower-case tags, folder names in anchors")
            << lower << true
            << QStringList{"[Work ]|Alpha & Co|https://a.example/", "[Work Tools ]|T1|https://t.example/x?a=1",
                           "[Work ]|Beta|https://b.example/", "-|Top|https://top.example/"};
        // A decoded folder name takes its decoded length off the path when its list ends.
        QTest::newRow("references in a folder name")
            << "<DL>\n<DT><H3>A&amp;B</H3>\n<DL>\n<DT><A HREF=\"1\">in</A>\n</DL>\n<DT><A HREF=\"2\">out</A>\n</DL>.\n"
            << false << QStringList{"[A&B ]|in|1", "-|out|2"};
        // The flag selects the one letter case the reader looks for; nothing is matched in the
        // other case, so a wrong flag gives an empty list and not an error.
        QTest::newRow("the upper-case reader finds none in lower case") << lower << false << QStringList();
        QTest::newRow("the lower-case reader finds none in upper case") << upper << true << QStringList();
        // The search for an address runs on past the first A tag to the quote of the second. That
        // yields one entry with the second item's title and address, and "No quote" is lost.
        QTest::newRow("no quote in the A tag: the next quoted text, the next item taken in")
            << "<DL><p>\n<DT><A>No quote</A>\n<DT><A HREF=\"u2\">T2</A>\n" << false << QStringList{"-|T2|u2"};
        // Of the two adjacent end tags only the first counts. B is left but A is not, so the
        // bookmark that follows still belongs to "A ".
        QTest::newRow("a list closed right after another is not closed")
            << "<DL>\n<DT><H3>A</H3>\n<DL>\n<DT><H3>B</H3>\n<DL>\n</DL></DL>\n<DT><A HREF=\"u\">t</A>\n</DL>.\n" << false
            << QStringList{"[A ]|t|u"};
        // An empty name adds nothing to the path, and closing its list must take nothing off
        // either; otherwise "after" would lose part of "Outer ".
        QTest::newRow("a folder without a name keeps its parent's")
            << "<DL>\n<DT><H3>Outer</H3>\n<DL>\n<DT><H3></H3>\n<DL>\n<DT><A HREF=\"1\">in</A>\n</DL>\n"
               "<DT><A HREF=\"2\">after</A>\n</DL>\n</DL>.\n"
            << false << QStringList{"[Outer ]|in|1", "[Outer ]|after|2"};
        QTest::newRow("one character is not read") << "<" << false << QStringList();
        // An address without its closing quote gives no partial entry.
        QTest::newRow("cut off inside a bookmark") << "<DL><DT><A HREF=\"https://x" << false << QStringList();
        QString deep = QStringLiteral("<DL>\n");
        QString names;
        for (int i = 1; i <= 20; ++i) {
            deep += QStringLiteral("<DT><H3>F%1</H3>\n<DL>\n").arg(i);
            names += QStringLiteral("F%1 ").arg(i);
        }
        // 21 end tags close the twenty folders and the outermost list, so the bookmark after them
        // must have no category. This checks that the path shrinks back to nothing, name by name.
        deep += QStringLiteral("<DT><A HREF=\"u\">deep</A>\n") + QStringLiteral("</DL>\n").repeated(21) +
                QStringLiteral("<DT><A HREF=\"v\">out</A>\n.\n");
        QTest::newRow("twenty folders deep") << deep << false << QStringList{"[" + names + "]|deep|u", "-|out|v"};
    }
    void html()
    {
        QFETCH(QString, text);
        QFETCH(bool, lowerCase);
        QFETCH(QStringList, entries);
        // The lists are compared in order, so entries must come out in the order of the document.
        QCOMPARE(rows(BookmarksReading::htmlBookmarks(text, lowerCase)), entries);
    }

    void characterReferences_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::newRow("what a browser escapes") << "&amp; &lt; &gt; &quot; &#39; &apos;" << "& < > \" ' '";
        QTest::newRow("Latin-1 and other HTML 4 names")
            << "caf&eacute; &Auml;&szlig;&yuml; &nbsp;&copy;&euro;&mdash;&hellip;&alpha;"
            << QString::fromUtf16(u"caf\u00e9 \u00c4\u00df\u00ff \u00a0\u00a9\u20ac\u2014\u2026\u03b1");
        QTest::newRow("decimal and hexadecimal, either x") << "&#233;&#xE9;&#Xe9;&#x1F600;"
                                                           << QString::fromUtf16(u"\u00e9\u00e9\u00e9\U0001F600");
        // 150 becomes U+2013 and hexadecimal 80, which is 128, becomes U+20AC. Windows-1252 has no
        // character at 129, so that one stays U+0081.
        QTest::newRow("128-159 are the Windows-1252 characters there, where it has one")
            << "&#150;&#x80;&#129;" << QString::fromUtf16(u"\u2013\u20ac\u0081");
        // The case of a name matters in two ways: "&AMP;" is not a known name and stays as
        // written, while "&Eacute;" is the capital letter.
        QTest::newRow("names are case-sensitive") << "&AMP; &Eacute;" << QString::fromUtf16(u"&AMP; \u00c9");
        QTest::newRow("unknown, unended or bare: as written")
            << "AT&T &bogus; &amp no end & x &#; &#x; &#12a; &#xZZ; &;" << "AT&T &bogus; &amp no end & x &#; &#x; &#12a; &#xZZ; &;";
        // 0 and the surrogate D800 are not characters, 1114112 is one past the last code point
        // 10FFFF, and 99999999999 does not fit in 32 bits, so the number must not wrap round into
        // a valid one.
        QTest::newRow("numbers that name no character: as written")
            << "&#0; &#xD800; &#1114112; &#99999999999;" << "&#0; &#xD800; &#1114112; &#99999999999;";
        // Decoded output is not scanned again: "&amp;lt;" becomes "&lt;" and stops there, not "<".
        QTest::newRow("a reference is decoded once") << "&amp;lt; &amp;amp;" << "&lt; &amp;";
        // The first ampersand starts no reference, but the reader must still find the one
        // beginning right after it.
        QTest::newRow("a bare ampersand before a reference") << "&&amp;&" << "&&&";
    }
    void characterReferences()
    {
        QFETCH(QString, written);
        QFETCH(QString, read);
        QCOMPARE(HtmlEntities::decoded(written), read);
    }

    // A browser's export with references in folder names, titles and addresses;
    // a description line is no part of a bookmark.
    void referencesInAnExport()
    {
        const QString text =
            QString::fromUtf8(testsupport::readFixture(QStringLiteral("exchange/bookmarks/entities.html")));
        // References are decoded in addresses as well, while percent escapes such as %22 remain.
        // The last entry keeps its malformed references as written and has no folder.
        QCOMPARE(rows(BookmarksReading::htmlBookmarks(text, false)),
                 (QStringList{"[R&D <lab> ]|It's \"new\" & improved|https://search.example/?q=a&lang=fr&x=%22y%22",
                              QString::fromUtf16(u"[R&D <lab> ]|Caf\u00e9 \u2014 na\u00efve\u00a0menu \u20ac5|"
                                                 u"https://caf.example/menu"),
                              QString::fromUtf16(u"[R&D <lab> ]|Old \u2013 1252 \U0001F600|https://w.example/win"),
                              "-|AT&T &bogus; &#xZZ; &amp no end &#0; &#1114112;|https://att.example/?a=1&b=2"}));
    }

    // The two readers build categories differently. Safari paths are joined with " / " and a
    // top-level bookmark has no category; the other reader puts a space after each title and gives
    // a top-level bookmark an empty category.
    void propertyLists_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("safari");
        QTest::addColumn<QStringList>("entries");
        // The binary and XML fixtures share this list, so both encodings must read alike. The
        // third entry shows the path going back to the parent after a subfolder.
        const QStringList safari{"[BookmarksBar]|Alpha & Co|https://a.example/",
                                 "[BookmarksBar / News/Daily]|B\u00e9ta|https://b.example/?q=1&r=2",
                                 "[BookmarksBar]|After the subfolder|https://c.example/", "-|Top|https://top.example/"};
        QTest::newRow("binary") << "safari-binary.plist" << true << safari;
        QTest::newRow("XML") << "safari-xml.plist" << true << safari;
        // The last expected entry, "[]||", has neither title nor address: this reader still lists
        // such an item.
        QTest::newRow("folder titles followed by a space")
            << "camino.plist" << false
            << QStringList{"[Folder A Sub ]|X|http://x.example/", "[]|Top|http://t.example/", "[]||"};
        QTest::newRow("no bookmark") << "empty.plist" << true << QStringList();
    }
    void propertyLists()
    {
        QFETCH(QString, file);
        QFETCH(bool, safari);
        QFETCH(QStringList, entries);
        const plist::DictionaryPtr root = propertyList(file);
        // Stops the row with the fixture's name if it did not load. Without this, a failed load of
        // "empty.plist" could pass for a file without bookmarks.
        QVERIFY2(root, qPrintable(file));
        QCOMPARE(rows(safari ? BookmarksReading::safariBookmarks(root) : BookmarksReading::caminoDemeterBookmarks(root)),
                 entries);
    }
};

NORVANE_TEST_MAIN(BookmarksReadingTest)
#include "test_bookmarks_reading.moc"
