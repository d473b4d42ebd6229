/*
 * Gives the header record and its camera resolution one blank state, which constructors and Reset
 * share, so a record can serve for several files.
 */
#include "fileio/kzelfileheaderinfo.h"

namespace zelsdk_2012_0 {

KDefaultRenderResolution::KDefaultRenderResolution() { Reset(); }

void KDefaultRenderResolution::Reset()
{
    mIsValid = false;
    mCameraName.Empty();
    mResolutionMode.Empty();
    mResolutionW = 0.0;
    mResolutionH = 0.0;
}

KZelFileHeaderInfo::KZelFileHeaderInfo() { KZelFileHeaderInfo::Reset(); }

KZelFileHeaderInfo::~KZelFileHeaderInfo() = default;

void KZelFileHeaderInfo::Reset()
{
    mDefaultRenderResolution.Reset();
    mFileVersion = 0;
    mCreationTimeStampPresent = false;
    mCreationTimeStamp = kLocalTime();
    mCreator.Empty();
    mIOPlugin = false;
}

// ProjectReadExtendedHeader passes this result on, so false would fail the reading.
bool KZelFileHeaderInfo::ReadExtendedHeaderInformation(KZel*) { return true; }

} // namespace zelsdk_2012_0
