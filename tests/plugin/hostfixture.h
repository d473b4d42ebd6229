#ifndef ZEL_TESTS_PLUGIN_HOSTFIXTURE_H
#define ZEL_TESTS_PLUGIN_HOSTFIXTURE_H

// The stand-in host as every test of the plug-in starts it: reset, its home folder a scratch
// folder, every dialog scripted. The plug-in's SDK manager is released afterwards.

#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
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
        ZelAM_ForgetCacheSize();
    }
    ~HostTest() override
    {
        ZelAM_ReleaseSdkManager();
        KLib_SetUserDirectory(nullptr);
    }

    std::string HomeFile(const char* name) const { return mHome / name; }

    zeltest::ScratchFolder mHome;
    zeltest::ScriptedDialogs mDialogs;
};

#endif
