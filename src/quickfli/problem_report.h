#pragma once

#include <string>

namespace movirak::quickfli {

// Says what is wrong on standard error, on a line of its own. Only when
// mayWait, the variable is set and both ends are a terminal does it then
// wait for a key (see base/problem_wait.h); keys typed before the message do not count. A
// terminating signal during the wait puts the terminal back and ends the
// process by that signal.
void reportProblem(const std::string& file, const std::string& what, bool mayWait);
// The same for a whole line of its own.
void reportLine(const std::string& line, bool mayWait);

}  // namespace movirak::quickfli
