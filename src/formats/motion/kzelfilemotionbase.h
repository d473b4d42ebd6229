#ifndef ZEL_FORMATS_MOTION_KZELFILEMOTIONBASE_H
#define ZEL_FORMATS_MOTION_KZELFILEMOTIONBASE_H

#include "core/karraytemplate.h"
#include "core/ktime.h"

namespace zelsdk_2012_0 {

class KString;
class KZelVector4;

/// The file side of an optical-marker format (TRC, C3D, AOA/MCD): the optical-marker reader
/// and writer see a file only through these operations. A marker sample is (x, y, z, w) with
/// w 1.0 for an occluded marker and 0 for a seen one; writers take w > 0.5 as occluded.
/// Samples handed to the reader are in the file's length unit, samples handed to a writing
/// file in centimetres.
class IZelFileMotionBase
{
public:
    virtual ~IZelFileMotionBase() = default;

    virtual bool Open(const char* path, const char* mode) = 0;
    virtual bool Close() = 0;
    /// scale: centimetres per file unit. A count the file cannot hold fails the header.
    virtual bool ReadHeader(int& markerCount, KTime& start, int& frameCount, double& frameRate, double& scale) = 0;
    /// names arrives holding one empty string per marker of the header, which the file
    /// class fills.
    virtual bool ReadAnimationHeader(KArrayTemplate<KString*>& names, bool actorPrefix) = 0;
    /// Appends the frame's markers, in file order, to markers (which arrives empty).
    virtual bool ReadAnimationFrame(KArrayTemplate<KZelVector4>& markers, int markerCount, KTime& time,
                                    int& frameNumber, KTime period, bool exactZeroAsOccluded) = 0;
    virtual bool ReadFooter() = 0;
    /// realFormat is +1.0 for integer data and -1.0 for floating-point data where the format
    /// has both.
    virtual void PrintHeader(int markerCount, KTime start, int frameCount, double frameRate, double realFormat) = 0;
    virtual void PrintAnimationHeader(KArrayTemplate<KString*>& names) = 0;
    /// frameNumber counts from 1.
    virtual void PrintAnimationFrame(KZelVector4* markers, int count, KTime time, int frameNumber) = 0;
    virtual void PrintFooter() = 0;

    /// Whether a print failed since the file was opened for writing.
    virtual bool PrintFailed() const = 0;
    /// Why printing failed when the data does not fit the format; null when it was the
    /// disk.
    virtual const char* GetPrintError() const { return nullptr; }
    /// Puts everything printed in place of the target; false, with the target as it was,
    /// when any print failed or the file could not be finished.
    virtual bool Commit() = 0;

protected:
    IZelFileMotionBase() = default;
    IZelFileMotionBase(const IZelFileMotionBase&) = default;
    IZelFileMotionBase& operator=(const IZelFileMotionBase&) = default;
};

} // namespace zelsdk_2012_0

#endif
