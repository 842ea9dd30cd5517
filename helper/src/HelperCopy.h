#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace helper {

// The helper's siblings (its process inspector, its indexer switch) are copies of its own executable,
// started with an argument that names their part.

// Starts `program` with `arguments` (argv[1] on), each descriptor of `placed` put at the number paired
// with it, no other descriptor of the helper's but the standard ones, and no signal blocked. The pid, or
// -1 with errno set.
pid_t startHelperCopy(const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::pair<int, int>>& placed);

// A copy blocks SIGTERM and SIGINT, which reach every process of the helper's unit as it stops: it
// outlives the helper, which may still need it as it stops, and ends when the helper's ends close.
void blockStopSignals();

} // namespace helper
