#include "scene/kzelscene.h"

#include "core/kpath.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelvideo.h"
#include "scene/kzellight.h"
#include "scene/kzelnode.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

bool HasVideo(const KZelObject* object) { return object->GetSrcObjectCount(KZelVideo::ClassId) > 0; }

/// The texture's names go to a new video connected to it.
void ConnectTextureVideo(KZelSdkManager* manager, KZelFileTexture* texture)
{
    const KString fileName(texture->GetFileName());
    const KString relativeFileName(texture->GetRelativeFileName());
    const KString mediaName(texture->GetMediaName());
    if ((fileName.IsEmpty() && relativeFileName.IsEmpty() && mediaName.IsEmpty()) || HasVideo(texture))
        return;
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

void KZelScene::ConvertNurbCurvesToNulls()
{
    for (int i = 0; i < GetNodeCount(); ++i) {
        KZelNode* node = GetNode(i);
        if (!node)
            return;
        const KZelNodeAttribute* attribute = node->GetNodeAttribute();
        if (attribute && attribute->GetAttributeType() == KZelNodeAttribute::eAttributeNurbsCurve)
            node->SetNodeAttribute(nullptr);
    }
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
        if (next->GetSrcObjectCount(classId) > 0)
            array.Add(next);
        for (int i = next->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(next->GetChild(i));
    }
}

} // namespace zelsdk_2012_0
