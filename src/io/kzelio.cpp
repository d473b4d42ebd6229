/*
 * Holds what importers and exporters share: the error table, the choice of a format from a file
 * name, the last creation step and the ownership of settings. mIOSettings is the tree in use,
 * while mCreatedIOSettings marks one this object made and must destroy. Derived classes call
 * AdoptIOSettings when they start and ReleaseIOSettings when they are destroyed.
 */
#include "io/kzelio.h"

#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"

namespace zelsdk_2012_0 {

namespace {

// Indexed by EError, so the order must match the enum: id 3 gives "File not opened".
const char* kIOErrors[KZelIO::eErrorCount] = {
    "File is corrupted",
    "File version is not supported yet",
    "File version is not supported anymore",
    "File not opened",
    "File not created",
    "Out of disk space",
    "Uninitialized filename, use method Initialize(char* pFilename) first",
    "Unidentified error",
    "Index out of range",
    "Password error",
    "Out of memory resources for embedding textures",
};

} // namespace

KZelIO::KZelIO(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelIO, KZelObject>(manager, name), mError(kIOErrors, eErrorCount), mManager(&manager),
      mIOSettings(nullptr), mCreatedIOSettings(nullptr)
{
}

bool KZelIO::Initialize(const char* fileName)
{
    mFilename = fileName ? fileName : "";
    return true;
}

KString KZelIO::GetFileName() { return mFilename; }

int KZelIO::DetectReaderFileFormat(const char* fileName)
{
    const KZelIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    if (!registry)
        return -1;
    int id = -1;
    return registry->DetectReaderFileFormat(fileName, id) ? id : registry->GetNativeReaderFormat();
}

int KZelIO::DetectWriterFileFormat(const char* fileName)
{
    const KZelIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    if (!registry)
        return -1;
    int id = -1;
    return registry->DetectWriterFileFormat(fileName, id) ? id : registry->GetNativeWriterFormat();
}

KZelPlug* KZelIO::FinishIOCreate(KZelIO* io, const KZelPlug* from)
{
    if (!FinishCreate(io, from))
        return nullptr;
    // Runs after construction, so the virtual call reaches the derived class; its Destruct must
    // cope with the records that are null.
    if (!io->IsComplete()) {
        io->Destroy(false, false);
        return nullptr;
    }
    return io;
}

void KZelIO::AdoptIOSettings(KZelIOSettings* settings)
{
    // Handing back the object's own tree does not destroy it, but it counts as the caller's from
    // then on.
    if (mCreatedIOSettings != settings)
        ReleaseIOSettings();
    mCreatedIOSettings = nullptr;
    mIOSettings = settings;
    if (!mIOSettings)
        mIOSettings = mCreatedIOSettings = KZelIOSettings::Create(mManager, "IOSRoot");
}

void KZelIO::ReleaseIOSettings()
{
    if (mCreatedIOSettings) {
        // SetIOSettings may have put another tree in use; that one is kept.
        if (mIOSettings == mCreatedIOSettings)
            mIOSettings = nullptr;
        mCreatedIOSettings->Destroy();
    }
    mCreatedIOSettings = nullptr;
}

} // namespace zelsdk_2012_0
