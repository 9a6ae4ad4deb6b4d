/*
 * Drives a bash in a pseudo-terminal and gathers all it prints in one growing string, of which a
 * mark tells the part still of interest. The waits search from the mark while the terminal is
 * being read; run() sets it before typing, and status() moves it past the prompt it has read. Two
 * free functions ask /proc about single processes.
 */
#include "e2e/interactive_shell.h"

#include <fstream>

namespace movirak::testing {

InteractiveShell::InteractiveShell(const std::string& folder, const std::map<std::string, std::string>& environment) {
  LaunchOptions options;
  options.program = "/bin/bash";
  options.arguments = {"--norc", "--noprofile", "--noediting", "-i"};
  options.workingDirectory = folder;
  options.environment = environment;
  options.environment["PS1"] = "$ ";
  // bash runs this before it prints PS1, so "[exit N]" comes ahead of "$ ", the order status()
  // relies on.
  options.environment["PROMPT_COMMAND"] = "echo \"[exit $?]\"";
  options.answersKittyKeyboard = true;
  // The callback holds this, so the object must stay at its address while the terminal is read.
  options.onOutput = [this](std::string_view bytes) { output_.append(bytes); };
  pty_ = std::make_unique<PtyProcess>(options);
  says("[exit 0]");
  says("$ ");
  mark();
}

void InteractiveShell::run(const std::string& line) {
  // Marked before typing, or a quick answer could fall before the mark.
  mark();
  type(line + "\r");
}

bool InteractiveShell::says(const std::string& text) {
  return pty_->waitUntil([&](EmulatedTerminal&) { return output_.find(text, mark_) != std::string::npos; });
}

std::optional<int> InteractiveShell::status() {
  std::size_t at = std::string::npos;
  const bool came = pty_->waitUntil([&](EmulatedTerminal&) {
    // Output may arrive in pieces, so the number, its bracket and the prompt must all be there
    // before it is parsed.
    at = output_.find("[exit ", mark_);
    return at != std::string::npos && output_.find("]", at) != std::string::npos &&
           output_.find("$ ", at) != std::string::npos;
  });
  if (!came) return std::nullopt;
  // The 6 skips "[exit ", and stoi ends at the bracket: "[exit 148]" gives 148, which is 128 +
  // SIGTSTP (20).
  const int code = std::stoi(output_.substr(at + 6));
  mark_ = output_.find("$ ", at) + 2;
  return code;
}

char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '?';
  // The name in parentheses may itself hold spaces or parentheses, so the last one counts: in "7
  // (a) b) T 1" the state is T, two places after it.
  return line.at(line.rfind(')') + 2);
}

// The kernel keeps 15 characters of the name, which movirak-command just fits; a process that is
// gone gives an empty string.
std::string processName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace movirak::testing
