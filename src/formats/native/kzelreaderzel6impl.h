#ifndef ZEL_FORMATS_NATIVE_KZELREADERZEL6IMPL_H
#define ZEL_FORMATS_NATIVE_KZELREADERZEL6IMPL_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kredblacktree.h"
#include "core/kset.h"
#include "core/kstring.h"
#include "core/ktime.h"
#include "formats/native/kzelnativeproperties.h"
#include "formats/native/kzelzel6lastcamera.h"
#include "manager/kzelclassid.h"
#include "object/kzelproperty.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelsystemunit.h"

#include <map>
#include <vector>

namespace zelsdk_2012_0 {

class KError;
class KFCurveNode;
class KFile;
class KZel;
class KZelAnimCurveNode;
class KZelAnimLayer;
class KZelAnimStack;
class KZelDocument;
class KZelDocumentInfo;
class KZelGlobalSettings;
class KZelImporter;
class KZelIOSettings;
class KZelObject;
class KZelProgress;
class KZelReaderZel6;
class KZelReaderZel6Impl;
class KZelScene;
class KZelSdkManager;
class KZelStatisticsZel;
class KZelTakeInfo;
class KZelThumbnail;
enum class KZel7ClassFamily;

/// Full, type-prefixed object names ("Model::Arm") to the objects the "Objects" section made.
/// Owns nothing.
typedef KMap<KString, KZelObject*, KZelMapKStringCompare> KZelObjectStringMap;

/// The object references of one read, as the "References" section lists them, and the objects
/// of loaded documents they resolve to.
class Zel6TypeReadReferences
{
public:
    struct Entry
    {
        bool mExternal = false;
        KString mName;
        /// With its name-space prefix.
        KString mObjectName;
        /// The first document of the chain.
        KString mDocumentName;
        /// Every document of the chain, outermost first, joined by "::".
        KString mDocumentPath;
        /// Null until resolved.
        KZelObject* mObject = nullptr;
    };

    Zel6TypeReadReferences() = default;
    virtual ~Zel6TypeReadReferences();
    Zel6TypeReadReferences(const Zel6TypeReadReferences&) = delete;
    Zel6TypeReadReferences& operator=(const Zel6TypeReadReferences&) = delete;

    /// Appends a copy of the texts (null counts as empty); answers the entry's index.
    int AddReference(bool external, const char* name, const char* objectName, const char* documentName,
                     const char* documentPath);
    /// Marks the entries that name an object of the searched document (or of a document it
    /// holds) with that object; external when asked, or when the two documents have different
    /// roots. Answers 0.
    int ResolveReferences(KZelDocument* documentRead, KZelDocument* searched, bool external);
    /// The first entry of that reference name: its object name, external flag and object.
    /// Without one: objectName untouched, external false, object null, false.
    bool FindReference(const char* name, KString& objectName, bool& external, KZelObject*& object) const;
    /// False while an external entry has no object.
    bool AllReferencesResolved() const;
    /// Destroys every entry, last first.
    void Clear();
    int GetCount() const { return static_cast<int>(mEntries.size()); }
    const Entry& GetEntry(int index) const { return mEntries[static_cast<size_t>(index)]; }

private:
    void Resolve(KZelDocument* searched, bool external, std::vector<KZelDocument*>& walked);

    std::vector<Entry> mEntries;
};

/// What an object header of the "Objects" section says.
struct KZel6Record
{
    /// The document being read.
    KZelDocument* mDocument = nullptr;
    KString mType;
    KString mSubType;
    /// Without its prefix.
    KString mName;
    /// With its prefix: the object map's key.
    KString mFullName;
    /// What "ReferenceTo" names; null without one, or when nothing resolves it.
    KZelObject* mReferenced = nullptr;
    Zel6TypeReadReferences* mReferences = nullptr;
};

/// Makes the object of a record; null makes nothing and the record is passed over.
typedef KZelObject* (*KZel6RecordMaker)(KZelReaderZel6Impl& reader, const KZel6Record& record);
/// Reads a record's block into the object made for it; false when the record failed.
typedef bool (*KZel6RecordReader)(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record& record);
/// A step of the main read on the scene being read.
typedef void (*KZel6SceneStep)(KZelReaderZel6Impl& reader, KZelScene& scene);
/// A section of the main read on the document being read; its answer as the Part gives it.
typedef bool (*KZel6DocumentStep)(KZelReaderZel6Impl& reader, KZelDocument& document);
/// The "References" section into the reader's list.
typedef bool (*KZel6ReferencesReader)(KZelReaderZel6Impl& reader, KZelDocument& document,
                                      Zel6TypeReadReferences& references);
/// A record at the current level of the file, made into a new object; null without one.
typedef KZelDocumentInfo* (*KZel6SceneInfoReader)(KZelReaderZel6Impl& reader);
typedef KZelThumbnail* (*KZel6ThumbnailReader)(KZelReaderZel6Impl& reader);
/// A "GlobalSettings" record's block into the settings.
typedef void (*KZel6GlobalSettingsReader)(KZelReaderZel6Impl& reader, KZelGlobalSettings& settings);

/// Where a row applies.
enum class KZel6Scope
{
    eAnyDocument,
    /// In a scene only; in another document the record is skipped.
    eSceneElseSkip,
    /// In a scene only; in another document the later rows are tried.
    eSceneElseLater
};

/// What happens to an object once it is made and read.
enum class KZel6Registration
{
    /// Entered in the object map and connected to the document's root property.
    eRegisterAndConnect,
    /// Entered in the object map only.
    eRegister,
    /// Entered; a scene takes it with AddGeometry, another document connects it.
    eRegisterAsGeometry,
    /// A scene takes the pose with AddPose.
    eAddPose,
    eNone
};

/// One row of the creation table of the "Objects" section: the first row whose type, sub-type
/// and scope match a record makes and reads it.
struct KZel6ReadFamily
{
    const char* mType;
    /// Null: any sub-type.
    const char* mSubType;
    KZel6Scope mScope;
    /// The class create-or-clone makes, unless the row has a maker; neither: a generic object.
    const kZelClassId* mClassId;
    /// A class name looked up first; its class makes the object when registered.
    const char* mClassNameHint;
    KZel6RecordMaker mMake;
    /// Null: the property block and object flags alone.
    KZel6RecordReader mContent;
    KZel6Registration mRegistration;
    /// An object whose record failed is destroyed rather than kept.
    bool mDestroyOnFailure;
};

/// The dispatch of the version-6 reader: the creation table, and the sections and steps that
/// the readers of each family fill in. A null slot is a reader still to come: the main read
/// passes its section over.
struct KZel6ReadFamilies
{
    static const KZel6ReadFamily* Objects(int& count);
    static KZel6ReferencesReader References();
    static KZel6SceneStep SwitcherBlock();
    /// The light settings, "Settings" and "RendererSetting" of the "Version5" block, in order.
    static const KZel6SceneStep* LegacySettings(int& count);
    static KZel6DocumentStep Connections();
    static KZel6DocumentStep Takes();
    /// The media file names of textures, cameras and lights.
    static KZel6DocumentStep MediaNames();
    /// Switcher index, trimmed regions and subdivisions, blend-shape channels: after the
    /// scene's own fix-ups.
    static const KZel6SceneStep* FixUps(int& count);
    /// After the textures are connected to the materials.
    static KZel6SceneStep LayeredTextureFixUp();
    /// The summary's scene information and a take's thumbnail.
    static KZel6SceneInfoReader SceneInfo();
    static KZel6ThumbnailReader TakeThumbnail();
    /// The "GlobalSettings" record; null: "Version" and the property block.
    static KZel6GlobalSettingsReader GlobalSettings();
};

/// The property block and object flags alone.
bool KZel6PropertiesOnly(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record& record);

/// The class to make an object of a stored type and sub-type with: a class of the record's
/// family, never an importer, exporter or settings class. A pair no class knows registers a
/// run-time class "type_subtype" (printable names only) while runtimeClasses is below the cap,
/// counting it; invalid past the cap.
kZelClassId ClassIdForStoredType(const KString& type, const KString& subType, KZelSdkManager* manager,
                                 KZel7ClassFamily family, int& runtimeClasses);

/// The private implementation of KZelReaderZel6: the frame of a read, the definitions, the
/// objects and the property blocks, with the helpers every record reader shares.
class KZelReaderZel6Impl
{
public:
    KZelReaderZel6Impl(KZelSdkManager& manager, KZelImporter& importer, KZelReaderZel6& reader, KError& error);
    ~KZelReaderZel6Impl();
    KZelReaderZel6Impl(const KZelReaderZel6Impl&) = delete;
    KZelReaderZel6Impl& operator=(const KZelReaderZel6Impl&) = delete;

    // Options --------------------------------------------------------------------------------

    /// "Import|AdvOptGrp|FileFormat|Zel|" + name, or the fallback.
    bool BoolOption(const char* name, bool fallback) const;
    KString StringOption(const char* path, const KString& fallback) const;
    int IntOption(const char* path, int fallback) const;
    void SetBoolOption(const char* name, bool value);
    void SetIntOption(const char* name, int value);
    void SetStringOption(const char* name, const KString& value);

    // The frame (kzelreaderzel6.cpp) --------------------------------------------------------

    /// The file by path, else the stream.
    bool Open(const char* path, KFile* stream);
    bool Close();
    void PreReadGlobalSettings();
    void ReadStatistics();
    bool ReadSummary(int& section);
    void ReadHeaderOptions();
    void ReadTakesHeader();
    bool GetReadOptions(KZel* engine, bool parse);
    bool MainRead(KZelDocument* document, KZel* engine);
    void ReadGlobalSettingsRecord(KZelGlobalSettings& settings);
    /// Producer cameras, camera switchers, the scene's fix-ups and the decoding of names.
    void FixUpScene(KZelScene& scene);
    void StripSubDocumentPrefixes(KZelObject* object);
    /// The SDK plug-ins' parameters of that name and version.
    void PluginsRead(const char* name, const char* version);

    // Definitions, templates and objects (kzelreaderzel6objects.cpp) ------------------------

    bool ReadDefinitions(std::vector<KString>& types);
    bool ReadObjects(KZelDocument* document, const std::vector<KString>& types, Zel6TypeReadReferences& references);
    void ReadObject(const KZel6Record& record);
    /// Create-or-clone of one class: a referenced object of the class is cloned (or used itself
    /// when its content cannot be loaded), else the hint's class or the class makes a new
    /// object; the class's template is applied to what is answered.
    KZelObject* CreateOrCloneFromReference(const kZelClassId& classId, const char* classNameHint,
                                           const KZel6Record& record);
    /// The generic object of the record, its class from ClassIdForStoredType.
    KZelObject* MakeGeneric(const KZel6Record& record, KZel7ClassFamily family);
    /// Enters the object under the full name; an earlier entry of that name stays.
    void Register(const KString& fullName, KZelObject* object);
    /// The object entered under the full name; null when none was.
    KZelObject* FindObject(const KString& fullName) const;

    // Property blocks and templates (kzelreaderzel6properties.cpp) ---------------------------

    /// False, nothing consumed, without "Properties70" or "Properties60".
    bool ReadPropertyBlock(KZelObject* object, KZel* file, bool nodeAttributeProperties);
    /// Progress, the property block and, when there was one, "ObjectFlags".
    bool ReadObjectProperties(KZelObject* object, KZel* file, bool nodeAttributeProperties);
    bool ReadObjectProperties(KZelObject* object) { return ReadObjectProperties(object, mZel, true); }

    // State ----------------------------------------------------------------------------------

    static constexpr int kMaxRuntimeClasses = 1000;

    KZelSdkManager& mManager;
    KZelImporter& mImporter;
    KZelReaderZel6& mReader;
    KError& mError;
    KZelIOSettings* mIOSettings = nullptr;

    /// The field engine a read uses; mOwnZel (owned) is the reader's own.
    KZel* mZel = nullptr;
    KZel* mOwnZel = nullptr;
    /// Whether mOwnZel holds an open file.
    bool mOpen = false;
    /// The caller's stream as the engine reads it: never closed by the engine.
    KFile* mStreamView = nullptr;

    /// Names of "Model" records (without prefix) to their nodes, case-sensitive.
    KCharPtrSet mNodeSet;
    KZelObjectStringMap mObjectMap;
    bool mParseGlobalSettings = false;
    bool mParseStatistics = true;
    KZelAxisSystem mAxisSystem;
    KZelSystemUnit mSystemUnit;
    int mTimeMode = 0;
    KZelStatisticsZel* mStatistics = nullptr;
    KArrayTemplate<KZelTakeInfo*> mTakeInfos;
    KZelDocumentInfo* mSceneInfo = nullptr;
    KZelPropertyTemplates mTemplates;
    KZelProgress* mProgress = nullptr;
    /// Progress is reported only while the objects are read.
    bool mProgressOff = true;
    /// The document being read, and it as a scene.
    KZelDocument* mDocument = nullptr;
    KZelScene* mScene = nullptr;
    /// Run-time classes registered by this read.
    int mRuntimeClasses = 0;
    /// The scene's settings object took its own record in this read.
    bool mSceneSettingsRead = false;
    /// The vectors of the last camera record this reader read, from the load-time values on;
    /// the producer cameras' legacy vectors come back from them.
    KZelZel6LastCamera mLastCamera = gZel6LastCamera;

    // Takes and shading (kzelreaderzel6takes.cpp, kzelreaderzel6shading.cpp) -------------------

    /// The layer the take being read fills.
    KZelAnimLayer* mCurrentLayer = nullptr;
    /// The time-warp nodes of the take being read, each with its identifier as reference;
    /// each holds one reference of the reader's.
    KSet mTimeWarpNodes;
    /// A channel read with layers while layers and time warps are to be merged: its engine node
    /// stays on its curve node until the channels of its object are read and baked.
    struct LayeredChannel
    {
        KZelAnimCurveNode* mCurveNode;
        KFCurveNode* mEngine;
        KZelProperty mProperty;
        KZelAnimStack* mStack;
        KSet* mCurves;
    };
    std::vector<LayeredChannel> mLayeredChannels;
    /// The blend modes of the "BlendModes" records, applied once the textures are connected.
    std::map<const KZelObject*, std::vector<int>> mBlendModes;
};

} // namespace zelsdk_2012_0

#endif
