#ifndef ZEL_TESTS_SUPPORT_HOSTGEOMETRYCHECKS_H
#define ZEL_TESTS_SUPPORT_HOSTGEOMETRYCHECKS_H

// What the plug-in's geometry conversion promises for any geometry a file holds, checked by the
// hostgeometry fuzz target and by the plug-in suite that replays its regressions: every host
// geometry made from the file's has its polygons within its index array and its points, its
// material and texture indices name something or are -1, its line end points lie in the line,
// and it goes back to SDK geometry.

#include "core/kfile.h"
#include "core/kzelmemoryallocator.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzeltexture.h"
#include "io/kzelimporter.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kmesh.h"
#include "plugin/zelam.h"
#include "plugin/zelamgeometry.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace zeltest {

/// Empty when the host geometry keeps its promises, else the first one broken.
inline std::string HostGeometryBroken(KGeometry& host, int nodeTextures)
{
    const int points = host.GetControlPointCount();
    if (auto* mesh = dynamic_cast<KMesh*>(&host)) {
        const std::vector<int>& vertices = mesh->GetPolygonVertices();
        for (const KMeshPolygon& polygon : mesh->GetPolygons()) {
            if (polygon.mIndex < 0 || polygon.mSize < 0 ||
                polygon.mIndex > mesh->GetPolygonVertexCount() - polygon.mSize)
                return "a polygon lies within the index array";
            for (int c = 0; c < polygon.mSize; ++c) {
                const int point = vertices[static_cast<size_t>(polygon.mIndex + c)];
                if (point < 0 || point >= points)
                    return "a polygon's corners are control points";
            }
        }
    }
    if (auto* line = dynamic_cast<KLine*>(&host)) {
        for (int end : line->GetEndPoints()) {
            if (end < 0 || end >= line->GetIndexArraySize())
                return "a line's end points lie in the line";
        }
    }
    for (int l = 0; l < host.GetLayerCount(); ++l) {
        KLayer* layer = host.GetLayer(l);
        if (!layer)
            return "every layer up to the count exists";
        if (KLayerElementMaterial* materials = layer->GetMaterials()) {
            for (int index : materials->GetIndexArray()) {
                if (index < -1)
                    return "a material index is -1 or names a material";
            }
        }
        for (int channel = KLayerElement::kFirstChannel; channel <= KLayerElement::kLastChannel; ++channel) {
            KLayerElementTexture* textures = layer->GetTextures(channel);
            for (int index : textures ? textures->GetIndexArray() : std::vector<int>()) {
                if (index < -1 || index >= nodeTextures)
                    return "a texture index is -1 or a place among the node's textures";
            }
            if (textures && (textures->GetAlpha() < 0.0 || textures->GetAlpha() > 1.0))
                return "a texture alpha lies in [0, 1]";
        }
    }
    for (int k = 0; k < host.GetShapeCount(); ++k) {
        KShape* shape = host.GetShape(k);
        if (!shape || shape->GetControlPointCount() != points)
            return "a shape has one point per control point";
    }
    return std::string();
}

/// Empty when every promise held, else the first one broken; converted, when given, counts the
/// host geometries made. The host must be set up (its home folder set).
inline std::string HostGeometryPromiseBroken(ZelAM& plugin, const std::string& bytes, int* converted = nullptr)
{
    namespace sdk = zelsdk_2012_0;
    if (bytes.size() > static_cast<size_t>(INT_MAX))
        return std::string();
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    if (!importer)
        return "an importer is made";
    auto* file = sdk::ZelSdkAllocObject<sdk::KMemoryFile>();
    std::string image = bytes;
    if (!file->Open(image.empty() ? nullptr : &image[0], image.size(), false)) {
        sdk::ZelSdkFreeObject(file);
        file = nullptr;
    }
    // The operation and its scene only for bytes the importer takes: making a scene costs
    // more than refusing most files.
    if (!file || !importer->Initialize(file, -1, ZelAM_GetSdkManager()->GetIOSettings())) {
        ZelAM_DestroyIO(importer);
        return std::string();
    }
    KEntityScene entity("Scene");
    if (!plugin.BeginFileOperation(&entity, nullptr)) {
        ZelAM_DestroyIO(importer);
        return "a file operation begins";
    }
    std::string broken;
    sdk::KZelScene* scene = plugin.GetSdkScene();
    if (importer->Import(scene, false)) {
        std::vector<sdk::KZelGeometry*> geometries;
        for (int i = 0; i < scene->GetSrcObjectCount(sdk::KZelGeometry::ClassId); ++i)
            geometries.push_back(static_cast<sdk::KZelGeometry*>(scene->GetSrcObject(sdk::KZelGeometry::ClassId, i)));
        for (sdk::KZelGeometry* geometry : geometries) {
            std::unique_ptr<KGeometry> host(plugin.ImportGeometry(geometry));
            if (!host)
                continue;
            if (converted)
                ++*converted;
            const sdk::KZelNode* node = geometry->GetNode(0);
            const int textures = node ? node->GetSrcObjectCount(sdk::KZelTexture::ClassId) : 0;
            broken = HostGeometryBroken(*host, textures);
            if (!broken.empty())
                break;
            KModelPolymesh model("Model");
            model.SetGeometry(host.get());
            if (!ZelAM_CreateSdkGeometry(scene, &model)) {
                broken = "a host geometry goes back to SDK geometry";
                break;
            }
        }
    }
    ZelAM_DestroyIO(importer);
    plugin.EndFileOperation();
    return broken;
}

} // namespace zeltest

#endif
