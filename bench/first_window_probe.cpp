// Loaded into a Qt program with LD_PRELOAD by the start-up benchmark: the first time the
// platform reports a window shown (its expose event), writes the monotonic clock in
// nanoseconds to the descriptor named by KORVAT_PROBE_FD and ends the program at once.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

[[noreturn]] void windowShown() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t ns = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  if (const char* fd = std::getenv("KORVAT_PROBE_FD")) {
    const ssize_t written = ::write(std::atoi(fd), &ns, sizeof ns);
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
