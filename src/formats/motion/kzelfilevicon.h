#ifndef ZEL_FORMATS_MOTION_KZELFILEVICON_H
#define ZEL_FORMATS_MOTION_KZELFILEVICON_H

#include "core/kstring.h"
#include "formats/motion/kviconloaderbase.h"
#include "formats/motion/kzelfilemotionbase.h"

namespace zelsdk_2012_0 {

class KZelIOSettings;
struct KViconRecord;

/// A C3D file as optical-marker trajectories: the header's points, frames and rate, marker
/// names from the POINT group's LABELS parameters, lengths in the unit its UNITS parameter
/// names (delivered in centimetres), axes as X_SCREEN and Y_SCREEN place them. Written
/// files hold DEC data in millimetres, integer or floating-point.
class KZelFileVicon : public KViconLoaderBase, public IZelFileMotionBase
{
public:
    KZelFileVicon();
    ~KZelFileVicon() override;

    /// A mode starting with 'r' opens a regular file; with 'w', a new file beside the
    /// target that Commit puts in its place.
    bool Open(const char* path, const char* mode) override;
    /// True when a stream was open and closed; a written file not committed is removed.
    bool Close() override;
    bool ReadHeader(int& markerCount, KTime& start, int& frameCount, double& frameRate, double& scale) override;
    bool ReadAnimationHeader(KArrayTemplate<KString*>& names, bool actorPrefix) override;
    bool ReadAnimationFrame(KArrayTemplate<KZelVector4>& markers, int markerCount, KTime& time, int& frameNumber,
                            KTime period, bool exactZeroAsOccluded) override;
    bool ReadFooter() override;
    void PrintHeader(int markerCount, KTime start, int frameCount, double frameRate, double realFormat) override;
    void PrintAnimationHeader(KArrayTemplate<KString*>& names) override;
    /// Fails the print for integer data beyond what a 16-bit word holds.
    void PrintAnimationFrame(KZelVector4* markers, int count, KTime time, int frameNumber) override;
    void PrintFooter() override;
    bool PrintFailed() const override;
    const char* GetPrintError() const override;
    bool Commit() override;

    /// The time of the first "TIMECODES" parameter of the section that starts at the read
    /// position; the read position is kept. False when there is none.
    bool ReadTimeCode(KTime& time);

    KZelIOSettings* GetIOSettings() const { return mIOSettings; }
    void SetIOSettings(KZelIOSettings* settings) { mIOSettings = settings; }

private:
    /// What a record says about the points, the labels going into names.
    void Interpret(const KViconRecord& record, KArrayTemplate<KString*>& names, int& labelled, bool actorPrefix);
    void UpdateAxisMap(const char* text, int slot);
    /// Writes a parameter of one 16-bit or float value, or of characters.
    void WriteParameter(const char* name, uint32_t type, const int* dimensions, int dimensionCount,
                        const void* data);
    void Forget();

    KZelIOSettings* mIOSettings = nullptr;
    bool mWriting = false;
    KString mTarget;
    KString mTemporary;
    KString mPrintError;
    KPatch mDataStartPatch;
    KPatch mSectionBlocksPatch;
};

} // namespace zelsdk_2012_0

#endif
