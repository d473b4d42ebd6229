#ifndef ZEL_TESTS_SUPPORT_MOTIONCHECKS_H
#define ZEL_TESTS_SUPPORT_MOTIONCHECKS_H

// The promises of importing a motion-capture text file (BVH, HTR), checked by their fuzz
// targets and by the formats suite's replay of the inputs that once broke one.

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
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

/// Imports the bytes as a file of that extension into a fresh scene with fresh options, the
/// options pre-scan first as a program does. Answers "" when the promises hold, else the
/// broken one: the import succeeds, or fails with error 0 or 3 and a text; and no curve holds
/// more keys than the file has lines.
inline std::string BrokenMotionImportPromise(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                             const std::string& bytes, const char* extension)
{
    using namespace zelsdk_2012_0;
    const std::string path = folder + "/input." + extension;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    KZelIOSettings* settings = KZelIOSettings::Create(&manager, "IOSRoot");
    KZelScene* scene = KZelScene::Create(&manager, "scene");
    KZelImporter* importer = KZelImporter::Create(&manager, "importer");
    if (!settings || !scene || !importer)
        return "the import's objects can be made";

    bool imported = importer->Initialize(path.c_str(), -1, settings);
    if (imported) {
        importer->GetImportOptions();
        imported = importer->Import(scene);
    }
    std::string broken;
    const int id = importer->GetLastErrorID();
    const std::string text = importer->GetLastErrorString() ? importer->GetLastErrorString() : "";
    if (!imported && ((id != 0 && id != 3) || text.empty()))
        broken = "a failed import says why with error 0 or 3, not " + std::to_string(id) + " \"" + text + "\"";
    const long lines = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    if (broken.empty() && MostKeysOfAnyCurve(scene->GetRootNode()) > lines)
        broken = "no curve holds more keys than the file has lines";

    importer->Destroy();
    scene->Destroy();
    settings->Destroy();
    return broken;
}

} // namespace zeltest

#endif
