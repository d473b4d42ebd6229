#ifndef ZEL_FORMATS_NATIVE_KZELWRITERZEL7IMPL_H
#define ZEL_FORMATS_NATIVE_KZELWRITERZEL7IMPL_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kpointermap.h"
#include "core/kstring.h"
#include "formats/native/kzelnativewriter.h"
#include "manager/kzelclassid.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

class KError;
class KZel;
class KZelAnimCurve;
class KZelBinaryDataReader;
class KZelDocument;
class KZelDocumentInfo;
class KZelExporter;
class KZelGlobalSettings;
class KZelIOSettings;
class KZelLayerElementArray;
class KZelNodeAttribute;
class KZelObject;
class KZelProgress;
class KZelProperty;
class KZelScene;
class KZelSdkManager;
class KZelThumbnail;
class KZelWriterZel7;
class KZelWriterZel7Impl;

/// Writes what a record of one object family holds in its block after the header: the common
/// content (KZelWriterZel7Impl::WriteObjectCommon) at the place the family gives it, then the
/// family's own records. False when the object could not be written.
typedef bool (*KZel7RecordContent)(KZelWriterZel7Impl& writer, KZelObject& object);
/// True for an object of the family that gets no record at all (not even its header).
typedef bool (*KZel7RecordSkip)(KZelWriterZel7Impl& writer, KZelObject& object);

/// One family of object records of the "Objects" section: the class whose objects it writes
/// (derived classes included), the word that names its records and its content writer. A
/// family whose content writer is not built yet writes its objects with the common content
/// alone (KZel7CommonContentOnly).
struct KZel7RecordFamily
{
    const kZelClassId* mClassId;
    const char* mTypeWord;
    KZel7RecordContent mContent;
    KZel7RecordSkip mSkip;
};

/// The content of a node attribute's record after its common content, by attribute type.
struct KZel7AttributeFamily
{
    int mAttributeType;
    /// With "Export|AdvOptGrp|Zel|Model" on; null writes nothing more.
    KZel7RecordContent mContent;
    /// With it off; null writes nothing more.
    KZel7RecordContent mContentWithoutModel;
};

/// The dispatch table of the object records, in the order the "Objects" section writes the
/// lists of a scene; the record writers of each family are placed here.
struct KZel7RecordFamilies
{
    // The lists of a scene, in order, between the models and the character poses.
    static const KZel7RecordFamily* SceneLists(int& count);
    // Containers, selection nodes, selection sets and scene references, after the characters.
    static const KZel7RecordFamily* SceneListsAfterCharacters(int& count);
    // The lists of a document that is not a scene, before its collections.
    static const KZel7RecordFamily* DocumentLists(int& count);
    // The single families the section names on their own.
    static const KZel7RecordFamily& GeometryWeightedMaps();
    static const KZel7RecordFamily& Models();
    static const KZel7RecordFamily& ControlSetPlugs();
    static const KZel7RecordFamily& Constraints();
    static const KZel7RecordFamily& Thumbnails();
    /// Stacks, layers, curve nodes, curves.
    static const KZel7RecordFamily* Animation(int& count);
    /// Whether the animation family of the object's class writes no record of it.
    static bool AnimationSkips(KZelWriterZel7Impl& writer, KZelObject& object);
    /// The content of node-attribute records; a type without an entry writes nothing more
    /// than its common content with the model option on, and nothing with it off.
    static const KZel7AttributeFamily* NodeAttributes(int& count);
};

/// The common content alone: the default of a family whose own writer is still to come.
bool KZel7CommonContentOnly(KZelWriterZel7Impl& writer, KZelObject& object);

/// An object of an object list with its number of GetReferenceTo steps.
struct KZel7ListedObject
{
    KZelObject* mObject;
    int mDepth;
};
typedef std::vector<KZel7ListedObject> KZel7ObjectList;

/// What the 7100 form changed in the scene before the write, to be undone after it.
class KZel7100Conversion;

/// The private implementation of KZelWriterZel7: the frame of a write and every section
/// writer, with the helpers the record writers of the object families share.
class KZelWriterZel7Impl
{
public:
    KZelWriterZel7Impl(KZelSdkManager& manager, KZelExporter& exporter, KZelWriterZel7& writer, KError& error);
    ~KZelWriterZel7Impl();
    KZelWriterZel7Impl(const KZelWriterZel7Impl&) = delete;
    KZelWriterZel7Impl& operator=(const KZelWriterZel7Impl&) = delete;

    // ---------------------------------------------------------------------------------------
    // Options and versions

    /// "Export|AdvOptGrp|Zel|" + name, or the fallback when the option is missing.
    bool BoolOption(const char* name, bool fallback) const;
    int IntOption(const char* path, int fallback) const;
    KString StringOption(const char* name, const KString& fallback) const;
    /// 2011 for "ZEL201100", 2012 for "ZEL201200", 0 for any other export version.
    int GetFileVersionYear() const;
    /// 7100 for "ZEL201100", else 7200.
    int GetFileVersion() const;
    bool IsVersion7100() const;

    // ---------------------------------------------------------------------------------------
    // The frame (kzelwriterzel7.cpp)

    /// Sections 1 to 8 of the file; false when any failed or the write was cancelled.
    bool MainWrite(KZelDocument* document, KZel* fieldEngine);
    bool WriteHeader();
    void WritePassword();
    /// The writer's error from the engine's after a failed header or creation.
    void TakeEngineError();
    /// Error 3 when the engine holds an error; answers whether it does.
    bool EngineFailed();

    // ---------------------------------------------------------------------------------------
    // Object ids, names and headers

    /// 0 for the written scene's root node; else a number of this write, from 1, in the
    /// order objects are first asked for.
    int64_t GetObjectId(const KZelObject* object);
    /// Begins the record: id, name with prefix, sub-type and, for a referenced object in the
    /// references of the write, "ReferenceTo" with its name and, for an object of another
    /// document than the written one, "Doc" with that document's id. False (with the record
    /// open, unless a name was null) when the referenced object has no entry.
    bool WriteObjectHeader(KZelObject& object, const char* recordName, const char* subType);
    /// Header, block, content, end; the content writer null writes the common content only.
    bool WriteObjectRecord(KZelObject& object, const char* recordName, const char* subType,
                           KZel7RecordContent content);

    // ---------------------------------------------------------------------------------------
    // Common content and property records (kzelwriterzel7common.cpp)

    /// Progress step, "Properties70", "ObjectFlags".
    bool WriteObjectCommon(KZelObject& object);
    bool WriteObjectProperties(KZelObject& object);
    bool WriteObjectFlags(KZelObject& object);
    /// One "P" record; nothing for an invalid property or one that is not saved (flag 32).
    void WriteProperty(const KZelProperty& property);
    /// "PropertyTemplate" with the class's default properties.
    void WritePropertyTemplate(const kZelClassId& classId);
    void CollectDefinitions(KZelDocument* document);
    void AdjustDefinitionFlags();

    // ---------------------------------------------------------------------------------------
    // Sections (kzelwriterzel7sections.cpp)

    bool WriteDocumentsSection();
    bool WriteReferencesSection();
    bool WriteDefinitionsSection();
    bool WriteObjectsSection();
    /// The written document and its documents, depth first, each once.
    void CollectDocuments(std::vector<KZelDocument*>& documents, KZelDocument* document) const;
    /// The objects of the class in the document and its sub-documents, by reference depth.
    void FillObjectList(KZel7ObjectList& list, KZelDocument* document, const kZelClassId& classId) const;
    /// Each listed object of the family that is written; false at the first failure.
    bool WriteFamily(const KZel7RecordFamily& family, KZelDocument* document, bool stopAtFailure = false);
    void WriteNodeAttributes(KZelDocument* document);
    bool WriteNodeAttribute(KZelNodeAttribute& attribute);
    void WriteGenericObjects();
    void WriteCollections(KZelDocument* document);
    void WriteCharacterPoses();
    /// The pose's own scene, by the version-5 writer, into the open "PoseScene" block.
    void WritePoseScene(KZelScene& poseScene);
    void WriteConstraints();
    bool WriteAnimation(KZelDocument* document);

    // Array records: a record of the name holding the array, only for a count above 0.
    void WriteArrayField(const char* name, int count, const double* values);
    void WriteArrayField(const char* name, int count, const float* values);
    void WriteArrayField(const char* name, int count, const int* values);
    void WriteArrayField(const char* name, int count, const bool* values);
    void WriteArrayField(const char* name, int count, const unsigned char* values);
    // Layer-element arrays, read under a lock in their element type; nothing for an empty one.
    void WriteIntArrayField(const char* name, KZelLayerElementArray& array);
    void WriteBoolArrayField(const char* name, KZelLayerElementArray& array);
    void WriteDoubleArrayField(const char* name, KZelLayerElementArray& array);
    void WriteIntArray(KZelLayerElementArray& array);
    void WriteBoolArray(KZelLayerElementArray& array);
    void WriteFloatArray(KZelLayerElementArray& array);
    void WriteDoubleArray(KZelLayerElementArray& array);

    // ---------------------------------------------------------------------------------------
    // Animation, scene information, settings and documents (kzelwriterzel7records.cpp)

    bool WriteThumbnailBlock(KZelThumbnail* thumbnail);
    void WriteSceneInfo(KZelDocumentInfo* info);
    void WriteGlobalSettings(KZelGlobalSettings* settings);
    bool WriteDocumentEntry(KZelDocument* document, bool withInfo);
    /// The keys of a curve, in the 7100 form with its tangent conversion.
    bool StoreCurve(KZelAnimCurve& curve);

    // ---------------------------------------------------------------------------------------
    // Connections and takes (kzelwriterzel7links.cpp)

    void WriteConnectionsSection();
    void WriteTakesSection();

    // ---------------------------------------------------------------------------------------
    // External documents and binary data (kzelwriterzel7externals.cpp)

    bool CollapseExternals(KZelDocument* document);
    bool RestoreMovedObjects();
    /// The size as an int, then a block with "BinaryData" chunks (none for no bytes).
    void WriteBinaryData(KZelBinaryDataReader& reader);

    // ---------------------------------------------------------------------------------------
    // State

    KZelSdkManager& mManager;
    KZelExporter& mExporter;
    KZelWriterZel7& mWriter;
    KError& mError;

    /// The engine of the file being written; owned unless a caller lent its own.
    KZel* mZel = nullptr;
    KZel* mOwnZel = nullptr;
    int mWriteMode = 1;
    KZelIOSettings* mIOSettings = nullptr;
    KZelProgress* mProgress = nullptr;
    bool mProgressSuspended = true;
    bool mCancelled = false;
    /// A main write ran on the writer's own engine, resp. answered false there: only a file
    /// whose write succeeded replaces the file of its name.
    bool mWritten = false;
    bool mWriteFailed = false;

    KZelDocument* mDocument = nullptr;
    KZelScene* mScene = nullptr;
    KTypeDefinition mDefinitions;
    std::unique_ptr<KTypeWriteReferences> mReferences;
    KPointerMap<KZelObject, int64_t> mIds;
    int64_t mNextId = 1;

    // The collapse of external documents.
    KZelDocument* mExternals = nullptr;
    /// Moved objects with the document each came from, in the order of their first move.
    std::vector<std::pair<KZelObject*, KZelDocument*>> mMovedObjects;
    std::map<const KZelDocument*, KZelDocument*> mMirrors;

    /// What the 7100 form changed, while it is changed.
    std::unique_ptr<KZel7100Conversion> mConversion;

private:
    struct CollapseWalk;
    KZelDocument* MirrorOf(KZelDocument* external);
    bool Collapse(KZelDocument* document, CollapseWalk& walk);
    void MoveInto(KZelObject* object, KZelDocument* mirror, CollapseWalk& walk);
    bool MoveOutsideImplementations(CollapseWalk& walk);
    bool IsInsideWritten(const KZelDocument* document) const;
};

} // namespace zelsdk_2012_0

#endif
