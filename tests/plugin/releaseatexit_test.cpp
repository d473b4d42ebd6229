// A program may keep its host scene in a static and release the plug-in's SDK from that static's
// destructor. By then the run-time has destroyed every static made after it, the SDK's own
// among them: the release must not need any of them.

#include "plugin/host/kanimationstack.h"
#include "plugin/host/kdialogscript.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kscene.h"
#include "plugin/zelam.h"
#include "plugin/zelamsdkmanager.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t kExportable = kObjectSaveable | kObjectStoreable;

// A host scene of a null and a mesh animated in a take, set up before anything of the SDK is
// made; its end releases the SDK.
struct StaticHostScene
{
    StaticHostScene()
    {
        KHost_Reset();
        KLib_SetUserDirectory(mHome.Path().c_str());
        KLib_SetMasterDirectory(mMaster.Path().c_str());
        KEntityScene* entity = KEntity_GetMain();
        KScene& scene = KCore::TheOne().GetScene();
        KTake* take = scene.CreateTake("Walk");
        scene.TakeAdd(take);
        auto* stack = new KAnimationStack("Walk");
        stack->SetObjectFlags(kExportable, true);
        entity->ObjectAdd(stack);
        take->SetAnimationStack(stack);

        auto* mesh = KModelPolymesh::Create("Mesh", 0, false);
        auto* geometry = new KGeometry("MeshGeometry");
        geometry->SetObjectFlags(kExportable, true);
        entity->ObjectAdd(geometry);
        mesh->SetGeometry(geometry);
        KModel* null = KModelNull::Create("Null");
        for (KModel* model : {static_cast<KModel*>(mesh), null}) {
            model->SetObjectFlags(kExportable, true);
            entity->ObjectAdd(model);
            KFCurveNode* node = take->GetAnimationNode(model->GetLclTranslationProperty(), 0, true);
            KFCurve* curve = node && node->GetCount() > 0 ? node->Get(0)->FCurveCreate() : nullptr;
            for (int k = 0; curve && k < 3; ++k)
                curve->KeyAdd(KTime(k * KTime::kOneSecond), static_cast<float>(k));
        }
    }
    ~StaticHostScene()
    {
        ZelAM_ReleaseSdkManager();
        KHost_Reset();
        KLib_SetUserDirectory(nullptr);
        KLib_SetMasterDirectory(nullptr);
    }

    zeltest::ScratchFolder mHome;
    zeltest::ScratchFolder mMaster;
};

TEST(SdkReleaseAtExit, AStaticDestructorReleasesTheSdkAfterTheOtherStaticsAreGone)
{
    // A fresh process, in which nothing of the SDK was made before the host scene.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static StaticHostScene host;
            const std::string path = host.mHome / "scene.zel";
            bool done = false;
            {
                ZelAM plugin;
                done = plugin.ExportToFile(path.c_str(), KEntity_GetMain(), nullptr, false, false, false) &&
                       plugin.ImportFile(path.c_str(), KEntity_GetMain(), nullptr, true, false);
            }
            KDialogScript::Clear();
            std::exit(done ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
