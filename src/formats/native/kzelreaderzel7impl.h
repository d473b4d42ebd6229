#ifndef ZEL_FORMATS_NATIVE_KZELREADERZEL7IMPL_H
#define ZEL_FORMATS_NATIVE_KZELREADERZEL7IMPL_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kpointermap.h"
#include "core/kstring.h"
#include "fileio/kzelfileheaderinfo.h"
#include "formats/native/kzelnativeproperties.h"
#include "manager/kzelclassid.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

class KError;
class KFile;
class KZel;
class KZelBinaryTarget;
class KZelDocument;
class KZelDocumentInfo;
class KZelGlobalSettings;
class KZelImporter;
class KZelIOSettings;
class KZelNode;
class KZelObject;
class KZelProgress;
class KZelProperty;
class KZelReaderZel7;
class KZelReaderZel7Impl;
class KZelScene;
class KZelSdkManager;
class KZelStatisticsZel;
class KZelTakeInfo;
class KZelThumbnail;

/// The references of one read, as the "References" section lists them, and the objects of
/// loaded documents they resolve to.
class KTypeReadReferences
{
public:
    struct Record
    {
        bool mExternal = false;
        KString mReferenceName;
        /// With its name-space prefix.
        KString mObjectName;
        KString mRootDocumentName;
        /// The documents from the root down, joined by "::".
        KString mDocumentPath;
        KZelObject* mObject = nullptr;
        /// Of the referenced object in this file; -1 when not given.
        int64_t mObjectId = -1;
    };

    virtual ~KTypeReadReferences() = default;

    /// Its index.
    int AddRecord(bool external, const KString& referenceName, const KString& objectName, const KString& rootName,
                  const KString& documentPath, int64_t id);
    /// Gives the records whose document path and object name match an object of the candidate
    /// or of one of its sub-documents that object, flagged external as asked, or as soon as
    /// the two documents have different roots. Later matches win.
    void Resolve(KZelDocument* reading, KZelDocument* candidate, bool external);
    /// The first record of that name; null when none has it.
    const Record* Find(const KString& referenceName) const;
    /// An external record that no document resolved.
    bool HasUnresolvedExternal() const;
    std::vector<Record>& Records() { return mRecords; }

private:
    void Resolve(KZelDocument* reading, KZelDocument* candidate, bool external, std::vector<KZelDocument*>& walked);

    std::vector<Record> mRecords;
};

/// What an object record's header says, as the object section read it.
struct KZel7Record
{
    /// The document the object goes into.
    KZelObject* mContainer = nullptr;
    KString mType;
    KString mSubType;
    /// Without its prefix.
    KString mName;
    int64_t mId = 0;
    /// What "ReferenceTo" names; null without one, or when nothing resolves it.
    KZelObject* mReferenced = nullptr;
    KTypeReadReferences* mReferences = nullptr;
};

/// Makes the object of a record, reading from its block what the making needs; null makes
/// nothing and the record is passed over.
typedef KZelObject* (*KZel7RecordMaker)(KZelReaderZel7Impl& reader, const KZel7Record& record);
/// Reads a record's block into the object made for it; false when the content failed.
typedef bool (*KZel7RecordReader)(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);
/// Whether a row applies to the record, beyond its type and sub-type.
typedef bool (*KZel7RecordTest)(KZelReaderZel7Impl& reader, const KZel7Record& record);
/// A step of the main read on the scene being read.
typedef void (*KZel7SceneStep)(KZelReaderZel7Impl& reader, KZelScene& scene);

/// The classes a record may choose by its type and sub-type: those of its own family.
enum class KZel7ClassFamily
{
    eObject,    ///< any object but the importers, exporters and settings
    eGeometry,  ///< geometries and shapes
    eAttribute  ///< node attributes
};

/// Where a row applies.
enum class KZel7Scope
{
    eAnyDocument,
    /// In a scene only; in another document the record is passed over.
    eSceneElseSkip,
    /// In a scene only; in another document the record becomes a generic object.
    eSceneElseGeneric
};

/// What happens to an object once it is made and read.
enum class KZel7Registration
{
    /// Entered under its id and connected into its document.
    eRegisterAndConnect,
    /// Entered under its id (made inside its document already).
    eRegister,
    /// Neither.
    eNone
};

/// One row of the dispatch table of the "Objects" section: the first row whose type, sub-type,
/// scope and test match a record reads it.
struct KZel7ReadFamily
{
    const char* mType;
    /// Null: any sub-type.
    const char* mSubType;
    KZel7Scope mScope;
    /// Null: the row applies whenever type, sub-type and scope do.
    KZel7RecordTest mApplies;
    /// The class that create-or-clone makes (derived classes of a clone included), unless
    /// the row has a maker of its own; neither makes a generic object.
    const kZelClassId* mClassId;
    /// A class name looked up first; its class makes the object when registered.
    const char* mClassNameHint;
    KZel7RecordMaker mMake;
    /// Null: the property records alone (KZel7PropertiesOnly).
    KZel7RecordReader mContent;
    KZel7Registration mRegistration;
    /// An object whose content failed is destroyed rather than kept.
    bool mDestroyOnFailure;
};

/// One row of the node attributes, by sub-type.
struct KZel7AttributeReadFamily
{
    /// Null: any other sub-type (the generic attribute).
    const char* mSubType;
    const kZelClassId* mClassId;
    const char* mClassNameHint;
    /// Right after the attribute is made (a marker's or skeleton's type); null: nothing.
    void (*mSetUp)(KZelObject& attribute);
    /// Read before the property records; null: nothing.
    KZel7RecordReader mBefore;
    /// Read after them; null: nothing.
    KZel7RecordReader mAfter;
};

/// The dispatch tables of the version-7 reader: the object rows in their order, the node
/// attributes, and the scene steps that the readers of each family add.
struct KZel7ReadFamilies
{
    static const KZel7ReadFamily* Objects(int& count);
    static const KZel7AttributeReadFamily* NodeAttributes(int& count);
    /// The top-level "Switcher" block, read before the objects; null while none reads it.
    static KZel7SceneStep SwitcherBlock();
    /// The readers of the "Version5" block, in order, after the objects; null entries are
    /// still to come.
    static const KZel7SceneStep* LegacySettings(int& count);
    /// The fix-ups after the embedded media, in order; null entries are still to come.
    static const KZel7SceneStep* FixUps(int& count);
};

/// Whether a file may make objects of the class for a record of the family.
bool KZel7IsClassOfFamily(const kZelClassId& classId, KZel7ClassFamily family);

/// A referenced object a record may stand on: never a document, which could be the very one
/// being read.
KZelObject* KZel7CloneSource(KZelObject* referenced);

/// The source itself when its content can be neither found loaded nor loaded, else a clone
/// named after the record; null when no clone (of the class, when one is given) comes.
KZelObject* KZel7CloneOrSelf(KZelObject& source, const KString& name, const kZelClassId* classId);

/// The property records alone: the content of a family whose own reader is still to come.
bool KZel7PropertiesOnly(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record);

/// The entries of a "|"-separated list, the one at index replaced; an index outside the list
/// gives its entries again. Entries are numbered as the list's tokens, the way files and the
/// URL accessors number them: an empty one is no entry.
KString KZel7ReplaceListEntry(const KString& list, int index, const KString& replacement);

/// The private implementation of KZelReaderZel7: the frame of a read and every section
/// reader, with the helpers the record readers of the object families share.
class KZelReaderZel7Impl
{
public:
    /// The header information that reads the scene information of a file being opened.
    class KZel7FileHeaderInfo : public KZelFileHeaderInfo
    {
    public:
        explicit KZel7FileHeaderInfo(KZelReaderZel7Impl& reader) : mReader(reader) {}
        ~KZel7FileHeaderInfo() override;
        KZel7FileHeaderInfo(const KZel7FileHeaderInfo&) = delete;
        KZel7FileHeaderInfo& operator=(const KZel7FileHeaderInfo&) = delete;

        void Reset() override;
        bool ReadExtendedHeaderInformation(KZel* engine) override;
        /// The information read; the caller owns it from then on.
        KZelDocumentInfo* TakeSceneInfo();

    private:
        KZelReaderZel7Impl& mReader;
        KZelDocumentInfo* mSceneInfo = nullptr;
    };

    KZelReaderZel7Impl(KZelSdkManager& manager, KZelImporter& importer, KZelReaderZel7& reader, KError& error);
    ~KZelReaderZel7Impl();
    KZelReaderZel7Impl(const KZelReaderZel7Impl&) = delete;
    KZelReaderZel7Impl& operator=(const KZelReaderZel7Impl&) = delete;

    // ---------------------------------------------------------------------------------------
    // Options

    /// "Import|AdvOptGrp|FileFormat|Zel|" + name, or the fallback.
    bool BoolOption(const char* name, bool fallback) const;
    KString StringOption(const char* path, const KString& fallback) const;
    int IntOption(const char* path, int fallback) const;
    void SetBoolOption(const char* name, bool value);
    void SetIntOption(const char* name, int value);
    void SetStringOption(const char* name, const KString& value);

    // ---------------------------------------------------------------------------------------
    // The frame (kzelreaderzel7.cpp)

    /// The file by path, else the stream.
    bool Open(const char* path, KFile* stream);
    bool Close();
    void PreReadGlobalSettings();
    bool OptionScan(KZel* engine, bool parseFileAsNeeded);
    bool MainRead(KZelDocument* document, KZel* engine);
    /// "Version" and the property records of a "GlobalSettings" block into the settings.
    void ReadGlobalSettingsBlock(KZelGlobalSettings& settings);
    /// The settings the open-time parse reads into, made on first use: most opens never ask
    /// for them, and making a settings object builds all of its properties.
    KZelGlobalSettings* TempGlobalSettings();
    /// Producer cameras become the scene's, and one camera switcher stays.
    void SettleCamerasAndSwitchers();

    // ---------------------------------------------------------------------------------------
    // Property records, templates, definitions and binary data (kzelreaderzel7properties.cpp)

    bool ReadPropertyBlock(KZelObject* object);
    /// The progress step, the property records and "ObjectFlags".
    bool ReadObjectProperties(KZelObject* object);
    /// The properties, then the keys.
    bool ReadAnimationCurve(KZelObject* curve);
    /// The object types in definition order, and the templates.
    bool ReadDefinitions(std::vector<KString>& types);
    void ReadDefinitionStatistics();
    /// The payload at the current record into the target.
    bool ReadBinaryData(KZelBinaryTarget& target);
    /// Lets a payload or an image fall short of its announced size by that many bytes, zeros
    /// standing in; false once a read would make up more than its file holds.
    bool TakeZeroFill(int64_t bytes);

    // ---------------------------------------------------------------------------------------
    // Documents and objects (kzelreaderzel7objects.cpp)

    bool ReadDocuments(KZelDocument* document);
    void RegisterRootNode(KZelObject* document, int64_t id);
    static void OrderObjectTypes(std::vector<KString>& types);
    /// False when cancelled.
    bool ReadObjects(KZelObject* document, std::vector<KString>& types, KTypeReadReferences* references);
    bool ReadObject(const KZel7Record& record);
    KZelObject* ReadNodeAttribute(const KZel7Record& record);
    void RegisterObject(int64_t id, KZelObject* object);
    void RegisterAndConnectObject(int64_t id, KZelObject* object, KZelObject* container);
    void ForgetObject(const KZelObject* object);
    /// 0 in a scene: its root node; else the object read under the id, or null.
    KZelObject* FindObject(int64_t id) const;
    /// Create-or-clone of one class: a referenced object of the class is cloned (or used
    /// itself when its content cannot be loaded), else the hint's class or the class makes a
    /// new object; the class's template is applied to what is returned.
    KZelObject* CreateOrClone(const kZelClassId& classId, const char* classNameHint, const KZel7Record& record);
    /// The generic object of the record: its class looked up in the family.
    KZelObject* MakeGeneric(const KZel7Record& record, KZel7ClassFamily family);
    /// Forgets objects of the maps that are no longer alive.
    void ForgetDestroyedObjects();

    // ---------------------------------------------------------------------------------------
    // Header information, references, names and classes (kzelreaderzel7references.cpp)

    /// A "SceneInfo" record at the current level; null without one of type "UserData".
    KZelDocumentInfo* ReadSceneInfo();
    /// A "Thumbnail" record at the current level; null without one worth keeping.
    KZelThumbnail* ReadSceneThumbnail();
    /// The content of a "Thumbnail" object.
    bool ReadThumbnailObject(KZelThumbnail& thumbnail);
    KZelDocument* CreateDeclaredDocument(const KString& className, const KString& name, bool hasRootNode);
    bool ReadReferences(KZelDocument* document, KTypeReadReferences& references);
    void ReadDocumentPath(KString& rootName, KString& path);
    void ResolveReferences(KZelDocument* document, KTypeReadReferences& references);
    /// The class for a record's type and sub-type in the family; a pair that no class knows
    /// registers a run-time class (at most kMaxRuntimeClasses per read). Invalid when the
    /// class found is not of the family or none may be registered.
    kZelClassId FindOrRegisterClass(const KString& type, const KString& subType, KZel7ClassFamily family);
    static void StripDocumentPrefixes(KZelObject* document);

    // ---------------------------------------------------------------------------------------
    // Connections, takes and embedded media (kzelreaderzel7links.cpp)

    void ReadConnections(KZelDocument* document);
    void ReadTakeInfo();
    bool ApplySelectedTakes(KZelDocument* document);
    bool ReadEmbedding();
    /// Points the consumers of an embedded file at the file.
    void ReadConsumers(const KString& fileName);
    void ClearTakeInfos();

    // ---------------------------------------------------------------------------------------
    // State

    static constexpr int kMaxRuntimeClasses = 1000;

    KZelSdkManager& mManager;
    KZelImporter& mImporter;
    KZelReaderZel7& mReader;
    KError& mError;

    /// The field engine a read uses; mOwnZel (owned) is the reader's own.
    KZel* mZel = nullptr;
    KZel* mOwnZel = nullptr;
    /// Whether mOwnZel holds an open file.
    bool mOpen = false;
    /// The caller's stream as the engine reads it: never closed by the engine.
    KFile* mStreamView = nullptr;

    std::unordered_map<int64_t, KZelObject*> mObjectIds;
    KPointerMap<KZelObject, int64_t> mObjectToId;
    /// The nodes of "Model" records by name, in byte order.
    std::multimap<std::string, KZelNode*> mNodeNames;
    KZelPropertyTemplates mTemplates;

    KZelDocumentInfo* mHeaderSceneInfo = nullptr;
    KZelGlobalSettings* mTempGlobalSettings = nullptr;
    bool mParseGlobalSettings = false;
    bool mParseStatistics = true;
    KZelStatisticsZel* mStatistics = nullptr;
    KZelScene* mScene = nullptr;
    /// The document being read.
    KZelDocument* mDocument = nullptr;
    KArrayTemplate<KZelTakeInfo*> mTakeInfos;
    KZelDocumentInfo* mSceneInfo = nullptr;
    KZelIOSettings* mIOSettings = nullptr;
    KZelProgress* mProgress = nullptr;
    bool mInObjectSection = false;
    bool mCanceled = false;
    /// Run-time classes registered by this read.
    int mRuntimeClasses = 0;
    /// Bytes a read may still make up for payloads and images that fall short.
    int64_t mZeroFill = 0;
};

} // namespace zelsdk_2012_0

#endif
