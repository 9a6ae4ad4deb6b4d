#pragma once

namespace movirak {

// Puts out what the program printed on standard output. When that fails
// (a full disk, a closed pipe), says so on standard error under the
// program's name and returns 1; otherwise returns status.
int finishStandardOutput(const char* program, int status = 0);

}  // namespace movirak
