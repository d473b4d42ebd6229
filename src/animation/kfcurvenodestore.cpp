/*
 * Writes curve node trees as nested file records and reads them back. Storing recurses through a
 * node's curve, channels and next layer, and each node writes a block of its own. Reading mirrors
 * this: ZelInternalRetrieve opens a node's block, and the creation functions it reaches for
 * "Channel" and "LayerChannel" records call it again for the nodes they find or make. A bad nested
 * record does not stop the read; it raises a count kept per thread, and the enclosing reads answer
 * false when that count grew. Time warps are stored as numbers, so the set that maps them must be
 * in place beforehand.
 */
#include "animation/kfcurvenode.h"

#include "animation/kfcurveplot.h"
#include "fileio/kzel.h"
#include "object/kdatatype.h"

#include <cstring>
#include <string>

namespace zelsdk_2012_0 {

/// The reading steps that need the node's private parts, and the nesting count of the records
/// being read on this thread.
struct KFCurveNode::RecordReader
{
    // Channels and layers both add to it, since each of their records goes through
    // ZelInternalRetrieve; a long chain of layers therefore uses up the same allowance as deep
    // channels.
    static thread_local int sDepth;
    /// How many records were refused on this thread: a read that sees it grow answers false.
    static thread_local int sRefusals;

    /// Counts one record level for as long as it lives.
    struct Level
    {
        Level() { ++sDepth; }
        ~Level() { --sDepth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    };

    // The creation functions return nodes, not success, so the count is what carries a refusal
    // from deep in the tree to the outermost read. The false result only shortens the callers'
    // code.
    static bool Refuse(KZel& file, const char* text)
    {
        file.GetError().SetLastError(KZel::eInvalidData, text);
        ++sRefusals;
        return false;
    }

    static bool IsType(const KFCurveNode& node, KDataType* type) { return type && node.GetDataType() == type; }

    static bool Contains(const char* name, const char* part) { return std::strstr(name, part) != nullptr; }

    /// The parent's channel a record name stands for; null when none.
    static KFCurveNode* FindChannel(const KFCurveNode& parent, const std::string& name)
    {
        // The data type is tried before the name, so "R" finds a rotation channel whatever it is
        // called; ZelStore writes these letters when asked for short names. Without a channel of
        // that type the letter is looked up as a plain name below.
        if (name.size() == 1) {
            KDataType* type = nullptr;
            if (name == "R")
                type = KDataTypeLclRotation::DataType;
            else if (name == "S")
                type = KDataTypeLclScaling::DataType;
            else if (name == "T")
                type = KDataTypeLclTranslation::DataType;
            if (type) {
                if (KFCurveNode* found = parent.Find(type))
                    return found;
            }
        }
        const int index = parent.Find(name.c_str());
        if (index >= 0)
            return parent.Get(index);
        // Last try: drop a bracketed suffix and at most two blanks before it. "Size  (cm)" has its
        // bracket at 6, end moves back to 4 and "Size" is looked up; a third blank would stay in
        // the name.
        const size_t bracket = name.find('(');
        if (bracket == std::string::npos)
            return nullptr;
        size_t end = bracket;
        for (int blanks = 0; blanks < 2 && end > 0 && name[end - 1] == ' '; ++blanks)
            --end;
        const int cut = parent.Find(name.substr(0, end).c_str());
        return cut >= 0 ? parent.Get(cut) : nullptr;
    }

    /// A layer has no more channels than the node it layers.
    static bool HasRoomForChannel(const KFCurveNode& parent)
    {
        // With a base of three channels, a layer that already has three gets no fourth. A node
        // without a base, or one that is its own base, has no limit.
        const KFCurveNode* base = parent.mObjectLayer;
        return !base || base == &parent || parent.GetCount() < base->GetCount();
    }

    // A record without the field reads as 0. A refused type leaves the node's layer type as it was
    // and the rest of the record is still read.
    static bool ReadLayerType(KZel& file, KFCurveNode& node)
    {
        const int type = file.FieldReadI("LayerType", 0);
        if (type < eLayerTypeNone || type > eLayerTypeQuat)
            return Refuse(file, "Curve node record with an unknown layer type");
        node.SetLayerType(type, nullptr);
        return true;
    }

    static void ReadTimeWarp(KZel& file, KFCurveNode& node)
    {
        // 0 stands for no time warp. A number the shared set does not know leaves the node's time
        // warp alone.
        const int number = file.FieldReadI("TimeWarpID", 0);
        KFCurveNode* timeWarp = number != 0 ? KFCurve_FindTWFromNickNumber(number) : nullptr;
        if (!timeWarp)
            return;
        const char* name = node.GetName();
        const bool axis = std::strcmp(name, "X") == 0 || std::strcmp(name, "Y") == 0 || std::strcmp(name, "Z") == 0;
        // A warp stored on an X, Y or Z channel of the base layer is given to the parent, so it
        // covers all axes. This needs the layer id, which must be read before.
        KFCurveNode* owner = node.mParent && node.mLayerID == 0 && axis ? node.mParent : &node;
        owner->TimeWarpSet(timeWarp);
    }

    /// The layer types older files got wrong; only the stored type changes.
    static void CorrectLayerType(KZel& file, KFCurveNode& node)
    {
        // The tests use the number of channels, so this has to run after they were read.
        const char* name = node.GetName();
        const int children = node.GetCount();
        const bool rotation = IsType(node, KDataTypeLclRotation::DataType);
        const bool translation = IsType(node, KDataTypeLclTranslation::DataType);
        const bool scaling = IsType(node, KDataTypeLclScaling::DataType);
        if (rotation || std::strcmp(name, "R") == 0) {
            if (children == 3)
                node.mLayerType = eLayerTypeEulerXYZ;
            else if (node.mLayerType == eLayerTypeEulerXYZ)
                node.mLayerType = eLayerTypeNone;
        }
        // These two tests are not exclusive: a name with both "Translation" and "Scaling" ends up
        // as eLayerTypeMult, because the later one wins.
        if (translation || std::strcmp(name, "T") == 0 || Contains(name, "Translation"))
            node.mLayerType = eLayerTypeAdd;
        if (scaling || std::strcmp(name, "S") == 0 || Contains(name, "Scaling"))
            node.mLayerType = eLayerTypeMult;
        if (file.ProjectGetCurrentSectionVersion() != 4000 || node.mLayerType == eLayerTypeNone)
            return;
        // True for a typed node whose name holds the letter without being just that letter. A
        // rotation node named "Lcl Rotation" qualifies and loses its layer type again; one named
        // "R" keeps it.
        const auto misnamed = [&](const char* letter, bool typed) {
            return typed && Contains(name, letter) && std::strcmp(name, letter) != 0;
        };
        if (misnamed("R", rotation) || misnamed("T", translation) || misnamed("S", scaling))
            node.mLayerType = eLayerTypeNone;
    }

    /// Steps shared by the full block read and the layer-only read.
    static void ReadLayersAndTimeWarp(KZel& file, KFCurveNode& node, bool onlyDefaults, bool readChildren,
                                      bool createMissing, bool withColor)
    {
        // The id comes first because the layer check and the time warp step below both compare
        // against it.
        node.mLayerID = file.FieldReadI("LayerID", 0);
        ReadLayerType(file, node);
        if (readChildren) {
            // The call returns null once no "Channel" record is left; records it passes over do
            // not end the loop.
            while (KFCurveNodeCreate(&file, &node, onlyDefaults, createMissing, withColor)) {
            }
        }
        KFCurveNodeLayerCreate(&file, &node, onlyDefaults);
        // A record read again into a node may give it an id that its kept layers no longer follow.
        if (node.mNextLayer && node.mNextLayer->mLayerID <= node.mLayerID) {
            node.LayerSet(nullptr, true);
            Refuse(file, "Curve node layer ids do not increase");
        }
        ReadTimeWarp(file, node);
        CorrectLayerType(file, node);
    }
};

thread_local int KFCurveNode::RecordReader::sDepth = 0;
thread_local int KFCurveNode::RecordReader::sRefusals = 0;

// fieldName is the record's own name: nested calls pass "Channel" or "LayerChannel", the names the
// reading functions look for. Fields at their default, such as a layer id of 0, are left out and
// come back through the reader's defaults.
bool KFCurveNode::ZelStore(KZel* file, bool onlyDefaults, bool shortNames, bool omitUserNames, const char* fieldName,
                           bool withColor, KFCurve::ZelStoreVersionID version, const KSet* timeWarps)
{
    if (!file || !fieldName)
        return false;
    const char* name = GetName();
    if (shortNames) {
        if (RecordReader::IsType(*this, KDataTypeLclTranslation::DataType))
            name = "T";
        else if (RecordReader::IsType(*this, KDataTypeLclRotation::DataType))
            name = "R";
        else if (RecordReader::IsType(*this, KDataTypeLclScaling::DataType))
            name = "S";
    }
    file->FieldWriteBegin(fieldName);
    file->FieldWriteC(name);
    file->FieldWriteBlockBegin();
    if (!omitUserNames && std::strcmp(GetTimeWarpName(), GetName()) != 0)
        file->FieldWriteC("UserName", GetTimeWarpName());
    // Numbers come from the caller's set when given, otherwise from the shared one. A time warp
    // found in neither gets no field.
    int number = 0;
    if (mTimeWarp && (timeWarps ? KFCurve_FindNickNumberFromTW(number, mTimeWarp, *timeWarps)
                              : KFCurve_FindNickNumberFromTW(number, mTimeWarp)))
        file->FieldWriteI("TimeWarpID", number);
    if (mFCurve)
        mFCurve->ZelStore(file, onlyDefaults, withColor, version);
    for (int i = 0; i < GetCount(); ++i)
        Get(i)->ZelStore(file, onlyDefaults, shortNames, omitUserNames, "Channel", withColor, version, timeWarps);
    if (mLayerID != 0)
        file->FieldWriteI("LayerID", mLayerID);
    if (mLayerType != eLayerTypeNone)
        file->FieldWriteI("LayerType", mLayerType);
    // Layer curves are stored without colour.
    if (mNextLayer && !onlyDefaults)
        mNextLayer->ZelStore(file, false, shortNames, omitUserNames, "LayerChannel", false, version, timeWarps);
    file->FieldWriteBlockEnd();
    file->FieldWriteEnd();
    return true;
}

bool KFCurveNode::ZelRetrieve(KZel* file, bool onlyDefaults, bool createMissing, bool withColor)
{
    if (!file || !file->FieldReadBegin("Channel"))
        return false;
    const char* name = file->FieldReadC();
    if (mNameInfo)
        mNameInfo->mName = name ? name : "";
    // The record name serves as the time warp name until a "UserName" field in the block replaces
    // it. ZelStore omits that field when both names are equal.
    SetTimeWarpName(name);
    const bool sound = ZelInternalRetrieve(file, onlyDefaults, createMissing, withColor);
    file->FieldReadEnd();
    return sound;
}

// The caller must have opened the record and must close it; only the block inside is opened and
// closed here. The result is false if this node or anything nested in it was refused, though what
// could be read stays in the node.
bool KFCurveNode::ZelInternalRetrieve(KZel* file, bool onlyDefaults, bool createMissing, bool withColor)
{
    if (!file)
        return false;
    RecordReader::Level level;
    // Checked before the block is opened, so this early return owes no FieldReadBlockEnd.
    if (RecordReader::sDepth > kMaxRecordDepth)
        return RecordReader::Refuse(*file, "Curve node records nested too deep");
    if (!file->FieldReadBlockBegin())
        return false;
    const int refusals = RecordReader::sRefusals;
    ZelTimeWarpNameRetrieve(file);
    // An existing curve is read in place. A new one is kept only if the node has no channels, as a
    // node holds either a curve or channels.
    if (mFCurve) {
        KFCurveCreate(file, mFCurve, onlyDefaults, withColor);
    } else if (KFCurve* curve = KFCurveCreate(file, onlyDefaults, withColor)) {
        if (GetCount() > 0)
            curve->Destroy();
        else
            FCurveSet(curve, true);
    }
    RecordReader::ReadLayersAndTimeWarp(*file, *this, onlyDefaults, true, createMissing, withColor);
    file->FieldReadBlockEnd();
    return RecordReader::sRefusals == refusals;
}

// Opens no block and reads no channels, so the file must already stand inside the node's block.
// The last two arguments have no effect.
bool KFCurveNode::ZelLayerAndTimeWarpRetrieve(KZel* file, bool onlyDefaults, bool, bool)
{
    if (!file)
        return false;
    const int refusals = RecordReader::sRefusals;
    RecordReader::ReadLayersAndTimeWarp(*file, *this, onlyDefaults, false, false, false);
    return RecordReader::sRefusals == refusals;
}

bool KFCurveNode::ZelTimeWarpNameRetrieve(KZel* file)
{
    if (!file)
        return false;
    const char* userName = file->FieldReadC("UserName", "");
    if (userName && *userName)
        SetTimeWarpName(userName);
    return true;
}

KFCurveNode* KFCurveNodeCreate(KZel* file, KFCurveNode* parent, bool onlyDefaults, bool createMissing,
                               bool withColor)
{
    if (!file)
        return nullptr;
    // Records that find no channel are passed over in a loop: a file may hold any number of them.
    for (;; withColor = false) {
        // Once a record has been passed over, the loop header switches withColor off for the
        // records that follow in this call.
        if (!file->FieldReadBegin("Channel"))
            return nullptr;
        const char* value = file->FieldReadC();
        const std::string name = value ? value : "";
        KFCurveNode* node = parent ? KFCurveNode::RecordReader::FindChannel(*parent, name) : nullptr;
        if (!node) {
            // A missing channel is not made under a parent that has its own curve, nor when the
            // caller forbids it. Without a parent nothing can be found, so a new root node is
            // made.
            const bool skip = (parent && parent->FCurveGet()) || !createMissing;
            if (!skip && parent && !KFCurveNode::RecordReader::HasRoomForChannel(*parent)) {
                KFCurveNode::RecordReader::Refuse(*file, "Curve node layer with more channels than its base");
            } else if (!skip) {
                node = KFCurveNodeCreate(name.c_str(), nullptr, KFCurveNode::eLayerTypeNone, 0);
                if (node && parent)
                    parent->Add(node);
            }
            if (!node) {
                // The passed over record must be closed, or the next FieldReadBegin would search
                // inside it.
                file->FieldReadEnd();
                continue;
            }
        }
        node->ZelInternalRetrieve(file, onlyDefaults, createMissing, withColor);
        file->FieldReadEnd();
        // Possible only after the read, which sets the layer id. The channel of a layer is tied to
        // the base node's channel of the same name and takes over its name info.
        if (node->GetLayerID() >= 1 && parent && parent->ObjectLayerGet()) {
            KFCurveNode* base = parent->ObjectLayerGet();
            const int index = base->Find(name.c_str());
            if (KFCurveNode* channel = index >= 0 ? base->Get(index) : nullptr) {
                node->ObjectLayerSet(channel);
                node->SetNameInfo(channel->mNameInfo);
            }
        }
        return node;
    }
}

KFCurveNode* KFCurveNodeCreate(KZel* file, bool onlyDefaults, bool withColor)
{
    return KFCurveNodeCreate(file, nullptr, onlyDefaults, true, withColor);
}

KFCurveNode* KFCurveNodeLayerCreate(KZel* file, KFCurveNode* node, bool onlyDefaults)
{
    if (!file || !node || !file->FieldReadBegin("LayerChannel"))
        return nullptr;
    KFCurveNode* layer = KFCurveNodeCreate(node);
    if (!layer) {
        file->FieldReadEnd();
        return nullptr;
    }
    node->LayerSet(layer, true);
    // Set before the record is read, because the channels inside need the base node for their
    // limit and their links.
    layer->ObjectLayerSet(node->ObjectLayerGet());
    layer->ZelInternalRetrieve(file, onlyDefaults, true, false);
    file->FieldReadEnd();
    // Layers are chained by increasing id; any other chain would make the layer walks loop or
    // skip layers.
    if (layer->GetLayerID() <= node->GetLayerID()) {
        // For example, a layer with id 1 under a node with id 1 is dropped. LayerSet lets go of
        // it, so layer must not be used afterwards.
        node->LayerSet(nullptr, true);
        KFCurveNode::RecordReader::Refuse(*file, "Curve node layer ids do not increase");
        return nullptr;
    }
    return layer;
}

} // namespace zelsdk_2012_0
