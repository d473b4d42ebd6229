#ifndef ZEL_TESTS_PLUGIN_MOTIONCLIPFIXTURE_H
#define ZEL_TESTS_PLUGIN_MOTIONCLIPFIXTURE_H

// Motion clips over small motion files written by hand.

#include "plugin/hostfixture.h"
#include "plugin/kzelmotionclip.h"
#include "plugin/walkbvh.h"

#include <memory>
#include <string>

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
        clip->mFileName = WriteFile(name, WalkBvh()).c_str();
        EXPECT_TRUE(clip->LoadScene());
        return clip;
    }
};

#endif
