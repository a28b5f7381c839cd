#pragma once

// The images the editor window names (toolbar items, the lock button) and the
// icons of the desktop's theme that show them. The two toolbar image sets are
// two looks of the same icons: "TB_C_" and "Toolbar" names the theme's own
// look, "TB_M_" names its one-colour (symbolic) look.

namespace EditorImages {

// Names the theme icon of every editor image (once; later calls do nothing).
void registerThemeIcons();

}  // namespace EditorImages
