#ifndef ZEL_TESTS_PLUGIN_HOSTFIXTURE_H
#define ZEL_TESTS_PLUGIN_HOSTFIXTURE_H

// The stand-in host as every test of the plug-in starts it: reset, its home and install folders
// scratch folders (so no extension library is found unless a test puts one there), every
// dialog scripted. The plug-in's SDK manager is released afterwards (its extensions with it).

#include "platform/diskspace.h"
#include "plugin/host/kentity.h"
#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
#include "plugin/host/kmodel.h"
#include "plugin/zelamsdkmanager.h"
#include "support/hostdialogs.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <string>

class HostTest : public ::testing::Test
{
protected:
    HostTest()
    {
        KHost_Reset();
        KLib_SetUserDirectory(mHome.Path().c_str());
        KLib_SetMasterDirectory(mMaster.Path().c_str());
        ZelAM_ForgetCacheSize();
    }
    ~HostTest() override
    {
        ZelAM_ReleaseSdkManager();
        zelsdk_2012_0::platform::OverrideAvailableDiskSpace(false);
        KLib_SetUserDirectory(nullptr);
        KLib_SetMasterDirectory(nullptr);
    }

    std::string HomeFile(const char* name) const { return mHome / name; }

    /// A model of the main entity, under the parent when one is given.
    template <typename T, typename... A>
    static T* Make(KModel* parent, A... args)
    {
        auto* model = new T(args...);
        if (parent) {
            parent->AddChild(model);
        }
        KEntity_GetMain()->ObjectAdd(model);
        return model;
    }

    zeltest::ScratchFolder mHome;
    zeltest::ScratchFolder mMaster;
    zeltest::ScriptedDialogs mDialogs;
};

#endif
