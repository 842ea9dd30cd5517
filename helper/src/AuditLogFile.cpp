/*
 * Opens the log and its older file once, creating missing parent folders, and afterwards touches
 * them only through those two descriptors. Each append first checks that the log still has a link;
 * if not, the line goes to standard error. If the line would push the log past the bound, the
 * log's content is copied over the older file and the log is emptied before the write.
 */
#include "helper/src/AuditLogFile.h"

#include "platform/io/WholeIo.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace helper {

namespace {

void makeParentFolders(const std::string& path)
{
    // The search starts at index 1, so a leading slash never asks for mkdir(""). For "/a/b/log" it
    // makes "/a" and "/a/b", ignoring failures such as folders that already exist.
    for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
}

int openForWriting(const std::string& path, int flags)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, 0640);
}

} // namespace

AuditLogFile::AuditLogFile(std::string path, std::uint64_t maxBytes)
    : m_path(std::move(path))
    , m_maxBytes(maxBytes)
{
    makeParentFolders(m_path);
    m_log.reset(openForWriting(m_path, O_APPEND));
    m_older.reset(openForWriting(m_path + ".1", 0));
}

bool AuditLogFile::moveAside()
{
    // The older file is emptied first so no tail of a longer earlier copy survives.
    if (!m_older.valid() || ::ftruncate(m_older.get(), 0) != 0)
        return false;
    std::vector<char> buffer(64 * 1024);
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(m_log.get(), buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (platform::writeWhole(m_older.get(), buffer.data(), std::size_t(n), offset) != 0)
            return false;
        offset += n;
    }
    // A copy cut short by a crash leaves the log whole; the next move copies it again.
    return ::fdatasync(m_older.get()) == 0 && ::ftruncate(m_log.get(), 0) == 0;
}

void AuditLogFile::append(const std::string& line)
{
    if (!m_log.valid())
        return;
    struct stat st
    {
    };
    if (::fstat(m_log.get(), &st) != 0)
        return;
    // A link count of zero means the log was unlinked, and this descriptor cannot make it again.
    if (st.st_nlink == 0) {
        if (!m_toldRemoved)
            std::fprintf(stderr,
                "QuorvaneHelper's audit log %s was removed; its records go to the journal until the "
                "helper starts again\n",
                m_path.c_str());
        m_toldRemoved = true;
        std::fprintf(stderr, "QuorvaneHelper audit: %s", line.c_str());
        return;
    }
    // The check for an empty log lets a line over the bound still be written. With a bound of 100
    // and a size of 90, a 20-byte line moves the log aside first.
    if (st.st_size > 0 && std::uint64_t(st.st_size) + line.size() > m_maxBytes && !moveAside())
        return;
    platform::writeWhole(m_log.get(), line.data(), line.size());
}

} // namespace helper
