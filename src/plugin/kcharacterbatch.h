#ifndef ZEL_PLUGIN_KCHARACTERBATCH_H
#define ZEL_PLUGIN_KCHARACTERBATCH_H
// Internal: not part of the interface.

#include "plugin/host/kplot.h"
#include "plugin/host/kstring.h"

#include <vector>

class ICharacter;
class KCharacter;
class KModel;
class KModelOptical;
class KObjectSet;
class KTake;
class KTransformNode;
namespace zelsdk_2012_0 {
class KZelIOSettings;
}

/// Answers of a character batch; the texts are KCharacterBatch::mBatchStatusText.
enum kBatchStatus
{
    eBatchSuccess = 0,
    eBatchError,
    eBatchCharacterNotSpecified,
    eBatchCharacterNotCharacterized,
    eBatchCharacterNoReference,
    eBatchInputActorNotSpecified,
    eBatchMarkerSetNotSpecified,
    eBatchMarkerSetNoReference,
    eBatchMarkerSetNotAssociated,
    eBatchInputCharacterNotCharacterized,
    eBatchInputCharacterNoReference,
    eBatchInputDirectoryNotValid,
    eBatchSkeletonFileNotSpecified,
    eBatchSkeletonFileNotOpened,
    eBatchOutputDirectoryNotValid,
    eBatchStatusCount
};

/// Indexes of the batch's file formats (KCharacterBatch::mBatchFileFormatExt and Name).
enum kBatchFileFormat
{
    eBatchFormatTRC = 0,
    eBatchFormatC3D,
    eBatchFormatAMC,
    eBatchFormatBVH,
    eBatchFormatHTR,
    eBatchFormatZEL,
    eBatchFormatCount
};

/// What a batch does: 0 loads files onto the character, 1 saves its takes, 2 converts files.
enum kBatchProcessType
{
    eBatchLoad = 0,
    eBatchSave,
    eBatchConvert
};

/// Asks the user: title, text and up to three buttons (null for none); the number of the
/// button pressed, from 1.
typedef int (*KBatchMessageCallback)(const char* title, const char* text, const char* button1, const char* button2,
                                     const char* button3, int value);

/// The options of one character batch; a value type.
class KBatchOptions
{
public:
    KBatchOptions() { Init(); }
    /// Back to the defaults.
    void Init();

    int mInputFormat;
    int mOutputFormat;
    int mProcessType;
    KString mInputDirectory;
    KString mOutputDirectory;
    KString mSkeletonFile;
    /// Not owned.
    KCharacter* mCharacter;
    bool mStartAnimationAtZero;
    bool mFrameAnimation;
    bool mOverwriteScaling;
    bool mKeepDummyBones;
    bool mWriteFrameRate;
    bool mWriteTranslation;
    bool mPlotToCharacterSkeleton;
    bool mPlotToControlRig;
    /// Carried with the options; the batch does not read it.
    bool mUseSingleTake;
    bool mUseBatchSuffix;
    bool mKeepCharacterConstraint;
    /// A take of the loaded file's name exists: 0 overwrite it, 1 skip the file, 2 ask.
    int mTakeConflictMode;
    /// Saving a scene that holds batch takes: 0 batch takes only, 1 all takes, 2 ask.
    int mBatchTakeMode;
    KBatchMessageCallback mMessageCallback;
};

/// The character batch: loads a folder of motion files onto a character one by one, plots
/// and converts each, or saves every take of the scene as one file per take.
class KCharacterBatch
{
public:
    KCharacterBatch();
    KCharacterBatch(const KCharacterBatch& other);
    KCharacterBatch& operator=(const KCharacterBatch& other);
    ~KCharacterBatch();

    /// Copy in or out; false (nothing copied) for null.
    bool SetBatchOptions(KBatchOptions* options);
    bool GetBatchOptions(KBatchOptions* options);
    bool SetPlotOptions(kPlotOptions* options);
    bool GetPlotOptions(kPlotOptions* options);

    /// Runs the batch. A batch in which a file could not be loaded or written answers
    /// eBatchError and tells the files (GetFailedFiles); a skipped file is no failure.
    kBatchStatus StartBatch();
    /// The files of the last run that could not be loaded or written, in the order met.
    const std::vector<KString>& GetFailedFiles() const { return mFailedFiles; }

    /// Loads the input file name (a base name, without folder and extension) onto the models
    /// below model.
    static bool ImportBatch(char* name, KBatchOptions* options, KModel* model);
    /// Writes take of models to the output file whose base name is made from name.
    static bool ExportBatch(char* name, KTake* take, KBatchOptions* options, KObjectSet* models);
    /// Name with every blank, tab, "\", "/", ":", "*", "?", '"', "<", ">" and "|" made "_".
    static KString GetFileBase(const char* name);

    static const char* const mBatchFileFormatExt[eBatchFormatCount + 1];
    static const char* const mBatchFileFormatName[eBatchFormatCount + 1];
    static const char* const mBatchStatusText[eBatchStatusCount + 1];

protected:
    /// The file of that name imported with the batch options, onto the model.
    bool LoadFile(char* file, char* name, int index, KModel* model);
    /// The scene's take of that name exported with the batch options; false when there is none.
    bool SaveFile(char* file, char* name, int index, KObjectSet* models);
    /// The host's global progress shows the caption, the text and the whole percent.
    static void ProgressUpdateCallback(char* caption, char* text, float percent);

private:
    KTake* CreateTake(char* name, bool& created, bool suffix);
    void Plot(bool toControlRig, KSmartPlotOptions* smart);
    bool FillOutputObjectSet(ICharacter* character, bool withCharacter, KObjectSet* set, int format);
    void FillOutputObjectSetRecursive(KObjectSet* set, KTransformNode* node);
    void DestroyTake(KTake*) {}

    /// The checks before anything loads, in their order; eBatchSuccess when all pass.
    kBatchStatus Check(bool inputOpen, bool outputOpen);
    void SaveTakes(bool plot, bool plotToRig);
    void LoadFiles(const class KDir& folder, bool plot, bool plotToRig);
    /// Shows the status when there is a callback; answers it.
    kBatchStatus Stop(kBatchStatus status, const KString& details = KString());
    int Ask(const char* text, const char* button1, const char* button2, const char* button3);

    KBatchOptions mBatchOptions;
    kPlotOptions mPlotOptions;
    std::vector<KString> mFailedFiles;
};

/// Sets the start, time mode and frame count options of a batch export of the take.
void ZelAM_SetBatchExportTimes(zelsdk_2012_0::KZelIOSettings* settings, KTake* take);
/// The optical model that the selection consists of (it, its optical markers); null otherwise.
KModelOptical* ZelAM_GetSelectedOptical();

#endif
