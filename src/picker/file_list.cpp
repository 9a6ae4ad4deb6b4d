#include "picker/file_list.h"

#include "dos/service_failure.h"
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
  // A "~" of the user's is never overwritten, nor a link followed through
  // it: the listing goes into a "~" made for it, this run's own from the
  // start, to delete however the run ends.
  services.createOwn(scratchFile);
  picker.ownsScratch = true;
  services.runCommand("DIR *.FLI >~");
  try {
    services.openInput(listingChannel, scratchFile);
  } catch (const ServiceFailure& failure) {
    throw ServiceFailure(failure.code(), R"(the listing "~" was taken away while it was written)");
  }
  // Nothing at all: the interpreter did not carry the command out.
  if (services.atEnd(listingChannel)) {
    throw ServiceFailure(FailureCode::inputPastEnd, R"(the command interpreter wrote no listing into "~": )"
                                                    "COMSPEC must name a DOS-style interpreter, or be unset");
  }
  try {
    for (int i = 0; i < headingRecords; ++i) services.readField(listingChannel);
    // Once every slot is filled no later record can change the list: the
    // rest of a long listing is left unread.
    do {
      const std::string record = services.readField(listingChannel);
      if (auto name = entryName(record)) {
        ++state.count;
        state.fileList[static_cast<std::size_t>(state.count)] = std::move(*name);
      }
    } while (state.count < fileListSlots && !services.atEnd(listingChannel));
  } catch (const ServiceFailure& failure) {
    if (failure.code() != FailureCode::inputPastEnd) throw;
    throw ServiceFailure(failure.code(), R"(the listing "~" ended early: it is no DOS-style directory listing)");
  }
  services.close(listingChannel);
  services.deleteFiles(scratchFile);
  picker.ownsScratch = false;
}

void discardOwnScratch(Picker& picker) noexcept {
  if (!picker.ownsScratch) return;
  picker.ownsScratch = false;
  try {
    picker.services.closeAll();
    picker.services.deleteFiles(scratchFile);
  } catch (const ServiceFailure&) {
    // Not there, or no longer ours to delete: nothing is left to do.
  }
}

}  // namespace movirak
