#pragma once

#include <cstddef>
#include <sys/types.h>

namespace platform {

// Writes all `size` bytes, going on after a short write or EINTR; at `offset` (pwrite) unless it is -1.
// 0, or the errno of the write that failed (EIO when one wrote nothing).
int writeWhole(int fd, const void* data, std::size_t size, off_t offset = -1);

// Reads exactly `size` bytes, going on after a short read or EINTR. 0, the errno of the read that failed,
// or EPIPE when the stream ended first.
int readWhole(int fd, void* data, std::size_t size);

} // namespace platform
