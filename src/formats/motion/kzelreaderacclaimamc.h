#ifndef ZEL_FORMATS_MOTION_KZELREADERACCLAIMAMC_H
#define ZEL_FORMATS_MOTION_KZELREADERACCLAIMAMC_H

#include "core/kstring.h"
#include "io/kzelreader.h"

namespace zelsdk_2012_0 {

class KZelFileAcclaimAmc;
class KZelScene;

/// Imports an Acclaim motion file against the skeleton that an earlier skeleton import left
/// in the same IO settings: one take named after the file, its curves on the skeleton's
/// nodes, which are found by name or made.
class KZelReaderAcclaimAmc : public KZelReader
{
public:
    KZelReaderAcclaimAmc(KZelSdkManager& manager, int id);
    ~KZelReaderAcclaimAmc() override;
    KZelReaderAcclaimAmc(const KZelReaderAcclaimAmc&) = delete;
    KZelReaderAcclaimAmc& operator=(const KZelReaderAcclaimAmc&) = delete;

    using KZelReader::FileOpen;
    /// Opens a regular file for reading; error 3 when it cannot.
    bool FileOpen(char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    /// The motion options and the pre-scan of the file: frame rate, start and frame count.
    /// The skeleton held in the import motion record stays.
    bool GetReadOptions(bool parseFile = true) override;
    bool Read(KZelDocument* document) override;

    /// The file's name without folder and extension, followed by " 1", " 2", ... when a
    /// stack of the scene already has that name.
    KString GenerateTakeName(KZelScene& scene, KString unused);

private:
    KZelFileAcclaimAmc* mFile = nullptr;
    KString mFileName;
};

} // namespace zelsdk_2012_0

#endif
