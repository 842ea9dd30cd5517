#pragma once

#include "HelperTestSupport.h"

#include "support/ChildProcess.h"

#include <memory>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace helpertest {

// A runtime folder that can be filled, as a full /run is: a 256 KB tmpfs (room for the list's files and
// a little more) in a mount namespace that a child holds. Needs root; unavailable() says when it is
// missing.
class FillableRuntimeFolder
{
public:
    explicit FillableRuntimeFolder(const std::string& path)
        : m_path(path)
    {
        ::mkdir(path.c_str(), 0755);
        m_holder = std::make_unique<ForkedChild>([path] {
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                && ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0;
        });
        if (!m_holder->ready())
            m_holder.reset();
    }

    bool unavailable() const { return m_holder == nullptr; }
    // What the helper is started through, so that it sees the tmpfs.
    std::vector<std::string> launcher() const
    {
        return {"nsenter", "--mount=/proc/" + std::to_string(m_holder->pid()) + "/ns/mnt", "--"};
    }
    // A file in the folder, or the folder itself, as this test program reaches it.
    std::string file(const std::string& name = {}) const
    {
        return "/proc/" + std::to_string(m_holder->pid()) + "/root" + m_path + (name.empty() ? "" : "/" + name);
    }

    void fill() const
    {
        const platform::UniqueFd filler(::open(file("filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(filler.valid());
        const std::string block(4096, 'x');
        while (::write(filler.get(), block.data(), block.size()) > 0) { }
        EXPECT_EQ(errno, ENOSPC);
    }
    void empty() const { EXPECT_EQ(::unlink(file("filler").c_str()), 0); }

private:
    std::string m_path;
    std::unique_ptr<ForkedChild> m_holder;
};

} // namespace helpertest
