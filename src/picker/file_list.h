#pragma once

#include "picker/picker.h"

namespace movirak {

// Fills the FileList from a directory listing of the animations.
void buildFileList(Picker& picker);

// Deletes the scratch listing if this run made it and it is still there;
// never fails. Every way out of a run calls it.
void discardOwnScratch(Picker& picker) noexcept;

struct ScratchCleanup {
  explicit ScratchCleanup(Picker& picker) : picker(picker) {}
  ~ScratchCleanup() { discardOwnScratch(picker); }
  ScratchCleanup(const ScratchCleanup&) = delete;
  ScratchCleanup& operator=(const ScratchCleanup&) = delete;
  Picker& picker;
};

}  // namespace movirak
