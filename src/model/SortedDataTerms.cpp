// The terms cut out of a record's text: a person's name, one word of one line,
// the postal code at the end of the address block, and dates typed in fields
// rebuilt as text that sorts in time order.

#include "SortedData.h"

#include "SortedDataTermContext.h"

#include <QStringView>

namespace {

// Turns a record's text or address block into short strings that can be compared to put entries in
// order. The helpers cut lines and words as QStringView, which copies nothing, so the QString
// behind a view must outlive it; the finished term is copied out at the end. The public static
// methods wrap these helpers, while nameOnLine, wordOnLine and postalCode build a TermContext and
// hand it to nameTerm, wordTerm and postalTerm. A text has one line more than it has line feeds,
// so an empty text still has one empty line.
qsizetype lineCount(QStringView text)
{
    return text.count(QLatin1Char('\n')) + 1;
}

// Line `number` (1-based); the last line when the text has fewer.
QStringView lineAt(QStringView text, qsizetype number)
{
    qsizetype start = 0;
    for (qsizetype line = 1; line < number; ++line) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            break;
        start = end + 1;
    }
    const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

// A number below 1 means the first line; past the end, the last one.
QStringView lineFromTop(QStringView text, qint64 number)
{
    return lineAt(text, number < 1 ? 1 : qsizetype(number));
}

QStringView lineFromBottom(QStringView text, qint64 number)
{
    const qsizetype count = lineCount(text);
    if (number < 1)
        return lineAt(text, count);
    if (number > count)
        return lineAt(text, 1);
    return lineAt(text, count - qsizetype(number) + 1);
}

// A text that ends in a line feed has an empty last line; no earlier line takes its place.
QStringView lastLine(QStringView text)
{
    const qsizetype newline = text.lastIndexOf(QLatin1Char('\n'));
    return newline < 0 ? text : text.mid(newline + 1);
}

// A text of one line gives that line itself.
QStringView nextToLastLine(QStringView text)
{
    const qsizetype count = lineCount(text);
    return lineAt(text, count < 2 ? 1 : count - 1);
}

// Word `number` of the line (a number below 1 means the first word).
QStringView wordOf(QStringView line, qint64 number)
{
    const qsizetype count = line.count(QLatin1Char(' ')) + 1;
    // Without the upper clamp the loop below would run out of spaces, and indexOf's -1 plus 1
    // would send start back to the first word. Each space divides, so "a  b" has three words, the
    // second of them empty.
    const qsizetype word = number < 1 ? 1 : (number > count ? count : qsizetype(number));
    qsizetype start = 0;
    for (qsizetype w = 1; w < word; ++w)
        start = line.indexOf(QLatin1Char(' '), start) + 1;
    const qsizetype end = line.indexOf(QLatin1Char(' '), start);
    return end < 0 ? line.mid(start) : line.mid(start, end - start);
}

// Unlike wordOf, this passes over empty words at the end: "Smith  " gives "Smith". An empty line,
// or one of spaces alone, gives a null view, which asString turns into an empty string.
QStringView lastWord(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0) {
        const qsizetype space = line.lastIndexOf(QLatin1Char(' '), end - 1);
        // With no space left, space is -1, so the word starts at 0 and takes in everything up to
        // end.
        const QStringView word = line.mid(space + 1, end - space - 1);
        if (!word.isEmpty())
            return word;
        if (space < 0)
            break;
        end = space;
    }
    return QStringView();
}

// Combining marks count as letters too.
bool isLetter(QChar c)
{
    return c.isLetter() || c.isMark();
}

bool isDigit(QChar c)
{
    return c.isDigit();
}

// True for an empty view, so the caller has to settle the length first.
bool allDigits(QStringView text)
{
    for (QChar c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// The comma is part of the match and case matters: "Mon" or "mon," stays an ordinary element.
bool isWeekday(QStringView element)
{
    static const char16_t *const days[] = {u"Mon,", u"Tue,", u"Wed,", u"Thu,", u"Fri,", u"Sat,", u"Sun,"};
    if (element.size() != 4 || element[3] != QLatin1Char(','))
        return false;
    for (const char16_t *day : days) {
        if (element == QStringView(day, 4))
            return true;
    }
    return false;
}

// The first elements of a date text divided at single spaces, without empty
// ones and weekdays, and how many there are in all.
struct DateElements {
    // Holds at most four elements while count goes on counting, so entries from index count onward
    // are empty views.
    QStringView first[4];
    qsizetype count = 0;
};

DateElements dateElements(QStringView text)
{
    DateElements elements;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = text.size();
        const QStringView element = text.mid(start, end - start);
        if (!element.isEmpty() && !isWeekday(element)) {
            if (elements.count < 4)
                elements.first[elements.count] = element;
            ++elements.count;
        }
        start = end + 1;
    }
    return elements;
}

// 1 to 12 for "Jan" to "Dec", else 0.
int monthNumber(QStringView month)
{
    static const char16_t *const months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    if (month.size() != 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (month == QStringView(months[i], 3))
            return i + 1;
    }
    return 0;
}

// Day, month abbreviation, year and time rebuilt as "year-month-day time UTC".
QString rebuiltDate(const DateElements &elements)
{
    // "Tue, 5 Mar 2019 10:20:30" loses its weekday and becomes "2019-03-05 10:20:30 UTC". Elements
    // after the fourth are ignored; day, year and time are copied without a check.
    if (elements.count < 4)
        return SortedData::dateSentinel;
    const int month = monthNumber(elements.first[1]);
    if (month == 0)
        return SortedData::dateSentinel;
    const QStringView day = elements.first[0];
    const QStringView year = elements.first[2];
    const QStringView time = elements.first[3];
    QString term;
    term.reserve(year.size() + day.size() + time.size() + 12);
    term.append(year);
    term.append(QLatin1Char('-'));
    term.append(QLatin1Char(char('0' + month / 10)));
    term.append(QLatin1Char(char('0' + month % 10)));
    term.append(QLatin1Char('-'));
    // Text compares character by character, so a single-digit day needs the zero to come before
    // day 12; "05" is left as it is.
    if (day.size() == 1 && day[0] >= QLatin1Char('1') && day[0] <= QLatin1Char('9'))
        term.append(QLatin1Char('0'));
    term.append(day);
    term.append(QLatin1Char(' '));
    term.append(time);
    term.append(QLatin1String(" UTC"));
    return term;
}

// Views of nothing would give a null string; every term is a string.
QString asString(QStringView view)
{
    return view.isNull() ? QStringLiteral("") : view.toString();
}

}  // namespace

QString SortedData::lineNumberOfTextBlock(qint64 number, const QString &text)
{
    return asString(lineFromTop(text, number));
}

QString SortedData::negativeLineNumberOfTextBlock(qint64 number, const QString &text)
{
    return asString(lineFromBottom(text, number));
}

QString SortedData::lastLineOfTextBlock(const QString &text)
{
    return asString(lastLine(text));
}

QString SortedData::nextToLastLineOfTextBlock(const QString &text)
{
    return asString(nextToLastLine(text));
}

QString SortedData::wordNumberOfLine(qint64 number, const QString &line)
{
    return asString(wordOf(line, number));
}

QString SortedData::lastWordOfLine(const QString &line)
{
    return asString(lastWord(line));
}

QString SortedData::reassembledEmailDateString(const QString &text)
{
    if (text.isEmpty())
        return dateSentinel;
    return rebuiltDate(dateElements(text));
}

// Differs from the email form in one case: a lone element, such as "2019-03-05", is returned
// unchanged. Two or three elements still end as the sentinel, by way of rebuiltDate.
QString SortedData::reassembledStandardDateString(const QString &text)
{
    if (text.isEmpty())
        return dateSentinel;
    const DateElements elements = dateElements(text);
    // Reached by text made up of spaces and weekdays alone.
    if (elements.count == 0)
        return dateSentinel;
    if (elements.count == 1)
        return elements.first[0].toString();
    return rebuiltDate(elements);
}

QString SortedData::nameOnLine(const RecordDataPtr &record) const
{
    return nameTerm(termContext(*sortCriteria()), record);
}

QString SortedData::wordOnLine(const RecordDataPtr &record) const
{
    return wordTerm(termContext(*sortCriteria()), record);
}

QString SortedData::postalCode(const RecordDataPtr &record) const
{
    // A default context is enough, because postalTerm takes nothing from it but the address block
    // source; with none set, the block comes from the document, on its own thread.
    return postalTerm(TermContext(), record);
}

QString SortedData::nameTerm(const TermContext &context, const RecordDataPtr &record) const
{
    // text, block and withoutCommas are declared at method level because line points into one of
    // them until the term is built.
    const QString text = record ? record->textString() : QString();
    QString block;
    QStringView line;
    if (context.nameLineNumber == SortCriteriaData::LastLineOfText) {
        line = lastLine(text);
    } else if (context.nameLineNumber == SortCriteriaData::LastLineOfAddressBlock) {
        block = freeformAddressBlock(context, record);
        line = lastLine(block);
    } else {
        line = lineFromTop(text, context.nameLineNumber);
    }

    // Two leading titles may go ("Dr. Rev."), the first title of the list that starts the line each time.
    for (int pass = 0; pass < 2 && !line.isEmpty(); ++pass) {
        for (const QString &title : context.leadingTitles) {
            // Comparing one character first spares most full comparisons, but front() requires
            // that no title in the list is empty. The title's own space keeps "Dr. " from matching
            // inside a longer word.
            if (title.front() == line.front() && line.startsWith(title)) {
                line = line.mid(title.size());
                break;
            }
        }
    }
    // Commas go after the leading titles and before the trailing ones, so "John Smith, Jr."
    // becomes "John Smith Jr." and can match " Jr.".
    QString withoutCommas;
    if (line.contains(QLatin1Char(','))) {
        withoutCommas = line.toString();
        withoutCommas.remove(QLatin1Char(','));
        line = withoutCommas;
    }
    // Trailing titles, as long as a pass removes one: only a title whose first
    // occurrence (with its space) ends the line.
    for (bool removed = true; removed;) {
        removed = false;
        for (const QString &title : context.trailingTitles) {
            if (!line.isEmpty() && title.back() == line.back() && line.endsWith(title)
                && line.indexOf(title) == line.size() - title.size()) {
                // Each removal shortens the line, so the outer loop must end. The repeat lets a
                // title that stood before the removed one be matched, even if it comes earlier in
                // the list.
                line.chop(title.size());
                removed = true;
            }
        }
    }
    // "John Smith" gives "Smith", a tab, "John". The tab's code is below that of any letter, so by
    // character code Smith comes before Smithson. A single word fills both halves, and an empty
    // line gives just the tab.
    const QStringView last = lastWord(line);
    const QStringView first = wordOf(line, 1);
    QString term;
    term.reserve(last.size() + 1 + first.size());
    term.append(last);
    term.append(QLatin1Char('\t'));
    term.append(first);
    return term;
}

QString SortedData::wordTerm(const TermContext &context, const RecordDataPtr &record) const
{
    QString source;
    QStringView line;
    // The offset picks both the text and the end to count from; a value outside the four gives an
    // empty term.
    switch (context.wordLineOffset) {
    case SortCriteriaData::FromBottomOfText:
        source = record ? record->textString() : QString();
        line = lineFromBottom(source, context.wordLineNumber);
        break;
    case SortCriteriaData::FromTopOfText:
        source = record ? record->textString() : QString();
        line = lineFromTop(source, context.wordLineNumber);
        break;
    case SortCriteriaData::FromBottomOfAddressBlock:
        source = freeformAddressBlock(context, record);
        line = lineFromBottom(source, context.wordLineNumber);
        break;
    case SortCriteriaData::FromTopOfAddressBlock:
        source = freeformAddressBlock(context, record);
        line = lineFromTop(source, context.wordLineNumber);
        break;
    default:
        return QStringLiteral("");
    }
    // LastWord is tested first, since wordOf would treat it as a plain position and clamp it.
    const QStringView word = context.wordNumber == SortCriteriaData::LastWord ? lastWord(line)
                                                                              : wordOf(line, context.wordNumber);
    return asString(word);
}

QString SortedData::postalTerm(const TermContext &context, const RecordDataPtr &record) const
{
    static const QStringList countries = {QStringLiteral("Canada"), QStringLiteral("U.S.A."), QStringLiteral("USA"),
                                          QStringLiteral("United States of America"), QStringLiteral("States")};
    const QString block = freeformAddressBlock(context, record);
    QStringView line = lastLine(block);
    QStringView word = lastWord(line);
    // A country on the last line moves the search up one line. A block of one line gets the same
    // line back, so a lone "Canada" matches no length below and gives an empty term.
    if (countries.contains(word)) {
        line = nextToLastLine(block);
        if (line.isEmpty())
            return QStringLiteral("");
        word = lastWord(line);
    }
    // The last word's length selects the pattern to test; whatever fails it falls through to the
    // empty term.
    switch (word.size()) {
    case 3: {
        // The code spans two words: for "Ottawa ON A1B 2C3" the last word is "2C3" and the final
        // seven characters are "A1B 2C3". A shorter line would put code[6] out of range.
        if (line.size() < 7)
            break;
        const QStringView code = line.right(7);
        if (isLetter(code[0]) && isDigit(code[1]) && isLetter(code[2]) && code[3] == QLatin1Char(' ')
            && isDigit(code[4]) && isLetter(code[5]) && isDigit(code[6]))
            return code.toString();
        break;
    }
    case 10:
        // Five digits, a hyphen and four digits, as in "12345-6789"; the length of 10 makes index
        // 5 and the four places after it valid.
        if (allDigits(word.left(5)) && word[5] == QLatin1Char('-') && allDigits(word.mid(6)))
            return word.toString();
        break;
    case 5:
        if (allDigits(word))
            return word.toString();
        break;
    default:
        break;
    }
    return QStringLiteral("");
}
