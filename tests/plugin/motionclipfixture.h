#ifndef ZEL_TESTS_PLUGIN_MOTIONCLIPFIXTURE_H
#define ZEL_TESTS_PLUGIN_MOTIONCLIPFIXTURE_H

// Motion clips over small motion files written by hand.

#include "plugin/hostfixture.h"
#include "plugin/kzelmotionclip.h"

#include <memory>
#include <string>

// Two joints, three frames: the hips move along x and z, the chest turns about x.
inline const char* MotionClipWalk()
{
    return "HIERARCHY\n"
           "ROOT Hips\n"
           "{\n"
           "  OFFSET 0 0 0\n"
           "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
           "  JOINT Chest\n"
           "  {\n"
           "    OFFSET 0 5 0\n"
           "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
           "    End Site\n"
           "    {\n"
           "      OFFSET 0 3 0\n"
           "    }\n"
           "  }\n"
           "}\n"
           "MOTION\n"
           "Frames: 3\n"
           "Frame Time: 0.033333\n"
           "0 10 0 0 0 0 0 0 0\n"
           "1 10 0 5 0 0 10 0 0\n"
           "2 10 0 10 0 0 20 0 0\n";
}

/// Deletes a clip through the host's path for heap-made clips.
struct ClipDeleter
{
    void operator()(KZelMotionClip* clip) const { clip->Destroy(0); }
};
typedef std::unique_ptr<KZelMotionClip, ClipDeleter> ClipPtr;

inline ClipPtr NewClip(const char* name = "clip")
{
    auto* clip = new KZelMotionClip(name);
    clip->mFlagByte |= kMotionFileHeap;
    return ClipPtr(clip);
}

class MotionClipTest : public HostTest
{
protected:
    std::string WriteFile(const char* name, const char* text) const
    {
        const std::string path = mHome / name;
        zeltest::WriteBytes(path, text);
        return path;
    }
    /// A read-only clip playing the walk.
    ClipPtr LoadedClip(const char* name = "walk.bvh") const
    {
        ClipPtr clip = NewClip();
        clip->mFileName = WriteFile(name, MotionClipWalk()).c_str();
        EXPECT_TRUE(clip->LoadScene());
        return clip;
    }
};

#endif
