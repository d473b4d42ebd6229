#ifndef ZEL_FORMATS_MOTION_KZELREADERMOTIONANALYSISHTR_H
#define ZEL_FORMATS_MOTION_KZELREADERMOTIONANALYSISHTR_H

#include "core/kstring.h"
#include "io/kzelreader.h"

namespace zelsdk_2012_0 {

class KZelFileMotionAnalysisHtr;

/// Imports an HTR file: a skeleton of limb nodes under "HTR:reference" (or the scene's root)
/// with its base positions in the pivots, a rest pose and one take named after the file.
class KZelReaderMotionAnalysisHtr : public KZelReader
{
public:
    KZelReaderMotionAnalysisHtr(KZelSdkManager& manager, int id);
    ~KZelReaderMotionAnalysisHtr() override;
    KZelReaderMotionAnalysisHtr(const KZelReaderMotionAnalysisHtr&) = delete;
    KZelReaderMotionAnalysisHtr& operator=(const KZelReaderMotionAnalysisHtr&) = delete;

    using KZelReader::FileOpen;
    /// Opens a regular file for reading; error 3 when it cannot.
    bool FileOpen(char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    /// Reads the header: the frame count and the time mode of the import; the base position
    /// goes to the pivots.
    bool GetReadOptions(bool parseFile = true) override;
    bool Read(KZelDocument* document) override;

private:
    KZelFileMotionAnalysisHtr* mFile = nullptr;
    KString mFileName;
    /// Whether the options step ran on the open file.
    bool mOptionsRead = false;
};

} // namespace zelsdk_2012_0

#endif
