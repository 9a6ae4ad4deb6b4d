#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/key_input.h"
#include "console/run_end.h"
#include "dos/command_line.h"
#include "dos/field_reader.h"
#include "dos/service_failure.h"
#include "dos/system_services.h"
#include "picker/picker.h"
#include "support/memory_source.h"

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

// Services in memory: each command line is recorded and runs a stand-in
// action, and the files are strings by name, read with the real field reader.
class MemoryServices final : public SystemServices {
 public:
  std::vector<std::string> lines;
  std::function<void(std::string_view)> action;
  std::map<std::string, std::string, std::less<>> files;

  void runCommand(std::string_view text) override {
    lines.emplace_back(text);
    if (action) action(text);
  }
  // As an interpreter that COMSPEC names, unless told it is the bundled one.
  bool bundledInterpreter = false;
  bool takesAsOneArgument(std::string_view word) override {
    return bundledInterpreter ? isLiteralArgument(word) : isSafeArgument(word);
  }
  void openInput(int channel, std::string_view name) override {
    const auto file = files.find(name);
    if (file == files.end()) throw ServiceFailure(FailureCode::fileNotFound);
    if (channels_.contains(channel)) throw ServiceFailure(FailureCode::fileAlreadyOpen);
    channels_.emplace(channel, std::make_unique<Channel>(file->first, file->second));
  }
  std::string readField(int channel) override { return open(channel).reader.readField(); }
  bool atEnd(int channel) override { return open(channel).reader.atEnd(); }
  void close(int channel) override { channels_.erase(channel); }
  void closeAll() override { channels_.clear(); }
  void deleteFiles(std::string_view name) override {
    const auto file = files.find(name);
    if (file == files.end()) throw ServiceFailure(FailureCode::fileNotFound);
    for (const auto& [number, channel] : channels_) {
      if (channel->name == name) throw ServiceFailure(FailureCode::fileAlreadyOpen);
    }
    files.erase(file);
  }
  void createOwn(std::string_view name) override {
    if (files.contains(name)) throw ServiceFailure(FailureCode::fileAlreadyExists);
    files.emplace(name, "");
  }

  bool isOpen(int channel) const { return channels_.contains(channel); }

 private:
  struct Channel {
    Channel(std::string name, std::string bytes) : name(std::move(name)), bytes(std::move(bytes)) {}
    std::string name;
    std::string bytes;
    MemorySource source{bytes};
    FieldReader reader{source};
  };
  Channel& open(int channel) {
    const auto found = channels_.find(channel);
    if (found == channels_.end()) throw ServiceFailure(FailureCode::badFileNameOrNumber);
    return *found->second;
  }
  std::map<int, std::unique_ptr<Channel>> channels_;
};

// A picker over a pure console, scripted keys and services in memory.
struct FakePicker {
  TextConsole console;
  CountingOutput output;
  ScriptedKeys keys;
  MemoryServices services;
  Picker picker{console, output, keys, services};
};

}  // namespace movirak::testing
