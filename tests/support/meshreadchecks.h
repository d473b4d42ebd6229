#ifndef ZEL_TESTS_SUPPORT_MESHREADCHECKS_H
#define ZEL_TESTS_SUPPORT_MESHREADCHECKS_H

// The promises of the readers that build meshes from a file, checked by their fuzz targets and
// by the suite that replays the targets' failures: a read answers, a failed read says why,
// every polygon corner of every mesh in the scene indexes one of that mesh's control points, and
// every element of a mesh's first layer holds a value for each place its mapping reaches.

#include "leftbehind.h"

#include "formats/mesh/kzelreaderdxf.h"
#include "formats/mesh/kzelreaderobj.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <fstream>
#include <string>
#include <utility>

namespace zeltest {

/// False, with the first broken corner described in why, when a corner of a mesh the scene
/// holds (in its node tree or not, from the first-th on) names no control point of its mesh.
inline bool EveryCornerIndexesAPoint(zelsdk_2012_0::KZelScene& scene, std::string* why = nullptr, int first = 0)
{
    using namespace zelsdk_2012_0;
    const int meshes = scene.GetSrcObjectCount(KZelMesh::ClassId);
    for (int m = first; m < meshes; ++m) {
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

/// False, with the first short element described in why, when an element of layer 0 of a mesh
/// the scene holds (from the first-th on) has fewer values than its mapping reaches: a reader
/// that fills its arrays in one go must size them for every point, polygon or corner.
inline bool EveryElementCoversItsMesh(zelsdk_2012_0::KZelScene& scene, std::string* why = nullptr, int first = 0)
{
    using namespace zelsdk_2012_0;
    typedef KZelLayerElement E;
    const int meshes = scene.GetSrcObjectCount(KZelMesh::ClassId);
    for (int m = first; m < meshes; ++m) {
        KZelMesh* mesh = static_cast<KZelMesh*>(scene.GetSrcObject(KZelMesh::ClassId, m));
        const KZelLayer* layer = mesh->GetLayerCount() > 0 ? mesh->GetLayer(0) : nullptr;
        if (!layer)
            continue;
        auto needed = [&](const KZelLayerElement& element) {
            switch (element.GetMappingMode()) {
            case E::eByVertice:
                return mesh->GetControlPointsCount();
            case E::eByPolygonVertex:
                return mesh->GetPolygonVertexCount();
            case E::eByPolygon:
                return mesh->GetPolygonCount();
            default:
                return 0;
            }
        };
        auto check = [&](const KZelLayerElement* element, int held, const char* what) {
            if (!element || held >= needed(*element))
                return true;
            if (why)
                *why = "mesh " + std::to_string(m) + " " + what + " holds " + std::to_string(held) + " of " +
                       std::to_string(needed(*element));
            return false;
        };
        auto held = [](const auto* element) {
            if (!element)
                return 0;
            return element->GetReferenceMode() == E::eDirect ? element->GetDirectArray().GetCount()
                                                             : element->GetIndexArray().GetCount();
        };
        const KZelLayerElementMaterial* materials = layer->GetMaterials();
        if (!check(layer->GetNormals(), held(layer->GetNormals()), "normals") ||
            !check(layer->GetUVs(), held(layer->GetUVs()), "UVs") ||
            !check(layer->GetVertexColors(), held(layer->GetVertexColors()), "vertex colours") ||
            !check(layer->GetSmoothing(), held(layer->GetSmoothing()), "smoothing") ||
            !check(materials, materials ? materials->GetIndexArray().GetCount() : 0, "material indices"))
            return false;
    }
    return true;
}

/// What the OBJ and DXF promises read with: one scene and one settings tree of a manager, used
/// input after input, and a folder for the files.
struct MeshReadSession
{
    explicit MeshReadSession(zelsdk_2012_0::KZelSdkManager& manager, std::string folder)
        : mSettings(zelsdk_2012_0::KZelIOSettings::Create(&manager, "")),
          mScene(zelsdk_2012_0::KZelScene::Create(&manager, "")), mFolder(std::move(folder)),
          mObjectsAtStart(ObjectsOfEmptyScene(mScene))
    {
    }
    ~MeshReadSession()
    {
        mScene->Destroy();
        mSettings->Destroy();
    }
    MeshReadSession(const MeshReadSession&) = delete;
    MeshReadSession& operator=(const MeshReadSession&) = delete;

    zelsdk_2012_0::KZelIOSettings* mSettings;
    zelsdk_2012_0::KZelScene* mScene;
    std::string mFolder;
    int mObjectsAtStart;
};

/// Reads the file with the reader into the session's scene; empty when every promise holds,
/// else the one broken. The scene is emptied after each read.
template <class Reader>
std::string BrokenMeshReadPromise(MeshReadSession& session, std::string path)
{
    using namespace zelsdk_2012_0;
    std::string broken;
    {
        Reader reader(*session.mScene->GetZelSdkManager(), 0);
        reader.SetIOSettings(session.mSettings);
        if (!reader.FileOpen(&path[0]))
            broken = "the file does not open";
        else if (!reader.Read(session.mScene) && !*reader.GetLastErrorString())
            broken = "a failed read does not say why";
        std::string why;
        if (broken.empty() && !EveryCornerIndexesAPoint(*session.mScene, &why))
            broken = "a corner names no control point: " + why;
        if (broken.empty() && !EveryElementCoversItsMesh(*session.mScene, &why))
            broken = "an element is short: " + why;
    }
    session.mScene->Clear();
    const std::string left = ObjectsLeftBehind(*session.mScene->GetZelSdkManager(), session.mObjectsAtStart);
    return broken.empty() ? left : broken;
}

/// An OBJ input: its library text, a zero byte, then the OBJ text. The library is written as
/// "lib.mtl" beside the OBJ file in the session's folder.
inline std::string BrokenObjReadPromise(MeshReadSession& session, const std::string& input)
{
    const size_t zero = input.find('\0');
    const std::string library = zero == std::string::npos ? std::string() : input.substr(0, zero);
    const std::string obj = zero == std::string::npos ? input : input.substr(zero + 1);
    std::ofstream(session.mFolder + "/lib.mtl", std::ios::binary) << library;
    std::ofstream(session.mFolder + "/scene.obj", std::ios::binary) << obj;
    return BrokenMeshReadPromise<zelsdk_2012_0::KZelReaderObj>(session, session.mFolder + "/scene.obj");
}

/// A DXF input: a byte of options (bits 0-1 the object derivation; bit 2 weld; bit 3 no
/// reference node), then the drawing.
inline std::string BrokenDxfReadPromise(MeshReadSession& session, const std::string& input)
{
    const unsigned char options = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
    std::ofstream(session.mFolder + "/scene.dxf", std::ios::binary) << (input.empty() ? input : input.substr(1));
    session.mSettings->SetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", options & 3);
    session.mSettings->SetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", (options & 4) != 0);
    session.mSettings->SetBoolProp("Import|AdvOptGrp|Dxf|ReferenceNode", (options & 8) == 0);
    return BrokenMeshReadPromise<zelsdk_2012_0::KZelReaderDxf>(session, session.mFolder + "/scene.dxf");
}

} // namespace zeltest

#endif
