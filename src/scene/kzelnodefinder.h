#ifndef ZEL_SCENE_KZELNODEFINDER_H
#define ZEL_SCENE_KZELNODEFINDER_H

#include "core/karraytemplate.h"

#include <string>
#include <unordered_set>

namespace zelsdk_2012_0 {

class KZelGenericNode;
class KZelGeometry;
class KZelLayerElementTexture;
class KZelNode;
class KZelScene;
class KZelSurfaceMaterial;
class KZelTexture;
class KZelVideo;

/// A depth-first search below a start node that collects the nodes a derived class's test
/// accepts. Results accumulate over Apply calls until Reset.
class KZelNodeFinder
{
public:
    KZelNodeFinder();
    virtual ~KZelNodeFinder();
    KZelNodeFinder(const KZelNodeFinder& other) = default;
    KZelNodeFinder& operator=(const KZelNodeFinder& other) = default;

    /// Searches below the node, itself included; answers every node found so far.
    KArrayTemplate<KZelNode*>& Apply(KZelNode& searchRoot);
    /// Forgets the nodes found.
    virtual void Reset() = 0;

protected:
    /// The node when CheckNode accepts it, then its children in order.
    virtual void ApplyRecursive(KZelNode& searchRoot);
    virtual bool CheckNode(KZelNode& node) = 0;

    KZelNode* mSearchRoot;
    KArrayTemplate<KZelNode*> mFoundNodes;
};

/// Collects the nodes, materials, textures and videos whose names repeat within the searched
/// tree or already exist in a reference scene, keeping per kind the objects seen and the
/// duplicates. Names compare exactly, byte for byte. An object reached twice (a material of
/// two layers or of two nodes) is not its own duplicate.
class KZelNodeFinderDuplicateName : public KZelNodeFinder
{
public:
    /// The check switches, initially on, off, off, off, on.
    enum EState
    {
        eCheckNodeName = 0,
        eCheckMaterialName = 1,
        eCheckTextureName = 2,
        eCheckVideoName = 3,
        eCheckGenericNodeName = 4,
        eStateCount = 5
    };

    /// The scene's names count as already used; null for none.
    explicit KZelNodeFinderDuplicateName(KZelScene* scene = nullptr);
    ~KZelNodeFinderDuplicateName() override;
    KZelNodeFinderDuplicateName(const KZelNodeFinderDuplicateName& other) = default;
    KZelNodeFinderDuplicateName& operator=(const KZelNodeFinderDuplicateName& other) = default;

    /// False outside the switches.
    bool GetState(int index) const;
    /// Nothing outside the switches.
    void SetState(int index, bool value);

    KArrayTemplate<KZelNode*>& GetNodeArray() { return mNodeArray; }
    KArrayTemplate<KZelNode*>& GetDuplicateNodeArray() { return mDuplicateNodeArray; }
    KArrayTemplate<KZelSurfaceMaterial*>& GetMaterialArray() { return mMaterialArray; }
    KArrayTemplate<KZelSurfaceMaterial*>& GetDuplicateMaterialArray() { return mDuplicateMaterialArray; }
    KArrayTemplate<KZelTexture*>& GetTextureArray() { return mTextureArray; }
    KArrayTemplate<KZelTexture*>& GetDuplicateTextureArray() { return mDuplicateTextureArray; }
    KArrayTemplate<KZelVideo*>& GetVideoArray() { return mVideoArray; }
    KArrayTemplate<KZelVideo*>& GetDuplicateVideoArray() { return mDuplicateVideoArray; }
    KArrayTemplate<KZelGenericNode*>& GetGenericNodeArray() { return mGenericNodeArray; }
    KArrayTemplate<KZelGenericNode*>& GetDuplicateGenericNodeArray() { return mDuplicateGenericNodeArray; }

    /// Empties the ten lists and the nodes found.
    void Reset() override;

protected:
    void ApplyRecursive(KZelNode& searchRoot) override;
    bool CheckNode(KZelNode& node) override;

    // Each answers true when it found a duplicate.
    bool CheckNodeName(KZelNode& node);
    bool CheckMaterialName(KZelGeometry* geometry, KZelNode* node);
    bool CheckTextureName(KZelGeometry* geometry);
    bool CheckVideoName(KZelGeometry* geometry);
    bool CheckLayerElementTextureName(KZelLayerElementTexture* element);
    bool CheckLayerElementVideoName(KZelLayerElementTexture* element);
    /// The scene's generic node of that name, or the first seen, becomes a duplicate. Not
    /// called by CheckNode.
    bool CheckGenericNodeName(char* name);

private:
    void IndexNodeArray();
    void NoteNode(KZelNode* node);
    /// Adds the node to mNodeArray unless it holds it already.
    void AddNode(KZelNode& node);

    bool mStates[eStateCount];
    KArrayTemplate<KZelNode*> mNodeArray;
    KArrayTemplate<KZelNode*> mDuplicateNodeArray;
    KArrayTemplate<KZelSurfaceMaterial*> mMaterialArray;
    KArrayTemplate<KZelSurfaceMaterial*> mDuplicateMaterialArray;
    KArrayTemplate<KZelTexture*> mTextureArray;
    KArrayTemplate<KZelTexture*> mDuplicateTextureArray;
    KArrayTemplate<KZelVideo*> mVideoArray;
    KArrayTemplate<KZelVideo*> mDuplicateVideoArray;
    KArrayTemplate<KZelGenericNode*> mGenericNodeArray;
    KArrayTemplate<KZelGenericNode*> mDuplicateGenericNodeArray;
    KZelScene* mScene;
    // The names and nodes of mNodeArray, made again at the start of each walk since a caller
    // may edit the array between walks.
    std::unordered_set<std::string> mNodeNames;
    std::unordered_set<const KZelNode*> mNodeSet;
};

} // namespace zelsdk_2012_0

#endif
