/*
 * Stores layer-element values as raw bytes, handing the element size to the base array whenever
 * values are moved or counted in, and keeps a material array in step with the materials connected
 * to a node. Operations that can grow the array first check that the size is not zero. In the
 * proxy, Refresh pulls the node's materials into an empty array and Commit pushes the array back
 * as connections; both ask MirroredNode first and do nothing when it answers null.
 */
#include "geometry/kzellayerelementarrayimp.h"

#include "geometry/kzellayercontainer.h"
#include "geometry/kzelsurfacematerial.h"
#include "object/kzelplug.h"
#include "scene/kzelnode.h"

#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

int LayerElementArrayImp::Insert(int index, const void* value)
{
    return Sized() ? KBaseArrayStorage::InsertAt(index, value, mElementSize) : -1;
}

void LayerElementArrayImp::Remove(int index) { KBaseArrayStorage::RemoveAt(index, mElementSize); }

void LayerElementArrayImp::Resize(int count)
{
    if (Sized())
        KBaseArrayStorage::Resize(count, mElementSize);
}

void LayerElementArrayImp::SetCount(int count)
{
    if (Sized())
        KBaseArrayStorage::SetCount(count, mElementSize);
}

void LayerElementArrayImp::Append(int count)
{
    if (Sized() && count > 0)
        KBaseArrayStorage::AddMultiple(static_cast<size_t>(count), mElementSize);
}

bool LayerElementArrayImp::AppendForOverwrite(int count)
{
    return Sized() && count > 0 && KBaseArrayStorage::AddForOverwrite(static_cast<size_t>(count), mElementSize);
}

void LayerElementArrayImp::ZeroValues()
{
    if (GetCount() > 0)
        std::memset(Elements(), 0, static_cast<size_t>(GetCount()) * mElementSize);
}

// ---------------------------------------------------------------------------------------
// The material proxy

KZelNode* LayerElementArrayProxyImp::MirroredNode() const
{
    // While objects are destroyed en masse, connections must not be rebuilt.
    if (KZelPlug::GetWipeMode() || !mOwner)
        return nullptr;
    return mOwner->GetNode(mInstance);
}

void LayerElementArrayProxyImp::Refresh()
{
    KZelNode* node = MirroredNode();
    // An array that already holds values is left alone, so a list the caller has written is not
    // replaced by the node's.
    if (!node || GetCount() > 0)
        return;
    const int count = node->GetMaterialCount();
    Resize(count);
    // The loop also stops at GetCount(), because Resize leaves the array empty when the element
    // size is 0.
    for (int i = 0; i < count && i < GetCount(); ++i) {
        KZelSurfaceMaterial* material = node->GetMaterial(i);
        std::memcpy(GetAt(i), &material, sizeof(material));
    }
}

void LayerElementArrayProxyImp::Commit()
{
    KZelNode* node = MirroredNode();
    if (!node)
        return;
    // Saved before RemoveAllMaterials drops the list: with A, B, C connected and an array of C, A,
    // the node ends with C, A, B.
    std::vector<KZelSurfaceMaterial*> previous;
    for (int i = 0; i < node->GetMaterialCount(); ++i)
        previous.push_back(node->GetMaterial(i));
    node->RemoveAllMaterials();
    for (int i = 0; i < GetCount(); ++i) {
        KZelSurfaceMaterial* material = nullptr;
        std::memcpy(&material, GetAt(i), sizeof(material));
        // A node lists a material once, as KZelNode::AddMaterial keeps it.
        if (material && !node->IsConnectedSrcObject(material))
            node->ConnectSrcObject(material);
    }
    // Materials the array no longer lists keep their place after the listed ones.
    for (KZelSurfaceMaterial* material : previous) {
        if (!node->IsConnectedSrcObject(material))
            node->ConnectSrcObject(material);
    }
}

} // namespace zelsdk_2012_0
