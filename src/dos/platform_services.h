/*
 * Joins the two halves of the system behind one interface: running commands and judging arguments
 * go to the InterpreterRunner, all file work to the FileChannels. It keeps no state of its own,
 * and failures raised below pass through unchanged.
 */
#pragma once

#include "dos/file_channels.h"
#include "dos/interpreter_runner.h"
#include "dos/system_services.h"

namespace movirak {

// The services on this system: the interpreter run as a process, files on disk.
class PlatformServices final : public SystemServices {
 public:
  // Both objects are borrowed and must outlive this one; channels left open stay open in files
  // when it goes.
  PlatformServices(InterpreterRunner& commands, FileChannels& files) : commands_(commands), files_(files) {}

  void runCommand(std::string_view text) override { commands_.runCommand(text); }
  void openInput(int channel, std::string_view name) override { files_.openInput(channel, name); }
  std::string readField(int channel) override { return files_.readField(channel); }
  bool atEnd(int channel) override { return files_.atEnd(channel); }
  void close(int channel) override { files_.close(channel); }
  void closeAll() override { files_.closeAll(); }
  void deleteFiles(std::string_view name) override { files_.deleteFiles(name); }
  void createOwn(std::string_view name) override { files_.createOwn(name); }
  bool takesAsOneArgument(std::string_view word) override { return commands_.takesAsOneArgument(word); }

 private:
  InterpreterRunner& commands_;
  FileChannels& files_;
};

}  // namespace movirak
