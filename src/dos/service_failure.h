#pragma once

#include <cstdint>
#include <stdexcept>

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
class ServiceFailure : public std::runtime_error {
 public:
  explicit ServiceFailure(FailureCode code)
      : std::runtime_error("service failure"), code_(code) {}
  FailureCode code() const { return code_; }

 private:
  FailureCode code_;
};

}  // namespace movirak
