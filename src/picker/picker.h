#pragma once

#include "console/key_input.h"
#include "console/run_end.h"
#include "console/screen_output.h"
#include "console/text_console.h"
#include "dos/system_services.h"
#include "picker/program_state.h"

namespace movirak {

// One run of the picker: its state and the console and services it works through.
struct Picker {
  Picker(TextConsole& console, ScreenOutput& output, KeyInput& keys, SystemServices& services)
      : console(console), output(output), keys(keys), services(services) {}

  ProgramState state;
  TextConsole& console;
  ScreenOutput& output;
  KeyInput& keys;
  SystemServices& services;
  // Set while a "~" in the folder is the run's own scratch listing.
  bool ownsScratch = false;
};

}  // namespace movirak
