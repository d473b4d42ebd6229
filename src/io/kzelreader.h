#ifndef ZEL_IO_KZELREADER_H
#define ZEL_IO_KZELREADER_H

#include "core/karraytemplate.h"
#include "core/kerror.h"
#include "core/kstring.h"
#include "core/ktime.h"
#include "fileio/kzelfileheaderinfo.h"
#include "io/kzeliopluginregistry.h"

namespace zelsdk_2012_0 {

class KFile;
class KZelAxisSystem;
class KZelDocument;
class KZelDocumentInfo;
class KZelIOSettings;
class KZelNode;
class KZelObject;
class KZelProgress;
class KZelScene;
class KZelSdkManager;
class KZelStatistics;
class KZelSystemUnit;
class KZelTakeInfo;

/// The base of every file-format reader. The registry's create callback builds one for one
/// importer, which drives it through the virtual operations and destroys it. The base keeps
/// what every format shares: the error and message, the IO settings, the camera resolution
/// found in the file, and the hooks through which SDK plug-ins take part in native reads.
class KZelReader
{
public:
    // The registry's callback types, under the names readers are written against.
    typedef KZelIOPluginRegistry::KInfoRequest KInfoRequest;
    typedef KZelIOPluginRegistry::ReaderCreateFunc CreateFuncType;
    typedef KZelIOPluginRegistry::InfoFunc GetInfoFuncType;
    typedef KZelIOPluginRegistry::IOSettingsFillFunc IOSettingsFillerFuncType;

    enum EError : int
    {
        eFileCorrupted = 0,
        eFileVersionNotSupportedYet = 1,
        eFileVersionNotSupportedAnymore = 2,
        eFileNotOpened = 3,
        eFileNotCreated = 4,
        eWrongPassword = 5,
        eStreamOptionsNotSet = 6,
        eInvalidDocumentHandle = 7,
        eDocumentNotSupported = 8,
        eUnidentifiedError = 9,
        eErrorCount = 10
    };

    /// Bits of what a reader may do while it opens a file.
    enum EFileOpenSpecialFlags : int
    {
        eParseForGlobalSettings = 1,
        eParseForStatistics = 2
    };

    KZelReader(KZelSdkManager& manager, int id);
    /// Also removes the temporary copy of a stream opened through the base.
    virtual ~KZelReader();
    /// Copies every member, the error holder with its last error; the temporary copy of an
    /// opened stream stays the original's.
    KZelReader(const KZelReader& other);

    /// 0, 0, 0.
    virtual void GetVersion(int& major, int& minor, int& revision);
    /// FileOpen(fileName); the flags are only a hint.
    virtual bool FileOpen(char* fileName, EFileOpenSpecialFlags flags);
    /// A stream that names a file on disk opens that file; any other is copied to a
    /// temporary file (prefix "kzelreader", mode 0600) that is opened instead and removed
    /// with the reader. The stream stays its owner's. False for null, or when the copy
    /// cannot be made or read completely.
    virtual bool FileOpen(KFile* stream);
    virtual bool FileOpen(char* fileName) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    /// Puts the reader's options into the IO settings, parsing the file only when allowed.
    virtual bool GetReadOptions(bool parseFile = true) = 0;
    virtual bool Read(KZelDocument* document) = 0;
    /// Native readers fill the object from the current record block; the base does nothing.
    virtual void PluginReadParameters(KZelObject& parameters);
    /// False, outputs untouched.
    virtual bool GetAxisInfo(KZelAxisSystem* axisSystem, KZelSystemUnit* systemUnit);
    /// False.
    virtual bool GetStatistics(KZelStatistics* statistics);
    /// Mode 0 (no frame rate), false.
    virtual bool GetFrameRate(KTime::ETimeMode& timeMode);
    /// Null.
    virtual KZelDocumentInfo* GetSceneInfo();
    /// Null.
    virtual KArrayTemplate<KZelTakeInfo*>* GetTakeInfo();
    /// The first resolution a read set; false, outputs untouched, when none was.
    virtual bool GetDefaultRenderResolution(KString& camName, KString& resolutionMode, double& w, double& h);
    virtual KZelIOSettings* GetIOSettings();
    virtual void SetIOSettings(KZelIOSettings* settings);
    /// Nothing in the base.
    virtual void SetProgressHandler(KZelProgress* progress);
    /// Nothing in the base.
    virtual void SetEmbeddingExtractionFolder(const char* extractFolder);

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }
    void GetMessage(KString& message) const { message = mMessage; }
    /// For appending.
    KString& GetMessage() { return mMessage; }
    void ClearMessage() { mMessage.Empty(); }

    /// True for the formats registered at start-up, false for plug-in formats.
    bool IsGenuine();

protected:
    /// Leaves this reader as it is.
    KZelReader& operator=(const KZelReader& other);

    /// Each duplicated node name below the node (itself included), once, as a line feed,
    /// four blanks and the name. False when there was any.
    virtual bool CheckDuplicateNodeNames(KZelNode* rootNode, KString& duplicateNodeNameList);

    /// Only the first call of a reader's life is kept.
    void SetDefaultRenderResolution(const char* camName, const char* resolutionMode, double w, double h);
    /// The resolution a native file's header holds, kept as above when it names a mode and a
    /// size: the importer takes the file's resolution from the reader.
    void SetDefaultRenderResolution(const KDefaultRenderResolution& resolution);

    /// ReadBegin, resp. ReadEnd, of every plug-in of the manager, in order. A plug-in hook
    /// that throws is passed over.
    void PluginsReadBegin(KZelScene& scene);
    void PluginsReadEnd(KZelScene& scene);
    /// Hands the parameters of the plug-in of that name and version to it; a plug-in that is
    /// missing is noted in the user notification's entry 6 and the read goes on.
    void PluginsRead(const char* name, const char* version);

    KZelSdkManager* mManager;
    KDefaultRenderResolution mDefaultRenderResolution;
    KError mError;
    KString mMessage;
    int mInternalID;
    KZelIOSettings* mIOSettings;

private:
    KString mStreamCopyName; // the temporary copy of a stream, removed with the reader
};

} // namespace zelsdk_2012_0

#endif
