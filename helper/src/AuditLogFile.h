#pragma once

#include "platform/io/UniqueFd.h"

#include <cstdint>
#include <string>

namespace helper {

// The audit log's two files, "<path>" and the older "<path>.1", opened once, as the helper starts, and
// written only through those descriptors: the confined helper may open no file for writing later. A line
// that would take the log past `maxBytes` first has its content copied over the older file's, and the log
// emptied, so that neither outgrows the bound. A log someone removed meanwhile cannot be made again: its
// lines go to the journal (standard error) instead. Not thread-safe: AuditLog writes under its lock.
class AuditLogFile
{
public:
    AuditLogFile(std::string path, std::uint64_t maxBytes);

    // Appends `line` (with its end) in one write; a failure is swallowed, the line lost.
    void append(const std::string& line);

private:
    // Copies the log over the older file and empties it; false, with the log as it was, when the copy failed.
    bool moveAside();

    std::string m_path;
    std::uint64_t m_maxBytes;
    platform::UniqueFd m_log;
    platform::UniqueFd m_older;
    bool m_toldRemoved = false;
};

} // namespace helper
