#ifndef ZEL_MANAGER_KZELLOADINGSTRATEGY_H
#define ZEL_MANAGER_KZELLOADINGSTRATEGY_H

#include "core/kintrusivelist.h"
#include "core/kstring.h"
#include "manager/kzelplugin.h"
#include "scene/kzelplugincontainer.h"

namespace zelsdk_2012_0 {

/// The entry a plug-in library exports as "ZELPluginRegistration": it registers the library's
/// plug-ins, each made with the library's handle, in the container.
typedef void (*KZelPluginRegistrationFunc)(KZelPluginContainer& container, void* libraryHandle);

/// A plug-in container that finds and opens its own plug-in libraries, initialises the
/// plug-ins they register, and at unload terminates and destroys them and closes the libraries.
class KZelLoadingStrategy : public KZelPluginContainer
{
public:
    enum kPluginsLoadedState
    {
        eAllLoaded = 0,  ///< every plug-in found was initialised
        eNoneFound = 1,  ///< no plug-in found; also the state while loading and after unloading
        eAllFailed = 2,  ///< every plug-in found failed to initialise
        eSomeFailed = 3  ///< some failed, others were initialised
    };

    KZelLoadingStrategy() = default;
    ~KZelLoadingStrategy() override = default;

    /// Opens the libraries with the data (a null emitter or container stands for this strategy),
    /// initialises every plug-in registered here, and destroys those that fail.
    kPluginsLoadedState Load(const KZelPluginData& data);
    /// Terminates and destroys every plug-in, then closes the libraries. Does nothing when
    /// every plug-in failed: their libraries stay loaded.
    void Unload();
    /// Whether the last Load reached what the strategy names: its folder opened, or its file
    /// loaded as a plug-in library (one a strategy of the manager holds already counts).
    bool IsSourceLoaded() const { return mSourceLoaded; }

protected:
    /// Opens the libraries and calls their registration entries; true when one was called.
    virtual bool SpecificLoad(KZelPluginData& data) = 0;
    /// Closes what SpecificLoad opened.
    virtual void SpecificUnload() = 0;

public:
    /// Whether the strategy holds the library (a handle of KLibraryOpen); a strategy that
    /// keeps its libraries its own way holds none the manager can ask about.
    virtual bool HoldsLibrary(const void* library) const { return false; }

protected:
    /// Calls the library's registration entry with the container. A library without the entry,
    /// or whose entry throws (the plug-ins it registered before are destroyed), is closed and
    /// false answered.
    static bool RegisterLibrary(void* library, KZelPluginContainer& container, const char* path);
    /// True, with the handle closed again, when this strategy or another of the data's
    /// manager holds the library already: its registration entry ran once and must not again.
    bool ReleaseIfHeld(void* library, const KZelPluginData& data, const char* path) const;
    void SetSourceLoaded() { mSourceLoaded = true; }

private:
    kPluginsLoadedState mPluginsLoadedState = eNoneFound;
    bool mSourceLoaded = false;
    KZelPluginData mData;
};

/// Loads every library of one folder whose extension is exactly the one asked for.
class KZelScopedLoadingDirectory : public KZelLoadingStrategy
{
public:
    /// The extension without its dot.
    KZelScopedLoadingDirectory(const char* folder, const char* extension);
    ~KZelScopedLoadingDirectory() override;

    bool HoldsLibrary(const void* library) const override;

protected:
    bool SpecificLoad(KZelPluginData& data) override;
    void SpecificUnload() override;

private:
    struct LibraryEntry
    {
        explicit LibraryEntry(void* handle) : mNode(this), mHandle(handle) {}
        KIntrusiveListNode<LibraryEntry>& GetListNode(int) { return mNode; }

        KIntrusiveListNode<LibraryEntry> mNode;
        void* mHandle;
    };
    /// Frees every entry, closing its library when close is set.
    void ForgetLibraries(bool close);

    KString mFolder;
    KString mExtension;
    KIntrusiveList<LibraryEntry, 0> mLibraries;
};

/// Loads one library file.
class KZelScopedLoadingFileName : public KZelLoadingStrategy
{
public:
    explicit KZelScopedLoadingFileName(const char* path);
    ~KZelScopedLoadingFileName() override;

    bool HoldsLibrary(const void* library) const override { return library && library == mLibraryHandle; }

protected:
    bool SpecificLoad(KZelPluginData& data) override;
    void SpecificUnload() override;

private:
    KString mPath;
    void* mLibraryHandle = nullptr;
};

} // namespace zelsdk_2012_0

#endif
