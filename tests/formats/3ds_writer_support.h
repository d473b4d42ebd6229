#ifndef ZEL_TESTS_FORMATS_3DS_WRITER_SUPPORT_H
#define ZEL_TESTS_FORMATS_3DS_WRITER_SUPPORT_H

// Scenes built for the 3DS writer, the writer driven as the exporter drives it, and the file
// it wrote opened again with the toolkit to look at its records.

#include "3ds_reader_support.h"

#include "animation/kzelanimcurvenode.h"
#include "formats/mesh/3ds/kzelwriter3ds.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"
#include "formats/mesh/3ds/toolkit/kfrecords3ds.h"
#include "formats/mesh/3ds/toolkit/light3ds.h"
#include "formats/mesh/3ds/toolkit/material3ds.h"
#include "formats/mesh/3ds/toolkit/mesh3ds.h"
#include "formats/mesh/3ds/toolkit/scenesettings3ds.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "io/kzelbuiltinformats.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ftk3dstest {

/// What a write answered.
struct WriteOutcome
{
    bool mOk = false;
    int mError = -1;
    std::string mErrorText;
    std::string mMessage;
};

/// A file the writer wrote, read back by the toolkit; its records are got from mDatabase.
class WrittenFile
{
public:
    explicit WrittenFile(const std::string& path)
    {
        FtkClearErrors();
        ftkfile3ds* file = FtkOpenFile(path.c_str(), "rb");
        FtkCreateDatabase(&mDatabase);
        if (file)
            FtkReadDatabase(file, mDatabase);
        FtkLoadDatabase(mDatabase);
        FtkCloseFile(file);
        mOk = file && !FtkErrorPending();
        FtkClearErrors();
    }
    ~WrittenFile() { FtkReleaseDatabase(&mDatabase); }
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;

    /// The records of each kind by name; null when there is none. The caller frees them.
    mesh3ds* Mesh(const char* name)
    {
        mesh3ds* mesh = nullptr;
        FtkGetMesh(mDatabase, name, &mesh);
        return mesh;
    }
    kfmesh3ds* KfMesh(const char* name)
    {
        kfmesh3ds* record = nullptr;
        FtkGetKfMesh(mDatabase, name, &record);
        return record;
    }

    bool mOk = false;
    chunkdb3ds* mDatabase = nullptr;
};

class Writer3dsTest : public Reader3dsTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Reader3dsTest::SetUp());
        Fill3dsExportOptions(*mSettings);
        SetExportOption("ReferenceNode", false);
        SetExportOption("Rescaling", false);
    }
    void TearDown() override
    {
        FtkCloseAllFiles();
        FtkClearErrors();
        Reader3dsTest::TearDown();
    }

    void SetExportOption(const std::string& name, bool value)
    {
        mSettings->SetBoolProp(("Export|AdvOptGrp|FileFormat|Dremor_3ds|" + name).c_str(), value);
    }

    /// The scene written as a file of the scratch folder, as the exporter drives a writer.
    WriteOutcome Write(KZelScene* scene = nullptr, const std::string& name = "out.3ds")
    {
        KZelWriter3DS writer(*mManager, 0);
        writer.SetIOSettings(mSettings);
        WriteOutcome outcome;
        std::string path = Path(name);
        if (writer.FileCreate(&path[0]))
            outcome.mOk = writer.Write(scene ? scene : mScene);
        outcome.mError = writer.GetLastErrorID();
        outcome.mErrorText = writer.GetLastErrorString();
        KString message;
        writer.GetMessage(message);
        outcome.mMessage = message.Buffer();
        return outcome;
    }

    // Scenes.

    /// A node under the parent (the root by default) holding a mesh of the points and polygons.
    KZelNode* AddMesh(const char* name, const std::vector<KZelVector4>& points,
                      const std::vector<std::vector<int>>& polygons, KZelNode* parent = nullptr)
    {
        KZelMesh* mesh = KZelMesh::Create(mScene, "");
        mesh->InitControlPoints(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            mesh->SetControlPointAt(points[i], static_cast<int>(i));
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (int corner : polygon)
                mesh->AddPolygon(corner);
            mesh->EndPolygon();
        }
        KZelNode* node = KZelNode::Create(mScene, name);
        node->SetNodeAttribute(mesh);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    KZelNode* AddTriangle(const char* name, KZelNode* parent = nullptr)
    {
        return AddMesh(name, {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0)}, {{0, 1, 2}}, parent);
    }

    KZelNode* AddNode(const char* name, KZelNodeAttribute* attribute = nullptr, KZelNode* parent = nullptr)
    {
        KZelNode* node = KZelNode::Create(mScene, name);
        if (attribute)
            node->SetNodeAttribute(attribute);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    /// A take with its layer, the scene's active one.
    KZelAnimLayer* AddTake()
    {
        KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take 001");
        KZelAnimLayer* layer = KZelAnimLayer::Create(mScene, "Base Layer");
        stack->AddMember(layer);
        mScene->ActiveAnimStackName.Set(KString("Take 001"));
        return layer;
    }

    /// Keys (frame at 30 per second, value) on a channel of the property.
    template <typename T>
    void Animate(KZelTypedProperty<T>& property, KZelAnimLayer* layer, const char* channel,
                 const std::vector<std::pair<int, float>>& keys)
    {
        property.GetCurveNode(layer, true);
        KZelAnimCurve* curve = property.template GetCurve<KZelAnimCurve>(layer, channel, true);
        ASSERT_NE(curve, nullptr);
        curve->KeyModifyBegin();
        for (const auto& key : keys) {
            KTime time;
            time.SetTime(0, 0, 0, key.first, 0, KTime::eTimeMode30);
            const int index = curve->KeyAdd(time);
            curve->KeySet(index, time, key.second, KZelAnimCurveDef::eKeyLinear, KZelAnimCurveDef::eSlopeAuto, 0, 0,
                         KZelAnimCurveDef::eWeightOff, 0, 0, 0, 0);
        }
        curve->KeyModifyEnd();
    }
};

} // namespace ftk3dstest

#endif
