/*
 * Maps a write error to a listing status, and an exit status to the failure shown to the user. The
 * two switches meet in DirStatus, so a new status needs a case in dirFailure, or it is reported as
 * no failure.
 */
#include "dos/dir_status.h"

#include <cerrno>

namespace movirak {

DirStatus dirStatusForWriteError(int error) {
  switch (error) {
    case ENOSPC:
    // An exhausted quota counts as a full disk and gets the same message.
    case EDQUOT:
      return DirStatus::diskFull;
    case EFBIG:
      return DirStatus::fileTooLarge;
    case EMFILE:
    case ENFILE:
      return DirStatus::tooManyOpenFiles;
    default:
      // Errors without a case of their own, such as EIO, end in the message that gives no cause.
      return DirStatus::notWritten;
  }
}

std::optional<ServiceFailure> dirFailure(int exitStatus) {
  switch (static_cast<DirStatus>(exitStatus)) {
    case DirStatus::folderUnreadable:
      return ServiceFailure(FailureCode::permissionDenied,
                            "this folder cannot be read: its permissions do not let this user list it (ls -ld .)");
    case DirStatus::diskFull:
      return ServiceFailure(FailureCode::deviceIoError, R"(the listing "~" cannot be written: the disk is full)");
    case DirStatus::fileTooLarge:
      return ServiceFailure(FailureCode::deviceIoError,
                            R"(the listing "~" cannot be written: the file size limit is too small (ulimit -f))");
    case DirStatus::tooManyOpenFiles:
      return ServiceFailure(FailureCode::deviceIoError,
                            R"(the listing "~" cannot be written: too many files are open (ulimit -n))");
    case DirStatus::notWritten:
      return ServiceFailure(FailureCode::deviceIoError, R"(the listing "~" cannot be written)");
  }
  // Reached by any status without a case above, so an empty result does not prove that the listing
  // succeeded.
  return std::nullopt;
}

}  // namespace movirak
