#ifndef ZEL_FORMATS_NATIVE_KZELWRITERZEL6IMPL_H
#define ZEL_FORMATS_NATIVE_KZELWRITERZEL6IMPL_H
// Internal: not part of the interface.

#include "core/kstring.h"
#include "formats/native/kzelnativewriter.h"
#include "manager/kzelclassid.h"
#include "scene/kzeltakeinfo.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

class KError;
class KFCurveNode;
class KSet;
class KZel;
class KZelAnimCurveNode;
class KZelAnimLayer;
class KZelAnimStack;
class KZelBoundary;
class KZelCharacter;
class KZelGeometry;
class KZelMesh;
class KZelNurb;
class KZelNurbsCurve;
class KZelNurbsSurface;
class KZelPatch;
class KZelShape;
class KZelSubdiv;
class KZelTrimNurbsSurface;
class KZelDocument;
class KZelExporter;
class KZelIOSettings;
class KZelNode;
class KZelNodeAttribute;
class KZelObject;
class KZelProgress;
class KZelProperty;
class KZelScene;
class KZelSdkManager;
class KZelWriterZel6;
class KZelWriterZel6Impl;
class KZel7100Conversion;

/// The per-type counts of a write; the version-7 writer keeps the same.
typedef KTypeDefinition Zel6TypeDefinition;
/// The referenced objects of a write with their "Reference_" names.
typedef KTypeWriteReferences Zel6TypeWriteReferences;

/// The objects a write moves out of sub-documents into the written document, which the
/// format cannot nest, with what puts them back.
class Zel6TypeObjectHierarchy
{
public:
    struct Entry
    {
        KZelObject* mObject;
        KZelDocument* mHome;
        /// GetNameOnly, the part of the name the file's name is made of.
        KString mPreviousName;
        KString mNewName;
        /// The names as they were, given back after the write.
        KString mKeptName;
        KString mKeptInitialName;
    };
    void Add(KZelObject* object, KZelDocument* home, const char* previousName, const char* newName);
    KString GetPreviousName(int i) const { return mEntries[static_cast<size_t>(i)].mPreviousName; }
    KString GetNewName(int i) const { return mEntries[static_cast<size_t>(i)].mNewName; }
    int GetCount() const { return static_cast<int>(mEntries.size()); }
    std::vector<Entry> mEntries;
};

/// Writes one object's whole record: header, block and its content.
typedef bool (*KZel6RecordWriter)(KZelWriterZel6Impl& writer, KZelObject& object);
/// Writes the body of a node attribute into the current block.
typedef bool (*KZel6AttributeBody)(KZelWriterZel6Impl& writer, KZelNodeAttribute& attribute);
/// Writes a section of the written document, or a block's content, at the current place.
typedef bool (*KZel6SectionWriter)(KZelWriterZel6Impl& writer, KZelDocument& document);

/// The objects of one kind that the "Objects" section writes: the written document's sources
/// of the class (derived classes too), in connection order or by reference depth, each by
/// the record writer. A null record writer writes the header with the kind, a block and the
/// property block with "ObjectFlags": the family's own writer is still to come.
struct KZel6RecordFamily
{
    const kZelClassId* mClassId;
    const char* mKind;
    KZel6RecordWriter mWriter;
    bool mByReferenceDepth;
    /// Only objects whose run-time class is the class itself.
    bool mExactClass;
};

/// The dispatch table of the "Objects" section; the record writers of each kind are placed
/// in kzelwriterzel6families.cpp.
struct KZel6RecordFamilies
{
    enum EFamily
    {
        eDocuments,
        eGeometryWeightedMaps,
        eGenericNodes,
        eContainers,
        eSceneInfo,
        ePoses,
        eSelectionNodes,
        eSelectionSets,
        eCollections,
        eMaterials,
        eSkins,
        eClusters,
        eVertexCacheDeformers,
        eVideos,
        eFileTextures,
        eLayeredTextures,
        eCaches,
        eImplementations,
        eBindingTables,
        eBindingOperators,
        eThumbnails,
        eCharacterPoses,
        eControlSetPlugs,
        eConstraints,
        eGlobalSettings,
        eFamilyCount
    };
    static const KZel6RecordFamily& Get(EFamily family);
    /// The body of a geometry attribute or a stereo camera by attribute type; null while its
    /// writer is to come (the model then holds no body, but the attribute's name).
    static KZel6AttributeBody AttributeBody(int attributeType);

    // Sections and blocks beside the objects; null while their writers are to come (the file
    // then goes without them).

    /// The takes section, after the connections.
    static KZel6SectionWriter Takes();
    /// What the "Version5" block holds, after the takes.
    static KZel6SectionWriter Version5Block();
    /// The "SceneInfo" of the summary, given the document information.
    static KZel6RecordWriter SummarySceneInfo();
    /// The "Thumbnail" of a take in the summary, given the take's thumbnail.
    static KZel6RecordWriter TakeThumbnail();
};

/// The private implementation of KZelWriterZel6: the frame of a write, the scene preparation
/// and every section writer, with the helpers the record writers share.
class KZelWriterZel6Impl
{
public:
    KZelWriterZel6Impl(KZelSdkManager& manager, KZelExporter& exporter, KZelWriterZel6& writer, KError& error);
    ~KZelWriterZel6Impl();
    KZelWriterZel6Impl(const KZelWriterZel6Impl&) = delete;
    KZelWriterZel6Impl& operator=(const KZelWriterZel6Impl&) = delete;

    // ---------------------------------------------------------------------------------------
    // Options and versions (kzelwriterzel6.cpp)

    /// "Export|AdvOptGrp|Zel|" + name, or the fallback when the option is missing.
    bool BoolOption(const char* name, bool fallback) const;
    void SetBoolOption(const char* name, bool value);
    KString StringOption(const char* name, const KString& fallback) const;
    int IntOption(const char* path, int fallback) const;
    /// Zel6ExportVersionNumber of the export version.
    int GetExportVersionNumber() const;

    // ---------------------------------------------------------------------------------------
    // The frame (kzelwriterzel6.cpp)

    bool MainWrite(KZelDocument* document, KZel* fieldEngine);
    /// Error 3 when the engine holds an error; answers whether it does.
    bool EngineFailed();
    /// The password record, when the options ask for one. True when it was written.
    bool WriteFilePassword();

    // ---------------------------------------------------------------------------------------
    // Scene preparation (kzelwriterzel6prepare.cpp)

    void PrepareScene(KZelScene& scene);
    void RestoreScene();
    /// Flag 32 on the properties the version cannot hold (mark), or off again (mark false).
    void HideUnsupportedProperties(KZelScene& scene, bool mark, int versionNumber);

    // ---------------------------------------------------------------------------------------
    // Headers, property blocks and records (kzelwriterzel6objects.cpp)

    /// Begins the record kind: the name with its prefix and the type name, then "ReferenceTo"
    /// with the reference's name for a referenced object. False for a null kind (nothing
    /// written) and for a reference missing from the references (the record is begun with
    /// the two names, so that it stays well-formed).
    bool WriteObjectHeader(KZelObject& object, const char* kind);
    /// Progress step, property block, "ObjectFlags".
    bool WriteObjectProperties(KZelObject& object);
    bool WritePropertyBlock(KZelObject& object);
    bool WriteObjectFlags(KZelObject& object);
    /// One "Property" record; nothing for a property that is not saved.
    void WriteProperty(const KZelProperty& property, bool nodeAttribute);
    /// Header, block, property block and flags, end.
    bool WriteObjectRecord(KZelObject& object, const char* kind);
    /// The object's referenced object when the references of the write name it, else null.
    const KZelObject* WrittenReference(const KZelObject& object) const;

    // ---------------------------------------------------------------------------------------
    // Sections (kzelwriterzel6sections.cpp)

    void CollectSubDocumentObjects(KZelDocument* document, Zel6TypeObjectHierarchy& hierarchy, bool top);
    void RestoreSubDocumentObjects(KZelDocument* document, Zel6TypeObjectHierarchy& hierarchy);
    bool WriteDocumentDescription(KZelObject* document);
    bool WriteReferences(KZelDocument* document, Zel6TypeWriteReferences& references);
    void CountObjectTypes(KZelDocument* document, Zel6TypeDefinition& definitions);
    void MarkGenericObjectTypes(Zel6TypeDefinition& definitions);
    void WriteObjectDefinitions(KZelDocument* document, Zel6TypeDefinition& definitions);
    void WritePropertyTemplate(const kZelClassId& classId, KZelDocument* document, bool& nodeAttributeTemplatesDone);
    void WriteObjects(KZelDocument* document, Zel6TypeDefinition& definitions);
    /// The family's objects of the document.
    void WriteFamily(KZel6RecordFamilies::EFamily family, KZelDocument* document);
    /// One object by its family's writer.
    bool WriteRecord(const KZel6RecordFamily& family, KZelObject& object);
    void WriteTextures(KZelDocument* document);
    void WriteThumbnails(KZelDocument* document);
    void WriteBindingTables(KZelDocument* document);
    void WriteBindingOperators(KZelDocument* document);
    void WriteConstraints(KZelScene& scene);
    void WriteGenericObjects(KZelDocument* document, const Zel6TypeDefinition& definitions);
    bool WriteSummary(KZelScene* scene, int mediaCount);

    // ---------------------------------------------------------------------------------------
    // Models and node attributes (kzelwriterzel6models.cpp)

    void WriteModels(KZelScene& scene, bool withRoot);
    void WriteDocumentModels(KZelDocument& document);
    void WriteModelContent(KZelNode& node);
    void WriteNodeAttributeObjects(KZelDocument& document);
    void WriteNodeAttribute(KZelNodeAttribute* attribute);
    void WriteNull(const KZelNodeAttribute* attribute);
    void WriteNodeTypeFlags(const KZelNode* node);
    void WriteSkeleton(KZelNodeAttribute& attribute);
    bool WriteCamera(KZelNodeAttribute& camera);
    void WriteCameraSwitcher(KZelNodeAttribute& switcher);
    void WriteLight();

    // ---------------------------------------------------------------------------------------
    // Connections (kzelwriterzel6links.cpp)

    void WriteConnections(KZelDocument* document);
    void WriteObjectConnections(KZelDocument* document, KZelObject* object);
    bool WriteConnectOO(KZelDocument* document, KZelObject* source, KZelObject* destination);
    bool WriteConnectOP(KZelDocument* document, KZelObject* source, const KZelProperty& destination);
    bool WriteConnectPO(KZelDocument* document, const KZelProperty& source, KZelObject* destination);
    bool WriteConnectPP(KZelDocument* document, const KZelProperty& source, const KZelProperty& destination);
    bool WriteConnectOD(KZelDocument* document, KZelObject* object, KZelDocument* homeDocument);

    // ---------------------------------------------------------------------------------------
    // Takes and animation (kzelwriterzel6takes.cpp)

    /// A take of the write: its stack and the name the file gives it.
    struct Take
    {
        KZelAnimStack* mStack;
        KString mName;
    };
    /// The document's stacks as takes, in stack order: each under its own name, or, where that
    /// is empty or an earlier take has it, under that name with the repetition mark and the
    /// first count that gives a name no stack has. Readers know a take by its name alone.
    static std::vector<Take> Takes(KZelDocument& document);
    /// The file's name for the stack name: the take of the first stack of that name.
    static KString TakeName(const std::vector<Take>& takes, const KString& stackName);
    /// The take's description: the document's for a take under its stack's own name (made and
    /// stored when missing and asked to), else the write's own, made from the stack.
    KZelTakeInfo* TakeInfo(KZelDocument& document, const Take& take, bool make);
    /// The takes section; false for a document that is no scene, or when a take was left out
    /// for want of its stack or layer.
    bool WriteTakes(KZelDocument& document);
    /// The take's "TimeWarps" block; its warps go into mTimeWarpSet.
    bool WriteTimeWarps(KZelScene& scene, KZelAnimStack& stack);
    /// The "Model" entries of the nodes animated in the layer.
    void WriteModelsAnimation(KZelDocument& document, KZelAnimLayer& layer);
    /// The object's "Channel" records of the layer: the transform first, then the others.
    bool WriteObjectChannels(KZelObject* object, KZelAnimLayer& layer);
    /// Hooks the curve-engine node to the warp written for the curve node's time-warp curve.
    void LinkTimeWarp(KZelAnimCurveNode* curveNode, KFCurveNode* node);
    /// The warp nodes of the take let go, the set emptied.
    void ReleaseTimeWarps();

    // ---------------------------------------------------------------------------------------
    // Meshes and layer elements (kzelwriterzel6meshes.cpp)

    /// Nothing at all for a mesh without control points.
    bool WriteMesh(KZelMesh& mesh);
    /// "Vertices": the control points through the pivot, x, y and z.
    void WriteVertices(const KZelGeometry& geometry);
    void WritePolygonVertexIndex(const KZelMesh& mesh);
    void WriteEdges(const KZelMesh& mesh);
    /// "GeometryVersion", the layer elements, the "Layer" records and the shapes.
    void WriteGeometryLayers(KZelGeometry& geometry);

    // ---------------------------------------------------------------------------------------
    // NURBS, patches, trims, subdivisions and shapes (kzelwriterzel6surfaces.cpp)

    bool WriteNurb(KZelNurb& nurb);
    bool WriteNurbsSurface(KZelNurbsSurface& surface);
    bool WriteNurbsCurve(KZelNurbsCurve& curve);
    bool WritePatch(KZelPatch& patch);
    bool WriteTrimNurbsSurface(KZelTrimNurbsSurface& surface);
    bool WriteBoundary(KZelBoundary& boundary);
    bool WriteSubdiv(KZelSubdiv& subdiv);
    /// One blend-shape target against the geometry that owns the blend shape.
    void WriteShape(const KZelShape& shape, const char* name, const KZelGeometry& geometry);
    bool WriteGeometryWeightedMap(KZelObject& map);

    // ---------------------------------------------------------------------------------------
    // Deformers, vertex caches and binding tables (kzelwriterzel6deformers.cpp)

    bool WriteSkin(KZelObject& skin);
    bool WriteCluster(KZelObject& cluster);
    bool WriteVertexCacheDeformer(KZelObject& deformer);
    bool WriteCache(KZelObject& cache);
    bool WriteImplementation(KZelObject& implementation);
    bool WriteBindingTable(KZelObject& table);
    bool WriteBindingOperator(KZelObject& bindingOperator);

    // ---------------------------------------------------------------------------------------
    // Materials, textures and videos (kzelwriterzel6shading.cpp)

    bool WriteMaterial(KZelObject& material);
    bool WriteFileTexture(KZelObject& texture);
    bool WriteLayeredTexture(KZelObject& texture);
    /// Header, body and end; error 7 when its file could not be embedded.
    bool WriteVideoRecord(KZelObject& video);
    bool WriteCameraStereo(KZelNodeAttribute& camera);
    /// The option asks for embedded files and the file is binary.
    bool Embedding() const;
    /// Error 7 for a file that could not be embedded: always, or only for a named file. The
    /// rest of the file is still written and kept.
    void EmbeddingFailed(const char* path, bool always);

    // ---------------------------------------------------------------------------------------
    // Constraints, characters, poses, selections and collections (kzelwriterzel6rigging.cpp)

    bool WriteConstraint(KZelObject& constraint);
    bool WritePose(KZelObject& pose);
    bool WriteSelectionNode(KZelObject& node);
    bool WriteSelectionSet(KZelObject& set);
    /// "Version" 100 and the property block: collections, documents and generic nodes.
    bool WriteVersionedRecord(KZelObject& object, const char* kind);
    bool WriteContainer(KZelObject& container);
    bool WriteControlSetPlug(KZelObject& plug);

    // ---------------------------------------------------------------------------------------
    // State

    KZelSdkManager& mManager;
    KZelExporter& mExporter;
    KZelWriterZel6& mWriter;
    KError& mError;

    /// The engine of the current write: the writer's own or one a caller lent.
    KZel* mZel = nullptr;
    KZel* mOwnZel = nullptr;
    int mWriteMode = 1;
    KZelIOSettings* mIOSettings = nullptr;
    KZelProgress* mProgress = nullptr;
    /// Progress and cancellation count only while the "Objects" section is written.
    bool mProgressIdle = true;
    bool mCancelled = false;
    /// The last write failed: its file is not kept.
    bool mWriteFailed = false;
    /// The error recorded is a file that could not be embedded: the file is still kept.
    bool mEmbeddingError = false;
    /// The password record went into the file being written.
    bool mPasswordWritten = false;

    bool mWritePropertyTemplates = false;
    bool mWriteProperties70 = false;
    KZelDocument* mDocument = nullptr;
    KZelScene* mScene = nullptr;
    /// The node whose attribute is being written inside its model.
    KZelNode* mCurrentNode = nullptr;
    std::unique_ptr<Zel6TypeObjectHierarchy> mObjectHierarchy;
    std::unique_ptr<Zel6TypeWriteReferences> mWriteReferences;
    /// The definitions of the main write in progress, for the generic objects.
    Zel6TypeDefinition* mDefinitions = nullptr;

    /// What the preparation changed in the scene, with its way back.
    std::unique_ptr<KZel7100Conversion> mPreparation;
    /// The time warps of the take being written: each warp's curve-engine node with its
    /// number. The write's own, so that no other write sees it.
    KSet* mTimeWarpSet = nullptr;
    /// The descriptions of the takes written under names that are not their stacks', by name.
    std::map<std::string, KZelTakeInfo> mRenamedTakeInfos;
    /// The properties HideUnsupportedProperties marked: object and hierarchical name.
    std::vector<std::pair<KZelObject*, KString>> mHiddenProperties;
};

/// A geometry that is written as an object of its own, not inside its node's model: a
/// geometry that is neither a mesh, nor a patch, nor a NURBS.
bool KZel6IsSeparateGeometry(const KZelObject* object);
/// An attribute attached to a node that is not separate geometry: written inside the model.
bool KZel6IsEmbeddedAttribute(const KZelObject* object);

} // namespace zelsdk_2012_0

#endif
