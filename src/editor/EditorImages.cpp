/*
 * Fills the theme icon names of QKImageCategories from two constant tables. Each row of the first
 * table is written under two prefixes, giving every stem a plain and a symbolic icon. The second
 * table holds no icon names: its entries are resolved by looking up what the first pass
 * registered, so the first loop has to run before the second. The lock button's two names are
 * written last, outside both tables. A static flag lets the work happen on the first call alone.
 */
#include "EditorImages.h"

#include "QKImageCategories.h"

#include <QString>

#include <utility>

namespace {

// One row serves both image sets, so the stem carries no prefix and the icon name no "-symbolic"
// ending; the loop adds them.
struct Image {
    const char *stem;      // "first": "TB_C_first" and "TB_M_first"
    const char *iconName;  // freedesktop icon name
};

// Record navigation reads top to bottom, as the list shows the records; the
// viewed-record history reads back and forward.
constexpr Image kImages[] = {
    {"backOneRecord", "go-previous"},
    {"forwardOneRecord", "go-next"},
    {"first", "go-top"},
    {"previous", "go-up"},
    {"next", "go-down"},
    {"last", "go-bottom"},
    {"plus", "list-add"},
    {"minus", "list-remove"},
    {"listView", "x-office-spreadsheet"},
    {"basicView", "x-office-document"},
    {"grabURL", "web-browser"},
    {"insertFileLink", "folder"},
    {"date", "x-office-calendar"},
    {"highlight", "edit-select-all"},
    {"ampersand", "edit-find"},
    {"reduce", "zoom-out"},
    {"enlarge", "zoom-in"},
    {"defaultFont", "document-revert"},
    {"toggleFreeformRuler", "format-indent-more"},
    {"activateLinks", "insert-link"},
    {"removeLinks", "edit-clear"},
    {"link", "emblem-symbolic-link"},
    {"print", "document-print"},
    {"help", "help-browser"},
    {"checkSpelling", "tools-check-spelling"},
    {"preferences", "preferences-system"},
    {"fonts", "font-x-generic"},
    {"color", "preferences-color"},
    {"info", "dialog-information"},
    {"alignLeft", "format-justify-left"},
    {"alignCenter", "format-justify-center"},
    {"alignJustified", "format-justify-fill"},
    {"alignRight", "format-justify-right"},
};

// The first set's names that do not begin with "TB_C_".
constexpr std::pair<const char *, const char *> kToolbarNames[] = {
    {"ToolbarPrint", "print"},
    {"ToolbarGuide", "help"},
    {"ToolbarCheckSpelling", "checkSpelling"},
    {"ToolbarPrefsGeneral", "preferences"},
    {"ToolbarFontPanel", "fonts"},
    {"ToolbarColors", "color"},
    {"ToolbarInfo", "info"},
    {"ToolbarAlignLeft", "alignLeft"},
    {"ToolbarAlignCenter", "alignCenter"},
    {"ToolbarAlignJustify", "alignJustified"},
    {"ToolbarAlignRight", "alignRight"},
};

}  // namespace

namespace EditorImages {

void registerThemeIcons()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before any name is written, so the tables are walked at most once.
    registered = true;
    using QKImageCategories::setThemeIconName;
    for (const Image &image : kImages) {
        const QString stem = QString::fromLatin1(image.stem);
        const QString icon = QString::fromLatin1(image.iconName);
        // The row {"first", "go-top"} becomes "TB_C_first" with "go-top" and, on the next line,
        // "TB_M_first" with "go-top-symbolic".
        setThemeIconName(QStringLiteral("TB_C_") + stem, icon);
        setThemeIconName(QStringLiteral("TB_M_") + stem, icon + QStringLiteral("-symbolic"));
    }
    // "ToolbarPrint" looks up "TB_C_print" and so receives "document-print". A stem in this table
    // must also be in the first one, or the lookup asks for a name this function never set.
    for (const auto &[name, stem] : kToolbarNames)
        setThemeIconName(QString::fromLatin1(name), QKImageCategories::themeIconName(QStringLiteral("TB_C_") + QString::fromLatin1(stem)));
    // The lock button shows the state in one colour in either set.
    setThemeIconName(QStringLiteral("TB_C_recordlocked"), QStringLiteral("changes-prevent-symbolic"));
    // Both lock names are kept out of the first table because its loop would give the "TB_C_" name
    // the icon without "-symbolic".
    setThemeIconName(QStringLiteral("TB_C_recordunlocked"), QStringLiteral("changes-allow-symbolic"));
}

}  // namespace EditorImages
