/*
 * Builds every engine and view model once, in the order they depend on each other: the standalone
 * engines first, then the helper connection and process watcher, then the persona engine that
 * borrows them by reference, and last the action engine and view models that borrow the persona
 * engine. Whatever the options supply (connection, persona notifier, helper service) is used as
 * given, and anything missing gets a default made here. The default notifier is written back into
 * the caller's options before the persona engine reads them.
 */
#include "AppEngines.h"

#include "core/CorrectiveActionEngine.h"
#include "core/NotificationGate.h"
#include "core/PersonaViewModel.h"
#include "core/UserDefaults.h"
#include "core/XPCConnection.h"
#include "engines/DashboardViewModel.h"
#include "engines/MemoryEngine.h"
#include "engines/ThermalEngine.h"
#include "platform/desktop/DesktopNotifier.h"
#include "records/BuildTimeTracker.h"
#include "records/HelperService.h"
#include "records/PrivacyMetricsEngine.h"
#include "storage/DeveloperCacheEngine.h"
#include "storage/ModelInventoryEngine.h"

AppEngines::AppEngines(AppDelegateOptions& options)
{
    m_memoryEngine = std::make_shared<MemoryEngine>();
    m_ollamaEngine = std::make_shared<OllamaEngine>(options.ollamaBaseURL);
    m_thermalEngine = std::make_shared<ThermalEngine>();
    m_inventoryEngine = std::make_shared<ModelInventoryEngine>();
    m_buildTracker = std::make_unique<BuildTimeTracker>();

    // A connection from the options is shared with the caller, so tests can reach the same
    // instance the engines use.
    m_xpcConnection = options.xpcConnection ? options.xpcConnection : std::make_shared<XPCConnection>();
    m_processWatcher = std::make_unique<ProcessWatcher>(options.processWatcher);
    // Persona notifications honour the General page's notifications choice.
    if (!options.personaOptions.notifier)
        options.personaOptions.notifier = std::make_shared<NotificationGate>(
            std::make_shared<platform::DesktopNotifier>(), UserDefaults::standard());
    // The references passed here point at members declared earlier in the class, so those members
    // are destroyed after the persona engine.
    m_personaEngine = std::make_unique<PersonaEngine>(*m_xpcConnection, *m_processWatcher, *m_ollamaEngine,
        *m_memoryEngine, std::nullopt, SavedYouMetrics::fresh(), options.personaOptions);
    m_developerCacheEngine = std::make_shared<DeveloperCacheEngine>();
    m_actionEngine = std::make_unique<CorrectiveActionEngine>(
        *m_xpcConnection, *m_ollamaEngine, m_inventoryEngine.get(), m_developerCacheEngine.get(), *m_personaEngine);
    m_dashboardVM = std::make_unique<DashboardViewModel>(m_memoryEngine, m_ollamaEngine, m_thermalEngine);
    m_personaVM = std::make_unique<PersonaViewModel>(*m_personaEngine);
    // Its removal runs on the engine pool, which goes before the persona engine does.
    m_helperService = options.helperService;
    if (!m_helperService) {
        // The default service's removal hook captures only a raw pointer to the persona engine,
        // which resumes every suspended process before the helper is removed.
        PersonaEngine* personas = m_personaEngine.get();
        m_helperService = std::make_shared<SystemdHelperService>(
            PrivacyMetricsEngine::shared(), [personas] { personas->resumeAllFrozenProcesses(); });
    }
}

// The destructor is defined here, where the forward-declared types are complete. Members are
// destroyed in reverse order of declaration: the pool first, then the helper service and view
// models, and last the engines the others borrow.
AppEngines::~AppEngines() = default;
