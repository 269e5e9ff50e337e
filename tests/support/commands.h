// Running outside tools from tests: fixture makers and binary inspectors.
#ifndef TESTS_SUPPORT_COMMANDS_H
#define TESTS_SUPPORT_COMMANDS_H

#include <string>

namespace kord::test {

// True when the named program is on PATH.
bool HaveTool(const char* name);
// Runs a shell command with its output discarded; true when it exits 0.
bool RunQuiet(const std::string& command);
// Standard output of a shell command.
std::string Capture(const std::string& command);

}  // namespace kord::test

#endif
