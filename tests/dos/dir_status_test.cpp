/*
 * Follows a write error from its errno value to a DirStatus, and from that status, as a plain
 * number, to the failure with the reason the user reads. Several errors can share a status: a
 * used-up quota is reported as a full disk.
 */
#include "dos/dir_status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace movirak {
namespace {

TEST(DirStatus, EachCauseHasItsStatusAndItsReason) {
  const struct {
    int error;
    DirStatus status;
    const char* said;
  } cases[] = {
      {ENOSPC, DirStatus::diskFull, "the disk is full"},
      {EDQUOT, DirStatus::diskFull, "the disk is full"},
      {EFBIG, DirStatus::fileTooLarge, "ulimit -f"},
      {EMFILE, DirStatus::tooManyOpenFiles, "ulimit -n"},
      {ENFILE, DirStatus::tooManyOpenFiles, "ulimit -n"},
      {EIO, DirStatus::notWritten, "cannot be written"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dirStatusForWriteError(c.error), c.status) << c.error;
    // The status goes through int because dirFailure also has to judge numbers that are not a
    // DirStatus at all, such as the 127 below.
    const auto failure = dirFailure(static_cast<int>(c.status));
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->reason().find(c.said), std::string::npos) << failure->reason();
    EXPECT_EQ(failure->reason().find("folder"), std::string::npos) << "the folder's rights are not the cause";
  }
  const auto unreadable = dirFailure(static_cast<int>(DirStatus::folderUnreadable));
  ASSERT_TRUE(unreadable.has_value());
  // Searching backwards from position 0 can match only at the start, so the reason has to begin
  // with these words.
  EXPECT_EQ(unreadable->reason().rfind("this folder cannot be read", 0), 0u);
  // A listing made, one that found nothing, and a program's own statuses are no failure.
  for (const int status : {0, 1, 2, 3, 127}) EXPECT_FALSE(dirFailure(status).has_value()) << status;
}

}  // namespace
}  // namespace movirak
