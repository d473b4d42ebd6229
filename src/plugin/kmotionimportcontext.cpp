#include "plugin/kmotionimportcontext.h"

#include "math/kzellimits.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kmodel.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// The part of a file node's name that a name mode compares.
const char* SearchedName(const char* name, int nameMode)
{
    switch (nameMode) {
    case 2:
        return name;
    case 1: {
        const char* separator = std::strstr(name, "::");
        return separator ? separator + 2 : name;
    }
    case 0: {
        const char* separator = std::strrchr(name, ':');
        return separator ? separator + 1 : name;
    }
    default:
        return nullptr;
    }
}

bool NameEquals(const KTransformNode* model, int nameMode, const char* searched, bool caseSensitive)
{
    if (nameMode == 0) {
        // The object name needs no text of its own.
        const KString name(model->GetObjectName());
        return (caseSensitive ? name.Compare(searched) : name.CompareNoCase(searched)) == 0;
    }
    const KString compared = nameMode == 2 ? model->GetObjectFullName() : model->GetObjectLabelName();
    return (caseSensitive ? compared.Compare(searched) : compared.CompareNoCase(searched)) == 0;
}

void Copy3(const sdk::KZelVector4& from, double to[3])
{
    for (int i = 0; i < 3; ++i)
        to[i] = from[i];
}

void ImportLimits(KTransformLimits& host, const sdk::KZelLimits& limits, bool active)
{
    host.mActive = active;
    limits.GetLimitMinActive(host.mMinActive[0], host.mMinActive[1], host.mMinActive[2]);
    limits.GetLimitMaxActive(host.mMaxActive[0], host.mMaxActive[1], host.mMaxActive[2]);
    Copy3(limits.GetLimitMin(), host.mMin);
    Copy3(limits.GetLimitMax(), host.mMax);
}

} // namespace

bool ZelAM_MatchModelsCaseSensitive()
{
    const KConfigFile config("@Application.txt", false);
    return config.Get("MotionImportGlobal", "MatchModelsCaseSensitive", "Yes").CompareNoCase("No") != 0;
}

// ---------------------------------------------------------------------------------------------
// Matching

/// The candidates of one matching, found by the name a mode compares through an index made
/// once per mode, and the pairs made so far. A taken candidate stays in the index and is passed
/// over, so every lookup answers what a walk of the remaining candidates in order would.
class KMotionImportContext::Matching
{
public:
    Matching(std::vector<KTransformNode*> candidates, bool caseSensitive)
        : mCandidates(std::move(candidates)), mCaseSensitive(caseSensitive)
    {
    }

    /// The first remaining candidate whose name matches in the mode.
    KTransformNode* Find(const char* name, int nameMode)
    {
        const char* searched = name ? SearchedName(name, nameMode) : nullptr;
        if (!searched || !*searched)
            return nullptr;
        if (nameMode != mIndexMode)
            BuildIndex(nameMode);
        const auto found = mIndex.find(Key(searched));
        if (found == mIndex.end())
            return nullptr;
        Models& models = found->second;
        while (models.mFirst < models.mList.size() && mTaken.count(models.mList[models.mFirst]))
            ++models.mFirst;
        return models.mFirst < models.mList.size() ? models.mList[models.mFirst] : nullptr;
    }

    bool CaseSensitive() const { return mCaseSensitive; }

    /// The model a node was matched to; null when it was not.
    KTransformNode* ModelOf(const sdk::KZelNode* node) const
    {
        const auto found = mModelOf.find(node);
        return found == mModelOf.end() ? nullptr : found->second;
    }

    void Take(sdk::KZelNode* node, KTransformNode* model)
    {
        mTaken.insert(model);
        mModelOf.emplace(node, model);
        mNodes.push_back(node);
        mModels.push_back(model);
    }

    bool mMatchThroughChildren = false;
    bool mIgnoreModelType = false;
    bool mLooseHierarchy = false;
    /// The pairs in matching order.
    std::vector<sdk::KZelNode*> mNodes;
    std::vector<KTransformNode*> mModels;

private:
    struct Models
    {
        std::vector<KTransformNode*> mList;
        /// The first not taken.
        size_t mFirst = 0;
    };

    std::string Key(const char* text) const
    {
        std::string key(text);
        if (!mCaseSensitive) {
            for (char& c : key)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return key;
    }

    void BuildIndex(int nameMode)
    {
        mIndex.clear();
        mIndexMode = nameMode;
        for (KTransformNode* model : mCandidates) {
            const KString name = nameMode == 2   ? KString(model->GetObjectFullName())
                                 : nameMode == 1 ? KString(model->GetObjectLabelName())
                                                 : KString(model->GetObjectName());
            mIndex[Key(name.Buffer())].mList.push_back(model);
        }
    }

    std::vector<KTransformNode*> mCandidates;
    bool mCaseSensitive;
    int mIndexMode = -1;
    std::unordered_map<std::string, Models> mIndex;
    std::unordered_set<const KTransformNode*> mTaken;
    std::unordered_map<const sdk::KZelNode*, KTransformNode*> mModelOf;
};

/// The passes of a matching walk the hierarchy again and again and only read it: each node is
/// listed once with its name and its children, kept together in the scene's order, so that a
/// pass asks the scene nothing. A node that joined branches reach is listed under each, as a
/// walk meets it; a connection that closes a circle is not followed.
class KMotionImportContext::Hierarchy
{
public:
    struct Item
    {
        sdk::KZelNode* mNode;
        const char* mName;
        sdk::KZelNodeAttribute* mAttribute;
        int mParent;
        int mFirstChild;
        int mChildCount;
    };

    explicit Hierarchy(sdk::KZelNode* top)
    {
        std::unordered_set<const sdk::KZelNode*> seen{top};
        Add(top, -1);
        for (size_t item = 0; item < mItems.size(); ++item)
            ListChildren(static_cast<int>(item), seen);
        mDescendantCount = static_cast<int>(seen.size()) - 1;
    }

    const Item& operator[](int item) const { return mItems[item]; }
    /// The nodes below the top, each counted once.
    int DescendantCount() const { return mDescendantCount; }

private:
    /// One pass over the node's sources gives its children and its default attribute, in the
    /// order the class-filtered lookups give them, through one view of the sources, not two.
    void ListChildren(int item, std::unordered_set<const sdk::KZelNode*>& seen)
    {
        sdk::KZelNode* node = mItems[item].mNode;
        const int first = static_cast<int>(mItems.size());
        const int defaultAttribute = node->GetDefaultNodeAttributeIndex();
        int attributes = 0;
        for (int i = 0, count = node->GetSrcObjectCount(); i < count; ++i) {
            sdk::KZelObject* object = node->GetSrcObject(i);
            if (!object)
                continue;
            if (object->IsRuntime(sdk::KZelNodeAttribute::ClassId) && attributes++ == defaultAttribute)
                mItems[item].mAttribute = sdk::KZelCheckedCast<sdk::KZelNodeAttribute>(object);
            if (!object->IsRuntime(sdk::KZelNode::ClassId))
                continue;
            auto* child = sdk::KZelCheckedCast<sdk::KZelNode>(object);
            // Only a node met before can be one of the item's own ancestors.
            if (!child || (!seen.insert(child).second && Encloses(item, child)))
                continue;
            Add(child, item);
        }
        mItems[item].mFirstChild = first;
        mItems[item].mChildCount = static_cast<int>(mItems.size()) - first;
    }

    void Add(sdk::KZelNode* node, int parent) { mItems.push_back({node, node->GetName(), nullptr, parent, 0, 0}); }

    /// Whether the node is the item's or one of its ancestors'.
    bool Encloses(int item, const sdk::KZelNode* node) const
    {
        for (; item >= 0; item = mItems[item].mParent) {
            if (mItems[item].mNode == node)
                return true;
        }
        return false;
    }

    std::vector<Item> mItems;
    int mDescendantCount = 0;
};

int KMotionImportContext::MatchModels(KObject* targets, sdk::KZelScene* scene, int nameModeLimit,
                                      bool matchThroughChildren, bool ignoreModelType, bool looseHierarchy,
                                      KPlug* matchedReceiver, NodeArray* matchedNodesOut)
{
    if (!targets || !scene || !scene->GetRootNode())
        return 0;
    std::vector<KTransformNode*> candidates;
    for (int i = 0, count = targets->GetSrcCount(); i < count; ++i) {
        if (auto* model = dynamic_cast<KTransformNode*>(targets->GetSrc(i)))
            candidates.push_back(model);
    }
    Matching matching(std::move(candidates), ZelAM_MatchModelsCaseSensitive());
    matching.mMatchThroughChildren = matchThroughChildren;
    matching.mIgnoreModelType = ignoreModelType;
    matching.mLooseHierarchy = looseHierarchy;

    const Hierarchy hierarchy(scene->GetRootNode());
    const Hierarchy::Item& root = hierarchy[0];
    int sum = 0;
    const int passes = nameModeLimit == 2 ? 1 : nameModeLimit == 1 ? 2 : 3;
    for (int pass = 0; pass < passes; ++pass) {
        const int nameMode = 2 - pass;
        for (int i = 0; i < root.mChildCount; ++i)
            sum += MatchNode(matching, hierarchy, nullptr, root.mFirstChild + i, nameMode);
    }
    if (matchedReceiver) {
        for (KTransformNode* model : matching.mModels)
            matchedReceiver->ConnectSrc(model);
    }
    if (matchedNodesOut) {
        for (sdk::KZelNode* node : matching.mNodes)
            matchedNodesOut->Add(node);
    }
    if (sum == 0)
        return 0;
    return sum < hierarchy.DescendantCount() ? 1 : 2;
}

int KMotionImportContext::MatchNode(KObjectSet* candidates, KTransformNode* parentMatch, sdk::KZelNode* node,
                                    int nameMode, bool matchThroughChildren, bool ignoreModelType, bool looseHierarchy,
                                    bool caseSensitive, KObjectSet* matched, NodeArray& matchedNodes)
{
    if (!candidates || !node || !matched)
        return 0;
    std::vector<KTransformNode*> remaining;
    for (int i = 0, count = candidates->GetSrcCount(); i < count; ++i) {
        if (auto* model = dynamic_cast<KTransformNode*>(candidates->GetSrc(i)))
            remaining.push_back(model);
    }
    Matching matching(std::move(remaining), caseSensitive);
    matching.mMatchThroughChildren = matchThroughChildren;
    matching.mIgnoreModelType = ignoreModelType;
    matching.mLooseHierarchy = looseHierarchy;
    // A node of the array is paired with the matched set's transform node of its index.
    for (int i = 0; i < matchedNodes.GetCount(); ++i) {
        if (auto* model = static_cast<KTransformNode*>(matched->ObjectGet(KTransformNode::ClassId, i)))
            matching.Take(matchedNodes[i], model);
    }
    const size_t before = matching.mNodes.size();
    const int count = MatchNode(matching, Hierarchy(node), parentMatch, 0, nameMode);
    for (size_t i = before; i < matching.mNodes.size(); ++i) {
        candidates->DisconnectSrc(matching.mModels[i]);
        matched->ConnectSrc(matching.mModels[i]);
        matchedNodes.Add(matching.mNodes[i]);
    }
    return count;
}

int KMotionImportContext::MatchNode(Matching& matching, const Hierarchy& hierarchy, KTransformNode* parentMatch,
                                    int item, int nameMode)
{
    const Hierarchy::Item& entry = hierarchy[item];
    sdk::KZelNode* node = entry.mNode;
    const bool typeFree = matching.mIgnoreModelType;
    KTransformNode* model = matching.ModelOf(node);
    bool isMatched = model != nullptr;
    if (!isMatched) {
        model = matching.Find(entry.mName, nameMode);
        if (model && (typeFree || AcceptsAttribute(model, entry.mAttribute))) {
            isMatched = matching.mLooseHierarchy || !parentMatch ||
                        FindByName(parentMatch, entry.mName, nameMode, matching.CaseSensitive()) == model;
        }
        if (!isMatched && matching.mMatchThroughChildren && !model && !parentMatch && entry.mChildCount > 0) {
            // A top-level node without a name of its own in the host: the common parent of the
            // models its children match.
            KTransformNode* common = nullptr;
            bool allPass = true;
            for (int i = 0; allPass && i < entry.mChildCount; ++i) {
                const Hierarchy::Item& child = hierarchy[entry.mFirstChild + i];
                KTransformNode* childModel = matching.Find(child.mName, nameMode);
                allPass = childModel && (typeFree || AcceptsAttribute(childModel, child.mAttribute));
                if (allPass && i == 0)
                    common = childModel->GetParent();
                allPass = allPass && common && childModel->GetParent() == common;
            }
            if (allPass && common && (typeFree || AcceptsAttribute(common, entry.mAttribute))) {
                model = common;
                isMatched = true;
            }
        }
        if (isMatched)
            matching.Take(node, model);
    }
    if (!isMatched && !matching.mLooseHierarchy && parentMatch)
        return 0;
    int count = isMatched ? 1 : 0;
    for (int i = 0; i < entry.mChildCount; ++i)
        count += MatchNode(matching, hierarchy, isMatched ? model : nullptr, entry.mFirstChild + i, nameMode);
    return count;
}

KTransformNode* KMotionImportContext::FindByName(const KObject* set, const char* name, int nameMode,
                                                 bool caseSensitive)
{
    const char* searched = set && name ? SearchedName(name, nameMode) : nullptr;
    // A name ending in a separator names nothing: it must not pick an unnamed model.
    if (!searched || !*searched)
        return nullptr;
    // A model's transform-node children are its children in the hierarchy; a set's are its
    // sources, walked directly (a lookup by class and index would walk them again per index).
    const auto* parent = dynamic_cast<const KTransformNode*>(set);
    const int count = parent ? parent->GetChildCount() : set->GetSrcCount();
    for (int i = 0; i < count; ++i) {
        KTransformNode* model = parent ? parent->GetChild(i) : dynamic_cast<KTransformNode*>(set->GetSrc(i));
        if (model && NameEquals(model, nameMode, searched, caseSensitive))
            return model;
    }
    return nullptr;
}

bool KMotionImportContext::IsCompatible(KTransformNode* model, sdk::KZelNode* node) const
{
    return model && node && AcceptsAttribute(model, node->GetNodeAttribute());
}

bool KMotionImportContext::AcceptsAttribute(KTransformNode* model, sdk::KZelNodeAttribute* attribute) const
{
    // The node's typed getters would each read its default attribute again.
    const int attributeType = attribute ? attribute->GetAttributeType() : -1;
    if (attributeType == sdk::KZelNodeAttribute::eAttributeOpticalReference &&
        sdk::KZelCheckedCast<sdk::KZelOpticalReference>(attribute)) {
        if (model->IQuery(kInterfaceOpticalModel, 0))
            return true;
        if (!mOpticalModels && model->IQuery(kInterfaceSkeletonRoot, 0))
            return true;
    } else if (attributeType == sdk::KZelNodeAttribute::eAttributeMarker) {
        auto* marker = sdk::KZelCheckedCast<sdk::KZelMarker>(attribute);
        auto* hostMarker = dynamic_cast<KModelMarker*>(model);
        if (marker && hostMarker) {
            const int type = marker->GetType();
            return type >= 0 && type <= 3 && type == hostMarker->GetMarkerKind();
        }
    }
    auto* hostModel = dynamic_cast<KModel*>(model);
    const bool nullLike = hostModel && (hostModel->ModelGetType() & 1) != 0;
    if (!attribute)
        return nullLike;
    switch (attributeType) {
    case sdk::KZelNodeAttribute::eAttributeSkeleton:
        switch (static_cast<const sdk::KZelSkeleton*>(attribute)->GetSkeletonType()) {
        case sdk::KZelSkeleton::eSkeletonRoot:
        case sdk::KZelSkeleton::eSkeletonLimbNode:
            return model->IQuery(kInterfaceSkeletonRoot, 0) || model->IQuery(kInterfaceLimbNode, 0);
        case sdk::KZelSkeleton::eSkeletonLimb:
            return model->IQuery(kInterfaceLimb, 0) != nullptr;
        default:
            return false;
        }
    case sdk::KZelNodeAttribute::eAttributeNull:
        return nullLike;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Node set-up

KModel* KMotionImportContext::CreateHostModel(sdk::KZelNode* node) const
{
    if (!node)
        return nullptr;
    const char* name = node->GetName();
    KModel* model = nullptr;
    bool skeleton = false;
    if (node->GetOpticalReference()) {
        model = mOpticalModels ? static_cast<KModel*>(KModelOpticalCreate(name)) : KModelRootCreate(name, true);
        skeleton = !mOpticalModels;
    } else if (sdk::KZelMarker* marker = node->GetMarker()) {
        switch (marker->GetType()) {
        case 0:
            model = KMarkerCreate(name, true);
            break;
        case 1:
            model = KOpticalMarkerCreate(name);
            break;
        case 2:
            model = KFKEffectorCreate(name);
            break;
        case 3:
            model = KIKEffectorCreate(name);
            break;
        default:
            return nullptr;
        }
    } else if (sdk::KZelSkeleton* bone = node->GetSkeleton()) {
        skeleton = true;
        switch (bone->GetSkeletonType()) {
        case sdk::KZelSkeleton::eSkeletonRoot:
            model = KModelRootCreate(name, true);
            break;
        case sdk::KZelSkeleton::eSkeletonLimbNode:
            model = KLimbNodeCreate(name);
            break;
        case sdk::KZelSkeleton::eSkeletonLimb:
            model = KLimbCreate(name, bone->LimbLength.Get());
            break;
        default:
            return nullptr;
        }
    } else {
        model = KModelNull::Create(name);
    }
    if (!model)
        return nullptr;
    if (skeleton)
        model->ModelSetDisplayMode(6, -1);
    return model;
}

void KMotionImportContext::ImportPivotsAndLimits(KTransformNode* model, sdk::KZelNode* node)
{
    if (!model || !node)
        return;
    const auto source = sdk::KZelNode::eSourcePivot;
    double v[3];
    const struct
    {
        KTransformNode::EVector mHost;
        const sdk::KZelVector4& mValue;
    } vectors[] = {
        {KTransformNode::eRotationPivot, node->GetRotationPivot(source)},
        {KTransformNode::eRotationOffset, node->GetRotationOffset(source)},
        {KTransformNode::eScalingPivot, node->GetScalingPivot(source)},
        {KTransformNode::eScalingOffset, node->GetScalingOffset(source)},
        {KTransformNode::ePreRotation, node->GetPreRotation(source)},
        {KTransformNode::ePostRotation, node->GetPostRotation(source)},
    };
    for (const auto& vector : vectors) {
        Copy3(vector.mValue, v);
        model->SetVector(vector.mHost, v);
    }
    KTransformNode::KSetup& setup = model->GetSetup();
    setup.mRotationSpaceForLimitOnly = node->GetUseRotationSpaceForLimitOnly(source);
    Copy3(node->GetGeometricTranslation(source), setup.mGeometricTranslation);
    Copy3(node->GetGeometricRotation(source), setup.mGeometricRotation);
    Copy3(node->GetGeometricScaling(source), setup.mGeometricScaling);
    sdk::ERotationOrder order = sdk::eEulerXYZ;
    node->GetRotationOrder(source, order);
    model->SetRotationOrder(static_cast<ERotationOrder>(order));
    setup.mQuaternionInterpolate = node->GetQuaternionInterpolation(source) != 0;
    Copy3(node->GetRotationStiffness(), setup.mRotationStiffness);
    sdk::ETransformInheritType inherit = sdk::eInheritRrSs;
    node->GetTransformationInheritType(inherit);
    setup.mInheritType = inherit;
    sdk::KZelNodeLimits& limits = node->GetLimits();
    ImportLimits(model->GetTranslationLimits(), limits.mTranslationLimits, limits.GetTranslationLimitActive());
    ImportLimits(model->GetRotationLimits(), limits.mRotationLimits, limits.GetRotationLimitActive());
    ImportLimits(model->GetScalingLimits(), limits.mScalingLimits, limits.GetScalingLimitActive());
    model->OldLimitSupportCheck();
}

void KMotionImportContext::ImportAttributeValues(KModel* model, sdk::KZelNode* node, bool skipMarkers)
{
    if (!model || !node || node->GetOpticalReference())
        return;
    if (sdk::KZelMarker* marker = node->GetMarker()) {
        auto* hostMarker = dynamic_cast<KModelMarker*>(model);
        if (skipMarkers || !hostMarker)
            return;
        const sdk::zelVectorTemplate3<double> color = marker->Color.Get();
        const double rgb[3] = {color[0], color[1], color[2]};
        hostMarker->SetColor(rgb);
        const int type = marker->GetType();
        if (type >= 0 && type <= 3)
            hostMarker->SetMarkerKind(type);
        hostMarker->SetSize(marker->Size.Get());
        const int look = marker->Look.Get();
        if (look >= 0 && look <= 3)
            hostMarker->SetLook(look);
        hostMarker->SetShowLabel(marker->ShowLabel.Get());
    } else if (sdk::KZelSkeleton* bone = node->GetSkeleton()) {
        switch (bone->GetSkeletonType()) {
        case sdk::KZelSkeleton::eSkeletonRoot:
            if (auto* root = dynamic_cast<KModelRoot*>(model))
                root->SetSize(bone->Size.Get());
            break;
        case sdk::KZelSkeleton::eSkeletonLimbNode:
            if (auto* limbNode = dynamic_cast<KLimbNode*>(model)) {
                // 100 is what a file without a size of its own holds: the host keeps its size.
                if (bone->Size.Get() != 100.0)
                    limbNode->SetSize(bone->Size.Get());
                if (bone->GetLimbNodeColorIsSet()) {
                    const sdk::KZelColor color = bone->GetLimbNodeColor();
                    const double rgb[3] = {color[0], color[1], color[2]};
                    limbNode->SetColor(rgb);
                }
            }
            break;
        case sdk::KZelSkeleton::eSkeletonLimb:
            if (auto* limb = dynamic_cast<KLimb*>(model)) {
                limb->SetLimbLength(bone->LimbLength.Get());
                limb->SetSize(bone->Size.Get());
                if (bone->GetLimbNodeColorIsSet()) {
                    const sdk::zelVectorTemplate3<double> color = bone->Color.Get();
                    const double rgb[3] = {color[0], color[1], color[2]};
                    limb->SetColor(rgb);
                }
            }
            break;
        default:
            break;
        }
    } else if (sdk::KZelNull* null = node->GetNull()) {
        if (auto* hostNull = dynamic_cast<KModelNull*>(model))
            hostNull->SetSize(null->Size.Get());
    }
}
