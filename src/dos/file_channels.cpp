/*
 * Keeps input files open under channel numbers, reads each one through its own FieldReader, and
 * creates and deletes files by name, turning system errors into ServiceFailure codes. openInput()
 * fills a slot of channels_, readField() and atEnd() reach it through openFile(), and close()
 * empties it. createOwn() records the path, device and inode of what it makes in made_.
 * deleteFiles() consults both that record and the open channels before it unlinks a file.
 */
#include "dos/file_channels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/error_text.h"
#include "base/folder_names.h"
#include "base/unique_fd.h"
#include "dos/dos_name.h"
#include "dos/service_failure.h"

namespace movirak {

namespace {

[[noreturn]] void fail(FailureCode code) { throw ServiceFailure(code); }

// Runs before the name reaches any system call: an empty name gives code 52, a forbidden character
// or an unwanted wildcard code 64.
void checkName(std::string_view name, bool wildcardsAllowed) {
  if (name.empty()) fail(FailureCode::badFileNameOrNumber);
  for (const char c : name) {
    if (isForbiddenInDosName(c)) fail(FailureCode::badFileName);
  }
  if (!wildcardsAllowed && hasWildcard(name)) fail(FailureCode::badFileName);
}

// With O_NOFOLLOW, open() reports a symbolic link as ELOOP, so a link ends as code 75. An errno
// not listed here becomes code 53.
FailureCode openFailure(int error) {
  switch (error) {
    case ENOTDIR:
      return FailureCode::pathNotFound;
    case ENOENT:
      return FailureCode::fileNotFound;
    case EACCES:
    case EPERM:
    case ELOOP:
    case EISDIR:
      return FailureCode::pathFileAccessError;
    case ETXTBSY:
    case EBUSY:
      return FailureCode::permissionDenied;
    default:
      return FailureCode::fileNotFound;
  }
}

// "dir/name" split into its folder ("." when none) and its last part.
std::pair<std::string, std::string> splitPath(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(name)};
  // A slash at position 0 would leave an empty folder name, so "/A.LST" gives "/" and "A.LST",
  // while "SUB/A.LST" gives "SUB" and "A.LST".
  return {slash == 0 ? "/" : std::string(name.substr(0, slash)), std::string(name.substr(slash + 1))};
}

// stat() follows links, so a link to a folder counts as a folder.
bool folderExists(const std::string& folder) {
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class FileSource final : public ByteSource {
 public:
  FileSource(UniqueFd fd, std::string_view name) : fd_(std::move(fd)), name_(name) {}

  std::size_t read(char* buffer, std::size_t size) override {
    // A read interrupted by a signal is tried again; 0 is passed on, since FieldReader takes it as
    // the end of the file.
    while (true) {
      const ssize_t n = ::read(fd_.get(), buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) {
        throw ServiceFailure(FailureCode::deviceIoError, "cannot read \"" + name_ + "\": " + errorText(errno));
      }
    }
  }

 private:
  UniqueFd fd_;
  std::string name_;
};

}  // namespace

struct FileChannels::OpenFile {
  OpenFile(UniqueFd fd, std::string_view name, const struct stat& st)
      : source(std::move(fd), name), reader(source), device(st.st_dev), inode(st.st_ino) {}
  // The reader keeps a reference to source, so source is declared first and an OpenFile must stay
  // where it was built; channels_ therefore holds it by pointer.
  FileSource source;
  FieldReader reader;
  dev_t device;
  ino_t inode;
};

FileChannels::FileChannels() = default;
// Defined here, where OpenFile is complete, because destroying the unique_ptrs in channels_ needs
// its full definition.
FileChannels::~FileChannels() = default;

void FileChannels::openInput(int channel, std::string_view name) {
  if (channel < 1 || channel > channelCount) fail(FailureCode::badFileNameOrNumber);
  checkName(name, false);
  // Channel numbers index the array directly, so slot 0 exists but stays empty.
  if (channels_[static_cast<std::size_t>(channel)]) fail(FailureCode::fileAlreadyOpen);
  const std::string path(name);
  // Non-blocking, so that a FIFO in the file's place cannot hang the open.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    // Saved at once, since the stat() in folderExists() may overwrite errno.
    const int error = errno;
    // ENOENT covers a missing file and a missing folder alike; looking for the folder tells code
    // 76 from code 53.
    if (error == ENOENT && !folderExists(splitPath(name).first)) fail(FailureCode::pathNotFound);
    fail(openFailure(error));
  }
  struct stat st {};
  // Asks the descriptor, not the path, so the answer is about the very file that was opened. A
  // folder or a FIFO can be opened this way and is turned away here.
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) fail(FailureCode::pathFileAccessError);
  // O_NONBLOCK was wanted for the open alone; the other status flags are kept.
  const int status = fcntl(fd.get(), F_GETFL);
  if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) fail(FailureCode::deviceIoError);
  channels_[static_cast<std::size_t>(channel)] = std::make_unique<OpenFile>(std::move(fd), name, st);
}

// A number out of range and a channel with nothing open both give code 52.
FileChannels::OpenFile& FileChannels::openFile(int channel) {
  if (channel < 1 || channel > channelCount) fail(FailureCode::badFileNameOrNumber);
  auto& file = channels_[static_cast<std::size_t>(channel)];
  if (!file) fail(FailureCode::badFileNameOrNumber);
  return *file;
}

std::string FileChannels::readField(int channel) { return openFile(channel).reader.readField(); }

bool FileChannels::atEnd(int channel) { return openFile(channel).reader.atEnd(); }

void FileChannels::close(int channel) {
  // Closing a channel that is out of range or not open does nothing, unlike reading from one.
  if (channel >= 1 && channel <= channelCount) channels_[static_cast<std::size_t>(channel)].reset();
}

void FileChannels::closeAll() {
  for (auto& file : channels_) file.reset();
}

// Compares device and inode rather than names, so a file opened through another path or hard link
// is still recognised.
bool FileChannels::isOpen(dev_t device, ino_t inode) const {
  for (const auto& file : channels_) {
    if (file && file->device == device && file->inode == inode) return true;
  }
  return false;
}

void FileChannels::createOwn(std::string_view name) {
  checkName(name, false);
  const std::string path(name);
  // Exclusive and never through a link: made here, or not at all.
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
  if (fd) {
    // A umask without the owner's write bit would leave a file that the
    // listing cannot be written into, nor then be deleted.
    struct stat made {};
    if (fstat(fd.get(), &made) == 0) {
      // With a umask of 0222 the file is made as 0444, and this turns it into 0644.
      if ((made.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR)) fchmod(fd.get(), (made.st_mode & 07777) | S_IRUSR | S_IWUSR);
      const auto [folder, file] = splitPath(name);
      // "A.LST" is recorded as "./A.LST", the same form deleteFiles() builds, so the two paths
      // compare equal.
      made_.push_back({folder + "/" + file, made.st_dev, made.st_ino, std::move(fd)});
    }
    return;
  }
  // Kept before lstat() below can change errno.
  const int error = errno;
  if (error == EEXIST) {
    struct stat there {};
    // lstat() does not follow links, so a link to a folder gets the message for a file.
    if (lstat(path.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) {
      throw ServiceFailure(FailureCode::fileAlreadyExists, "a folder called \"" + path +
                                                               "\" is here, and is left as it is; rename it "
                                                               "(mv ./" + path + " ./" + path + ".old) or start in "
                                                               "another folder");
    }
    throw ServiceFailure(FailureCode::fileAlreadyExists, "a file called \"" + path +
                                                             "\" is already here, and is left as it is; remove it "
                                                             "(rm ./" + path + ") or start in another folder");
  }
  if (error == EACCES || error == EPERM || error == EROFS) {
    throw ServiceFailure(FailureCode::permissionDenied,
                         "this folder cannot be written, so the listing \"" + path + "\" cannot be made: " +
                             errorText(error) +
                             "; copy the animations to a folder you can write to, or play one with quickfli FILE");
  }
  throw ServiceFailure(openFailure(error), "the listing \"" + path + "\" cannot be made: " + errorText(error));
}

// Works in three passes: gather the matching names, check each one, then unlink. No match at all
// gives code 53.
void FileChannels::deleteFiles(std::string_view name) {
  checkName(name, true);
  const auto [folder, pattern] = splitPath(name);
  if (!folderExists(folder)) fail(FailureCode::pathNotFound);

  std::vector<std::string> matches;
  if (hasWildcard(pattern)) {
    const auto names = folderNames(folder);
    if (!names) fail(FailureCode::pathFileAccessError);
    for (const std::string& entryName : *names) {
      if (entryName.empty() || entryName[0] == '.') continue;  // hidden, or . and ..
      if (isDosName(entryName) && matchesDosPattern(pattern, entryName)) matches.push_back(entryName);
    }
  } else if (!pattern.empty() && pattern[0] != '.') {
    // Without a wildcard the name is taken as it stands and need not be in 8.3 form. A name ending
    // in a slash leaves an empty pattern, which matches nothing.
    matches.push_back(pattern);
  }

  // Every match is checked before any is deleted, so a refusal deletes nothing.
  std::vector<std::string> paths;
  for (const std::string& match : matches) {
    const std::string path = folder + "/" + match;
    struct stat st {};
    // Folders, links and names that have vanished since are passed over, not refused.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (isOpen(st.st_dev, st.st_ino)) fail(FailureCode::fileAlreadyOpen);
    // A file of ours put in another's place: that one is not ours to delete.
    for (const Made& own : made_) {
      if (own.path == path && (own.device != st.st_dev || own.inode != st.st_ino)) {
        throw ServiceFailure(FailureCode::pathFileAccessError,
                             "\"" + match + "\" is no longer the listing this program made, and is left as it is");
      }
    }
    // unlink() asks for write permission on the folder, not on the file, so a read-only file has
    // to be refused here.
    if (!(st.st_mode & S_IWUSR)) fail(FailureCode::pathFileAccessError);
    paths.push_back(path);
  }
  if (paths.empty()) fail(FailureCode::fileNotFound);
  for (const std::string& path : paths) {
    if (unlink(path.c_str()) != 0) fail(FailureCode::pathFileAccessError);
    // Dropping the record also lets go of the descriptor it held, and a later file at this path is
    // no longer compared with the old one.
    std::erase_if(made_, [&](const Made& own) { return own.path == path; });
  }
}

}  // namespace movirak
