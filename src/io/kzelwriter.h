#ifndef ZEL_IO_KZELWRITER_H
#define ZEL_IO_KZELWRITER_H

#include "core/kerror.h"
#include "core/kstring.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzelscenerenamer.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZel;
class KZelDocument;
class KZelIOSettings;
class KZelNode;
class KZelObject;
class KZelProgress;
class KZelScene;
class KZelSdkManager;

/// The base of every file-format writer. The registry's create callback builds one for one
/// export, which drives it and destroys it. The base keeps the error and message, the IO
/// settings, the version to write with its renaming mode and resampling rate, and the hooks
/// through which SDK plug-ins store their settings in native files.
class KZelWriter
{
public:
    // The registry's callback types, under the names writers are written against.
    typedef KZelIOPluginRegistry::KInfoRequest KInfoRequest;
    typedef KZelIOPluginRegistry::WriterCreateFunc CreateFuncType;
    typedef KZelIOPluginRegistry::InfoFunc GetInfoFuncType;
    typedef KZelIOPluginRegistry::IOSettingsFillFunc IOSettingsFillerFuncType;

    enum EError : int
    {
        eFileCorrupted = 0,
        eFileNotOpened = 1,
        eFileNotCreated = 2,
        eOutOfDiskSpace = 3,
        eEmbeddedOutOfSpace = 4,
        eInvalidDocumentHandle = 5,
        eDocumentNotSupported = 6,
        eUnidentifiedError = 7,
        eErrorCount = 8
    };

    KZelWriter(KZelSdkManager& manager, int id);
    /// A writer's own destructor closes its file when it is still open.
    virtual ~KZelWriter();
    /// Copies every member, the error holder with its last error.
    KZelWriter(const KZelWriter& other) = default;

    virtual bool FileCreate(char* fileName) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    /// Puts the writer's options into the IO settings.
    virtual void GetWriteOptions() = 0;
    virtual bool Write(KZelDocument* document) = 0;
    virtual bool PreprocessScene(KZelScene& scene) = 0;
    virtual bool PostprocessScene(KZelScene& scene) = 0;
    /// Native writers write the object's properties into the current record block; the base
    /// does nothing.
    virtual void PluginWriteParameters(KZelObject& parameters);
    /// With a node of the scene selected: the first selected node down the chain of only
    /// children below the scene's root; null when the chain forks or ends first. With none
    /// selected: the scene's one skeleton root (a skeleton node whose parent is none), null
    /// when it has none or several.
    virtual KZelNode* FindRootNode(KZelScene& scene);
    /// Lists each name below the node (itself included, parents first) that holds a blank,
    /// a tab or a line feed, as a line feed, four blanks and the name. False when any does.
    virtual bool CheckSpaceInNodeNameRecursive(KZelNode* node, KString& nodeNameList);
    virtual KZelIOSettings* GetIOSettings();
    virtual void SetIOSettings(KZelIOSettings* settings);
    /// Nothing in the base.
    virtual void SetProgressHandler(KZelProgress* progress);

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }
    void GetMessage(KString& message) const { message = mMessage; }
    /// For appending.
    KString& GetMessage() { return mMessage; }
    void ClearMessage() { mMessage.Empty(); }

    /// True.
    bool SetFileExportVersion(KString version);
    void SetRenamingMode(KZelSceneRenamer::ERenamingMode renamingMode) { mRenamingMode = renamingMode; }
    void SetResamplingRate(double resamplingRate) { mResamplingRate = resamplingRate; }
    /// True for the formats registered at start-up, false for plug-in formats (whose native
    /// files the field engine marks).
    bool IsGenuine();

protected:
    /// Leaves this writer as it is.
    KZelWriter& operator=(const KZelWriter& other);

    /// WriteBegin, resp. WriteEnd, of every plug-in of the manager, in order. A plug-in hook
    /// that throws is passed over.
    void PluginsWriteBegin(KZelScene& scene);
    void PluginsWriteEnd(KZelScene& scene);
    /// One "PluginParameters" record per plug-in, with its settings in the record's block;
    /// the version-7 form starts with the parameters object's id.
    void PluginsWrite(KZel& zel, bool writeObjectId);
    /// Whether FindRootNode finds no root for want of a selection: nothing is selected and the
    /// scene holds several skeleton roots.
    static bool NeedsRootSelection(KZelScene& scene);
    /// The id a record gives the object; the base answers its unique id.
    virtual int64_t GetWriteObjectId(const KZelObject& object);

    KZelSdkManager* mManager;
    KString mFileVersion;
    double mResamplingRate;
    KZelSceneRenamer::ERenamingMode mRenamingMode;
    KError mError;
    KString mMessage;
    int mInternalID;
    KZelIOSettings* mIOSettings;
};

} // namespace zelsdk_2012_0

#endif
