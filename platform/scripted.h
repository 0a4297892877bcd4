// Scripted mode, for tests and the batch program: message boxes and file dialogs take their answers
// from prepared queues (or a responder) instead of showing, every message box is recorded, and the
// clipboard's text is kept where a test or the batch program can read it. Switched on only by code
// (the test harness, the batch program), never by a file a user can drop in.
#pragma once

#include "platform/types.h"

#include <functional>
#include <string>
#include <vector>

struct MessageBoxRecord {
  std::string text;  // the 8-bit text as passed
  std::string caption;
  UINT flags;  // MB_* buttons and icon
  HWND owner;
};

PLATFORM_API void EnableScriptedMode(BOOL on);

// Message boxes: answers are taken from the queue first, then from the responder; with neither,
// a message box answers IDOK.
PLATFORM_API void QueueMessageBoxAnswer(int answer);
PLATFORM_API void SetMessageBoxResponder(std::function<int(const MessageBoxRecord&)> responder);
PLATFORM_API const std::vector<MessageBoxRecord>& RecordedMessageBoxes();
PLATFORM_API void ClearRecordedMessageBoxes();

// File dialogs: each answer is a full path, or null for Cancel. With the queue empty, a file
// dialog is cancelled. The titles of the dialogs asked for are recorded, and the file types they
// offer as the dialog takes them: the display text with the patterns that select the files in
// parentheses after it ("MERA INDEX (INDEX) (index*)"; the dialog shows only the display text).
PLATFORM_API void QueueFileDialogAnswer(const char* pathOrNull);
PLATFORM_API const std::vector<std::string>& RecordedFileDialogTitles();
PLATFORM_API const std::vector<std::vector<std::string>>& RecordedFileDialogTypes();
// The folder each file dialog was to open in ("" for none), as given.
PLATFORM_API const std::vector<std::string>& RecordedFileDialogFolders();
PLATFORM_API void ClearScriptedQueues();

// The text last handed to the clipboard (8-bit bytes, without the NUL).
PLATFORM_API std::string ScriptedClipboardText();

// Driving a dialog that runs its modal loop: the action runs once a dialog made from the named
// template has shown (name matched without regard to case), or after the given delay.
PLATFORM_API void RunWhenDialogShows(const char* templateName, std::function<void(HWND)> action);
PLATFORM_API void RunAfter(int milliseconds, std::function<void()> action);
// Input as a user gives it: a click on a control, text typed into a field, a key pressed in the
// window that has the focus (or in the given window).
PLATFORM_API void ClickControl(HWND dialog, int id);
PLATFORM_API void TypeText(HWND dialog, int id, const char* text);
PLATFORM_API void PressKey(HWND window, WPARAM virtualKey);
// A key pressed with Alt held (a mnemonic, "&Name" in a label or on a button).
PLATFORM_API void PressAltKey(HWND window, char letter);
// Picks item `index` from a combo box's list, as a click in the opened list would.
PLATFORM_API void PickComboItem(HWND dialog, int id, int index);
// Files dropped on a window from a file manager.
PLATFORM_API void DropFiles(HWND window, const std::vector<std::string>& paths);
// Selects list box items as Shift/Ctrl clicks would (extended selection).
PLATFORM_API void SelectListItems(HWND dialog, int id, const std::vector<int>& indices);

// Menus as a user works them: choose the command `id` from the window's menu bar (FALSE when it is
// missing or greyed, or sits in a greyed pop-up), and click the bar's item at `position` (from 0)
// to see whether its pop-up opens (FALSE for a greyed pop-up). Both post what a click would.
PLATFORM_API BOOL ChooseMenuItem(HWND window, int id);
PLATFORM_API BOOL OpenMenuBarPopup(HWND window, int position);
// The greyed state as the menu shows it: 1 when the command `id` is greyed or sits in a greyed
// pop-up (or, for the second call, when the bar's item at `position` is greyed), 0 when it can be
// chosen, -1 when there is no such item. Read from the menu itself, with or without the toolkit.
PLATFORM_API int MenuItemGrayed(HWND window, int id);
PLATFORM_API int MenuBarItemGrayed(HWND window, int position);
// A command's check mark (1 checked, 0 not, -1 no such command) and its text with the tooltip,
// as the menu shows them (UTF-8, a file name elided) or, without the window system, as the menu
// holds them.
PLATFORM_API int MenuItemChecked(HWND window, int id);
PLATFORM_API std::string MenuItemShownText(HWND window, int id, std::string* tip);
// The colour of one pixel of a window's client area as it is painted now (needs the window system;
// returns FALSE without it).
PLATFORM_API BOOL GetWindowPixel(HWND window, int x, int y, COLORREF* color);
// How a window shows on screen, read from its view (needs the window system): the title-bar
// buttons the window manager is asked for, the window that owns it there, its icon and title.
constexpr UINT kTitleClose = 1, kTitleMinimize = 2, kTitleMaximize = 4, kTitleBar = 8;
PLATFORM_API UINT ViewTitleBarButtons(HWND window);  // kTitle* bits
PLATFORM_API HWND ViewOwner(HWND window);            // the owner the window system was told of
PLATFORM_API BOOL ViewHasIcon(HWND window);
PLATFORM_API std::string ViewTitle(HWND window);  // as the window system gets it
// A text control's text as it shows (UTF-8, perhaps elided) and its tooltip, if any.
PLATFORM_API std::string ViewShownText(HWND control, std::string* tip);
// Whether a push button is drawn as the default button now.
PLATFORM_API BOOL ButtonHasDefaultLook(HWND button);
// The help files asked for through WinHelp, in order (scripted mode shows no help window).
PLATFORM_API const std::vector<std::string>& RecordedHelpRequests();
