#include "data/writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace data {

namespace {

std::string describe(const std::filesystem::path& file) {
  return file.filename().string() + " (" + file.string() + ")";
}

[[noreturn]] void failWith(const std::string& what, const std::filesystem::path& file, int err) {
  throw fileError(what, file, err);
}

/// Closes a descriptor once, whatever path leaves the scope.
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }
  /// Closes now and reports the error close gives (a delayed write error shows up here).
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

private:
  int fd_;
};

/// Flushes a folder so a rename inside it survives a power cut. File systems that cannot flush
/// a folder say so with EINVAL; their renames are durable by other means.
int syncDirectory(const std::filesystem::path& dir) {
  Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) {
    return errno;
  }
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
    return errno;
  }
  return fd.close();
}

std::filesystem::path tempPathOf(const std::filesystem::path& file) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  return temp;
}

[[noreturn]] void notRegular(const std::filesystem::path& file, const std::string& why) {
  throw DataError(describe(file) + ": is not a regular file" + why);
}

/// The mode of the new version of a file that replaces `old`: the mode `old` has, so a save
/// never opens the candidate's results to others, or 0600 when there is none yet (the folder
/// holds personal results). A read-only file is not replaced behind its owner's back.
mode_t modeReplacing(const std::filesystem::path& old) {
  struct stat st {};
  if (::lstat(old.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      return 0600;
    }
    failWith("cannot save", old, errno);
  }
  if (S_ISLNK(st.st_mode)) {
    return 0600; // the link itself is replaced; nothing is written through it
  }
  if (!S_ISREG(st.st_mode)) {
    notRegular(old, ", so it cannot be saved; move it out of the folder");
  }
  // The mode bits decide for the superuser too, who may write any file.
  if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, old.c_str(), W_OK, AT_EACCESS) != 0) {
    throw DataError(describe(old) +
                    ": the file is read-only, so it was not replaced; make it writable and try "
                    "again");
  }
  return st.st_mode & 07777;
}

/// Creates the temporary file `temp` afresh: never through a link or into anything planted at
/// its name, which is removed first when it is a file or a link. Returns the descriptor, or -1
/// with errno set.
int createTemp(const std::filesystem::path& temp, const std::filesystem::path& file) {
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST || attempt > 0) {
      return fd;
    }
    struct stat st {};
    if (::lstat(temp.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      notRegular(temp, ", and it is in the way of saving " + file.filename().string() +
                           "; move it out of the folder");
    }
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
      return -1;
    }
  }
}

/// The real file system.
class SystemWriter final : public Writer {
public:
  void writeTemp(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                 Flush flush, const std::filesystem::path& modeOf) override;
};

} // namespace

void dropTempFile(const std::filesystem::path& file) noexcept {
  ::unlink(tempPathOf(file).c_str());
}

DataError fileError(std::string_view what, const std::filesystem::path& file, int err) {
  return DataError(std::string(what) + " " + describe(file) + ": " + std::strerror(err));
}

Writer& systemWriter() {
  static SystemWriter writer;
  return writer;
}

void Writer::writeFile(const std::filesystem::path& file, std::string_view bytes, Flush flush,
                       const std::filesystem::path& modeOf) {
  writeFile(file, std::span<const std::string_view>(&bytes, 1), flush, modeOf);
}

void Writer::writeFile(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                       Flush flush, const std::filesystem::path& modeOf) {
  writeTemp(file, pieces, flush, modeOf);
  replaceWithTemp(file, flush);
}

void writeFileAtomic(const std::filesystem::path& file, std::string_view bytes, Flush flush,
                     const std::filesystem::path& modeOf) {
  systemWriter().writeFile(file, bytes, flush, modeOf);
}

void writeFileAtomic(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                     Flush flush, const std::filesystem::path& modeOf) {
  systemWriter().writeFile(file, pieces, flush, modeOf);
}

void writeTempFile(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                   Flush flush, const std::filesystem::path& modeOf) {
  systemWriter().writeTemp(file, pieces, flush, modeOf);
}

void SystemWriter::writeTemp(const std::filesystem::path& file,
                             std::span<const std::string_view> pieces, Flush flush,
                             const std::filesystem::path& modeOf) {
  const std::filesystem::path temp = tempPathOf(file);

  auto abandon = [&](const std::string& what, int err) {
    ::unlink(temp.c_str());
    failWith(what, file, err);
  };

  const mode_t mode = modeReplacing(modeOf.empty() ? file : modeOf);
  Fd fd(createTemp(temp, file));
  if (fd.get() < 0) {
    failWith("cannot save", file, errno);
  }
  if (::fchmod(fd.get(), mode) != 0) {
    abandon("cannot save", errno);
  }
  std::size_t total = 0;
  for (std::string_view piece : pieces) {
    total += piece.size();
  }
  std::size_t done = 0;
  std::size_t piece = 0; // the piece that holds byte `done`, and where in it
  std::size_t offset = 0;
  while (done < total) {
    // Up to a batch of pieces per call; the system takes them in order.
    constexpr int kBatch = 1024;
    iovec batch[kBatch];
    int count = 0;
    std::size_t batchBytes = 0;
    for (std::size_t i = piece, from = offset; i < pieces.size() && count < kBatch; ++i, from = 0) {
      const std::size_t length = std::min(pieces[i].size() - from, total - done - batchBytes);
      if (length == 0) {
        if (done + batchBytes == total) {
          break;
        }
        continue;
      }
      batch[count++] = iovec{const_cast<char*>(pieces[i].data() + from), length};
      batchBytes += length;
    }
    ssize_t n = ::writev(fd.get(), batch, count);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      abandon("cannot write", errno);
    }
    done += static_cast<std::size_t>(n);
    for (auto left = static_cast<std::size_t>(n); left > 0;) {
      const std::size_t rest = pieces[piece].size() - offset;
      if (left < rest) {
        offset += left;
        left = 0;
      } else {
        left -= rest;
        ++piece;
        offset = 0;
      }
    }
  }
  if (flush == Flush::ToDisk && ::fsync(fd.get()) != 0) {
    abandon("cannot flush", errno);
  }
  if (int err = fd.close(); err != 0) {
    abandon("cannot write", err);
  }
}

void replaceWithTemp(const std::filesystem::path& file, Flush flush) {
  const std::filesystem::path temp = tempPathOf(file);
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    failWith("cannot replace", file, err);
  }
  if (flush == Flush::Later) {
    return;
  }
  if (int err = syncDirectory(file.parent_path()); err != 0) {
    failWith("saved but cannot flush the folder of", file, err);
  }
}

std::string readFile(const std::filesystem::path& file) {
  // Not blocking: a pipe or a device planted in a file's place must not hang the program.
  Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    int err = errno;
    if (err == ENOENT) {
      throw DataError(describe(file) + ": the file is missing");
    }
    failWith("cannot read", file, err);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    failWith("cannot read", file, errno);
  }
  if (!S_ISREG(st.st_mode)) {
    notRegular(file, "");
  }
  // Read straight into the result; a file that grows meanwhile is read to its end all the same.
  std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      bytes.resize(bytes.size() * 2);
    }
    ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      failWith("cannot read", file, errno);
    }
    if (n == 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

} // namespace data
