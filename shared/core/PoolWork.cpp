#include "PoolWork.h"

#include <mutex>
#include <vector>

namespace poolwork {
namespace {

// The posts kept for the GUI thread while an application goes. Never freed: a worker of a pool that
// outlives the application may still come here as the program ends.
struct KeptPosts
{
    std::mutex mutex;
    bool applicationLives = false;
    std::vector<std::shared_ptr<void>> posts;
};

KeptPosts& keptPosts()
{
    static auto* kept = new KeptPosts;
    return *kept;
}

// Runs on the GUI thread as each application is made. Its object goes after its destructor has waited
// for the global pool, so every post of that pool's work is kept by then.
void watchTheApplication()
{
    {
        std::lock_guard lock(keptPosts().mutex);
        keptPosts().applicationLives = true;
    }
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
        std::vector<std::shared_ptr<void>> posts;
        {
            std::lock_guard lock(keptPosts().mutex);
            keptPosts().applicationLives = false;
            posts.swap(keptPosts().posts);
        }
        // Let go outside the lock: what a post holds may post again as it goes.
        posts.clear();
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchTheApplication)

void keepUntilTheApplicationGoes(std::shared_ptr<void> post)
{
    // A post not kept is let go as this returns, once the lock is free.
    std::lock_guard lock(keptPosts().mutex);
    if (keptPosts().applicationLives)
        keptPosts().posts.push_back(std::move(post));
}

} // namespace poolwork
