// What the converter does when started from a terminal with --help or
// --version: print the text, as every desktop program does, instead of
// opening its window. Linux only: Windows starts it without a console.
#pragma once

#include <optional>
#include <string>
#include <vector>

/// What a command line asks of the terminal instead of the window.
enum class TerminalRequest { kHelp, kVersion };

/// The request among `arguments` (without the program's name): --help or -h,
/// or --version, the first of them deciding as with GNU programs; nullopt
/// for any other command line, which goes to Qt with its own options
/// (-display, -platform...). Nothing after "--" is an option.
[[nodiscard]] std::optional<TerminalRequest> FindTerminalRequest(const std::vector<std::string>& arguments);

/// The help or the version, in the user's language.
[[nodiscard]] std::string TerminalText(TerminalRequest request);

/// Writes `text` to standard output; the exit status: 0, or 1 after a
/// message on standard error when it could not be written.
[[nodiscard]] int WriteTerminalText(const std::string& text);
