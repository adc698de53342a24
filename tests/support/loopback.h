// Test support on the loopback network (POSIX only): a free port and a connection to one.
#pragma once

namespace support {

/// A loopback port nothing listens on (the system's choice, given back at once); 0 when none.
int freeLoopbackPort();

/// A TCP connection to 127.0.0.1:`port` without Nagle's delay; -1 when refused.
int connectLoopback(int port);

} // namespace support
