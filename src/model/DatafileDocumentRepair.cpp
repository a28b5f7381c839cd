#include "DatafileDocument.h"

// The catalog's repair, the question reading a file may have for the user.

#include "CatalogCheck.h"
#include "Strings.h"

namespace {

DatafileDocument::QuestionAsker &questionAsker()
{
    static DatafileDocument::QuestionAsker ask;
    return ask;
}

int ask(const Alert &question)
{
    const auto &asker = questionAsker();
    return asker ? asker(question) : 0;
}

// The records the collection loads: every value that is a dictionary.
qsizetype loadableRecordCount(const plist::Dictionary &records)
{
    qsizetype count = 0;
    for (const auto &[key, value] : records)
        if (value.isDictionary())
            ++count;
    return count;
}

}  // namespace

void DatafileDocument::setQuestionAsker(QuestionAsker ask)
{
    questionAsker() = std::move(ask);
}

plist::ArrayPtr DatafileDocument::rebuildCatalogFromRecordsCatalogFileName(const plist::DictionaryPtr &records,
                                                                          const plist::ArrayPtr &catalog,
                                                                          const QString &fileName)
{
    const CatalogCheck::Lookup lookup = CatalogCheck::lookupIn(*records);
    const CatalogCheck::Result found = CatalogCheck::check(*catalog, loadableRecordCount(*records), lookup);
    const qsizetype recordCount = found.records;

    Alert alert;
    alert.setMessageText(Strings::localizedFormat(QStringLiteral("%@ shows %U records, but actually contains %U."),
                                                  QStringLiteral("Localizable"), fileName, quint64(found.shown()),
                                                  quint64(recordCount)));
    alert.setInformativeText(Strings::localizedString(QStringLiteral(
        "Norvane can correct this, but the record order will be changed in the process.\n\nDo you want to correct the problem?")));
    alert.addButtonWithTitle(Strings::localizedString(QStringLiteral("Correct the Problem")));
    alert.addButtonWithTitle(Strings::localizedString(QStringLiteral("Don't Correct")));
    // Kept as it is, the catalog still shows no record twice and no empty row
    // (typing there would be lost, and a twin becomes one when its record is
    // deleted); the records it leaves out stay in the file.
    if (ask(alert) != Alert::FirstButtonReturn)
        return CatalogCheck::showableEntries(*catalog, lookup);

    auto rebuilt = plist::Array::make();
    rebuilt->reserve(recordCount);
    for (const auto &[key, value] : *records) {
        if (!value.isDictionary())
            continue;
        auto entry = plist::Dictionary::make();
        entry->insert(QStringLiteral("Identifier"), plist::Value(key));
        entry->insert(QStringLiteral("CurrentlySelected"), plist::Value(QStringLiteral("YES")));
        entry->insert(QStringLiteral("PreviouslySelected"), plist::Value(QStringLiteral("YES")));
        rebuilt->append(plist::Value(entry));
    }
    m_correctedCatalog = true;
    return rebuilt;
}
