#pragma once

#include "core/HelperAccess.h"
#include "core/PersonaEngine.h"
#include "core/ProcessWatcher.h"
#include "engines/OllamaEngine.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class HelperService;
class XPCConnection;

// What the delegate is given from outside; tests replace the parts that reach the machine.
struct AppDelegateOptions
{
    // No tray and no window: the program only samples (the offscreen platform, no desktop).
    bool headless = false;
    // Where the tray's StatusNotifier watcher is looked for; unset: the session bus.
    std::optional<QDBusConnection> trayBus;
    // Opens the popover at launch in place of the dashboard and settings windows, as a click on the tray
    // icon would (measuring what the open popover costs, bench/idle-cost.sh).
    bool openPopover = false;
    // The root helper's client; unset: the program's own, to the installed helper.
    std::shared_ptr<XPCConnection> xpcConnection;
    // Installs and removes the helper for the first-run flow and the privacy pages; unset: through systemd,
    // resuming every suspended process before a removal. Its setups are ended as the program quits.
    std::shared_ptr<HelperService> helperService;
    std::string ollamaBaseURL = OllamaEngine::defaultBaseURL;
    PersonaEngineOptions personaOptions;
    // The processes the persona rules see.
    ProcessWatcher::Options processWatcher;
    // At launch: ask whether the helper acts for this copy, and say so once when it does not.
    bool checkHelper = true;
    // Watched on each persona cycle: when the installed program the running copy was started from is
    // replaced (an upgrade) or removed, the helper stops acting for it and the user is told so.
    std::string installedProgram = installedProgramPath();
    std::string runningProgram = "/proc/self/exe";
    // Sleep and wake through logind.
    bool watchSleep = true;
    // How long quitting may spend resuming the processes the personas suspended.
    std::chrono::milliseconds quitBudget {3000};
    // Ends the event loop; empty: QCoreApplication::exit.
    std::function<void(int)> exit;
    // Tells the user something once, in plain words; empty: the tray's message, else a desktop
    // notification, and always one console line.
    std::function<void(const QString&)> tellUser;
};
