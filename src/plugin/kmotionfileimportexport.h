#ifndef ZEL_PLUGIN_KMOTIONFILEIMPORTEXPORT_H
#define ZEL_PLUGIN_KMOTIONFILEIMPORTEXPORT_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kplug.h"
#include "plugin/host/kstring.h"
#include "plugin/kstreamoptions.h"

class KGenericObjectList;
class KModel;
class KModelOptical;
class KMotionFileSettings;
class KObjectSet;
class KStreamMotion;
class KTransformNode;
class KZelOptions;
struct KMotionImportOptions;
namespace zelsdk_2012_0 {
class KZelTakeInfo;
}

/// One file of a multi-file motion operation: its stream and settings, both owned.
struct KMotionStreamEntry
{
    KMotionStreamEntry(KStreamMotion* aStream, KMotionFileSettings* aSettings);
    ~KMotionStreamEntry();
    KMotionStreamEntry(const KMotionStreamEntry&) = delete;
    KMotionStreamEntry& operator=(const KMotionStreamEntry&) = delete;

    KStreamMotion* stream;
    KMotionFileSettings* settings;
    /// The option form may clear it to leave the file out.
    bool selected = true;
};

typedef KArrayTemplate<KMotionStreamEntry*> KMotionStreamEntries;

/// Imports motion files into the host scene and exports host animation to motion files. Every
/// question goes through an overridable slot whose default answer lets the operation run
/// unattended; the error text of the last failure is kept.
class KMotionFileImportExport : public IObject
{
public:
    KMotionFileImportExport();
    ~KMotionFileImportExport() override;
    KMotionFileImportExport(const KMotionFileImportExport&) = delete;
    KMotionFileImportExport& operator=(const KMotionFileImportExport&) = delete;

    /// The object itself for id 2.
    IObject* IQuery(int interfaceId, int reserved) override;
    void Destroy() override { delete this; }

    // Callback slots, with the unattended answers.
    virtual bool ShowImportOptions(KZelOptions*) { return true; }
    virtual bool ShowExportOptions(KZelOptions*) { return true; }
    /// The ASF file to pair with the motion files; false when none is chosen.
    virtual bool SelectAsfFile(bool /*import*/, KString& /*path*/) { return false; }
    /// A yes/no question; true for yes.
    virtual bool Confirm(const char* /*text*/) { return true; }
    /// 1 overwrite, 2 merge, 3 cancel.
    virtual int AskExistingFileMerge(const char* /*name*/) { return 2; }
    /// 1 overwrite, 2 skip this file, 3 cancel all.
    virtual int AskExistingFileOverwrite(const char* /*name*/) { return 1; }
    /// Adds the files chosen to the list; false when none is.
    virtual bool SelectFiles(bool /*import*/) { return false; }
    virtual bool ShowStreamOptions(bool /*isExport*/, bool /*asfAmc*/, KStreamOptions* /*options*/,
                                   KMotionStreamEntries& /*entries*/, bool /*interactive*/, int /*newTakeDefault*/)
    {
        return true;
    }
    /// 1 continue, 2 skip this file, anything else cancel.
    virtual int ConfirmModelMatch(int /*fileCount*/, int /*sceneCount*/, int /*matchedCount*/,
                                  const char* /*fileName*/, bool /*createUnmatched*/, bool& /*dontPromptAgain*/)
    {
        return 1;
    }

    void AddFile(const char* path);
    int GetFileCount() const { return mFiles.GetCount(); }
    /// Null outside 0 to count - 1.
    const char* GetFile(int index) const;
    const KString& GetErrorText() const { return mErrorText; }

    /// Reads the files into the models (null: the host selection). takeName limits native files
    /// to that take; explicitOptions replace the prepared options at the reading step.
    bool Import(KGenericObjectList* objects, bool interactive, const char* takeName,
                const KStreamOptions* explicitOptions);
    /// Writes the host's takes to the files.
    bool Export(bool interactive, KStreamOptions* explicitOptions);

    static bool LoadOptions(bool isExport, KStreamOptions* options, bool withSelection);
    static bool SaveOptions(bool isExport, const KStreamOptions* options);

    /// Whether a partly matched file is questioned; cleared for the process by "Don't prompt again".
    static bool sPromptOnPartialMatch;

    // The steps, open to callers that run them one by one.
    bool CheckFileFormat(int* formatId, bool import);
    bool PairAsfAmcFiles();
    bool OpenFiles(int formatId, KMotionStreamEntries& entries);
    static void SelectTakeByName(const char* takeName, KMotionStreamEntries& entries);
    int DefaultToNewTakes(int formatId, bool interactive, const KMotionStreamEntries& entries) const;
    bool ReadFiles(int formatId, const KStreamOptions* options, KMotionStreamEntries& entries,
                   KGenericObjectList* objects);
    static void FillImportTargets(KObjectSet* targets, const KStreamOptions* options,
                                  KMotionImportOptions* importOptions, KGenericObjectList* objects);
    static KModel* FindGroupRoot(KModel* model, bool samePrefix);

    KMotionStreamEntry* CreateStreamEntry(const char* path, bool readMode);
    bool PrepareExportFiles(int formatId, KStreamOptions* options, KMotionStreamEntries& entries,
                            bool currentTakeOnly, bool takeSuffix);
    bool WriteFiles(int formatId, const KStreamOptions* options, KMotionStreamEntries& entries);
    static void FillExportModels(KObjectSet* models, const KStreamOptions* options);
    static bool SelectionFormsHierarchy();
    static KModelOptical* GetSelectedOpticalModel();

    /// The name with every blank, tab and character a file name cannot hold turned into "_".
    static KString CleanFileName(const char* name);
    /// The file of a take written on its own: the path the option form chose, else the take's
    /// name beside the main path (after its base name and "_" with the prefix), cleaned.
    static KString TakeFilePath(const KString& mainPath, const zelsdk_2012_0::KZelTakeInfo& take, bool addPrefix);
    /// The reader (import) or writer id of "asf" or "amc".
    static bool IsAsfAmcFormat(int formatId, bool import);
    /// Destroys the entries, last first, and empties the list.
    static void DestroyEntries(KMotionStreamEntries& entries);

protected:
    KArrayTemplate<KString*> mFiles;
    KString mErrorText;
};

#endif
