// korvat-drive as another program drives it through a pipe, one command at a time, shared by
// the benchmarks of whole tests.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

/// korvat-drive running on a folder, fed one command at a time.
class DriveProcess {
public:
  explicit DriveProcess(const std::filesystem::path& dir) : peak_(peakFile(dir)) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
      std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      // GNU time, a small process of its own, starts the program and reports its peak memory;
      // the resource use this process would see counts what the benchmark held before exec.
      if (::access(kTime, X_OK) == 0) {
        ::execl(kTime, kTime, "-f", "%M", "-o", peak_.c_str(), KORVAT_DRIVE, "--dir", dir.c_str(),
                static_cast<char*>(nullptr));
      }
      ::execl(KORVAT_DRIVE, KORVAT_DRIVE, "--dir", dir.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~DriveProcess() {
    if (to_)
      std::fclose(to_);
    if (from_)
      std::fclose(from_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  DriveProcess(const DriveProcess&) = delete;
  DriveProcess& operator=(const DriveProcess&) = delete;

  /// Sends `command` and waits until the program has carried it out (its reply to a `forms`
  /// sent behind it). False when the program reported an error or ended.
  bool run(const std::string& command) {
    std::fprintf(to_, "%s\nforms\n", command.c_str());
    std::fflush(to_);
    for (std::string line; readLine(line);) {
      if (line.find("\"event\":\"error\"") != std::string::npos) {
        error_ = line;
        return false;
      }
      if (line.rfind("{\"forms\"", 0) == 0)
        return true;
    }
    return false;
  }

  /// Sends the last command, after which the program ends; waits for its exit.
  bool finish(const std::string& command) {
    std::fprintf(to_, "%s\n", command.c_str());
    std::fclose(to_);
    to_ = nullptr;
    bool ended = false;
    for (std::string line; readLine(line);)
      ended = ended || line.find("\"event\":\"end\"") != std::string::npos;
    return reap() && ended;
  }

  /// Ends the program by closing its input, as a candidate who closes the window mid-way,
  /// with nothing committed; waits for its exit. False when it ended with a failure.
  bool quit() {
    std::fclose(to_);
    to_ = nullptr;
    for (std::string line; readLine(line);) {
    }
    return reap();
  }

  const std::string& error() const { return error_; }
  /// Processor time (user and system) the program used over its run, once it has ended.
  double cpuSeconds() const { return cpuSeconds_; }
  /// Peak resident memory of the program over its run, once it has ended.
  double peakMB() const { return peakMB_; }

private:
  bool reap() {
    int status = 0;
    rusage use{};
    ::wait4(pid_, &status, 0, &use);
    pid_ = -1;
    cpuSeconds_ = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                  static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    if (std::ifstream in(peak_); in >> peakMB_)
      peakMB_ /= 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  bool readLine(std::string& line) {
    line.clear();
    for (int c; (c = std::fgetc(from_)) != EOF;) {
      if (c == '\n')
        return true;
      line += static_cast<char>(c);
    }
    return !line.empty();
  }

  pid_t pid_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
  static std::string peakFile(const std::filesystem::path& dir) {
    return (dir / "peak.kb").string();
  }
  static constexpr const char* kTime = "/usr/bin/time";

  std::string peak_;
  std::string error_;
  double peakMB_ = 0;
  double cpuSeconds_ = 0;
};

} // namespace bench
