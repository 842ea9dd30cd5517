#pragma once

#include "helper/src/InspectorMessages.h"
#include "platform/proc/ProcessInspection.h"

#include <cstddef>
#include <string>
#include <vector>

namespace helper {

// The process inspector's side (see ProcessInspector): a copy of the helper that keeps CAP_SYS_PTRACE and
// answers the serving process's questions about other processes, each channel on a thread of its own.
// It reads what it answers from /proc alone, and parses nothing but questions of one fixed size.
class InspectorService
{
public:
    static constexpr const char* kArgument = "--process-inspector";

    // The answer to the message `bytes` of `size` bytes, read through `inspection`: EINVAL for anything
    // but a whole question of a kind it knows.
    static inspector::Answer answer(const platform::ProcessInspection& inspection, const void* bytes, std::size_t size);

    // Confines itself, then serves `channels` until the helper closes them. The process's exit status.
    static int serve(const std::vector<int>& channels, const std::string& procRoot);
};

} // namespace helper
