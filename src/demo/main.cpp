// movirak-demo FOLDER: writes the demo animations into FOLDER.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "base/command_line_problem.h"
#include "base/operand_command_line.h"
#include "base/own_folder.h"
#include "base/program_search.h"
#include "base/standard_output.h"
#include "base/unique_fd.h"
#include "base/version.h"
#include "demo/animations.h"
#include "fli/fli_encoder.h"

namespace {

using namespace movirak;

constexpr const char* usage =
    "usage: movirak-demo [--] FOLDER\n"
    "       movirak-demo -h | --help | --version\n"
    "Writes the demo animations into FOLDER, which is made if need be.\n";

// 0, or the errno of what failed.
int write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  const UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return errno;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// The folder as a shell reads it back: quoted where it holds more than
// letters, digits and "_./-", and never taken for an option.
std::string forTheShell(const std::string& folder) {
  std::string shown = folder.front() == '-' ? "./" + folder : folder;
  if (shown.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./-") ==
      std::string::npos) {
    return shown;
  }
  std::string quoted = "'";
  for (const char c : shown) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// How the shell reaches the picker: by its name where PATH finds it, else
// by the path of the one beside this program, as in a build tree.
std::string pickerCommand() {
  const char* path = std::getenv("PATH");
  if (findProgram("movirak", path ? path : "", {})) return "movirak";
  const std::string own = ownFolder();
  if (!own.empty() && access((own + "/movirak").c_str(), X_OK) == 0) return forTheShell(own + "/movirak");
  return "movirak";
}

}  // namespace

int main(int argc, char** argv) {
  const OperandCommandLine read = readOperands("movirak-demo", usage, argc, argv);
  if (read.endWith) return *read.endWith;
  const std::vector<std::string>& operands = read.operands;
  if (operands.empty()) return commandLineProblem("movirak-demo", "missing folder operand");
  if (operands.size() > 1) return commandLineProblem("movirak-demo", "extra operand '" + operands[1] + "'");
  if (operands.front().empty()) return commandLineProblem("movirak-demo", "the folder's name is empty");
  const std::filesystem::path folder = operands.front();
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) {
    std::fprintf(stderr, "movirak-demo: cannot make the folder %s: %s\n", folder.c_str(), errorText(made.value()).c_str());
    return 1;
  }
  // Two FLIs and two FLCs; every one is named .FLI, as the picker lists them.
  // The plasma's 160 x 100 pixels are a PC screen's, shown at 4:3.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } animations[] = {
      {"BOUNCE.FLI", fli::encodeFli(demo::bouncingBall(), 3)},
      {"CYCLE.FLI", fli::encodeFli(demo::colourCycle(), 4)},
      {"PLASMA.FLI", fli::encodeFlc(demo::plasma(), 60, {6, 5})},
      {"STARS.FLI", fli::encodeFlc(demo::starfield(), 40)},
  };
  for (const auto& animation : animations) {
    if (const int error = write(folder / animation.name, animation.bytes); error != 0) {
      std::fprintf(stderr, "movirak-demo: cannot write %s: %s\n", (folder / animation.name).c_str(),
                   errorText(error).c_str());
      return 1;
    }
  }
  std::printf("movirak-demo: wrote BOUNCE.FLI, CYCLE.FLI, PLASMA.FLI and STARS.FLI into %s\n"
              "To pick one and play it: %s %s\n",
              folder.c_str(), pickerCommand().c_str(), forTheShell(folder).c_str());
  return finishStandardOutput("movirak-demo");
}
