/*
 * Wraps the platform's library calls and carries a plug-in through its life: Initialize makes the
 * settings object and runs the plug-in's own start-up, Terminate runs its shut-down, and both turn
 * a throw into false.
 */
#include "manager/kzelplugin.h"

#include "core/kdebug.h"
#include "object/kzelobject.h"
#include "platform/libraries.h"

namespace zelsdk_2012_0 {

void* KLibraryOpen(const char* path)
{
    if (!path || !*path)
        return nullptr;
    void* handle = platform::OpenLibrary(path);
    if (!handle)
        KTraceFnc("Library %s skipped: %s\n", path, platform::LibraryError().c_str());
    return handle;
}

void* KLibraryGetProc(void* handle, const char* name) { return platform::FindLibrarySymbol(handle, name); }

bool KLibraryClose(void* handle) { return platform::CloseLibrary(handle); }

KZelPlugin::KZelPlugin(const KZelPluginDefinition& definition, void* libraryHandle)
    : mContainerNode(this), mInitialized(false), mDefinition(definition), mLibraryHandle(libraryHandle),
      mPluginSettings(nullptr)
{
}

KZelPlugin::~KZelPlugin()
{
    // Terminate returns early for a plug-in that never started, so after a failed
    // SpecificInitialize the settings object is still held and goes here.
    if (mPluginSettings)
        mPluginSettings->Destroy();
    mContainerNode.Unlink();
}

bool KZelPlugin::Initialize(const KZelPluginData& data)
{
    if (mInitialized)
        return true;
    mData = data;
    if (mPluginSettings)
        mPluginSettings->Destroy();
    // Made before SpecificInitialize runs, so the plug-in already finds its settings object there.
    mPluginSettings = data.mSdkManager ? KZelObject::Create(data.mSdkManager, "PluginSettings") : nullptr;
    try {
        mInitialized = SpecificInitialize();
    } catch (...) {
        mInitialized = false;
    }
    return mInitialized;
}

bool KZelPlugin::Terminate()
{
    if (!mInitialized)
        return false;
    bool result = false;
    try {
        result = SpecificTerminate();
    } catch (...) {
        result = false;
    }
    mPluginSettings = nullptr;
    mInitialized = false;
    return result;
}

} // namespace zelsdk_2012_0
