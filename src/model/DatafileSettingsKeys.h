#pragma once

// The one table of the datafile settings: every stored key with its kind, the
// names of its getter and setter, and the getter's default. Each key is spelled
// here and nowhere else; stored spellings are part of the file format, odd ones
// included ("FTAbackgrouneColor").
//
// X(kind, getter, setter, "StoredKey", default)
//
// Kinds:
//   Inherited       the keyed-object bookkeeping keys; accessors come from the base
//   Bool, Integer, Float, String    the keyed getter of that type with the default
//   LocalizedString a string whose default is the localized text given
//   FontName        default: the user default named, else "Helvetica"
//   FontSize        default: the user default named when above 0, else 12
//   Frame           a window frame string; its setter takes `preparing` and marks
//                   the settings changed (see DatafileSettingsData)
//   Array           the stored array itself, or a new empty one that is not stored
//   Dictionary      a mutable copy, nothing when missing
//   Criteria        a new criteria object over the stored dictionary
//   Color           a colour archive; white when missing or unreadable
//   Data            raw data, kept as stored
//   PrintInfo       a page setup archive; nothing when missing or unreadable

#define NORVANE_DATAFILE_SETTINGS(X)                                                                            \
    /* Format and synchronisation bookkeeping */                                                               \
    X(Inherited, dataFormat, setDataFormat, "DataFormat", 1)                                                   \
    X(Inherited, dataVersion, setDataVersion, "DataVersion", 1)                                                \
    X(String, syncID, setSyncID, "SyncID", "")                                                                 \
    X(Array, deletedIdentifiers, setDeletedIdentifiers, "DeletedRecords", {})                                  \
    /* Fields and freeform text */                                                                             \
    X(Array, fields, setFields, "Fields", {})                                                                  \
    X(LocalizedString, textName, setTextName, "TextName", "Freeform Text Area")                                \
    X(String, titleField, setTitleField, "TitleField", "Text")                                                 \
    X(String, urlField, setUrlField, "URLField", "Text")                                                       \
    X(Color, backgroundFTAcolor, setBackgroundFTAcolor, "FTAbackgrouneColor", Qt::white)                       \
    /* Fonts */                                                                                                \
    X(FontName, textFontName, setTextFontName, "TextFontName", "DefaultTextFontName")                          \
    X(FontSize, textFontSize, setTextFontSize, "TextFontSize", "DefaultTextFontSize")                          \
    X(FontName, fieldsFontName, setFieldsFontName, "FieldsFontName", "DefaultFieldsFontName")                  \
    X(FontSize, fieldsFontSize, setFieldsFontSize, "FieldsFontSize", "DefaultFieldsFontSize")                  \
    X(FontName, findBoxFontName, setFindBoxFontName, "FindBoxFontName", "DefaultFindBoxFontName")              \
    X(FontSize, findBoxFontSize, setFindBoxFontSize, "FindBoxFontSize", "DefaultFindBoxFontSize")              \
    /* View, window and opening */                                                                             \
    X(String, mode, setMode, "Mode", "Basic")                                                                  \
    X(Frame, basicViewFrame, setBasicViewFramePreparing, "BasicViewFrame", "")                                 \
    X(Frame, listViewFrame, setListViewFramePreparing, "ListViewFrame", "")                                    \
    X(Float, basicSplitHeight, setBasicSplitHeight, "BasicSplitHeight", -1.0f)                                 \
    X(Float, listSplitHeight, setListSplitHeight, "ListSplitHeight", -1.0f)                                    \
    X(Float, textColumnWidth, setTextColumnWidth, "TextColumnWidth", 300.0f)                                   \
    X(Integer, openToRecord, setOpenToRecord, "OpenToRecord", 3)                                               \
    X(Bool, openToFirstRecord, setOpenToFirstRecord, "OpenToFirstRecord", false)                               \
    X(Bool, openToLastRecord, setOpenToLastRecord, "OpenToLastRecord", false)                                  \
    X(String, mostRecentRecord, setMostRecentRecord, "MostRecentRecord", "")                                   \
    /* Find box */                                                                                             \
    X(Integer, findDisplayState, setFindDisplayState, "FindDisplayState", 0)                                   \
    X(Integer, findEntryMode, setFindEntryMode, "FindEntryStyle", 0)                                           \
    X(Bool, caseSensitiveSearches, setCaseSensitiveSearches, "CaseSensitiveSearches", false)                   \
    /* Selection and sorting */                                                                                \
    X(Criteria, criteria, setCriteria, "Criteria", {})                                                         \
    X(Dictionary, sortTasksList, setSortTasksList, "SortTaskDict", {})                                         \
    X(Bool, customSorting, setCustomSorting, "CustomSorting", false)                                           \
    /* Records and editing */                                                                                  \
    X(Integer, newRecordLocation, setNewRecordLocation, "NewRecordLocation", 0)                                \
    X(Bool, duplicateRecordLocationMatchesNewRecordLocation, setDuplicateRecordLocationMatchesNewRecordLocation, \
      "DuplicateLocationMatches", false)                                                                       \
    X(Bool, autoSaveChanges, setAutoSaveChanges, "AutoSaveChanges", false)                                     \
    X(Bool, pasteClipboard, setPasteClipboard, "PasteClipboard", true)                                         \
    X(Bool, fieldWrapping, setFieldWrapping, "FieldWrapping", false)                                           \
    X(Bool, liveFieldWrapping, setLiveFieldWrapping, "LiveFieldWrapping", false)                               \
    X(Integer, fieldWrappingCriterion, setFieldWrappingCriterion, "FieldWrappingCriterion", 0)                 \
    X(Bool, automaticallyEnableLinks, setAutomaticallyEnableLinks, "AutomaticallyEnableLinks", true)           \
    X(Bool, allowEmbeddedImages, setAllowEmbeddedImages, "AllowEmbeddedImages", true)                          \
    X(Bool, autoPasteForURLs, setAutoPasteForURLs, "AutoPasteForURLs", true)                                   \
    X(String, autoSaveMinutes, setAutoSaveMinutes, "AutoSaveMinutes", "")                                      \
    /* Automatic field content for new records */                                                              \
    X(String, autoAddContentFieldID, setAutoAddContentFieldID, "AutoAddContentFieldID", "")                    \
    X(String, autoAddPrefix, setAutoAddPrefix, "AutoAddPrefix", "")                                            \
    X(String, autoAddSuffix, setAutoAddSuffix, "AutoAddSuffix", "")                                            \
    X(Integer, autoAddDigitCount, setAutoAddDigitCount, "AutoAddDigitCount", 1)                                \
    X(Integer, lastAutoAddInteger, setLastAutoAddInteger, "LastAutoAddInteger", 0)                             \
    X(Bool, autoAddNumber, setAutoAddNumber, "AutoAddNumber", false)                                           \
    /* Protection and opening checks. The password is kept as typed: other datafile readers expect it so;  \
       it guards the window, not the data, and is never logged. */                                             \
    X(String, password, setPassword, "Munge", "")                                                              \
    X(Bool, readOnly, setReadOnly, "ReadOnly", false)                                                          \
    X(Bool, readOnlyWarning, setReadOnlyWarning, "ReadOnlyWarning", false)                                     \
    X(Bool, networkShared, setNetworkShared, "NetworkShared", false)                                           \
    X(Bool, warnWhenTooLarge, setWarnWhenTooLarge, "WarnWhenTooLarge", true)                                   \
    /* Address block */                                                                                        \
    X(Bool, addressInText, setAddressInText, "AddressInText", true)                                            \
    X(Bool, addressStartsAtLineNumber, setAddressStartsAtLineNumber, "AddressStartsAtLineNumber", true)        \
    X(Integer, addressBlockStartingLine, setAddressBlockStartingLine, "AddressBlockStartingLine", 1)           \
    X(String, addressSpecialCharacter, setAddressSpecialCharacter, "AddressSpecialCharacter", "~%")            \
    X(Bool, addressFixedLineCount, setAddressFixedLineCount, "AddressFixedLineCount", false)                   \
    X(Integer, addressBlockLineCount, setAddressBlockLineCount, "AddressBlockLineCount", 0)                    \
    X(Data, addressBlockLayout, setAddressBlockLayout, "AddressBlockLayout", {})                               \
    /* Printing */                                                                                             \
    X(Bool, hideMargins, setHideMargins, "HideMargins", false)                                                 \
    X(Bool, basicViewDontPrintEmptyFields, setBasicViewDontPrintEmptyFields, "DontPrintEmptyFields", false)    \
    X(Bool, basicViewPrintBoldFieldNames, setBasicViewPrintBoldFieldNames, "PrintBoldFieldNames", false)       \
    X(Bool, basicViewPrintRecordNumbers, setBasicViewPrintRecordNumbers, "PrintRecordNumbers", false)          \
    X(Float, basicViewPrintTopMargin, setBasicViewPrintTopMargin, "BVTopMargin", 72.0f)                        \
    X(Float, basicViewPrintBottomMargin, setBasicViewPrintBottomMargin, "BVBottomMargin", 72.0f)               \
    X(Float, basicViewPrintLeftMargin, setBasicViewPrintLeftMargin, "BVLeftMargin", 72.0f)                     \
    X(Float, basicViewPrintRightMargin, setBasicViewPrintRightMargin, "BVRightMargin", 72.0f)                  \
    X(Bool, basicViewPrintUseInches, setBasicViewPrintUseInches, "BVUseInches", true)                          \
    X(Bool, basicViewPrintHeader, setBasicViewPrintHeader, "BVHeader", true)                                   \
    X(Float, listViewPrintTopMargin, setListViewPrintTopMargin, "LVTopMargin", 36.0f)                          \
    X(Float, listViewPrintBottomMargin, setListViewPrintBottomMargin, "LVBottomMargin", 36.0f)                 \
    X(Float, listViewPrintLeftMargin, setListViewPrintLeftMargin, "LVLeftMargin", 72.0f)                       \
    X(Float, listViewPrintRightMargin, setListViewPrintRightMargin, "LVRightMargin", 72.0f)                    \
    X(Bool, listViewPrintUseInches, setListViewPrintUseInches, "LVUseInches", true)                            \
    X(Bool, listViewPrintHeader, setListViewPrintHeader, "LVHeader", true)                                     \
    X(PrintInfo, basicViewPrintInfo, setBasicViewPrintInfo, "BasicViewPrintInfo", {})                          \
    X(PrintInfo, listViewPrintInfo, setListViewPrintInfo, "ListViewPrintInfo", {})
