/*
 * Registers the plug-in's objects with the host's object registry and supplies the factories that
 * make them. The attach entry and operation 0 of the second entry lead to the same routine, which
 * sets up the load-time statics and then runs the four registration groups. Registering hands over
 * only a factory; the object comes into being when that factory is called. The file plug-in is one
 * shared object, while the other factories ask for a new one on each call.
 */
#include "plugin/zelamentry.h"
#include "plugin/kamrdeformerpointcache.h"
#include "plugin/kbatchtool.h"
#include "plugin/kpointcachefileimplementation.h"
#include "plugin/kpointcachemanagerzelimp.h"

#include "plugin/host/kdeformer.h"
#include "plugin/host/klib.h"
#include "plugin/host/kobjectregistry.h"
#include "plugin/zelam.h"
#include "plugin/zelamstatics.h"

namespace {

void RegisterAll()
{
    // The statics come first, so that they are in place before the registry holds any of the
    // factories.
    ZelAM_SetUpLoadTimeStatics();
    ZelAM_RegisterFilePlugin();
    ZelAM_RegisterBatchTool();
    ZelAM_RegisterPointCacheObjects();
    ZelAM_RegisterDeformerPointCacheBrowsing();
}

} // namespace

int DllMain(void*, unsigned reason, void*)
{
    if (reason == kLibraryProcessAttach)
        RegisterAll();
    return 1;
}

void EntryPointzelam(int operation)
{
    if (operation == 0)
        RegisterAll();
}

bool LIBRARY_INIT() { return true; }

bool ZelAM_RegisterFilePlugin()
{
    return Object_Register("FilePlugins", "ZelAM", "ZelSdk Animora plugin", ZelAM_CreateFilePlugin, true, nullptr,
                           nullptr);
}

bool ZelAM_RegisterBatchTool()
{
    return Object_Register("UI/Tools", "Batch", "Batch tool", ZelAM_CreateBatchTool, true, nullptr, nullptr);
}

bool ZelAM_RegisterPointCacheObjects()
{
    Object_Register("ZelStorable/Deformer", "VertexCacheDeformer", "Vertex Cache Deformer",
                    ZelAM_CreateVertexCacheDeformer, true, nullptr, nullptr);
    Object_Register("ZelStorable/Cache", "Default", "Vertex Cache File", ZelAM_CreateVertexCacheFile, true, nullptr,
                    nullptr);
    return Object_Register("ZelBridge", "PointCacheManager", "PointCacheManager", ZelAM_CreatePointCacheManager, true,
                           nullptr, nullptr);
}

bool ZelAM_RegisterDeformerPointCacheBrowsing()
{
    Object_Register("Browsing/Apply", "DeformerPointCache", "Deformer Point Cache Rule",
                    ZelAM_CreateDeformerPointCacheRule, true, nullptr, nullptr);
    return Object_Register("Browsing/Filters", "DeformerPointCache", "Deformer Point Cache Filter",
                           ZelAM_CreateDeformerPointCacheFilter, true, nullptr, nullptr);
}

IObject* ZelAM_CreateFilePlugin(IObject*, char*, void*)
{
    // Built on the first call and kept until the process ends, so the pointer stays the same and
    // must not be deleted.
    static ZelAM plugin;
    return &plugin;
}

IObject* ZelAM_CreateBatchTool(IObject*, char*, void*) { return (new ToolBatch)->IQuery(0, 0); }

IObject* ZelAM_CreateVertexCacheDeformer(IObject*, char* name, void*)
{
    KDeformerPointCache* deformer = KDeformerPointCache::Create();
    if (!deformer)
        return nullptr;
    deformer->SetObjectFullName(name);
    return deformer->IQuery(0, 0);
}

IObject* ZelAM_CreateVertexCacheFile(IObject*, char* name, void*)
{
    auto* file = new KPointCacheFileImplementation();
    // A null name is replaced by an empty one, so SetObjectFullName gets a real string either way.
    file->SetObjectFullName(name ? name : "");
    return file->IQuery(0, 0);
}

IObject* ZelAM_CreatePointCacheManager(IObject*, char*, void*)
{
    auto* manager = new KPointCacheManagerZelImp(nullptr);
    // Records that the manager came from new, before the host receives a pointer to it.
    manager->SetObjectFlags(kObjectAllocatedByNew, true);
    return manager->IQuery(0, 0);
}

IObject* ZelAM_CreateDeformerPointCacheRule(IObject*, char*, void*)
{
    return (new KAMRDeformerPointCache(""))->IQuery(0, 0);
}

IObject* ZelAM_CreateDeformerPointCacheFilter(IObject*, char*, void*)
{
    return (new KtObjectFilterDeformer("Deformer"))->IQuery(0, 0);
}
