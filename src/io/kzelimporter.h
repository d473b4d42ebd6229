#ifndef ZEL_IO_KZELIMPORTER_H
#define ZEL_IO_KZELIMPORTER_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "core/ktime.h"
#include "io/kzelio.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

class KFile;
class KZel;
class KZelAxisSystem;
class KZelDocument;
class KZelDocumentInfo;
class KZelFileHeaderInfo;
class KZelIOSettings;
class KZelStatistics;
class KZelSystemUnit;
class KZelTakeInfo;
struct KZelImporterImpl;

/// Reads a file into a document. Initialize chooses the reader (by id, else by the file's
/// extension, else the native one) and opens the file, collecting what the reader knows
/// before the read: axis system and unit, frame rate, statistics and version. Import then
/// reads, on the calling thread or on one worker thread that the caller polls with
/// IsImporting. Failures leave their id and text in the error holder; after a failed read
/// that is the reader's own.
class KZelImporter : public KZelObjectClass<KZelImporter, KZelIO>
{
public:
    /// The class's creator: null, with nothing made, when the importer's private record
    /// cannot be allocated.
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char* fileType, const char* fileSubType);

    /// Whether the reader may parse the file to find its options.
    enum EStreamOptionsGeneration
    {
        eParseFile = 0,
        eDoNotParseFile = 1
    };

    /// Opens the stream with the first registered reader (the native one), whatever id is
    /// given. The importer takes the stream over (allocate it with ZelSdkAllocObject).
    virtual bool Initialize(KFile* stream, int fileFormat = -1, KZelIOSettings* settings = nullptr);
    /// A negative id is chosen from the file name. Without settings the importer makes its own.
    virtual bool Initialize(const char* fileName, int fileFormat, KZelIOSettings* settings = nullptr);
    /// Initialize(fileName, -1): the reader is chosen from the file name.
    bool Initialize(const char* fileName) override;
    virtual KFile* GetFile();

    /// Reads the file into the document. Non-blocking: true when the worker started; poll
    /// IsImporting for the result, and leave the importer and the document alone meanwhile.
    bool Import(KZelDocument* document, bool nonBlocking = false);
    /// True while a non-blocking import runs. The first call after it ended joins the worker,
    /// puts the read's result in result and answers false; otherwise result is untouched.
    bool IsImporting(bool& result);
    /// Reads a scene embedded in an open native file with the version-5 reader.
    bool Import(KZelDocument* document, KZel* fieldEngine);

    /// Lets the reader put its options into the settings and gathers take and scene
    /// information.
    bool GetImportOptions(EStreamOptionsGeneration mode = eParseFile);
    /// Reads the header options of an open native file with the version-5 reader.
    bool GetImportOptions(KZel* fieldEngine);

    /// 0, 0, 0 when no file was opened; a major version from 1 to 4 reports 5, 0, 0.
    void GetFileVersion(int& major, int& minor, int& revision);
    /// False when either pointer is null.
    bool GetAxisInfo(KZelAxisSystem* axisSystem, KZelSystemUnit* systemUnit);
    /// False, mode untouched, when the file gave no frame rate.
    bool GetFrameRate(KTime::ETimeMode& timeMode);
    /// A copy; false for null.
    bool GetStatistics(KZelStatistics* statistics);
    bool GetDefaultRenderResolution(KString& camName, KString& resolutionMode, double& w, double& h);
    KZelFileHeaderInfo* GetFileHeaderInfo();
    int GetFileFormat();
    bool IsZEL();

    // The take and scene information of a native file, gathered once per opening.
    int GetAnimStackCount();
    /// Null for a non-native file or outside [0, count).
    KZelTakeInfo* GetTakeInfo(int index);
    KString GetActiveAnimStackName();
    KZelDocumentInfo* GetSceneInfo();

    /// Null or empty keeps the empty text, which is not handed to the reader.
    void SetEmbeddingExtractionFolder(const char* extractFolder);
    const char* GetEmbeddingExtractionFolder();
    // Flags of the next opening.
    void ParseForGlobalSettings(bool state);
    void ParseForStatistics(bool state);

    /// The callback answers false to ask for cancellation.
    void SetProgressCallback(bool (*callback)(float percentage, KString status));
    float GetProgress(KString& status);

protected:
    friend class KZelObjectClass<KZelImporter, KZelIO>;
    KZelImporter(KZelSdkManager& manager, const char* name);

    void Destruct(bool recursive, bool dependents) override;
    bool IsComplete() const override { return mImpl && mHeaderInfo; }

    bool IsNativeExtension();
    /// Creates the reader and opens the file (the stream, when given), collecting the facts
    /// the reader knows before the read.
    bool FileOpen(KFile* stream = nullptr);
    void FileClose();
    /// Back to a freshly made importer, keeping the reader id, the extraction folder, the
    /// parse flags, the settings, the progress callback and the error.
    void Reset();
    void GetImportOptionsInfo();

private:
    friend struct KZelImporterImpl;
    bool ImportProcess(KZelDocument* document);
    /// Destroys the reader and drops the facts of the open file; the worker is waited for
    /// and released unless this runs on it.
    void ResetImpl();
    void ClearTakeInfo();
    void DestroySceneInfo();
    /// Gathers the take and scene information of a native file once per opening.
    bool LoadTakeInfo();

    KZelImporterImpl* mImpl;
    KFile* mFile;
    bool mTakeInfoLoaded;
    KArrayTemplate<KZelTakeInfo*> mTakeInfo;
    KZelDocumentInfo* mSceneInfo;
    KString mActiveAnimStackName;
    int mMajorVersion;
    int mMinorVersion;
    int mRevisionVersion;
    KZelFileHeaderInfo* mHeaderInfo;
};

} // namespace zelsdk_2012_0

#endif
