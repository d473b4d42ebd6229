#ifndef ZEL_TESTS_SUPPORT_COLLADACHECKS_H
#define ZEL_TESTS_SUPPORT_COLLADACHECKS_H

// The promises of reading a Collada document, checked by the Collada fuzz target and by the
// formats suite's replay of the inputs that once broke one.

#include "formats/collada/kzelreadercollada.h"
#include "manager/kzelsdkmanager.h"
#include "manager/kzelusernotification.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace zeltest {

/// The details of the manager's file entry, in order.
inline std::vector<std::string> FileNoticeDetails(zelsdk_2012_0::KZelSdkManager& manager)
{
    std::vector<std::string> details;
    const zelsdk_2012_0::KZelUserNotification* notification = manager.GetUserNotification();
    const zelsdk_2012_0::AccumulatorEntry* entry =
        notification ? notification->GetEntry(zelsdk_2012_0::KZelUserNotification::eFileIONotification) : nullptr;
    for (int i = 0; entry && i < entry->GetDetailsCount(); ++i)
        details.push_back(entry->GetDetail(i)->Buffer());
    return details;
}

/// "" when every node of the scene is reached exactly once from its root node, else why not.
inline std::string BrokenNodeTree(zelsdk_2012_0::KZelScene& scene)
{
    using namespace zelsdk_2012_0;
    std::set<const KZelNode*> reached;
    std::vector<KZelNode*> pending{scene.GetRootNode()};
    while (!pending.empty()) {
        KZelNode* node = pending.back();
        pending.pop_back();
        if (!reached.insert(node).second)
            return "a node is reached twice from the root";
        for (int i = 0; i < node->GetChildCount(); ++i)
            pending.push_back(node->GetChild(i));
    }
    for (int i = 0; i < scene.GetSrcObjectCount(KZelNode::ClassId); ++i)
        if (!reached.count(static_cast<KZelNode*>(scene.GetSrcObject(KZelNode::ClassId, i))))
            return "a node of the scene is not reached from the root";
    return "";
}

/// Reads the bytes as a Collada file into a new scene. Answers "" when the promises hold: a
/// refused document says why (error 0 and an "ERROR: " detail), and every node is reached
/// once from the root.
inline std::string BrokenColladaPromise(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                        const std::string& bytes)
{
    using namespace zelsdk_2012_0;
    KZelUserNotification* notification = KZelUserNotification::Create(&manager, "", "");
    if (!notification)
        return "no user notification";
    notification->ClearAccumulator();
    notification->InitAccumulator();

    std::string path = folder + "/input.dae";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    KZelReaderCollada reader(manager, 4);
    if (!reader.FileOpen(&path[0])) {
        const std::vector<std::string> details = FileNoticeDetails(manager);
        if (reader.GetLastErrorID() != KZelReader::eFileCorrupted)
            return "a refused document gives another error than 0";
        if (details.size() != 1 || details[0].rfind("ERROR: ", 0) != 0)
            return "a refused document gives no single error detail";
        return "";
    }
    KZelScene* scene = KZelScene::Create(&manager, "");
    if (!scene)
        return "no scene";
    std::string broken;
    if (!reader.Read(scene))
        broken = "reading an opened document answers false";
    if (broken.empty())
        broken = BrokenNodeTree(*scene);
    reader.FileClose();
    scene->Destroy();
    return broken;
}

} // namespace zeltest

#endif
