// Shared pieces of the benchmarks: application folders holding the sample store or generated
// banks of a chosen size, the floor (the same bytes written with plain system calls), and a
// watch that tells which files an event rewrote.
#pragma once

#include "data/files.h"
#include "data/table.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

/// A folder beside the build (on the disk the program would use, not a memory file system),
/// removed with everything in it at the end.
class WorkDir {
public:
  explicit WorkDir(const std::string& label);
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

/// The bundled sample store of the source tree.
std::filesystem::path sampleStore();

/// Bank sizes the benchmarks run at; 0 stands for the sample store.
inline constexpr int kSample = 0;

/// Writes a whole store into `dir`: the sample's question plans and test status, and for
/// `questions` > 0 banks of that many questions of every type (Problem Solving, Data
/// Sufficiency, Sentence Correction, Critical Reasoning, Reading Comprehension with its
/// passages), texts as long as the sample's; for 0 a copy of the sample store.
void writeStore(const std::filesystem::path& dir, int questions);

/// A store of `questions` built once per process and kept for the benchmarks that follow.
const std::filesystem::path& cachedStore(int questions);

/// Copies the eleven store files and the login file from `from` to `to`.
void copyStore(const std::filesystem::path& from, const std::filesystem::path& to);

/// Bytes of the eleven store files in `dir`.
std::uintmax_t storeBytes(const std::filesystem::path& dir);

/// The floor of an atomic save: open, write, fsync, close, rename over the target and fsync
/// the folder, with nothing else around it. Aborts on failure.
void floorWrite(const std::filesystem::path& file, const std::string& bytes);
/// The floor of reading a whole file: open, fstat, read, close.
std::string floorRead(const std::filesystem::path& file);

/// Which files of a folder were replaced (renamed over) while it watched.
class RenameWatch {
public:
  explicit RenameWatch(const std::filesystem::path& dir);
  ~RenameWatch();
  RenameWatch(const RenameWatch&) = delete;
  RenameWatch& operator=(const RenameWatch&) = delete;
  /// File names renamed into the folder since the last call, each with how often.
  std::map<std::string, int> take();

private:
  int fd_ = -1;
};

/// One file an event replaced: its name and the size the event left it at.
struct FileWrite {
  std::string name;
  std::size_t size = 0;
};

/// One event's writes.
struct WriteSet {
  std::vector<FileWrite> files;
  int writes = 0; ///< every write, a file written twice counted twice
  std::size_t bytes() const;
};

/// The writes of a series of events, and the last bytes seen of each file, so the floor can
/// write each file at the size the event left it without holding every version in memory
/// (a flag that changed moves no byte and costs the disk nothing).
struct WriteTrace {
  std::vector<WriteSet> events;
  std::map<std::string, std::string> lastBytes;
  /// Records the files `watch` saw replaced in `dir` as the next event.
  void add(const std::filesystem::path& dir, const std::map<std::string, int>& renamed);
};

/// A program started with the first-window probe loaded (offscreen), timed until the probe
/// reports its first shown window.
struct FirstWindow {
  double seconds = 0;    ///< until the first window was shown; negative when none was
  double peakMB = 0;     ///< the peak memory up to that moment
  double cpuSeconds = 0; ///< the processor time used up to that moment
};

/// Starts `argv` (argv[0] the program) with `probe` preloaded and waits for its first window;
/// a program that shows none is killed and gives negative seconds.
FirstWindow firstWindow(const std::string& probe, const std::vector<std::string>& argv);

} // namespace bench
