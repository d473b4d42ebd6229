#ifndef ZEL_PLUGIN_HOST_KFILEPLUGIN_H
#define ZEL_PLUGIN_HOST_KFILEPLUGIN_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kplug.h"

#include <cstddef>

class KBatchOptions;
class KCharacter;
struct KCharacterPlotOptions;
class KEntity;
class KGenericObjectList;
class KImage;
class KModel;
class KModelPolymesh;
class KMotionFile;
class KStringList;
class KTake;
struct kPlotOptions;
class KtFilePopup;
class KZelOptions;
struct ZelAM_UpdateNotice;

/// The interface id of a file plug-in.
constexpr int kInterfaceFilePlugin = 2389;

/// What the host calls on its registered file plug-in, in the order of its slots. Bool answers
/// mean success.
class IFilePlugin : public IObject
{
public:
    /// Lets go of the plug-in's SDK.
    virtual void ReleaseSdk() = 0;
    /// The plug-in's own copy of the load and save options.
    virtual KZelOptions* GetOptions() = 0;
    /// Asks for a file and opens (or merges) it into the entity.
    virtual bool OpenWithDialog(KEntity* entity, KZelOptions* options, bool merge) = 0;
    /// Saves the entity (or its selection), asking for a file when needed.
    virtual bool SaveWithDialog(KEntity* entity, KZelOptions* options, bool selection, bool saveAs) = 0;
    virtual void PreFileOpen(bool merge) = 0;
    virtual void PostFileOpen(bool success, bool rememberPath, bool merge) = 0;
    virtual bool ImportFile(const char* path, KEntity* entity, KZelOptions* options, bool merge, bool interactive) = 0;
    virtual bool ImportFromMemory(const void* data, size_t size, KEntity* entity, KZelOptions* options, bool merge,
                                  bool interactive) = 0;
    virtual void PreFileSave() = 0;
    virtual void PostFileSave(bool success, bool selection, bool rememberPath) = 0;
    virtual bool ExportToFile(const char* path, KEntity* entity, KZelOptions* options, bool selection, bool saveAs,
                              bool interactive) = 0;
    /// The first mesh model of the file, named so when a name is given; null when none.
    virtual KModelPolymesh* ImportGeometryFromFile(const char* path, const char* modelName) = 0;
    /// Adds a filter per writer (reader) that plug-in libraries added, and its id to ids.
    virtual void GetExportFormatFilters(KtFilePopup* popup, KArrayTemplate<int, 0>* ids) = 0;
    virtual void GetImportFormatFilters(KtFilePopup* popup, KArrayTemplate<int, 0>* ids) = 0;
    /// The reader the next import asks for; -1 detects it from the file's extension.
    virtual void SetImportMode(int readerId) = 0;
    // File inspection: questions about a file or a file image, without loading it.
    virtual bool ReadFileOptions(const char* path, KZelOptions* options) = 0;
    virtual bool ReadMemoryOptions(const void* data, size_t size, KZelOptions* options) = 0;
    virtual void GetThumbnail(const char* path, KImage** image) = 0;
    /// The SDK character node name of a host character element (row, index, sub-index); null
    /// when it has none.
    virtual const char* GetCharacterNodeName(int row, int index, int subIndex) = 0;
    /// The group version of that element's node; -1 when it has none.
    virtual int GetCharacterNodeVersion(int row, int index, int subIndex) = 0;
    /// Index and sub-index of the row's element of that name; false when there is none.
    virtual bool FindCharacterNode(int row, const char* name, int& index, int& subIndex) = 0;
    /// A new motion clip for the file; null when out of memory.
    virtual KMotionFile* CreateMotionClip(const char* name) = 0;
    // Motion files, through the multi-file driver.
    virtual bool ImportMotionFiles(const KStringList* files, KGenericObjectList* objects, bool interactive,
                                   const char* takeName) = 0;
    virtual bool ExportMotionFiles() = 0;
    /// Loads one motion file of a character batch onto the models below model.
    virtual bool ImportBatch(char* name, KBatchOptions* options, KModel* model) = 0;
    virtual bool ImportMotionFilesWithOptions(const KStringList* files, int fileCount, bool selectedOnly) = 0;
    /// Writes one take of the listed objects to one file of a character batch.
    virtual bool ExportBatch(char* name, KTake* take, KBatchOptions* options, KGenericObjectList* objects) = 0;
    virtual bool ExportMotionFileList(const KStringList* files) = 0;
    virtual bool LoadMotionFile(const char* path) = 0;
    virtual bool IsSdkMemoryFile(const void* data, size_t size) = 0;
    virtual bool IsSdkFile(const char* path) = 0;
    /// Saves a character (or the scene's selection) to a file.
    virtual bool SaveCharacter(const char* path, KCharacter* character, KZelOptions* options) = 0;
    /// Loads a file's animation onto a character; true when every file loaded.
    virtual bool LoadCharacterAnimation(const char* path, KCharacter* character, KZelOptions* options,
                                        const KCharacterPlotOptions* plotOptions) = 0;
    /// Runs a character batch with these options; its status.
    virtual int RunBatch(KBatchOptions* batchOptions, kPlotOptions* plotOptions) = 0;
    /// The longest take of the file image in frames at the rate.
    virtual bool GetMemoryFileFrameCount(const void* data, size_t size, KEntity* entity, int& frames,
                                         int frameRate) = 0;
    /// Appends a notice per newer release of the plug-in or the application; whether the list
    /// holds any.
    virtual bool CheckForUpdates(const char* packageVersion, const char* applicationVersion,
                                 KArrayTemplate<ZelAM_UpdateNotice*, 0>* notices) = 0;
};

/// The file plug-in registered as "FilePlugins" / "ZelAM", made through its factory; null
/// when none is registered or it is not a file plug-in.
IFilePlugin* GetZelPlugin();

#endif
