#pragma once

#include <string_view>

#include "fli/fli_format.h"
#include "quickfli/picture_fit.h"

namespace movirak::quickfli {

// Turns pictures into the bytes that show them on the terminal.
class PictureRenderer {
 public:
  virtual ~PictureRenderer() = default;
  // A new place and size; the next picture is drawn in full. The cell size
  // in pixels is 0 when the terminal does not say.
  virtual void place(const CellArea& area, int cellWidthPixels, int cellHeightPixels) = 0;
  // The picture as bytes for the terminal, for the area placed; held by the
  // renderer until the next call, so that no frame allocates anew.
  virtual std::string_view render(const fli::Picture& picture) = 0;
  // Something else has set the terminal's colours (the status line): the
  // next picture sets every colour it needs afresh.
  virtual void forgetColours() {}
};

}  // namespace movirak::quickfli
