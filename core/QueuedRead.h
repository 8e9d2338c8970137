#pragma once
#include <cstddef>
#include <optional>
#include <string>

/// Reads the file `name` into `buffer` (room for `room` bytes) with one call into the system:
/// its open, read and close queued together (Linux's io_uring), where one call each costs more
/// than the reading of a small file. Gives the number of bytes read when they are the whole
/// file, or nothing when the caller must read it the usual way: the queue is not available on
/// this system or thread, the file did not open or read (the usual way says why), or it filled
/// the room (it may hold more). Never throws.
std::optional<std::size_t> ReadWholeFileQueued(const std::string& name, char* buffer, std::size_t room);
