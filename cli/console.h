// The batch program's terminal: every message box of the shared code becomes one line on standard
// error, a status line (the progress bar) may occupy the last line of a terminal, and Ctrl-C
// stands for the Cancel button of the running operation. It does not decide what a subcommand
// prints on standard output.
#pragma once

#include <string>
#include <string_view>

// Scripted mode on, message boxes answered and written to standard error, Ctrl-C caught.
void StartConsole();

// Writes one line "vantro-cli: text" on standard error. The first form takes UTF-8, the second
// the program's 8-bit text, whose line breaks become spaces.
void ReportLine(std::string_view utf8);
void ReportProgramText(std::string_view bytes);
// The program's 8-bit text as one UTF-8 line, as ReportProgramText writes it.
std::string ProgramTextLine(std::string_view bytes);

// What failed, from the program's text about a file, for a line "what failed: file: cause": the
// file named in the text in parentheses is left out (the cause names it once), and so is the
// closing period.
std::string FaultText(std::string_view bytes, std::string_view path);

// ": path: cause" for a message about a file: the cause is the system's text for the error
// number, left out when it is 0.
std::string FileCause(std::string_view path, int error);
// Keeps the cause of the first write to standard output that failed, for the message at the end
// (a later flush of a stream in error no longer knows it).
void NoteStandardOutputError(int error);
// FileCause for a catalog that OpenCatalog refused: the system's cause, or that the file is no
// catalog this program can read.
std::string CatalogCause(std::string_view path);

// Flushes standard output and notes the first error met writing it. True while nothing failed.
bool CheckStandardOutput();
// When standard output could not be written, says so once ("write error: No space left on
// device") and returns true.
bool ReportStandardOutputError();

// True when standard error is a terminal (the status line is drawn only then).
bool StatusLineWanted();
// Replaces the status line with the given text (UTF-8, no line break); EndStatusLine moves past it.
void DrawStatusLine(std::string_view utf8);
void EndStatusLine();

// Ctrl-C, SIGTERM or SIGHUP: the first one is noted here (and the running flags are cleared by
// whoever checks); the second ends the program at once, with status 128 + its number.
bool Interrupted();
// Clears the running flags of import and search if Ctrl-C was pressed; returns Interrupted().
bool StopWorkIfInterrupted();
