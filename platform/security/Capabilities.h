#pragma once

#include <vector>

namespace platform {

// Narrows the calling thread to the capabilities `kept` (CAP_KILL and the like), as far as it holds them:
// the others leave its effective, permitted and inheritable sets and the ambient set, and its bounding
// set where it may change that (it holds CAP_SETPCAP). Sets no_new_privs first, so that no program it
// starts gets back what it gave up, root's programs included. Capabilities are each thread's own: call it
// before the process starts a thread. 0, or the errno of the step that failed.
int keepOnlyCapabilities(const std::vector<int>& kept);

} // namespace platform
