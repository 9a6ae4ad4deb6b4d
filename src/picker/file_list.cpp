#include "picker/file_list.h"

#include "picker/listing_record.h"
#include "picker/screens.h"

namespace movirak {

namespace {

constexpr int listingChannel = 1;
constexpr std::string_view scratchFile = "~";
constexpr int headingRecords = 4;

}  // namespace

void buildFileList(Picker& picker) {
  ProgramState& state = picker.state;
  SystemServices& services = picker.services;
  state.count = 0;
  drawMessageBox(picker.console, "Reading Flick Files");
  // A "~" of the user's is never overwritten, nor a link followed through it.
  services.refuseExisting(scratchFile);
  services.runCommand("DIR *.FLI >~");
  services.openInput(listingChannel, scratchFile);
  for (int i = 0; i < headingRecords; ++i) services.readField(listingChannel);
  do {
    const std::string record = services.readField(listingChannel);
    if (auto name = entryName(record); name && state.count < fileListSlots) {
      ++state.count;
      state.fileList[static_cast<std::size_t>(state.count)] = std::move(*name);
    }
  } while (!services.atEnd(listingChannel));
  services.close(listingChannel);
  services.deleteFiles(scratchFile);
}

}  // namespace movirak
