/*
 * Holds the shared ground of the motion import and export tests, whose constructor gives each test
 * an empty scene, time mode 6 and the partial-match prompt switched on. The prompt flag is static,
 * so the destructor turns it on again for whatever runs next. WriteBvh puts its files in the
 * test's scratch folder and returns the full path, ready for a driver, while AddTake works on the
 * global scene.
 */
#ifndef ZEL_TESTS_PLUGIN_MOTIONFILESTEST_H
#define ZEL_TESTS_PLUGIN_MOTIONFILESTEST_H

// What the tests of multi-file motion import and export share: a clean scene, models made in
// the main entity, and small BVH files written by hand.

#include "hostfixture.h"

#include "plugin/host/kentity.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kscene.h"
#include "plugin/kmotionfileimportexport.h"
#include "support/scratchfolder.h"

#include <string>

class MotionFilesTest : public HostTest
{
protected:
    MotionFilesTest()
    {
        KCore::TheOne().GetScene().Reset();
        KTime_SetGlobalTimeMode(6);
        KMotionFileImportExport::sPromptOnPartialMatch = true;
    }
    ~MotionFilesTest() override { KMotionFileImportExport::sPromptOnPartialMatch = true; }

    /// Hips > Chest over the frames at 30 per second.
    std::string WriteBvh(const char* name, int frames = 3) const
    {
        std::string text = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                           "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                           "  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                           "    End Site\n    {\n      OFFSET 0 10 0\n    }\n  }\n}\nMOTION\n";
        text += "Frames: " + std::to_string(frames) + "\nFrame Time: 0.0333333\n";
        // Nine values per line match the nine channels: for i = 2 the line puts Hips at X 2 with Y
        // rotation 10.
        for (int i = 0; i < frames; ++i)
            text += std::to_string(i) + " 0 0 0 0 " + std::to_string(i * 5) + " 0 0 0\n";
        const std::string path = mHome / name;
        zeltest::WriteBytes(path, text);
        return path;
    }

    static KTake* AddTake(const char* name, double seconds)
    {
        KScene& scene = KCore::TheOne().GetScene();
        KTake* take = scene.FindTake(name);
        // A take that already has this name is reused, so a second call changes its span.
        if (!take) {
            take = scene.CreateTake(name);
            scene.TakeAdd(take);
        }
        KTime stop;
        stop.SetSecondDouble(seconds);
        take->SetLocalTimeSpan(KTimeSpan(KTime(0), stop));
        return take;
    }
};

#endif
