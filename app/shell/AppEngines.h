#pragma once

// The moc of Qt 6.4 cannot parse the C++20 library headers that the JSON codec pulls in.
#ifndef Q_MOC_RUN
#include "AppDelegateOptions.h"
#endif

#include <QThreadPool>

#include <memory>

class BuildTimeTracker;
class CorrectiveActionEngine;
class DashboardViewModel;
class DeveloperCacheEngine;
class HelperService;
class MemoryEngine;
class ModelInventoryEngine;
class OllamaEngine;
class PersonaEngine;
class PersonaViewModel;
class ProcessWatcher;
class ThermalEngine;
class XPCConnection;

// The program's engines and view models, built once; everything else shares these very instances. With
// them the helper's setup service and the pool that runs the windows' work on the engines, which goes
// first and waits for that work before they go.
class AppEngines
{
public:
    // Fills in what the options leave to the program (the personas' notifier).
    explicit AppEngines(AppDelegateOptions& options);
    ~AppEngines();
    AppEngines(const AppEngines&) = delete;
    AppEngines& operator=(const AppEngines&) = delete;

    MemoryEngine& memoryEngine() const { return *m_memoryEngine; }
    OllamaEngine& ollamaEngine() const { return *m_ollamaEngine; }
    ThermalEngine& thermalEngine() const { return *m_thermalEngine; }
    ModelInventoryEngine& inventoryEngine() const { return *m_inventoryEngine; }
    BuildTimeTracker& buildTracker() const { return *m_buildTracker; }
    XPCConnection& xpcConnection() const { return *m_xpcConnection; }
    ProcessWatcher& processWatcher() const { return *m_processWatcher; }
    PersonaEngine& personaEngine() const { return *m_personaEngine; }
    CorrectiveActionEngine& actionEngine() const { return *m_actionEngine; }
    DashboardViewModel& dashboardVM() const { return *m_dashboardVM; }
    PersonaViewModel& personaVM() const { return *m_personaVM; }

    // Shared with the views, whose work holds them while it runs.
    const std::shared_ptr<ModelInventoryEngine>& sharedInventoryEngine() const { return m_inventoryEngine; }
    const std::shared_ptr<DeveloperCacheEngine>& developerCacheEngine() const { return m_developerCacheEngine; }
    const std::shared_ptr<HelperService>& helperService() const { return m_helperService; }
    QThreadPool& pool() { return m_pool; }

private:
    std::shared_ptr<MemoryEngine> m_memoryEngine;
    std::shared_ptr<OllamaEngine> m_ollamaEngine;
    std::shared_ptr<ThermalEngine> m_thermalEngine;
    std::shared_ptr<ModelInventoryEngine> m_inventoryEngine;
    std::unique_ptr<BuildTimeTracker> m_buildTracker;
    std::shared_ptr<XPCConnection> m_xpcConnection;
    std::unique_ptr<ProcessWatcher> m_processWatcher;
    std::unique_ptr<PersonaEngine> m_personaEngine;
    std::shared_ptr<DeveloperCacheEngine> m_developerCacheEngine;
    std::unique_ptr<CorrectiveActionEngine> m_actionEngine;
    std::unique_ptr<DashboardViewModel> m_dashboardVM;
    std::unique_ptr<PersonaViewModel> m_personaVM;
    std::shared_ptr<HelperService> m_helperService;
    // The windows' work on the engines above (recommended actions, the helper's setup, the privacy pages):
    // declared after them, so that it goes first and waits for that work before they go.
    QThreadPool m_pool;
};
