/*
 * Gives textures and gobo lights the video objects that carry their file names, and runs the
 * conversions of a scene's surfaces, curves and mesh normals. The video pass walks the document's
 * members and adds a video only where none is connected. The geometry passes first gather the
 * matching nodes through one helper and change them afterwards, so replacing or removing an
 * attribute cannot disturb the walk. The last two methods leave the scene as it is: one adds up
 * curves on surfaces, the other collects nodes below a given one.
 */
#include "scene/kzelscene.h"

#include "core/kpath.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelvideo.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Makes the video pass repeatable: a video connected by an earlier run is found here, so no second
// one is created.
bool HasVideo(const KZelObject* object) { return object->GetSrcObjectCount(KZelVideo::ClassId) > 0; }

/// The texture's names go to a new video connected to it.
void ConnectTextureVideo(KZelSdkManager* manager, KZelFileTexture* texture)
{
    const KString fileName(texture->GetFileName());
    const KString relativeFileName(texture->GetRelativeFileName());
    const KString mediaName(texture->GetMediaName());
    if ((fileName.IsEmpty() && relativeFileName.IsEmpty() && mediaName.IsEmpty()) || HasVideo(texture))
        return;
    // With media name "wood" the video is called "wood"; without one it takes the texture's own
    // name, less its namespace prefix.
    const KString videoName = mediaName.IsEmpty() ? texture->GetNameWithoutNameSpacePrefix() : mediaName;
    KZelVideo* video = KZelVideo::Create(manager, videoName.Buffer());
    if (!video)
        return;
    video->SetFileName(fileName.Buffer());
    video->SetRelativeFileName(relativeFileName.Buffer());
    texture->ConnectSrcObject(video);
}

/// A light's gobo file goes to a new video connected to its node.
void ConnectGoboVideo(KZelSdkManager* manager, KZelNode* node)
{
    const KZelLight* light = node->GetLight();
    // The video is looked for on the node, not on the light, because the node is what it gets
    // connected to below.
    if (!light || light->IsAReferenceTo() || HasVideo(node))
        return;
    const KString path = light->FileName.Get();
    if (path.IsEmpty())
        return;
    KZelVideo* video = KZelVideo::Create(manager, ExtractFileName(path.Buffer(), true).Buffer());
    if (!video)
        return;
    video->SetFileName(path.Buffer());
    node->ConnectSrcObject(video);
}

/// The nodes whose attribute is of the type, walking the node list up to the first gap.
std::vector<KZelNode*> NodesOfAttributeType(const KZelScene& scene, KZelNodeAttribute::EAttributeType type)
{
    std::vector<KZelNode*> nodes;
    for (int i = 0; i < scene.GetNodeCount(); ++i) {
        KZelNode* node = scene.GetNode(i);
        if (!node)
            break;
        const KZelNodeAttribute* attribute = node->GetNodeAttribute();
        if (attribute && attribute->GetAttributeType() == type)
            nodes.push_back(node);
    }
    return nodes;
}

} // namespace

void KZelDocument::ConnectVideos()
{
    KZelSdkManager* manager = GetZelSdkManager();
    for (int i = 0; i < GetSrcObjectCount(KZelFileTexture::ClassId); ++i) {
        KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(GetSrcObject(KZelFileTexture::ClassId, i));
        if (texture && !texture->IsAReferenceTo())
            ConnectTextureVideo(manager, texture);
    }
    for (int i = 0; i < GetSrcObjectCount(KZelNode::ClassId); ++i) {
        KZelNode* node = KZelCheckedCast<KZelNode>(GetSrcObject(KZelNode::ClassId, i));
        if (node && !node->IsAReferenceTo())
            ConnectGoboVideo(manager, node);
    }
}

// ---------------------------------------------------------------------------------------
// Geometry fix-ups

void KZelScene::ConvertNurbsSurfaceToNurb()
{
    KZelGeometryConverter converter(GetZelSdkManager());
    for (KZelNode* node : NodesOfAttributeType(*this, KZelNodeAttribute::eAttributeNurbsSurface))
        converter.ConvertNurbsSurfaceToNurbInPlace(node);
}

void KZelScene::ConvertMeshNormals()
{
    for (KZelNode* node : NodesOfAttributeType(*this, KZelNodeAttribute::eAttributeMesh)) {
        KZelMesh* mesh = node->GetMesh();
        const KZelLayer* layer = mesh ? mesh->GetLayer(0) : nullptr;
        const KZelLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
        // Other mapping modes are left as they are, and so is a mesh without a layer 0 or without
        // normals on it.
        if (normals && normals->GetMappingMode() == KZelLayerElement::eByPolygonVertex)
            mesh->ComputeVertexNormals(false);
    }
}

void KZelScene::ConvertNurbCurvesToNulls()
{
    // A curve shown by two nodes puts both in the list, so both lose it; the curve itself is not
    // destroyed here.
    for (KZelNode* node : NodesOfAttributeType(*this, KZelNodeAttribute::eAttributeNurbsCurve))
        node->SetNodeAttribute(nullptr);
}

int KZelScene::GetCurveOnSurfaceCount() const
{
    int count = 0;
    // Goes by surfaces, not by nodes: one surface with 3 curves that two nodes show adds 3, not 6.
    for (int i = 0; i < GetSrcObjectCount(KZelNurbsSurface::ClassId); ++i) {
        if (const KZelNurbsSurface* surface =
                KZelCheckedCast<KZelNurbsSurface>(GetSrcObject(KZelNurbsSurface::ClassId, i)))
            count += surface->GetCurveOnSurfaceCount();
    }
    return count;
}

void KZelScene::FillNodeArrayRecursive(KArrayTemplate<KZelNode*>& array, kZelClassId classId, KZelNode* node)
{
    // Depth first, a node before its children, without recursion: hierarchies read from
    // files may be deep.
    std::vector<KZelNode*> pending{node};
    while (!pending.empty()) {
        KZelNode* next = pending.back();
        pending.pop_back();
        if (!next)
            continue;
        // A node without such a source is left out of the array, but its children are still
        // visited.
        if (next->GetSrcObjectCount(classId) > 0)
            array.Add(next);
        // Children go on the stack last to first, so the first child is popped next. A root with
        // children A and B, where A has a child C, is visited as root, A, C, B.
        for (int i = next->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(next->GetChild(i));
    }
}

} // namespace zelsdk_2012_0
