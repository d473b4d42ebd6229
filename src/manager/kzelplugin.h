#ifndef ZEL_MANAGER_KZELPLUGIN_H
#define ZEL_MANAGER_KZELPLUGIN_H

#include "core/kintrusivelist.h"
#include "core/kstring.h"
#include "object/kzelevents.h"

namespace zelsdk_2012_0 {

class KZelLoadingStrategy;
class KZelObject;
class KZelPluginContainer;
class KZelScene;
class KZelSdkManager;

// Dynamic libraries. A library is loaded only by a path holding "/", and only when neither it
// nor its folder can be written by anyone but its owner, the user or root; a refusal or a
// failed load goes to the trace with its reason.

/// The library's handle; null for a null or empty path, or when it is refused or cannot be loaded.
void* KLibraryOpen(const char* path);
/// The address exported under the name; null for a null handle, a null or empty name, or a
/// name the library does not export.
void* KLibraryGetProc(void* handle, const char* name);
/// False for a null handle or when the library cannot be released.
bool KLibraryClose(void* handle);

/// What a plug-in calls itself.
struct KZelPluginDefinition
{
    KZelPluginDefinition() : mName("Unknown Name"), mVersion("Unknown Version") {}
    KZelPluginDefinition(const char* name, const char* version) : mName(name), mVersion(version) {}

    KString mName;
    KString mVersion;
};

/// What a plug-in is given when it starts.
struct KZelPluginData
{
    /// The emitter through which the plug-in events arrive: a loading strategy's own unless
    /// its caller gave one.
    kzelevents::KZelEmitter* mEmitter = nullptr;
    KZelSdkManager* mSdkManager = nullptr;
    /// Where the library's plug-ins register: the loading strategy itself unless its caller
    /// gave a container.
    KZelPluginContainer* mPluginContainer = nullptr;
};

/// The base of the plug-ins a plug-in library registers. A loading strategy initialises it,
/// hands it the plug-in events and terminates and destroys it at unload; the readers and
/// writers call its read and write hooks around every scene.
class KZelPlugin : public kzelevents::KZelListener
{
    // The virtual operations are declared in the order of their slots, whatever their access.
public:
    const KZelPluginDefinition& GetDefinition() const { return mDefinition; }
    void* GetLibraryHandle() { return mLibraryHandle; }
    /// The "PluginSettings" object made at initialisation; null before it and after termination
    /// (the object itself stays with the manager).
    KZelObject* GetPluginSettings() { return mPluginSettings; }
    const KZelObject* GetPluginSettings() const { return mPluginSettings; }

    /// The container's link to this plug-in.
    KIntrusiveListNode<KZelPlugin>& GetListNode(int) { return mContainerNode; }

protected:
    /// Copies the definition and keeps the handle of the library the plug-in came from.
    KZelPlugin(const KZelPluginDefinition& definition, void* libraryHandle);

    /// The plug-in's own start-up and shut-down; false reports a failure.
    virtual bool SpecificInitialize() = 0;
    virtual bool SpecificTerminate() = 0;

public:
    // Hooks of every write and read, in the manager's plug-in order: Begin once per scene
    // before its objects, End once after. WriteParameters fills an object with the plug-in's
    // settings to be stored in the file; ReadParameters receives them as read.
    virtual void WriteBegin(KZelScene& scene) {}
    virtual void WriteParameters(KZelObject& parameters) {}
    virtual void WriteEnd(KZelScene& scene) {}
    virtual void ReadBegin(KZelScene& scene) {}
    virtual void ReadParameters(KZelObject& parameters) {}
    virtual void ReadEnd(KZelScene& scene) {}

protected:
    /// Destroys a settings object still held and leaves the container.
    ~KZelPlugin() override;

public:
    /// Disposes of the plug-in; each plug-in class frees its own objects.
    virtual void Destroy() = 0;

    KZelPlugin(const KZelPlugin&) = delete;
    KZelPlugin& operator=(const KZelPlugin&) = delete;

protected:
    KZelPluginData& GetData() { return mData; }
    const KZelPluginData& GetData() const { return mData; }

private:
    friend class KZelLoadingStrategy;

    /// Nothing changes when already initialised. Otherwise takes the data, makes a new
    /// "PluginSettings" object and answers SpecificInitialize, which a throw makes false.
    bool Initialize(const KZelPluginData& data);
    /// False when not initialised; otherwise answers SpecificTerminate (false when it throws)
    /// and forgets the settings object.
    bool Terminate();

    KIntrusiveListNode<KZelPlugin> mContainerNode;
    bool mInitialized;
    KZelPluginData mData;
    KZelPluginDefinition mDefinition;
    void* mLibraryHandle;
    KZelObject* mPluginSettings;
};

} // namespace zelsdk_2012_0

#endif
