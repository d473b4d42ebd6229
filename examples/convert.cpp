// Reads a scene file of any format the SDK reads and writes it in the format of the output
// file's extension, telling what it read:   zel_convert walk.dae walk.obj
#include "zelsdk.h"

#include <cstdio>

using namespace zelsdk_2012_0;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    KZelSdkManager* manager = KZelSdkManager::Create();
    KZelScene* scene = KZelScene::Create(manager, "scene");
    KZelImporter* importer = KZelImporter::Create(manager, "");
    bool ok = importer->Initialize(argv[1]) && importer->Import(scene);
    std::printf("%s: %s\n", argv[1], ok ? "read" : importer->GetLastErrorString());
    importer->Destroy();
    if (ok) {
        std::printf("nodes %d, meshes %d, materials %d, animation stacks %d, animation curves %d\n",
                    scene->GetSrcObjectCount(KZelNode::ClassId) - 1, // without the root node
                    scene->GetSrcObjectCount(KZelMesh::ClassId),
                    scene->GetSrcObjectCount(KZelSurfaceMaterial::ClassId),
                    scene->GetSrcObjectCount(KZelAnimStack::ClassId),
                    scene->GetSrcObjectCount(KZelAnimCurve::ClassId));
        KZelExporter* exporter = KZelExporter::Create(manager, "");
        ok = exporter->Initialize(argv[2]) && exporter->Export(scene);
        std::printf("%s: %s\n", argv[2], ok ? "written" : exporter->GetLastErrorString());
        exporter->Destroy();
    }
    manager->Destroy();
    return ok ? 0 : 1;
}
