#ifndef ZEL_FORMATS_MOTION_KZELFILEADAPTIVEOPTICS_H
#define ZEL_FORMATS_MOTION_KZELFILEADAPTIVEOPTICS_H

#include "formats/motion/kzelfilemotionbase.h"
#include "formats/motion/kzeltextfile.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// An AOA or MCD file: the line "frames = F markers = M Hz = R", then per frame one line
/// "x y z" per marker, in centimetres, without names or occlusion flags. Lines before the
/// header are passed over.
class KZelFileAdaptiveOptics : public KZelTextFile, public IZelFileMotionBase
{
public:
    KZelFileAdaptiveOptics();
    ~KZelFileAdaptiveOptics() override;

    bool Open(const char* path, const char* mode) override;
    bool Close() override;
    bool ReadHeader(int& markerCount, KTime& start, int& frameCount, double& frameRate, double& scale) override;
    /// "Marker1", "Marker2", ...
    bool ReadAnimationHeader(KArrayTemplate<KString*>& names, bool actorPrefix) override;
    /// With exactZeroAsOccluded, a marker at exactly (0, 0, 0) is occluded.
    bool ReadAnimationFrame(KArrayTemplate<KZelVector4>& markers, int markerCount, KTime& time, int& frameNumber,
                            KTime period, bool exactZeroAsOccluded) override;
    bool ReadFooter() override;
    void PrintHeader(int markerCount, KTime start, int frameCount, double frameRate, double realFormat) override;
    void PrintAnimationHeader(KArrayTemplate<KString*>& names) override;
    /// Occluded markers are written at the positions given.
    void PrintAnimationFrame(KZelVector4* markers, int count, KTime time, int frameNumber) override;
    void PrintFooter() override;
    bool PrintFailed() const override { return KZelTextFile::PrintFailed(); }
    bool Commit() override { return KZelTextFile::Commit(); }

private:
    /// Whether the next token of the line is the keyword, letter case ignored.
    bool Keyword(const char* keyword);

    static const char* const smType;
    static const char* const smDel;
    static const char* const smCom;

    int mMarkerCount = 0;
    uint64_t mFileSize = 0;
};

} // namespace zelsdk_2012_0

#endif
