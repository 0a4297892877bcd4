// The batch program's terminal: every message box of the shared code becomes one line on standard
// error, a status line (the progress bar) may occupy the last line of a terminal, and Ctrl-C
// stands for the Cancel button of the running operation. It does not decide what a subcommand
// prints on standard output.
#pragma once

#include <string_view>

// Scripted mode on, message boxes answered and written to standard error, Ctrl-C caught.
void StartConsole();

// The answer to OK/Cancel prompts (the import's record prompt): IDOK or IDCANCEL.
void SetPromptAnswer(int answer);

// Writes one line "vantro-cli: text" on standard error. The first form takes UTF-8, the second
// the program's 8-bit text, whose line breaks become spaces.
void ReportLine(std::string_view utf8);
void ReportProgramText(std::string_view bytes);

// True when standard error is a terminal (the status line is drawn only then).
bool StatusLineWanted();
// Replaces the status line with the given text (UTF-8, no line break); EndStatusLine moves past it.
void DrawStatusLine(std::string_view utf8);
void EndStatusLine();

// Ctrl-C: the first one is noted here (and the running flags are cleared by whoever checks);
// the second ends the program at once.
bool Interrupted();
// Clears the running flags of import and search if Ctrl-C was pressed; returns Interrupted().
bool StopWorkIfInterrupted();
