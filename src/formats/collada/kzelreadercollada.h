#ifndef ZEL_FORMATS_COLLADA_KZELREADERCOLLADA_H
#define ZEL_FORMATS_COLLADA_KZELREADERCOLLADA_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "formats/collada/zelcolladautils.h"
#include "io/kzelreader.h"

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace zelsdk_2012_0 {

namespace ZEL_COLLADA {
class AnimationElement;
}

class KZelAnimLayer;
class KZelCamera;
class KZelDisplayLayer;
class KZelDocumentInfo;
class KZelFile;
class KZelFileTexture;
class KZelGeometry;
class KZelGeometryBase;
class KZelGlobalSettings;
class KZelLayerElement;
class KZelLayerElementArray;
class KZelLight;
class KZelMesh;
class KZelNode;
class KZelObject;
class KZelProperty;
class KZelScene;
class KZelSurfaceLambert;
class KZelSurfaceMaterial;
class KZelTakeInfo;
class KZelVector4;
class KZelXMatrix;

/// Reads a Collada 1.4 document into a scene. FileOpen parses the whole file (through the file
/// it opened, without network, DTDs or entities) and reads the root asset and the animation
/// clips; Read indexes the libraries and builds the scene from the instantiated visual scene,
/// making library objects on first use. Problems inside the document become "ERROR: " and
/// "Warning: " details of the manager's user notification, and the read goes on.
///
/// The element readers are found through tables, one per place an element may appear (node
/// children, extra techniques of nodes and visual scenes, library objects); a kind of element
/// is read by adding its row and its member.
class KZelReaderCollada : public KZelReader
{
public:
    /// Nodes one document may make: past it the rest of its nodes are refused with one error.
    static constexpr int kMaxNodesPerDocument = 1000000;
    /// Nodes made by instancing library nodes, by default: instances of instances multiply
    /// (twenty levels of two instances ask for a million nodes) while the document stays small.
    /// Past it the further instances are refused with one error.
    static constexpr int kDefaultMaxInstancedNodes = 20000;
    /// Nesting of node elements and node instances: a deeper node is refused with an error.
    static constexpr int kMaxNodeDepth = 256;
    /// The highest "set" of a primitive's input: each set is a layer of the mesh, so a larger
    /// one would add layers until memory runs out. A primitive with a set outside 0 to 63 is
    /// refused with an error, and its geometry with it.
    static constexpr int kMaxInputSet = 63;
    /// The highest "offset" of a primitive's input (the index data holds offset + 1 indices per
    /// corner); a primitive with an offset outside 0 to 255 is refused like one with a bad set.
    static constexpr int kMaxInputOffset = 255;
    /// Controllers built over controllers (a skin over a morph over ...): a chain deeper than
    /// this is refused with an error, like one that names itself.
    static constexpr int kMaxControllerDepth = 256;
    /// Keys the animations of one document may put into curves, by default. Every instance of a
    /// library node gets its own curves, so a small document may ask for many; past it the
    /// other animations are refused with one error.
    static constexpr int64_t kDefaultMaxAnimationKeys = 10000000;
    /// Entries (nodes) of the bind poses of one document, by default: a skin makes a pose of its
    /// joints for every node of its geometry, instanced ones too. Past it the other poses are
    /// refused with one error.
    static constexpr int64_t kDefaultMaxBindPoseEntries = 1000000;

    /// One library of the document and the element it holds.
    struct LibraryEntry
    {
        const char* mLibraryName;
        const char* mElementName;
    };
    /// An indexed library element and the object made from it (null until made). An element
    /// read once is not read again, also when it gave no object.
    struct IndexedElement
    {
        xmlNode* mElement = nullptr;
        KZelObject* mObject = nullptr;
        bool mRead = false;
    };
    /// One "instance_material" of a binding: its symbol and the node's index of its material
    /// (one material may be bound under several symbols).
    struct MaterialBinding
    {
        KString mSymbol;
        int mMaterial = -1;
    };
    typedef std::vector<MaterialBinding> MaterialBindings;
    /// One animation clip: the name of its take, the ids of the animations it instantiates,
    /// its layer.
    struct ClipRecord
    {
        KString mName;
        std::set<KString> mAnimations;
        KZelAnimLayer* mLayer = nullptr;
    };

    KZelReaderCollada(KZelSdkManager& manager, int id);
    ~KZelReaderCollada() override;
    KZelReaderCollada(const KZelReaderCollada&) = delete;
    KZelReaderCollada& operator=(const KZelReaderCollada&) = delete;

    using KZelReader::FileOpen;
    /// Parses the file and reads its asset and clips. A file that is not well-formed XML, or
    /// that declares entities: error 0 "Unable to parse xml/dae file" and a line feed, the same
    /// text as an error notice, false.
    bool FileOpen(char* path) override;
    /// Error 3 and false when no file is open.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// No options: true.
    bool GetReadOptions(bool parseFile = true) override;
    /// Builds the scene. Error 6 for no document, 7 for a document that is no scene, 3 when
    /// no parsed document is left (a second Read), 0 "Unable to parse xml/dae file" for a
    /// document whose root is not "COLLADA" (the scene unchanged); all false.
    bool Read(KZelDocument* document) override;
    /// The root asset's axis system and unit; false without a root asset.
    bool GetAxisInfo(KZelAxisSystem* axisSystem, KZelSystemUnit* systemUnit) override;
    /// One take information per animation clip.
    KArrayTemplate<KZelTakeInfo*>* GetTakeInfo() override;

    void AddNotificationError(const KString& text);
    void AddNotificationWarning(const KString& text);

    /// The most nodes instancing may make (at least 0).
    void SetMaxInstancedNodes(int count) { mMaxInstancedNodes = count < 0 ? 0 : count; }
    /// The most keys the animations of a document may make, and the most bind pose entries.
    void SetMaxAnimationKeys(int64_t count) { mMaxAnimationKeys = count < 0 ? 0 : count; }
    void SetMaxBindPoseEntries(int64_t count) { mMaxBindPoseEntries = count < 0 ? 0 : count; }

protected:
    /// Keeps an element in a set of elements being read (to refuse one that comes back inside
    /// itself) for as long as this lives, on every way out of the read.
    class ElementInProgress
    {
    public:
        ElementInProgress(std::set<xmlNode*>& set, xmlNode* element) : mSet(set), mElement(element)
        {
            mSet.insert(element);
        }
        ~ElementInProgress() { mSet.erase(mElement); }
        ElementInProgress(const ElementInProgress&) = delete;
        ElementInProgress& operator=(const ElementInProgress&) = delete;

    private:
        std::set<xmlNode*>& mSet;
        xmlNode* mElement;
    };

    /// What ReadNode keeps while it walks one node element's children.
    struct NodeReadState
    {
        xmlNode* mElement = nullptr;
        KZelNode* mNode = nullptr;    ///< the node of the element
        KZelNode* mCurrent = nullptr; ///< the node the next instance goes to
        KZelDisplayLayer* mLayer = nullptr;
        bool mAmbient = false; ///< an instance named an ambient light
    };
    typedef bool (KZelReaderCollada::*NodeChildReader)(xmlNode* child, NodeReadState& state);
    typedef bool (KZelReaderCollada::*SceneTechniqueReader)(xmlNode* technique, KZelScene* scene);
    typedef bool (KZelReaderCollada::*NodeTechniqueReader)(xmlNode* technique, KZelNode* node);
    typedef KZelObject* (KZelReaderCollada::*LibraryObjectReader)(xmlNode* element);

    // The read pass.
    bool ReadCollada(KZelScene* scene, xmlNode* root);
    void IndexLibraries();
    void IndexLibraryElements(xmlNode* parent, const KString& elementName);
    /// The object of an indexed element, made on first request (node trees at every request).
    KZelObject* GetLibraryObject(const LibraryEntry& library, const KString& id);
    /// The object of a library element, by library; a library nothing reads yet warns that the
    /// element is not imported and gives null.
    virtual KZelObject* CreateLibraryObject(const KString& libraryName, xmlNode* element);
    /// A row of the library table by its library name; null for an unknown one.
    static const LibraryEntry* FindLibrary(const char* libraryName);
    /// A typed element reader as a row of the library object table.
    template <typename T, T* (KZelReaderCollada::*Read)(xmlNode*)>
    KZelObject* ReadLibraryElement(xmlNode* element)
    {
        return (this->*Read)(element);
    }

    // Asset, version and extension techniques.
    bool CheckColladaVersion(const KString& version);
    bool ReadAsset(xmlNode* asset, KZelGlobalSettings* globalSettings, KZelDocumentInfo* documentInfo);
    bool ReadDremorSceneTechnique(xmlNode* technique, KZelScene* scene);
    bool ReadFColladaSceneTechnique(xmlNode* technique, KZelScene* scene);
    bool ReadFColladaNodeTechnique(xmlNode* technique, KZelNode* node);
    bool ReadJovNodeTechnique(xmlNode* technique, KZelNode* node);

    // Visual scene and nodes.
    bool ReadScene(xmlNode* root);
    bool ReadVisualScene(xmlNode* visualScene, KZelScene* scene);
    bool ReadDisplayLayers(xmlNode* technique, KZelScene* scene);
    /// One node element and its subtree; null when it is skipped or refused.
    KZelNode* ReadNode(xmlNode* node);
    bool ReadNodeTarget(xmlNode* technique, KZelNode* node);
    /// False (with a warning) for the ids of the default views, whose nodes are not read.
    bool FilterDefaultViewCamera(const KString& id);

    // Rows of the node child table.
    bool ReadChildNode(xmlNode* child, NodeReadState& state);
    bool ReadInstanceNode(xmlNode* child, NodeReadState& state);
    bool ReadInstanceLight(xmlNode* child, NodeReadState& state);
    bool ReadInstanceCamera(xmlNode* child, NodeReadState& state);
    bool ReadNodeExtra(xmlNode* child, NodeReadState& state);
    /// A node element of the document as a new node tree; an instance of one of the nodes being
    /// read (the instancing node or its ancestors) is refused with a warning.
    KZelObject* ReadLibraryNode(xmlNode* element);

    // Transform stack.
    /// The transform children of the node element into the node: mapped onto the node's
    /// transform model when the stack fits it, else multiplied out and baked. False when an
    /// element of an unexpected tag stopped the reading.
    bool ReadTransform(xmlNode* nodeElement, KZelNode* node);
    /// Applies one "rotate" to the angles: an axis along X, Y or Z sets that angle (its
    /// index is the answer); any other axis replaces the three angles by those of the
    /// rotation (answer 0). An axis of length 0 is no rotation: a warning, nothing changed,
    /// answer -1.
    int ConvertRotateElement(xmlNode* rotate, KZelVector4* angles);
    /// The rotation order of the rotation axes met, the stack read from its end.
    void SetRotationOrderFromAxes(KZelNode* node, const std::vector<int>& axes);

    // Animations.
    /// What the values of an animated property are: lengths follow the unit of the
    /// animation's own asset, per-cent values are stored as fractions in the document.
    enum EAnimatedValue
    {
        eAnimatedPlain,
        eAnimatedLength,
        eAnimatedPercent
    };
    /// The document's sources (animations, geometries, controllers) by id, and the
    /// animations by channel target.
    void IndexAnimations(xmlNode* root);
    /// The curves of the target's animations on the property: one value per key goes to the
    /// channel (the first when null), three to "X", "Y" and "Z". True when the target has
    /// animations and all of them were applied; an animation of another number of values per
    /// key is refused with a warning and stops the target. An offset (three values, one per
    /// channel "X", "Y", "Z") is added to every key made, after the unit factor.
    bool ApplyPropertyAnimation(KZelProperty& property, const KString& target, const char* channel,
                                EAnimatedValue kind = eAnimatedPlain, const double* offset = nullptr);
    /// The target's matrix animations decomposed into the node's transform curves; true when
    /// the target has animations. An animation that does not hold 16 values per key is
    /// refused with a warning.
    bool ApplyMatrixAnimation(KZelNode* node, const KString& target);
    /// The layer of the clip that lists the animation (the stack named after the clip, made
    /// with its layer "Layer0" when first needed), else the layer of the stack "Take 001".
    KZelAnimLayer* GetAnimationLayer(const KString& animationId);
    /// The layer of an animation element: that of the first of it and its enclosing
    /// animations that a clip lists.
    KZelAnimLayer* GetAnimationLayer(xmlNode* animation);
    /// The factor from the length unit of the animation's own asset to the document's; 1
    /// without one, and with a warning for a unit that is no positive number.
    double LengthFactor(ZEL_COLLADA::AnimationElement& animation);
    /// The keys of the animation element, read at the first request.
    ZEL_COLLADA::AnimationElement& ReadAnimation(xmlNode* animation);
    /// Whether that many keys more stay within the most keys; the first refusal is an error.
    bool TakeAnimationKeys(int64_t keys);

    // Controllers.
    bool ReadInstanceController(xmlNode* child, NodeReadState& state);
    /// The geometry the controller deforms, made with its deformers at the first request: a
    /// morph's base with its blend shape; a skin's source, its skin bound after the visual
    /// scene. Null for an id that names no controller, one that could not be read, or one that
    /// names itself (an error).
    KZelGeometry* ReadController(const KString& id, const MaterialBindings& bindings);
    KZelGeometry* ReadMorph(xmlNode* morph, const MaterialBindings& bindings);
    /// One pending skin into a skin with one cluster per joint node, its weights, and a bind
    /// pose per node of its geometry; false when it is not bound.
    bool BindSkin(const KString& controllerId, xmlNode* skin);

    // Geometry.
    bool ReadInstanceGeometry(xmlNode* child, NodeReadState& state);
    /// The node's materials from the instance's "bind_material"; the bindings of the materials
    /// made are appended in binding order.
    bool ReadBindMaterial(KZelNode* node, xmlNode* instance, MaterialBindings& bindings);
    /// The geometry of a "geometry" element, made at its first instance and shared by the
    /// others; null for an id that names none, or one that could not be read.
    KZelGeometry* ReadGeometry(const KString& id, const MaterialBindings& bindings);
    /// A mesh of the polygon primitives, or, when there are none, a line of the lines.
    KZelGeometry* ReadMesh(xmlNode* mesh, const MaterialBindings& bindings);
    /// "lines" or "linestrips" into a line of the mesh element's vertices.
    KZelGeometry* ReadLines(xmlNode* mesh, bool strips);
    /// The polygon primitives (strips and fans as their triangles) into a mesh whose points are
    /// set. False (with an error) for a primitive the reader refuses.
    bool ReadPolygons(xmlNode* mesh, KZelMesh* target, const MaterialBindings& bindings);
    /// The inputs of a "vertices" element into the geometry's points and layer 0; true.
    bool ReadVerticesInputs(xmlNode* vertices, KZelGeometryBase* geometry);
    /// The source's items appended to the element's values, which map by polygon vertex
    /// through indices; answers the element's index array. The caller offsets the indices
    /// it stores by the count of values before the call.
    KZelLayerElementArray* ReadLayerElementUVs(KZelLayerElement* element, xmlNode* source, int valuesPerItem);
    KZelLayerElementArray* ReadLayerElementColors(KZelLayerElement* element, xmlNode* source, int valuesPerItem);
    KZelLayerElementArray* ReadLayerElementVectors(KZelLayerElement* element, xmlNode* source, int valuesPerItem);
    /// Values the points and corners of the geometry need but its elements lack become
    /// defaults, with one warning.
    void CompleteLayerElements(KZelGeometryBase* geometry, const KString& id);

    // Effects, materials, images and textures.
    /// A file texture named after the image, with the file its "init_from" names; null without
    /// "init_from".
    KZelFileTexture* ReadImage(xmlNode* image);
    /// A Lambert or Phong of the common profile, or a material with a CGFX implementation; null
    /// for an effect with neither.
    KZelSurfaceMaterial* ReadEffect(xmlNode* effect);
    /// The material of the effect the element instances, named after the element; null
    /// without "instance_effect".
    KZelSurfaceMaterial* ReadMaterial(xmlNode* material);
    /// The "transparent" and "transparency" of the shading model into "TransparentColor" and
    /// "TransparencyFactor"; true.
    bool ReadTransparency(xmlNode* shadingModel, KZelSurfaceLambert* material);
    /// A channel's colour, number, parameter or texture into the property.
    void ReadEffectParameter(xmlNode* channel, KZelProperty& property);
    /// The file texture a "texture" element names, directly or through its sampler and surface.
    KZelFileTexture* ReadTexture(xmlNode* texture);
    KZelSurfaceMaterial* ReadCgfxEffect(xmlNode* technique);
    /// One value element of a "setparam" as a property of that name on the material.
    void ReadCgfxParameter(KZelSurfaceMaterial* material, const KString& name, xmlNode* value);

    // Cameras and lights.
    KZelCamera* ReadCamera(xmlNode* camera);
    /// A point, directional or spot light; an ambient light adds its colour to the scene's
    /// ambient colour and gives null.
    KZelLight* ReadLight(xmlNode* light);
    /// The node's "lookat" as eye, interest, unit up and the rotation whose rows are the right,
    /// up and back directions. False without "lookat", or (with a warning) when it names no
    /// direction: eye on the interest, or up along the view.
    bool ReadLookAt(xmlNode* node, KZelVector4& eye, KZelVector4& interest, KZelVector4& up, KZelXMatrix& matrix);
    /// Whether the element is a light whose kind is "ambient".
    static bool IsAmbientLight(xmlNode* light);

    /// The scene's display layer of that name, made when missing.
    KZelDisplayLayer* GetDisplayLayer(const KString& name);
    /// A new empty node in the scene, in the layer when given; null past the node limit.
    KZelNode* NewNode(KZelDisplayLayer* layer);
    /// Names the object after the element's decoded name (or id) and keeps the id.
    void NameAfterElement(KZelObject* object, const KString& name, const KString& id);

    KZelFile* mFile;
    KString mFileName;
    xmlDoc* mXmlDocument;
    KZelAnimLayer* mDefaultAnimLayer;
    KZelScene* mScene;
    KZelGlobalSettings* mGlobalSettings;
    KZelDocumentInfo* mDocumentInfo; ///< owned until the read pass gives it to the scene
    KArrayTemplate<KZelTakeInfo*> mTakeInfo;
    xmlNode* mRootElement;
    /// Library elements by element tag and id: ids of elements of other kinds never mix.
    std::map<std::pair<KString, KString>, IndexedElement> mElementIndex;
    std::map<KString, std::vector<xmlNode*>> mChannelIndex;
    std::map<KString, xmlNode*> mSourceIndex;
    std::vector<ClipRecord> mClips;
    std::map<KString, xmlNode*> mPendingSkins;
    std::map<KString, KZelNode*> mNodesById;
    std::map<KString, KZelNode*> mNodesBySid;
    std::map<KZelNode*, KString> mNodeTargets;
    ZEL_COLLADA::ParamScopeStack mParamScopes;

private:
    /// Empties what one read pass builds, so that a reader opened again starts clean.
    void ClearPass();
    void DestroyAssetObjects();
    /// The name of a clip's take: its id, else its name, else "Clip " and the first number
    /// that no other clip has.
    KString ClipName(xmlNode* clip) const;
    void RefuseDocument();

    int mNodesMade;
    int mInstancedNodesMade;
    int mMaxInstancedNodes;
    int mNodeDepth;
    bool mNodeLimitReported;
    std::set<xmlNode*> mNodesInProgress; ///< the node elements being read: the current one and its ancestors
    int mInstanceDepth;                  ///< node instances being read, one inside the other
    std::set<xmlNode*> mFailedGeometries; ///< read once, refused: not read again
    std::set<xmlNode*> mControllersInProgress; ///< controllers being read
    std::map<xmlNode*, std::unique_ptr<ZEL_COLLADA::AnimationElement>> mAnimations; ///< read once each
    int64_t mMaxAnimationKeys;
    int64_t mMaxBindPoseEntries;
    int64_t mAnimationKeysMade;
    int64_t mPoseEntriesMade;
    bool mAnimationLimitReported;
    bool mPoseLimitReported;
};

} // namespace zelsdk_2012_0

#endif
