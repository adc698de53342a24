// Loaded into a Qt program with LD_PRELOAD by the start-up benchmark: the first time the
// platform reports a window shown (its expose event), writes the monotonic clock in
// nanoseconds, the program's peak resident memory in kB (VmHWM: of this program alone,
// unlike the resource usage a parent sees, which counts what the process held before exec)
// and the processor time it used so far in nanoseconds to the descriptor named by
// KORVAT_PROBE_FD, three 64-bit numbers, and ends the program.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

/// The VmHWM line of /proc/self/status, in kB; 0 when it cannot be read.
std::int64_t peakKb() {
  char buf[4096];
  const int fd = ::open("/proc/self/status", O_RDONLY);
  if (fd < 0)
    return 0;
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0)
    return 0;
  buf[n] = '\0';
  const char* line = std::strstr(buf, "VmHWM:");
  return line ? std::atoll(line + 6) : 0;
}

[[noreturn]] void windowShown() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  timespec cpu{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  const std::int64_t report[3] = {static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec,
                                  peakKb(),
                                  static_cast<std::int64_t>(cpu.tv_sec) * 1000000000 + cpu.tv_nsec};
  if (const char* fd = std::getenv("KORVAT_PROBE_FD")) {
    const ssize_t written = ::write(std::atoi(fd), report, sizeof report);
    static_cast<void>(written);
  }
  ::_exit(0);
}

} // namespace

// QWindowSystemInterface::handleExposeEvent<Delivery>(QWindow*, const QRegion&), every
// delivery variant, by the names the platform plugins call them.
extern "C" {
bool _ZN22QWindowSystemInterface17handleExposeEventINS_15DefaultDeliveryEEEbP7QWindowRK7QRegion(
    void*, const void*) {
  windowShown();
}
bool _ZN22QWindowSystemInterface17handleExposeEventINS_19SynchronousDeliveryEEEbP7QWindowRK7QRegion(
    void*, const void*) {
  windowShown();
}
bool _ZN22QWindowSystemInterface17handleExposeEventINS_20AsynchronousDeliveryEEEbP7QWindowRK7QRegion(
    void*, const void*) {
  windowShown();
}
}
