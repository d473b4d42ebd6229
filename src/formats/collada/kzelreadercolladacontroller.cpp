// The Collada reader's controllers: morphs as blend shapes on their base geometry, skins as
// clusters of joint nodes with their weights, bind matrices and bind poses.

#include "formats/collada/kzelreadercollada.h"

#include "animation/kzelanimevaluator.h"
#include "formats/collada/zelcolladasource.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "math/kzelmatrix.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

KString Quoted(const KString& text) { return KString("\"") + text + "\""; }

// The first value of each item of the source, for count items at most.
template <typename T>
std::vector<T> FirstOfItems(xmlNode* source, KZelSdkManager* manager)
{
    SourceElementContentAccessor<T> content(source);
    std::vector<T> values(static_cast<size_t>(content.mCount));
    // GetArray runs only when there is at least one item, so an empty vector's data pointer is not
    // handed over.
    if (!values.empty())
        content.GetArray(values.data(), content.mCount, 0, 1, content.mStride, 0, 1, 1, T(), manager);
    return values;
}

// Tests all sixteen cells, so one NaN or infinity is enough to fail. BindSkin runs it on each
// inverse bind matrix and on that matrix's inverse, and keeps a joint's matrix only when both
// pass.
bool IsFinite(const KZelXMatrix& matrix)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (!std::isfinite(matrix.Get(row, column)))
                return false;
    return true;
}

} // namespace

// Hangs the controller's geometry on the current node. A second instance of the same controller
// gets the same geometry object back from the element index, so one geometry can end up with
// several nodes; BindSkin later makes a bind pose for each of them.
bool KZelReaderCollada::ReadInstanceController(xmlNode* child, NodeReadState& state)
{
    if (!state.mCurrent)
        return false;
    MaterialBindings bindings;
    // Materials come first because reading the geometry needs the bindings: ReadPolygons writes
    // their node material indices into the mesh.
    ReadBindMaterial(state.mCurrent, child, bindings);
    KZelGeometry* geometry = ReadController(GetURLId(child), bindings);
    if (!geometry)
        return false;
    state.mCurrent->SetName(geometry->GetName());
    state.mCurrent->SetNodeAttribute(geometry);
    return true;
}

// Follows the chain of sources down to a plain geometry and returns that geometry with the
// deformers of the morphs added on the way. For a skin over a morph over a mesh, the skin calls
// ReadController for the morph, ReadMorph finds no controller under the mesh's ID and falls back
// to ReadGeometry, and the same mesh comes back up through both calls. The outcome is stored in
// the index, a null one included, so a controller that failed is not tried again.
KZelGeometry* KZelReaderCollada::ReadController(const KString& id, const MaterialBindings& bindings)
{
    const std::pair<KString, KString> key(KString("controller"), id);
    const auto found = mElementIndex.find(key);
    if (found == mElementIndex.end())
        return nullptr;
    if (found->second.mRead) {
        KZelObject* made = found->second.mObject;
        return made && made->Is(KZelGeometry::ClassId) ? static_cast<KZelGeometry*>(made) : nullptr;
    }
    xmlNode* element = found->second.mElement;
    // If A names B as its source and B names A, the second arrival at A finds A's element still in
    // progress and the recursion ends here. Neither this refusal nor the depth limit below marks
    // the entry as read; that is done by the call that actually reads the element.
    if (mControllersInProgress.count(element)) {
        AddNotificationError(KString("The controller element with ID ") + Quoted(id) +
                             " is cyclic: it names itself through its sources.");
        return nullptr;
    }
    // The set holds the controllers open above this one, so its size is the depth of the
    // recursion. The limit keeps a long chain of sources from using up the stack.
    if (static_cast<int>(mControllersInProgress.size()) >= kMaxControllerDepth) {
        AddNotificationError(KString("The controller element with ID ") + Quoted(id) + " is built over more than " +
                             KString(kMaxControllerDepth) + " controllers: it is not imported.");
        return nullptr;
    }

    KZelGeometry* geometry = nullptr;
    {
        // The guard covers both branches because each can come back into ReadController through
        // its source. Its block closes before the result is stored.
        const ElementInProgress guard(mControllersInProgress, element);
        if (xmlNode* morph = FindChildElement(element, "morph")) {
            geometry = ReadMorph(morph, bindings);
        } else if (xmlNode* skin = FindChildElement(element, "skin")) {
            const KString source = GetSourceId(skin);
            // A source ID may name a controller or a geometry, so the controllers are asked first
            // and the geometries only when that gives nothing.
            geometry = ReadController(source, bindings);
            if (!geometry)
                geometry = ReadGeometry(source, bindings);
            // Only the XML element is noted here. BindSkin needs the joint nodes in mNodesById and
            // mNodesBySid and the nodes that hold the geometry, so the binding has to wait until
            // those have been read.
            if (geometry)
                mPendingSkins[id] = skin;
        }
    }
    // The entry is looked up anew instead of going through found, which was taken before the
    // recursive reads. Setting mRead beside a null object is what makes a failure final.
    const auto entry = mElementIndex.find(key);
    if (entry != mElementIndex.end()) {
        entry->second.mObject = geometry;
        entry->second.mRead = true;
    }
    return geometry;
}

// Adds one blend shape deformer to the base geometry, with a channel for each usable target, and
// returns the base itself. Null means that there is no base; a blend shape that cannot be made or
// attached still yields the undeformed base, so the mesh is not lost with its morph.
KZelGeometry* KZelReaderCollada::ReadMorph(xmlNode* morph, const MaterialBindings& bindings)
{
    if (!IsElement(morph, "morph"))
        return nullptr;
    const KString source = GetSourceId(morph);
    KZelGeometry* base = ReadController(source, bindings);
    if (!base)
        base = ReadGeometry(source, bindings);
    if (!base)
        return nullptr;
    KZelBlendShape* blendShape = KZelBlendShape::Create(mScene, "");
    if (!blendShape || base->AddDeformer(blendShape) < 0)
        return base;

    const KString controllerId = GetAttributeText(morph->parent, "id");
    // Targets of a relative morph hold offsets from the base; of a normalized one, whole shapes.
    const bool relative = GetAttributeText(morph, "method") == "RELATIVE";
    xmlNode* targets = FindChildElement(morph, "targets");
    xmlNode* weightSource = FindInputSource(targets, "MORPH_WEIGHT", mSourceIndex);
    const std::vector<KString> targetIds = FirstOfItems<KString>(FindInputSource(targets, "MORPH_TARGET", mSourceIndex), mManager);
    const std::vector<double> weights = FirstOfItems<double>(weightSource, mManager);
    const KString weightsId = GetAttributeText(weightSource, "id");
    const int basePoints = base->GetControlPointsCount();
    // Targets and weights are paired by position, and what has no partner is left out: three
    // targets with two weights give two channels.
    const size_t count = std::min(targetIds.size(), weights.size());
    for (size_t k = 0; k < count; ++k) {
        const KString& targetId = targetIds[k];
        // This must be asked before ReadGeometry, which fills mObject itself. Afterwards there
        // would be no telling a geometry the scene already used from one made just for this
        // target.
        const auto indexed = mElementIndex.find({KString("geometry"), targetId});
        const bool made = indexed != mElementIndex.end() && indexed->second.mObject;
        KZelGeometry* target = ReadGeometry(targetId, bindings);
        if (!target) {
            AddNotificationWarning(KString("The morph target ") + Quoted(targetId) + " of the controller element with ID " +
                                   Quoted(controllerId) + " names no geometry: it is passed over.");
            continue;
        }
        // A target needs at least as many points as the base. Extra points are kept in the shape,
        // but they have no base point to be added to.
        const int points = target->GetControlPointsCount();
        KZelShape* shape = nullptr;
        if (points < basePoints) {
            AddNotificationError(KString("The morph target ") + Quoted(targetId) + " of the controller element with ID " +
                                 Quoted(controllerId) + " has fewer points than its base: it is not imported.");
        } else {
            shape = KZelShape::Create(mScene, target->GetName());
        }
        if (shape) {
            shape->InitControlPoints(points);
            for (int i = 0; i < points; ++i) {
                // For a relative morph, an offset of (0, 0.5, 0) on a base point (1, 2, 3) becomes
                // the whole position (1, 2.5, 3), since the shape stores positions and not
                // offsets.
                KZelVector4 point = target->GetControlPointAt(i);
                if (relative && i < basePoints)
                    point = point + base->GetControlPointAt(i);
                // The fourth component is set back to 1 whatever the addition left in it.
                point[3] = 1.0;
                shape->SetControlPointAt(point, i);
            }
        }
        // A target geometry made only to give its points is not kept: it would stand in the
        // scene as a mesh of no node. An instance later in the document reads it again.
        if (!made && target != base && target->GetNodeCount() == 0 && target->GetDeformerCount() == 0) {
            target->Destroy();
            // ReadGeometry stored the pointer in the index. Without clearing it, the next instance
            // of this geometry would be handed the destroyed object instead of reading the element
            // again.
            const auto entry = mElementIndex.find({KString("geometry"), targetId});
            if (entry != mElementIndex.end())
                entry->second.mObject = nullptr;
        }
        // Tested only after the cleanup above, so that the geometry of a refused target is removed
        // as well.
        if (!shape)
            continue;
        KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, "");
        if (!channel || !blendShape->AddBlendShapeChannel(channel) || !channel->AddTargetShape(shape, 100.0))
            continue;
        // Collada weights are fractions and the channel takes percent, so 0.25 becomes 25. The
        // index k also counts the targets passed over, which keeps the animation address below
        // pointing at the right entry of the weights source.
        channel->DeformPercent.Set(weights[k] * 100.0);
        // Collada addresses one weight of the weights source by its index.
        ApplyPropertyAnimation(channel->DeformPercent, weightsId + "(" + KString(static_cast<int>(k)) + ")", nullptr,
                               eAnimatedPercent);
    }
    return base;
}

// Turns the skin noted by ReadController into a deformer: clusters from the joint source, then the
// influences, then bind matrices and poses. It reads no geometry itself and returns false when the
// controller left none in the index. The vector joints is the link between the steps, since both
// the indices in v and the order of the inverse bind matrices refer to positions in the joint
// source.
bool KZelReaderCollada::BindSkin(const KString& controllerId, xmlNode* skin)
{
    // The skin's geometry is what its controller gave its nodes.
    const auto controller = mElementIndex.find({KString("controller"), controllerId});
    KZelObject* object = controller != mElementIndex.end() ? controller->second.mObject : nullptr;
    if (!object || !object->Is(KZelGeometry::ClassId))
        return false;
    KZelGeometry* geometry = static_cast<KZelGeometry*>(object);
    const KString name = GetAttributeText(skin->parent, "name");

    // Joints by position in the joint source; a joint node named twice is one cluster.
    xmlNode* jointSource = FindInputSource(FindChildElement(skin, "joints"), "JOINT", mSourceIndex);
    const bool byId = FindChildElement(jointSource, "IDREF_array") != nullptr;
    const bool bySid = FindChildElement(jointSource, "Name_array") != nullptr;
    if (!byId && !bySid) {
        AddNotificationWarning(KString("The skin of the controller element with ID ") + Quoted(controllerId) +
                               " names its joints by neither IDREF_array nor Name_array: it is not bound.");
        return false;
    }
    KZelSkin* skinDeformer = KZelSkin::Create(mScene, "");
    if (!skinDeformer)
        return false;
    NameAfterElement(skinDeformer, name, controllerId);
    std::vector<KZelCluster*> joints;
    std::map<KZelNode*, KZelCluster*> clustersByNode;
    for (const KString& joint : FirstOfItems<KString>(jointSource, mManager)) {
        KZelNode* node = nullptr;
        if (byId) {
            const auto found = mNodesById.find(joint);
            node = found == mNodesById.end() ? nullptr : found->second;
            if (!node)
                AddNotificationError(KString("There is no joint element with ID ") + Quoted(joint));
        }
        if (bySid && (node || !byId)) {
            const auto found = mNodesBySid.find(joint);
            node = found == mNodesBySid.end() ? nullptr : found->second;
            if (!node)
                AddNotificationError(KString("There is no joint element with SID ") + Quoted(joint));
        }
        KZelCluster* cluster = nullptr;
        if (node) {
            // The variable is a reference into the map, so assigning it also records the new
            // cluster. Joints named "hip", "knee", "hip" give two clusters, with the first one
            // standing at positions 0 and 2.
            KZelCluster*& made = clustersByNode[node];
            if (!made && (made = KZelCluster::Create(mScene, DecodeName(joint).Buffer())) != nullptr) {
                made->SetLinkMode(KZelCluster::eNormalize);
                made->SetLink(node);
                skinDeformer->AddCluster(made);
            }
            cluster = made;
        }
        // A joint without a node is pushed as null to keep its place. Dropping it would shift
        // every later joint index and matrix by one.
        joints.push_back(cluster);
    }

    // Weights: each influence is a group of indices, one per input of the element, at the
    // input's offset.
    xmlNode* vertexWeights = FindChildElement(skin, "vertex_weights");
    const std::vector<double> weights = FirstOfItems<double>(FindInputSource(vertexWeights, "WEIGHT", mSourceIndex), mManager);
    // These values hold for an element without inputs: the joint index first, the weight index
    // second, in groups of two.
    int jointOffset = 0, weightOffset = 1, groupSize = 2;
    bool offsetsRead = false;
    for (xmlNode* input = FindChildElement(vertexWeights, "input"); input;
         input = FindChildElement(vertexWeights, "input", input)) {
        int offset = 0;
        GetAttribute(input, "offset", &offset);
        if (offset < 0 || offset > kMaxInputOffset) {
            AddNotificationError(KString("The input offset ") + KString(offset) + " of the skin of the controller element with ID " +
                                 Quoted(controllerId) + " is outside 0 to " + KString(kMaxInputOffset) + ".");
            // A group size of 0 keeps the loop below from running, so no weights are read. The
            // skin is still attached and its matrices are still handled.
            groupSize = 0;
            break;
        }
        // The first input replaces the default size and later ones can only raise it. Offsets 0, 1
        // and 2 give groups of three, of which the unused index is read and ignored. A lone JOINT
        // at offset 0 gives 1, which the step after the loop raises to 2 for the default weight
        // place.
        groupSize = offsetsRead ? std::max(groupSize, offset + 1) : offset + 1;
        offsetsRead = true;
        if (IsAttributeEqual(input, "semantic", "JOINT"))
            jointOffset = offset;
        else if (IsAttributeEqual(input, "semantic", "WEIGHT"))
            weightOffset = offset;
    }
    // A semantic no input names keeps its default place, which the group must reach too.
    if (groupSize > 0)
        groupSize = std::max({groupSize, jointOffset + 1, weightOffset + 1});
    int count = 0;
    GetAttribute(vertexWeights, "count", &count);
    const int points = geometry->GetControlPointsCount();
    // The two lists advance together. With vcount "2 1" and v "0 0 1 1 0 2", point 0 gets joint 0
    // with weight 0 and joint 1 with weight 1, and point 1 gets joint 0 with weight 2. Reading
    // stops at the count attribute or at the end of either list, whichever comes first.
    ElementContentAccessor vcount(FindChildElement(vertexWeights, "vcount"));
    ElementContentAccessor v(FindChildElement(vertexWeights, "v"));
    std::vector<int> group(static_cast<size_t>(std::max(groupSize, 0)));
    int outside = 0;
    bool ended = groupSize <= 0;
    for (int point = 0; point < count && !ended; ++point) {
        int influences = 0;
        if (!vcount.GetNext(&influences))
            break;
        for (int n = 0; n < influences && !ended; ++n) {
            // Once the list has ended, the short circuit keeps it from being read again, and a
            // group that was cut short is dropped whole.
            for (int& index : group)
                ended = ended || !v.GetNext(&index);
            if (ended)
                break;
            // The group has been taken from v in full by now, so passing over an influence below
            // does not put the following ones out of step.
            const int joint = group[static_cast<size_t>(jointOffset)];
            const int weight = group[static_cast<size_t>(weightOffset)];
            // Joint -1 is the bind shape, which no cluster stands for.
            if (joint < 0 || joint >= static_cast<int>(joints.size()) || !joints[static_cast<size_t>(joint)] ||
                weight < 0 || weight >= static_cast<int>(weights.size()))
                continue;
            if (point >= points) {
                ++outside;
                continue;
            }
            joints[static_cast<size_t>(joint)]->AddControlPointIndex(point, weights[static_cast<size_t>(weight)]);
        }
    }
    if (outside > 0)
        AddNotificationWarning(KString("The skin of the controller element with ID ") + Quoted(controllerId) + " weights " +
                               KString(outside) + " points its geometry does not have: they are not read.");
    geometry->AddDeformer(skinDeformer);

    // Bind matrices and poses.
    xmlNode* bindShape = FindChildElement(skin, "bind_shape_matrix");
    // Without clusters, a bind shape matrix or inverse bind matrices, the skin keeps just its
    // weights: no bind matrix is set and no pose is made, and the call still succeeds.
    xmlNode* matrixSource = FindInputSource(FindChildElement(skin, "joints"), "INV_BIND_MATRIX", mSourceIndex);
    if (clustersByNode.empty() || !bindShape || !matrixSource)
        return true;
    KZelXMatrix bindShapeMatrix;
    GetContent(bindShape, &bindShapeMatrix);
    SourceElementContentAccessor<double> matrixValues(matrixSource);
    std::vector<double> values(static_cast<size_t>(matrixValues.mCount) * 16);
    if (matrixValues.mStride >= 16 && !values.empty())
        matrixValues.GetArray(values.data(), static_cast<int>(values.size()), 0, 16, matrixValues.mStride, 0, 16, 16,
                              0.0, mManager);
    // Items of fewer than 16 values cannot hold a matrix. The count is then 0, no joint is linked,
    // and the poses below hold only the geometry's node.
    const size_t matrices = matrixValues.mStride >= 16 ? values.size() / 16 : 0;
    // A matrix's link is the inverse of the joint's inverse bind matrix.
    std::vector<KZelXMatrix> links(joints.size());
    std::vector<bool> linked(joints.size(), false);
    // Two joint positions can share a cluster. The set lets the first matrix stand and skips the
    // others, which also keeps a shared joint from entering a pose twice.
    std::set<KZelCluster*> set;
    int singular = 0;
    for (size_t j = 0; j < joints.size() && j < matrices; ++j) {
        if (!joints[j] || !set.insert(joints[j]).second)
            continue;
        KZelXMatrix inverseBind;
        // Collada writes a matrix row by row with the translation in the last column, while here
        // it belongs in the last row, so the cells are transposed. The x translation is the fourth
        // value, index 3, and lands in row 3, column 0.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                inverseBind.Double44()[row][column] = values[j * 16 + static_cast<size_t>(column) * 4 + row];
        links[j] = inverseBind.Inverse();
        if (!IsFinite(inverseBind) || !IsFinite(links[j])) {
            ++singular;
            continue;
        }
        // Set only for a matrix that passed the check. The pose entries and their count below go
        // by this flag and not by the size of links.
        linked[j] = true;
        joints[j]->SetTransformMatrix(bindShapeMatrix);
        joints[j]->SetTransformLinkMatrix(links[j]);
    }
    if (singular > 0)
        AddNotificationWarning(KString("The skin of the controller element with ID ") + Quoted(controllerId) + " has " +
                               KString(singular) + " inverse bind matrices that cannot be inverted: their joints keep no bind matrix.");
    // One pose holds the geometry's node and each linked joint. A geometry on 3 nodes with 40
    // linked joints needs 3 times 41, or 123 entries.
    const int64_t entries = 1 + std::count(linked.begin(), linked.end(), true);
    KZelAnimEvaluator* evaluator = mScene->GetEvaluator();
    for (int n = 0; n < geometry->GetNodeCount(); ++n) {
        // The total is a member and runs on from skin to skin, since instances multiplied by
        // joints could grow far faster than the document. A pose that would pass the limit is not
        // begun, and the error is given once.
        if (mPoseEntriesMade + entries > mMaxBindPoseEntries) {
            if (!mPoseLimitReported)
                AddNotificationError(KString("The bind poses of the document hold more than ") +
                                     KString(std::to_string(mMaxBindPoseEntries).c_str()) +
                                     " nodes: the other bind poses are not made.");
            mPoseLimitReported = true;
            break;
        }
        mPoseEntriesMade += entries;
        KZelNode* node = geometry->GetNode(n);
        KZelPose* pose = node ? KZelPose::Create(mScene, node->GetName()) : nullptr;
        if (!pose)
            continue;
        pose->SetIsBindPose(true);
        const KZelXMatrix global =
            evaluator ? evaluator->GetNodeGlobalTransform(node, kTimeInfinite, KZelNode::eSourcePivot, false, false)
                      : KZelXMatrix();
        // The geometry's node is posed with the bind shape applied before its global transform,
        // while the joints below are posed with their link matrices.
        pose->Add(node, KZelMatrix(bindShapeMatrix * global), false, true);
        for (size_t j = 0; j < joints.size(); ++j)
            if (linked[j])
                pose->Add(joints[j]->GetLink(), KZelMatrix(links[j]), false, true);
    }
    return true;
}

} // namespace zelsdk_2012_0
