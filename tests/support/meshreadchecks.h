#ifndef ZEL_TESTS_SUPPORT_MESHREADCHECKS_H
#define ZEL_TESTS_SUPPORT_MESHREADCHECKS_H

// The promises of the readers that build meshes from a file, checked by their fuzz targets and
// by the suite that replays the targets' failures: a read answers, a failed read says why, and
// every polygon corner of every mesh in the scene indexes one of that mesh's control points.

#include "leftbehind.h"

#include "formats/mesh/kzelreaderdxf.h"
#include "formats/mesh/kzelreaderobj.h"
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
