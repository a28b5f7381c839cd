/*
 * Builds a new dictionary of factory settings on each call and hands it to the caller, storing
 * nothing itself. Most values are literals, but the folder path is worked out from the current
 * user's folders, and the telephone templates and browser port come from the modules that own
 * them. Those two also take their keys from there, so a renamed key or new default needs no change
 * here.
 */
#include "ApplicationDefaults.h"

#include "DatafilesFolder.h"
#include "formats/TelephoneNumbers.h"
#include "operations/BrowserQuery.h"

namespace ApplicationDefaults {

plist::DictionaryPtr registeredDefaults()
{
    auto d = plist::Dictionary::make();
    // The path is in its "~" form where it lies in the home folder.
    // DatafilesFolder::migrateDatafilesFolderPath turns it into a URL when no folder URL is
    // stored, so it must stay something that expandTilde can read.
    d->insert(QStringLiteral("DatafilesFolderPath"), plist::Value(DatafilesFolder::defaultFolderPath()));
    d->insert(QStringLiteral("AutoOpenDatafilePaths"), plist::Value(plist::Array::make()));
    d->insert(QStringLiteral("EditorSplitHeight"), plist::Value(150));
    d->insert(QStringLiteral("EditorMode"), plist::Value("List"));
    d->insert(QStringLiteral("GeneralHighlightFindField"), plist::Value(true));
    d->insert(QStringLiteral("GeneralBeepWhenFindFails"), plist::Value(true));
    d->insert(QStringLiteral("GeneralHighlightFieldText"), plist::Value(true));
    d->insert(QStringLiteral("GeneralUseAlternatingColors"), plist::Value(false));
    d->insert(QStringLiteral("GeneralSpellCheckerOff"), plist::Value(false));
    d->insert(QStringLiteral("GeneralQuitAfterLastFile"), plist::Value(false));
    d->insert(QStringLiteral("GeneralNoUpdateForViewChanges"), plist::Value(false));
    d->insert(QStringLiteral("GeneralTimeInDateStamp"), plist::Value(true));
    d->insert(QStringLiteral("GeneralShowSecondsInTimeStamp"), plist::Value(false));
    d->insert(QStringLiteral("GeneralLeaveTextSelected"), plist::Value(false));
    d->insert(QStringLiteral("GeneralDateTimeFormat"), plist::Value(1));
    d->insert(QStringLiteral("GeneralToolbarFormat"), plist::Value(5));
    d->insert(QStringLiteral("DefaultTextFontName"), plist::Value("Helvetica"));
    d->insert(QStringLiteral("DefaultTextFontSize"), plist::Value(12));
    d->insert(QStringLiteral("DefaultFieldsFontName"), plist::Value("Helvetica"));
    d->insert(QStringLiteral("DefaultFieldsFontSize"), plist::Value(12));
    d->insert(QStringLiteral("DefaultFindBoxFontName"), plist::Value("Helvetica"));
    d->insert(QStringLiteral("DefaultFindBoxFontSize"), plist::Value(12));
    // Without templates no telephone number is ever recognised.
    d->insert(telephone::kTemplatesKey, plist::Value(telephone::defaultTemplates()));
    // An integer like the other numbers here, under the key BrowserQuery itself declares.
    d->insert(BrowserQuery::kPortKey, plist::Value(BrowserQuery::kDefaultPort));
    return d;
}

}  // namespace ApplicationDefaults
