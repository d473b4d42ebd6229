#ifndef ZEL_TESTS_SUPPORT_ZEL6WRITERCHECK_H
#define ZEL_TESTS_SUPPORT_ZEL6WRITERCHECK_H

// Writes a scene made from arbitrary bytes with the version-6 writer, its preparation and
// undoing included, and reads the file back: whatever the names and values, a write either
// says why it failed or gives a file that opens, whose every record reads, and whose models
// carry the nodes' names; afterwards the nodes' properties carry the flags they had. The
// writer's fuzz target and the formats suite (replaying the inputs that once failed) check
// the same promises.
//
// Input: a mode byte (bit 0 binary, bit 1 export version "ZEL200900v7", bit 2 "ZEL200611",
// bit 3 a mesh comes next), then, with bit 3, the mesh (Geometry below), then per node (at most
// 8) its name and a text value, each up to a zero byte, and 8 bytes of a double value.
//
// Geometry, every count taken modulo its limit: a point count (16) and three signed bytes per
// point; a corner count (32) and one signed byte per corner, a byte divisible by 5 beginning
// a polygon; an element count (8) and per element its type (31, with bit 7 the UV element of a
// channel), mapping (6) and reference (3) modes, a value count (8) with one signed byte per
// value, an index count (8) with one signed byte per index; then a byte whose bit 0 adds a
// blend-shape target (bit 1 one point more than the mesh, bit 2 normals) and bit 1 a take
// that keys the mesh's node, through a time warp.
//
// The mesh and what it brings are made and destroyed by each run; besides the promises above,
// the mesh keeps its layer elements, their modes and values, and no object stays behind. (For
// the older export versions, "ZEL201000" and "ZEL200611" here, the preparation moves textures
// onto layer elements and indexes material and texture elements to their node's lists, and
// that stays: an index mode of theirs may come back as index-to-direct. "ZEL200900v7" leaves
// every mode as it was.)

#include "zelreadall.h"

#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativereader.h"
#include "fileio/kzelfileheaderinfo.h"
#include "formats/native/kzelwriterzel6.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kset.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsurfacephong.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zeltest {

class Zel6WriterCheck
{
public:
    explicit Zel6WriterCheck(zelsdk_2012_0::KZelSdkManager& manager)
        : mManager(manager), mSettings(zelsdk_2012_0::KZelIOSettings::Create(&manager, "IOSRoot")),
          mExporter(zelsdk_2012_0::KZelExporter::Create(&manager, "check")),
          mScene(zelsdk_2012_0::KZelScene::Create(&manager, "Scene"))
    {
        if (mExporter)
            mExporter->SetIOSettings(mSettings);
    }
    ~Zel6WriterCheck()
    {
        if (mScene)
            mScene->Destroy();
        if (mExporter)
            mExporter->Destroy();
        if (mSettings)
            mSettings->Destroy();
    }
    Zel6WriterCheck(const Zel6WriterCheck&) = delete;
    Zel6WriterCheck& operator=(const Zel6WriterCheck&) = delete;

    /// Empty when every promise held, else the first one broken.
    std::string Run(const std::string& input)
    {
        using namespace zelsdk_2012_0;
        if (!mExporter || !mSettings || !mScene)
            return "the check has its exporter and scene";
        size_t at = 0;
        const unsigned char mode = input.empty() ? 0 : static_cast<unsigned char>(input[at++]);
        const bool binary = (mode & 1) != 0;

        // One scene serves every run (it is costly to make); each run brings its own nodes.
        KZelScene* scene = mScene;
        // The scene's evaluator is made on first need and stays: it is no leftover of a write.
        scene->GetEvaluator();
        const int objectsBefore = mManager.GetObjectCount();
        std::vector<KZelObject*> made;
        KZelMesh* mesh = (mode & 8) ? MakeMesh(input, at, made) : nullptr;
        const bool reindexes = (mode & 2) == 0;
        const std::string elementsBefore = mesh ? Elements(*mesh, reindexes) : std::string();
        std::vector<KZelNode*> nodes;
        while (at < input.size() && nodes.size() < 8) {
            KZelNode* node = KZelNode::Create(scene, Field(input, at).c_str());
            scene->GetRootNode()->AddChild(node);
            nodes.push_back(node);
            KZelTypedProperty<KString> text(KZelProperty::Create(node, DTString, "Text"));
            text.ModifyFlag(ZelPropertyFlags::eZelUser, true);
            text.Set(KString(Field(input, at).c_str()));
            double value = 0.0;
            const size_t bytes = std::min(sizeof value, input.size() - at);
            std::memcpy(&value, input.data() + at, bytes);
            at += bytes;
            KZelProperty number = KZelProperty::Create(node, DTDouble, "Value");
            number.ModifyFlag(ZelPropertyFlags::eZelUser, true);
            number.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
            number.Set(&value, eZelTypeDouble, false);
        }
        const std::vector<std::vector<unsigned int>> flags = Flags(nodes);

        std::string broken;
        KZelWriterZel6 writer(mManager, *mExporter, 0);
        writer.SetWriteMode(binary ? 1 : 0);
        writer.SetFileExportVersion((mode & 2) ? "ZEL200900v7" : (mode & 4) ? "ZEL200611" : "ZEL201000");
        KZel engine;
        KZelFileHeaderInfo header;
        header.mFileVersion = 6100;
        engine.ProjectCreate(nullptr, 0, nullptr, binary, false, &header);
        writer.PreprocessScene(*scene);
        const bool written = writer.Write(scene, &engine);
        writer.PostprocessScene(*scene);
        if (!written && writer.GetLastErrorID() < 0)
            broken = "a failed write says why";
        void* block = nullptr;
        uint32_t size = 0;
        const bool closed = engine.ProjectClose(&block, &size);
        const std::string file = block ? std::string(static_cast<const char*>(block), size) : std::string();
        ZelSdkFree(block);
        if (written && !closed)
            broken = "a written file closes";
        // The names as written: the preparation made them unique, for good.
        std::vector<std::string> names;
        if (mesh && mesh->GetNode(0))
            names.push_back(mesh->GetNode(0)->GetName());
        for (const KZelNode* node : nodes)
            names.push_back(node->GetName());
        if (written && broken.empty())
            broken = ReadWrittenModels(file, names, binary, false);
        if (broken.empty() && Flags(nodes) != flags)
            broken = "the properties carry their flags again";
        if (broken.empty() && mesh && Elements(*mesh, reindexes) != elementsBefore)
            broken = "the mesh keeps its layer elements";
        for (KZelNode* node : nodes)
            node->Destroy();
        for (auto object = made.rbegin(); object != made.rend(); ++object)
            (*object)->Destroy();
        if (mWarps)
            mWarps->Clear();
        if (broken.empty() && mManager.GetObjectCount() != objectsBefore)
            broken = "a write leaves no object behind";
        return broken;
    }

private:
    static int Byte(const std::string& input, size_t& at)
    {
        return at < input.size() ? static_cast<signed char>(input[at++]) : 0;
    }
    static int Count(const std::string& input, size_t& at, int limit)
    {
        return (Byte(input, at) & 0xff) % limit;
    }

    /// A mesh on a node of its own, with the elements, shape and take the input asks for;
    /// everything made is listed in made, to be destroyed by the run.
    zelsdk_2012_0::KZelMesh* MakeMesh(const std::string& input, size_t& at, std::vector<zelsdk_2012_0::KZelObject*>& made)
    {
        using namespace zelsdk_2012_0;
        typedef KZelLayerElement E;
        KZelScene* scene = mScene;
        KZelNode* node = KZelNode::Create(scene, "MeshNode");
        KZelMesh* mesh = KZelMesh::Create(scene, "Mesh");
        made.push_back(node);
        made.push_back(mesh);
        scene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(mesh);
        KZelSurfacePhong* material = KZelSurfacePhong::Create(scene, "Material");
        KZelFileTexture* texture = KZelFileTexture::Create(scene, "Texture");
        made.push_back(material);
        made.push_back(texture);
        node->AddMaterial(material);

        const int points = Count(input, at, 16);
        mesh->InitControlPoints(points);
        for (int i = 0; i < points; ++i) {
            const double x = Byte(input, at), y = Byte(input, at), z = Byte(input, at);
            mesh->SetControlPointAt(KZelVector4(x, y, z, 1.0), i);
        }
        const int corners = Count(input, at, 32);
        for (int i = 0; i < corners; ++i) {
            const int corner = Byte(input, at);
            if (i == 0 || corner % 5 == 0)
                mesh->BeginPolygon();
            mesh->AddPolygon(corner);
        }
        mesh->CreateLayer();
        const int elements = Count(input, at, 8);
        for (int i = 0; i < elements; ++i) {
            const int kind = Byte(input, at) & 0xff;
            const bool uv = (kind & 0x80) != 0;
            int type = (kind & 0x7f) % 31;
            type = uv ? E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX + type % 17 : type;
            const int mapping = Count(input, at, 6);
            const int reference = Count(input, at, 3);
            if (mesh->GetLayerCount() <= i % 3)
                mesh->CreateLayer();
            KZelLayer* layer = mesh->GetLayer(i % 3);
            KZelLayerElement* element =
                type == 0 ? nullptr : layer->CreateLayerElementOfType(static_cast<E::ELayerElementType>(type), uv);
            const int values = Count(input, at, 8);
            std::vector<int> bytes;
            for (int v = 0; v < values; ++v)
                bytes.push_back(Byte(input, at));
            const int indices = Count(input, at, 8);
            std::vector<int> indexBytes;
            for (int v = 0; v < indices; ++v)
                indexBytes.push_back(Byte(input, at));
            if (!element)
                continue;
            element->SetMappingMode(static_cast<E::EMappingMode>(mapping));
            element->SetReferenceMode(static_cast<E::EReferenceMode>(reference));
            Fill(*element, static_cast<E::ELayerElementType>(type), uv, bytes, indexBytes, texture);
        }

        const int extras = Byte(input, at) & 0xff;
        if (extras & 1) {
            KZelBlendShape* blendShape = KZelBlendShape::Create(scene, "Blend");
            KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(scene, "Channel");
            KZelShape* shape = KZelShape::Create(scene, "Target");
            made.push_back(blendShape);
            made.push_back(channel);
            made.push_back(shape);
            mesh->AddDeformer(blendShape);
            blendShape->AddBlendShapeChannel(channel);
            channel->AddTargetShape(shape, 100.0);
            const int count = points + ((extras & 2) ? 1 : 0);
            shape->InitControlPoints(count);
            for (int i = 0; i < count; ++i)
                shape->SetControlPointAt(KZelVector4(Byte(input, at), 0, 0, 1), i);
            if (extras & 4) {
                shape->CreateLayer();
                auto* normals =
                    static_cast<KZelLayerElementNormal*>(shape->GetLayer(0)->CreateLayerElementOfType(E::eNormal));
                normals->SetMappingMode(E::eByVertice);
                for (int i = Count(input, at, 8); i > 0; --i)
                    normals->GetDirectArray().Add(KZelVector4(0, Byte(input, at), 1, 0));
            }
        }
        if (extras & 2) {
            KZelAnimStack* stack = KZelAnimStack::Create(scene, "Take");
            KZelAnimLayer* animLayer = KZelAnimLayer::Create(stack, "Base");
            made.push_back(stack);
            made.push_back(animLayer);
            KZelAnimCurveNode* curves = node->LclTranslation.GetCurveNode(animLayer, true);
            KZelAnimCurve* curve = curves ? curves->CreateCurve(curves->GetName(), 0u) : nullptr;
            KZelAnimCurve* warp = KZelAnimCurve::Create(scene, "");
            made.push_back(warp);
            if (curves) {
                made.push_back(curves);
                curves->ConnectSrcObject(warp);
            }
            if (curve) {
                made.push_back(curve);
                curve->KeyAdd(KTime(Byte(input, at)));
            }
            if (!mWarps)
                mWarps = scene->AddTakeTimeWarpSet("Take");
            if (mWarps)
                mWarps->Add(reinterpret_cast<uint64_t>(warp), static_cast<uint64_t>(Count(input, at, 4)));
        }
        return mesh;
    }

    static void Fill(zelsdk_2012_0::KZelLayerElement& element, zelsdk_2012_0::KZelLayerElement::ELayerElementType type,
                     bool uv, const std::vector<int>& values, const std::vector<int>& indices,
                     zelsdk_2012_0::KZelTexture* texture)
    {
        using namespace zelsdk_2012_0;
        typedef KZelLayerElement E;
        KZelLayerElementArrayTemplate<int>* index = nullptr;
        auto fill = [&](auto& typed, auto make) {
            for (int value : values)
                typed.GetDirectArray().Add(make(value));
            index = &typed.GetIndexArray();
        };
        if (uv) {
            fill(static_cast<KZelLayerElementUV&>(element), [](int v) { return KZelVector2(v, -v); });
        } else if (type >= E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX) {
            fill(static_cast<KZelLayerElementTexture&>(element),
                 [texture](int v) { return v % 2 ? texture : static_cast<KZelTexture*>(nullptr); });
        } else {
            switch (type) {
            case E::eNormal:
            case E::eBinormal:
            case E::eTangent:
                fill(static_cast<KZelLayerElementTemplate<KZelVector4>&>(element),
                     [](int v) { return KZelVector4(v, 0, 1, 0); });
                break;
            case E::eMaterial:
                index = &static_cast<KZelLayerElementMaterial&>(element).GetIndexArray();
                break;
            case E::ePolygonGroup:
            case E::eSmoothing:
                fill(static_cast<KZelLayerElementTemplate<int>&>(element), [](int v) { return v; });
                break;
            case E::eVertexColor:
                fill(static_cast<KZelLayerElementVertexColor&>(element), [](int v) { return KZelColor(v, 0, 0, 1); });
                break;
            case E::eVertexCrease:
            case E::eEdgeCrease:
                fill(static_cast<KZelLayerElementCrease&>(element), [](int v) { return v / 8.0; });
                break;
            case E::eHole:
            case E::eVisibility:
                fill(static_cast<KZelLayerElementTemplate<bool>&>(element), [](int v) { return v % 2 != 0; });
                break;
            default:
                break;
            }
        }
        for (int value : indices) {
            if (index)
                index->Add(value);
        }
    }

    /// The mesh's layer elements as text: slot, modes and values; with reindexed, material
    /// and texture elements only as direct or not.
    static std::string Elements(zelsdk_2012_0::KZelMesh& mesh, bool reindexed)
    {
        using namespace zelsdk_2012_0;
        typedef KZelLayerElement E;
        std::string text;
        for (int l = 0; l < mesh.GetLayerCount(); ++l) {
            const KZelLayer* layer = mesh.GetLayer(l);
            for (int type = 1; type <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++type) {
                for (bool uv : {false, true}) {
                    const KZelLayerElement* element =
                        layer ? layer->GetLayerElementOfType(static_cast<E::ELayerElementType>(type), uv) : nullptr;
                    if (!element)
                        continue;
                    const bool shading =
                        reindexed && (type == E::eMaterial || type >= E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX);
                    const int reference = shading && element->GetReferenceMode() != E::eDirect
                                              ? static_cast<int>(E::eIndexToDirect)
                                              : static_cast<int>(element->GetReferenceMode());
                    text += std::to_string(l) + ":" + std::to_string(type) + (uv ? "uv" : "") + " " +
                            std::to_string(element->GetMappingMode()) + std::to_string(reference);
                    if (type == E::eSmoothing) {
                        const auto& values = static_cast<const KZelLayerElementSmoothing*>(element)->GetDirectArray();
                        for (int i = 0; i < values.GetCount(); ++i)
                            text += "," + std::to_string(values.GetAt(i));
                    }
                    text += "\n";
                }
            }
        }
        return text;
    }

    static std::string Field(const std::string& input, size_t& at)
    {
        const size_t end = std::min(input.find('\0', at), input.size());
        std::string field = input.substr(at, end - at);
        at = end < input.size() ? end + 1 : end;
        return field;
    }

    /// Per node, the eight lowest flag bits of each property, read at once.
    static std::vector<std::vector<unsigned int>> Flags(const std::vector<zelsdk_2012_0::KZelNode*>& nodes)
    {
        using namespace zelsdk_2012_0;
        std::vector<std::vector<unsigned int>> flags;
        for (const KZelNode* node : nodes) {
            std::vector<unsigned int> bits;
            for (KZelProperty p = node->GetFirstProperty(); p.IsValid(); p = node->GetNextProperty(p))
                bits.push_back(static_cast<unsigned int>(p.GetPropertyHandle().GetFlags()) & 0xffu);
            flags.push_back(bits);
        }
        return flags;
    }

    zelsdk_2012_0::KZelSdkManager& mManager;
    zelsdk_2012_0::KZelIOSettings* mSettings;
    zelsdk_2012_0::KZelExporter* mExporter;
    zelsdk_2012_0::KZelScene* mScene;
    /// The take's time warps, made once: a name keeps the first set made for it.
    zelsdk_2012_0::KSet* mWarps = nullptr;
};

} // namespace zeltest

#endif
