/*
 * Builds a list of text and field runs and converts it to and from a binary property list. Reading
 * goes through the same append methods that build a layout, so text runs standing side by side in
 * the data come back as one. A wrong root refuses the whole data, while a single entry that cannot
 * be used is skipped and the rest is kept.
 */
#include "AddressLayout.h"

#include "plist/PropertyList.h"

namespace {

// The stored form is a small binary property list:
// {"QKArchiveKind": "AddressLayout", "Runs": [{"Text": s} | {"FieldName": n, "FieldIdentifier": id}, ...]}
const QString kArchiveKind = QStringLiteral("QKArchiveKind");
const QString kLayoutKind = QStringLiteral("AddressLayout");
const QString kRuns = QStringLiteral("Runs");
const QString kText = QStringLiteral("Text");
const QString kFieldName = QStringLiteral("FieldName");
const QString kFieldIdentifier = QStringLiteral("FieldIdentifier");

}  // namespace

void AddressLayout::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    // Neighbouring text merges: "a" followed by ", " leaves the one run "a, ", while text after a
    // field starts a run of its own.
    if (!m_runs.isEmpty() && !m_runs.last().isField())
        m_runs.last().text += text;
    else
        m_runs.append(AddressLayoutRun::literal(text));
}

void AddressLayout::appendField(const QString &name, const QString &identifier)
{
    // Fields are not merged, so the same field appended twice gives two runs.
    m_runs.append(AddressLayoutRun::field(name, identifier));
}

QByteArray AddressLayout::toData() const
{
    auto runs = plist::Array::make();
    runs->reserve(m_runs.size());
    for (const AddressLayoutRun &run : m_runs) {
        auto entry = plist::Dictionary::make();
        if (run.isField()) {
            entry->insert(kFieldName, run.fieldName);
            entry->insert(kFieldIdentifier, run.fieldIdentifier);
        } else {
            entry->insert(kText, run.text);
        }
        runs->append(entry);
    }
    auto root = plist::Dictionary::make();
    root->insert(kArchiveKind, kLayoutKind);
    root->insert(kRuns, runs);
    return plist::writeBinary(root);
}

std::optional<AddressLayout> AddressLayout::readFromData(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    std::optional<plist::Value> root = plist::readBinary(data);
    if (!root)
        return std::nullopt;
    plist::DictionaryPtr dictionary = root->toDictionary();
    if (!dictionary || dictionary->value(kArchiveKind).toString() != kLayoutKind)
        return std::nullopt;
    plist::ArrayPtr runs = dictionary->array(kRuns);
    if (!runs)
        return std::nullopt;

    AddressLayout layout;
    for (const plist::Value &value : *runs) {
        plist::DictionaryPtr entry = value.toDictionary();
        if (!entry)
            continue;  // a run of a kind we do not know contributes nothing
        const plist::Value name = entry->value(kFieldName);
        // A string under the name key makes the entry a field, even when the string is empty; text
        // in the same entry is then ignored.
        if (name.isString()) {
            layout.appendField(name.toString(), entry->value(kFieldIdentifier).toString());
            continue;
        }
        const plist::Value text = entry->value(kText);
        // An empty text passes this test but is dropped by appendText.
        if (text.isString())
            layout.appendText(text.toString());
    }
    return layout;
}
