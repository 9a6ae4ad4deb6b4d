#pragma once

#include <string>
#include <string_view>

namespace movirak {

// What the picker needs from the platform: the command interpreter and the
// sequential files. Every failure is raised as a ServiceFailure.
class SystemServices {
 public:
  virtual ~SystemServices() = default;

  // Runs text through the command interpreter and waits for it to end.
  virtual void runCommand(std::string_view text) = 0;
  // Whether the interpreter reads word, put on a command line, back as the
  // one argument it is, and nothing else.
  virtual bool takesAsOneArgument(std::string_view word) = 0;
  virtual void openInput(int channel, std::string_view name) = 0;
  virtual std::string readField(int channel) = 0;
  virtual bool atEnd(int channel) = 0;
  virtual void close(int channel) = 0;
  virtual void closeAll() = 0;
  // Deletes every ordinary file that matches name (wildcards allowed).
  virtual void deleteFiles(std::string_view name) = 0;
  // Makes name an empty file of this run's own, so that nobody else's file
  // is ever written through it; fails with code 58 when anything at all, a
  // link included, is called name already, and says what else stood in the way.
  virtual void createOwn(std::string_view name) = 0;
};

}  // namespace movirak
