#ifndef ZEL_PLUGIN_KMOTIONSTREAM_H
#define ZEL_PLUGIN_KMOTIONSTREAM_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kstring.h"

class KObject;
namespace zelsdk_2012_0 {
class KZelIOSettings;
class KZelScene;
class KZelTakeInfo;
} // namespace zelsdk_2012_0

/// Kind codes of motion files, single bits; every other file is 2.
enum EMotionFileKind
{
    kMotionFileNative = 2,
    kMotionFileBVH = 4,
    kMotionFileAMC = 8,
    kMotionFileASF = 16,
    kMotionFileHTR = 32,
    kMotionFileC3D = 64,
    kMotionFileTRC = 128,
};

/// The settings of one motion-file operation: the SDK reader or writer that serves the file,
/// its kind, the takes of a native file and the option tree handed to the SDK.
class KMotionFileSettings
{
public:
    /// Without IO settings, makes its own ("Settings for" + the file's name) and owns them.
    /// A motion file gets the three segment options under the base group, all true.
    KMotionFileSettings(const char* fileName, bool import, zelsdk_2012_0::KZelIOSettings* settings = nullptr);
    ~KMotionFileSettings();
    KMotionFileSettings(const KMotionFileSettings&) = delete;
    KMotionFileSettings& operator=(const KMotionFileSettings&) = delete;

    /// The takes of a native file opened for import; failures leave the list empty.
    void ReadTakeInfos();

    /// The kind code of the name's extension (compared after lower-casing).
    static int GetMotionFileKind(const char* fileName);

    bool IsMotionFormat() const { return mKind != kMotionFileNative; }
    bool IsNativeFormat() const { return mKind == kMotionFileNative; }
    bool IsMotionImport() const { return mImport && mKind != kMotionFileNative; }
    bool IsMotionExport() const { return !mImport && mKind != kMotionFileNative; }
    bool IsNativeImport() const { return mImport && mKind == kMotionFileNative; }
    bool IsNativeExport() const { return !mImport && mKind == kMotionFileNative; }

    KString mFileName;
    int mFormatId = -1;
    bool mImport = false;
    int mKind = kMotionFileNative;
    KArrayTemplate<zelsdk_2012_0::KZelTakeInfo*> mTakeInfos;
    zelsdk_2012_0::KZelIOSettings* mIOSettings = nullptr;
    bool mOwnsIOSettings = false;
};

/// Full option paths of a settings record's format and direction.
class KMotionOptionPaths
{
public:
    explicit KMotionOptionPaths(const KMotionFileSettings& settings);
    /// Base group for the direction's base options, else the format group, then "|" name.
    /// Valid until the next call or the record's end.
    const char* GetPath(const char* optionName);

    KString mFormatGroup;
    KString mBaseGroup;
    KString mLastPath;
    bool mImport;
};

/// A file and the SDK scene read from it or to be written to it.
class KZelAMStreamZelSdk
{
public:
    /// Mode 0 for writing, 1 for reading; stored only.
    KZelAMStreamZelSdk(const char* fileName, int mode);
    virtual ~KZelAMStreamZelSdk();
    KZelAMStreamZelSdk(const KZelAMStreamZelSdk&) = delete;
    KZelAMStreamZelSdk& operator=(const KZelAMStreamZelSdk&) = delete;

    /// Writes the held scene; without settings uses default ones for the file. False without a
    /// writer for the extension or without a scene; the SDK's text on a failed write.
    virtual bool Export(KMotionFileSettings* settings);
    /// Reads the file into a new scene and holds it on success. Native files below version 6
    /// are refused with the error text unchanged.
    virtual bool Import(KMotionFileSettings* settings);

    KMotionFileSettings* CreateExportSettings();
    KMotionFileSettings* CreateImportSettings();
    bool ReleaseScene();

    const KString& GetErrorText() const { return mErrorText; }
    void SetErrorText(const char* text) { mErrorText = text; }

    KString mFileName;
    int mMode;
    /// The set of host models of the operation; never destroyed by the stream.
    KObject* mHostObject = nullptr;
    /// Owned.
    zelsdk_2012_0::KZelScene* mScene = nullptr;
    KString mErrorText;
};

#endif
