/*
 * Supplies the benchmarks with application folders, baseline disk operations and write tracing.
 * writeStore fills a folder either with a copy of the bundled sample store or with generated banks
 * of repeatable prose around three tables taken from the sample. cachedStore builds each size once
 * per process in a WorkDir that is deleted at exit. floorWrite and floorRead do the same file work
 * with bare system calls, and RenameWatch reports the names renamed into a folder, which
 * WriteTrace turns into per-event sizes plus the latest bytes of each file.
 */
#include "bench/bench_store.h"

#include "data/store.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace fs = std::filesystem;
using data::FileId;
using data::layoutOf;
using data::Record;

namespace {

// Prints errno's text, so it must be called right after the failing call. abort ends the process
// without running static destructors, so cached folders stay on disk.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::abort();
}

// Plain prose of a given length, different for every seed, so no two options or questions
// are alike and the files compress no better than real ones.
std::string prose(std::size_t length, unsigned seed) {
  static const char* const kWords[] = {
      "the",      "river",  "carried",   "more",    "water", "than",    "any",     "survey",
      "had",      "shown",  "and",       "growers", "along", "its",     "banks",   "planted",
      "early",    "crops",  "which",     "needed",  "less",  "rain",    "during",  "summer",
      "when",     "prices", "rose",      "sharply", "after", "several", "seasons", "of",
      "drought",  "a",      "committee", "argued",  "that",  "wells",   "should",  "be",
      "deepened", "before", "new",       "fields",  "were",  "opened",  "to",      "farming"};
  constexpr unsigned kCount = sizeof kWords / sizeof kWords[0];
  std::string s;
  s.reserve(length + 12);
  // The seed is mixed once, then each step updates x and picks a word from bits 16 and up, so the
  // same seed always yields the same text.
  unsigned x = seed * 2654435761u + 12345u;
  while (s.size() < length) {
    x = x * 1103515245u + 12345u;
    if (!s.empty())
      s += ' ';
    s += kWords[(x >> 16) % kCount];
  }
  // The loop stops only after passing `length`, overshooting by at most a space and one word,
  // which the reserve of 12 covers. resize then cuts the text to exactly `length`, possibly in the
  // middle of a word.
  s.resize(length);
  return s;
}

std::string idOf(char letter, int i) {
  std::string s(1, letter);
  s += std::to_string(i);
  return s;
}

// The question id in front of its text, as the sample's questions carry it.
std::string titled(const std::string& id, std::size_t length, unsigned seed) {
  std::string s = id;
  s += ' ';
  s += prose(length, seed);
  return s;
}

std::int16_t level(int i) {
  return static_cast<std::int16_t>(i % 5 + 1);
}
// Adding i / 5 moves the answer by one for each block of five, so it does not track the level: i =
// 1 gives 2, i = 5 gives (1 + 5) % 5 + 1 = 2, and i = 6 gives 3.
std::int16_t answer(int i) {
  return static_cast<std::int16_t>((i / 5 + i) % 5 + 1);
}

// Record builders in the shape of the test support's, with the sample's text lengths.
Record psItem(int i) {
  using data::Qpsd;
  data::RecordOf<Qpsd> r;
  const std::string id = idOf('P', i);
  r.set(Qpsd::id, id);
  r.set(Qpsd::question, titled(id, 150, i));
  for (int n = 1; n <= 5; ++n)
    r.set(Qpsd::options[static_cast<std::size_t>(n - 1)],
          std::to_string(i % 97 + n * 3) + " metres");
  r.set(Qpsd::level, level(i));
  r.set(Qpsd::answer, answer(i));
  r.set(Qpsd::explanation, prose(280, i + 7));
  return r;
}

Record dsItem(int i) {
  using data::Qdsmd;
  data::RecordOf<Qdsmd> r;
  const std::string id = idOf('D', i);
  r.set(Qdsmd::id, id);
  r.set(Qdsmd::question, titled(id, 85, i));
  r.set(Qdsmd::level, level(i));
  r.set(Qdsmd::answer, answer(i));
  r.set(Qdsmd::statement1, prose(31, i + 1));
  r.set(Qdsmd::statement2, prose(33, i + 2));
  r.set(Qdsmd::explanation, prose(325, i + 3));
  return r;
}

Record scItem(int i) {
  using data::Vsmd;
  data::RecordOf<Vsmd> r;
  const std::string id = idOf('S', i);
  r.set(Vsmd::id, id);
  r.set(Vsmd::sentence, titled(id, 113, i));
  r.set(Vsmd::optionA, prose(48, i + 1));
  for (int n = 2; n <= 5; ++n)
    r.set(Vsmd::options[static_cast<std::size_t>(n - 1)], prose(48, i + n));
  r.set(Vsmd::level, level(i));
  r.set(Vsmd::answer, answer(i));
  r.set(Vsmd::explanation, prose(400, i + 9));
  return r;
}

Record crItem(int i) {
  using data::Vrmd;
  data::RecordOf<Vrmd> r;
  const std::string id = idOf('R', i);
  r.set(Vrmd::id, id);
  r.set(Vrmd::question, titled(id, 380, i));
  for (int n = 1; n <= 5; ++n)
    r.set(Vrmd::options[static_cast<std::size_t>(n - 1)], prose(75, i + n));
  r.set(Vrmd::level, level(i));
  r.set(Vrmd::answer, answer(i));
  r.set(Vrmd::explanation, prose(450, i + 8));
  return r;
}

Record rcQuestion(int i, int passage) {
  using data::Vcmd;
  data::RecordOf<Vcmd> r;
  const std::string id = idOf('C', i);
  r.set(Vcmd::id, id);
  r.set(Vcmd::question, titled(id, 87, i));
  for (int n = 1; n <= 5; ++n)
    r.set(Vcmd::options[static_cast<std::size_t>(n - 1)], prose(65, i + n));
  r.set(Vcmd::answer, answer(i));
  r.set(Vcmd::passage, static_cast<std::int16_t>(passage));
  r.set(Vcmd::explanation, prose(450, i + 8));
  return r;
}

Record passage(int number, int questions) {
  using data::Cdd;
  data::RecordOf<Cdd> r;
  r.set(Cdd::number, static_cast<std::int16_t>(number));
  r.set(Cdd::text, prose(2000, static_cast<unsigned>(number) * 31u));
  r.set(Cdd::questionCount, static_cast<std::int16_t>(questions));
  r.set(Cdd::level, level(number));
  return r;
}

// Reads one table of the bundled sample store with the layout its file id expects.
data::Table sampleTable(FileId id) {
  return data::loadTable(sampleStore() / data::storeName(id), layoutOf(id));
}

std::int64_t nowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // firstWindow subtracts this from the first value the probe reports, so both must come from the
  // same monotonic clock.
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

WorkDir::WorkDir(const std::string& label) {
  const char* base = std::getenv("KORVAT_BENCH_DIR");
  // An unset or empty KORVAT_BENCH_DIR falls back to the working folder. mkdtemp replaces the X's
  // in place through pattern.data(), which is why the pattern is a mutable string.
  std::string pattern =
      ((base && *base) ? fs::path(base) : fs::current_path()) / (label + "-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr)
    die("cannot make a folder " + pattern);
  path_ = pattern;
}

WorkDir::~WorkDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path sampleStore() {
  return fs::path(KORVAT_SOURCE_DIR) / "bank" / "store";
}

void writeStore(const fs::path& dir, int questions) {
  if (questions == kSample) {
    copyStore(sampleStore(), dir);
    return;
  }
  data::StoreTables s = data::emptyStore();
  // These three tables are copied from the sample unchanged. Only the question banks and the
  // passages are generated.
  for (FileId id : {FileId::qt1d, FileId::t1, FileId::tsgd})
    s.of(id) = sampleTable(id);
  for (int i = 1; i <= questions; ++i) {
    s.of(FileId::qpsd).add(psItem(i));
    s.of(FileId::qdsmd).add(dsItem(i));
    s.of(FileId::vsmd).add(scItem(i));
    s.of(FileId::vrmd).add(crItem(i));
  }
  // Passages of three and four questions (the plan's groups), their questions consecutive.
  int q = 0;
  for (int number = 1; q < questions; ++number) {
    const int left = questions - q;
    // Passage sizes alternate 4, 3, 4, … by passage number, and a passage takes all that remains
    // when fewer than three would be left. With 10 questions the passages hold 4, 3 and 3; with 6
    // the first passage takes all 6; below 3 questions one passage holds them all.
    int count = 3 + number % 2;
    if (left - count < 3)
      count = left; // the last passage takes the rest, never leaving one of a single question
    s.of(FileId::cdd).add(passage(number, count));
    for (int k = 0; k < count; ++k)
      s.of(FileId::vcmd).add(rcQuestion(++q, number));
  }
  // Only the kCopyOrder tables are saved as tables. The lin file is written afterwards as a fixed
  // literal.
  for (FileId id : data::kCopyOrder)
    data::saveTable(data::storePath(dir, id), s.of(id));
  data::writeFileAtomic(data::storePath(dir, FileId::lin), "\"STUDENT\",1\r\n");
}

const fs::path& cachedStore(int questions) {
  static std::map<int, std::unique_ptr<WorkDir>> stores;
  // operator[] inserts an empty slot on first use, and the store is written only then. The
  // returned path lives until the static map is destroyed at exit, which also deletes the folder.
  auto& slot = stores[questions];
  if (!slot) {
    slot = std::make_unique<WorkDir>("store-" + std::to_string(questions));
    writeStore(slot->path(), questions);
  }
  return slot->path();
}

void copyStore(const fs::path& from, const fs::path& to) {
  std::vector<FileId> ids(data::kCopyOrder.begin(), data::kCopyOrder.end());
  // lin is copied as well, after the kCopyOrder files. storeBytes counts only the kCopyOrder
  // files.
  ids.push_back(FileId::lin);
  for (FileId id : ids)
    fs::copy_file(data::storePath(from, id), data::storePath(to, id),
                  fs::copy_options::overwrite_existing);
}

std::uintmax_t storeBytes(const fs::path& dir) {
  std::uintmax_t n = 0;
  for (FileId id : data::kCopyOrder)
    n += fs::file_size(data::storePath(dir, id));
  return n;
}

void floorWrite(const fs::path& file, const std::string& bytes) {
  const std::string target = file.string();
  const std::string temp = target + ".tmp";
  // The temporary file sits beside the target, so the rename stays within one folder. O_TRUNC
  // discards any leftover from an earlier aborted run.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    die("open " + temp);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0)
      die("write " + temp);
    done += static_cast<std::size_t>(n);
  }
  // The fsync comes before the rename so the new name points at bytes already on disk. Syncing the
  // folder afterwards makes the rename itself durable.
  if (::fsync(fd) != 0 || ::close(fd) != 0)
    die("flush " + temp);
  if (::rename(temp.c_str(), target.c_str()) != 0)
    die("rename " + temp);
  const int dfd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0 || ::fsync(dfd) != 0 || ::close(dfd) != 0)
    die("flush folder of " + target);
}

std::string floorRead(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    die("open " + file.string());
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    die("stat " + file.string());
  // The buffer is sized from fstat. A file that shrinks afterwards reaches end of file early, and
  // read's 0 aborts like an error.
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      die("read " + file.string());
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return bytes;
}

RenameWatch::RenameWatch(const fs::path& dir) {
  // The non-blocking descriptor lets take() drain pending events and stop when none are left.
  // IN_MOVED_TO reports only names renamed into the folder, not writes made in place.
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0 || ::inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO) < 0)
    die("watch " + dir.string());
}

RenameWatch::~RenameWatch() {
  ::close(fd_);
}

std::map<std::string, int> RenameWatch::take() {
  std::map<std::string, int> seen;
  alignas(inotify_event) char buf[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0)
      break;
    for (char* p = buf; p < buf + n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(p);
      if (ev->len > 0)
        ++seen[ev->name];
      // Each event occupies its header plus len bytes of padded name. Events without a name are
      // not counted.
      p += sizeof(inotify_event) + ev->len;
    }
  }
  return seen;
}

std::size_t WriteSet::bytes() const {
  std::size_t n = 0;
  for (const auto& f : files)
    n += f.size;
  return n;
}

void WriteTrace::add(const fs::path& dir, const std::map<std::string, int>& renamed) {
  WriteSet set;
  for (const auto& [name, count] : renamed) {
    // Each file is read after the event, so its size is the one the event left. A file that is
    // gone by then aborts the run through floorRead.
    std::string bytes = floorRead(dir / name);
    set.files.push_back(FileWrite{name, bytes.size()});
    set.writes += count;
    // Overwritten per name, so lastBytes keeps only the newest version of each file across all
    // events.
    lastBytes[name] = std::move(bytes);
  }
  events.push_back(std::move(set));
}

FirstWindow firstWindow(const std::string& probe, const std::vector<std::string>& argv) {
  int report[2];
  if (::pipe(report) != 0)
    std::abort();
  const std::int64_t begin = nowNs();
  const pid_t child = ::fork();
  // pipe() sets no close-on-exec, so the write end whose number goes into KORVAT_PROBE_FD stays
  // open in the executed program. Exit code 127 marks a failed exec.
  if (child == 0) {
    ::close(report[0]);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LD_PRELOAD", probe.c_str(), 1);
    ::setenv("KORVAT_PROBE_FD", std::to_string(report[1]).c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(report[1]);
  std::int64_t shown[3] = {0, 0, 0}; // the clock when shown, the peak memory in kB, the CPU
  ssize_t got = 0;
  // The read is retried only on EINTR. Because the parent closed its write end, a child that exits
  // without reporting gives end of file here.
  do {
    got = ::read(report[0], shown, sizeof shown);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  // Anything short of a full three-value report counts as no window. The child is then killed and
  // reaped by waitpid.
  if (got != sizeof shown)
    ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  FirstWindow s;
  s.seconds = got == sizeof shown ? static_cast<double>(shown[0] - begin) / 1e9 : -1;
  s.peakMB = static_cast<double>(shown[1]) / 1024.0;
  s.cpuSeconds = static_cast<double>(shown[2]) / 1e9;
  return s;
}

} // namespace bench
