#ifndef ZEL_TESTS_SUPPORT_MESHREADCHECKS_H
#define ZEL_TESTS_SUPPORT_MESHREADCHECKS_H

// The promises of the readers that build meshes from a file, checked by their fuzz targets and
// by the suite that replays the targets' failures: a read answers, a failed read says why, and
// every polygon corner of every mesh in the scene indexes one of that mesh's control points.

#include "formats/mesh/kzelreaderdxf.h"
#include "formats/mesh/kzelreaderobj.h"
#include "geometry/kzelmesh.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <fstream>
#include <string>

namespace zeltest {

/// False, with the first broken corner described in why, when a corner of a mesh the scene
/// holds (in its node tree or not) names no control point of its mesh.
inline bool EveryCornerIndexesAPoint(zelsdk_2012_0::KZelScene& scene, std::string* why = nullptr)
{
    using namespace zelsdk_2012_0;
    const int meshes = scene.GetSrcObjectCount(KZelMesh::ClassId);
    for (int m = 0; m < meshes; ++m) {
        const KZelMesh* mesh = static_cast<const KZelMesh*>(scene.GetSrcObject(KZelMesh::ClassId, m));
        const int points = mesh->GetControlPointsCount();
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k) {
                const int corner = mesh->GetPolygonVertex(p, k);
                if (corner >= 0 && corner < points)
                    continue;
                if (why)
                    *why = "mesh " + std::to_string(m) + " polygon " + std::to_string(p) + " corner " +
                           std::to_string(k) + " is " + std::to_string(corner) + " of " + std::to_string(points);
                return false;
            }
        }
    }
    return true;
}

/// Reads the file with the reader into a fresh scene of the manager; empty when every promise
/// holds, else the one broken.
template <class Reader>
std::string BrokenMeshReadPromise(zelsdk_2012_0::KZelSdkManager& manager, zelsdk_2012_0::KZelIOSettings& settings,
                                  std::string path)
{
    using namespace zelsdk_2012_0;
    KZelScene* scene = KZelScene::Create(&manager, "");
    std::string broken;
    {
        Reader reader(manager, 0);
        reader.SetIOSettings(&settings);
        if (!reader.FileOpen(&path[0]))
            broken = "the file does not open";
        else if (!reader.Read(scene) && !*reader.GetLastErrorString())
            broken = "a failed read does not say why";
        std::string why;
        if (broken.empty() && !EveryCornerIndexesAPoint(*scene, &why))
            broken = "a corner names no control point: " + why;
    }
    scene->Destroy();
    return broken;
}

/// An OBJ input: its library text, a zero byte, then the OBJ text. The library is written as
/// "lib.mtl" beside the OBJ file in the folder.
inline std::string BrokenObjReadPromise(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                        const std::string& input)
{
    const size_t zero = input.find('\0');
    const std::string library = zero == std::string::npos ? std::string() : input.substr(0, zero);
    const std::string obj = zero == std::string::npos ? input : input.substr(zero + 1);
    std::ofstream(folder + "/lib.mtl", std::ios::binary) << library;
    std::ofstream(folder + "/scene.obj", std::ios::binary) << obj;
    zelsdk_2012_0::KZelIOSettings* settings = zelsdk_2012_0::KZelIOSettings::Create(&manager, "");
    const std::string broken =
        BrokenMeshReadPromise<zelsdk_2012_0::KZelReaderObj>(manager, *settings, folder + "/scene.obj");
    settings->Destroy();
    return broken;
}

/// A DXF input: a byte of options (bits 0-1 the object derivation, 3 for none; bit 2 weld;
/// bit 3 no reference node), then the drawing.
inline std::string BrokenDxfReadPromise(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                        const std::string& input)
{
    const unsigned char options = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
    std::ofstream(folder + "/scene.dxf", std::ios::binary) << (input.empty() ? input : input.substr(1));
    zelsdk_2012_0::KZelIOSettings* settings = zelsdk_2012_0::KZelIOSettings::Create(&manager, "");
    settings->SetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", options & 3);
    settings->SetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", (options & 4) != 0);
    settings->SetBoolProp("Import|AdvOptGrp|Dxf|ReferenceNode", (options & 8) == 0);
    const std::string broken =
        BrokenMeshReadPromise<zelsdk_2012_0::KZelReaderDxf>(manager, *settings, folder + "/scene.dxf");
    settings->Destroy();
    return broken;
}

} // namespace zeltest

#endif
