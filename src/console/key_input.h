#pragma once

#include "console/key_string.h"

namespace movirak {

// The keyboard as the picker uses it.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // Never waits: an empty KeyString when no key is waiting.
  virtual KeyString readKey() = 0;
  // Sleeps until readKey may have something.
  virtual void awaitKey() = 0;
};

}  // namespace movirak
