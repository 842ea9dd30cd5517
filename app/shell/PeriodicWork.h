#pragma once

#include "core/PendingWork.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

class AppEngines;

namespace platform {
class LogindSleepMonitor;
}

// The program's periodic work: dashboard polling, thermal monitoring and, from the launch's start-up check
// on, the 3-second persona cycle. It stops for sleep, with every suspended process resumed before the
// machine may sleep, and for good when the program quits. Lives on the GUI thread; everything that may
// block runs on a worker.
class PeriodicWork : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // At launch: ask whether the helper acts for this copy, and say so once when it does not.
        bool checkHelper = true;
        // Watched on each persona cycle (AppDelegateOptions says how).
        std::string installedProgram;
        std::string runningProgram;
        // Sleep and wake through logind.
        bool watchSleep = true;
        // How long quitting may spend resuming the processes the personas suspended.
        std::chrono::milliseconds quitBudget {3000};
    };

    static constexpr std::chrono::milliseconds kPersonaCycleInterval {3000};

    // `tellUser` says something to the user once, in plain words.
    PeriodicWork(
        AppEngines& engines, Options options, std::function<void(const QString&)> tellUser, QObject* parent = nullptr);
    ~PeriodicWork() override;

    // Dashboard polling, thermal monitoring and the watch on sleep and wake.
    void startSampling();
    // Resumes what a killed earlier run left stopped and asks whether the helper acts for this copy, on a
    // worker; then the persona cycle starts.
    void startUpCheck();
    // One run of the persona cycle on a worker: the due retries of failed resumes, the rules when
    // autonomous mode is on and the helper acts for this copy, then the persona view model takes the
    // engine's state. While the previous run is still going, and while the helper does not act for this
    // copy and nothing is held, this tick is skipped (the returned future is already finished).
    QFuture<void> runPersonaCycle();
    // On the way to sleep the persona cycle stops and everything suspended is resumed; after wake the
    // cycle starts again (the rules decide afresh).
    void handleWillSleep();
    void handleDidWake();
    // Stops everything for good, resumes every process the personas suspended (bounded by the quit
    // budget) on a worker, then calls `done`.
    void quit(std::function<void()> done);
    // Stops everything and waits for the workers under way, before the engines they use may go.
    void stop();

    bool isQuitting() const { return m_quitting; }
    bool isPersonaCycleScheduled() const { return m_personaTimer.isActive(); }

signals:
    // The launch's look at the helper and the recovery of processes left stopped are done.
    void startUpChecked();
    // Before sleep: everything suspended has been resumed and the sleep may go on.
    void readyForSleep();

private:
    bool personasEnabled() const;
    // Whether a persona cycle has anything to do: rules that may run, or processes held or to resume.
    bool hasCycleWork() const;
    // Runs `work` on a worker, kept so that stop() can wait for it, then `done` on this thread.
    // `workPart`, when given, receives the future of the worker's part alone.
    QFuture<void> onWorker(
        std::function<void()> work, std::function<void()> done = {}, QFuture<void>* workPart = nullptr);

    AppEngines& m_engines;
    Options m_options;
    std::function<void(const QString&)> m_tellUser;
    platform::LogindSleepMonitor* m_sleepMonitor = nullptr;
    QTimer m_personaTimer;
    bool m_cycleRunning = false;
    QFuture<void> m_cycleWork; // the worker's part of the last persona cycle
    bool m_startUpChecked = false;
    bool m_asleep = false; // between the way to sleep and the wake: no persona cycle runs
    bool m_quitting = false;
    bool m_toldAboutHelper = false;
    PendingWork m_workers {this};
};
