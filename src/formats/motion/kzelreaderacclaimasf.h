#ifndef ZEL_FORMATS_MOTION_KZELREADERACCLAIMASF_H
#define ZEL_FORMATS_MOTION_KZELREADERACCLAIMASF_H

#include "core/kstring.h"
#include "io/kzelreader.h"

namespace zelsdk_2012_0 {

class KZelFileAcclaimAsf;

/// Imports an Acclaim skeleton file: limb nodes under "<name>:reference" (or the scene's
/// root), and the skeleton left in the import motion record for the motion files that follow.
class KZelReaderAcclaimAsf : public KZelReader
{
public:
    KZelReaderAcclaimAsf(KZelSdkManager& manager, int id);
    ~KZelReaderAcclaimAsf() override;
    KZelReaderAcclaimAsf(const KZelReaderAcclaimAsf&) = delete;
    KZelReaderAcclaimAsf& operator=(const KZelReaderAcclaimAsf&) = delete;

    using KZelReader::FileOpen;
    /// Opens a regular file for reading; error 3 when it cannot.
    bool FileOpen(char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    /// The skeleton options back to their first values; the file is not read.
    bool GetReadOptions(bool parseFile = true) override;
    bool Read(KZelDocument* document) override;

private:
    KZelFileAcclaimAsf* mFile = nullptr;
    KString mFileName;
};

} // namespace zelsdk_2012_0

#endif
