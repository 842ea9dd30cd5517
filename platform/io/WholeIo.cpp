/*
 * Moves an exact number of bytes through a descriptor, looping because read and write may move
 * fewer. EINTR retries, and both functions return 0 or an errno value.
 */
#include "platform/io/WholeIo.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

int writeWhole(int fd, const void* data, std::size_t size, off_t offset)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // A negative offset uses and advances the file position; otherwise pwrite writes at the
        // offset and leaves the position unchanged.
        const ssize_t n = offset < 0 ? ::write(fd, bytes, size) : ::pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // A write of zero bytes is returned as EIO, so the loop cannot spin without progress.
        if (n == 0)
            return EIO;
        bytes += n;
        size -= std::size_t(n);
        // If a 10-byte pwrite at offset 100 writes only 4, the next try writes 6 bytes at 104.
        if (offset >= 0)
            offset += n;
    }
    return 0;
}

int readWhole(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // An end of file before `size` bytes have arrived is returned as EPIPE.
        if (n == 0)
            return EPIPE;
        bytes += n;
        size -= std::size_t(n);
    }
    return 0;
}

} // namespace platform
