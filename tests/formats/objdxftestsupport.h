#ifndef ZEL_TESTS_FORMATS_OBJDXFTESTSUPPORT_H
#define ZEL_TESTS_FORMATS_OBJDXFTESTSUPPORT_H

// A manager, a scene, a scratch folder and the OBJ and DXF readers and writers driven the way
// the importer and exporter drive them.

#include "../support/managerfixture.h"
#include "../support/meshreadchecks.h"
#include "../support/scratchfolder.h"

#include "formats/mesh/kzelreaderdxf.h"
#include "formats/mesh/kzelreaderobj.h"
#include "formats/mesh/kzelwriterdxf.h"
#include "formats/mesh/kzelwriterobj.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zeltest {

/// What a reader or writer answered, with its message and error.
struct Outcome
{
    bool mOk = false;
    std::string mMessage;
    int mError = -1;
    std::string mErrorText;
};

class ObjDxfTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(NewScene());
    }
    /// A fresh scene and fresh settings (a table of cases runs one per case).
    void NewScene()
    {
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mSettings, nullptr);
        ASSERT_NE(mScene, nullptr);
    }

    std::string Path(const std::string& name) const { return mFolder / name; }
    std::string Write(const std::string& name, const std::string& text) const
    {
        WriteBytes(Path(name), text);
        return Path(name);
    }

    template <class Reader>
    Outcome ReadFile(const std::string& path, KZelScene* scene)
    {
        Reader reader(*mManager, 0);
        reader.SetIOSettings(mSettings);
        Outcome outcome;
        std::string name = path;
        if (reader.FileOpen(&name[0]))
            outcome.mOk = reader.Read(scene);
        KString message;
        reader.GetMessage(message);
        outcome.mMessage = message.Buffer();
        outcome.mError = reader.GetLastErrorID();
        outcome.mErrorText = reader.GetLastErrorString();
        reader.FileClose();
        return outcome;
    }
    /// The OBJ text (and the libraries, by name) read into the scene from the scratch folder.
    Outcome ReadObj(const std::string& obj, const std::vector<std::pair<std::string, std::string>>& libraries = {})
    {
        for (const auto& library : libraries)
            Write(library.first, library.second);
        return ReadFile<KZelReaderObj>(Write("scene.obj", obj), mScene);
    }
    Outcome ReadDxf(const std::string& dxf) { return ReadFile<KZelReaderDxf>(Write("scene.dxf", dxf), mScene); }

    template <class Writer>
    Outcome WriteFile(const std::string& path, KZelScene* scene)
    {
        Writer writer(*mManager, 0);
        writer.SetIOSettings(mSettings);
        Outcome outcome;
        std::string name = path;
        if (writer.FileCreate(&name[0]))
            outcome.mOk = writer.Write(scene);
        KString message;
        writer.GetMessage(message);
        outcome.mMessage = message.Buffer();
        outcome.mError = writer.GetLastErrorID();
        writer.FileClose();
        return outcome;
    }

    /// The scene written through the exporter, which picks the writer by the path's extension.
    bool Export(KZelScene* scene, const std::string& path)
    {
        KZelExporter* exporter = KZelExporter::Create(mManager, "");
        const bool done = exporter->Initialize(path.c_str(), -1, mSettings) && exporter->Export(scene);
        exporter->Destroy();
        return done;
    }
    /// The file read through the importer into a new scene; null when the read fails.
    KZelScene* Import(const std::string& path)
    {
        KZelScene* scene = KZelScene::Create(mManager, "imported");
        KZelImporter* importer = KZelImporter::Create(mManager, "");
        const bool done = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(scene);
        importer->Destroy();
        return done ? scene : nullptr;
    }

    /// A node under the parent (the root when null) with a mesh of these points and polygons.
    KZelNode* MeshNode(const char* name, const std::vector<KZelVector4>& points,
                       const std::vector<std::vector<int>>& polygons, KZelNode* parent = nullptr)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        KZelMesh* mesh = KZelMesh::Create(mScene, "");
        mesh->InitControlPoints(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            mesh->SetControlPointAt(points[i], static_cast<int>(i));
        for (const std::vector<int>& polygon : polygons) {
            mesh->BeginPolygon();
            for (int corner : polygon)
                mesh->AddPolygon(corner);
            mesh->EndPolygon();
        }
        node->SetNodeAttribute(mesh);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }
    KZelSurfaceLambert* Lambert(const char* name, double r, double g, double b)
    {
        KZelSurfaceLambert* material = KZelSurfaceLambert::Create(mScene, name);
        material->GetDiffuseColor().Set(zelVectorTemplate3<double>(r, g, b));
        return material;
    }

    KZelNode* Find(const char* name, KZelScene* scene = nullptr)
    {
        return (scene ? scene : mScene)->GetRootNode()->FindChild(name);
    }
    static std::vector<std::vector<int>> Polygons(const KZelMesh* mesh)
    {
        std::vector<std::vector<int>> polygons;
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
            polygons.emplace_back();
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k)
                polygons.back().push_back(mesh->GetPolygonVertex(p, k));
        }
        return polygons;
    }
    static std::vector<KZelVector4> Points(const KZelMesh* mesh)
    {
        const KZelVector4* points = mesh->GetControlPoints();
        return std::vector<KZelVector4>(points, points + mesh->GetControlPointsCount());
    }
    /// The number of nodes below the root.
    int NodeCount(KZelScene* scene = nullptr) { return (scene ? scene : mScene)->GetRootNode()->GetChildCount(true); }

    ScratchFolder mFolder;
    KZelIOSettings* mSettings = nullptr;
    KZelScene* mScene = nullptr;
};

/// x, y and z each within the tolerance.
inline ::testing::AssertionResult Near(const KZelVector4& actual, const KZelVector4& expected, double tolerance = 1e-6)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ") is not (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

} // namespace zeltest

#endif
