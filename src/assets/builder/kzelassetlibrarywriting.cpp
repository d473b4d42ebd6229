// Writing the built library, loading the renderer plug-ins and writing the localization file.

#include "assets/builder/kzelassetbuilderimpl.h"
#include "assets/kzelassetwriter.h"
#include "assets/kzellibrary.h"
#include "assets/kzellocalizationbuilder.h"
#include "core/kdir.h"
#include "core/kpath.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelcollection.h"
#include "object/kzellibraryevents.h"
#include "object/kzellogmsg.h"
#include "object/kzeltypedproperty.h"
#include "platform/folders.h"
#include "scene/kzeldocumentinfo.h"

namespace zelsdk_2012_0 {

namespace {

// Saves the finished library, then loads the plug-ins and writes the localization file beside it.
// writeLibrary drives the sequence: it completes and saves mLibrary, calls loadPlugIns, and only
// then gathers texts from the library and from the plug-ins the manager holds by that time. A
// failed save or a failed plug-in load ends it with false; in the second case the library file has
// already been written. Both methods work on the shared mManager and mLibrary.
const char* const kLocalizationPrefix = "ZELASSET";
// Begins with the same text as kLocalizationPrefix, which is stored in the library, so the two
// have to change together.
const char* const kLocalizationFile = "ZELASSET-en.xlf";
// Plug-ins are shared libraries here; the renderer stands in the program's "plugins" folder.
const char* const kRendererPlugin = "plugins/zelrenderermr.so";
const char* const kPluginFolder = "plugins";
const char* const kPluginExtension = "so";

void LogInfo(KZelSdkManager& manager, const char* text, const char* path)
{
    KZelLogMsg* message = KZelLogMsg::CreateInfoLogMsg(text);
    if (!message)
        return;
    // The key matches the {path} placeholder in the callers' texts.
    message->Add("path", path);
    manager.GetMessageEmitter().LogMessage(message);
}

} // namespace

bool KZelAssetBuilder::Impl::writeLibrary(const char* path)
{
    if (!mLibrary || !path)
        return false;
    if (!KZelCheckedCast<KZelCollection>(mLibrary->GetRootProperty().FindSrcObject(KZelCollection::ClassId, "ROOT")))
        KZelCollection::Create(mLibrary, "ROOT");
    if (KZelDocumentInfo* info = mLibrary->GetDocumentInfo()) {
        info->Original_FileName.Set(ExtractFileName(path, true));
        info->Original_DateTime_GMT.Set(zelDateTime::currentDateTimeGMT());
        // Copied from the creation stamp instead of reading the clock again, so both stamps are
        // equal.
        info->LastSaved_DateTime_GMT.Set(info->Original_DateTime_GMT.Get());
    }
    {
        KZelAssetWriter writer(*mManager);
        writer.UseASCIIFormat(mASCIILibrary);
        writer.UseZel6Format(mZel6Format);
        writer.ReportMissingAssets(mWarnMissingFiles);
        // The flag and the prefix are set on the library itself, so they must be in place before
        // the writer runs.
        mLibrary->SystemLibrary(mSystemLibrary);
        mLibrary->LocalizationBaseNamePrefix(kLocalizationPrefix);
        if (!writer.WriteStandaloneLibrary(*mLibrary, path)) {
            const char* reason = writer.GetLastErrorString();
            reportError("SaveScene failed, error returned: %s", reason ? reason : "");
            return false;
        }
    }
    if (!loadPlugIns())
        return false;
    // A library without media has no media folder yet: the localization file makes it.
    const KString media = ChangeFileExtension(path, ".zlm");
    platform::MakeFolder(media.Buffer());
    // With path "out/lib.zel" the folder is "out/lib.zlm" and the file
    // "out/lib.zlm/ZELASSET-en.xlf".
    const KString file = MakeFullPath(media.Buffer(), kLocalizationFile);
    {
        KZelLocalizationBuilder localization(*mManager);
        localization.buildLocalization(*mLibrary);
        // Fetched after loadPlugIns, so that plug-ins loaded there contribute their texts too.
        const KArrayTemplate<const KZelPlugin*> plugins = mManager->GetPlugins();
        for (int i = 0; i < plugins.GetCount(); ++i)
            if (plugins[i])
                localization.buildLocalization(*plugins[i]);
        localization.writeLocalization(file.Buffer());
    }
    mManager->EmitPluginsEvent(KZelEventWriteLocalization(mLibrary));
    LogInfo(*mManager, "Finished writing {path}", path);
    return true;
}

bool KZelAssetBuilder::Impl::loadPlugIns()
{
    const KString folder = KZelGetApplicationDirectory();
    // Plain concatenation adds no separator, so the application directory has to end with one.
    const KString renderer = folder + kRendererPlugin;
    // The loader refuses a file or folder others may write and traces every refusal.
    LogInfo(*mManager, "Loading plug-in {path}", renderer.Buffer());
    bool ok = mManager->LoadPlugin(renderer.Buffer());
    if (ok) {
        const KString plugins = folder + kPluginFolder;
        LogInfo(*mManager, "Loading plug-ins of {path}", plugins.Buffer());
        // Reached only once the renderer has loaded; a failure there skips the rest of the folder.
        ok = mManager->LoadPluginsDirectory(plugins.Buffer(), kPluginExtension);
    }
    if (!ok)
        reportError("The renderer plug-ins could not be loaded from %s", (folder + kPluginFolder).Buffer());
    // Depends only on there being a library, so the event goes out after a failed load as well.
    if (mLibrary)
        mManager->EmitPluginsEvent(KZelEventPopulateSystemLibrary(mLibrary));
    return ok;
}

} // namespace zelsdk_2012_0
