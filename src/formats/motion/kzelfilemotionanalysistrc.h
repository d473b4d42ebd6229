#ifndef ZEL_FORMATS_MOTION_KZELFILEMOTIONANALYSISTRC_H
#define ZEL_FORMATS_MOTION_KZELFILEMOTIONANALYSISTRC_H

#include "formats/motion/kzelfilemotionbase.h"
#include "formats/motion/kzeltextfile.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// A TRC file: tab-separated marker trajectories. A three-line header (file type and
/// version 3 or 4, field names, values), a line of marker names, a line of coordinate
/// names, then one line per frame with the frame number, the time in seconds and x, y, z per
/// marker, an empty field marking an occluded marker. Written files are version 4 in
/// millimetres.
class KZelFileMotionAnalysisTrc : public KZelTextFile, public IZelFileMotionBase
{
public:
    KZelFileMotionAnalysisTrc();
    ~KZelFileMotionAnalysisTrc() override;

    /// Mode "r" reads a regular file, mode "w" writes beside the target until Commit.
    bool Open(const char* path, const char* mode) override;
    bool Close() override;
    /// The units give the scale: "m" 100, "cm" 1, "mm" 0.1 (letter case ignored); version 4
    /// starts at (OrigDataStartFrame - 1) / DataRate seconds, version 3 at 0.
    bool ReadHeader(int& markerCount, KTime& start, int& frameCount, double& frameRate, double& scale) override;
    /// Blanks in names become '_'; a name holding "Unnamed" becomes "*Unnamed_" and its
    /// number. Names and column names may go on over several lines.
    bool ReadAnimationHeader(KArrayTemplate<KString*>& names, bool actorPrefix) override;
    /// One frame line: every character counts there, an empty field is an occluded
    /// coordinate, and a marker whose fields do not read is left out.
    bool ReadAnimationFrame(KArrayTemplate<KZelVector4>& markers, int markerCount, KTime& time, int& frameNumber,
                            KTime period, bool exactZeroAsOccluded) override;
    bool ReadFooter() override;
    void PrintHeader(int markerCount, KTime start, int frameCount, double frameRate, double realFormat) override;
    /// Tabs and line ends in names become '_', so that every name stays one field.
    void PrintAnimationHeader(KArrayTemplate<KString*>& names) override;
    void PrintAnimationFrame(KZelVector4* markers, int count, KTime time, int frameNumber) override;
    void PrintFooter() override;
    bool PrintFailed() const override { return KZelTextFile::PrintFailed(); }
    bool Commit() override { return KZelTextFile::Commit(); }

private:
    /// The next token of the current line, whole; false at the end of the line.
    bool NextToken(KString& token);
    /// The next token, going on to the following lines when the line has none left.
    bool NextTokenAcrossLines(KString& token);
    /// Whether the next token of the line is the keyword, letter case ignored.
    bool Keyword(const char* keyword);

    uint64_t mFileSize = 0;
};

} // namespace zelsdk_2012_0

#endif
