#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/pty_process.h"

namespace movirak::testing {

// An interactive bash with job control in a pseudo-terminal, as a user has
// it: keys are sent as bytes, so that the terminal's line discipline turns
// Ctrl-Z and Ctrl-C into signals, and jobs are stopped, continued and
// killed by the shell's own fg and kill. Its prompt says how each command
// ended ("[exit N]"). Line editing is off, so that at the prompt the
// terminal is in the mode the last program left (or the shell put back).
class InteractiveShell {
 public:
  explicit InteractiveShell(const std::string& folder, const std::map<std::string, std::string>& environment = {});

  PtyProcess& pty() { return *pty_; }
  EmulatedTerminal& screen() { return pty_->screen(); }

  // Bytes as typed.
  void type(std::string_view keys) { pty_->send(keys); }
  // A command line typed at the prompt; what the shell says after it is
  // looked for from here on.
  void run(const std::string& line);
  // Forgets what was said so far: says() looks only at what comes after.
  void mark() { mark_ = output_.size(); }
  // Waits until the output since the mark holds text.
  bool says(const std::string& text);
  // Waits for the prompt after a command, and returns the status it says;
  // none when it does not come.
  std::optional<int> status();
  // The output since the mark.
  std::string said() const { return output_.substr(mark_); }
  std::size_t outputSize() const { return output_.size(); }
  std::string outputFrom(std::size_t at) const { return output_.substr(at); }

  // The processes the shell runs now, its children first.
  std::vector<pid_t> jobProcesses() const { return pty_->descendants(); }

 private:
  std::unique_ptr<PtyProcess> pty_;
  std::string output_;
  std::size_t mark_ = 0;
};

// The process's state letter, from the kernel's own account: T when stopped.
char processState(pid_t pid);
std::string processName(pid_t pid);

}  // namespace movirak::testing
