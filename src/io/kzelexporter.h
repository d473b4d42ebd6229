#ifndef ZEL_IO_KZELEXPORTER_H
#define ZEL_IO_KZELEXPORTER_H

#include "core/kstring.h"
#include "io/kzelio.h"
#include "io/kzelscenerenamer.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

class KZel;
class KZelDocument;
class KZelFileHeaderInfo;
class KZelIOSettings;
struct KZelExporterImpl;

/// Writes a document into a file. Initialize chooses the writer (by id, else by the file's
/// extension, else the native one); Export creates it, lets it create the file and write,
/// collects its message and error and destroys it, on the calling thread or on one worker
/// thread that the caller polls with IsExporting. Every export uses a fresh writer unless
/// GetExportOptions made one beforehand.
class KZelExporter : public KZelObjectClass<KZelExporter, KZelIO>
{
public:
    /// The class's creator: null, with nothing made, when the exporter's private record
    /// cannot be allocated.
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                      const char* fileType, const char* fileSubType);

    /// Creates no file yet. A negative id is chosen from the file name. Without settings the
    /// exporter makes its own.
    virtual bool Initialize(const char* fileName, int fileFormat, KZelIOSettings* settings = nullptr);
    /// Initialize(fileName, -1): the writer is chosen from the file name.
    bool Initialize(const char* fileName) override;

    /// Writes the document. Non-blocking: true when the worker started; poll IsExporting for
    /// the result, and leave the exporter and the document alone meanwhile.
    bool Export(KZelDocument* document, bool nonBlocking = false);
    /// True while a non-blocking export runs. The first call after it ended joins the worker,
    /// puts the write's result in result and answers false; otherwise result is untouched.
    bool IsExporting(bool& result);
    /// Writes the document into an open native file with the version-5 writer.
    bool Export(KZelDocument* document, KZel* fieldEngine);

    /// Creates the writer (which the next Export then uses) and lets it put its options into
    /// the settings.
    bool GetExportOptions();
    bool GetExportOptions(KZel* fieldEngine);
    /// The version to write and the renaming that goes with it; handed to the writer at once
    /// when one is held, else when it is made.
    bool SetFileExportVersion(KString version, KZelSceneRenamer::ERenamingMode renamingMode);
    /// Handed on only when its magnitude is above 1e-10.
    void SetResamplingRate(double resamplingRate);
    /// The writer's versions; null when it lists none.
    const char* const* GetCurrentWritableVersions();
    /// Kept only with a resolution mode and a positive width and height.
    void SetDefaultRenderResolution(KString camName, KString resolutionMode, double w, double h);
    KZelFileHeaderInfo* GetFileHeaderInfo();
    int GetFileFormat();
    bool IsZEL();

    /// The callback answers false to ask for cancellation.
    void SetProgressCallback(bool (*callback)(float percentage, KString status));
    float GetProgress(KString& status);

protected:
    friend class KZelObjectClass<KZelExporter, KZelIO>;
    KZelExporter(KZelSdkManager& manager, const char* name);

    void Destruct(bool recursive, bool dependents) override;
    bool IsComplete() const override { return mImpl && mHeaderInfo; }

    /// Makes the writer when none is held and lets it create the file.
    bool FileCreate();
    /// Destroys the writer.
    void FileClose();
    /// Destroys the writer, empties the message and forgets the default render resolution.
    void Reset();

private:
    bool ExportProcess(KZelDocument* document);
    /// The registry's writer for the exporter's id; false when there is none.
    bool CreateWriter();
    /// The renaming mode, and the resampling rate when it is not negligible.
    void PassWriteSettings();

    KZelExporterImpl* mImpl;
    KString mExportVersion;
    double mResamplingRate;
    KZelSceneRenamer::ERenamingMode mRenamingMode;
    KZelFileHeaderInfo* mHeaderInfo;
};

} // namespace zelsdk_2012_0

#endif
