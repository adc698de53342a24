// A Writer for tests that fails as the machine would: the n-th whole-file write from when it
// was armed fails with a chosen error number, once or from then on (a disk that stays full);
// the commit can be stopped at one of its steps, as a crash there would stop it.
#pragma once

#include "data/writer.h"

namespace data::testing {

/// What FailingWriter throws where a crash stops a write half-way (see crashAt). It is no
/// std::exception, so nothing of the program handles it: it leaves the run as a kill would.
struct CrashedWrite {
  int write;
};

class FailingWriter : public Writer {
public:
  /// The `n`-th whole-file write from now on (1-based) fails with the error number `err`, as the
  /// system would report it: EACCES, EPERM and EROFS when the temporary file is created, any
  /// other (ENOSPC, EIO, ...) after half the bytes were written. With `sticky` every later write
  /// fails the same way. n = 0 lets every write through. Either way the count starts again.
  void failAt(int n, int err, bool sticky = false);
  /// Whole-file writes begun since the last failAt (or since this writer was made).
  int writes() const { return count_; }
  /// The commit throws CrashPoint{step} at that step; 0 never.
  void crashAtCommitStep(int step) { crashAt_ = step; }
  /// The `n`-th whole-file write from now on (1-based) stops after half its bytes, its temporary
  /// file left behind, and throws CrashedWrite{n}, as a kill during that save would; 0 never.
  /// The count starts again.
  void crashAt(int n) {
    crashAtWrite_ = n;
    count_ = 0;
  }

  void writeTemp(const std::filesystem::path& file, std::span<const std::string_view> pieces,
                 Flush flush, const std::filesystem::path& modeOf) override;
  void beforeCommitStep(int step) override;

private:
  int at_ = 0;
  int err_ = 0;
  bool sticky_ = false;
  int count_ = 0;
  int crashAt_ = 0;
  int crashAtWrite_ = 0;
};

} // namespace data::testing
