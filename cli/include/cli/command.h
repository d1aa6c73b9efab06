// What orvane-merge and orvane-page do alike around their own work.
#pragma once

#include <functional>
#include <string>

namespace orvane::cli {

/// "PROGRAM: message" as one line on standard error; returns status 2.
int FailCommand(const char* program, const std::string& message);

/// Runs a command's `body` as both programs run: the process prepared
/// (PrepareProcess), messages in the locale's language, and every failure one
/// line with status 2: an IoError says its own message, a failed allocation
/// "Out of memory.", and a reader of standard output that went away ends the
/// run quietly.
int RunCommand(const char* program, const std::function<int()>& body);

}  // namespace orvane::cli
