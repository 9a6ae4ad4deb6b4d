#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/text_console.h"

namespace movirak {

enum class ColourMode { ansi16, truecolor };

// Chooses the colour mode the way terminals advertise 24-bit colour.
ColourMode colourModeFromEnvironment(const char* colorterm);

// Turns the cell model into the bytes that bring a terminal up to date,
// writing only cells that differ from what the terminal shows. Pure: it keeps
// its own record of the terminal and never touches a file descriptor.
class TerminalPainter {
 public:
  TerminalPainter(ColourMode mode, int terminalRows, int terminalColumns);

  // A new terminal size: nothing shown is trusted any more.
  void resize(int terminalRows, int terminalColumns);
  // Something else wrote to the terminal: repaint everything next time.
  void invalidate() { valid_ = false; }

  // Bytes that make the terminal show the model, its cursor included.
  std::string paint(const TextConsole& console);
  // Bytes that hand the terminal back in its ordinary state: default colours,
  // autowrap on, cursor shown where it stands.
  std::string release();
  // Bytes that take the terminal over for drawing (autowrap off).
  static std::string_view takeOverSequence();

 private:
  struct Pen {
    int foreground = -1, background = -1;
    bool blink = false;
    bool known = false;
  };
  void moveTo(std::string& out, int row, int column);
  void setPen(std::string& out, std::uint8_t attribute);
  void appendColour(std::string& out, int vgaColour, bool foreground) const;

  ColourMode mode_;
  int rows_;
  int columns_;
  bool valid_ = false;
  // What the terminal shows in the drawn area; unknownCell where unsure.
  std::vector<std::uint32_t> shown_;
  Pen pen_;
  int cursorRow_ = 0;  // 0: unknown
  int cursorColumn_ = 0;
  bool cursorShown_ = true;
  bool cursorKnown_ = false;
};

}  // namespace movirak
