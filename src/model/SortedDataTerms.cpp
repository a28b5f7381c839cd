// The terms cut out of a record's text: a person's name, one word of one line,
// the postal code at the end of the address block, and dates typed in fields
// rebuilt as text that sorts in time order.

#include "SortedData.h"

#include "SortedDataTermContext.h"

#include <QStringView>

namespace {

qsizetype lineCount(QStringView text)
{
    return text.count(QLatin1Char('\n')) + 1;
}

// Line `number` (1-based, within 1 to the number of lines).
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

QStringView lineFromTop(QStringView text, qint64 number)
{
    // A number below 1 means the first line.
    const qsizetype count = lineCount(text);
    const qsizetype line = number < 1 ? 1 : (number > count ? count : qsizetype(number));
    return lineAt(text, line);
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

QStringView lastLine(QStringView text)
{
    const qsizetype newline = text.lastIndexOf(QLatin1Char('\n'));
    return newline < 0 ? text : text.mid(newline + 1);
}

QStringView nextToLastLine(QStringView text)
{
    const qsizetype count = lineCount(text);
    return lineAt(text, count < 2 ? 1 : count - 1);
}

// Word `number` of the line (a number below 1 means the first word).
QStringView wordOf(QStringView line, qint64 number)
{
    const qsizetype count = line.count(QLatin1Char(' ')) + 1;
    const qsizetype word = number < 1 ? 1 : (number > count ? count : qsizetype(number));
    qsizetype start = 0;
    for (qsizetype w = 1; w < word; ++w)
        start = line.indexOf(QLatin1Char(' '), start) + 1;
    const qsizetype end = line.indexOf(QLatin1Char(' '), start);
    return end < 0 ? line.mid(start) : line.mid(start, end - start);
}

QStringView lastWord(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0) {
        const qsizetype space = line.lastIndexOf(QLatin1Char(' '), end - 1);
        const QStringView word = line.mid(space + 1, end - space - 1);
        if (!word.isEmpty())
            return word;
        if (space < 0)
            break;
        end = space;
    }
    return QStringView();
}

bool isLetter(QChar c)
{
    return c.isLetter() || c.isMark();
}

bool isDigit(QChar c)
{
    return c.isDigit();
}

bool allDigits(QStringView text)
{
    for (QChar c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

const QStringList &weekdays()
{
    static const QStringList days = {QStringLiteral("Mon,"), QStringLiteral("Tue,"), QStringLiteral("Wed,"),
                                     QStringLiteral("Thu,"), QStringLiteral("Fri,"), QStringLiteral("Sat,"),
                                     QStringLiteral("Sun,")};
    return days;
}

// The elements of a date text divided at single spaces, without empty ones and weekdays.
QList<QStringView> dateElements(QStringView text)
{
    QList<QStringView> elements;
    for (QStringView element : text.split(QLatin1Char(' '))) {
        if (element.isEmpty() || weekdays().contains(element))
            continue;
        elements.append(element);
    }
    return elements;
}

// Day, month abbreviation, year and time rebuilt as "year-month-day time UTC".
QString rebuiltDate(const QList<QStringView> &elements)
{
    static const QStringList months = {
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    if (elements.size() < 4)
        return SortedData::dateSentinel;
    const qsizetype month = months.indexOf(elements.at(1));
    if (month < 0)
        return SortedData::dateSentinel;
    const QStringView day = elements.at(0);
    QString term;
    term.reserve(elements.at(2).size() + elements.at(3).size() + 12);
    term.append(elements.at(2));
    term.append(QLatin1Char('-'));
    if (month < 9)
        term.append(QLatin1Char('0'));
    term.append(QString::number(month + 1));
    term.append(QLatin1Char('-'));
    if (day.size() == 1 && day[0] >= QLatin1Char('1') && day[0] <= QLatin1Char('9'))
        term.append(QLatin1Char('0'));
    term.append(day);
    term.append(QLatin1Char(' '));
    term.append(elements.at(3));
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

QString SortedData::reassembledStandardDateString(const QString &text)
{
    if (text.isEmpty())
        return dateSentinel;
    const QList<QStringView> elements = dateElements(text);
    if (elements.isEmpty())
        return dateSentinel;
    if (elements.size() == 1)
        return elements.first().toString();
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
    return postalTerm(record);
}

QString SortedData::nameTerm(const TermContext &context, const RecordDataPtr &record) const
{
    const QString text = record ? record->textString() : QString();
    QString line;
    if (context.nameLineNumber == SortCriteriaData::LastLineOfText)
        line = lastLine(text).toString();
    else if (context.nameLineNumber == SortCriteriaData::LastLineOfAddressBlock)
        line = lastLine(freeformAddressBlock(record)).toString();
    else
        line = lineFromTop(text, context.nameLineNumber).toString();

    // Two leading titles may go ("Dr. Rev."), the first title of the list that starts the line each time.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString &title : context.leadingTitles) {
            if (line.startsWith(title)) {
                line.remove(0, title.size());
                break;
            }
        }
    }
    line.remove(QLatin1Char(','));
    // Trailing titles, as long as a pass removes one: only a title whose first
    // occurrence (with its space) ends the line.
    for (bool removed = true; removed;) {
        removed = false;
        for (const QString &title : context.trailingTitles) {
            if (line.endsWith(title) && line.indexOf(title) == line.size() - title.size()) {
                line.chop(title.size());
                removed = true;
            }
        }
    }
    QString term = asString(lastWord(line));
    term.append(QLatin1Char('\t'));
    term.append(wordOf(line, 1));
    return term;
}

QString SortedData::wordTerm(const TermContext &context, const RecordDataPtr &record) const
{
    QString source;
    QStringView line;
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
        source = freeformAddressBlock(record);
        line = lineFromBottom(source, context.wordLineNumber);
        break;
    case SortCriteriaData::FromTopOfAddressBlock:
        source = freeformAddressBlock(record);
        line = lineFromTop(source, context.wordLineNumber);
        break;
    default:
        return QStringLiteral("");
    }
    const QStringView word = context.wordNumber == SortCriteriaData::LastWord ? lastWord(line)
                                                                              : wordOf(line, context.wordNumber);
    return asString(word);
}

QString SortedData::postalTerm(const RecordDataPtr &record) const
{
    static const QStringList countries = {QStringLiteral("Canada"), QStringLiteral("U.S.A."), QStringLiteral("USA"),
                                          QStringLiteral("United States of America"), QStringLiteral("States")};
    const QString block = freeformAddressBlock(record);
    QStringView line = lastLine(block);
    QStringView word = lastWord(line);
    if (countries.contains(word)) {
        line = nextToLastLine(block);
        if (line.isEmpty())
            return QStringLiteral("");
        word = lastWord(line);
    }
    switch (word.size()) {
    case 3: {
        if (line.size() < 7)
            break;
        const QStringView code = line.right(7);
        if (isLetter(code[0]) && isDigit(code[1]) && isLetter(code[2]) && code[3] == QLatin1Char(' ')
            && isDigit(code[4]) && isLetter(code[5]) && isDigit(code[6]))
            return code.toString();
        break;
    }
    case 10:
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
