#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace movirak {

// The DOS error numbers a console or system operation can fail with.
enum class FailureCode : std::uint8_t {
  illegalFunctionCall = 5,
  outOfMemory = 7,
  badFileNameOrNumber = 52,
  fileNotFound = 53,
  badFileMode = 54,
  fileAlreadyOpen = 55,
  deviceIoError = 57,
  fileAlreadyExists = 58,
  inputPastEnd = 62,
  badFileName = 64,
  deviceUnavailable = 68,
  permissionDenied = 70,
  pathFileAccessError = 75,
  pathNotFound = 76,
};

// Raised by a failing operation; only the program's error route catches it.
// The reason, when there is one, says in a line what stood in the way, for
// a failure the user can mend.
class ServiceFailure : public std::runtime_error {
 public:
  explicit ServiceFailure(FailureCode code, std::string reason = {})
      : std::runtime_error(reason.empty() ? "service failure" : reason), code_(code), reason_(std::move(reason)) {}
  FailureCode code() const { return code_; }
  const std::string& reason() const { return reason_; }

 private:
  FailureCode code_;
  std::string reason_;
};

}  // namespace movirak
