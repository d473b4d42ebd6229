#ifndef ZEL_FORMATS_MOTION_KZELFILEACCLAIMAMC_H
#define ZEL_FORMATS_MOTION_KZELFILEACCLAIMAMC_H

#include "core/ktime.h"
#include "formats/motion/kzeltextfile.h"

namespace zelsdk_2012_0 {

class KgeAMatrix;
class KZelAsfNode;
class KZelAsfScene;
class KZelScene;

/// The Acclaim motion file: a few header keywords, then frames, each a frame number line
/// followed by one line per bone with its dof values in the skeleton's dof order. Reads
/// frames into the bones' curves and prints frames sampled from the bones' saved curve nodes.
class KZelFileAcclaimAmc : public KZelTextFile
{
public:
    explicit KZelFileAcclaimAmc(bool report);
    ~KZelFileAcclaimAmc() override;

    /// Pre-scan of the whole file: the import's MotionStart, MotionFrameCount and, from a
    /// sampling rate, its time mode. False on a format it cannot read or a frame line that
    /// does not start with an integer.
    bool ReadOptions();
    /// The frames into curves made in the scene for the skeleton's bones, keyed from
    /// MotionStart on, MotionFrameCount frames (0: all). The curves are finished whatever
    /// the result.
    bool Read(KZelScene* scene, KZelAsfScene* asf, bool tInOffset, bool rInPreRotation);
    /// The bone lines of the frame behind the current line, keyed at the time; true at the
    /// next frame number line or the end of the file.
    bool ReadFrame(KZelAsfScene* asf, KTime& time, bool tInOffset, bool rInPreRotation);
    /// To the next frame number line or the end; the lines passed over before it.
    int SkipFrame();

    void WriteHeader(KZelAsfScene* asf, bool rateUsed, double rate, bool rangeUsed, int first, int last);
    /// The frame number line, then the bones from the root, under the global matrix when
    /// there is one.
    void WriteFrame(KZelAsfScene* asf, KTime& time, int frame, KgeAMatrix* global);
    void WriteBone(KZelAsfScene* asf, KZelAsfNode* bone, KTime& time, KgeAMatrix* matrix);

    static const char* const smType;
    static const char* const smDel;
    static const char* const smCom;
    static KToken smMain[];

private:
    struct BoneIndex;

    /// Whether the current line starts with a decimal number.
    bool AtFrameNumber();
    /// The next line; false, with a message, at the end of the file.
    bool NextLineAfterKeyword();

    /// The bones by name while frames are read.
    BoneIndex* mBones = nullptr;
};

} // namespace zelsdk_2012_0

#endif
