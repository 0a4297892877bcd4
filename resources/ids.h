// The control and command ids of the program's dialog templates and menu: the one list that the
// templates here, the dialog procedures that handle them and the tests that drive them all use.
// Each template has its own namespace, since the same number means a different control in each.
#pragma once

// The labels nothing refers to.
constexpr int kUnnamedControl = -1;

// ---- Main window "dbase" and its menu bar "MyMenu" ----------------------------------------------
namespace MainIds {
enum : int {
  // Search criteria.
  kDirectoryBox = 701,
  kFilenameBox = 702,
  kDescriptionBox = 707,
  kFromBox = 2100,
  kToBox = 2200,
  kMatchCaseBox = 3000,
  // The hits, and the fields of the chosen one: one detail per catalog field, 600 to 607 in the
  // field order Drive, Directory, Filename, Version, Size, Type, Date, Description.
  kResultsList = 400,
  kFirstDetail = 600,
  // Frames and rules.
  kResultsGroup = 417,
  kCriteriaGroup = 418,
  kDatesGroup = 114,
  kFirstRule = 708,  // the underlines 708 to 715 of the field names
};
constexpr int kDetailCount = 8;

// Commands: menu items and buttons. The report items of the Reports menu are 2000 onwards, one per
// entry of the INI file's Reports section.
enum : int {
  kCmdAbout = 100,
  kCmdImport = 101,
  kCmdAppend = 102,
  kCmdPromises = 201,
  kCmdDbInfo = 202,
  kCmdGo = 300,
  kCmdClear = 301,
  kCmdQuit = 302,
  kCmdSearchAsYouType = 303,
  kCmdHelp = 500,
  kCmdOpen = 600,
  kCmdFirstRecent = 610,  // the File menu's catalogs opened last, 610 to 613, most recent first
  kCmdFirstReport = 2000,
  kCmdMatchCase = kMatchCaseBox,  // the check box's own notification
};
}  // namespace MainIds

// ---- Progress dialogs "search", "import" and "SCRIPT" -------------------------------------------
namespace ProgressIds {
enum : int {
  kCmdCancel = 100,
  kCounterText = 101,  // "0 records found." / "0 records imported." / "Please Wait..."
  kTitleText = 102,    // "Searching..." / "Importing..." / "Running Script"
  kPercentText = 104,
  kProgressBar = 500,
  kCmdMinimize = 1000,
  // Posted by the dialog to itself once it is set up, so that it shows and paints before the work
  // starts inside its own message handling. No control has this id.
  kCmdStart = 200,
};
}  // namespace ProgressIds

// ---- Filter choice "filter" ---------------------------------------------------------------------
namespace FilterIds {
enum : int {
  kCmdOk = 100,
  kCmdCancel = 101,
  kCmdInfo = 102,
  kFilterList = 200,
};
}  // namespace FilterIds

// ---- About "About" ------------------------------------------------------------------------------
namespace AboutIds {
enum : int {
  kCmdOk = 100,
  kNameText = 101,
  kViewerText = 102,
  kVersionText = 103,
  kAuthorText = 104,
  kTermsText = 105,
  kCommentsText = 108,
  kLowerRule = 109,
  kMiddleRule = 110,
  kUpperRule = 111,
};
}  // namespace AboutIds

// ---- Database Information "DBinfo" --------------------------------------------------------------
namespace DbInfoIds {
enum : int {
  kFilename = 100,
  kFileDate = 101,
  kIndexDate = 102,
  kRecords = 103,
  kCmdOk = 200,
};
}  // namespace DbInfoIds
