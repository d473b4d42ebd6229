#ifndef ZEL_SCENE_KZELNODE_H
#define ZEL_SCENE_KZELNODE_H

#include "core/karraytemplate.h"
#include "core/kerror.h"
#include "core/ktime.h"
#include "manager/kzelobjectclass.h"
#include "math/kamtransform.h"
#include "math/kzellimits.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

class KZelAnimLayer;
class KZelAnimStack;
class KZelCachedEffect;
class KZelCamera;
class KZelCameraStereo;
class KZelCameraSwitcher;
class KZelCharacter;
class KZelGeometry;
class KZelLight;
class KZelLine;
class KZelLodGroup;
class KZelMarker;
class KZelMesh;
class KZelNodeAttribute;
class KZelNull;
class KZelNurb;
class KZelNurbsCurve;
class KZelNurbsSurface;
class KZelOpticalReference;
class KZelPatch;
class KZelPose;
class KZelSkeleton;
class KZelSubdiv;
class KZelSurfaceMaterial;
class KZelTrimNurbsSurface;

/// How a node's scaling and rotation combine with its parent's: the transform model's own
/// types, "RrSs", "RSrs" and "Rrs".
typedef kAMInheritType ETransformInheritType;

/// How rotation curves interpolate: "OFF", "Classic", "Auto", "Slerp", "Squad".
enum EQuaternionInterpolation : int32_t {
    eQuatInterpOff = 0,
    eQuatInterpClassic = 1,
    eQuatInterpAuto = 2,
    eQuatInterpSlerp = 3,
    eQuatInterpSquad = 4
};

namespace KZelNode_internal {

/// One place where a character or its control set refers to a node.
struct KZelLinkToCharacter
{
    KZelCharacter* mCharacter;
    /// 0 a character link, 1 a control-set link, 2 an effector, 3 an auxiliary effector.
    int mLinkType;
    /// The character node id for types 0 and 1, the effector id for 2 and 3.
    int mNodeId;
    /// The auxiliary set id minus 1 for type 3, else 0.
    int mSetId;

    bool operator==(const KZelLinkToCharacter& other) const
    {
        return mCharacter == other.mCharacter && mLinkType == other.mLinkType && mNodeId == other.mNodeId &&
               mSetId == other.mSetId;
    }
};

} // namespace KZelNode_internal

/// A node of the scene hierarchy. Every relation but the character links is a connection of
/// its root property: children, attributes and materials are its source objects (told apart
/// by class, in connection order), its parent its first destination object of class KZelNode.
/// It carries 71 transform, pivot, limit and display properties, two pivot sets (its own,
/// mirrored into its transform model, and a conversion target) and its limits.
class KZelNode : public KZelObjectClass<KZelNode, KZelObject>
{
public:
    enum EError : int
    {
        eIndexOutOfRange = 0,
        eAttributeNotConnected = 1,
        eErrorCount = 2
    };
    /// Stored for readers and writers ("CullingOff", "CullingOnCCW", "CullingOnCW").
    enum ECullingMode
    {
        eCullingOff = 0,
        eCullingOnCCW = 1,
        eCullingOnCW = 2
    };
    enum EShadingMode
    {
        eHardShading = 0,
        eWireFrame = 1,
        eFlatShading = 2,
        eLightShading = 3,
        eTextureShading = 4,
        eFullShading = 5
    };
    // Files hold any int here and it is kept as read: the fixed type makes every int a value.
    enum EMultiTakeMode : int
    {
        eOldMultiTake = 0,
        eMultiTake = 1,
        eMonoTake = 2
    };
    enum EPivotSet
    {
        eSourcePivot = 0,
        eDestinationPivot = 1
    };
    enum EPivotState
    {
        ePivotActive = 0,
        ePivotInactive = 1
    };

    class KPivotSetData;
    struct KPivotSetTable;
    struct KPrivateData;

    /// The class's creator: null, with nothing made, when the node or its limits cannot be
    /// allocated.
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char* fileType, const char* fileSubType);

    // Hierarchy.
    /// Null for a node without parent.
    KZelNode* GetParent();
    const KZelNode* GetParent() const;
    /// Moves the node here from its parent, at the end of the children. False for null, for a
    /// node of another manager, for this node and for any of its ancestors: the hierarchy
    /// stays a tree.
    bool AddChild(KZelNode* node);
    /// Disconnects the node when it is a child; answers it either way.
    KZelNode* RemoveChild(KZelNode* node);
    /// The children; recursively, every descendant once.
    int GetChildCount(bool recursive = false) const;
    /// Null outside 0 to count - 1.
    KZelNode* GetChild(int index);
    const KZelNode* GetChild(int index) const;
    /// The first descendant, depth first and in child order, whose current (or, with initial,
    /// first) name is exactly name; this node's own name is not compared.
    KZelNode* FindChild(const char* name, bool recursive = true, bool initial = false);

    // Attributes, the source objects of class KZelNodeAttribute. One of them, named by
    // "DefaultAttributeIndex", is the default.
    int GetNodeAttributeCount() const;
    /// Null outside the attributes.
    KZelNodeAttribute* GetNodeAttributeByIndex(int index);
    const KZelNodeAttribute* GetNodeAttributeByIndex(int index) const;
    /// -1, with eAttributeNotConnected, for null or an attribute not attached.
    int GetNodeAttributeIndex(KZelNodeAttribute* attribute) const;
    int GetDefaultNodeAttributeIndex() const;
    /// False, with eIndexOutOfRange, outside the attributes.
    bool SetDefaultNodeAttributeIndex(int index);
    /// The default attribute; null when the default index names none.
    KZelNodeAttribute* GetNodeAttribute();
    const KZelNodeAttribute* GetNodeAttribute() const;
    /// Makes the attribute the node's only one and answers the former default, detached and
    /// the caller's. The others are detached, and destroyed unless another node holds them.
    /// An attribute already attached only becomes the default (null answered); null leaves
    /// the node without attribute (eIndexOutOfRange).
    KZelNodeAttribute* SetNodeAttribute(KZelNodeAttribute* attribute);
    /// False for null, an attribute of another manager or one already attached. The first
    /// attribute becomes the default; later ones leave the default where it is.
    bool AddNodeAttribute(KZelNodeAttribute* attribute);
    /// Detaches (never destroys) and answers the attribute; the default keeps naming the same
    /// attribute, or the one before a removed default.
    KZelNodeAttribute* RemoveNodeAttribute(KZelNodeAttribute* attribute);
    KZelNodeAttribute* RemoveNodeAttributeByIndex(int index);
    /// From what the node keeps of its sources: its one source when that is an attribute, with
    /// its attribute type; null when its sources are anything else. False when they changed
    /// since they were last summarised. root is the point of the node's root property (walks
    /// over many nodes hold it already).
    bool GetSoleSourceAttribute(const KZelConnectionPoint& root, KZelNodeAttribute*& attribute, int& type) const;
    /// Reads the node's sources and keeps what the call above answers, until they change.
    void SummariseSources();

    /// One source of the node as a walk of the hierarchy reads it.
    struct SourceSummary
    {
        /// The source as a node; null for another object.
        KZelNode* mChild;
        /// The source as an attribute; for a child, its one source when that is an attribute.
        KZelNodeAttribute* mAttribute;
        /// The attribute type of a child's attribute; -1 without one.
        int32_t mAttributeType;
        /// A child's source count when its sources are none or one attribute; -1 when its
        /// sources need a walk of their own.
        int8_t mChildSources;
    };
    /// The node's sources in their order, and the names of the children among them, each ended
    /// by a zero, in the same order (an empty one for a source that is no node).
    struct SourcesSummary
    {
        std::vector<SourceSummary> mSources;
        std::string mNames;
        bool mValid = false;
    };
    /// What the node kept of its sources and of its children's names and sources; null when
    /// any of them changed since, or a source is both a node and an attribute. root as above.
    const SourcesSummary* GetSourcesSummary(const KZelConnectionPoint& root) const;
    /// Reads the node's sources, its children's names and sources, and keeps them for the call
    /// above until they change. Summarises the children's own sources as well.
    void SummariseChildren();

    // The default attribute as its class, when its attribute type is the class's.
    KZelNull* GetNull();
    KZelMarker* GetMarker();
    KZelSkeleton* GetSkeleton();
    KZelCamera* GetCamera();
    const KZelCamera* GetCamera() const;
    KZelCameraStereo* GetCameraStereo();
    KZelCameraSwitcher* GetCameraSwitcher();
    KZelLight* GetLight();
    const KZelLight* GetLight() const;
    KZelOpticalReference* GetOpticalReference();
    KZelLodGroup* GetLodGroup();
    KZelCachedEffect* GetCachedEffect();
    /// The default attribute when it is geometry.
    KZelGeometry* GetGeometry();
    // Geometry of a type: the default attribute when it is geometry of that type, else the
    // first attribute of that type; null when that one is not of the class.
    KZelMesh* GetMesh();
    KZelNurb* GetNurb();
    KZelPatch* GetPatch();
    KZelNurbsCurve* GetNurbsCurve();
    KZelTrimNurbsSurface* GetTrimNurbsSurface();
    KZelNurbsSurface* GetNurbsSurface();
    KZelSubdiv* GetSubdiv();
    KZelLine* GetLine();

    // Materials, the source objects of class KZelSurfaceMaterial.
    /// -1 for null, a material of another manager or one already connected; else its index.
    int AddMaterial(KZelSurfaceMaterial* material);
    bool RemoveMaterial(KZelSurfaceMaterial* material);
    int GetMaterialCount() const;
    KZelSurfaceMaterial* GetMaterial(int index) const;
    /// The first material named exactly name; -1 when none.
    int GetMaterialIndex(const char* name) const;
    void RemoveAllMaterials();

    // Targets, the nodes connected to "LookAtProperty" and "UpVectorProperty". Null only
    // disconnects.
    void SetTarget(KZelNode* node);
    KZelNode* GetTarget() const;
    void SetTargetUp(KZelNode* node);
    KZelNode* GetTargetUp() const;
    void SetPostTargetRotation(KZelVector4 vector);
    KZelVector4 GetPostTargetRotation() const;
    void SetTargetUpVector(KZelVector4 vector);
    KZelVector4 GetTargetUpVector() const;

    // Display modes, stored unchecked.
    void SetShadingMode(EShadingMode mode);
    EShadingMode GetShadingMode() const;
    void SetMultiLayer(bool multiLayer);
    bool GetMultiLayer() const;
    void SetMultiTakeMode(EMultiTakeMode mode);
    EMultiTakeMode GetMultiTakeMode() const;
    /// An ECullingMode as a file holds it: any other number is kept too, and writers take it
    /// for "CullingOff".
    void SetCullingMode(int mode) { mCullingMode = mode; }
    int GetCullingMode() const { return mCullingMode; }

    KZelNodeLimits& GetLimits();

    // Child names a reader keeps until the named nodes exist.
    /// Keeps a copy; a null name is kept as "".
    void AddChildName(const char* name);
    /// Null outside the list.
    char* GetChildName(unsigned int index) const;
    unsigned int GetChildNameCount() const;

    // Character links: where characters and control sets refer to this node.
    /// -1 for a null character; else the first record equal in all four fields, or -1.
    int FindCharacterLink(KZelCharacter* character, int linkType, int nodeId, int setId) const;
    int GetCharacterLinkCount() const;
    /// False outside the records or for a null output.
    bool GetCharacterLink(int index, KZelCharacter** character, int* linkType, int* nodeId, int* setId) const;

    // Errors.
    KError& GetError();
    EError GetLastErrorID() const;
    const char* GetLastErrorString() const;

    // Property accessors.
    /// "Visibility" 1.0 or 0.0.
    void SetVisibility(bool visible);
    /// "Visibility" is not 0.0 (NaN counts as visible).
    bool GetVisibility() const;
    void SetDefaultVisibility(double visibility);
    double GetDefaultVisibility() const;
    /// "InheritType" and the transform model's inherit type (0 there for a type outside 0-2).
    void SetTransformationInheritType(ETransformInheritType type);
    void GetTransformationInheritType(ETransformInheritType& type) const;
    /// The rotation limit's active switch, then "RotationActive".
    void SetRotationActive(bool active);
    void SetRotationActiveProperty(bool active);
    bool GetRotationActive() const;
    // Per-axis vectors: x, y, z of the argument into the X, Y, Z properties; read back with w 0.
    void SetRotationStiffness(KZelVector4 stiffness);
    KZelVector4 GetRotationStiffness() const;
    void SetMinDampRange(KZelVector4 range);
    KZelVector4 GetMinDampRange() const;
    void SetMaxDampRange(KZelVector4 range);
    KZelVector4 GetMaxDampRange() const;
    void SetMinDampStrength(KZelVector4 strength);
    KZelVector4 GetMinDampStrength() const;
    void SetMaxDampStrength(KZelVector4 strength);
    KZelVector4 GetMaxDampStrength() const;
    void SetPreferedAngle(KZelVector4 angle);
    KZelVector4 GetPreferedAngle() const;

    // Copy, type and animation.
    /// Of another node of this class: its targets' look-at node (not its up node), pivot
    /// sets, limits, display modes, clones of its attributes in order and its property
    /// values. Nothing from this node itself or another class. Children, materials and
    /// character links are not copied.
    KZelObject& Copy(const KZelObject& object) override;
    /// The default attribute's; "Null" without one.
    const char* GetTypeName() const override;
    KStringList GetTypeFlags() const override;
    /// Widens span by the time interval of every curve node of the stack's layer of that
    /// index that animates the node, its default attribute or a node below; true when there
    /// was one. A null stack is the scene's first.
    virtual bool GetAnimationInterval(KTimeSpan& span, KZelAnimStack* stack = nullptr, int layerIndex = 0);
    /// The same on start and stop, which come back widened (or as they were).
    virtual bool GetAnimationInterval(KTime& start, KTime& stop, KZelAnimStack* stack = nullptr, int layerIndex = 0);

    // Evaluation by the scene's evaluator (made when the scene has none), at the time, for
    // the pivot set, with or without the look-at target orienting the node, forced or from
    // the cache. The answer belongs to the evaluator. Outside a scene: the identity, or
    // (0, 0, 0, 0).
    KZelXMatrix& EvaluateGlobalTransform(KTime time = kTimeInfinite, EPivotSet pivotSet = eSourcePivot,
                                         bool applyTarget = false, bool forceEval = false);
    KZelXMatrix& EvaluateLocalTransform(KTime time = kTimeInfinite, EPivotSet pivotSet = eSourcePivot,
                                        bool applyTarget = false, bool forceEval = false);
    KZelVector4& EvaluateLocalTranslation(KTime time = kTimeInfinite, EPivotSet pivotSet = eSourcePivot,
                                          bool applyTarget = false, bool forceEval = false);
    KZelVector4& EvaluateLocalRotation(KTime time = kTimeInfinite, EPivotSet pivotSet = eSourcePivot,
                                       bool applyTarget = false, bool forceEval = false);
    KZelVector4& EvaluateLocalScaling(KTime time = kTimeInfinite, EPivotSet pivotSet = eSourcePivot,
                                      bool applyTarget = false, bool forceEval = false);

    /// A change of any property invalidates the node's evaluation in its scene.
    bool PropertyNotify(eZelPropertyNotify type, KZelProperty* property) override;
    /// Type 1: the node's counter plus its ancestors'; any other type: its own.
    int GetUpdateId(eZelUpdateIdType type = eZelUpdateIdObject) const override;

    // Pivot sets. A set that was never written reads the defaults: zero vectors (w 1), a
    // geometric scaling of (1, 1, 1, 1), order 0, no flag, no quaternion interpolation.
    /// A state of 1 is ignored.
    void SetPivotState(EPivotSet set, EPivotState state);
    /// SetPivotState on this node and every descendant.
    void SetPivotStateRecursive(EPivotSet set, EPivotState state);
    void GetPivotState(EPivotSet set, EPivotState& state) const;
    void SetRotationOrder(EPivotSet set, ERotationOrder order);
    void GetRotationOrder(EPivotSet set, ERotationOrder& order) const;
    /// Always stores, false included.
    void SetUseRotationSpaceForLimitOnly(EPivotSet set, bool useForLimitOnly);
    bool GetUseRotationSpaceForLimitOnly(EPivotSet set) const;
    /// The source set writes "QuaternionInterpolate" first.
    void SetQuaternionInterpolation(EPivotSet set, EQuaternionInterpolation interpolation);
    EQuaternionInterpolation GetQuaternionInterpolation(EPivotSet set) const;
    /// 1 for true, 0 for false; no property write.
    void SetUseQuaternionForInterpolation(EPivotSet set, bool useQuaternion);
    bool GetUseQuaternionForInterpolation(EPivotSet set) const;
    void SetRotationOffset(EPivotSet set, KZelVector4 vector);
    const KZelVector4& GetRotationOffset(EPivotSet set) const;
    void SetRotationPivot(EPivotSet set, KZelVector4 vector);
    const KZelVector4& GetRotationPivot(EPivotSet set) const;
    void SetPreRotation(EPivotSet set, KZelVector4 vector);
    const KZelVector4& GetPreRotation(EPivotSet set) const;
    void SetPostRotation(EPivotSet set, KZelVector4 vector);
    const KZelVector4& GetPostRotation(EPivotSet set) const;
    void SetScalingOffset(EPivotSet set, KZelVector4 vector);
    const KZelVector4& GetScalingOffset(EPivotSet set) const;
    void SetScalingPivot(EPivotSet set, KZelVector4 vector);
    const KZelVector4& GetScalingPivot(EPivotSet set) const;
    void SetGeometricTranslation(EPivotSet set, KZelVector4 vector);
    KZelVector4 GetGeometricTranslation(EPivotSet set) const;
    void SetGeometricRotation(EPivotSet set, KZelVector4 vector);
    KZelVector4 GetGeometricRotation(EPivotSet set) const;
    void SetGeometricScaling(EPivotSet set, KZelVector4 vector);
    KZelVector4 GetGeometricScaling(EPivotSet set) const;
    /// Loads the set's order, flag, offsets, pivots and pre- and post-rotation into the
    /// transform model.
    void PivotSetToAMTransform(EPivotSet set);
    /// The source set, the transform model and the limits from the properties.
    void UpdatePivotsAndLimitsFromProperties();
    /// The properties from the source set and the limits.
    void UpdatePropertiesFromPivotsAndLimits();

    // Pivot conversion: animation re-expressed for the other pivot set, or pivots baked into the
    // curves. A node that belongs to no scene is left as it is.

    /// The current take's animation of this node and then of each child, converted from the other
    /// set to target.
    void ConvertPivotAnimation(EPivotSet target, double frameRate, bool keyReduce);
    /// The conversion of one take (null: the current one) on this node, then on each child.
    void ConvertPivotAnimationRecursive(const char* takeName, EPivotSet target, double frameRate, bool keyReduce);
    /// The set's values back to their defaults on this node and its descendants; a geometry's
    /// pivot becomes the identity.
    void ResetPivotSet(EPivotSet set);
    /// Below this node, rotation and scaling pivots move into the offsets and the geometric
    /// translation; clusters and bind poses are compensated.
    void SetRotationPivotAsCenterRecursive(KZelVector4 offset);
    /// Bakes the source set into the animation of every take, then resets both sets.
    void ResetPivotSetAndConvertAnimation(double frameRate, bool keyReduce, bool centringSwitch,
                                          bool limitResetSwitch);

private:
    // Ahead of the properties, beside the object's own members: a walk over many nodes reads
    // that line anyway.
    KZelNodeAttribute* mSoleAttribute = nullptr;
    /// Which point the summary is of; 0 for none.
    uint32_t mSummaryTag = 0;
    int32_t mSoleAttributeType = -1;
    /// Kept while the summary mark holds; a child's changes drop its parent's mark.
    std::unique_ptr<SourcesSummary> mSourcesSummary;

public:
    // The properties, in declaration order: the local transform and visibility first, then
    // the rest of the catalogue in its creation order.
    KZelTypedProperty<zelVectorTemplate3<double>> LclTranslation;
    KZelTypedProperty<zelVectorTemplate3<double>> LclRotation;
    KZelTypedProperty<zelVectorTemplate3<double>> LclScaling;
    KZelTypedProperty<double> Visibility;
    KZelTypedProperty<bool> VisibilityInheritance;
    KZelTypedProperty<EQuaternionInterpolation> QuaternionInterpolate;
    KZelTypedProperty<zelVectorTemplate3<double>> RotationOffset;
    KZelTypedProperty<zelVectorTemplate3<double>> RotationPivot;
    KZelTypedProperty<zelVectorTemplate3<double>> ScalingOffset;
    KZelTypedProperty<zelVectorTemplate3<double>> ScalingPivot;
    KZelTypedProperty<bool> TranslationActive;
    KZelTypedProperty<zelVectorTemplate3<double>> TranslationMin;
    KZelTypedProperty<zelVectorTemplate3<double>> TranslationMax;
    KZelTypedProperty<bool> TranslationMinX;
    KZelTypedProperty<bool> TranslationMinY;
    KZelTypedProperty<bool> TranslationMinZ;
    KZelTypedProperty<bool> TranslationMaxX;
    KZelTypedProperty<bool> TranslationMaxY;
    KZelTypedProperty<bool> TranslationMaxZ;
    KZelTypedProperty<ERotationOrder> RotationOrder;
    KZelTypedProperty<bool> RotationSpaceForLimitOnly;
    KZelTypedProperty<double> RotationStiffnessX;
    KZelTypedProperty<double> RotationStiffnessY;
    KZelTypedProperty<double> RotationStiffnessZ;
    KZelTypedProperty<double> AxisLen;
    KZelTypedProperty<zelVectorTemplate3<double>> PreRotation;
    KZelTypedProperty<zelVectorTemplate3<double>> PostRotation;
    KZelTypedProperty<bool> RotationActive;
    KZelTypedProperty<zelVectorTemplate3<double>> RotationMin;
    KZelTypedProperty<zelVectorTemplate3<double>> RotationMax;
    KZelTypedProperty<bool> RotationMinX;
    KZelTypedProperty<bool> RotationMinY;
    KZelTypedProperty<bool> RotationMinZ;
    KZelTypedProperty<bool> RotationMaxX;
    KZelTypedProperty<bool> RotationMaxY;
    KZelTypedProperty<bool> RotationMaxZ;
    KZelTypedProperty<ETransformInheritType> InheritType;
    KZelTypedProperty<bool> ScalingActive;
    KZelTypedProperty<zelVectorTemplate3<double>> ScalingMin;
    KZelTypedProperty<zelVectorTemplate3<double>> ScalingMax;
    KZelTypedProperty<bool> ScalingMinX;
    KZelTypedProperty<bool> ScalingMinY;
    KZelTypedProperty<bool> ScalingMinZ;
    KZelTypedProperty<bool> ScalingMaxX;
    KZelTypedProperty<bool> ScalingMaxY;
    KZelTypedProperty<bool> ScalingMaxZ;
    KZelTypedProperty<zelVectorTemplate3<double>> GeometricTranslation;
    KZelTypedProperty<zelVectorTemplate3<double>> GeometricRotation;
    KZelTypedProperty<zelVectorTemplate3<double>> GeometricScaling;
    KZelTypedProperty<double> MinDampRangeX;
    KZelTypedProperty<double> MinDampRangeY;
    KZelTypedProperty<double> MinDampRangeZ;
    KZelTypedProperty<double> MaxDampRangeX;
    KZelTypedProperty<double> MaxDampRangeY;
    KZelTypedProperty<double> MaxDampRangeZ;
    KZelTypedProperty<double> MinDampStrengthX;
    KZelTypedProperty<double> MinDampStrengthY;
    KZelTypedProperty<double> MinDampStrengthZ;
    KZelTypedProperty<double> MaxDampStrengthX;
    KZelTypedProperty<double> MaxDampStrengthY;
    KZelTypedProperty<double> MaxDampStrengthZ;
    KZelTypedProperty<double> PreferedAngleX;
    KZelTypedProperty<double> PreferedAngleY;
    KZelTypedProperty<double> PreferedAngleZ;
    KZelTypedProperty<zelObjectRef> LookAtProperty;
    KZelTypedProperty<zelObjectRef> UpVectorProperty;
    KZelTypedProperty<bool> Show;
    KZelTypedProperty<bool> NegativePercentShapeSupport;
    KZelTypedProperty<int> DefaultAttributeIndex;
    KZelTypedProperty<bool> Freeze;
    KZelTypedProperty<bool> LODBox;

    /// An ECullingMode; the node never reads it.
    int mCullingMode = eCullingOff;
    /// Set by readers for model records older than version 232.
    bool mLegacyModelVersion = false;

protected:
    friend class KZelObjectClass<KZelNode, KZelObject>;
    friend class KZelAnimEvalClassic;
    friend class KZelCharacter;
    friend class KZelControlSet;
    friend class KZelPose;
    friend class KZelScene;
    friend class KZelSystemUnit;
    /// A write gives the pivot table back as it was, states included.
    friend class KZelWriteUndo;
    friend struct KZelNodeEvalState;

    /// Without its private data (memory ran out) the creator destroys the node at once.
    KZelNode(KZelSdkManager& manager, const char* name);
    ~KZelNode() override;

    /// The object's construction; a new node's pivot sets reset, "Visibility" 1, shading 3.
    void Construct(const KZelObject* from) override;
    using KZelObject::Construct;
    /// Resets the pivot-set table.
    void Reset();
    /// Clears the slots characters keep of the node, leaves every pose, destroys what dies
    /// with it, then frees its private data.
    void Destruct(bool recursive, bool dependents) override;
    /// Creates or finds the 71 properties of the catalogue.
    bool ConstructProperties(bool forceSet) override;

    KAMTransform* GetAMTransform();
    /// Widens span by the curve nodes of the layer animating this node, its default
    /// attribute and the nodes below.
    bool GetAnimationIntervalRecursive(KTimeSpan& span, KZelAnimLayer* layer);

    /// Appends a record (no duplicate test); -1 when the array cannot grow.
    int AddCharacterLink(KZelCharacter* character, int linkType, int nodeId, int setId);
    /// Removes the first equal record and answers the index it had; -1 when none.
    int RemoveCharacterLink(KZelCharacter* character, int linkType, int nodeId, int setId);

private:
    /// Copy's work: with copyNodeAttribute, the attributes are cloned.
    KZelNode& DeepCopy(const KZelNode& source, bool copyNodeAttribute);
    /// The default attribute when its attribute type is type and it is a T.
    template <typename T>
    T* DefaultAttributeOf(int type) const;
    /// The geometry rule of the typed geometry getters.
    template <typename T>
    T* GeometryOf(int type);
    /// The node's other node under a connection property, or only disconnects for null.
    void SetReferencedNode(KZelProperty& property, KZelNode* node);
    /// A node, attribute or material this node may connect.
    bool SameManager(const KZelObject* object) const;
    /// Every character slot that holds the node becomes empty; the records go.
    void ClearCharacterSlots();
    /// Records a pose that has an entry for the node; false when memory runs out.
    bool AddHoldingPose(KZelPose* pose);
    /// Forgets one record of the pose.
    void RemoveHoldingPose(KZelPose* pose);
    /// The node's entry leaves every pose that holds it, in a scene or not.
    void LeavePoses();
    /// A pivot-set vector (a KPivotSetData::EVector) by the write rule, mirrored for the
    /// source set.
    void SetPivotVector(EPivotSet set, int field, const KZelVector4& vector);
    const KZelVector4& GetPivotVector(EPivotSet set, int field) const;
    void UpdateMultiModes();
    void CopyLimitsFromProperties();
    void HandQuaternionModeToRotationCurves();
    /// ConvertPivotAnimationRecursive; the static translation takes the rotation offset only
    /// with raiseProperty.
    void ConvertPivotAnimationOfTake(const char* takeName, EPivotSet target, double frameRate, bool keyReduce,
                                     bool raiseProperty);
    /// The conversion of one node for one take.
    void ConvertPivotAnimationRecursiveWrapper(const char* takeName, EPivotSet target, double frameRate,
                                               bool keyReduce, bool raiseProperty);
    /// Every limit property of the node and its descendants cleared, then re-synchronised.
    void ResetLimitsRecursive(KZelNode* node);

    KPrivateData* mPrivate = nullptr;
    KError mError;
    KZelPropertyBindings mBindings;
};

} // namespace zelsdk_2012_0

#endif
