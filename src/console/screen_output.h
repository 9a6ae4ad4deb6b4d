#pragma once

namespace movirak {

// Where the cell screen is shown; present() brings that up to date now.
class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;
  virtual void present() = 0;
};

}  // namespace movirak
