#ifndef ZEL_TESTS_FORMATS_MOTION_SUPPORT_H
#define ZEL_TESTS_FORMATS_MOTION_SUPPORT_H

// A manager, a scratch folder, an option tree and a scene for the motion-file tests, with
// imports and exports run the way a program runs them: through the importer and exporter.

#include "../support/managerfixture.h"
#include "../support/scratchfolder.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zeltest {

/// The time of a frame at 30 frames per second.
inline KTime Frame(int frame)
{
    KTime one;
    one.SetTime(0, 0, 0, 1, 0, KTime::eTimeMode30);
    return one * frame;
}

class MotionTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mSettings, nullptr);
        ASSERT_NE(mScene, nullptr);
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = mFolder / name;
        WriteBytes(path, text);
        return path;
    }

    /// Imports the file into the scene: options first (unless told not to), then the read.
    /// The error id and text of a failure stay in mErrorId and mErrorText.
    bool Import(const std::string& path, KZelScene* scene = nullptr, bool options = true,
                const std::function<void(KZelIOSettings&)>& change = nullptr)
    {
        KZelImporter* importer = KZelImporter::Create(mManager, "importer");
        bool result = importer->Initialize(path.c_str(), -1, mSettings);
        // As a program does: the options pre-scan may fail, the read then says why.
        if (result && options)
            importer->GetImportOptions();
        if (result && change)
            change(*mSettings);
        if (result)
            result = importer->Import(scene ? scene : mScene);
        mErrorId = result ? -1 : importer->GetLastErrorID();
        mErrorText = result ? "" : importer->GetLastErrorString();
        importer->Destroy();
        return result;
    }

    /// Exports the scene: the writer's options, then the caller's changes, then the write.
    bool Export(const std::string& path, KZelScene* scene, const std::function<void(KZelIOSettings&)>& change)
    {
        KZelExporter* exporter = KZelExporter::Create(mManager, "exporter");
        bool result = exporter->Initialize(path.c_str(), -1, mSettings) && exporter->GetExportOptions();
        if (result && change)
            change(*mSettings);
        if (result)
            result = exporter->Export(scene);
        mErrorId = result ? -1 : exporter->GetLastErrorID();
        mErrorText = result ? "" : exporter->GetLastErrorString();
        exporter->Destroy();
        return result;
    }

    /// The node of that name anywhere in the scene.
    KZelNode* Node(const char* name, KZelScene* scene = nullptr)
    {
        return (scene ? scene : mScene)->GetRootNode()->FindChild(name);
    }

    /// A limb node below the parent (the scene's root when null).
    KZelNode* Limb(const char* name, KZelNode* parent = nullptr)
    {
        KZelNode* node = KZelNode::Create(mManager, name);
        KZelSkeleton* skeleton = KZelSkeleton::Create(mManager, "");
        skeleton->SetSkeletonType(KZelSkeleton::eSkeletonLimbNode);
        node->SetNodeAttribute(skeleton);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    /// Keys at frames 0, 1, ... of 30 frames per second on a channel of the property, in the
    /// scene's stack "Take" (made when missing).
    void Keys(KZelProperty& property, int channel, const std::vector<float>& values)
    {
        mScene->CreateAnimStack("Take");
        KZelAnimCurveNode* curveNode = property.GetCurveNode(true, "Take");
        ASSERT_NE(curveNode, nullptr);
        KZelAnimCurve* curve = curveNode->GetCurve(static_cast<unsigned int>(channel));
        if (!curve)
            curve = curveNode->CreateCurve(curveNode->GetName(), static_cast<unsigned int>(channel));
        ASSERT_NE(curve, nullptr);
        for (size_t i = 0; i < values.size(); ++i)
            curve->GetKFCurve()->KeyAppendFast(Frame(static_cast<int>(i)), values[i]);
    }

    /// The curve of a channel (0 X, 1 Y, 2 Z) of the property in the scene's first stack.
    static KZelAnimCurve* Curve(KZelProperty& property, int channel)
    {
        KZelAnimCurveNode* curveNode = property.GetCurveNode(false);
        return curveNode ? curveNode->GetCurve(static_cast<unsigned int>(channel)) : nullptr;
    }

    ScratchFolder mFolder;
    KZelIOSettings* mSettings = nullptr;
    KZelScene* mScene = nullptr;
    int mErrorId = -1;
    std::string mErrorText;
};

/// The option paths the tests set.
inline const char* const kImportFrameCount = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
inline const char* const kImportFrameRate = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
inline const char* const kExportFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
inline const char* const kExportFrameRate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
inline const char* const kExportFromGlobal = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition";

} // namespace zeltest

#endif
