#ifndef ZEL_IO_KZELWRITEUNDO_H
#define ZEL_IO_KZELWRITEUNDO_H
// Internal: not part of the interface.

#include "scene/kzelobjectwatch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

class KZelAnimCurveNode;
class KZelAnimEvaluator;
class KZelAnimStack;
class KZelDocument;
class KZelFileTexture;
class KZelNode;
class KZelLayerContainer;
class KZelObject;
class KZelProperty;
class KZelScene;
class KZelSdkManager;
class KZelSurfaceMaterial;
class KZelTakeInfo;
class KZelThumbnail;
class KZelVideo;

/// The property values of one object - with whether each is its own or inherited, and unless
/// told otherwise the property flags - for a step that changes the object only while it is
/// written: Restore puts back what changed since.
class KZelKeptProperties
{
public:
    explicit KZelKeptProperties(KZelObject& object, bool flags = true);
    ~KZelKeptProperties();
    KZelKeptProperties(const KZelKeptProperties&) = delete;
    KZelKeptProperties& operator=(const KZelKeptProperties&) = delete;

    void Restore();

private:
    class KValue;
    std::vector<KValue> mValues;
};

/// The names of objects, each with its namespace apart, for a step that renames them only while
/// they are written: Restore puts back what changed since.
class KZelKeptNames
{
public:
    explicit KZelKeptNames(const std::vector<KZelObject*>& objects);
    ~KZelKeptNames();
    KZelKeptNames(const KZelKeptNames&) = delete;
    KZelKeptNames& operator=(const KZelKeptNames&) = delete;

    void Restore() const;

private:
    struct KName;
    std::vector<KName> mNames;
};

/// A document's take descriptions and its stacks' descriptions, spans and thumbnails, for a
/// step that completes them only while they are written (a description for a stack without
/// one, spans where they were unset): Restore deletes the descriptions made since and puts
/// back the spans of the kept ones, which stay the very objects a caller may hold, and the
/// stacks' own values.
class KZelKeptTakeInfos
{
public:
    explicit KZelKeptTakeInfos(KZelDocument& document);
    ~KZelKeptTakeInfos();
    KZelKeptTakeInfos(const KZelKeptTakeInfos&) = delete;
    KZelKeptTakeInfos& operator=(const KZelKeptTakeInfos&) = delete;

    void Restore();

private:
    struct KTake;
    struct KStack;
    KZelDocument& mDocument;
    std::vector<KTake> mTakes;
    std::vector<KStack> mStacks;
};

/// An export is a read of the caller's scene, yet the writers prepare the scene for their
/// file in place: they rename, turn and re-pivot nodes, resample curves, triangulate and bake
/// meshes, connect videos. A KZelWriteUndo, made before the preparation, notes what a step is
/// about to change; Undo (at the latest when it goes) puts each noted part back, the last
/// noted first, and then destroys every object made since it was made - the objects a
/// preparation added to the scene and the copies a write worked on. The objects a writer
/// destroys itself before Undo are no business of it.
class KZelWriteUndo
{
public:
    explicit KZelWriteUndo(KZelSdkManager& manager);
    ~KZelWriteUndo();
    KZelWriteUndo(const KZelWriteUndo&) = delete;
    KZelWriteUndo& operator=(const KZelWriteUndo&) = delete;

    /// The names of every object of the document and of the documents inside it.
    void KeepNames(KZelDocument& document);
    /// The same for objects already gathered with Objects.
    void KeepNames(const std::vector<KZelObject*>& objects);
    /// The object's sources, in their order: sources that come are disconnected again,
    /// sources that go are connected again.
    void KeepSources(KZelObject& object);
    /// The same for the sources of one property; the order of each source's destinations
    /// is kept as well.
    void KeepSources(const KZelProperty& property);
    /// The geometry's layers step aside for new ones, which the write may fill and reorder at
    /// will: they hold copies of the material and texture elements, which the write may
    /// rewrite, and lend the other elements, which it may move but not change. Undo destroys
    /// what the write made and puts the geometry's own layers back, the very elements a
    /// caller may hold.
    void KeepLayers(KZelLayerContainer& container);
    /// The property values of the object (with whether each is its own or inherited).
    void KeepProperties(KZelObject& object);
    /// The properties and file names of a texture or a video, names that were empty included
    /// (which their setters refuse).
    void KeepFileNames(KZelFileTexture& texture);
    void KeepFileNames(KZelVideo& video);
    /// For the node and every node below it: both pivot sets, the limits and every property
    /// value, and the curves that animate the node's properties, which step aside for copies
    /// the write may change or destroy at will: Undo puts the very curves back, untouched.
    void KeepTransforms(KZelNode* root);
    /// The node shows a copy of its geometry (with its deformers and blend-shape animation)
    /// in its place, the write's own to change - triangulate in place, deform; Undo puts the
    /// node's own geometry back. False, nothing changed, for a node without geometry or when
    /// the copy cannot be made.
    bool StandIn(KZelNode& node);
    /// The textures connected to each texture channel of the material.
    void KeepTextures(KZelSurfaceMaterial& material);
    /// What the mesh and Collada writers change of a scene's geometry: every node's geometry
    /// has a stand-in (StandIn), and the materials keep their textures (the writers move
    /// them onto the stand-ins' layer elements). With changedInPlace, only the geometry of
    /// the nodes it names has a stand-in; any other geometry keeps its layers (KeepLayers) and
    /// its node its sources, as the write only moves elements and reconnects materials there.
    void KeepGeometries(KZelScene& scene, const std::function<bool(KZelNode&)>& changedInPlace = nullptr);
    /// A step of the caller's own, run by Undo in its turn.
    void Add(std::function<void()> step);
    /// Runs a change of the curves that animate the scene's nodes (a pivot bake makes curve
    /// nodes where there were none). The scene's evaluator keeps the curve nodes it found
    /// until its state is reset: it is reset after the change, and again at the end of Undo,
    /// once the curves are back, so that the write and the caller's later evaluations see
    /// the curves there are.
    void ChangeCurves(KZelScene& scene, const std::function<void()>& change);

    /// Every object of the document and of the documents inside it, each once.
    static std::vector<KZelObject*> Objects(KZelDocument& document);

    /// Every noted part back, the last first, then the new objects destroyed. Once.
    void Undo();

private:
    /// Both pivot sets of the node, states included.
    void KeepPivots(KZelNode& node);
    /// The order of the property's destinations, once per undo: its step, the first to note
    /// them, runs after every step noted since.
    void KeepDestinations(const KZelProperty& property);
    /// The node's limits, switches and all: the transform reads the rotation switch from
    /// them, not from the properties, and setting those leaves them as they are.
    void KeepLimits(KZelNode& node);
    /// The curve node's values and its curves.
    void KeepCurves(KZelAnimCurveNode& curveNode);
    /// Each curve of the channel gives its place to a copy of itself; the channel's kept
    /// sources bring it back.
    void StandInCurves(KZelProperty& channel);
    void DestroyNewObjects();

    KZelSdkManager& mManager;
    /// Objects of this id and above were made after this.
    uint64_t mFirstNewId;
    std::vector<std::function<void()>> mSteps;
    /// The properties (page, id) whose destinations are kept.
    std::set<std::pair<const void*, int>> mDestinationsKept;
    /// The evaluators of the scenes whose curves changed, watched.
    std::vector<std::shared_ptr<KZelObjectWatchOf<KZelAnimEvaluator>>> mEvaluators;
};

} // namespace zelsdk_2012_0

#endif
