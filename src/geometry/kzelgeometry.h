#ifndef ZEL_GEOMETRY_KZELGEOMETRY_H
#define ZEL_GEOMETRY_KZELGEOMETRY_H

#include "core/karraytemplate.h"
#include "core/kerror.h"
#include "core/kstring.h"
#include "geometry/kzeldeformer.h"
#include "geometry/kzelgeometrybase.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelxmatrix.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KFCurve;
class KZelAnimCurve;
class KZelAnimLayer;
class KZelBlendShapeChannel;
class KZelGeometryWeightedMap;
class KZelShape;

/// The base of the geometries that deformers bend: over the control points and layers it
/// keeps the deformers (source objects, in order), an optional pivot that can be baked into
/// the points and normals, and the links to the weighted maps between geometries.
class KZelGeometry : public KZelObjectClass<KZelGeometry, KZelGeometryBase>
{
public:
    /// An int, so that -1 (no error recorded) is one of its values.
    enum EError : int
    {
        eIndexOutOfRange = 0,
        eNullParameter = 1,
        eShapeAlreadyAdded = 2,
        eShapeInvalidName = 3,
        eShapeNameClash = 4,
        eShapeNoCurveFound = 5,
        eUnknownError = 6,
        eErrorCount
    };

    /// How a parametric surface is shown; surfaces store and copy the value only (4 when
    /// they are made).
    enum ESurfaceMode : int32_t
    {
    };

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    // Deformers. Out-of-range indices record eIndexOutOfRange and answer null.
    /// Its index; -1 for null or when the connection is refused.
    int AddDeformer(KZelDeformer* deformer);
    /// Disconnects the deformer (it is not destroyed) and answers it.
    KZelDeformer* RemoveDeformer(int index);
    int GetDeformerCount() const;
    /// Of one type; eUnidentified counts them all.
    int GetDeformerCount(KZelDeformer::EDeformerType type) const;
    KZelDeformer* GetDeformer(int index) const;
    /// The index-th deformer of the type; eUnidentified is any type.
    KZelDeformer* GetDeformer(int index, KZelDeformer::EDeformerType type) const;
    /// Disconnects every blend shape; none is destroyed.
    void ClearShape();

    // Shapes: every target of every channel of every blend shape, in deformer, channel and
    // target order, has a flat index k. b counts the blend shapes only, c the channels of
    // one. A shape's channel percentage is its default-shape value and carries its
    // animation. Errors are recorded as the operations say.
    /// The number of flat indices.
    int GetShapeCount() const;
    /// The channel's target count; -1 (eIndexOutOfRange) for an invalid b or c.
    int GetShapeCount(int b, int c) const;
    /// The channel's AddTargetShape; false with eNullParameter for null, eIndexOutOfRange for
    /// an invalid b or c.
    bool AddShape(int b, int c, KZelShape* shape, double fullWeight);
    /// Null, with eIndexOutOfRange, for an invalid b, c or k.
    KZelShape* GetShape(int b, int c, int k);
    const KZelShape* GetShape(int b, int c, int k) const;
    /// The older interface: shape becomes the only target of a new channel (full weight 100)
    /// of the first blend shape, made when there is none, and the geometry gets a double
    /// property of the name trimmed of blanks. The shape's flat index; -1 with
    /// eNullParameter, eShapeInvalidName (a blank name), eShapeNameClash (a channel's first
    /// target already has the name), eShapeAlreadyAdded, or eUnknownError when the blend
    /// shape or channel cannot be made. The shape's own name is not changed.
    virtual int AddShape(KZelShape* shape, const char* name);
    /// Null, with eIndexOutOfRange, outside the flat indices.
    virtual KZelShape* GetShape(int k);
    virtual const KZelShape* GetShape(int k) const;
    /// The shape's object name; null, with eIndexOutOfRange, outside the flat indices.
    virtual const char* GetShapeName(int k) const;

    // Default-shape values: the percentages of the shapes' channels. Invalid indices, null
    // arguments and unknown names change nothing and read 0.
    void SetDefaultShape(int k, double percent);
    /// The first shape of that name.
    void SetDefaultShape(const char* name, double percent);
    void SetDefaultShape(KZelBlendShapeChannel* channel, double percent);
    /// eIndexOutOfRange for an invalid b.
    void SetDefaultShape(int b, int c, double percent);
    double GetDefaultShape(int k) const;
    /// The last shape of that name.
    double GetDefaultShape(const char* name) const;
    double GetDefaultShape(KZelBlendShapeChannel* channel) const;
    double GetDefaultShape(int b, int c) const;

    // The curves of the channel percentages in an animation layer, made when create is true.
    // Null without error when there is none.
    /// Null with eIndexOutOfRange outside the flat indices, eShapeNoCurveFound for a null
    /// layer.
    virtual KZelAnimCurve* GetShapeChannel(int k, KZelAnimLayer* layer, bool create = false);
    /// The first shape of that name; null with eShapeNoCurveFound for a null name or layer
    /// or an unknown name.
    virtual KZelAnimCurve* GetShapeChannel(const char* name, KZelAnimLayer* layer, bool create = false);
    /// Null with eShapeNoCurveFound for a null layer, eIndexOutOfRange for an invalid b or c.
    KZelAnimCurve* GetShapeChannel(int b, int c, KZelAnimLayer* layer, bool create = false);
    /// In the first layer of the scene's stack named takeName, else of its first stack; null
    /// outside a scene, and with eIndexOutOfRange outside the flat indices.
    virtual KFCurve* GetShapeChannel(int k, bool create, const char* takeName);

    /// A double property of that name, animatable and 0, unless the geometry has one.
    void CreateShapeChannelProperties(KString& name);

    // Shape animation left twice by older files.
    /// Every flat index, when the geometry is attached to a node.
    void CleanShapeChannels(KZelAnimLayer* layer);
    /// Unless the geometry is a mesh: the curves of the shape-channel property of shape k
    /// move to the property named after the shape, when both are animated in the layer with
    /// as many channels; the shape-channel curve node is destroyed.
    void CleanShapeChannel(KZelAnimLayer* layer, int k);

    // Names of the older file versions, for the writer of the oldest one: shapes are named
    // after themselves on a mesh, "Shape 01" and so on elsewhere, and the curve nodes of
    // their percentages in the take's first layer after the shapes. The names before are
    // kept until reverted or cleared.
    /// Every flat index, when the geometry is attached to a node.
    void ConvertShapeNamesToV5Format(KString takeName);
    void ConvertShapeNamesToV5Format(KString takeName, int k);
    /// Every flat index, when the geometry is attached to a node.
    void RevertShapeNamesToV6Format(KString takeName);
    void RevertShapeNamesToV6Format(KString takeName, int k);
    void ClearTemporaryShapeNames();

    // Weighted maps.
    /// The map that maps another geometry onto this one; null when none.
    KZelGeometryWeightedMap* GetSourceGeometryWeightedMap();
    /// The maps that map this geometry onto others.
    int GetDestinationGeometryWeightedMapCount() const;
    KZelGeometryWeightedMap* GetDestinationGeometryWeightedMap(int index);

    // Pivot.
    void SetPivot(KZelXMatrix& pivot);
    /// The identity when the geometry has no pivot.
    KZelXMatrix& GetPivot(KZelXMatrix& pivot) const;
    /// Transforms the control points, those of the blend-shape targets with as many points,
    /// and turns the normals of layer 0 by the pivot's rotation alone. The pivot stays. A
    /// pivot whose rotation cannot be had (an axis of length 0) leaves the normals alone.
    void ApplyPivot();

    /// The points and layers, then copies of the deformers, the blend-shape targets and the
    /// pivot.
    KZelObject& Copy(const KZelObject& other) override;

protected:
    // The converter gives new geometry the deformers, shapes and pivot of the one it converts.
    friend class KZelGeometryConverter;
    friend class KZelObjectClass<KZelGeometry, KZelGeometryBase>;
    KZelGeometry(KZelSdkManager& manager, const char* name);
    ~KZelGeometry() override;

    /// Releases the pivot, then destructs as a layer container.
    void Destruct(bool recursive, bool dependents) override;

    /// Destroys this geometry's deformers and connects clones of the source's.
    void CopyDeformers(const KZelGeometry* source);
    /// Destroys the targets of this geometry's blend shapes, disconnects the blend shapes and
    /// rebuilds the source's blend shapes, channels and targets (not their percentages).
    void CopyShapes(const KZelGeometry* source);
    /// The source's pivot; a geometry without one takes it only when it is not the identity.
    void CopyPivot(const KZelGeometry* source);

    /// "Shape 05 (Shape)" for k = 4; "" for a negative k.
    KString CreateShapeChannelName(int k);
    /// The name without trailing blanks, ending in " (Shape)".
    KString CreateShapeChannelName(KString name);

private:
    /// Records eIndexOutOfRange; null.
    KZelDeformer* OutOfRange() const;
    void ReleasePivot();

    KZelXMatrix* mPivot;
    mutable KError mError;
    // Owned strings, by flat index, kept by the older-format naming.
    KArrayTemplate<KString*> mShapeNames;
    KArrayTemplate<KString*> mOlderShapeNames;
    KArrayTemplate<KString*> mShapeChannelNames;
};

} // namespace zelsdk_2012_0

#endif
