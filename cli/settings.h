// Where the batch program finds the desktop program's INI file, and reading its filter list.
#pragma once

// Sets g_iniPath from --ini, or as the desktop program picks it (vantro.ini beside the program
// when it can be written there, else the user's own), and reads the Filters and Reports keys.
// Returns false (after saying so) when --ini names a file that cannot be read.
bool LoadIniSettings();

// The help text's last lines for the subcommands that read the INI file.
constexpr const char* kIniHelpFooter =
    "The INI file is the one --ini PATH names (before or after the subcommand), else vantro.ini\n"
    "beside the program when it can be written there, else ~/.config/vantro/vantro.ini.";
