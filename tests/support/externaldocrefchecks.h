#ifndef ZEL_TESTS_SUPPORT_EXTERNALDOCREFCHECKS_H
#define ZEL_TESTS_SUPPORT_EXTERNALDOCREFCHECKS_H

// The promises of loading the documents a file refers to, checked by the externaldocref fuzz
// target and by the io suite's replay of its seeds and regressions. An input is a set of
// files, each after a line ";--file--" (the first is "main.zel", the others "ref1.zel",
// "ref2.zel", ...): the main file is read into a scene with the external document loader bound
// to it, so that every reference it holds loads its file. Whatever the files, the import
// answers, the loader's questions answer, and unloading destroys every document it loaded.
// Destroying a document takes only the objects the manager lets it take (a library's members
// stay, without a document): the check destroys those, so that no input leaves anything for the
// next.

#include "io/kzelexternaldocreflistener.h"
#include "io/kzelimporter.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"
#include "support/scratchfolder.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zeltest {

/// The files of an input, in order.
inline std::vector<std::string> SplitReferenceFiles(const std::string& input)
{
    static const std::string kMarker = ";--file--\n";
    std::vector<std::string> files;
    size_t at = input.compare(0, kMarker.size(), kMarker) == 0 ? kMarker.size() : 0;
    while (files.size() < 8) {
        const size_t next = input.find(kMarker, at);
        files.push_back(input.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            break;
        at = next + kMarker.size();
    }
    return files;
}

/// Empty when every promise held, else the first one broken; the folder is emptied first.
inline std::string ExternalDocRefPromiseBroken(zelsdk_2012_0::KZelSdkManager& manager, const std::string& input,
                                               const std::string& folder)
{
    using namespace zelsdk_2012_0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    const std::vector<std::string> files = SplitReferenceFiles(input);
    const std::string main = folder + "/main.zel";
    for (size_t i = 0; i < files.size(); ++i)
        WriteBytes(i == 0 ? main : folder + "/ref" + std::to_string(i) + ".zel", files[i]);

    std::set<const KZelObject*> kept;
    for (int i = 0; i < manager.GetObjectCount(); ++i)
        kept.insert(manager.GetObject(i));
    std::string broken;
    {
        KZelExternalDocRefListener listener(manager, KString(main.c_str()));
        KZelScene* scene = KZelScene::Create(&manager, "main");
        KZelImporter* importer = KZelImporter::Create(&manager, "");
        if (!scene || !importer)
            return "the scene and importer can be made";
        listener.Bind(*scene, &KZelExternalDocRefListener::HandleEvent);
        if (importer->Initialize(main.c_str(), -1, manager.GetIOSettings()) && !importer->Import(scene) &&
            !importer->GetLastErrorString())
            broken = "a failed import says why";
        importer->Destroy();
        listener.AreAllExternalDocumentsStillValid();
        listener.WereAllExternalDocumentsValid();
        listener.UnloadExternalDocuments();
        if (broken.empty() && !listener.WereAllExternalDocumentsValid())
            broken = "after unloading every document is valid again";
        scene->Destroy();
    }
    for (int i = manager.GetObjectCount() - 1; i >= 0; --i) {
        KZelObject* object = manager.GetObject(i);
        if (!object || kept.count(object))
            continue;
        if (broken.empty() && object->Is(KZelDocument::ClassId))
            broken = std::string("an unloaded document stays: ") + object->GetName();
        object->Destroy();
        i = manager.GetObjectCount();
    }
    return broken;
}

} // namespace zeltest

#endif
