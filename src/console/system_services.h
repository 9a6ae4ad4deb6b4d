/*
 * Passes each call on unchanged to the command runner or the file channels, so that a caller needs
 * one object for both; it keeps no state of its own, checks nothing and translates no result.
 */
#pragma once

#include <string>
#include <string_view>

#include "console/command_runner.h"
#include "console/file_channels.h"

namespace movirak {

// The command interpreter and the sequential files, as one set of services.
class SystemServices {
 public:
  SystemServices(CommandRunner& commands, FileChannels& files) : commands_(commands), files_(files) {}

  void runCommand(std::string_view text) { commands_.runCommand(text); }
  void openInput(int channel, std::string_view name) { files_.openInput(channel, name); }
  std::string readField(int channel) { return files_.readField(channel); }
  bool atEnd(int channel) { return files_.atEnd(channel); }
  void close(int channel) { files_.close(channel); }
  void closeAll() { files_.closeAll(); }
  void deleteFiles(std::string_view name) { files_.deleteFiles(name); }
  void refuseExisting(std::string_view name) { files_.refuseExisting(name); }

 private:
  // Not owned: both objects must outlive this one.
  CommandRunner& commands_;
  FileChannels& files_;
};

}  // namespace movirak
