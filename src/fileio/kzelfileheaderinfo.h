#ifndef ZEL_FILEIO_KZELFILEHEADERINFO_H
#define ZEL_FILEIO_KZELFILEHEADERINFO_H

#include "core/kdatetime.h"
#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KZel;

/// The resolution of the camera current when a scene file was written.
class KDefaultRenderResolution
{
public:
    KDefaultRenderResolution();
    void Reset();

    bool mIsValid;
    KString mCameraName;
    KString mResolutionMode;
    double mResolutionW;
    double mResolutionH;
};

/// What a native scene file's extended header says: the version its content follows, when and
/// by what it was written, the camera resolution and whether an outside IO plug-in wrote it.
/// The engine fills it on reading and takes the version and resolution from it on creating.
class KZelFileHeaderInfo
{
public:
    KZelFileHeaderInfo();
    virtual ~KZelFileHeaderInfo();

    virtual void Reset();
    /// Called at the end of reading the extended header while the engine reads its block, so
    /// that a subclass can read records of its own. The base reads nothing.
    virtual bool ReadExtendedHeaderInformation(KZel* engine);

    KDefaultRenderResolution mDefaultRenderResolution;
    int mFileVersion;
    bool mCreationTimeStampPresent;
    kLocalTime mCreationTimeStamp;
    KString mCreator;
    bool mIOPlugin;
};

} // namespace zelsdk_2012_0

#endif
