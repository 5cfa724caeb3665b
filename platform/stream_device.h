// The caller's line as today's boards hand it over: standard input/output ("-"), or a
// descriptor the board left open ("fd:<n>", a TCP socket or a terminal).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/serial_device.h"

namespace platform {

// "-" or "fd:<anything>": a name the stream device takes instead of a device path.
bool IsStreamLineName(std::string_view name);
// The descriptor a stream line name reads from: 0 for "-", n for "fd:<n>", -1 when malformed.
int StreamLineFd(std::string_view name);
// Empty when the named line can carry a caller; else why not, for the sysop
// ("descriptor 7 is not open").
std::string StreamLineProblem(std::string_view name);
// A socket behind the descriptor (what a telnet board hands over).
bool IsSocketDescriptor(int fd);
// nullptr when StreamLineProblem has something to say. Its drain waits by the clock.
std::unique_ptr<SerialDevice> OpenStreamDevice(std::string_view name, Clock& clock = TheSystemClock());

// "tcp:HOST:PORT" or "telnet:HOST:PORT": a port a board opened for the door to connect to
// (HOST a name, an IPv4 address or an IPv6 address in brackets).
bool IsConnectLineName(std::string_view name);
struct ConnectTarget {
  std::string host, port;
  bool telnet = false;  // "telnet:": the door speaks telnet on it; "tcp:" carries raw bytes
};
// False when the name is no connect line or is malformed.
bool ParseConnectLine(std::string_view name, ConnectTarget& target);
// Connects (within timeoutMs) and gives the line, which the door closes at its end; nullptr
// and problem set ("cannot connect to 127.0.0.1 port 4000: Connection refused") when it cannot.
std::unique_ptr<SerialDevice> ConnectStreamDevice(std::string_view name, std::string& problem,
                                                  int timeoutMs = 10000, Clock& clock = TheSystemClock());
// Writes text on the named line ("-", "fd:<n>", "tcp:HOST:PORT"), bounded in time, and gives it
// back (a connection made for it is closed); false when the line cannot be had or takes nothing.
bool SayOnLine(std::string_view name, std::string_view text, Clock& clock = TheSystemClock());
// The descriptor is the controlling terminal (/dev/tty): whoever started the door sits there.
bool IsControllingTerminal(int fd);
// The device number of the terminal behind fd. /dev/tty itself stats as its own node (5,0),
// never as the terminal it stands for; the kernel tells the real one (TIOCGDEV).
bool TerminalDevice(int fd, dev_t& device);

}  // namespace platform
