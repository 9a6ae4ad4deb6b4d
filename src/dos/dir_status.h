#pragma once

#include <optional>

#include "dos/service_failure.h"

namespace movirak {

// How the bundled interpreter's DIR ends when it could not make its
// listing, so that the picker names the cause instead of reading what is
// there: past the statuses of a listing made (0) and of one that found
// nothing (1), and below those a shell gives to signals.
enum class DirStatus : int {
  folderUnreadable = 80,
  diskFull = 81,
  fileTooLarge = 82,
  tooManyOpenFiles = 83,
  notWritten = 84,
};

// The status for a listing that could not be opened or written, by errno.
DirStatus dirStatusForWriteError(int error);

// The failure, with the reason the picker gives, of a DIR that ended with
// exitStatus: none for the statuses of a listing made or of one that found nothing.
std::optional<ServiceFailure> dirFailure(int exitStatus);

}  // namespace movirak
