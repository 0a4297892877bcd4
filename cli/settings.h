// Where the batch program finds the desktop program's INI file, and reading its filter list.
#pragma once

// Sets g_iniPath from --ini, or to vantro.ini beside the program, and reads the Filters keys.
// Returns false (after saying so) when --ini names a file that cannot be read.
bool LoadIniSettings();

// The help text's last lines for the subcommands that read the INI file.
constexpr const char* kIniHelpFooter =
    "The INI file is vantro.ini beside the program, or the file that --ini PATH names\n"
    "(before or after the subcommand).";
