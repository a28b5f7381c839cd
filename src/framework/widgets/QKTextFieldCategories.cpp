/*
 * Puts text into labels and line edits, doing nothing for a null widget; the prompt setter ignores
 * empty text, while the value setters let empty text clear what was shown.
 */
#include "QKTextFieldCategories.h"

#include <QLabel>
#include <QLineEdit>

namespace QKTextFieldCategories {

void setPromptLabel(QLabel *label, const QString &text)
{
    if (!label || text.isEmpty())
        return;
    label->setText(text.endsWith(QLatin1Char(':')) ? text : text + QLatin1Char(':'));
}

void setFieldValue(QLineEdit *field, const QString &text)
{
    if (field)
        field->setText(text.isNull() ? QStringLiteral("") : text);
}

void setFieldValue(QLabel *label, const QString &text)
{
    if (label)
        label->setText(text.isNull() ? QStringLiteral("") : text);
}

}  // namespace QKTextFieldCategories
