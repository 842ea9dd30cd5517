#include "core/PoolWork.h"

#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

// Work that ends while the application goes: each test makes its own application and ends it.

namespace {

using namespace std::chrono_literals;

// Says on which thread it was let go.
struct Witness
{
    explicit Witness(std::thread::id& letGoOn)
        : m_letGoOn(letGoOn)
    {
    }
    ~Witness() { m_letGoOn = std::this_thread::get_id(); }
    std::thread::id& m_letGoOn;
};

TEST(ApplicationEndTest, APostOfAWorkEndingWhileTheApplicationGoesIsLetGoOnTheGuiThread)
{
    int argc = 1;
    char name[] = "ApplicationEndTest";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<QCoreApplication>(argc, argv);
    QObject receiver;
    std::thread::id letGoOn;
    // The work ends once the application's destructor waits for the global pool, the post it makes then
    // holding the witness.
    runOnPool(
        QThreadPool::globalInstance(), &receiver,
        [] {
            while (QCoreApplication::instance())
                std::this_thread::sleep_for(1ms);
        },
        [witness = std::make_shared<Witness>(letGoOn)] {});
    application.reset();
    EXPECT_EQ(letGoOn, std::this_thread::get_id());
}

} // namespace
