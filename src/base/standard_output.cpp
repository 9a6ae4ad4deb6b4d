/*
 * Flushes buffered output and also checks the stream's error flag, so an earlier failed write
 * still counts.
 */
#include "base/standard_output.h"

#include <cerrno>
#include <cstdio>

#include "base/error_text.h"

namespace movirak {

int finishStandardOutput(const char* program, int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  std::fprintf(stderr, "%s: write error: %s\n", program, errorText(errno).c_str());
  return 1;
}

}  // namespace movirak
