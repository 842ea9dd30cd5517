#include "core/PoolWork.h"

#include <QObject>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// A work that throws brings its own exception home, whichever way it is watched: a message the user may
// see is the work's own.

namespace {

// What the future of a work that threw rethrows once it has come home.
template<class T> std::string homeMessageOf(const QFuture<T>& future)
{
    QObject receiver;
    std::string said;
    bool home = false;
    whenFinished(future, &receiver, [&](QFuture<T> finished) {
        home = true;
        try {
            finished.waitForFinished();
        } catch (const std::exception& e) {
            said = e.what();
        }
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return home; }, 5000));
    return said;
}

TEST(PoolWorkTest, AWatchedWorkThatThrowsRethrowsItsOwnException)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    EXPECT_EQ(homeMessageOf(runOnPool(pool, []() -> int { throw std::runtime_error("the helper refused"); })),
        "the helper refused");
    EXPECT_EQ(homeMessageOf(runOnPool(pool, [] { throw std::logic_error("no such cache"); })), "no such cache");

    // Waited for on the spot, as a result is read.
    QFuture<int> future = runOnPool(pool, []() -> int { throw std::out_of_range("past the end"); });
    EXPECT_THROW(future.result(), std::out_of_range);
}

} // namespace
