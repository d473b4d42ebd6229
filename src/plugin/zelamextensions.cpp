/*
 * Finds the extension libraries in the plug-in folder, keeps a record of entry points for each
 * usable one, and passes import and export events on to them. ZelAM_LoadExtensions fills the
 * shared list, and the ZelAM methods read it on each call, so they do nothing while it is empty. A
 * record enters the list only when all its entries were found, which is why the methods call them
 * without testing for null.
 */
#include "plugin/zelamextensions.h"

#include "core/kdebug.h"
#include "manager/kzelplugin.h"
#include "manager/kzelsdkmanager.h"
#include "platform/files.h"
#include "plugin/host/kcxcomponent.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/klib.h"
#include "plugin/host/kobject.h"
#include "plugin/zelam.h"
#include "plugin/zelamsdkmanager.h"
#include "plugin/zelamstatics.h"

namespace sdk = zelsdk_2012_0;

namespace {

// Says that loading was tried, not that it succeeded. ZelAM_ForgetExtensions resets it.
bool sLoaded = false;

// The entry's type comes from the record member passed in. The lookup goes by name alone, so the
// signature declared there has to match the library's function.
template <typename Entry>
bool Find(void* library, const char* name, Entry& entry)
{
    entry = reinterpret_cast<Entry>(sdk::KLibraryGetProc(library, name));
    return entry != nullptr;
}

// The record of an extension library, or false with the reason traced.
bool MakeRecord(const sdk::KZelPlugin* plugin, ZelAM_ExtensionRecord& record)
{
    void* library = const_cast<sdk::KZelPlugin*>(plugin)->GetLibraryHandle();
    const char* name = plugin->GetDefinition().mName.Buffer();
    // Clears what an earlier use left. When the function returns false the record may be partly
    // filled, and the caller must drop it.
    record = ZelAM_ExtensionRecord();
    record.mPlugin = plugin;
    if (!library || !Find(library, "AMExt_IsExtension", record.mIsExtension)) {
        sdk::KTraceFnc("[ZelAM]: plug-in %s is no extension: it has no AMExt_IsExtension\n", name);
        return false;
    }
    if (!record.mIsExtension()) {
        sdk::KTraceFnc("[ZelAM]: plug-in %s is no extension: AMExt_IsExtension answered false\n", name);
        return false;
    }
    // The chain stops at the first missing entry, so an extension that handles export alone must
    // still supply the import entries to be kept.
    const bool whole = Find(library, "AMExt_ExportHandled", record.mExportHandled) &&
                       Find(library, "AMExt_ExportBegin", record.mExportBegin) &&
                       Find(library, "AMExt_ExportTranslated", record.mExportTranslated) &&
                       Find(library, "AMExt_ExportEnd", record.mExportEnd) &&
                       Find(library, "AMExt_ImportHandled", record.mImportHandled) &&
                       Find(library, "AMExt_ImportBegin", record.mImportBegin) &&
                       Find(library, "AMExt_ImportTranslated", record.mImportTranslated) &&
                       Find(library, "AMExt_ImportEnd", record.mImportEnd);
    if (!whole) {
        sdk::KTraceFnc("[ZelAM]: extension %s dropped: it lacks an AMExt_ entry\n", name);
        return false;
    }
    sdk::KTraceFnc("[ZelAM]: extension %s kept\n", name);
    return true;
}

// A null object gives a null component, which is passed on to the extensions as it is.
VNSDK2012::CXComponent* ComponentOf(KObject* object)
{
    return object ? VNSDK2012::CXGetCXComponent(object->IQuery(0, 0), true) : nullptr;
}

} // namespace

// Loads once and returns the number of extensions kept; further calls just return the count.
int ZelAM_LoadExtensions()
{
    KArrayTemplate<ZelAM_ExtensionRecord, 0>& extensions = ZelAM_GetExtensionList();
    if (sLoaded)
        return extensions.GetCount();
    // Set before the folder and the manager are checked, so a missing folder is not looked for
    // again until the extensions are forgotten.
    sLoaded = true;
    const KString folder = MakeFullPath(KLib_GetMasterDirectory().Buffer(), "plugins/zel");
    sdk::platform::FileStatus status;
    if (!sdk::platform::GetFileStatus(folder.Buffer(), status) || !status.isFolder)
        return 0;
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    if (!manager)
        return 0;
    sdk::KTraceFnc("[ZelAM]: loading the extension libraries of %s\n", folder.Buffer());
    manager->LoadPluginsDirectory(folder.Buffer(), "so");
    // The manager's whole plug-in list is gone through, and MakeRecord sorts out those that are no
    // extensions.
    const sdk::KArrayTemplate<const sdk::KZelPlugin*> plugins = manager->GetPlugins();
    for (int i = 0; i < plugins.GetCount(); ++i) {
        ZelAM_ExtensionRecord record;
        // A negative index from Add means that the record was not stored; the loop goes on with
        // the next plug-in.
        if (MakeRecord(plugins[i], record) && extensions.Add(record) < 0)
            sdk::KTraceFnc("[ZelAM]: extension %s dropped: out of memory\n",
                           plugins[i]->GetDefinition().mName.Buffer());
    }
    return extensions.GetCount();
}

// Empties the list and lets the next load search again. The libraries are not unloaded here. The
// records hold function pointers into them, so this has to come before any unloading.
void ZelAM_ForgetExtensions()
{
    ZelAM_GetExtensionList().Clear();
    sLoaded = false;
}

// The first extension in list order to claim the object wins, and later ones are not asked. The
// result points into the shared list and is valid only until that list changes; null means that
// nobody claimed it.
const ZelAM_ExtensionRecord* ZelAM::ImportExtensionHandled(sdk::KZelPlug* sdkObject) const
{
    const KArrayTemplate<ZelAM_ExtensionRecord, 0>& extensions = ZelAM_GetExtensionList();
    for (int i = 0; i < extensions.GetCount(); ++i) {
        if (extensions[i].mImportHandled(sdkObject))
            return &extensions[i];
    }
    return nullptr;
}

const ZelAM_ExtensionRecord* ZelAM::ExportExtensionHandled(KObject* hostObject) const
{
    const KArrayTemplate<ZelAM_ExtensionRecord, 0>& extensions = ZelAM_GetExtensionList();
    // The host object's component is for extensions: without one, nobody would look at it.
    if (extensions.GetCount() == 0)
        return nullptr;
    VNSDK2012::CXComponent* component = ComponentOf(hostObject);
    for (int i = 0; i < extensions.GetCount(); ++i) {
        if (extensions[i].mExportHandled(component))
            return &extensions[i];
    }
    return nullptr;
}

void ZelAM::ImportExtensionsBegin(sdk::KZelScene* scene) const
{
    const KArrayTemplate<ZelAM_ExtensionRecord, 0>& extensions = ZelAM_GetExtensionList();
    for (int i = 0; i < extensions.GetCount(); ++i)
        extensions[i].mImportBegin(scene);
}

// Extensions are ended in the same order as they were begun, not in reverse.
void ZelAM::ImportExtensionsEnd(sdk::KZelScene* scene) const
{
    const KArrayTemplate<ZelAM_ExtensionRecord, 0>& extensions = ZelAM_GetExtensionList();
    for (int i = 0; i < extensions.GetCount(); ++i)
        extensions[i].mImportEnd(scene);
}

void ZelAM::ExportExtensionsBegin(sdk::KZelScene* scene) const
{
    const KArrayTemplate<ZelAM_ExtensionRecord, 0>& extensions = ZelAM_GetExtensionList();
    for (int i = 0; i < extensions.GetCount(); ++i)
        extensions[i].mExportBegin(scene);
}

void ZelAM::ExportExtensionsEnd(sdk::KZelScene* scene) const
{
    const KArrayTemplate<ZelAM_ExtensionRecord, 0>& extensions = ZelAM_GetExtensionList();
    for (int i = 0; i < extensions.GetCount(); ++i)
        extensions[i].mExportEnd(scene);
}

// Tells every extension about the translated object, not just one that claimed it.
void ZelAM::ImportExtensionsTranslated(sdk::KZelObject* sdkObject, KObject* hostObject) const
{
    const KArrayTemplate<ZelAM_ExtensionRecord, 0>& extensions = ZelAM_GetExtensionList();
    VNSDK2012::CXComponent* component = ComponentOf(hostObject);
    for (int i = 0; i < extensions.GetCount(); ++i)
        extensions[i].mImportTranslated(sdkObject, component);
}

// The export counterpart also tells all extensions, but looks up the component only when there is
// one to receive it.
void ZelAM::ExportExtensionsTranslated(sdk::KZelObject* sdkObject, KObject* hostObject) const
{
    const KArrayTemplate<ZelAM_ExtensionRecord, 0>& extensions = ZelAM_GetExtensionList();
    if (extensions.GetCount() == 0)
        return;
    VNSDK2012::CXComponent* component = ComponentOf(hostObject);
    for (int i = 0; i < extensions.GetCount(); ++i)
        extensions[i].mExportTranslated(sdkObject, component);
}
