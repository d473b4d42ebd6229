#ifndef ZEL_FORMATS_MOTION_KZELREADERBIOVISION_H
#define ZEL_FORMATS_MOTION_KZELREADERBIOVISION_H

#include "core/kstring.h"
#include "io/kzelreader.h"

namespace zelsdk_2012_0 {

class KZelFileBiovision;

/// Imports a BVH file: a skeleton of limb nodes under "BVH:reference" (or the scene's root)
/// with one take named after the file.
class KZelReaderBiovision : public KZelReader
{
public:
    KZelReaderBiovision(KZelSdkManager& manager, int id);
    ~KZelReaderBiovision() override;
    KZelReaderBiovision(const KZelReaderBiovision&) = delete;
    KZelReaderBiovision& operator=(const KZelReaderBiovision&) = delete;

    using KZelReader::FileOpen;
    /// Opens a regular file for reading; error 3 when it cannot.
    bool FileOpen(char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    /// Reads ahead to the motion header: the frame count and the time mode of the import.
    bool GetReadOptions(bool parseFile = true) override;
    bool Read(KZelDocument* document) override;

private:
    KZelFileBiovision* mFile = nullptr;
    KString mFileName;
    /// Whether the options step ran on the open file.
    bool mOptionsRead = false;
};

} // namespace zelsdk_2012_0

#endif
