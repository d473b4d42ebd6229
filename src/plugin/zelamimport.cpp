// The front half of the import road: the importer and the load options prepared for a file,
// the file read into the SDK scene and normalised; and the plug-in's questions about a file
// that never load it into the host.

#include "plugin/zelamimport.h"

#include "manager/kzelsdkmanager.h"
#include "fileio/kzelfileheaderinfo.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "io/kzelstatistics.h"
#include "plugin/host/kapplication.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kloadservices.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kzelobject.h"
#include "plugin/host/kform.h"
#include "plugin/host/kimage.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/host/kprofiler.h"
#include "plugin/host/kprogress.h"
#include "plugin/zelam.h"
#include "plugin/zelamprofiler.h"
#include "plugin/zelamsdkmanager.h"
#include "plugin/zelamtimes.h"
#include "assets/kzellibrary.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelobjectwatch.h"
#include "scene/kzelscene.h"
#include "scene/kzelsystemunit.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace sdk = zelsdk_2012_0;

// Discards its arguments, so the trace calls in the import steps below produce no output.
void ZelAM_Trace(const char*, ...) {}

namespace {

// Handed to the file operation that GetMemoryFileFrameCount opens, because an image in memory has
// no path of its own.
const char* kInMemoryPath = "in-memory.zel";
const char* kNativeSceneWarning =
    "This is a native Animora .zel scene. Use Open, Merge, or Import to load this scene instead.";

// Each timer brackets one phase of the import. The load stat covers the SDK read in
// ImportFileToSdkScene, those from objects to retrieve end are run by RunImportSteps, and the last
// three belong to ImportSdkSceneToAM. A new stat also has to be added to the list in
// RegisterImportStats.
ZelAM_ProfilerStat sLoadStat("ImportLoadZEL", 1, "Import Load ZEL File");
ZelAM_ProfilerStat sObjectsStat("ImportObjects", 1, "Import Objects");
ZelAM_ProfilerStat sPropertiesStat("ImportPropertiesStory", 1, "Import Properties + Story clips");
ZelAM_ProfilerStat sRelationsStat("ImportRelations", 1, "Import Relations");
ZelAM_ProfilerStat sConnectionsStat("ImportConnections", 1, "Import Connections");
ZelAM_ProfilerStat sObjectDataStat("ImportObjectData", 1, "Import Object Data");
ZelAM_ProfilerStat sAnimationStat("ImportAnimation", 1, "Import Animation");
ZelAM_ProfilerStat sCleanupStat("ImportCleanup", 1, "Import Cleanup");
ZelAM_ProfilerStat sRetrieveEndStat("ImportZelRetrieveEnd", 1, "Import ZelRetrieveEndCallback");
ZelAM_ProfilerStat sMergeStat("ImportMerge", 1, "Import Merge");
ZelAM_ProfilerStat sSynchronizationStat("ImportSynchronization", 1, "Import Synchronization");
ZelAM_ProfilerStat sEndCallbackStat("ImportEndCallback", 1, "Import EntityLoadEndCallback");

void RegisterImportStats()
{
    // The once flag lets every import by path call this freely: the stats are registered on the
    // first call, and later or concurrent calls do not register them again.
    static std::once_flag once;
    std::call_once(once, [] {
        for (ZelAM_ProfilerStat* stat :
             {&sLoadStat, &sObjectsStat, &sPropertiesStat, &sRelationsStat, &sConnectionsStat, &sObjectDataStat,
              &sAnimationStat, &sCleanupStat, &sRetrieveEndStat, &sMergeStat, &sSynchronizationStat,
              &sEndCallbackStat})
            stat->Register();
    });
}

// Answers false when the manager or its registry is missing. The callers then treat the format as
// a foreign one, which skips their checks of version and creator.
bool IsNativeReader(int fileFormat)
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    sdk::KZelIOPluginRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
    return registry && registry->ReaderIsZEL(fileFormat);
}

// The native reader handles both the host's own scenes and files exported through the SDK, and the
// creator text in the header tells them apart. A file without a header counts as not written by
// the SDK.
bool WrittenBySdk(sdk::KZelImporter* importer)
{
    sdk::KZelFileHeaderInfo* header = importer->GetFileHeaderInfo();
    return header && std::strstr(header->mCreator.Buffer(), "ZEL SDK") != nullptr;
}

// A file the host wrote itself is opened through the host's own commands; the user may go on.
bool AcceptNativeScene(sdk::KZelImporter* importer, bool interactive)
{
    // Three cases go on without a question: a load that is not interactive, a format that is not
    // native, and a native file whose header names the SDK as creator.
    if (!interactive || !IsNativeReader(importer->GetFileFormat()) || WrittenBySdk(importer))
        return true;
    // Only an answer of 1 refuses the load; any other answer lets it go on.
    return GetMainMessageHandler()->DisplayWarning("Import Warning", kNativeSceneWarning, "Close",
                                                   "Continue Load (Debug)", nullptr, 2, 0) != 1;
}

// A memory file over the image that the importer takes over; null for an image the memory
// file cannot hold.
sdk::KFile* OpenImage(const void* data, size_t size)
{
    // The size is checked against INT_MAX before anything is allocated. An empty image with a
    // non-null pointer passes this test and is left for Open to accept or refuse.
    if (!data || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    auto* file = sdk::ZelSdkAllocObject<KPermaMemoryFile>();
    if (!file->Open(const_cast<void*>(data), size, false)) {
        // No importer has taken the file over yet, so a failed Open must release it here.
        sdk::ZelSdkFreeObject(file);
        return nullptr;
    }
    return file;
}

/// The documents the manager holds.
std::unordered_set<const sdk::KZelDocument*> Documents(const sdk::KZelSdkManager& manager)
{
    // The pointers serve only as identities to compare. ImportFileToSdkScene takes this set before
    // the read, and DestroyDocumentsLeftOutside uses it to tell older documents from those the
    // read made.
    std::unordered_set<const sdk::KZelDocument*> documents;
    const int count = manager.GetSrcObjectCount(static_cast<const sdk::KZelDocument*>(nullptr));
    for (int i = 0; i < count; ++i)
        documents.insert(manager.GetSrcObject(static_cast<const sdk::KZelDocument*>(nullptr), i));
    return documents;
}

/// Calls visit with the object at the far end of each of the object's connections, at its
/// root and at every property: the sources with sources true, else the destinations.
template <typename Visit>
void ForEachConnected(const sdk::KZelObject& object, bool sources, Visit visit)
{
    // Covers links between objects as well as links between properties; for the latter, visit gets
    // the object that owns the far property. The same object may be visited several times and the
    // pointer may be null, so visit has to cope with both, as the callers below do.
    const auto walk = [&](const sdk::KZelProperty& property) {
        const int objects = sources ? property.GetSrcObjectCount() : property.GetDstObjectCount();
        for (int i = 0; i < objects; ++i)
            visit(sources ? property.GetSrcObject(i) : property.GetDstObject(i));
        const int properties = sources ? property.GetSrcPropertyCount() : property.GetDstPropertyCount();
        for (int i = 0; i < properties; ++i)
            visit((sources ? property.GetSrcProperty(i) : property.GetDstProperty(i)).GetZelObject());
    };
    // The root property is walked separately from the loop over the object's other properties.
    walk(object.GetRootProperty());
    for (sdk::KZelProperty property = object.GetFirstProperty(); property.IsValid();
         property = object.GetNextProperty(property))
        walk(property);
}

/// Cuts every connection, at any property, between the object and an object that stays.
template <typename Stays>
void CutLoose(sdk::KZelObject& object, Stays stays)
{
    const auto cut = [&](sdk::KZelProperty property) {
        // Counts down because each disconnection shortens the list. Going up, cutting entry 1
        // would move entry 2 into its place and the loop would step over it. The three loops below
        // run backwards for the same reason.
        for (int i = property.GetSrcObjectCount() - 1; i >= 0; --i) {
            if (sdk::KZelObject* far = property.GetSrcObject(i); far && stays(far))
                property.DisconnectSrcObject(far);
        }
        for (int i = property.GetDstObjectCount() - 1; i >= 0; --i) {
            if (sdk::KZelObject* far = property.GetDstObject(i); far && stays(far))
                property.DisconnectDstObject(far);
        }
        for (int i = property.GetSrcPropertyCount() - 1; i >= 0; --i) {
            const sdk::KZelProperty far = property.GetSrcProperty(i);
            // A far property without an owning object cannot be put to the stays test, so its
            // connection is left alone.
            if (far.GetZelObject() && stays(far.GetZelObject()))
                property.DisconnectSrcProperty(far);
        }
        for (int i = property.GetDstPropertyCount() - 1; i >= 0; --i) {
            const sdk::KZelProperty far = property.GetDstProperty(i);
            if (far.GetZelObject() && stays(far.GetZelObject()))
                property.DisconnectDstProperty(far);
        }
    };
    cut(object.GetRootProperty());
    for (sdk::KZelProperty property = object.GetFirstProperty(); property.IsValid();
         property = object.GetNextProperty(property))
        cut(property);
}

/// Destroys the documents a read made that no connection put inside another document (a
/// file's document whose record attaching it is missing or broken), or only inside each
/// other: only the operation's scene reaches the host, and the plug-in's manager lives on,
/// so each import would pile them up. A plain document lets its members go when destroyed,
/// so what the documents hold goes with them, inner documents and all, unless the scene, an
/// older document, a library or anything else that stays still holds it (through a
/// connection or a reference).
void DestroyDocumentsLeftOutside(sdk::KZelSdkManager& manager, const sdk::KZelScene* scene,
                                 const std::unordered_set<const sdk::KZelDocument*>& before)
{
    // Documents that must survive: the operation's scene, those present before the read, and
    // libraries, even when the read itself made them.
    const auto kept = [&](const sdk::KZelDocument* document) {
        return document == scene || before.count(document) || document->Is(sdk::KZelLibrary::ClassId);
    };
    // Outside: in no document, or in documents that hold each other in a circle.
    const auto outside = [&](const sdk::KZelDocument* document) {
        // Climbs from the document through the documents that contain it. Reaching a kept one
        // means it is inside, and meeting one already seen means a circle. If the climb simply
        // ends, only a document with no container counts as outside. With B in A and A in nothing,
        // A ends with one entry and is outside; B ends with two and is not, but it is found later
        // through A. If A and B contain each other, both count as outside.
        std::unordered_set<const sdk::KZelDocument*> seen{document};
        for (const sdk::KZelDocument* outer = document->GetDocument(); outer; outer = outer->GetDocument()) {
            if (kept(outer))
                return false;
            if (!seen.insert(outer).second)
                return true;
        }
        return seen.size() == 1;
    };
    // The outside documents fill the first slots, and whatever they hold is appended behind them.
    // The scan for held objects depends on this order, as it starts at orphans.size() to skip the
    // documents.
    std::vector<sdk::KZelObject*> reached;
    const int count = manager.GetSrcObjectCount(static_cast<const sdk::KZelDocument*>(nullptr));
    for (int i = 0; i < count; ++i) {
        sdk::KZelDocument* document = manager.GetSrcObject(static_cast<const sdk::KZelDocument*>(nullptr), i);
        if (document && !kept(document) && outside(document))
            reached.push_back(document);
    }
    if (reached.empty())
        return;
    const std::unordered_set<const sdk::KZelObject*> orphans(reached.begin(), reached.end());
    // Mirrors the contents of reached for quick lookup. An object is appended only when its
    // insertion here is new, which is what ends the walk when connections run in circles.
    std::unordered_set<const sdk::KZelObject*> inReach = orphans;
    // Stops the walk at the scene and at kept documents, so that they and what is reachable only
    // through them never become candidates for destruction.
    const auto mayGo = [&](sdk::KZelObject* object) {
        const sdk::KZelDocument* document = sdk::KZelCheckedCast<sdk::KZelDocument>(object);
        return object != scene && !(document && kept(document));
    };
    // Everything the documents hold, however deep; a vector grown while walked, so that long
    // chains need no call stack.
    for (size_t i = 0; i < reached.size(); ++i) {
        // The reference passed here is to the object itself and not to the vector's slot, so it
        // stays valid when push_back moves the vector's storage.
        ForEachConnected(*reached[i], true, [&](sdk::KZelObject* source) {
            if (source && mayGo(source) && inReach.insert(source).second)
                reached.push_back(source);
        });
    }
    // Held from outside: a connection into the object, or a reference to it, from an object
    // out of reach; then whatever a held object holds in turn. The documents themselves go
    // whatever holds them, as they always did.
    std::unordered_set<const sdk::KZelObject*> held;
    std::vector<sdk::KZelObject*> holding;
    // Accepts an object only if it is in reach, is not one of the outside documents and is not yet
    // marked. The last test queues each object at most once, so the spreading loop below ends even
    // on circular connections.
    const auto hold = [&](sdk::KZelObject* object) {
        if (object && inReach.count(object) && !orphans.count(object) && held.insert(object).second)
            holding.push_back(object);
    };
    // Finds the objects held directly from outside, looking first at connections into the object
    // and then at references to it. An object held only by others in reach is not marked here,
    // because its holder may be doomed too.
    for (size_t i = orphans.size(); i < reached.size(); ++i) {
        sdk::KZelObject* object = reached[i];
        bool fromOutside = false;
        ForEachConnected(*object, false, [&](sdk::KZelObject* destination) {
            fromOutside = fromOutside || (destination && !inReach.count(destination));
        });
        for (int r = 0; r < object->GetReferencedByCount() && !fromOutside; ++r)
            fromOutside = !inReach.count(object->GetReferencedBy(r));
        if (fromOutside)
            hold(object);
    }
    // Spreads the mark from holder to held. If the scene uses a material that came in with an
    // outside document, the scan above marks the material; this loop then marks the texture
    // connected into it, which would otherwise be destroyed under a surviving material.
    while (!holding.empty()) {
        sdk::KZelObject* object = holding.back();
        holding.pop_back();
        ForEachConnected(*object, true, hold);
        hold(object->GetReferenceTo());
    }

    // Keeps the order of reached, documents first and deeper objects later, which the backward
    // loop at the end turns into deepest first.
    std::vector<sdk::KZelObject*> doomed;
    for (sdk::KZelObject* object : reached) {
        if (!held.count(object))
            doomed.push_back(object);
    }
    // Every link between doomed and surviving objects is cut before the first Destroy, so that
    // destruction does not run along a connection into something that has to stay. Links among the
    // doomed are left as they are.
    const auto stays = [&](const sdk::KZelObject* object) { return !inReach.count(object) || held.count(object); };
    for (sdk::KZelObject* object : doomed)
        CutLoose(*object, stays);
    // One object's end may take others along (a node its attribute, a scene its members):
    // each is watched, and the deepest go first.
    std::vector<std::unique_ptr<sdk::KZelObjectWatch>> watches;
    for (sdk::KZelObject* object : doomed) {
        watches.push_back(std::make_unique<sdk::KZelObjectWatch>());
        watches.back()->Set(object);
    }
    for (auto watch = watches.rbegin(); watch != watches.rend(); ++watch) {
        // The watch gives null for an object that an earlier Destroy already took along, so
        // nothing is destroyed twice. A document that holds a node with an attribute goes in the
        // order attribute, node, document.
        if (sdk::KZelObject* object = (*watch)->Get())
            object->Destroy();
    }
}

} // namespace

// Opens the file with the reader chosen in mImportReaderId and then settles the load options. It
// returns false if the reader cannot open the file, the user declines a native scene, or the
// options dialog is refused. The importer is not destroyed on any of these paths; that stays with
// the caller.
bool ZelAM::ImportInitialize(const char* path, sdk::KZelImporter* importer, KZelOptions* options, bool merge,
                             bool interactive, bool characterMode, bool newTakes)
{
    ZelAM_ProfilerBlock block("ZelAM::ImportInitialize");
    RegisterImportStats();
    if (!importer || !importer->Initialize(path, mImportReaderId, nullptr))
        return false;
    // The cache size is written to the manager's settings, which outlast this one import. Without
    // options the value already there stays in force.
    if (options) {
        if (sdk::KZelIOSettings* settings = ZelAM_GetSdkManager()->GetIOSettings())
            settings->SetIntProp("Import|AdvOptGrp|Cache|CacheSize", options->mCacheSize.Get());
    }
    importer->SetProgressCallback(ZelAM_GetProgressCallback());
    mFileFormat = importer->GetFileFormat();
    if (!AcceptNativeScene(importer, interactive))
        return false;
    return PrepareLoadOptions(importer, options, merge, interactive, characterMode, newTakes);
}

// Does for an image in memory what the overload above does for a path, with three differences: the
// reader id passed is 0, the I/O settings come from the caller, and the cache size in the options
// is not applied.
bool ZelAM::ImportInitialize(const void* data, size_t size, sdk::KZelImporter* importer, KZelOptions* options,
                             sdk::KZelIOSettings* settings, bool merge, bool interactive, bool characterMode,
                             bool newTakes)
{
    if (!importer)
        return false;
    sdk::KFile* file = OpenImage(data, size);
    if (!file || !importer->Initialize(file, 0, settings))
        return false;
    mFileFormat = importer->GetFileFormat();
    importer->SetProgressCallback(ZelAM_GetProgressCallback());
    if (!AcceptNativeScene(importer, interactive))
        return false;
    return PrepareLoadOptions(importer, options, merge, interactive, characterMode, newTakes);
}

// Works on the member mOptions and copies the outcome back to the caller's options only on
// success, so a cancelled dialog leaves them as they were.
bool ZelAM::PrepareLoadOptions(sdk::KZelImporter* importer, KZelOptions* options, bool merge, bool interactive,
                               bool characterMode, bool newTakes)
{
    if (options)
        mOptions.Copy(*options);
    else
        mOptions.RetrieveInit(nullptr);
    // Runs after the caller's options are copied in, so takes they already list keep their choices
    // and only takes with new names are added. It returns true on every path, which leaves the
    // dialog below as the only step that can refuse.
    bool result = ReadFileLoadOptions(importer, mOptions, newTakes);
    if (interactive)
        result = GetOpenOptions(&mOptions, options != nullptr, merge, characterMode, newTakes, true);
    else if (merge && !options)
        mOptions.SetAll(KSceneOption::eElementMerge, true);
    if (result && options) {
        if (characterMode) {
            bool animation = true;
            // Either flag turns animation off for the whole character load: no take is created,
            // the elements are set to append with false, and the progress gets two steps.
            if (options->mCharacterNoAnimation.Get() || options->mCharacterNoTakes.Get()) {
                KGetGlobalProgress(true)->SetStepCount(2);
                animation = false;
            }
            // Both conditions have to hold. With newTakes true and mCharacterNoTakes set,
            // animation is false and every take ends with mCreateNewTake false.
            for (int i = mOptions.GetTakeCount() - 1; i >= 0; --i)
                mOptions.GetTake(i)->mCreateNewTake = newTakes && animation;
            mOptions.SetAll(KSceneOption::eElementAppend, animation);
            mOptions.SetAllSettings(false);
        }
        options->Copy(mOptions);
    }
    return result;
}

// Fills the file info and the take list from what the importer can tell without loading the scene.
// True does not mean that anything was read: a missing importer or a failed query for options also
// returns true and leaves the options unchanged. For a native file it also sets the member
// mCurrentTakeName, even when called only to inspect a file.
bool ZelAM::ReadFileLoadOptions(sdk::KZelImporter* importer, KZelOptions& options, bool newTakes)
{
    if (!importer || !importer->GetImportOptions(sdk::KZelImporter::eParseFile))
        return true;
    KZelOptionsFileInfo& info = options.mFileInfo;
    // For a foreign format only this flag is recorded; statistics, takes and the current take name
    // are not touched.
    if (!importer->IsZEL()) {
        info.mNonNative = true;
        return true;
    }
    info.mNative = true;
    const sdk::KZelIOSettings* settings = importer->GetIOSettings();
    if (settings) {
        // A file that does not state whether it is a template counts as one, and the test further
        // down then lists none of its takes.
        info.mTemplate = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Zel|Template", true);
        info.mPassword = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Zel|Password_Enable", false);
        info.mDeviceCount = settings->GetIntProp("Import|AdvOptGrp|FileFormat|Zel|Device_Count", 0);
    }
    sdk::KZelStatistics statistics;
    if (importer->GetStatistics(&statistics)) {
        for (int i = 0; i < statistics.GetNbItems(); ++i) {
            sdk::KString name;
            int count = 0;
            if (!statistics.GetItemPair(i, name, count))
                continue;
            // The names are matched by substring and the first match wins, so an item with both
            // "Character" and "Model" in its name counts as characters. A later item of the same
            // kind replaces the earlier count and is not added to it.
            if (std::strstr(name.Buffer(), "Character"))
                info.mCharacterCount = count;
            else if (std::strstr(name.Buffer(), "Model"))
                info.mModelCount = count;
            else if (std::strstr(name.Buffer(), "Constraint"))
                info.mConstraintCount = count;
        }
    }
    if (!info.mTemplate) {
        for (int i = 0; i < importer->GetAnimStackCount(); ++i) {
            const sdk::KZelTakeInfo* take = importer->GetTakeInfo(i);
            if (!take)
                continue;
            // Takes are identified by name. One already in the options keeps the caller's
            // settings, and because the list grows inside this loop, a second take of the same
            // name in the file is skipped as well.
            bool known = false;
            for (int k = 0; k < options.GetTakeCount() && !known; ++k)
                known = std::strcmp(options.GetTake(k)->mName.Buffer(), take->mName.Buffer()) == 0;
            if (known)
                continue;
            KZelOptionsTake record;
            record.mName = take->mName.Buffer();
            record.mStoredName = take->mImportName.Buffer();
            record.mCreateNewTake = newTakes;
            record.mDescription = take->mDescription.Buffer();
            record.mLocalTimeSpan = ZelAM_ToHostTimeSpan(take->mLocalTimeSpan);
            record.mReferenceTimeSpan = ZelAM_ToHostTimeSpan(take->mReferenceTimeSpan);
            // The deleter makes the last owner release the image through Destroy and not with
            // delete. If the take has no thumbnail to convert, the record's pointer stays empty.
            if (KImage* image = ZelAM_ToHostImage(take->GetTakeThumbnail()))
                record.mThumbnail.reset(image, [](KImage* doomed) { doomed->Destroy(); });
            options.AddTake(record);
        }
    }
    // Assigned even when there are no settings, so that a name read from an earlier file does not
    // linger.
    mCurrentTakeName = settings
                           ? settings->GetStringProp("Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name", "").Buffer()
                           : "";
    return true;
}

// Runs the two halves of the import, file to SDK scene and SDK scene to host, on an importer that
// ImportInitialize has already prepared. The extensions' end call and the closing of the progress
// are reached on failure too, so each begin has its end.
bool ZelAM::ImportInitializedFile(sdk::KZelImporter* importer, bool merge)
{
    KProgress* progress = KGetGlobalProgress(true);
    progress->Begin("ZELSDK");
    progress->SetCaption((KString("Importing file ") + mFilePath).Buffer());
    progress->SetStepCount(merge ? 4 : 3);
    ImportExtensionsBegin(mScene);
    bool result = ImportFileToSdkScene(importer);
    progress->Step();
    // Without an entity the work stops at the SDK scene, and the result of the read is the result
    // of the import.
    if (result && mEntity)
        result = ImportSdkSceneToAM(merge);
    ImportExtensionsEnd(mScene);
    progress->End();
    progress->Finish();
    return result;
}

// Reads the file into mScene and brings it to the form the host steps expect. Only a missing
// importer or scene, or a failed read, gives false; the normalising steps after the read do not
// change the result.
bool ZelAM::ImportFileToSdkScene(sdk::KZelImporter* importer)
{
    ZelAM_ProfilerBlock block("ZelAM::ImportFileToSdkScene");
    ZelAM_Trace("\n[ZelAM]: Importing file to zelsdk scene...");
    if (!importer || !mScene)
        return false;
    // Stand-ins for the host's default objects, so that the file's connections to them resolve.
    CreateFileClassNode("Shader::Default Shader", "Shader", "Default", true);
    CreateFileClassNode("Folder::Constraints", "Folder", "Default", true);
    CreateFileClassNode("Folder::Poses", "Folder", "Default", true);
    CreateFileClassNode("Folder::Takes", "Folder", "Default", true);
    CreateFileClassNode("Timeline::Story root", "Timeline", "Default", true);
    CreateFileClassNode("Timeline::Edit root", "Timeline", "Default", true);

    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    // Has to be taken before Import. Taken afterwards, it would contain the documents the read
    // made, and none of them would be cleaned up.
    const auto documentsBefore = Documents(*manager);
    sLoadStat.Start();
    const bool imported = importer->Import(mScene, false);
    sLoadStat.Stop();
    // Comes before the test of the result, so a read that failed halfway does not leave its
    // documents in the manager either.
    DestroyDocumentsLeftOutside(*manager, mScene, documentsBefore);
    if (!imported)
        return false;
    mScene->ConvertNurbsSurfaceToNurb();

    // A left or right camera may come in without a node, and so without a place in the hierarchy.
    // Each such camera gets a node of its own name as a child of the stereo camera's node. Cameras
    // that already have a node are left alone, as are rigs whose stereo camera has none.
    for (int i = 0; i < mScene->GetSrcObjectCount(sdk::KZelCameraStereo::ClassId); ++i) {
        auto* stereo = static_cast<sdk::KZelCameraStereo*>(mScene->GetSrcObject(sdk::KZelCameraStereo::ClassId, i));
        sdk::KZelNode* stereoNode = stereo->GetNode(0);
        if (!stereoNode)
            continue;
        for (sdk::KZelCamera* camera : {stereo->GetLeftCamera(), stereo->GetRightCamera()}) {
            if (!camera || camera->GetNode(0))
                continue;
            sdk::KZelNode* node = sdk::KZelNode::Create(mScene, camera->GetName());
            if (!node)
                continue;
            node->SetNodeAttribute(camera);
            stereoNode->AddChild(node);
        }
    }

    int revision = 0;
    importer->GetFileVersion(mFileVersionMajor, mFileVersionMinor, revision);
    // True for 6.1 and 7.0, false for 6.0 and 5.9. Files older than 6.1 keep their axes and units
    // as read.
    const bool from61 = mFileVersionMajor > 6 || (mFileVersionMajor == 6 && mFileVersionMinor >= 1);
    if (from61) {
        int sign = 0;
        if (mScene->GetGlobalSettings().GetAxisSystem().GetUpVector(sign) == sdk::KZelAxisSystem::eUpZ)
            sdk::KZelAxisSystem::Animora.ConvertScene(mScene);
        const double factor = mScene->GetGlobalSettings().GetSystemUnit().GetScaleFactor();
        // The tolerance avoids rescaling a scene that is already at a factor of about 1. A factor
        // of 2.54 differs by 1.54 and is converted, while 1.005 differs by 0.005 and is not.
        if (std::fabs(factor - 1.0) > 0.01) {
            // A local copy, so the SDK's shared default options are not altered by the two changes
            // below.
            sdk::KZelSystemUnit::KZelUnitConversionOptions conversion = sdk::KZelSystemUnit::DefaultConversionOptions;
            conversion.mScaleRrsNodes = true;
            conversion.mScaleLightIntensity = false;
            sdk::KZelSystemUnit(1.0, 1.0).ConvertScene(mScene, conversion);
        }
    }
    // True for 6.9 and 7.1, false for 7.2 and 8.0. This overlaps with the test above: a file from
    // 6.1 up to 7.1 can have its axes and units converted and also gets visibility inheritance
    // switched off on every node, including the camera nodes created above.
    const bool before72 = mFileVersionMajor < 7 || (mFileVersionMajor == 7 && mFileVersionMinor < 2);
    if (before72) {
        for (int i = 0; i < mScene->GetSrcObjectCount(sdk::KZelNode::ClassId); ++i)
            static_cast<sdk::KZelNode*>(mScene->GetSrcObject(sdk::KZelNode::ClassId, i))->VisibilityInheritance.Set(false);
    }
    // Placed last so that it works on the values left by the axis and unit conversions. It is
    // called on the direct children of the root and not on the root itself.
    if (sdk::KZelNode* root = mScene->GetRootNode()) {
        for (int i = 0; i < root->GetChildCount(); ++i)
            root->GetChild(i)->UpdatePropertiesFromPivotsAndLimits();
    }
    return true;
}

// Carries the SDK scene over into the host and finishes the load. A failed step skips only
// ExecuteMerge: the cleanup, the synchronisation, the end notification and the warnings still run,
// so that NotifyLoadBegin is matched by NotifyLoadEnd.
bool ZelAM::ImportSdkSceneToAM(bool merge)
{
    ZelAM_ProfilerBlock block("ZelAM::ImportSdkSceneToAM");
    ZelAM_Trace("\n[ZelAM]: Importing zelsdk scene to animora scene...");
    mEntity->NotifyLoadBegin();
    bool result = RunImportSteps(merge);

    sMergeStat.Start();
    if (result)
        result = ExecuteMerge();
    mEntity->CleanupIfInState(1, KObject::ClassId);
    // After a plain load each animation layer in every take is given back its original name. In a
    // merge the names are left alone, since the scene may also hold layers that were there before.
    if (!merge) {
        KScene& scene = KCore::TheOne().GetScene();
        for (int t = 0; t < scene.TakeGetCount(); ++t) {
            KTake* take = scene[t];
            for (int l = 0; take && l < take->GetLayerCount(); ++l) {
                KAnimationLayer* layer = take->GetLayerAt(l);
                layer->SetObjectName(layer->GetObjectOriginalName().Buffer());
            }
        }
    }
    sMergeStat.Stop();

    // Follows the merge and the cleanup so that these passes see the objects that remain in the
    // scene.
    sSynchronizationStat.Start();
    KProgress* progress = KGetGlobalProgress(true);
    progress->SetCaption("Attribute Synchronization");
    KGlobalNodeAttributeSynchronization();
    progress->SetCaption("Deformable Model Synchronization");
    KGlobalDeformableModelSynchronization();
    progress->SetCaption("Motion Hierarchy Analysis");
    KTransformNode_UpdateMotionHierarchy();
    KConstraint::DelayedSetupAllConnectorsForAllConstraints();
    KEvaluateManager& evaluation = KEvaluateManager::TheOne();
    if (evaluation.mState == 2)
        evaluation.mFlag = 1;
    sSynchronizationStat.Stop();

    sEndCallbackStat.Start();
    mEntity->NotifyLoadEnd();
    sEndCallbackStat.Stop();
    WarnRotationSpaceForLimitOnly();
    WarnUseAxis();
    WarnUnsupportedScaleAdditiveOnly();
    return result;
}

// Creates the host objects first and then fills them in, step by step, from the pairs that link
// them to SDK objects. The opening and closing events are sent whatever the result.
bool ZelAM::RunImportSteps(bool merge)
{
    KZelObject_GenerateEvent(mStorable, 0, 0);
    KProgress* progress = KGetGlobalProgress(true);
    sObjectsStat.Start();
    bool result = ImportScene();
    sObjectsStat.Stop();
    // Comes after ImportScene so that the pairs it makes are there to be flagged; the flag stays
    // on through all the steps below.
    if (result)
        SetPairHostFlags(kObjectRetrieving, true);
    progress->Step();
    // The count can only be worked out once the objects are paired. With 10 object pairs and 4
    // attribute pairs it is 3 * 10 + 4 = 34.
    progress->SetStepCount(3 * mObjectPairs.GetCount() + mAttributePairs.GetCount());
    // Each step runs only while the ones before it succeeded.
    const auto step = [&result](ZelAM_ProfilerStat& stat, const std::function<bool()>& work) {
        if (!result)
            return;
        stat.Start();
        result = work();
        stat.Stop();
    };
    // The order matters because the first failure ends the chain. If ImportRelations fails,
    // connections, object data, settings and cleanup are neither run nor timed.
    step(sPropertiesStat, [this] { return ImportProperties(); });
    step(sRelationsStat, [this] { return ImportRelations(); });
    step(sConnectionsStat, [this] { return ImportConnections(); });
    step(sObjectDataStat, [this] { return ImportObjectData(); });
    step(sAnimationStat, [this, merge] { return ImportSettings(merge); });
    step(sCleanupStat, [this] { return ImportCleanup(); });
    sRetrieveEndStat.Start();
    KZelObject_GenerateEvent(mStorable, 1, 0);
    if (result)
        SetPairHostFlags(kObjectRetrieving, false);
    sRetrieveEndStat.Stop();
    progress->End();
    progress->Step();
    return result;
}

// File inspection.

bool ZelAM::IsSdkFile(const char* path)
{
    // A refused operation returns at once with nothing to end; from here on every path runs down
    // to EndFileOperation.
    if (!BeginFileOperationWithoutScene(nullptr, path))
        return false;
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    bool result = importer && importer->Initialize(path, -1, nullptr);
    // A foreign format counts as an SDK file as soon as Initialize accepts it. A native one must
    // also be of version 6 or later and name the SDK as its creator, so a 7.1 scene saved by the
    // host itself gives false.
    if (result && IsNativeReader(importer->GetFileFormat())) {
        int major = 0, minor = 0, revision = 0;
        importer->GetFileVersion(major, minor, revision);
        result = major >= 6 && WrittenBySdk(importer);
    }
    ZelAM_DestroyIO(importer);
    EndFileOperation();
    return result;
}

// Asks the same question as IsSdkFile about an image in memory, and applies the same test of
// version and creator to native files.
bool ZelAM::IsSdkMemoryFile(const void* data, size_t size)
{
    if (!BeginFileOperationWithoutScene(nullptr, nullptr))
        return false;
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    // The image is opened only if there is an importer to take the memory file over; otherwise
    // nothing would release it.
    sdk::KFile* file = importer ? OpenImage(data, size) : nullptr;
    bool result = file && importer->Initialize(file, -1, manager->GetIOSettings());
    if (result && IsNativeReader(importer->GetFileFormat())) {
        int major = 0, minor = 0, revision = 0;
        importer->GetFileVersion(major, minor, revision);
        result = major >= 6 && WrittenBySdk(importer);
    }
    ZelAM_DestroyIO(importer);
    EndFileOperation();
    return result;
}

// Fills the options without showing a dialog or loading the scene. A file whose format is still -1
// after Initialize is refused. Takes are added with mCreateNewTake false, and takes the caller's
// options already list are kept.
bool ZelAM::ReadFileOptions(const char* path, KZelOptions* options)
{
    if (!options || !BeginFileOperationWithoutScene(nullptr, path))
        return false;
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    bool result = importer && importer->Initialize(path, -1, nullptr) && importer->GetFileFormat() != -1;
    if (result)
        result = ReadFileLoadOptions(importer, *options, false);
    ZelAM_DestroyIO(importer);
    EndFileOperation();
    return result;
}

// The counterpart of ReadFileOptions for an image in memory. It opens no file operation, so the
// importer is all there is to release.
bool ZelAM::ReadMemoryOptions(const void* data, size_t size, KZelOptions* options)
{
    if (!options)
        return false;
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    sdk::KFile* file = importer ? OpenImage(data, size) : nullptr;
    bool result = file && importer->Initialize(file, -1, manager->GetIOSettings()) && importer->GetFileFormat() != -1;
    if (result)
        result = ReadFileLoadOptions(importer, *options, false);
    ZelAM_DestroyIO(importer);
    return result;
}

// Looks for a picture in three places: the document's own thumbnail, then the one of the current
// take, then the first take that has one. If the file cannot be opened or holds no picture, *image
// is not written, so the caller should set it to null beforehand.
void ZelAM::GetThumbnail(const char* path, KImage** image)
{
    if (!image)
        return;
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    if (!importer || !importer->Initialize(path, -1, nullptr)) {
        ZelAM_DestroyIO(importer);
        return;
    }
    const sdk::KZelThumbnail* thumbnail = nullptr;
    if (sdk::KZelDocumentInfo* info = importer->GetSceneInfo())
        thumbnail = info->GetSceneThumbnail();
    if (!thumbnail) {
        const sdk::KZelIOSettings* settings = importer->GetIOSettings();
        const sdk::KString wanted =
            settings ? settings->GetStringProp("Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name", "") : "";
        const int count = importer->GetAnimStackCount();
        for (int i = 0; i < count && !thumbnail; ++i) {
            const sdk::KZelTakeInfo* take = importer->GetTakeInfo(i);
            if (take && take->mName == wanted) {
                thumbnail = take->GetTakeThumbnail();
                // Ends the search at the take with the wanted name even if it has no thumbnail;
                // the loop below then tries all the takes in order.
                break;
            }
        }
        for (int i = 0; i < count && !thumbnail; ++i) {
            const sdk::KZelTakeInfo* take = importer->GetTakeInfo(i);
            if (take)
                thumbnail = take->GetTakeThumbnail();
        }
    }
    // Converted while the importer still exists, because the thumbnail was obtained from its
    // document or take info. The new image is handed to the caller and not released here.
    if (KImage* made = ZelAM_ToHostImage(thumbnail))
        *image = made;
    ZelAM_DestroyIO(importer);
}

// Gives the length in frames of the longest take. The result tells whether the image could be
// opened, so true with 0 frames is possible for a file without takes. Passing false for
// interactive keeps the import preparation from showing a warning or a dialog.
bool ZelAM::GetMemoryFileFrameCount(const void* data, size_t size, KEntity* entity, int& frames, int frameRate)
{
    frames = 0;
    if (!BeginFileOperationWithoutScene(entity, kInMemoryPath))
        return false;
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    const bool initialised = importer && ImportInitialize(data, size, importer, nullptr, manager->GetIOSettings(),
                                                          false, false, false, false);
    if (initialised) {
        double longest = 0.0;
        for (int i = 0; i < importer->GetAnimStackCount(); ++i) {
            const sdk::KZelTakeInfo* take = importer->GetTakeInfo(i);
            if (!take)
                continue;
            // The absolute value lets a span whose stop lies before its start count by its length.
            const double seconds = std::fabs(take->mLocalTimeSpan.GetStop().GetSecondDouble() -
                                             take->mLocalTimeSpan.GetStart().GetSecondDouble());
            // A partly filled last frame counts as a whole one: 2.01 seconds at 30 frames a second
            // is 60.3 and gives 61. A frame rate of zero or less never exceeds the starting value,
            // so the answer stays 0.
            const double count = std::ceil(seconds * frameRate);
            if (std::isfinite(count) && count > longest)
                longest = count;
        }
        // The maximum is kept as a double and limited before the cast, since converting a double
        // beyond the range of int is undefined behaviour.
        frames = longest > INT_MAX ? INT_MAX : static_cast<int>(longest);
    }
    ZelAM_DestroyIO(importer);
    EndFileOperation();
    return initialised;
}
