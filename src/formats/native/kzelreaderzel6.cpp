// The version-6 reader: the reader object, opening and closing the file, the pre-reads of
// settings and statistics, the summary and header options, the takes header, and the frame of
// the main read with the fix-ups of a scene.

#include "formats/native/kzelreaderzel6.h"

#include "assets/kzellibrary.h"
#include "core/kfile.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelcharactersections.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelnativereader.h"
#include "formats/native/kzelnativereaderframe.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "formats/native/kzelstreamview.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "io/kzelrenamingstrategybase.h"
#include "io/kzelstatistics.h"
#include "manager/kzelpluginevents.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelobjectwatch.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"
#include "shading/kzelmaterialconverter.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// What the reader hands to its implementation as the other native version does.
typedef KZelNativeReaderFrame<KZelReaderZel6Impl> ReaderFrame;

// BoolOption and the Set...Option methods prepend this path themselves. IntOption and StringOption
// take a full path, so their callers must build it, as ReadStatistics does for the counts.
constexpr char kOptionPrefix[] = "Import|AdvOptGrp|FileFormat|Zel|";
constexpr char kCacheSizeOption[] = "Import|AdvOptGrp|Cache|CacheSize";
constexpr char kMediaFolderOption[] = "Import|IncludeGrp|EmbedTexture|EmbededMediaFolder";
// Used when there are no IO settings or they lack the option; Open hands the number to the engine
// as its cache size in kilobytes.
constexpr int kDefaultCacheSize = 8;

/// The six content counts: statistics item, option name.
const char* const kContentCounts[][2] = {
    {"Model", "Model_Count"},         {"Device", "Device_Count"},         {"Character", "Character_Count"},
    {"Actor", "Actor_Count"},         {"Constraint", "Constraint_Count"}, {"Media", "Media_Count"},
};

// Has the signature of the factory slot filled below, which is how the reader gets made without
// callers naming its class.
KZelReader* MakeReaderZel6(KZelSdkManager& manager, KZelImporter& importer, int readerId)
{
    return ZelSdkAllocObject<KZelReaderZel6>(manager, importer, readerId);
}

// The slot is filled when the library loads, before any manager can ask for the reader.
[[maybe_unused]] const bool kRegistered = (KZelBuiltInFormats::sReaderZel6 = &MakeReaderZel6, true);

/// Runs the function when the scope ends, however it ends.
template <typename F>
class ScopeExit
{
public:
    // The function object is copied, but a lambda that captures by reference still points at the
    // caller's locals. Declare those before the guard, so that they outlive it.
    explicit ScopeExit(F f) : mF(f) {}
    ~ScopeExit() { mF(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F mF;
};

/// The writer encoded the names the objects were read under: an object whose first name was
/// the encoded one gets the decoded name as its first name as well.
void DecodeNames(KZelScene& scene)
{
    // The candidates are gathered before decoding, because afterwards an initial name that differs
    // from the current one no longer tells whether the two were equal when read.
    std::vector<KZelObject*> named;
    for (int i = 0; i < scene.GetSrcObjectCount(); ++i) {
        KZelObject* object = scene.GetSrcObject(i);
        // An object whose initial name already differs from its current name is left out and keeps
        // that initial name through the decoding.
        if (object && std::strcmp(object->GetInitialName(), object->GetName()) == 0)
            named.push_back(object);
    }
    KZelRenamingStrategyZel6().DecodeScene(&scene);
    for (KZelObject* object : named) {
        // Names that decoding left alone need no update. If both names were "A" and decoding made
        // the current one "B", the initial name becomes "B" too.
        if (std::strcmp(object->GetInitialName(), object->GetName()) != 0)
            object->SetInitialName(object->GetName());
    }
}

/// Whether a material of the scene has a texture on one of its channels.
bool MaterialsHoldTextures(const KZelScene& scene)
{
    for (int i = 0; i < scene.GetSrcObjectCount(KZelSurfaceMaterial::ClassId); ++i) {
        const KZelObject* material = scene.GetSrcObject(KZelSurfaceMaterial::ClassId, i);
        for (const char* channel : KZelLayerElement::TEXTURE_CHANNEL_NAMES) {
            // A null material yields an empty property, which fails the IsValid test below, so it
            // counts as having no textures.
            const KZelProperty property = material ? material->FindProperty(channel) : KZelProperty();
            if (property.IsValid() && property.GetSrcObjectCount(KZelTexture::ClassId) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The implementation's state and options

KZelReaderZel6Impl::KZelReaderZel6Impl(KZelSdkManager& manager, KZelImporter& importer, KZelReaderZel6& reader,
                                       KError& error)
    : mManager(manager), mImporter(importer), mReader(reader), mError(error), mAxisSystem(KZelAxisSystem::TamoYUp),
      mSystemUnit(KZelSystemUnit::cm)
{
    // Node names that differ only in upper and lower case must not be taken for the same key.
    mNodeSet.SetCaseSensitive(true);
}

KZelReaderZel6Impl::~KZelReaderZel6Impl()
{
    // The reader frees this object in the body of its own destructor, while the error object that
    // Close may write to still exists.
    ZelSdkFreeObject(mStatistics);
    if (mOpen)
        Close();
    // The scene info and the take infos belong to this object. The reader's getters only lend them
    // out, so callers must not free them or keep them past the reader.
    if (mSceneInfo)
        mSceneInfo->Destroy();
    for (int i = 0; i < mTakeInfos.GetCount(); ++i)
        ZelSdkFreeObject(mTakeInfos[i]);
    mTakeInfos.Clear();
    mTemplates.Clear();
    // Close has already freed and nulled these two. They still hold something after a failed open,
    // which leaves the engine and perhaps a stream view behind with mOpen false.
    ZelSdkFreeObject(mOwnZel);
    ZelSdkFreeObject(mStreamView);
}

bool KZelReaderZel6Impl::BoolOption(const char* name, bool fallback) const
{
    return mIOSettings ? mIOSettings->GetBoolProp((KString(kOptionPrefix) + name).Buffer(), fallback) : fallback;
}

KString KZelReaderZel6Impl::StringOption(const char* path, const KString& fallback) const
{
    return mIOSettings ? mIOSettings->GetStringProp(path, fallback) : fallback;
}

int KZelReaderZel6Impl::IntOption(const char* path, int fallback) const
{
    return mIOSettings ? mIOSettings->GetIntProp(path, fallback) : fallback;
}

void KZelReaderZel6Impl::SetBoolOption(const char* name, bool value)
{
    // Without IO settings the value is dropped, and a later read of the same option returns the
    // caller's fallback.
    if (mIOSettings)
        mIOSettings->SetBoolProp((KString(kOptionPrefix) + name).Buffer(), value);
}

void KZelReaderZel6Impl::SetIntOption(const char* name, int value)
{
    if (mIOSettings)
        mIOSettings->SetIntProp((KString(kOptionPrefix) + name).Buffer(), value);
}

void KZelReaderZel6Impl::SetStringOption(const char* name, const KString& value)
{
    if (mIOSettings)
        mIOSettings->SetStringProp((KString(kOptionPrefix) + name).Buffer(), value);
}

// ---------------------------------------------------------------------------------------
// Opening and closing

bool KZelReaderZel6Impl::Open(const char* path, KFile* stream)
{
    // The engine survives a failed open and is used again by the next one. The cache option is
    // therefore read when an engine is created, which after a Close means at the next open.
    if (!mOwnZel) {
        mOwnZel = ZelSdkAllocObject<KZel>();
        if (!mOwnZel) {
            mError.SetLastErrorID(KZelReader::eUnidentifiedError);
            return false;
        }
        const int kilobytes = IntOption(kCacheSizeOption, kDefaultCacheSize);
        // Zero and negative settings both become 0, so that a negative number is never converted
        // into a huge unsigned size.
        mOwnZel->CacheSize(kilobytes > 0 ? static_cast<unsigned int>(kilobytes) : 0u);
    }
    // Stays false until the engine has opened the file, so a failed open leaves IsFileOpen
    // answering false even if a file was open before.
    mOpen = false;
    mZel = mOwnZel;
    KZelFileHeaderInfo local;
    // The importer's header record is filled when it has one. Otherwise the local one stands in,
    // so that info can be used below without a test.
    KZelFileHeaderInfo* info = mImporter.GetFileHeaderInfo();
    if (!info)
        info = &local;
    KStreamView* view = nullptr;
    bool opened = false;
    if (stream) {
        view = ZelSdkAllocObject<KStreamView>(*stream);
        // If the view could not be allocated, the engine is not called at all and the open counts
        // as failed.
        opened = view && mOwnZel->ProjectOpen(view, &mReader, false, false, info);
    } else {
        // Cleared before a path is opened, so that a failure leaves no resolution from an earlier
        // file; a successful open sets it again from the header. Opening a stream touches neither.
        mReader.mDefaultRenderResolution.Reset();
        // A relative path is resolved against the current directory, and a null path is treated as
        // an empty one.
        const KString full = KZelMakeFullPath(KZelGetCurrentDirectory().Buffer(), path ? path : "");
        opened = mOwnZel->ProjectOpen(full.Buffer(), &mReader, false, false, info);
    }
    // The engine is done with the stream it read before.
    ZelSdkFreeObject(mStreamView);
    // The new view is kept even if the open failed, because the engine may still refer to it. The
    // next open or the destructor frees it.
    mStreamView = view;
    if (!opened) {
        const int id = mOwnZel->GetLastErrorID();
        // Engine errors between eFileCorrupted and eFileNotCreated are passed on with their own
        // number. Others become eUnidentifiedError, but the engine's message is kept in both
        // cases.
        mError.SetLastError(id >= KZel::eFileCorrupted && id <= KZel::eFileNotCreated ? id
                                                                                     : KZelReader::eUnidentifiedError,
                            mOwnZel->GetLastErrorString());
        return false;
    }
    mOpen = true;
    if (!stream)
        mReader.SetDefaultRenderResolution(info->mDefaultRenderResolution);
    // Both pre-reads close the sections they open, so GetReadOptions and MainRead later find no
    // current section and choose their own.
    if (mParseGlobalSettings)
        PreReadGlobalSettings();
    if (mParseStatistics)
        ReadStatistics();
    return true;
}

bool KZelReaderZel6Impl::Close()
{
    if (!mOwnZel || !mOpen) {
        mError.SetLastErrorID(KZelReader::eFileNotOpened);
        return false;
    }
    // A failure here is reported through the error and the return value, but the engine and the
    // view are released all the same, and the reader counts as closed.
    const bool closed = mOwnZel->ProjectClose();
    if (!closed) {
        if (mOwnZel->GetLastErrorID() == KZel::eFileNotOpened)
            mError.SetLastErrorID(KZelReader::eFileNotOpened);
        else
            mError.SetLastError(KZelReader::eUnidentifiedError, mOwnZel->GetLastErrorString());
    }
    // mZel must not be left pointing at the engine freed next. An engine lent by a caller is a
    // different pointer and stays untouched.
    if (mZel == mOwnZel)
        mZel = nullptr;
    // The engine goes before the view, since it reads the stream through that view.
    ZelSdkFreeObject(mOwnZel);
    mOwnZel = nullptr;
    ZelSdkFreeObject(mStreamView);
    mStreamView = nullptr;
    mOpen = false;
    return closed;
}

// ---------------------------------------------------------------------------------------
// Pre-reads, summary and header options

void KZelReaderZel6Impl::ReadGlobalSettingsRecord(KZelGlobalSettings& settings)
{
    // A registered settings reader takes over the whole record. Without one, the record is read as
    // the plain properties of an object.
    if (KZel6GlobalSettingsReader reader = KZel6ReadFamilies::GlobalSettings()) {
        reader(*this, settings);
        return;
    }
    mZel->FieldReadI("Version", 1000);
    ReadObjectProperties(&settings);
}

void KZelReaderZel6Impl::PreReadGlobalSettings()
{
    // Reads the axis system, unit and time mode right after opening, so that GetAxisInfo and
    // GetFrameRate can answer before the main read. The scene itself is not involved.
    KZel& zel = *mZel;
    if (!zel.ProjectOpenMainSection())
        return;
    if (KZelEnterBlock(zel, "Objects")) {
        // Made only for a file that has the record: a settings object builds all its properties.
        if (KZelEnterBlock(zel, "GlobalSettings")) {
            if (KZelGlobalSettings* settings = KZelGlobalSettings::Create(&mManager, "TempGlobalSettings")) {
                ReadGlobalSettingsRecord(*settings);
                // Copied out because the temporary object is destroyed a few lines on. Until a
                // record has been read, the axis system and unit are the constructor's Y-up and
                // centimetres.
                mAxisSystem = settings->GetAxisSystem();
                mSystemUnit = settings->GetSystemUnit();
                mTimeMode = static_cast<int>(settings->GetTimeMode());
                settings->Destroy();
            }
            KZelLeaveBlock(zel);
        }
        KZelLeaveBlock(zel);
    }
    zel.FieldReadResetPosition();
    zel.ProjectCloseSection();
}

void KZelReaderZel6Impl::ReadStatistics()
{
    // The statistics object is made on first use and then kept. If it cannot be allocated, the
    // file still counts as open, just without statistics.
    if (!mStatistics) {
        mStatistics = ZelSdkAllocObject<KZelStatisticsZel>();
        if (!mStatistics)
            return;
    }
    // Each open counts its own file once.
    mStatistics->Reset();
    KZel& zel = *mZel;
    if (zel.ProjectOpenMainSection()) {
        if (KZelEnterBlock(zel, "Definitions")) {
            zel.FieldReadI("Version", 0);
            // Each "ObjectType" field carries the type name as its value and the number in its
            // block. A type without a block is still listed, with a count of 0.
            while (zel.FieldReadBegin("ObjectType")) {
                KString name(zel.FieldReadS());
                int count = 0;
                if (zel.FieldReadBlockBegin()) {
                    count = zel.FieldReadI("Count", 0);
                    zel.FieldReadBlockEnd();
                }
                mStatistics->AddItem(name, count);
                zel.FieldReadEnd();
            }
            KZelLeaveBlock(zel);
        }
        zel.FieldReadResetPosition();
        zel.ProjectCloseSection();
    }
    int section = -1;
    // This call also writes the summary's counts into the IO settings, which is where the loop
    // below reads them back. Without a summary, the numbers from "Definitions" stand alone.
    if (!ReadSummary(section))
        return;
    for (const auto& pair : kContentCounts) {
        const int value = IntOption((KString(kOptionPrefix) + pair[1]).Buffer(), 0);
        // A count of 0 adds nothing. Without IO settings every count reads as 0, so the loop then
        // changes nothing.
        if (value <= 0)
            continue;
        bool present = false;
        for (int i = 0; i < mStatistics->GetNbItems() && !present; ++i) {
            KString name;
            int count = 0;
            mStatistics->GetItemPair(i, name, count);
            // A summary count only fills a gap. With "Video" at 2 in the definitions, a "Media"
            // count of 3 is ignored, as the two are the same kind. With "Character" at 0 there and
            // 1 in the summary, an item with 1 is added.
            present = count > 0 && (name == pair[0] || (KString(pair[0]) == "Media" && name == "Video"));
        }
        if (!present) {
            KString name(pair[0]);
            mStatistics->AddItem(name, value);
        }
    }
}

bool KZelReaderZel6Impl::ReadSummary(int& section)
{
    KZel& zel = *mZel;
    // The search runs from the last extension section to the first, so if several hold a "Summary"
    // the last one is used. When none does, the section argument is left as it was.
    for (int i = zel.ProjectGetExtensionSectionCount() - 1; i >= 0; --i) {
        if (!zel.ProjectOpenExtensionSection(i))
            continue;
        if (!KZelEnterBlock(zel, "Summary")) {
            // A section without the block must be closed before the next one is tried.
            zel.ProjectCloseSection();
            continue;
        }
        section = i;
        const int version = zel.FieldReadI("Version", 100);
        // Fields the summary lacks are written as false, so that settings left from an earlier
        // file do not survive in the options.
        SetBoolOption("Template", zel.FieldReadB("Template", false));
        SetBoolOption("Password_Enable", zel.FieldReadB("PasswordProtection", false));
        const bool counts = KZelEnterBlock(zel, "ContentCount");
        // Without a "ContentCount" block all six counts are set to 0, for the same reason.
        for (const auto& pair : kContentCounts)
            SetIntOption(pair[1], counts ? zel.FieldReadI(pair[0], 0) : 0);
        if (counts)
            KZelLeaveBlock(zel);
        // Scene info is read from summaries of a version above 100; a missing version field counts
        // as 100. The old object is destroyed first, so pointers obtained from GetSceneInfo before
        // this end here.
        if (version > 100) {
            if (mSceneInfo)
                mSceneInfo->Destroy();
            mSceneInfo = nullptr;
            if (KZel6SceneInfoReader reader = KZel6ReadFamilies::SceneInfo())
                mSceneInfo = reader(*this);
        }
        // Called while the "Summary" block is still entered, so it reads the "Takes" block inside
        // the summary, not the one in the main section.
        ReadTakesHeader();
        KZelLeaveBlock(zel);
        zel.ProjectCloseSection();
        return true;
    }
    return false;
}

// Derives the options by counting in the main section, for files without a summary. The caller
// must have that section open.
void KZelReaderZel6Impl::ReadHeaderOptions()
{
    KZel& zel = *mZel;
    zel.FieldReadResetPosition();
    SetBoolOption("Password_Enable", zel.IsPasswordProtected());
    // Version 6 keeps its models and devices among the objects, not at the top level.
    int models = 0;
    int devices = 0;
    bool templateFile = false;
    // Adds up what the current level holds, so it can be run once at the top level and once inside
    // "Objects" with the totals carried over.
    const auto visit = [&] {
        const int count = zel.FieldGetInstanceCount("Model");
        models += count;
        for (int i = 0; i < count && !templateFile; ++i) {
            // A field that cannot be entered ends the name search, while the count taken above
            // still stands.
            if (!zel.FieldReadBegin("Model", i))
                break;
            const std::string name(zel.FieldReadS());
            zel.FieldReadEnd();
            const size_t colon = name.rfind(':');
            // Compares the part after the last colon. In "Model::~zelexport~" that colon is at
            // index 6, so the comparison starts at 7 and matches. A name without a colon is
            // compared whole.
            templateFile = name.compare(colon == std::string::npos ? 0 : colon + 1, std::string::npos, "~zelexport~") == 0;
        }
        devices += zel.FieldGetInstanceCount("Device");
    };
    visit();
    if (KZelEnterBlock(zel, "Objects")) {
        visit();
        KZelLeaveBlock(zel);
    }
    SetIntOption("Model_Count", models);
    if (templateFile)
        SetBoolOption("Template", true);
    SetIntOption("Device_Count", devices);
    // "Objects" has been left by now, so this finds the "Takes" block at the top level of the
    // section.
    ReadTakesHeader();
    // Leaves the section at its start, where a main read on the same open section can begin.
    zel.FieldReadResetPosition();
}

// Rebuilds the take list from the "Takes" block at the engine's current position, so the caller
// decides whether the summary or the main section is read. Pointers taken from the old list become
// invalid.
void KZelReaderZel6Impl::ReadTakesHeader()
{
    KZel& zel = *mZel;
    for (int i = 0; i < mTakeInfos.GetCount(); ++i)
        ZelSdkFreeObject(mTakeInfos[i]);
    mTakeInfos.Clear();
    // Emptied first, so that a file without a "Takes" block does not keep the take name of an
    // earlier file.
    SetStringOption("Current_Take_Name", KString());
    if (!KZelEnterBlock(zel, "Takes"))
        return;
    const KString current(zel.FieldReadS("Current", ""));
    SetStringOption("Current_Take_Name", current);
    bool found = false;
    while (zel.FieldReadBegin("Take")) {
        KZelTakeInfo* info = ZelSdkAllocObject<KZelTakeInfo>();
        if (info) {
            info->mName = zel.FieldReadS();
            // A take's "FileName" is never opened: the take's own block holds what it names,
            // and a stale file beside the scene must not win over it.
            if (zel.FieldReadBlockBegin()) {
                info->mDescription = zel.FieldReadS("Comments", "");
                info->mLocalTimeSpan = zel.FieldReadTS("LocalTime");
                info->mReferenceTimeSpan = zel.FieldReadTS("ReferenceTime");
                // The thumbnail reader works on the block that is open now, so it has to run
                // before the block is ended.
                if (KZel6ThumbnailReader reader = KZel6ReadFamilies::TakeThumbnail())
                    info->SetTakeThumbnail(reader(*this));
                zel.FieldReadBlockEnd();
            }
            info->mImportName = info->mName;
            found = found || info->mName == current;
            // A negative result means the list did not take the entry, so nobody else would free
            // it.
            if (mTakeInfos.Add(info) < 0)
                ZelSdkFreeObject(info);
        }
        zel.FieldReadEnd();
    }
    KZelLeaveBlock(zel);
    // If the named current take is missing, the first one is used: "Walk" as current with takes
    // "Run" and "Jump" gives "Run". With no takes the option stays empty.
    if (!found)
        SetStringOption("Current_Take_Name", mTakeInfos.GetCount() > 0 ? mTakeInfos[0]->mName : KString());
}

bool KZelReaderZel6Impl::GetReadOptions(KZel* engine, bool parse)
{
    // The caller's engine wins; the reader's own counts only while a file is open, since an engine
    // left from a failed open has nothing to read.
    KZel* zel = engine ? engine : (mOpen ? mOwnZel : nullptr);
    if (!zel) {
        mError.SetLastErrorID(KZelReader::eFileNotOpened);
        return false;
    }
    KZel* const held = mZel;
    mZel = zel;
    // The helpers all read through mZel, so it is switched for the call and put back on every
    // return path.
    ScopeExit restore([&] { mZel = held; });
    // With a section already open, the summary is not searched for, since that would mean opening
    // other sections. Without parse there is then nothing to read, and the result is false with no
    // error set.
    if (zel->ProjectGetCurrentSection() != -1) {
        if (parse)
            ReadHeaderOptions();
        return parse;
    }
    int section = -1;
    // A summary saves opening the main section, even when parsing is allowed.
    if (ReadSummary(section))
        return true;
    if (!parse || !zel->ProjectOpenMainSection())
        return false;
    // A file without summary gets none: reading never writes into the file read.
    ReadHeaderOptions();
    // Closed again because it was opened here; a section the caller had open is left open by the
    // branch above.
    zel->ProjectCloseSection();
    return true;
}

// ---------------------------------------------------------------------------------------
// The main read

void KZelReaderZel6Impl::StripSubDocumentPrefixes(KZelObject* object)
{
    // Version 7 holds the shared routine, so a change there affects this reader too.
    KZelReaderZel7Impl::StripDocumentPrefixes(object);
}

void KZelReaderZel6Impl::PluginsRead(const char* name, const char* version) { mReader.PluginsRead(name, version); }

void KZelReaderZel6Impl::FixUpScene(KZelScene& scene)
{
    // Cleans up a scene after its objects, connections and takes have been read. The order
    // matters: surplus nodes go first, then indices and materials are rebuilt on what is left, and
    // names are decoded near the end.
    KZelGlobalCameraSettings& cameras = scene.GlobalCameraSettings();
    // Destroying a node takes its attribute along, and setting a switcher destroys the node of
    // the one it replaces: every node is watched until its turn.
    std::vector<std::unique_ptr<KZelObjectWatch>> producers;
    std::vector<std::unique_ptr<KZelObjectWatch>> switchers;
    for (int i = 0; i < mNodeSet.GetCount(); ++i) {
        const char* name = nullptr;
        // The set stores node addresses as integers. They are used as live nodes here because
        // nothing has been destroyed yet.
        KZelNode* node = reinterpret_cast<KZelNode*>(static_cast<uintptr_t>(mNodeSet.GetFromIndex(i, &name)));
        if (!node)
            continue;
        if (KZelCamera* camera = node->GetCamera()) {
            // A camera whose name without prefix is that of a producer camera is copied into the
            // global camera settings, and its node is then marked for removal.
            if (cameras.CopyProducerCamera(KZelObject::StripPrefix(node->GetName()), camera)) {
                producers.emplace_back(new KZelObjectWatch);
                producers.back()->Set(node);
            }
        }
        if (KZelCameraSwitcher* switcher = node->GetCameraSwitcher()) {
            // A switcher on the root node is ignored, since the root must not be removed.
            if (node == scene.GetRootNode())
                continue;
            cameras.SetCameraSwitcher(switcher);
            switchers.emplace_back(new KZelObjectWatch);
            switchers.back()->Set(node);
        }
    }
    const auto destroy = [&](KZelObjectWatch& watch) {
        // The watch gives null for a node that has gone in the meantime, for example when a later
        // switcher replaced its own.
        KZelObject* node = watch.Get();
        if (node && node != scene.GetRootNode())
            node->Destroy();
    };
    for (auto it = producers.rbegin(); it != producers.rend(); ++it)
        destroy(**it);
    // The last switcher is the one the settings now use, so its node stays: of three, nodes 0 and
    // 1 go. Writing i + 1 keeps an empty list from wrapping around, as size() - 1 would.
    for (size_t i = 0; i + 1 < switchers.size(); ++i)
        destroy(*switchers[i]);
    // The node set forgets what is gone.
    const KPointerMap<KZelObject, bool> alive = KZelNativeLiveObjects(mManager);
    // Runs backwards because removing an entry shifts those after it. The addresses are only
    // looked up, never followed, as some may belong to destroyed nodes.
    for (int i = mNodeSet.GetCount() - 1; i >= 0; --i) {
        if (!alive.Find(reinterpret_cast<const KZelObject*>(static_cast<uintptr_t>(mNodeSet.GetFromIndex(i)))))
            mNodeSet.RemoveFromIndex(i);
    }
    scene.ReindexMaterialConnections();
    scene.BuildTextureLayersDirectArray();
    scene.FixInheritType(scene.GetRootNode());
    int count = 0;
    // The registered steps run in table order, and empty slots are skipped.
    const KZel6SceneStep* steps = KZel6ReadFamilies::FixUps(count);
    for (int i = 0; i < count; ++i) {
        if (steps[i])
            steps[i](*this, scene);
    }
    // Files of the layer-element form get their textures onto materials. A file whose materials
    // hold textures already is in the material form: its texture elements are what the writer
    // kept for older readers, and moving them would give the materials copies with other
    // textures.
    if (!MaterialsHoldTextures(scene))
        KZelMaterialConverter(mManager, nullptr).ConnectTexturesToMaterials(scene);
    if (KZel6SceneStep layered = KZel6ReadFamilies::LayeredTextureFixUp())
        layered(*this, scene);
    // The steps above still see the names as they stand in the file, while the two calls below
    // work with the decoded ones.
    DecodeNames(scene);
    KZelRecordClusterLinkNames(scene);
    KZelTakeControlSetsFromPlugs(scene);
}

// Runs the whole read in a fixed order: references, definitions, objects, legacy settings,
// connections, takes, scene fix-ups. Most steps are skipped once ok is false, but the function
// runs to its end so that the cleanup and the media folder are still handled.
bool KZelReaderZel6Impl::MainRead(KZelDocument* document, KZel* engine)
{
    if (!document) {
        mError.SetLastErrorID(KZelReader::eStreamOptionsNotSet);
        return false;
    }
    KZelSdkManager* manager = document->GetZelSdkManager();
    // Numbers are read without the process locale: nothing here switches it.
    if (manager)
        manager->EmitPluginsEvent(KZelEventPreImport(document));
    // The maps and lists hold plain pointers into the document read before, so they must be empty
    // before the first object is made.
    mTemplates.Clear();
    mObjectMap.Clear();
    // What an earlier read left names objects that may be gone.
    mBlendModes.clear();
    mCurrentLayer = nullptr;
    mLayeredChannels.clear();
    mRuntimeClasses = 0;
    mSceneSettingsRead = false;
    mDocument = document;
    // Null for a document that is not a scene, such as a library. The steps that need a scene test
    // this pointer.
    mScene = KZelCheckedCast<KZelScene>(document);

    KZel* const held = mZel;
    mZel = engine ? engine : (mOpen ? mOwnZel : nullptr);
    bool ok = mZel != nullptr;
    if (!ok)
        mError.SetLastErrorID(KZelReader::eFileNotOpened);
    KZel* const zel = mZel;
    const KZelXRefManager* previousXRefs = zel ? zel->ProjectGetXRefManager() : nullptr;
    // External references are resolved through the manager's table during the read. The engine's
    // former table is restored afterwards, which matters for a borrowed engine.
    if (zel)
        zel->ProjectSetXRefManager(&mManager.GetXRefManager());
    Zel6TypeReadReferences references;
    // Also drops the document and scene pointers, so that nothing called after the read works on a
    // document that may be gone.
    ScopeExit always([&] {
        mZel = held;
        if (zel)
            zel->ProjectSetXRefManager(previousXRefs);
        mScene = nullptr;
        mDocument = nullptr;
        mProgressOff = true;
    });

    if (ok) {
        if (zel->ProjectGetCurrentSection() == -1) {
            ok = zel->ProjectOpenMainSection();
            if (!ok)
                mError.SetLastError(KZelReader::eFileCorrupted, zel->GetLastErrorString());
            // An open that succeeds is not enough: a section that does not pass this test is
            // reported as corrupted as well.
            if (ok && !KZelHoldsSection(*zel)) {
                mError.SetLastErrorID(KZelReader::eFileCorrupted);
                ok = false;
            }
        } else if (!engine) {
            // The reader's own file starts again from the first field. A borrowed engine is left
            // where its owner placed it.
            zel->FieldReadResetPosition();
        }
    }
    if (ok && !engine) {
        const KString password = StringOption((KString(kOptionPrefix) + "Password").Buffer(), KString());
        if (zel->IsPasswordProtected() && !zel->CheckPassword(password.Buffer())) {
            mError.SetLastErrorID(KZelReader::eWrongPassword);
            ok = false;
        }
    }
    if (mScene) {
        // Done even if an earlier step failed, so a refused password or a corrupt file leaves an
        // empty scene, not the old content. The node set holds addresses from that scene and has
        // to go with it.
        mScene->Clear();
        mNodeSet.Clear();
    }
    if (ok) {
        KString name;
        if (KZelEnterBlock(*zel, "Document")) {
            name = zel->FieldReadS("Name", "");
            KZelLeaveBlock(*zel);
        }
        // A file without a "Document" block or name gives the document an empty name, replacing
        // the one it had.
        document->SetInitialName(name.Buffer());
        document->SetName(name.Buffer());
    }
    if (ok) {
        if (KZel6ReferencesReader reader = KZel6ReadFamilies::References())
            ok = reader(*this, *document, references);
    }
    if (ok && references.GetCount() > 0) {
        KZelDocument* const root = document->GetRootDocument();
        const bool library = document->Is(KZelLibrary::ClassId);
        std::vector<KZelDocument*> documents;
        const int count = mManager.GetSrcObjectCount(static_cast<const KZelDocument*>(nullptr));
        // The documents are listed before any reference is resolved, so the walk does not depend
        // on the manager's list staying unchanged meanwhile.
        for (int i = 0; i < count; ++i)
            documents.push_back(mManager.GetSrcObject(static_cast<const KZelDocument*>(nullptr), i));
        for (KZelDocument* other : documents) {
            if (!other || other == document)
                continue;
            // Documents under another root are tried with the last argument false. Under the same
            // root only a library may draw on other libraries, and the manager's own three
            // collections are left out.
            if (other->GetRootDocument() != root)
                references.ResolveReferences(document, other, false);
            else if (library && other->Is(KZelLibrary::ClassId) && other != mManager.GetRootLibrary() &&
                     other != mManager.GetUserLibraries() && other != mManager.GetSystemLibraries())
                references.ResolveReferences(document, other, true);
        }
        // Unresolved references set the error but do not stop the read, which can still return
        // true. Callers who care must look at the error as well.
        if (!references.AllReferencesResolved())
            mError.SetLastErrorID(KZelReader::eDocumentNotSupported);
    }
    std::vector<KString> types;
    if (ok)
        ok = ReadDefinitions(types);
    if (ok) {
        if (mScene) {
            // The switcher block is read ahead of the objects, and the position is reset right
            // after it so that the object read starts at the top of the section.
            if (KZel6SceneStep switcher = KZel6ReadFamilies::SwitcherBlock())
                switcher(*this, *mScene);
        }
        zel->FieldReadResetPosition();
        // Progress is reported during the object read and switched off again whatever its result.
        mProgressOff = false;
        ok = ReadObjects(document, types, references);
        mProgressOff = true;
        if (mScene && mScene->GetRootNode()) {
            // Connections name the root as "Model::Scene". An object read under that name may
            // already hold the key, so it is removed first, and this has to happen before the
            // connections are made.
            mObjectMap.Remove(KString("Model::Scene"));
            mObjectMap.Insert(KString("Model::Scene"), mScene->GetRootNode());
        }
        if (ok && BoolOption("Texture", true)) {
            if (KZel6DocumentStep media = KZel6ReadFamilies::MediaNames())
                media(*this, *document);
        }
    }
    if (ok && mScene && BoolOption("Global_Settings", true) && KZelEnterBlock(*zel, "Version5")) {
        int count = 0;
        const KZel6SceneStep* steps = KZel6ReadFamilies::LegacySettings(count);
        for (int i = 0; i < count; ++i) {
            if (steps[i])
                steps[i](*this, *mScene);
        }
        KZelLeaveBlock(*zel);
    }
    if (ok) {
        // Needs the object map to be complete, so it follows the object read and the legacy
        // settings.
        if (KZel6DocumentStep connections = KZel6ReadFamilies::Connections())
            connections(*this, *document);
        // Relies on the list filled by ReadTakesHeader. If that list is empty, the animation is
        // skipped and the read still succeeds.
        if (BoolOption("Animation", true) && mTakeInfos.GetCount() > 0) {
            if (KZel6DocumentStep takes = KZel6ReadFamilies::Takes())
                ok = takes(*this, *document);
        }
    }
    if (ok && mScene)
        FixUpScene(*mScene);
    if (zel) {
        const KString option = StringOption(kMediaFolderOption, KString());
        // An empty option is passed as null, so the engine is not given an empty path as its
        // folder.
        const KString folder = zel->GetMediaDirectory(false, option.IsEmpty() ? nullptr : option.Buffer());
        if (!folder.IsEmpty()) {
            KZelDocumentInfo* info = document->GetDocumentInfo();
            // A document without an info object gets one, so that the folder of its media can be
            // recorded. This happens even after a failed read, as long as there was an engine.
            if (!info) {
                info = KZelDocumentInfo::Create(&mManager, "");
                document->SetDocumentInfo(info);
            }
            if (info)
                info->EmbeddedUrl.Set(folder);
        }
    }
    if (ok)
        StripSubDocumentPrefixes(document);
    // Listeners get the event after import for successful reads only, although the one before
    // import was sent in either case. They cannot count on the two coming in pairs.
    if (ok && manager)
        manager->EmitPluginsEvent(KZelEventPostImport(document));
    return ok;
}

// ---------------------------------------------------------------------------------------
// The reader

KZelReaderZel6::KZelReaderZel6(KZelSdkManager& manager, KZelImporter& importer, int readerId)
    : KZelReader(manager, readerId),
      mImpl(ZelSdkAllocObject<KZelReaderZel6Impl>(manager, importer, *this, mError))
{
    // Must come after mImpl has been made, since it passes the settings on to it.
    SetIOSettings(importer.GetIOSettings());
}

KZelReaderZel6::~KZelReaderZel6() { ZelSdkFreeObject(mImpl); }

void KZelReaderZel6::SetIOSettings(KZelIOSettings* settings)
{
    KZelReader::SetIOSettings(settings);
    // The base class and the implementation each keep the pointer, so settings must be changed
    // through this method for both to agree.
    if (mImpl)
        mImpl->mIOSettings = settings;
}

void KZelReaderZel6::GetVersion(int& major, int& minor, int& revision)
{
    ReaderFrame::GetVersion(mImpl, major, minor, revision);
}

bool KZelReaderZel6::FileOpen(char* fileName, EFileOpenSpecialFlags flags)
{
    // The flags have to be in place before the open they apply to.
    ReaderFrame::SetOpenFlags(mImpl, flags);
    return FileOpen(fileName);
}

bool KZelReaderZel6::FileOpen(KFile* stream) { return ReaderFrame::FileOpen(mImpl, mError, stream); }

bool KZelReaderZel6::FileOpen(char* fileName) { return ReaderFrame::FileOpen(mImpl, mError, fileName); }

bool KZelReaderZel6::FileClose() { return ReaderFrame::FileClose(mImpl, mError); }

bool KZelReaderZel6::IsFileOpen() { return mImpl && mImpl->mOpen; }

bool KZelReaderZel6::GetReadOptions(bool parseFileAsNeeded) { return GetReadOptions(nullptr, parseFileAsNeeded); }

bool KZelReaderZel6::GetReadOptions(KZel* fieldEngine, bool parseFileAsNeeded)
{
    if (!mImpl) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    return mImpl->GetReadOptions(fieldEngine, parseFileAsNeeded);
}

bool KZelReaderZel6::Read(KZelDocument* document)
{
    if (!document) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    KZelScene* scene = KZelCheckedCast<KZelScene>(document);
    if (scene)
        PluginsReadBegin(*scene);
    // The plugin calls around this line stay paired: the end call is made after a failed read too.
    const bool result = Read(document, nullptr);
    if (scene)
        PluginsReadEnd(*scene);
    return result;
}

bool KZelReaderZel6::Read(KZelDocument* document, KZel* fieldEngine)
{
    return ReaderFrame::Read(mImpl, mError, document, fieldEngine);
}

void KZelReaderZel6::PluginReadParameters(KZelObject& parameters)
{
    // Reads from whichever engine is in use at the moment, which during a read on a borrowed
    // engine is that one. With no engine the parameters keep their values.
    if (mImpl && mImpl->mZel)
        mImpl->ReadObjectProperties(&parameters, mImpl->mZel, false);
}

bool KZelReaderZel6::GetAxisInfo(KZelAxisSystem* axisSystem, KZelSystemUnit* systemUnit)
{
    if (!axisSystem || !systemUnit || !mImpl)
        return false;
    *axisSystem = mImpl->mAxisSystem;
    *systemUnit = mImpl->mSystemUnit;
    return true;
}

bool KZelReaderZel6::GetStatistics(KZelStatistics* statistics)
{
    return ReaderFrame::GetStatistics(mImpl, statistics);
}

bool KZelReaderZel6::GetFrameRate(KTime::ETimeMode& timeMode)
{
    // Zero stands for no known time mode, and the caller's variable is then left unchanged.
    if (!mImpl || mImpl->mTimeMode == 0)
        return false;
    timeMode = static_cast<KTime::ETimeMode>(mImpl->mTimeMode);
    return true;
}

KZelDocumentInfo* KZelReaderZel6::GetSceneInfo() { return mImpl ? mImpl->mSceneInfo : nullptr; }

// Hands out the live list, not a copy. Its entries are freed whenever the takes header is read
// again.
KArrayTemplate<KZelTakeInfo*>* KZelReaderZel6::GetTakeInfo() { return mImpl ? &mImpl->mTakeInfos : nullptr; }

void KZelReaderZel6::SetProgressHandler(KZelProgress* progress)
{
    if (mImpl)
        mImpl->mProgress = progress;
}

void KZelReaderZel6::SetEmbeddingExtractionFolder(const char* extractFolder)
{
    // The folder is stored in the engine, which exists from the first open until a close. Call
    // this after opening; without an engine it has no effect.
    if (mImpl && mImpl->mOwnZel)
        mImpl->mOwnZel->SetEmbeddingExtractionFolder(extractFolder);
}

int KZelReaderZel6::GetFileKind()
{
    if (!mImpl || !mImpl->mOpen)
        return -1;
    const KZel& zel = *mImpl->mOwnZel;
    // Encryption is tested first, so an encrypted file gives 2 even if it is binary as well.
    // Otherwise 1 means binary and 0 means neither.
    return zel.IsEncrypted() ? 2 : (zel.IsBinary() ? 1 : 0);
}

bool KZelReaderZel6::CheckPassword(KString password)
{
    // With no open file or no protection there is nothing to compare, so any password is accepted.
    // True therefore does not show that a file is open.
    if (!mImpl || !mImpl->mOpen || !mImpl->mOwnZel->IsPasswordProtected())
        return true;
    return mImpl->mOwnZel->CheckPassword(password.Buffer());
}

} // namespace zelsdk_2012_0
