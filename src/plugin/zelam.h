#ifndef ZEL_PLUGIN_ZELAM_H
#define ZEL_PLUGIN_ZELAM_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kfileplugin.h"
#include "plugin/host/kstring.h"
#include "plugin/host/kzeloptions.h"
#include "plugin/zelamobjectmaps.h"
#include "plugin/zelamsettings.h"
#include "object/zeltypes.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class IKStorable;
class KAnimationStack;
class KMergeManager;
class KModelPolymesh;
struct KZelOptionsTake;
class IZelObject;
class KCharacter;
class KGenericPose;
class KGeometry;
class KGeometryBase;
class KImage;
class KEntity;
class KGenericObjectList;
class KLayer;
class KMotionFile;
class KObject;
class KPlug;
class KProperty;
struct KCharacterPlotOptions;
class KTake;
struct ZelAM_ExtensionRecord;
namespace zelsdk_2012_0 {
class KZelExporter;
class KZelGeometry;
class KZelImporter;
class KZelIOSettings;
class KZelLayerElementTexture;
class KZelNode;
class KZelNodeAttribute;
class KZelObject;
class KZelPlug;
class KZelAnimCurveNode;
class KZelAnimLayer;
class KZelAnimStack;
class KZelPose;
class KZelProperty;
class KZelScene;
class KZelTakeInfo;
class KZelTexture;
} // namespace zelsdk_2012_0

/// The file plug-in the host calls to open, save and convert scenes. One lives per process
/// (ZelAM_CreateFilePlugin); motion clips make their own. It owns the state of the current
/// file operation: the SDK scene, the host's storable bridge, the entity and the tables that
/// pair host and SDK objects.
class ZelAM : public IFilePlugin
{
public:
    /// Reads the plug-in's settings from "@Application.txt"; the first one made in the
    /// process (after a release of the SDK manager, the next one) loads the extension libraries.
    ZelAM();
    /// Releases the operation's state; leaves the SDK manager alone (ReleaseSdk does that).
    ~ZelAM() override;
    ZelAM(const ZelAM&) = delete;
    ZelAM& operator=(const ZelAM&) = delete;

    // The host's slots, in their order.
    /// Itself for the ids 0 and 2389 (a file plug-in); null for any other.
    IObject* IQuery(int interfaceId, int reserved) override;
    /// Nothing: the object lives until the process ends.
    void Destroy() override {}
    void ReleaseSdk() override;
    KZelOptions* GetOptions() override { return &mOptions; }
    /// The "Open File" dialog over the five native and common formats, then the import.
    bool OpenWithDialog(KEntity* entity, KZelOptions* options, bool merge) override;
    /// The save dialog when the scene has no file name, a save-as is asked for or the options
    /// ask for a file name (again until the file chosen is not read-only), then the export.
    bool SaveWithDialog(KEntity* entity, KZelOptions* options, bool selection, bool saveAs) override;
    /// Reads the last path, tells the application, pauses the devices, raises "PreFileMerge" or
    /// "PreFileOpen" and suspends the tool managers.
    void PreFileOpen(bool merge) override;
    /// Undoes PreFileOpen ("FileOpen"); on success remembers the last path and, unless merging,
    /// gives it to the application as its current file.
    void PostFileOpen(bool success, bool rememberPath, bool merge) override;
    /// Imports the file into the entity within one file operation (the import road).
    bool ImportFile(const char* path, KEntity* entity, KZelOptions* options, bool merge, bool interactive) override;
    /// The same for a file image in memory, known as "in-memory.zel".
    bool ImportFromMemory(const void* data, size_t size, KEntity* entity, KZelOptions* options, bool merge,
                          bool interactive) override;
    /// As PreFileOpen, with "PreFileSave".
    void PreFileSave() override;
    /// As PostFileOpen, with "FileSave"; a whole-scene save names the file to the application.
    void PostFileSave(bool success, bool selection, bool rememberPath) override;
    /// Exports the entity (or its selection) to the file within one file operation, after the
    /// free-space check (the export road). On success a whole-scene save names the entity's
    /// file and marks it unmodified.
    bool ExportToFile(const char* path, KEntity* entity, KZelOptions* options, bool selection, bool saveAs,
                      bool interactive) override;
    void GetExportFormatFilters(KtFilePopup* popup, KArrayTemplate<int, 0>* ids) override;
    void GetImportFormatFilters(KtFilePopup* popup, KArrayTemplate<int, 0>* ids) override;
    void SetImportMode(int readerId) override { mImportReaderId = readerId; }
    const char* GetCharacterNodeName(int row, int index, int subIndex) override;
    int GetCharacterNodeVersion(int row, int index, int subIndex) override;
    bool FindCharacterNode(int row, const char* name, int& index, int& subIndex) override;
    bool ImportBatch(char* name, KBatchOptions* options, KModel* model) override;
    bool ExportBatch(char* name, KTake* take, KBatchOptions* options, KGenericObjectList* objects) override;
    /// Saves the character's models (the selection when no character is given) with the
    /// given options or the remembered save settings, after the dialogs the options ask for.
    /// False when a dialog is cancelled or the export fails.
    bool SaveCharacter(const char* path, KCharacter* character, KZelOptions* options) override;
    int RunBatch(KBatchOptions* batchOptions, kPlotOptions* plotOptions) override;
    /// Looks up newer releases of the plug-in and of the application in the version document
    /// whose address the setting "Update" / "VersionDocumentURL" of "@Application.txt" holds
    /// (none by default: nothing is fetched).
    bool CheckForUpdates(const char* packageVersion, const char* applicationVersion,
                         KArrayTemplate<ZelAM_UpdateNotice*, 0>* notices) override;

    // Settings read at construction.
    const ZelAM_SaveSettings& GetSaveSettings() const { return mSaveSettings; }
    bool GetDisplayDetails() const { return mDisplayDetails; }
    int GetImportReaderId() const { return mImportReaderId; }
    bool IsIncrementalSaveActive() const { return mIncrementalSaveActive; }
    int GetIncrementCount() const { return mIncrementCount; }
    int GetFreeSpaceThreshold() const { return mFreeSpaceThreshold; }
    /// The path the open dialog shows first; remembered after a successful open or save.
    const char* GetLastPath() const { return mLastPath.Buffer(); }
    /// The reader or writer of the current operation; -1 before one chose it.
    int GetFileFormat() const { return mFileFormat; }
    /// The version of the file imported last; 0.0 before one.
    void GetFileVersion(int& major, int& minor) const
    {
        major = mFileVersionMajor;
        minor = mFileVersionMinor;
    }
    /// The SDK scene's default camera as the import of settings kept it.
    const char* GetDefaultCameraName() const { return mDefaultCameraName.Buffer(); }

    // The import/export extension libraries, in their order.
    /// The first extension that takes the SDK object over; null when none does.
    const ZelAM_ExtensionRecord* ImportExtensionHandled(zelsdk_2012_0::KZelPlug* sdkObject) const;
    /// The first extension that takes the host object over; null when none does.
    const ZelAM_ExtensionRecord* ExportExtensionHandled(KObject* hostObject) const;
    void ImportExtensionsBegin(zelsdk_2012_0::KZelScene* scene) const;
    void ImportExtensionsEnd(zelsdk_2012_0::KZelScene* scene) const;
    void ExportExtensionsBegin(zelsdk_2012_0::KZelScene* scene) const;
    void ExportExtensionsEnd(zelsdk_2012_0::KZelScene* scene) const;
    /// Tells every extension the SDK object and the host object's public component.
    void ImportExtensionsTranslated(zelsdk_2012_0::KZelObject* sdkObject, KObject* hostObject) const;
    void ExportExtensionsTranslated(zelsdk_2012_0::KZelObject* sdkObject, KObject* hostObject) const;

    // The frame of a file operation.
    /// Remembers the entity (may be null) and the path, makes the operation's SDK scene and
    /// storable bridge (the path set on its field stream), begins an object transaction on the
    /// entity and tells the host a plug-in is loading. Without a scene, all of it is undone
    /// and the answer is false.
    bool BeginFileOperation(KEntity* entity, const char* path);
    /// Undoes BeginFileOperation, clears the tables (destroying the scene and the bridge),
    /// forgets the entity, the path, the current take and the options' takes.
    void EndFileOperation();
    /// A fresh scene and bridge for the remembered entity, between the files of one operation.
    void ResetSdkScene();
    /// The first half of an import whose caller works on the host scene before the merge: on
    /// success the operation stays open until FinishLoad.
    bool ImportFileToHost(const char* path, KEntity* entity, KZelOptions* options, bool merge, bool interactive,
                          bool characterMode, bool newTakes);
    /// Ends an import that ImportFileToHost left open.
    void FinishLoad();
    /// Loads the animation of the file (or of the files the user chooses, when asked for or the
    /// file is missing) onto the character (or the current one), with a copy of the options
    /// (else the file's defaults, asking for the file and showing the form) and the plot options
    /// (else the application's); true when every file loaded.
    bool LoadCharacterAnimation(const char* path, KCharacter* character, KZelOptions* options,
                                const KCharacterPlotOptions* plotOptions) override;
    /// Reads the file into a new SDK scene without making host objects; the operation stays
    /// open (the motion clip ends it), also when the import failed.
    bool ImportFileForMotionClip(const char* path);
    /// A new motion clip of the plug-in with the name, heap-made (Destroy deletes it); null when
    /// out of memory.
    KMotionFile* CreateMotionClip(const char* name) override;
    /// A motion clip's scene: the clip makes and replaces it (not owned by the operation frame
    /// until the clip ends it).
    void SetSdkScene(zelsdk_2012_0::KZelScene* scene) { mScene = scene; }
    const KString& GetCurrentTakeName() const { return mCurrentTakeName; }

    // Motion files (zelammotionfiles.cpp), through the multi-file driver.
    /// Asks the user as needed and shows a failure's text.
    bool ImportMotionFiles(const KStringList* files, KGenericObjectList* objects, bool interactive,
                           const char* takeName) override;
    /// The user chooses the files.
    bool ExportMotionFiles() override;
    /// Unattended, with the import defaults for the file count; selectedOnly targets the selection.
    bool ImportMotionFilesWithOptions(const KStringList* files, int fileCount, bool selectedOnly) override;
    bool ExportMotionFileList(const KStringList* files) override;
    /// Reads a motion-capture file into an SDK scene that is dropped again; false for other files.
    bool LoadMotionFile(const char* path) override;

    // File inspection: questions about a file or a file image, without loading it into the host.
    /// A native file written by the SDK (major version 6 or more, creator "ZEL SDK"), or a file
    /// of another format the SDK reads.
    bool IsSdkFile(const char* path) override;
    bool IsSdkMemoryFile(const void* data, size_t size) override;
    /// The file's load information (native flags, counts, take records) into the options.
    bool ReadFileOptions(const char* path, KZelOptions* options) override;
    bool ReadMemoryOptions(const void* data, size_t size, KZelOptions* options) override;
    /// The file's scene thumbnail, else a take's; set only for one of 64 or 128 pixels.
    void GetThumbnail(const char* path, KImage** image) override;
    /// The longest take of the image in frames at the rate, rounded up; 0 without takes.
    /// False when no SDK scene could be made or the image could not be initialised.
    bool GetMemoryFileFrameCount(const void* data, size_t size, KEntity* entity, int& frames, int frameRate) override;
    /// Fills the options' file information and take records from the initialised importer.
    bool ReadFileLoadOptions(zelsdk_2012_0::KZelImporter* importer, KZelOptions& options, bool newTakes);

    // Around the write of a save.
    /// With incremental saving on, moves the file being saved aside as the next numbered backup
    /// in its backup folder; whether a backup was made.
    bool BackupBeforeSave();
    /// Moves the backup of a save that failed back to the saved path.
    void RestoreBackup();
    /// Removes one backup beyond the number kept; true.
    bool PruneBackups();
    /// The backup folder and file of the last backup; empty before one.
    const char* GetBackupFolder() const { return mBackupFolder.Buffer(); }
    const char* GetBackupFile() const { return mBackupFile.Buffer(); }
    bool IsBackupMade() const { return mBackupMade; }

    // Host data without SDK counterpart, kept in a property of the SDK object.
    /// Has the host object store its data of the kind into the bridge's field stream and keeps
    /// the bytes in the SDK object's property of that name: a text property for an ASCII
    /// result below 2048 bytes, else (stored again in binary form) a blob property. Without
    /// an operation's bridge, or for data too large for a blob, nothing is kept.
    void WriteBlindData(IKStorable* storable, zelsdk_2012_0::KZelObject* sdkObject, const char* propertyName,
                        bool binary, int kind);
    /// Feeds the SDK object's text or blob property of that name back to the host object;
    /// nothing for a missing property or one of another type.
    void ReadBlindData(IKStorable* storable, zelsdk_2012_0::KZelObject* sdkObject, const char* propertyName,
                       int kind);
    zelsdk_2012_0::KZelScene* GetSdkScene() const { return mScene; }
    IZelObject* GetStorable() const { return mStorable; }
    KEntity* GetEntity() const { return mEntity; }
    const char* GetFilePath() const { return mFilePath.Buffer(); }

    // Object pairs.
    /// Appends the pair. Without a name, maps the host object to the SDK object; with one,
    /// registers the host object under the name with the bridge and maps the SDK object (and a
    /// node's attribute, for the attribute's first node) to the host object. The pair's index,
    /// -1 when the list cannot grow.
    int RegisterObjectPair(zelsdk_2012_0::KZelObject* sdkObject, KObject* hostObject, const char* name);
    int GetPairCount() const { return mObjectPairs.GetCount(); }
    /// Null outside 0 to count - 1.
    KObject* GetPairHostObject(int index) const;
    /// ORs the bits into (on) or clears them from the flag word of every paired host object.
    void SetPairHostFlags(uint32_t bits, bool on);
    /// Gives the merge manager the merge information of every paired scene folder, from the
    /// folder's scene option.
    void ApplyFolderMergeInfo();

    // Attribute pairs.
    /// Registers the host object under its full name with the bridge when asked, then appends
    /// the pair; its index, -1 when the list cannot grow.
    int RegisterAttributePair(zelsdk_2012_0::KZelNodeAttribute* attribute, KObject* hostObject, bool registerName);
    zelsdk_2012_0::KZelNodeAttribute* FindAttributeOfHostObject(const KObject* hostObject) const;
    KObject* FindHostObjectOfAttribute(const zelsdk_2012_0::KZelNodeAttribute* attribute) const;

    // Property pairs.
    int RegisterPropertyPair(const zelsdk_2012_0::KZelProperty& property, KPlug* hostPlug);
    KPlug* FindHostPlugOfProperty(const zelsdk_2012_0::KZelProperty& property) const;
    /// An invalid property when the plug has no pair.
    zelsdk_2012_0::KZelProperty FindPropertyOfHostPlug(const KPlug* hostPlug) const;

    /// The host character of the first SDK character of the scene (of that name, when given)
    /// that maps to one; null when none does.
    KCharacter* FindHostCharacter(const char* name);
    /// The SDK object's property of the host property's name (case counts); invalid when none.
    zelsdk_2012_0::KZelProperty FindSdkProperty(zelsdk_2012_0::KZelObject* sdkObject, KProperty* hostProperty) const;
    /// The texture's position among the object's texture sources; -1 when it is not one.
    int GetTextureIndex(zelsdk_2012_0::KZelObject* sdkObject, zelsdk_2012_0::KZelTexture* texture) const;
    /// Empties the lists and maps and destroys the SDK scene and the storable bridge.
    void ClearTables();

    ZelAM_Map<zelsdk_2012_0::KZelObject*, KObject*>& GetSdkToHostMap() { return mSdkToHost; }
    ZelAM_Map<KObject*, zelsdk_2012_0::KZelObject*>& GetHostToSdkMap() { return mHostToSdk; }
    ZelAM_Map<KString, KObject*>& GetNameToHostMap() { return mNameToHost; }
    /// Host objects the import matched by name; emptied only when the plug-in is destroyed.
    KArrayTemplate<KObject*, 0>& GetMatchedObjects() { return mMatchedObjects; }

    // Property conversion.
    /// A property on the SDK object of the host property's name and SDK data type, with its
    /// user and animatable flags and, for a user enumeration, its texts in order.
    static zelsdk_2012_0::KZelProperty ExportNewProperty(zelsdk_2012_0::KZelObject* sdkObject,
                                                         KProperty* hostProperty);
    /// The host value (and a numeric user property's limits) into the SDK property; nothing
    /// for references and properties without a type.
    static void ExportPropertyValue(zelsdk_2012_0::KZelProperty& sdkProperty, KProperty* hostProperty);
    /// The SDK value, a user property's limits and the animation state into the host property.
    static void ImportPropertyValue(KProperty* hostProperty, zelsdk_2012_0::KZelProperty& sdkProperty);

    // Node attributes. Each converter works host to SDK (direction non-zero: the attribute made
    // in the operation's scene and set on the node) or SDK to host (the host model made from
    // the node, into hostObject).
    /// Export: a switcher named after the host label. Import: a new host switcher unless
    /// hostObject holds one already.
    void ConvertCameraSwitcher(KObject*& hostObject, zelsdk_2012_0::KZelNode* node, int direction);
    void ConvertLight(KObject*& hostObject, zelsdk_2012_0::KZelNode* node, int direction);
    void ConvertOpticalReference(KObject*& hostObject, zelsdk_2012_0::KZelNode* node, int direction);
    /// The marker kinds 0 to 3 both ways; another SDK type makes no host model.
    void ConvertMarker(KObject*& hostObject, zelsdk_2012_0::KZelNode* node, int direction);
    /// The looks none and cross both ways; other looks keep the default of the other side.
    void ConvertNull(KObject*& hostObject, zelsdk_2012_0::KZelNode* node, int direction);
    /// Root, limb (with its length) and limb node both ways.
    void ConvertSkeleton(KObject*& hostObject, zelsdk_2012_0::KZelNode* node, int direction);
    /// Position, interest position, up vector and orthographic zoom both ways; an import into
    /// a camera hostObject holds (a merge) updates it instead of making one.
    void ConvertCamera(KObject*& hostObject, zelsdk_2012_0::KZelNode* node, int direction);
    /// The geometry paired with the mesh's, and a custom storable model's sub-type and full name
    /// ("AnmoSubTypeName", "AnmoObjectFullName"), which an import gives to Object_Create.
    void ConvertPolymesh(KObject*& hostObject, zelsdk_2012_0::KZelNode* node, int direction);

    // Geometry into the host (out of it: zelamgeometry.h).
    /// A new host geometry of the SDK geometry's kind (mesh, NURBS, patch, NURBS curve, NURBS
    /// surface, line), named after it, with its content; null for any other kind. A mesh
    /// without normals gets computed ones first.
    KGeometry* ImportGeometry(zelsdk_2012_0::KZelGeometry* geometry);
    /// Control points, layers and blend shapes. Polygons, material and texture indices that
    /// fall outside what they index are skipped.
    void ImportGeometryContent(KGeometryBase* host, zelsdk_2012_0::KZelGeometry* source);

    // Objects that are not node attributes, between hostObject and sdkObject.
    void ConvertVertexCacheDeformer(KObject*& hostObject, zelsdk_2012_0::KZelObject*& sdkObject, int direction);
    /// Import: the host point-cache file made through "ZelStorable/Cache".
    void ConvertCache(KObject*& hostObject, zelsdk_2012_0::KZelObject*& sdkObject, int direction);
    /// Import: a file named with ".mov" is refused with a warning; a file missing at its path is
    /// opened beside the imported file, else kept as a placeholder.
    void ConvertVideo(KObject*& hostObject, zelsdk_2012_0::KZelObject*& sdkObject, int direction);
    /// Any storable host object as a KAmGeneric (KAmSystem for a system object) and back; a
    /// system object is only found by name, devices and live videos are matched when none is
    /// made (and listed among the matched objects).
    void ConvertGenericObject(KObject*& hostObject, zelsdk_2012_0::KZelObject*& sdkObject, int direction);

    /// The pose entries, in order, matched through the object maps. An SDK entry whose node has
    /// no host counterpart is skipped.
    void ConvertPose(KGenericPose* hostPose, zelsdk_2012_0::KZelPose* sdkPose, int direction);

    // The conversion steps of an import: the SDK scene into host objects, in the road's order.
    /// Finds or makes a host object for every object of the SDK scene and pairs them; true.
    bool ImportScene();
    /// The host object of one SDK object: an existing system object, the model set for the
    /// root, else one made by class; null when the object has no host counterpart.
    KObject* ImportObject(zelsdk_2012_0::KZelObject* sdkObject);
    /// The host system object of the SDK object's name and storable kind; null when none.
    KObject* ImportFindSystemObject(zelsdk_2012_0::KZelObject* sdkObject);
    /// The host model of the node by its attribute; null for attributes without one.
    KObject* ImportNode(zelsdk_2012_0::KZelNode* node);
    KObject* ImportMaterial(zelsdk_2012_0::KZelObject* sdkObject);
    KObject* ImportTexture(zelsdk_2012_0::KZelObject* sdkObject);
    KObject* ImportBindPose(zelsdk_2012_0::KZelObject* sdkObject);
    KObject* ImportCharacterPose(zelsdk_2012_0::KZelObject* sdkObject);
    KObject* ImportControlSetPlug(zelsdk_2012_0::KZelObject* sdkObject);
    KObject* ImportSkin(zelsdk_2012_0::KZelObject* sdkObject);
    KObject* ImportCluster(zelsdk_2012_0::KZelObject* sdkObject);
    KObject* ImportConstraint(zelsdk_2012_0::KZelObject* sdkObject);
    KObject* ImportCharacter(zelsdk_2012_0::KZelObject* sdkObject);
    KObject* ImportAnimStack(zelsdk_2012_0::KZelObject* sdkObject);
    KObject* ImportAnimLayer(zelsdk_2012_0::KZelObject* sdkObject);
    /// The selected flag of the options' take record of that name (case counts); false when
    /// there is none.
    static bool IsTakeSelected(KZelOptions& options, const char* takeName);
    /// Properties of every pair, with their values and pairs; true.
    bool ImportProperties();
    void ImportObjectProperties(KObject* hostObject, zelsdk_2012_0::KZelObject* sdkObject);
    /// A new host property for the SDK property; null when the host makes none.
    KProperty* ImportNewProperty(KObject* hostObject, zelsdk_2012_0::KZelProperty& property);
    /// The relation and object data host objects kept in the file; true.
    bool ImportRelations();
    bool ImportObjectData();
    /// Object, node-attribute and property connections; true.
    bool ImportConnections();
    void ImportObjectConnections(KObject* hostObject, zelsdk_2012_0::KZelObject* sdkObject);
    void ImportNodeAttributeConnections(KObject* hostObject, zelsdk_2012_0::KZelObject* sdkObject);
    void ImportPropertyConnections(KPlug* hostProperty, zelsdk_2012_0::KZelProperty& property);
    /// Scene settings into the main scene, then the selected takes with their animation; true.
    bool ImportSettings(bool merge);
    bool ImportTake(KTake* take, zelsdk_2012_0::KZelTakeInfo* info, KZelOptionsTake& record, int timeSpanMode,
                    zelsdk_2012_0::KZelAnimStack* stack);
    void AttachAnimStackToTake(KTake* take, KAnimationStack* hostStack, zelsdk_2012_0::KZelAnimStack* stack);
    bool ImportTakeAnimation(KTake* take, zelsdk_2012_0::KZelTakeInfo* info, zelsdk_2012_0::KZelAnimStack* stack);
    void ImportPropertyAnimation(KProperty* hostProperty, KTake* take, zelsdk_2012_0::KZelProperty& property,
                                 zelsdk_2012_0::KZelAnimStack* stack);
    /// Lets characters, control sets, layers, markers and storable objects finish their load; true.
    bool ImportCleanup();
    /// Hands the paired objects to the host's merge manager as one batch and runs it; true.
    bool ExecuteMerge();
    /// The batch of a character-animation load: every pair appended, then the objects of a
    /// and b with their own jobs.
    void ExecuteCustomMerge(KArrayTemplate<KObject*, 0>& a, KArrayTemplate<KObject*, 0>& b);
    /// The first geometry model of the file (of that name, when given) as a host mesh, within
    /// an operation of its own; null when there is none or the file cannot be read. The mesh is
    /// in no scene and owns its geometry.
    KModelPolymesh* ImportGeometryFromFile(const char* path, const char* modelName) override;

    /// Run-time classes a file operation may register at most.
    static constexpr int kMaxFileClasses = 1000;
    /// A node of the manager's class for the file type and sub-type, registering the class
    /// "type_subtype" (derived from KZelNode) when the manager has none, and connected to the
    /// scene's root when asked and a scene exists. Null when the class cannot be registered,
    /// the operation has registered kMaxFileClasses already, or the object made is no node.
    zelsdk_2012_0::KZelNode* CreateFileClassNode(const char* name, const char* typeName, const char* subTypeName,
                                                 bool connectToScene);

    // The export road: the SDK scene built from the host scene in steps, then written.
    /// Builds the SDK scene: objects, properties, relations, connections, object data,
    /// settings and takes, then the stereo cameras' eyes. False when a step failed.
    virtual bool ExportSceneToSdk();
    /// Sets the exporter's options from the plug-in's and writes the SDK scene (around a
    /// backup of the old file when asked).
    bool ExportSave(zelsdk_2012_0::KZelExporter* exporter, bool withBackups);
    /// Pairs an SDK object with every host object of the entity that the save writes.
    bool ExportScene();
    /// The SDK object for the host object, made in the operation's scene; null when the object
    /// is not written or cannot be made.
    zelsdk_2012_0::KZelObject* ExportObject(KObject* hostObject);
    zelsdk_2012_0::KZelObject* ExportModel(KObject* hostObject);
    /// False when the mesh's node would surely get no geometry: none paired with its host
    /// geometry and none that could be made from it.
    bool PolymeshMayHaveAttribute(KModelPolymesh* mesh) const;
    zelsdk_2012_0::KZelObject* ExportMaterial(KObject* hostObject);
    zelsdk_2012_0::KZelObject* ExportTexture(KObject* hostObject);
    zelsdk_2012_0::KZelObject* ExportPose(KObject* hostObject);
    zelsdk_2012_0::KZelObject* ExportCharacter(KObject* hostObject);
    zelsdk_2012_0::KZelObject* ExportConstraint(KObject* hostObject);
    zelsdk_2012_0::KZelObject* ExportSkin(KObject* hostObject);
    zelsdk_2012_0::KZelObject* ExportCluster(KObject* hostObject);
    zelsdk_2012_0::KZelObject* ExportAnimStack(KObject* hostObject);
    zelsdk_2012_0::KZelObject* ExportAnimLayer(KObject* hostObject);
    /// A selected take record has the name (case aside).
    bool IsTakeEntrySelected(const char* takeName) const;
    bool ExportProperties();
    void ExportObjectProperties(zelsdk_2012_0::KZelObject* sdkObject, KObject* hostObject);
    bool ExportRelations();
    void ExportRelation(zelsdk_2012_0::KZelObject* sdkObject, KObject* hostObject);
    bool ExportConnections();
    void ExportObjectConnections(zelsdk_2012_0::KZelObject* sdkObject, KObject* hostObject);
    void ExportDeformerConnections(zelsdk_2012_0::KZelObject* sdkObject, KObject* hostObject);
    void ExportPropertyConnections(zelsdk_2012_0::KZelProperty& sdkProperty, KPlug* hostProperty);
    bool ExportObjectData();
    /// Global settings, document information, the selected takes and the active take.
    bool ExportSettings();
    bool ExportTake(KTake* take, const KZelOptionsTake& record);
    bool ExportTakeAnimation(KTake* take, zelsdk_2012_0::KZelAnimStack* stack);
    void ExportPropertyAnimation(zelsdk_2012_0::KZelProperty& sdkProperty, KProperty* hostProperty,
                                 zelsdk_2012_0::KZelAnimStack* stack, KTake* take);
    /// The property's curve node on the layer, made when missing, as the property's own
    /// look-up gives it.
    zelsdk_2012_0::KZelAnimCurveNode* CurveNodeOnLayer(zelsdk_2012_0::KZelProperty& property,
                                                       zelsdk_2012_0::KZelAnimLayer* layer);

protected:
    // The roads of an import and an export; a caller that reads files without a host scene may
    // supply its own.
    /// Prepares the importer for the file and the plug-in's load options.
    virtual bool ImportInitialize(const char* path, zelsdk_2012_0::KZelImporter* importer, KZelOptions* options,
                                  bool merge, bool interactive, bool characterMode, bool newTakes);
    /// The same for a file image in memory.
    virtual bool ImportInitialize(const void* data, size_t size, zelsdk_2012_0::KZelImporter* importer,
                                  KZelOptions* options, zelsdk_2012_0::KZelIOSettings* settings, bool merge,
                                  bool interactive, bool characterMode, bool newTakes);
    /// Imports the initialised file into the host scene.
    virtual bool ImportInitializedFile(zelsdk_2012_0::KZelImporter* importer, bool merge);
    /// Reads the initialised file into the SDK scene.
    virtual bool ImportFileToSdkScene(zelsdk_2012_0::KZelImporter* importer);
    /// Converts the SDK scene into host objects, without the merge: objects, properties,
    /// relations, connections, object data, settings and takes, clean-up, each only while the
    /// ones before succeeded; the end of the retrieval always.
    virtual bool RunImportSteps(bool merge);
    /// Converts the SDK scene into the host scene within the host's load notifications.
    bool ImportSdkSceneToAM(bool merge);
    /// The plug-in's copy of the load options for the initialised importer (and the open-options
    /// dialog when interactive), copied back to the caller's.
    bool PrepareLoadOptions(zelsdk_2012_0::KZelImporter* importer, KZelOptions* options, bool merge,
                            bool interactive, bool characterMode, bool newTakes);
    /// Chooses the writer and prepares the exporter and the plug-in's save options.
    virtual bool ExportInitialize(const char* path, zelsdk_2012_0::KZelExporter* exporter, KZelOptions* options,
                                  bool selection, bool saveAs, bool interactive);
    /// Builds the SDK scene and writes the file (or one file per take).
    virtual bool ExportFile(zelsdk_2012_0::KZelExporter* exporter);

private:
    /// A texture element, its indices turned into places among the node's textures.
    void ImportTextures(KGeometryBase* host, KLayer* layer, zelsdk_2012_0::KZelLayerElementTexture* source,
                        int channel, zelsdk_2012_0::KZelNode* node) const;
    void ReadSettings();
    /// BeginFileOperation without the scene, which costs more than most reads: the questions
    /// that only read a file need none, and an import makes it with MakeOperationScene once the
    /// importer accepted the file. The answer is whether the manager the scene would be made in
    /// exists.
    bool BeginFileOperationWithoutScene(KEntity* entity, const char* path);
    bool MakeOperationScene();
    /// The import's tables follow the merge that ran: what it folded into another object (or
    /// property) stands for that one from now on; what it discarded stands for nothing. (The
    /// host-to-SDK map is the export's and holds nothing a merge could take.)
    void FollowMerge(const KMergeManager& merge);
    void BeforeFileOperation(const char* eventName);
    void AfterFileOperation(const char* eventName);
    /// The dialog of SaveWithDialog and SaveCharacter: shown until the file chosen is not
    /// read-only or the user cancels; the chosen path, empty when cancelled.
    KString AskForSaveFile(KEntity* entity, bool character);
    /// The backup folder's backup counters as "<name>.<three digits>.<extension>" gives them.
    std::vector<int> ListBackupCounters() const;
    KString BackupFilePath(int counter) const;

    zelsdk_2012_0::KZelScene* mScene = nullptr;
    IZelObject* mStorable = nullptr;
    KEntity* mEntity = nullptr;
    KArrayTemplate<ZelAM_ObjectPair, 0> mObjectPairs;
    KArrayTemplate<ZelAM_AttributePair, 0> mAttributePairs;
    ZelAM_PropertyPairs mPropertyPairs;
    ZelAM_Map<zelsdk_2012_0::KZelObject*, KObject*> mSdkToHost;
    ZelAM_Map<KObject*, zelsdk_2012_0::KZelObject*> mHostToSdk;
    ZelAM_Map<KString, KObject*> mNameToHost;
    KArrayTemplate<KObject*, 0> mMatchedObjects;
    int mFileVersionMajor = 0;
    int mFileVersionMinor = 0;
    int mFileFormat = -1;
    KZelOptions mOptions;
    ZelAM_SaveSettings mSaveSettings = {};
    KString mFilePath;
    KString mLastPath;
    KString mCurrentTakeName;
    KString mDefaultCameraName;
    bool mDisplayDetails = true;
    int mImportReaderId = -1;
    bool mIncrementalSaveActive = true;
    bool mBackupWrapped = false;
    bool mBackupMade = false;
    int mIncrementCount = 4;
    KString mBackupFolder;
    KString mBackupFile;
    /// Megabytes.
    int mFreeSpaceThreshold = 300;
    int mFileClassesRegistered = 0;
    /// The saved path of the last backup and its file name and extension.
    KString mBackupSavedPath;
    KString mBackupName;
    KString mBackupExtension;
    // The export road's state.
    /// The save's date and time, read once per save through the plug-in's clock.
    zelsdk_2012_0::zelDateTime mSaveDateTime;
    bool mSaveDateTimeRead = false;
    /// The take records' selected flags before a one-take-per-file export changed them.
    std::vector<bool> mSavedTakeSelection;
    /// Where the export of the selected takes stands: the host scene holds still meanwhile, so
    /// the first take's walk of the property pairs sets every flag and value for all takes and
    /// notes the pairs whose animation it exported; the later takes export only theirs.
    enum class TakeWalk
    {
        eNone,
        eFirst,
        eLater
    };
    TakeWalk mTakeWalk = TakeWalk::eNone;
    std::vector<int> mAnimatedPairs;
    /// The animation layers found so far in the stack of the take being exported, by index.
    std::vector<zelsdk_2012_0::KZelAnimLayer*>* mStackLayers = nullptr;
    /// The curve nodes the take walks made, with their layers, by the property's first pair.
    /// A property with no source object when the walks first met it gets curve nodes from
    /// them alone, so these are all of its own: finding one here spares the property a
    /// filtered list of its sources, made for the look-up and kept until the scene goes.
    /// One block for all properties: a save animates most of its properties, and a record
    /// apiece cost an allocation apiece.
    struct MadeCurveNodes
    {
        enum State : signed char
        {
            eUnmet,
            eAll,
            eNotAll
        };
        struct Pair
        {
            State mState = eUnmet;
            /// The latest record of the pair, -1 for none.
            int mLast = -1;
        };
        struct Record
        {
            zelsdk_2012_0::KZelAnimLayer* mLayer;
            zelsdk_2012_0::KZelAnimCurveNode* mNode;
            /// The record of the same pair made before, -1 for none.
            int mPrevious;
        };
        std::vector<Pair> mPairs;
        std::vector<Record> mRecords;
        void clear()
        {
            mPairs.clear();
            mRecords.clear();
        }
    };
    MadeCurveNodes mMadeCurveNodes;
};

/// Shading modes: host 1, 2, 3, 4, 5 to SDK 1, 2, 3, 0, 4, any other to 5.
int ZelAM_ToZelShadingMode(int hostMode);
/// SDK 1, 2, 3, 4, 5 to host 1, 2, 3, 5, 6, any other to 4.
int ZelAM_ToHostShadingMode(int sdkMode);

/// The free-disk-space check before a save: true to go on. Below the plug-in's threshold
/// (megabytes), the warning "Low Disk Space, Only <n> M Available." lets the user cancel.
bool ZelAM_CheckFreeDiskSpace(const ZelAM* plugin, const char* path);

#endif
