#ifndef ZEL_PLUGIN_ZELAMENTRY_H
#define ZEL_PLUGIN_ZELAMENTRY_H
// Internal: not part of the interface.

class IObject;

// The library's entries as the host's plug-in loader sees them, and the seven objects it
// registers with the host's object registry.

extern "C" {
/// The attach entry the host's loader calls after loading the library (its DLL entry): for the
/// reason process attach (1) it sets up the load-time statics and registers the seven
/// objects; for any other reason it does nothing. Always true: the library never refuses to
/// load.
int DllMain(void* library, unsigned reason, void* reserved);
/// For the operation 0, the seven registrations again; any other operation does nothing.
void EntryPointzelam(int operation);
/// True, and nothing else.
bool LIBRARY_INIT();
}

// The four registration groups, each answering the result of its last registration.
/// "FilePlugins" / "ZelAM".
bool ZelAM_RegisterFilePlugin();
/// "UI/Tools" / "Batch".
bool ZelAM_RegisterBatchTool();
/// "ZelStorable/Deformer" / "VertexCacheDeformer", "ZelStorable/Cache" / "Default",
/// "ZelBridge" / "PointCacheManager".
bool ZelAM_RegisterPointCacheObjects();
/// "Browsing/Apply" / "DeformerPointCache", "Browsing/Filters" / "DeformerPointCache".
bool ZelAM_RegisterDeformerPointCacheBrowsing();

// The factories, with the host's factory signature (owner, name, pointer).
/// The one file plug-in of the process, made on the first call; the arguments are not used.
IObject* ZelAM_CreateFilePlugin(IObject* owner, char* name, void* data);
/// The character batch tool; null until the tool exists.
IObject* ZelAM_CreateBatchTool(IObject* owner, char* name, void* data);
/// A new host point-cache deformer with the name as its full name.
IObject* ZelAM_CreateVertexCacheDeformer(IObject* owner, char* name, void* data);
/// The point-cache file, point-cache manager, apply rule and browsing filter; null until their
/// objects exist.
IObject* ZelAM_CreateVertexCacheFile(IObject* owner, char* name, void* data);
IObject* ZelAM_CreatePointCacheManager(IObject* owner, char* name, void* data);
IObject* ZelAM_CreateDeformerPointCacheRule(IObject* owner, char* name, void* data);
IObject* ZelAM_CreateDeformerPointCacheFilter(IObject* owner, char* name, void* data);

#endif
