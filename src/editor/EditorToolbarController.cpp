/*
 * Turns a static table of commands into the palette of the editor's toolbar and names the default
 * arrangement. A build reads the image format once, then appends a group of buttons followed by
 * the single items named for it, and so on until the palette is complete. Single items come from
 * the table by identifier, while buttons inside groups have their own short specs. The help and
 * preferences items get identifiers computed at run time, so the build and the default arrangement
 * obtain the help identifier from the same function. A change of format takes effect only through
 * a rebuild, after which the view switch has to be set again.
 */
#include "EditorToolbarController.h"

#include "DatafileSettingsData.h"
#include "EditorImages.h"
#include "EditorWindowController.h"
#include "QKToolbarCategories.h"
#include "Strings.h"
#include "UserDefaults.h"

namespace {

// The string table that holds the identifiers of the help and preferences items. Labels and tool
// tips are looked up without naming a table.
const QString kShared = QStringLiteral("Shared");

// One single item of the palette. The texts stay untranslated here and are looked up when the item
// is built, because a constexpr table cannot hold translated strings.
struct ItemSpec {
    const char *identifier;  // null: the help or preferences item (see below)
    const char *label;
    const char *paletteLabel;
    const char *toolTip;
    const char *image;       // format 5
    const char *otherImage;  // every other format
    // The state the item is created with. The window's validation decides it later, so false keeps
    // a record command off until it has been validated.
    bool enabled;
    const char *action;
};

// In palette order.
constexpr ItemSpec kItems[] = {
    {"BackOneRecord", "Back", "Go Back One Viewed Record",
     "Go back one viewed record.\nCommand-Control-Option-Semicolon", "TB_C_backOneRecord", "TB_M_backOneRecord",
     false, "goBackOneRecord:"},
    {"ForwardOneRecord", "Forward", "Go Forward One Viewed Record",
     "Go forward one viewed record.\nCommand-Control-Option-Apostrophe", "TB_C_forwardOneRecord",
     "TB_M_forwardOneRecord", false, "goForwardOneRecord:"},
    {"FirstRecord", "First", "Go to First Record", "Go to first record.\nCommand-Control-Semicolon", "TB_C_first",
     "TB_M_first", false, "goToFirstRecord:"},
    {"PreviousRecord", "Previous", "Go to Previous Record", "Go to previous record.\nCommand-Semicolon",
     "TB_C_previous", "TB_M_previous", false, "goToPreviousRecord:"},
    {"NextRecord", "Next", "Go to Next Record", "Go to next record.\nCommand-Apostrophe", "TB_C_next", "TB_M_next",
     false, "goToNextRecord:"},
    {"LastRecord", "Last", "Go to Last Record", "Go to last record.\nCommand--Control-Apostrophe", "TB_C_last",
     "TB_M_last", false, "goToLastRecord:"},
    {"AddRecord", "Add", "Add Record", "Add new record.\nCommand-Equal", "TB_C_plus", "TB_M_plus", false,
     "addRecordWithToggle:"},
    {"DeleteRecord", "Delete", "Delete Record", "Delete current record.\nCommand-Hypen", "TB_C_minus", "TB_M_minus",
     false, "deleteRecordWithToggle:"},
    {"SwitchView", "Switch View", "Switch View", "Switch between Basic View and List View.\nCommand-Shift-V",
     "TB_C_listView", "TB_M_listView.icns", true, "switchView:"},
    {"GrabURL", "Grab Web Address", "Grab Web Address", "Grab link from Web browser.\nCommand-Option-Control-G",
     "TB_C_grabURL", "TB_M_grabURL.icns", false, "grabURLWithToggle:"},
    {"InsertFileLink", "Insert Link", "Insert Link To File or Folder",
     "Insert link to a file or a folder.\nCommand-Control-Shift-L", "TB_C_insertFileLink", "TB_M_insertFileLink.icns",
     false, "insertFileLink:"},
    {"DateTime", "Date/Time", "Date/Time", "Insert date/time.\nCommand-Option-T", "TB_C_date", "TB_M_date.icns", false,
     "insertDateTime:"},
    {"ToggleHighlighter", "Toggle Highlighter", "Toggle Highlighter",
     "Toggle Highlighter on selected text.\nCommand-Option-Control-H", "TB_C_highlight", "TB_M_highlight.icns", false,
     "toggleHighlighter:"},
    {"Ampersand", "And Search", "And Search", "Insert && for multi-key search.\nCommand-&", "TB_C_ampersand",
     "TB_M_ampersand.icns", false, "insertAmpersand:"},
    {"Reduce Scale", "Reduce", "Reduce Scale", "Reduce Freeform Text Area content\nCommand-Shift-Hyphen", "TB_C_reduce",
     "TB_M_reduce", false, "decreaseScale:"},
    {"Enlarge Scale", "Enlarge", "Enlarge Scale", "Enlarge Freeform Text Area content\nCommand-Shift-Equal",
     "TB_C_enlarge", "TB_M_enlarge", false, "increaseScale:"},
    {"ApplyDefaultFontAndRuler", "Default Font & Ruler", "Apply Default Font and Ruler",
     "Apply Default Font and Ruler to Selected Text.", "TB_C_defaultFont", "TB_M_defaultFont.icns", false,
     "changeSelectedTextToDefaultFontAndRuler:"},
    {"ToggleFreeformRuler", "Toggle Ruler", "Toggle Ruler", "Toggle Ruler in Freeform Text Area.\nCommand-Option-R",
     "TB_C_toggleFreeformRuler", "TB_M_toggleFreeformRuler.icns", false, "toggleFreeformRuler:"},
    {"Activate Links", "Activate Links", "Activate Links", "Activate URL links in freeform text.\nCommand-Control-A",
     "TB_C_activateLinks", "TB_M_activateLinks", false, "activateLinks:"},
    {"Remove Links", "Remove Links", "Remove Links",
     "Remove URL links in selected freeform text.\nCommand-Control-R", "TB_C_removeLinks", "TB_M_removeLinks", false,
     "removeLink:"},
    {"OpenLinkPanel", "Open Link Panel", "Open Link Panel", "Open Link Panel.\nCtrl+Shift+L", "TB_C_link",
     "TB_M_link.icns", true, "orderFrontLinkPanel:"},
    {"PrintRecord", "Print Record", "Print Current Record", "Print the current record\nCommand-P", "ToolbarPrint",
     "TB_M_print.icns", false, "printDocument:"},
    {nullptr /* "User Guide" */, "User Guide", "View User Guide", "View the User Guide in your browser",
     "ToolbarGuide", "TB_M_help.icns", true, "helpGuide:"},
    {"SharedCheckSpelling", "Spelling", "Check Spelling", "Display the spelling panel\nCommand-Colon",
     "ToolbarCheckSpelling", "TB_M_checkSpelling.icns", false, "showGuessPanel:"},
    {nullptr /* "Preferences..." */, "Preferences", "Preferences", "Show the Preferences window\nCommand-Comma",
     "ToolbarPrefsGeneral", "TB_M_preferences.icns", true, "startPreferences:"},
    {"ShowFonts", "Show Fonts", "Show Font Panel", "Show Font Panel\nCommand-T", "ToolbarFontPanel", "TB_M_fonts.icns",
     true, "orderFrontFontPanel:"},
    {"ShowColors", "Show Colors", "Show Color Panel", "Show Color Panel\nCommand-Shift-C", "ToolbarColors",
     "TB_M_color.icns", true, "orderFrontColorPanel:"},
    {"RecordInfo", "Record Info", "Show Record Info", "Show Record Info", "ToolbarInfo.tiff", "TB_M_info.png", true,
     "showRecordInfo:"},
};

// A button inside a group. It has no label and no enabled state of its own; the texts shown for
// the group come from GroupSpec.
struct SubitemSpec {
    const char *identifier;
    const char *toolTip;  // as written, not looked up
    const char *image;
    const char *otherImage;
    const char *action;
};

// A group and the single items placed after it. The initializer lists only point at temporary
// arrays that live until the end of the full expression that creates them, so a GroupSpec may be
// read during the addGroup call but must not be stored.
struct GroupSpec {
    const char *identifier;
    const char *label;
    const char *paletteLabel;
    // The buttons, in the order they are appended to the group.
    std::initializer_list<SubitemSpec> subitems;
    // The items of the table that follow the group in the palette.
    std::initializer_list<const char *> itemsAfter;
};

const SubitemSpec kBack{"BackOneRecord", "Go back one viewed record.\nCommand-Control-Option-Semicolon",
                        "TB_C_backOneRecord", "TB_M_backOneRecord.icns", "goBackOneRecord:"};
const SubitemSpec kForward{"ForwardOneRecord", "Go forward one viewed record.\nCommand-Control-Option-Apostrophe",
                           "TB_C_forwardOneRecord", "TB_M_forwardOneRecord.icns", "goForwardOneRecord:"};

// Decodes a table literal as UTF-8, so labels and tool tips may contain characters outside ASCII.
QString str(const char *s)
{
    return QString::fromUtf8(s);
}

// The English text is itself the lookup key. Editing a label or tool tip in the tables, even just
// its spacing, therefore changes the key that a translation must match.
QString localized(const char *s)
{
    return localizedString(str(s));
}

// The image of the item's set: the first set for format 5.
QString imageFor(qint64 format, const char *image, const char *otherImage)
{
    // Only the exact value 5 picks the first name: for FirstRecord, format 5 gives "TB_C_first",
    // while 4 or 6 gives "TB_M_first".
    return str(format == 5 ? image : otherImage);
}

// Makes one button for a group. The empty third argument stands where SubitemSpec has nothing to
// give, and the tool tip goes through str() rather than localized().
ToolbarItemPtr subitem(qint64 format, const SubitemSpec &spec)
{
    return QKToolbarCategories::toolbarItemForGroup(str(spec.identifier), imageFor(format, spec.image, spec.otherImage),
                                                    QString(), str(spec.toolTip), str(spec.action));
}

}  // namespace

// Nothing is built by this body directly. Virtual calls made while the base constructor runs do
// not reach this class, so addToolbarItems cannot run before the icons below are registered.
EditorToolbarController::EditorToolbarController(EditorWindowController *windowController, QObject *parent)
    : QKToolbarController(parent)
{
    // Comes before the window controller is attached, so the theme icons are registered before
    // this object is tied to a window.
    EditorImages::registerThemeIcons();
    setEditorWindowController(windowController);
}

// The base class holds the controller under a more general type. The cast gives null when none is
// set or it is of another class, so callers must test the result.
EditorWindowController *EditorToolbarController::windowController() const
{
    return qobject_cast<EditorWindowController *>(editorWindowController());
}

// Part of the key under which the user's arrangement is saved. A different value here would leave
// existing arrangements unread.
QString EditorToolbarController::identifier() const
{
    return QStringLiteral("DatafileEditor");
}

// Reads the default afresh on each call. After the user changes it, the result differs from
// builtFormat() until addToolbarItems runs again.
qint64 EditorToolbarController::toolbarFormat()
{
    return UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("GeneralToolbarFormat"));
}

// The result depends on the language in use, which is why the table holds null for this item.
// Anything that refers to the item must call this function instead of writing "User Guide".
QString EditorToolbarController::helpItemIdentifier()
{
    return localizedString(QStringLiteral("User Guide"), kShared);
}

// The key ends in three dots, unlike the item's label "Preferences". The label is what addItems
// matches, and this text is what the finished item is identified by.
QString EditorToolbarController::preferencesItemIdentifier()
{
    return localizedString(QStringLiteral("Preferences..."), kShared);
}

// Fills the palette in the order of the addGroup calls below. The lambdas capture locals by
// reference, so they must not outlive this call.
void EditorToolbarController::addToolbarItems()
{
    // Read once for the whole build, so that groups and single items cannot end up with images
    // from different sets if the default changes meanwhile.
    const qint64 format = toolbarFormat();
    m_builtFormat = format;
    // A reference to the base class's own list, so the appends below take effect there directly.
    // Nothing here empties it first.
    ToolbarItemArray &items = toolbarItems();

    // Translates one table row and appends it to the palette.
    const auto addItem = [&](const ItemSpec &spec) {
        QString identifier = spec.identifier ? str(spec.identifier) : QString();
        // Only the action tells the two rows without an identifier apart. Another row with a null
        // identifier would be given the preferences identifier unless a case were added here.
        if (!spec.identifier)
            identifier = str(spec.action) == QLatin1String("helpGuide:") ? helpItemIdentifier()
                                                                           : preferencesItemIdentifier();
        // The null argument is the target: the action then travels along the responder chain
        // instead of going to a fixed object.
        QKToolbarCategories::addToolbarItem(items, identifier, localized(spec.label), localized(spec.paletteLabel),
                                            localized(spec.toolTip), imageFor(format, spec.image, spec.otherImage),
                                            spec.enabled, nullptr, str(spec.action));
    };
    // Appends the named rows in the order of the names, not of the table. A name that matches no
    // row adds nothing and reports nothing, so a misspelt name shows up only as a missing item.
    const auto addItems = [&](std::initializer_list<const char *> identifiers) {
        for (const char *identifier : identifiers) {
            for (const ItemSpec &spec : kItems) {
                // Rows without an identifier are matched by their untranslated label, so "User
                // Guide" and "Preferences" work as names in any language. The comparison is exact,
                // which makes the space in "Reduce Scale" significant.
                const bool named = spec.identifier ? qstrcmp(spec.identifier, identifier) == 0
                                                   : qstrcmp(spec.label, identifier) == 0;
                if (named)
                    addItem(spec);
            }
        }
    };
    // Appends the group first and its single items after it, which keeps related commands together
    // in the palette.
    const auto addGroup = [&](const GroupSpec &group) {
        ToolbarItemArray subs;
        for (const SubitemSpec &spec : group.subitems)
            subs.append(subitem(format, spec));
        // The group's label and palette label are translated, whereas its identifier stays as
        // written because the default arrangement refers to it.
        items.append(QKToolbarCategories::toolbarItemGroup(str(group.identifier), localized(group.label),
                                                           localized(group.paletteLabel), subs, 0));
        addItems(group.itemsAfter);
    };

    // The same two commands are offered twice, as a joined pair and as separate items, so the user
    // can place either form. The spaces in the label are part of its lookup key.
    addGroup({"BackForwardGroup", "  Back  Forward ", "Back Forward", {kBack, kForward},
              {"BackOneRecord", "ForwardOneRecord"}});
    // The buttons run from first to last, and the four single items repeat that order.
    addGroup({"RecordNavigationGroup",
              "Record Navigation",
              "Record Navigation",
              {{"FirstRecord", "Go to first record.\nCommand-Control-Semicolon", "TB_C_first", "TB_M_first.icns",
                "goToFirstRecord:"},
               {"PreviousRecord", "Go to previous record.\nCommand-Semicolon", "TB_C_previous", "TB_M_previous.icns",
                "goToPreviousRecord:"},
               {"NextRecord", "Go to next record.\nCommand-Apostrophe", "TB_C_next", "TB_M_next.icns",
                "goToNextRecord:"},
               {"LastRecord", "Go to last record.\nCommand-Control-Apostrophe", "TB_C_last", "TB_M_last.icns",
                "goToLastRecord:"}},
              {"FirstRecord", "PreviousRecord", "NextRecord", "LastRecord"}});
    // Only the first two names after the group repeat its buttons. The other six are commands that
    // have no group, placed here to fix their position in the palette.
    addGroup({"AddDeleteGroup",
              "  Add  Delete ",
              "Add Delete",
              {{"AddRecord", "Add new record.\nCommand-Equal", "TB_C_plus", "TB_M_plus.icns", "addRecordWithToggle:"},
               {"DeleteRecord", "Delete current record.\nCommand-Hyphen", "TB_C_minus", "TB_M_minus.icns",
                "deleteRecordWithToggle:"}},
              {"AddRecord", "DeleteRecord", "SwitchView", "GrabURL", "InsertFileLink", "DateTime", "ToggleHighlighter",
               "Ampersand"}});
    // The last two names are freeform text commands without a group of their own.
    addGroup({"ScaleGroup",
              " Reduce  Enlarge",
              "Reduce Enlarge",
              {{"Reduce Scale", "Reduce Freeform Text Area content\nCommand-Shift-Hyphen", "TB_C_reduce",
                "TB_M_reduce.icns", "decreaseScale:"},
               {"Enlarge Scale", "Enlarge Freeform Text Area content\nCommand-Shift-Equal", "TB_C_enlarge",
                "TB_M_enlarge.icns", "increaseScale:"}},
              {"Reduce Scale", "Enlarge Scale", "ApplyDefaultFontAndRuler", "ToggleFreeformRuler"}});
    // "User Guide" here is a label, not an identifier; addItems finds the row through its null
    // identifier.
    addGroup({"LinkActivationGroup",
              "Link Activation",
              "Link Activation",
              {{"Activate Links", "Activate URL links in freeform text.\nCommand-Control-A", "TB_C_activateLinks",
                "TB_M_activateLinks.icns", "activateLinks:"},
               {"Remove Links", "Remove URL links in selected freeform text.\nCommand-Control-R", "TB_C_removeLinks",
                "TB_M_removeLinks.icns", "removeLink:"}},
              {"Activate Links", "Remove Links", "OpenLinkPanel", "PrintRecord", "User Guide"}});
    // The alignment commands are offered only as this group.
    addGroup({"AlignTextGroup",
              "Align Text",
              "Align Text",
              {{"AlignLeft", "Align left the selected text\nCommand-{", "ToolbarAlignLeft", "TB_M_alignLeft.icns",
                "alignLeft:"},
               {"AlignCenter", "Align center the selected text\nCommand-|", "ToolbarAlignCenter",
                "TB_M_alignCenter.icns", "alignCenter:"},
               {"AlignJustify", "Align justified the selected text", "ToolbarAlignJustify", "TB_M_alignJustified.icns",
                "alignJustified:"},
               {"AlignRight", "Align right the selected text\nCommand-}", "ToolbarAlignRight", "TB_M_alignRight.icns",
                "alignRight:"}},
              {"SharedCheckSpelling", "Preferences", "ShowFonts", "ShowColors", "RecordInfo"}});
}

// The arrangement for a user who has not made one. These strings must equal the identifiers given
// in addToolbarItems. The alignment group and the preferences, fonts, colors and spelling items
// are left out, so they are reachable only through the palette. The flexible space pushes the help
// item to the far end.
QStringList EditorToolbarController::toolbarDefaultItemIdentifiers(Toolbar *)
{
    return {QStringLiteral("BackForwardGroup"), QStringLiteral("RecordNavigationGroup"), QStringLiteral("AddDeleteGroup"),
            QStringLiteral("SwitchView"), QStringLiteral("GrabURL"), QStringLiteral("InsertFileLink"),
            QStringLiteral("DateTime"), QStringLiteral("ToggleHighlighter"), QStringLiteral("Ampersand"),
            QStringLiteral("ScaleGroup"), QStringLiteral("ApplyDefaultFontAndRuler"),
            QStringLiteral("ToggleFreeformRuler"), QStringLiteral("LinkActivationGroup"),
            QStringLiteral("OpenLinkPanel"), QStringLiteral("PrintRecord"), QStringLiteral("RecordInfo"),
            NSToolbarFlexibleSpaceItemIdentifier, helpItemIdentifier()};
}

// Call this after the format default has changed; the build reads the new value itself.
void EditorToolbarController::showChangedStyle()
{
    // Must come before the view switch is set, since rebuilding creates a new SwitchView item with
    // the list view image from the table, whatever view is showing.
    buildToolbar();
    // Without an editor window controller the toolbar is still rebuilt, but the view switch keeps
    // the table's image.
    if (EditorWindowController *w = windowController())
        w->setToolbarViewButton(w->settings()->mode());
}
