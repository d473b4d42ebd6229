#ifndef ZEL_TESTS_SUPPORT_ACCLAIMCHECKS_H
#define ZEL_TESTS_SUPPORT_ACCLAIMCHECKS_H

// The promises of importing an Acclaim skeleton file and a motion file after it over one IO
// settings, checked by the asf and amc fuzz targets and by the formats suite's replay of the
// inputs that once broke one.

#include "motionchecks.h"

#include "formats/motion/kzelasfscene.h"

#include <string>
#include <vector>

namespace zeltest {

/// The nodes of the scene, its root excluded.
inline long CountNodes(zelsdk_2012_0::KZelNode* top)
{
    long count = 0;
    std::vector<zelsdk_2012_0::KZelNode*> pending{top};
    while (!pending.empty()) {
        zelsdk_2012_0::KZelNode* node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->GetChildCount(); ++i) {
            pending.push_back(node->GetChild(i));
            ++count;
        }
    }
    return count;
}

/// What the imports of one fuzz run or replay share: an option tree, a scene and an importer,
/// made once. Each pair starts from the options' first values and leaves the scene emptied by
/// Clear, the import motion record holding no skeleton and the manager holding what it held
/// before the first pair.
class AcclaimImportSession
{
public:
    explicit AcclaimImportSession(zelsdk_2012_0::KZelSdkManager& manager)
        : mSettings(zelsdk_2012_0::KZelIOSettings::Create(&manager, "IOSRoot"))
        , mScene(zelsdk_2012_0::KZelScene::Create(&manager, "scene"))
        , mImporter(zelsdk_2012_0::KZelImporter::Create(&manager, "importer"))
        , mObjectsAtStart(ObjectsOfEmptyScene(mScene))
    {
    }
    ~AcclaimImportSession()
    {
        if (mImporter)
            mImporter->Destroy();
        if (mScene)
            mScene->Destroy();
        if (mSettings)
            mSettings->Destroy();
    }
    AcclaimImportSession(const AcclaimImportSession&) = delete;
    AcclaimImportSession& operator=(const AcclaimImportSession&) = delete;

    /// Imports the skeleton file, then, when there is one, the motion file, each options
    /// pre-scan first as a program does. Answers "" when the promises hold, else the broken
    /// one: each import succeeds, or fails with error 0, 3 or 9 and a text; a failed skeleton
    /// import leaves no skeleton; no curve holds more keys than the motion file has lines and
    /// there are no more nodes than twice the skeleton file's lines; and nothing of the pair
    /// is left once the scene is emptied and the skeleton let go.
    std::string BrokenPromise(const std::string& folder, const std::string& skeleton, const std::string* motion)
    {
        if (!mSettings || !mScene || !mImporter)
            return "the import's objects can be made";
        ResetOptions();
        const std::string broken = BrokenPair(folder, skeleton, motion);
        mScene->Clear();
        mSettings->mImportMotionInfo.Reset(0);
        mSettings->mImportMotionInfo.SetAsfScene(nullptr, false);
        const std::string left = ObjectsLeftBehind(*mScene->GetZelSdkManager(), mObjectsAtStart);
        return broken.empty() ? left : broken;
    }

private:
    std::string BrokenPair(const std::string& folder, const std::string& skeleton, const std::string* motion)
    {
        bool imported = false;
        std::string broken = ImportOne(folder + "/input.asf", skeleton, imported);
        if (!broken.empty())
            return broken;
        if (!imported && mSettings->mImportMotionInfo.mAsfScene)
            return "a failed skeleton import leaves no skeleton";
        if (CountNodes(mScene->GetRootNode()) > 2 * Lines(skeleton) + 2)
            return "no more nodes than twice the skeleton file's lines";
        if (!motion)
            return "";
        broken = ImportOne(folder + "/input.amc", *motion, imported);
        if (!broken.empty())
            return broken;
        if (MostKeysOfAnyCurve(mScene->GetRootNode()) > Lines(*motion))
            return "no curve holds more keys than the motion file has lines";
        return "";
    }

    static long Lines(const std::string& bytes)
    {
        return static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    }

    std::string ImportOne(const std::string& path, const std::string& bytes, bool& imported)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        imported = mImporter->Initialize(path.c_str(), -1, mSettings);
        if (imported) {
            mImporter->GetImportOptions();
            imported = mImporter->Import(mScene);
        }
        const int id = mImporter->GetLastErrorID();
        const std::string text = mImporter->GetLastErrorString() ? mImporter->GetLastErrorString() : "";
        if (!imported && ((id != 0 && id != 3 && id != 9) || text.empty()))
            return "a failed import says why with error 0, 3 or 9, not " + std::to_string(id) + " \"" + text + "\"";
        return "";
    }

    /// Every option the Acclaim readers read, as a new tree has it, and no skeleton held.
    void ResetOptions()
    {
        using namespace zelsdk_2012_0;
        for (const char* group : {"Acclaim_ASF", "Acclaim_AMC"}) {
            for (const char* name : {"MotionCreateReferenceNode", "MotionDummyNodes", "MotionLimits",
                                     "MotionBaseTInOffset", "MotionBaseRInPrerotation"}) {
                const std::string path = std::string("Import|AdvOptGrp|FileFormat|") + group + "|" + name;
                mSettings->SetBoolProp(path.c_str(), true);
            }
        }
        mSettings->SetKTimeProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", KTime());
        mSettings->SetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0);
        mSettings->mImportMotionInfo.Reset(0);
        mSettings->mImportMotionInfo.SetAsfScene(nullptr, false);
    }

    zelsdk_2012_0::KZelIOSettings* mSettings;
    zelsdk_2012_0::KZelScene* mScene;
    zelsdk_2012_0::KZelImporter* mImporter;
    int mObjectsAtStart;
};

} // namespace zeltest

#endif
