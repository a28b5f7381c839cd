#pragma once

// Text fields and labels.

#include <QString>

class QLabel;
class QLineEdit;

namespace QKTextFieldCategories {

// Shows the text with ":" appended unless it ends with one; an empty or null
// text changes nothing.
void setPromptLabel(QLabel *label, const QString &text);
// Shows the text, or "" when it is null.
void setFieldValue(QLineEdit *field, const QString &text);
void setFieldValue(QLabel *label, const QString &text);

}  // namespace QKTextFieldCategories
