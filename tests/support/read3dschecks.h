#ifndef ZEL_TESTS_SUPPORT_READ3DSCHECKS_H
#define ZEL_TESTS_SUPPORT_READ3DSCHECKS_H

// The promises of the 3DS reader, checked by its fuzz target and by the suite that replays the
// target's failures: a read answers, a failed read says why, every polygon corner of every mesh
// indexes one of its mesh's control points, and every node's parents lead to the root.

#include "formats/mesh/3ds/kzelreader3ds.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "support/meshreadchecks.h"

#include <fstream>
#include <string>
#include <utility>

namespace zeltest {

/// False, with the first node that fails described in why, when a node of the scene has a
/// parent chain that does not reach the root.
inline bool EveryParentChainEndsAtTheRoot(zelsdk_2012_0::KZelScene& scene, std::string* why = nullptr)
{
    using namespace zelsdk_2012_0;
    const int nodes = scene.GetNodeCount();
    for (int i = 0; i < nodes; ++i) {
        KZelNode* node = scene.GetNode(i);
        KZelNode* at = node;
        int steps = 0;
        while (at && at != scene.GetRootNode() && steps++ <= nodes)
            at = at->GetParent();
        if (at == scene.GetRootNode())
            continue;
        if (why)
            *why = std::string("node \"") + node->GetName() + (at ? "\" has parents in a circle" : "\" ends outside the root");
        return false;
    }
    return true;
}

/// What the 3DS promises read with: a settings tree with every import option on and a scene,
/// used input after input (making them costs more than most reads), a folder for the file, and
/// the manager's object count with the scene empty.
struct Read3dsSession
{
    Read3dsSession(zelsdk_2012_0::KZelSdkManager& manager, std::string folder)
        : mManager(manager), mSettings(zelsdk_2012_0::KZelIOSettings::Create(&manager, "")),
          mScene(zelsdk_2012_0::KZelScene::Create(&manager, "")), mFolder(std::move(folder)),
          mObjectsAtStart(ObjectsOfEmptyScene(mScene))
    {
        for (const char* option : {"Texture", "Material", "Animation", "Mesh", "Light", "Camera", "AmbientLight",
                                   "Rescaling", "Filter", "Smoothgroup", "ReferenceNode"})
            mSettings->SetBoolProp((std::string("Import|AdvOptGrp|FileFormat|Dremor_3ds|") + option).c_str(), true);
    }
    ~Read3dsSession()
    {
        mScene->Destroy();
        mSettings->Destroy();
    }
    Read3dsSession(const Read3dsSession&) = delete;
    Read3dsSession& operator=(const Read3dsSession&) = delete;

    zelsdk_2012_0::KZelSdkManager& mManager;
    zelsdk_2012_0::KZelIOSettings* mSettings;
    zelsdk_2012_0::KZelScene* mScene;
    std::string mFolder;
    int mObjectsAtStart;
};

/// Reads the bytes as a 3DS file into the session's scene, emptied again after the read; empty
/// when every promise holds, else the one broken. The corners of the meshes this read made are
/// checked, the parents of every node of the scene, and that the read leaves nothing behind.
inline std::string Broken3dsReadPromise(Read3dsSession& session, const std::string& input)
{
    using namespace zelsdk_2012_0;
    std::string path = session.mFolder + "/scene.3ds";
    std::ofstream(path, std::ios::binary) << input;
    KZelSdkManager& manager = session.mManager;
    KZelIOSettings* settings = session.mSettings;
    KZelScene* scene = session.mScene;
    const int meshes = scene->GetSrcObjectCount(KZelMesh::ClassId);
    std::string broken;
    {
        KZelReader3DS reader(manager, 3);
        reader.SetIOSettings(settings);
        if (!reader.FileOpen(&path[0]))
            broken = "the file does not open";
        else if (!reader.Read(scene) && !*reader.GetLastErrorString())
            broken = "a failed read does not say why";
    }
    std::string why;
    if (broken.empty() && !EveryCornerIndexesAPoint(*scene, &why, meshes))
        broken = "a corner names no control point: " + why;
    if (broken.empty() && !EveryParentChainEndsAtTheRoot(*scene, &why))
        broken = "a node is not below the root: " + why;
    scene->Clear();
    const std::string left = ObjectsLeftBehind(manager, session.mObjectsAtStart);
    return broken.empty() ? left : broken;
}

} // namespace zeltest

#endif
