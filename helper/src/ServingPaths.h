#pragma once

#include "platform/security/Landlock.h"

#include <string>

namespace helper {

// What the serving helper reads and runs once it has confined itself, as Landlock rules: /proc (the
// stat, status and cgroup files of its callers and of what it signals), the session records it asks
// sd-login for, /dev/null, and its power sampler, the loader and interpreter that run it, the libraries
// they load and the RAPL counters it reads. Nothing else: not /etc, not another process's files, devices
// or terminals. The files it writes are open before.
platform::Landlock servingPaths(const std::string& procRoot, const std::string& powerTool);

} // namespace helper
