// The version-5 reader's takes: the take list at open time, then each selected take into an
// animation stack of one layer, its channels from its own block or (older files) from a take
// file beside the scene, moved to the import offset the caller asked for.

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kfcurvefiltertimeshiftandscale.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kfcurveplot.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kerror.h"
#include "core/kset.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "formats/native/kzelzel5channels.h"
#include "formats/native/kzelzel5takes.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "io/kzelreader.h"
#include "io/kzeliosettings.h"
#include "platform/files.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"
#include "scene/kzeldocument.h"
#include "formats/native/kzelreaderzel.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace zelsdk_2012_0 {

namespace {

typedef KZelReaderZelImpl Reader;

const char* const kCurrentTake = "Current_Take_Name";

KTime LargestTime() { return KTime(std::numeric_limits<int64_t>::max()); }
KTime SmallestTime() { return KTime(-std::numeric_limits<int64_t>::max()); }

/// A second engine on a take file, closed and freed when it goes. When it could not be opened,
/// mErrorId and mMessage say why (the engine's error number, 3 for a file not opened).
struct TakeFile
{
    KZel* mZel = nullptr;
    bool mOpen = false;
    int mErrorId = -1;
    KString mMessage;
    ~TakeFile()
    {
        if (mZel) {
            if (mOpen)
                mZel->ProjectClose();
            ZelSdkFreeObject(mZel);
        }
    }
};

/// The last path element of a stored take-file name: a take file is only ever looked for in the
/// scene file's own folder. Empty for names that are no file ("", ".", "..").
KString PlainFileName(const KString& stored)
{
    const char* text = stored.Buffer();
    const char* start = text;
    for (const char* p = text; *p; ++p) {
        if (*p == '/' || *p == '\\')
            start = p + 1;
    }
    const KString plain(start);
    if (plain.IsEmpty() || plain == "." || plain == "..")
        return KString();
    return plain;
}

/// Opens the take file a "FileName" names, beside the scene file, read-only. Only a regular
/// file (not a link, pipe or device) is opened; anything else is reported as not opened.
bool OpenTakeFile(Reader& reader, const KString& stored, TakeFile& file)
{
    const KString plain = PlainFileName(stored);
    const KString path(plain.IsEmpty() ? "" : reader.mZel->GetFullFilePath(plain.Buffer()));
    platform::FileStatus status;
    const bool regular = !path.IsEmpty() && platform::GetFileStatus(path.Buffer(), status, false) &&
                         !status.isLink && platform::IsRegularFile(path.Buffer());
    if (regular) {
        file.mZel = ZelSdkAllocObject<KZel>();
        if (file.mZel)
            file.mOpen = file.mZel->ProjectOpenDirect(path.Buffer(), &reader.mReader, false, true, nullptr);
        if (file.mOpen)
            return true;
        if (file.mZel) {
            file.mErrorId = file.mZel->GetLastErrorID();
            file.mMessage = file.mZel->GetLastErrorString();
            return false;
        }
    }
    file.mErrorId = KZel::eFileNotOpened;
    file.mMessage = KString("Unable to open file ") + (path.IsEmpty() ? stored : path);
    return false;
}

/// "Comments", "LocalTime" and "ReferenceTime" of a take.
void ReadTakeSpans(KZel& zel, KZelTakeInfo& info)
{
    info.mDescription = zel.FieldReadS("Comments", "");
    info.mLocalTimeSpan = zel.FieldReadTS("LocalTime");
    info.mReferenceTimeSpan = zel.FieldReadTS("ReferenceTime");
}

KZelTakeInfo* FindTakeInfo(Reader& reader, const KString& name)
{
    for (int i = 0; i < reader.mTakeInfos.GetCount(); ++i) {
        if (reader.mTakeInfos[i] && reader.mTakeInfos[i]->mName == name)
            return reader.mTakeInfos[i];
    }
    return nullptr;
}

/// The time-warp nodes of one take, installed as the curve engine's current set for as long as
/// it lives; the nodes are released with it.
class TimeWarpNodes
{
public:
    TimeWarpNodes() = default;
    ~TimeWarpNodes()
    {
        KFCurve_SetTWSet(nullptr);
        for (int i = 0; i < mSet.GetCount(); ++i) {
            uint64_t item = 0;
            mSet.GetFromIndex(i, &item);
            Release(reinterpret_cast<KFCurveNode*>(item));
        }
    }
    TimeWarpNodes(const TimeWarpNodes&) = delete;
    TimeWarpNodes& operator=(const TimeWarpNodes&) = delete;

    /// The node under its id; a repeated id keeps the first and releases the new one.
    bool Add(KFCurveNode* node, int id)
    {
        if (KFCurve_FindTWFromNickNumber(id, mSet)) {
            node->Destroy();
            return false;
        }
        node->IncReferenceCount();
        if (!mSet.Add(reinterpret_cast<uint64_t>(node), static_cast<uint64_t>(static_cast<uint32_t>(id)))) {
            Release(node);
            return false;
        }
        return true;
    }
    void Install() { KFCurve_SetTWSet(&mSet); }
    /// Each node with its identifier.
    const KSet& Nodes() const { return mSet; }

private:
    static void Release(KFCurveNode* node)
    {
        if (node && node->DecReferenceCount() <= 0)
            node->Destroy();
    }
    KSet mSet;
};

/// The scene keeps a take's time warps as curves under the take's import name; a name that has
/// a set already has it emptied and refilled.
KSet* SceneTimeWarpSet(KZelScene& scene, const KString& importName)
{
    if (KSet* set = scene.GetTakeTimeWarpSet(importName.Buffer())) {
        set->Clear();
        return set;
    }
    return scene.AddTakeTimeWarpSet(importName.Buffer());
}

void ReadTimeWarps(KZel& zel, KZelScene& scene, KSet* curves, TimeWarpNodes& nodes)
{
    if (!zel.FieldReadBegin("TimeWarps"))
        return;
    if (zel.FieldReadBlockBegin()) {
        zel.FieldReadI("Version", 0);
        while (zel.FieldReadBegin("TW")) {
            const int id = zel.FieldReadI();
            if (zel.FieldReadBlockBegin()) {
                KFCurveNode* node = KFCurveNodeCreate(&zel, false, false);
                if (node && nodes.Add(node, id) && curves) {
                    // The scene's set holds curves (as every reader and writer of it expects).
                    KZelAnimCurve* curve = KZelAnimCurve::Create(&scene, node->GetTimeWarpName());
                    KFCurve* source = node->FCurveGet();
                    KFCurve* own = curve ? curve->GetKFCurve() : nullptr;
                    if (own && source && own != source)
                        own->CopyFrom(*source, true);
                    if (curve)
                        curves->Add(reinterpret_cast<uint64_t>(curve), static_cast<uint64_t>(static_cast<uint32_t>(id)));
                }
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

/// Reads each field of the kind in turn into the object find gives (null: skipped).
template <typename Find>
void ReadObjectBlocks(KZel& source, const char* kind, const KZel5TakeChannels& take, Find find)
{
    while (source.FieldReadBegin(kind)) {
        const KString name = KZelObject::StripPrefix(source.FieldReadS());
        KZelObject* object = find(name);
        if (object && source.FieldReadBlockBegin()) {
            KZel5ReadObjectChannels(source, *object, &take);
            if (KZelNode* node = KZelCheckedCast<KZelNode>(object)) {
                KZelGeometry* geometry = node->GetGeometry();
                if (geometry && source.IsBeforeVersion6())
                    geometry->CleanShapeChannels(take.mLayer);
            }
            source.FieldReadBlockEnd();
        }
        source.FieldReadEnd();
    }
}

bool ReadTakeContent(Reader& reader, KZel& source, KZelScene& scene, KZelTakeInfo& info)
{
    TimeWarpNodes nodes;
    KSet* warpCurves = SceneTimeWarpSet(scene, info.mImportName);
    ReadTimeWarps(source, scene, warpCurves, nodes);
    nodes.Install();

    // The take list read the main block's thumbnail already.
    if (!info.GetTakeThumbnail())
        info.SetTakeThumbnail(reader.ReadThumbnail());

    KZelAnimStack* stack =
        KZelCheckedCast<KZelAnimStack>(scene.FindSrcObject(KZelAnimStack::ClassId, info.mImportName.Buffer(), 0));
    KZelAnimLayer* layer =
        stack ? KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
    if (!layer)
        return false;

    // Generic nodes and constraints keep their channels as stored.
    KZel5TakeChannels take;
    take.mLayer = layer;
    take.mMerge = reader.BoolOption("Merge_Layer_and_Timewarp", false);
    take.mWarpNodes = &nodes.Nodes();
    take.mWarpCurves = warpCurves;
    KZel5TakeChannels asStored = take;
    asStored.mMerge = false;
    KZel5TakeChannels material = take;
    material.mShininess = true;
    KZelCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    KZelNode* switcherNode = switcher ? switcher->GetNode(0) : nullptr;
    ReadObjectBlocks(source, "Model", take, [&](const KString& name) -> KZelObject* {
        if (name == "Camera Switcher" || name == "Model::Camera Switcher")
            return switcherNode;
        int index = -1;
        const uint64_t value = reader.mModelNames.Get(name.Buffer(), &index);
        return index >= 0 ? reinterpret_cast<KZelNode*>(static_cast<uintptr_t>(value)) : nullptr;
    });
    ReadObjectBlocks(source, "GenericNode", asStored, [&](const KString& name) -> KZelObject* {
        return scene.FindSrcObject(KZelGenericNode::ClassId, name.Buffer(), 0);
    });
    ReadObjectBlocks(source, "Texture", take, [&](const KString& name) -> KZelObject* {
        return KZelCheckedCast<KZelFileTexture>(scene.GetTexture(name.Buffer()));
    });
    ReadObjectBlocks(source, "Material", material, [&](const KString& name) -> KZelObject* {
        return scene.GetMaterial(name.Buffer());
    });
    ReadObjectBlocks(source, "Constraint", asStored, [&](const KString& name) -> KZelObject* {
        return scene.FindSrcObject(KZelConstraint::ClassId, name.Buffer(), 0);
    });
    return true;
}

/// The take file's error as the reader's: 3 stays 3, 0 stays 0, anything else is unidentified.
void RecordTakeFileError(Reader& reader, const TakeFile& file)
{
    const int id = file.mErrorId;
    const int number = id == KZel::eFileNotOpened ? KZelReader::eFileNotOpened
                       : id == 0                  ? KZelReader::eFileCorrupted
                                                  : KZelReader::eUnidentifiedError;
    reader.mError.SetLastError(number, file.mMessage.Buffer());
}

bool ReadTake(Reader& reader, KZelScene& scene, KZelTakeInfo& info)
{
    KZelAnimStack* stack = KZelAnimStack::Create(&scene, info.mName.Buffer());
    if (!stack)
        return false;
    stack->Reset(&info);
    KZelAnimLayer* layer = KZelAnimLayer::Create(&scene, "Layer0");
    if (!layer)
        return false;
    stack->AddMember(layer);

    KZel& zel = *reader.mZel;
    bool ok = true;
    if (zel.FieldReadBegin("FileName")) {
        const KString stored(zel.FieldReadS());
        zel.FieldReadEnd();
        if (zel.IsEmbedded()) {
            // Newer files keep every take in its own block; a file beside them is never read.
            ok = ReadTakeContent(reader, zel, scene, info);
        } else {
            TakeFile file;
            if (OpenTakeFile(reader, stored, file)) {
                ok = ReadTakeContent(reader, *file.mZel, scene, info);
            } else {
                RecordTakeFileError(reader, file);
                ok = false;
            }
        }
    } else {
        ok = ReadTakeContent(reader, zel, scene, info);
    }
    return ok && KZel5ShiftTakeToImportOffset(scene, info, &reader.mError);
}

} // namespace

bool KZel5ReadTakeInfos(KZelReaderZelImpl& reader)
{
    for (int i = 0; i < reader.mTakeInfos.GetCount(); ++i)
        ZelSdkFreeObject(reader.mTakeInfos[i]);
    reader.mTakeInfos.Clear();
    reader.SetStringOption(kCurrentTake, KString());
    KZel& zel = *reader.mZel;
    bool found = false;
    if (zel.FieldReadBegin("Takes")) {
        if (zel.FieldReadBlockBegin()) {
            const KString current(zel.FieldReadS("Current", ""));
            reader.SetStringOption(kCurrentTake, current);
            while (zel.FieldReadBegin("Take")) {
                KZelTakeInfo* info = ZelSdkAllocObject<KZelTakeInfo>();
                if (!info) {
                    zel.FieldReadEnd();
                    break;
                }
                info->mName = zel.FieldReadS();
                if (zel.FieldReadBlockBegin()) {
                    bool fromBlock = true;
                    if (zel.FieldReadBegin("FileName")) {
                        const KString stored(zel.FieldReadS());
                        zel.FieldReadEnd();
                        if (!zel.IsEmbedded()) {
                            fromBlock = false;
                            TakeFile file;
                            if (OpenTakeFile(reader, stored, file))
                                ReadTakeSpans(*file.mZel, *info);
                        }
                    }
                    if (fromBlock) {
                        ReadTakeSpans(zel, *info);
                        info->SetTakeThumbnail(reader.ReadThumbnail());
                    }
                    zel.FieldReadBlockEnd();
                }
                info->mImportName = info->mName;
                if (reader.mTakeInfos.Add(info) < 0) {
                    ZelSdkFreeObject(info);
                } else if (info->mName == current) {
                    found = true;
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    if (!found)
        reader.SetStringOption(kCurrentTake, reader.mTakeInfos.GetCount() > 0 ? reader.mTakeInfos[0]->mName
                                                                              : KString());
    return true;
}

bool KZel5ReadTakes(KZelReaderZelImpl& reader)
{
    KZelScene* scene = reader.mScene;
    if (!scene)
        return false;
    KZel& zel = *reader.mZel;
    bool ok = true;
    zel.FieldReadResetPosition();
    if (zel.FieldReadBegin("Takes")) {
        if (zel.FieldReadBlockBegin()) {
            while (zel.FieldReadBegin("Take")) {
                const KString name(zel.FieldReadS());
                KZelTakeInfo* info = name.IsEmpty() ? nullptr : FindTakeInfo(reader, name);
                if (info && info->mSelect && zel.FieldReadBlockBegin()) {
                    if (ReadTake(reader, *scene, *info))
                        scene->SetTakeInfo(*info);
                    else
                        ok = false;
                    zel.FieldReadBlockEnd();
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    const KString current = reader.StringOption(kCurrentTake, KString());
    if (!current.IsEmpty() && scene->GetTakeInfo(current))
        scene->ActiveAnimStackName.Set(current);
    return ok;
}

bool KZel5ShiftTakeToImportOffset(KZelScene& scene, KZelTakeInfo& info, KError* error)
{
    KZelAnimStack* stack =
        KZelCheckedCast<KZelAnimStack>(scene.FindSrcObject(KZelAnimStack::ClassId, info.mImportName.Buffer(), 0));
    if (!stack)
        return true;
    KTime shift = info.mImportOffset;
    if (info.mImportOffsetType != 1) {
        KTimeSpan span(LargestTime(), SmallestTime());
        bool any = false;
        for (int l = 0; l < stack->GetSrcObjectCount(KZelAnimLayer::ClassId); ++l) {
            KZelAnimLayer* layer = KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId, l));
            if (!layer)
                continue;
            for (int c = 0; c < layer->GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++c) {
                KZelAnimCurveNode* curveNode =
                    KZelCheckedCast<KZelAnimCurveNode>(layer->GetSrcObject(KZelAnimCurveNode::ClassId, c));
                if (curveNode) {
                    any = true;
                    curveNode->GetAnimationInterval(span);
                }
            }
        }
        if (!any || span.GetStart() > span.GetStop())
            return true;
        shift = info.mImportOffset - span.GetStart();
    }
    if (shift == KTime(0))
        return true;
    // Every curve of the stack moves, those of materials, textures and constraints too, so that
    // the take stays in step with itself. Each curve moves once.
    KArrayTemplate<KZelAnimCurve*> all;
    GetAllAnimCurves(stack, all);
    KArrayTemplate<KZelAnimCurve*> curves;
    for (int i = 0; i < all.GetCount(); ++i) {
        if (all[i] && curves.Find(all[i]) < 0)
            curves.Add(all[i]);
    }
    // The filter refuses a curve whose keys would leave the time range; then nothing moves at
    // all, the take is read as stored and the refusal is recorded.
    for (int i = 0; i < curves.GetCount(); ++i) {
        const int keys = curves[i]->KeyGetCount();
        if (keys <= 0)
            continue;
        const __int128 first = static_cast<__int128>(curves[i]->KeyGetTime(0).Get()) + shift.Get();
        const __int128 last = static_cast<__int128>(curves[i]->KeyGetTime(keys - 1).Get()) + shift.Get();
        if (first < KFCURVEFILTER_LOWEST_TIME.Get() || last > KFCURVEFILTER_HIGHEST_TIME.Get()) {
            if (error)
                error->SetLastError(KZelReader::eFileCorrupted, "TimeShiftAndScaleFilter, No key were changed by filter.");
            return true;
        }
    }
    KZelAnimCurveFilterTSS filter;
    KTime start = SmallestTime();
    KTime stop = LargestTime();
    filter.SetStartTime(start);
    filter.SetStopTime(stop);
    filter.SetShift(shift);
    filter.Apply(curves.GetArray(), curves.GetCount());
    info.mLocalTimeSpan = KTimeSpan(info.mLocalTimeSpan.GetStart() + shift, info.mLocalTimeSpan.GetStop() + shift);
    return true;
}

} // namespace zelsdk_2012_0
