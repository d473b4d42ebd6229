#ifndef ZEL_TESTS_SUPPORT_MOTIONCHECKS_H
#define ZEL_TESTS_SUPPORT_MOTIONCHECKS_H

// The promises of importing a motion-capture text file (BVH, HTR), checked by their fuzz
// targets and by the formats suite's replay of the inputs that once broke one.

#include "leftbehind.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace zeltest {

/// The most keys any curve of the scene holds.
inline int MostKeysOfAnyCurve(zelsdk_2012_0::KZelNode* top)
{
    using namespace zelsdk_2012_0;
    int most = 0;
    std::vector<KZelNode*> pending{top};
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        for (KZelProperty* property : {static_cast<KZelProperty*>(&node->LclTranslation),
                                       static_cast<KZelProperty*>(&node->LclRotation),
                                       static_cast<KZelProperty*>(&node->LclScaling)}) {
            KZelAnimCurveNode* curveNode = property->GetCurveNode(false);
            for (unsigned int c = 0; curveNode && c < 3; ++c) {
                if (KZelAnimCurve* curve = curveNode->GetCurve(c))
                    most = std::max(most, curve->KeyGetCount());
            }
        }
        for (int i = 0; i < node->GetChildCount(); ++i)
            pending.push_back(node->GetChild(i));
    }
    return most;
}

/// The most keys any translation or occlusion curve of the optical markers below the node
/// holds, and the number of marker nodes.
inline void CountMarkerKeys(zelsdk_2012_0::KZelNode* top, int& mostKeys, long& markers)
{
    using namespace zelsdk_2012_0;
    mostKeys = 0;
    markers = 0;
    std::vector<KZelNode*> pending{top};
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        KZelMarker* marker = node->GetMarker();
        if (marker) {
            ++markers;
            std::vector<KZelProperty> properties{node->LclTranslation};
            if (KZelProperty* occlusion = marker->GetOcclusion())
                properties.push_back(*occlusion);
            for (KZelProperty& property : properties) {
                KZelAnimCurveNode* curveNode = property.GetCurveNode(false);
                for (unsigned int c = 0; curveNode && c < curveNode->GetChannelsCount(); ++c) {
                    if (KZelAnimCurve* curve = curveNode->GetCurve(c))
                        mostKeys = std::max(mostKeys, curve->KeyGetCount());
                }
            }
        }
        for (int i = 0; i < node->GetChildCount(); ++i)
            pending.push_back(node->GetChild(i));
    }
}

/// What the imports of one fuzz run or replay share: an option tree, a scene and an importer,
/// made once. Each import starts from the motion options' first values and leaves the scene
/// emptied by Clear (as good as a new one, and a fraction of its cost), the manager holding
/// what it held before the first import.
class MotionImportSession
{
public:
    explicit MotionImportSession(zelsdk_2012_0::KZelSdkManager& manager)
        : mSettings(zelsdk_2012_0::KZelIOSettings::Create(&manager, "IOSRoot"))
        , mScene(zelsdk_2012_0::KZelScene::Create(&manager, "scene"))
        , mImporter(zelsdk_2012_0::KZelImporter::Create(&manager, "importer"))
        , mObjectsAtStart(ObjectsOfEmptyScene(mScene))
    {
    }
    ~MotionImportSession()
    {
        if (mImporter)
            mImporter->Destroy();
        if (mScene)
            mScene->Destroy();
        if (mSettings)
            mSettings->Destroy();
    }
    MotionImportSession(const MotionImportSession&) = delete;
    MotionImportSession& operator=(const MotionImportSession&) = delete;

    /// Imports the bytes as a file of that extension in the folder, the options pre-scan first
    /// as a program does. Answers "" when the promises hold, else the broken one: the import
    /// succeeds, or fails with error 0 or 3 and a text; and no curve holds more keys than the
    /// file has lines.
    std::string BrokenPromise(const std::string& folder, const std::string& bytes, const char* extension)
    {
        using namespace zelsdk_2012_0;
        if (!mSettings || !mScene || !mImporter)
            return "the import's objects can be made";
        ResetOptions();
        std::string broken = Import(folder, bytes, extension);
        const long lines = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
        if (broken.empty() && MostKeysOfAnyCurve(mScene->GetRootNode()) > lines)
            broken = "no curve holds more keys than the file has lines";
        const std::string left = LeftBehind();
        return broken.empty() ? left : broken;
    }

    /// The same for an optical-marker file (TRC, C3D, AOA, MCD): the import succeeds or fails
    /// with error 0 or 3 and a text; no marker curve holds more than keyLimit keys, and
    /// there are no more marker nodes than the file has bytes.
    std::string BrokenMarkerPromise(const std::string& folder, const std::string& bytes, const char* extension,
                                    long keyLimit)
    {
        using namespace zelsdk_2012_0;
        if (!mSettings || !mScene || !mImporter)
            return "the import's objects can be made";
        ResetOptions();
        mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames", true);
        std::string broken = Import(folder, bytes, extension);
        int mostKeys = 0;
        long markers = 0;
        CountMarkerKeys(mScene->GetRootNode(), mostKeys, markers);
        if (broken.empty() && mostKeys > keyLimit)
            broken = "no marker curve holds more than " + std::to_string(keyLimit) + " keys";
        if (broken.empty() && markers > static_cast<long>(bytes.size()))
            broken = "no more marker nodes than the file has bytes";
        const std::string left = LeftBehind();
        return broken.empty() ? left : broken;
    }

private:
    /// Imports the bytes as a file of that extension in the folder, the options pre-scan
    /// first as a program does; empty when the import succeeded or failed with error 0 or 3
    /// and a text.
    std::string Import(const std::string& folder, const std::string& bytes, const char* extension)
    {
        const std::string path = folder + "/input." + extension;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        bool imported = mImporter->Initialize(path.c_str(), -1, mSettings);
        if (imported) {
            mImporter->GetImportOptions();
            imported = mImporter->Import(mScene);
        }
        const int id = mImporter->GetLastErrorID();
        const std::string text = mImporter->GetLastErrorString() ? mImporter->GetLastErrorString() : "";
        if (!imported && ((id != 0 && id != 3) || text.empty()))
            return "a failed import says why with error 0 or 3, not " + std::to_string(id) + " \"" + text + "\"";
        return "";
    }

    /// Empties the scene; empty when nothing else of the import is left.
    std::string LeftBehind()
    {
        mScene->Clear();
        return ObjectsLeftBehind(*mScene->GetZelSdkManager(), mObjectsAtStart);
    }

    /// Every option the motion readers read, as a new tree has it.
    void ResetOptions()
    {
        using namespace zelsdk_2012_0;
        const char* const switches[] = {
            "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode",
            "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionCreateReferenceNode",
            "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseTInOffset",
            "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseRInPrerotation",
        };
        for (const char* option : switches)
            mSettings->SetBoolProp(option, true);
        mSettings->SetKTimeProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", KTime());
        mSettings->SetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0);
        mSettings->mImportMotionInfo.Reset(0);
    }

    zelsdk_2012_0::KZelIOSettings* mSettings;
    zelsdk_2012_0::KZelScene* mScene;
    zelsdk_2012_0::KZelImporter* mImporter;
    int mObjectsAtStart;
};

} // namespace zeltest

#endif
