/*
 * Implements the test writer's faults. writeTemp counts each whole-file write. On the armed write
 * it either refuses at once, or writes half the bytes through the system writer and then throws.
 * beforeCommitStep throws CrashPoint at the chosen step.
 */
#include "data/tests/failing_writer.h"

#include "data/store.h"

#include <cerrno>
#include <vector>

namespace data::testing {

void FailingWriter::failAt(int n, int err, bool sticky) {
  at_ = n;
  err_ = err;
  sticky_ = sticky;
  count_ = 0;
}

void FailingWriter::writeTemp(const std::filesystem::path& file,
                              std::span<const std::string_view> pieces, Flush flush,
                              const std::filesystem::path& modeOf) {
  ++count_;
  // A crash wins over a failure armed for the same write. It skips the refusal below and keeps its
  // half-written temporary file.
  const bool crashes = crashAtWrite_ != 0 && count_ == crashAtWrite_;
  // With at_ = 3 and sticky, writes 3, 4, 5 and on all fail; without sticky, only write 3 fails.
  const bool fails = at_ != 0 && (count_ == at_ || (count_ > at_ && sticky_));
  if (!fails && !crashes) {
    systemWriter().writeTemp(file, pieces, flush, modeOf);
    return;
  }
  // A folder that refuses new files fails before anything is written.
  if (!crashes && (err_ == EACCES || err_ == EPERM || err_ == EROFS))
    throw fileError("cannot save", file, err_);
  // Any other failure strikes after half the bytes, as a disk filling up would.
  std::size_t total = 0;
  for (std::string_view piece : pieces)
    total += piece.size();
  std::vector<std::string_view> half;
  // Cuts the pieces to half the total. Pieces of 4 and 6 bytes, 10 in all, give room 5, so they
  // become 4 bytes and 1 byte.
  for (std::size_t room = total / 2; std::string_view piece : pieces) {
    if (room == 0)
      break;
    half.push_back(piece.substr(0, room));
    room -= half.back().size();
  }
  systemWriter().writeTemp(file, half, flush, modeOf);
  if (crashes)
    throw CrashedWrite{count_};
  // A failure, unlike a crash, removes its partial temporary file before throwing.
  dropTempFile(file);
  throw fileError("cannot write", file, err_);
}

void FailingWriter::beforeCommitStep(int step) {
  if (step == crashAt_)
    throw CrashPoint{step};
}

} // namespace data::testing
