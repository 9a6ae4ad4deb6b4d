#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/command_runner.h"
#include "console/file_channels.h"
#include "console/key_input.h"
#include "console/session_end.h"
#include "console/system_services.h"
#include "picker/picker.h"

namespace movirak::testing {

inline std::string rowText(const TextConsole& console, int row) {
  std::string text;
  for (int column = 1; column <= TextConsole::columns; ++column) {
    text += static_cast<char>(console.cell(row, column).character);
  }
  return text;
}

// Keys typed in advance; when they run out the input counts as exhausted.
class ScriptedKeys final : public KeyInput {
 public:
  std::deque<KeyString> keys;
  int awaits = 0;
  KeyString readKey() override {
    if (keys.empty()) throw InputExhausted{};
    KeyString key = keys.front();
    keys.pop_front();
    return key;
  }
  void awaitKey() override { ++awaits; }
};

// Counts how often the screen was brought up to date.
class CountingOutput final : public ScreenOutput {
 public:
  int presents = 0;
  void present() override { ++presents; }
};

// Records each command line and runs a stand-in action for it.
class RecordingCommands final : public CommandRunner {
 public:
  std::vector<std::string> lines;
  std::function<void(std::string_view)> action;
  void runCommand(std::string_view text) override {
    lines.emplace_back(text);
    if (action) action(text);
  }
};

// A picker over a pure console, scripted keys, recorded commands and real files.
struct FakeServices {
  TextConsole console;
  CountingOutput output;
  ScriptedKeys keys;
  RecordingCommands commands;
  FileChannels files;
  SystemServices services{commands, files};
  Picker picker{console, output, keys, services};
};

}  // namespace movirak::testing
