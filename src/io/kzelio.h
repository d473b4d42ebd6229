#ifndef ZEL_IO_KZELIO_H
#define ZEL_IO_KZELIO_H

#include "core/kerror.h"
#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

class KZelIOSettings;

/// The base of importers and exporters: the file name, the last error and the message the
/// reader or writer left.
class KZelIO : public KZelObjectClass<KZelIO, KZelObject>
{
public:
    /// The numbering of importers and exporters. After a failed read or write they take over
    /// the reader's or writer's numbering instead.
    enum EError : int
    {
        eFileCorrupted = 0,
        eFileVersionNotSupportedYet = 1,
        eFileVersionNotSupportedAnymore = 2,
        eFileNotOpened = 3,
        eFileNotCreated = 4,
        eOutOfDiskSpace = 5,
        eUninitializedFilename = 6,
        eUnidentifiedError = 7,
        eIndexOutOfRange = 8,
        ePasswordError = 9,
        eEmbeddedOutOfSpace = 10,
        eErrorCount = 11
    };

    /// Keeps the name; null keeps the empty text. True.
    virtual bool Initialize(const char* fileName);
    virtual KString GetFileName();

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }
    void GetMessage(KString& message) const { message = mMessage; }

    /// Settings given here or to Initialize stay the caller's; only a tree the importer or
    /// exporter made itself is destroyed with it.
    void SetIOSettings(KZelIOSettings* settings) { mIOSettings = settings; }
    KZelIOSettings* GetIOSettings() { return mIOSettings; }

protected:
    friend class KZelObjectClass<KZelIO, KZelObject>;
    KZelIO(KZelSdkManager& manager, const char* name);

    /// The registry's reader for the name's extension; its native reader when none claims it.
    int DetectReaderFileFormat(const char* fileName);
    /// The same for writers.
    int DetectWriterFileFormat(const char* fileName);

    /// The last step of the importer's and exporter's creators: null, with the object
    /// destroyed, when it could not allocate its private records.
    static KZelPlug* FinishIOCreate(KZelIO* io, const KZelPlug* from);
    virtual bool IsComplete() const { return true; }

    /// The caller's settings, else a new tree "IOSRoot" of this object's own (replacing the
    /// one it made before).
    void AdoptIOSettings(KZelIOSettings* settings);
    /// Destroys the tree this object made, if any.
    void ReleaseIOSettings();

    KError mError;
    KString mFilename;
    KZelSdkManager* mManager;
    KString mMessage;
    KZelIOSettings* mIOSettings;
    KZelIOSettings* mCreatedIOSettings;
};

} // namespace zelsdk_2012_0

#endif
