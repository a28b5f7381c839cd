#pragma once

// Telephone numbers recognised by the user's templates ("PhoneNumberTemplates":
// one template a line, each ASCII digit standing for any digit, so "(555)
// 123-4567" and "(nnn) nnn-nnnn" are one template; every other character is
// matched as it is).
//
// The functions here read only their arguments (the template list is read
// once, on the main thread, and handed in), so workers may call them.
// Positions are UTF-16 units; a digit is a Unicode decimal digit of one unit.

#include <QString>
#include <QStringList>

namespace telephone {

// The user defaults of recognition: the template list, and whether numbers
// stand between markers and what the marker is (neither registered).
inline const QString kTemplatesKey = QStringLiteral("PhoneNumberTemplates");
inline const QString kUseBracketKey = QStringLiteral("UsePhoneNumberBracket");
inline const QString kBracketKey = QStringLiteral("PhoneNumberBracket");

// The factory templates, one a line in normalised form: the usual ways of
// writing North American numbers, and international numbers as they stand
// after their "+" (a number is read from its first digit or "(", so the "+"
// is never part of one).
QString defaultTemplates();

// The templates in normalised form, one per line of the stored text, empty
// lines kept (they match nothing).
QStringList formatsFromText(const QString &templates);

// Every ASCII digit replaced by "n".
QString normalised(const QString &text);
// A decimal digit or "(".
bool isNumberCharacter(QChar c);

// The candidate at the start of the text ("%20" read as a space): it ends at a
// line feed right after a number character, or before the first of three
// non-number characters in a row; one closing non-number character is dropped.
QString possibleNumberInString(const QString &text);
// The candidate from the text's first number character on: what the scan of
// a text tests first.
QString firstCandidateInString(const QString &text);
// Whether the candidate's normalised form is one of the templates.
bool goodMatchForString(const QString &candidate, const QStringList &formats);

struct Hit {
    qsizetype position = -1;  // in the text scanned
    qsizetype length = 0;     // in the text's own characters ("%20" counts three)
    QString number;           // as the candidate reads it
    bool found() const { return position >= 0; }
};
// The first number of the text from start on (length characters, -1: to the
// end) that matches a template: the scan goes from number character to number
// character, past every candidate that does not match.
Hit firstMatchingNumber(const QString &text, const QStringList &formats, qsizetype start = 0, qsizetype length = -1);
// Every matching number of the text, in order.
QList<Hit> matchingNumbers(const QString &text, const QStringList &formats);

// The template a typed text stands for, in normalised form: the part of it
// that the scan reads as a number, from its first number character. A text
// with no letter other than "n" is taken as a template already ("n" for each
// digit: "+nn nn nnnn nnnn"), any other as an example number ("Tel. (555)
// 123-4567"). Empty when that part holds no digit position, or the text a
// line feed (which would make it two templates).
QString templateForExample(const QString &text);

// Whether numbers stand between markers, and the marker.
struct BracketSetting {
    bool use = false;
    QString marker;
};
// The text between the first two markers of the text; "" when bracketing is
// off or has no marker (see bracketedPhoneNumberInString).
QString bracketedPhoneNumber(const QString &text, const BracketSetting &setting);

// The text between the first two occurrences of the marker; "" when there are
// not two, or nothing lies between them.
QString bracketedPhoneNumberInString(const QString &text, const QString &bracket);
// The pieces between lower-case "x" characters; an empty piece ends the list.
QStringList phoneNumberArrayFromString(const QString &text);

}  // namespace telephone
