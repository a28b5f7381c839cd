#include "ControlCharacters.h"

#include "AttributedString.h"

#include <algorithm>

namespace text {

namespace {

bool holdsUnstorable(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isUnstorableControl(c.unicode()); });
}

}  // namespace

QString withoutNul(QString text)
{
    // Most text holds none: it is handed back without a copy.
    if (text.contains(QChar(u'\0')))
        text.remove(QChar(u'\0'));
    return text;
}

QString storableText(QString text)
{
    if (!holdsUnstorable(text))
        return text;
    text.remove(QChar(u'\0'));
    // A space keeps the words apart that a form feed or vertical tab separated.
    for (QChar &c : text) {
        if (isUnstorableControl(c.unicode()))
            c = QLatin1Char(' ');
    }
    return text;
}

void makeStorable(TextStorage &text)
{
    const QString characters = text.string();
    if (!holdsUnstorable(characters))
        return;
    // From the end, a run of like characters at a time, so that what is taken
    // out leaves the positions before it alone.
    for (qsizetype end = characters.size(); end > 0;) {
        const char16_t c = characters.at(end - 1).unicode();
        if (!isUnstorableControl(c)) {
            --end;
            continue;
        }
        const bool nul = c == u'\0';
        qsizetype start = end - 1;
        while (start > 0 && isUnstorableControl(characters.at(start - 1).unicode()) &&
               (characters.at(start - 1).unicode() == u'\0') == nul)
            --start;
        if (nul)
            text.deleteCharacters({start, end - start});
        else
            text.replaceCharacters({start, end - start}, QString(end - start, QLatin1Char(' ')));
        end = start;
    }
}

}  // namespace text
