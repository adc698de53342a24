#include "data/writer.h"

#include "data/os_files.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <vector>

namespace data {

namespace {

std::string describe(const std::filesystem::path& file) {
  return os::utf8Name(file.filename()) + " (" + os::utf8Name(file) + ")";
}

[[noreturn]] void failWith(const std::string& what, const std::filesystem::path& file, int err) {
  throw fileError(what, file, err);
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
/// never opens the candidate's results to others, or that of a new file when there is none yet
/// (the folder holds personal results). A read-only file is not replaced behind its owner's back.
os::FileMode modeReplacing(const std::filesystem::path& old) {
  os::Status st;
  if (int err = os::statusOf(old, st); err != 0) {
    failWith("cannot save", old, err);
  }
  switch (st.kind) {
  case os::Kind::Missing:
  case os::Kind::Link: // the link itself is replaced; nothing is written through it
    return os::newFileMode();
  case os::Kind::Other:
    notRegular(old, ", so it cannot be saved; move it out of the folder");
  case os::Kind::Regular:
    break;
  }
  if (!st.writable) {
    throw DataError(describe(old) +
                    ": the file is read-only, so it was not replaced; make it writable and try "
                    "again");
  }
  return st.mode;
}

/// Creates the temporary file `temp` afresh with `mode`: never through a link or into anything
/// planted at its name, which is removed first when it is a file or a link. Returns 0 or the
/// error.
int createTemp(const std::filesystem::path& temp, const std::filesystem::path& file,
               os::FileMode mode, os::File& out) {
  for (int attempt = 0;; ++attempt) {
    const int err = os::createNew(temp, mode, out);
    if (err != EEXIST || attempt > 0) {
      return err;
    }
    os::Status st;
    if (os::statusOf(temp, st) == 0 && st.kind == os::Kind::Other) {
      notRegular(temp, ", and it is in the way of saving " + os::utf8Name(file.filename()) +
                           "; move it out of the folder");
    }
    if (int removed = os::removeFile(temp); removed != 0 && removed != ENOENT) {
      return removed;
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
  os::removeFile(tempPathOf(file));
}

DataError fileError(std::string_view what, const std::filesystem::path& file, int err) {
  return DataError(std::string(what) + " " + describe(file) + ": " + os::errorText(err));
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

  os::File fd;
  auto abandon = [&](const std::string& what, int err) {
    fd.close();
    os::removeFile(temp);
    failWith(what, file, err);
  };

  const os::FileMode mode = modeReplacing(modeOf.empty() ? file : modeOf);
  if (int err = createTemp(temp, file, mode, fd); err != 0) {
    failWith("cannot save", file, err);
  }
  // The pieces are a table's lines, some hundred bytes each, but the lines of records that
  // did not change since they were read lie side by side in the bytes read: such neighbours go
  // to the system as one piece, straight from where they are. The short pieces left between
  // them (the changed lines) are gathered into a block, since a call that walks a thousand
  // short pieces costs the system far more than a copy.
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  constexpr std::size_t kDirect = std::size_t{64} << 10;
  std::vector<std::string_view> joined;
  std::size_t total = 0;
  for (std::string_view piece : pieces) {
    total += piece.size();
    if (piece.empty()) {
      continue;
    }
    if (!joined.empty() && joined.back().data() + joined.back().size() == piece.data()) {
      joined.back() = std::string_view(joined.back().data(), joined.back().size() + piece.size());
    } else {
      joined.push_back(piece);
    }
  }
  // A file of a megabyte or more gathers into one block per thread, kept between writes: a
  // fresh megabyte per save would cost the system a page fault per page each time. A smaller
  // file's block goes with the write.
  thread_local std::string large;
  std::string small;
  std::string& block = total >= kBlock ? large : small;
  block.clear();
  block.reserve(std::min(total, kBlock));
  std::vector<std::string_view> out; // in order: pieces in place and runs of the block
  auto writeOut = [&] {
    // What a call took is cut off the front, so each call starts where the last one stopped.
    std::span<std::string_view> rest(out);
    while (!rest.empty()) {
      std::size_t n = 0;
      if (int err = os::writeSome(fd, rest, n); err != 0) {
        abandon("cannot write", err);
      }
      if (n == 0) {
        abandon("cannot write", EIO); // no progress and no error: never loop on it
      }
      while (!rest.empty() && n >= rest.front().size()) {
        n -= rest.front().size();
        rest = rest.subspan(1);
      }
      if (!rest.empty()) {
        rest.front().remove_prefix(n);
      }
    }
    out.clear();
    block.clear();
  };
  for (std::string_view piece : joined) {
    if (piece.size() >= kDirect) {
      out.push_back(piece);
      continue;
    }
    if (block.size() + piece.size() > block.capacity()) {
      writeOut();
    }
    const char* at = block.data() + block.size();
    block += piece; // within the capacity: the runs already taken stay where they are
    if (!out.empty() && out.back().data() + out.back().size() == at) {
      out.back() = std::string_view(out.back().data(), out.back().size() + piece.size());
    } else {
      out.emplace_back(at, piece.size());
    }
  }
  writeOut();
  if (flush == Flush::ToDisk) {
    if (int err = os::flushFile(fd); err != 0) {
      abandon("cannot flush", err);
    }
  }
  if (int err = fd.close(); err != 0) {
    abandon("cannot write", err);
  }
}

void replaceWithTemp(const std::filesystem::path& file, Flush flush) {
  const std::filesystem::path temp = tempPathOf(file);
  if (int err = os::replaceFile(temp, file, flush == Flush::ToDisk); err != 0) {
    os::removeFile(temp);
    failWith("cannot replace", file, err);
  }
  if (flush == Flush::Later) {
    return;
  }
  if (int err = os::flushFolder(file.parent_path()); err != 0) {
    failWith("saved but cannot flush the folder of", file, err);
  }
}

void replaceWithTempUnflushed(const std::filesystem::path& file) {
  const std::filesystem::path temp = tempPathOf(file);
  if (int err = os::replaceFile(temp, file, true); err != 0) {
    os::removeFile(temp);
    failWith("cannot replace", file, err);
  }
}

void flushFolderOf(const std::filesystem::path& file) {
  if (int err = os::flushFolder(file.parent_path()); err != 0) {
    failWith("saved but cannot flush the folder of", file, err);
  }
}

std::string readFile(const std::filesystem::path& file) {
  // Not blocking: a pipe or a device planted in a file's place must not hang the program.
  os::File fd;
  if (int err = os::openForReading(file, fd); err != 0) {
    if (err == ENOENT) {
      throw DataError(describe(file) + ": the file is missing");
    }
    failWith("cannot read", file, err);
  }
  os::Kind kind = os::Kind::Missing;
  std::uint64_t size = 0;
  if (int err = os::kindAndSize(fd, kind, size); err != 0) {
    failWith("cannot read", file, err);
  }
  if (kind != os::Kind::Regular) {
    notRegular(file, "");
  }
  // Read straight into the result; a file that grows meanwhile is read to its end all the same.
  std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      bytes.resize(bytes.size() * 2);
    }
    std::size_t n = 0;
    if (int err = os::readSome(fd, bytes.data() + done, bytes.size() - done, n); err != 0) {
      failWith("cannot read", file, err);
    }
    if (n == 0) {
      break;
    }
    done += n;
  }
  bytes.resize(done);
  return bytes;
}

} // namespace data
