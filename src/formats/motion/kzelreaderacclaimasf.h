#ifndef ZEL_FORMATS_MOTION_KZELREADERACCLAIMASF_H
#define ZEL_FORMATS_MOTION_KZELREADERACCLAIMASF_H

#include "formats/motion/kzelfileacclaimasf.h"
#include "formats/motion/kzelskeletonfileio.h"

namespace zelsdk_2012_0 {

/// Imports an Acclaim skeleton file: limb nodes under "<name>:reference" (or the scene's
/// root), and the skeleton left in the import motion record for the motion files that follow.
class KZelReaderAcclaimAsf : public KZelSkeletonFileReader<KZelFileAcclaimAsf>
{
public:
    KZelReaderAcclaimAsf(KZelSdkManager& manager, int id);
    /// The skeleton options back to their first values; the file is not read.
    bool GetReadOptions(bool parseFile = true) override;
    bool Read(KZelDocument* document) override;
};

} // namespace zelsdk_2012_0

#endif
