// The file calls of data/os_files.h on POSIX systems.
#include "data/os_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace data::os {

File::File(File&& other) noexcept : handle_(other.handle_) {
  other.handle_ = kNone;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

File::~File() {
  close();
}

int File::close() {
  if (handle_ == kNone) {
    return 0;
  }
  const int rc = ::close(static_cast<int>(handle_));
  handle_ = kNone;
  return rc == 0 ? 0 : errno;
}

void File::adopt(std::intptr_t handle) {
  close();
  handle_ = handle;
}

namespace {

int fdOf(const File& file) {
  return static_cast<int>(file.native());
}

} // namespace

int statusOf(const std::filesystem::path& name, Status& status) {
  status = Status{};
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (S_ISLNK(st.st_mode)) {
    status.kind = Kind::Link;
  } else if (S_ISREG(st.st_mode)) {
    status.kind = Kind::Regular;
    status.mode = st.st_mode & 07777;
    // The mode bits decide for the superuser too, who may write any file.
    status.writable =
        (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
  } else {
    status.kind = Kind::Other;
  }
  return 0;
}

FileMode newFileMode() {
  return 0600;
}

int openForReading(const std::filesystem::path& file, File& out) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  out.adopt(fd);
  return 0;
}

int stampOf(const std::filesystem::path& file, Stamp& stamp) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    return errno;
  }
  auto ns = [](const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
  };
  stamp.volume = static_cast<std::uint64_t>(st.st_dev);
  stamp.number = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = ns(st.st_mtim);
  stamp.changed = ns(st.st_ctim);
  return 0;
}

int kindAndSize(const File& file, Kind& kind, std::uint64_t& size) {
  struct stat st {};
  if (::fstat(fdOf(file), &st) != 0) {
    return errno;
  }
  kind = S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
  size = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int readSome(const File& file, char* buffer, std::size_t size, std::size_t& got) {
  for (;;) {
    const ssize_t n = ::read(fdOf(file), buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) {
      return errno;
    }
  }
}

int createNew(const std::filesystem::path& file, FileMode mode, File& out) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return errno;
  }
  // The mode is set apart from the creation, which the process's umask would narrow.
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(file.c_str());
    return err;
  }
  out.adopt(fd);
  return 0;
}

int writeSome(const File& file, std::span<const std::string_view> pieces, std::size_t& written) {
  written = 0;
  constexpr std::size_t kBatch = std::min<std::size_t>(1024, IOV_MAX);
  iovec batch[kBatch];
  int count = 0;
  for (std::string_view piece : pieces.first(std::min(pieces.size(), kBatch))) {
    batch[count++] = iovec{const_cast<char*>(piece.data()), piece.size()};
  }
  for (;;) {
    const ssize_t n = ::writev(fdOf(file), batch, count);
    if (n >= 0) {
      written = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) {
      return errno;
    }
  }
}

int flushFile(const File& file) {
  return ::fsync(fdOf(file)) == 0 ? 0 : errno;
}

int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, bool durable) {
  // A rename over an existing file makes ext4 (and others with delayed allocation) write the
  // new file's data at once, so that the replacement survives a crash: a cost the caller of a
  // copy that need not survive one (the start-up's working files, remade at every start) does
  // not want. Without a file to replace, the data goes to disk in the system's own time.
  if (!durable && ::unlink(to.c_str()) != 0 && errno != ENOENT) {
    return errno;
  }
  // A durable replacement is completed by flushFolder.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int flushFolder(const std::filesystem::path& dir) {
  File folder;
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  folder.adopt(fd);
  // File systems that cannot flush a folder say so; their renames are durable by other means.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
    return errno;
  }
  return folder.close();
}

int removeFile(const std::filesystem::path& file) {
  return ::unlink(file.c_str()) == 0 ? 0 : errno;
}

Locked lockFile(const std::filesystem::path& file, File& out, int& err) {
  constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(file.c_str(), O_RDWR | kFlags, 0600);
  if (fd < 0 && errno == EACCES) {
    // A lock file this user may not write still takes a lock.
    fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) {
    err = errno;
    return Locked::Failed;
  }
  File held;
  held.adopt(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    err = errno;
    return Locked::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    return Locked::NotRegular;
  }
  // flock, not fcntl: its lock belongs to this open file, so nothing else the process opens or
  // closes can drop it, and two holders inside one process exclude each other too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    err = errno;
    return err == EWOULDBLOCK ? Locked::InUse : Locked::Failed;
  }
  // Only the file still in place counts: the holder before may have removed it as it let go.
  struct stat now {};
  if (::lstat(file.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    return Locked::Gone;
  }
  out = std::move(held);
  return Locked::Yes;
}

std::string errorText(int err) {
  return std::strerror(err);
}

std::string utf8Name(const std::filesystem::path& name) {
  return name.native();
}

std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

} // namespace data::os
