#ifndef ZEL_FORMATS_NATIVE_KZELREADERZELIMPL_H
#define ZEL_FORMATS_NATIVE_KZELREADERZELIMPL_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kredblacktree.h"
#include "core/kset.h"
#include "core/kstring.h"

#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

class KError;
class KFile;
class KZel;
class KZelCamera;
class KZelConstraint;
class KZelDocumentInfo;
class KZelFileTexture;
class KZelImporter;
class KZelIOSettings;
class KZelNode;
class KZelObject;
class KZelProgress;
class KZelReaderZel;
class KZelScene;
class KZelSdkManager;
class KZelTakeInfo;
class KZelThumbnail;

/// Every object a read made, by name (version-6 layout: with its type prefix).
typedef KMap<KString, KZelObject*, KZelMapKStringCompare> KZelObjectStringMap;

/// One field of a version-6-layout "Objects" section: its type, full name (prefix included),
/// the name without prefix and its sub-type. The reader is inside the field, its block not
/// yet opened.
struct KZel5ObjectField
{
    KString mType;
    KString mFullName;
    KString mName;
    KString mSubType;
};

class KZelReaderZelImpl;
/// A step of the main read that another section reader owns; false fails the read where the
/// main read says so.
typedef bool (*KZel5ReadStep)(KZelReaderZelImpl& reader);
/// The content of a model: the node's block, opened, in either layout.
typedef bool (*KZel5ModelReader)(KZelReaderZelImpl& reader, KZelNode& node);
/// A producer camera's block of a before-version-6 "Settings" section, opened.
typedef bool (*KZel5CameraReader)(KZelReaderZelImpl& reader, KZelCamera& camera);
/// One object of the "Objects" section, from its field; it opens the block itself.
typedef bool (*KZel5ObjectReader)(KZelReaderZelImpl& reader, const KZel5ObjectField& field);

// The version-6 layout's object readers of the frame: scene information, models, generic
// nodes, character poses (their block is the embedded document).
bool KZel5ReadSceneInfoObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);
bool KZel5ReadModelObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);
bool KZel5ReadGenericNodeObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);
bool KZel5ReadCharacterPoseObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);

/// The pose's scene as an embedded document from the current place of zel, by the version-5
/// reader: the options it must leave out (model, material, texture, shape, gobo, pivot,
/// animation, global settings) are off and the engine's layout flag says "before version 6"
/// for the time; afterwards both are as they were, absent options absent again. Without
/// settings, settings of the reader's own serve. Documents nest at most 8 deep. For the
/// readers of newer files, which embed such documents.
bool KZelReadPoseScene(KZelSdkManager& manager, KZelIOSettings* settings, KZel& zel, KZelScene& poseScene);

/// Where the section readers of the object families join the frame. A null step is left
/// out; a type without an object reader is not read.
struct KZel5ReadSections
{
    static KZel5ModelReader ModelSection();
    static KZel5CameraReader ProducerCamera();
    /// The object reader of a type and sub-type of the version-6 layout.
    static KZel5ObjectReader Object(const KString& type, const KString& subType);
    static KZel5ReadStep Switcher();
    /// The links the sections recorded beyond the hierarchy and the targets (cluster links).
    static KZel5ReadStep ClusterLinks();
    static KZel5ReadStep MergeDuplicates();
    static KZel5ReadStep Media();
    static KZel5ReadStep Gobos();
    static KZel5ReadStep Characters();
    static KZel5ReadStep SceneGenericPersistence();
    static KZel5ReadStep Connections();
    static KZel5ReadStep Takes();
    /// The "Takes" records of a summary (or of the main section) into the take information.
    static KZel5ReadStep TakeInfos();
    static KZel5ReadStep CameraSwitcherIndices();
};

/// The state and the section readers of KZelReaderZel.
class KZelReaderZelImpl
{
public:
    KZelReaderZelImpl(KZelSdkManager& manager, KZelImporter& importer, KZelReaderZel& reader, KError& error);
    ~KZelReaderZelImpl();
    KZelReaderZelImpl(const KZelReaderZelImpl&) = delete;
    KZelReaderZelImpl& operator=(const KZelReaderZelImpl&) = delete;

    // Options, read through the reader's IO settings.
    bool BoolOption(const char* name, bool fallback) const; ///< under "Import|AdvOptGrp|FileFormat|Zel|"
    void SetBoolOption(const char* name, bool value);
    int IntOption(const char* name, int fallback) const;
    void SetIntOption(const char* name, int value);
    KString StringOption(const char* name, const KString& fallback) const;
    void SetStringOption(const char* name, const KString& value);

    // The frame (kzelreaderzel.cpp).
    bool Open(const char* path, KFile* stream);
    void Version(int& major, int& minor, int& revision) const;
    /// Sets the engine's layout flag from the version (and the "Definitions" fields of a
    /// 5.8.0 file); the main section is opened for the count when it is not open.
    void ChooseLayout();
    bool ReadOptions(KZel* fieldEngine, bool parseFileAsNeeded);
    bool MainRead(KZelScene& scene, KZel* fieldEngine);
    /// The character pose's document from the engine's current place, by a nested reader
    /// with the pose options off; false (and the pose to be destroyed) when it failed.
    bool ReadEmbeddedDocument(KZelScene& poseScene);

    // Header and definitions (kzelreaderzelsections.cpp).
    bool ReadSummary();
    void CountContents();
    bool ReadDefinitions();
    bool ReadObjects();
    bool ReadModels();
    bool ReadObjectsSection();
    bool ReadLinks();
    void AdoptProducerCamerasAndSwitcher();
    void ConnectBackgroundTextures();
    /// Registers a node made from a "Model" field or object.
    void AddModel(KZelNode& node, const KString& key, bool inMap);

    // Settings (kzelreaderzelsettings.cpp).
    bool CheckFilePassword(const KString& password);
    void ReadGlobalSettings();
    void ReadAmbientRenderSettings();
    void ReadFogOptions();
    void ReadShadowPlanes();
    void ReadTimeSettings();
    void ReadRendererSetting();
    void ReadLegacySettings();
    static KString MapProducerCameraName(const KString& name);

    // Scene information and thumbnails (kzelreaderzelsettings.cpp).
    KZelDocumentInfo* ReadSceneInfo();
    KZelDocumentInfo* ReadSceneInfoContent(const KString& type);
    KZelThumbnail* ReadThumbnail();

    KZelSdkManager& mManager;
    KZelImporter& mImporter;
    KZelReaderZel& mReader;
    KError& mError;
    KZelIOSettings* mIOSettings = nullptr;
    KZelProgress* mProgress = nullptr;

    KZel* mOwnZel = nullptr; ///< the reader's own engine, made at the first open
    KZel* mZel = nullptr;    ///< the engine in use: the own one, or one lent for a call
    bool mFileOpen = false;
    std::unique_ptr<KFile> mStreamView; ///< the caller's stream as the engine reads it

    KCharPtrSet mModelNames{20};
    KCharPtrSet mLookAtTargetNames{20};
    KCharPtrSet mUpVectorTargetNames{20};
    KCharPtrSet mBackgroundCameras{20};
    KZelObjectStringMap mObjectMap;
    KArrayTemplate<KZelTakeInfo*> mTakeInfos;
    KZelDocumentInfo* mSceneInfo = nullptr;
    KZelObject* mCurrentObject = nullptr;
    KArrayTemplate<KZelFileTexture*> mModelTextures;

    KZelScene* mScene = nullptr;        ///< the scene of the main read
    /// Parent constraints of the read whose "Offset" waits for their sources (the connections).
    struct PendingOffset
    {
        KZelConstraint* mConstraint;
        double mValues[6];
    };
    std::vector<PendingOffset> mPendingOffsets;
    std::vector<KString> mObjectTypes; ///< the "Definitions" of the read, in order
};

} // namespace zelsdk_2012_0

#endif
