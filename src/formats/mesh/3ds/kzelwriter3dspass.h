#ifndef ZEL_FORMATS_MESH_3DS_KZELWRITER3DSPASS_H
#define ZEL_FORMATS_MESH_3DS_KZELWRITER3DSPASS_H
// Internal: not part of the interface.

// What one 3DS export holds from FileCreate to the end of Write: the toolkit's file and
// database, the take it reads, the undo of its changes to the scene, and why it stopped.

#include "formats/mesh/3ds/kzelwriter3ds.h"
#include "core/ktime.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

struct chunkdb3ds;
struct ftkfile3ds;
struct scenesettings3ds;
class KZelWriteUndo;

struct KZelWriter3DS::KPass
{
    KPass() = default;
    KPass(const KPass&) = delete;
    KPass& operator=(const KPass&) = delete;
    /// Drops a file not yet written and frees the database.
    ~KPass();

    /// Whether the file is still open in the calling thread's table.
    bool FileIsHere() const;
    /// Closes the file without letting it replace the old one.
    void DiscardFile();

    ftkfile3ds* mFile = nullptr;
    chunkdb3ds* mDatabase = nullptr;
    scenesettings3ds* mSettings = nullptr;
    KZelScene* mScene = nullptr;
    KZelNode* mRootNode = nullptr;
    KZelAnimStack* mStack = nullptr;
    KZelAnimLayer* mLayer = nullptr;
    /// The undo of the write under way; null outside a write.
    KZelWriteUndo* mUndo = nullptr;
    bool mStopped = false;
    std::string mRefusal;
};

/// A mesh, NURBS, patch, light or camera node: one that gets a record of its own.
inline bool GetsRecord(const KZelNode* node)
{
    const KZelNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    const int type = attribute ? attribute->GetAttributeType() : KZelNodeAttribute::eAttributeUnidentified;
    return type == KZelNodeAttribute::eAttributeMesh || type == KZelNodeAttribute::eAttributeNurb ||
           type == KZelNodeAttribute::eAttributePatch || type == KZelNodeAttribute::eAttributeLight ||
           type == KZelNodeAttribute::eAttributeCamera;
}

/// A reference node ("Zel_Root", as readers make it), which the file leaves out: the nodes
/// below it are written as top-level nodes.
inline bool IsLeftOutReference(const KZelNode* node)
{
    return node && !GetsRecord(node) && std::strncmp(node->GetName(), "Zel_Roo", 7) == 0;
}

/// The last frame at 30 frames per second that a take ending at stop needs: a stop between
/// two frames takes the frame after it, which holds the last key's pose. Never below 0.
inline int64_t LastFrame3DS(KTime stop)
{
    const int64_t frames = stop.GetFrame(true, KTime::eTimeMode30);
    if (frames < 0)
        return 0;
    KTime frame;
    frame.SetTime(0, 0, 0, 1, 0, KTime::eTimeMode30);
    return frames < INT64_MAX / frame.Get() && stop.Get() > frames * frame.Get() ? frames + 1 : frames;
}

/// A value as the file stores it; a negative zero (as the axis changes make of 0) is written as 0.
inline float FileFloat(double value)
{
    return static_cast<float>(value) + 0.0f;
}

/// Curves a record's tracks read: the layer's own, and curves made for the record (constant
/// curves, converted copies), which go with the set.
class KCurveSet3DS
{
public:
    KCurveSet3DS() = default;
    KCurveSet3DS(const KCurveSet3DS&) = delete;
    KCurveSet3DS& operator=(const KCurveSet3DS&) = delete;
    ~KCurveSet3DS();

    /// A curve of one key at time 0 holding the value; null when it cannot be made.
    KFCurve* Constant(double value);
    /// A curve the set takes over.
    KFCurve* Own(KFCurve* curve);

private:
    std::vector<KFCurve*> mOwned;
};

} // namespace zelsdk_2012_0

#endif
