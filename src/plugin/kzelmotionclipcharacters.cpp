/*
 * Connects the SDK character of a clip's scene with the host's character types and matches the
 * poses of two clips. GetCharacterBase builds the host character on first use and fills the tables
 * of model links, control-set links and effectors. EvaluateLinks needs that character base and
 * copies the global transforms of the linked nodes into a host state, while GetCharacterLinks goes
 * the other way, from a node to its place in the tables. ComputeMatchOffset works apart from the
 * tables and finds the offset that lays a node of this clip on a node of another.
 */
#include "plugin/kzelmotionclip.h"

#include "plugin/host/kcharacter.h"
#include "plugin/host/kcharacterbase.h"
#include "plugin/zelamcharacters.h"
#include "plugin/zelamtimes.h"

#include "animation/kzelanimevaluator.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>

namespace sdk = zelsdk_2012_0;

namespace {

// Host matrix helpers (row vectors: p' = p M, row 3 the translation).
typedef double RMatrix[3][4];

// Computes b times a, so with row vectors b acts first and a second. The product is built in a
// local, which lets r be the same matrix as a or b. The fourth column of r is not written.
void RMatrixMult(RMatrix& r, const RMatrix& a, const RMatrix& b)
{
    RMatrix out = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = out[i][j];
}

// The inverse of an affine matrix with orthogonal axes. An axis of zero length has no inverse:
// it gives a zero column instead of infinities, so that offsets stay finite.
void AMatrixInverse(KgeAMatrix& r, const KgeAMatrix& m)
{
    KgeAMatrix out;
    for (int i = 0; i < 3; ++i) {
        const double length2 = m.mData[i][0] * m.mData[i][0] + m.mData[i][1] * m.mData[i][1] +
                               m.mData[i][2] * m.mData[i][2];
        // Row i divided by its squared length becomes column i of the inverse. The axis (2, 0, 0)
        // has squared length 4 and gives 0.5, and 2 times 0.5 is 1 again.
        for (int k = 0; k < 3; ++k)
            out.mData[k][i] = length2 > 0.0 && std::isfinite(length2) ? m.mData[i][k] / length2 : 0.0;
    }
    // The translation is carried through the inverted axes and negated. With the axis (2, 0, 0)
    // and an x translation of 6 it becomes -3: x = 1 maps to 8, and 8 times 0.5 minus 3 is 1.
    for (int j = 0; j < 3; ++j)
        out.mData[3][j] = -(m.mData[3][0] * out.mData[0][j] + m.mData[3][1] * out.mData[1][j] +
                            m.mData[3][2] * out.mData[2][j]);
    // Assigned last, so r and m may be the same matrix.
    r = out;
}

// Dividing by the norm inside s means that q need not have unit length, which QuaternionFromTo
// relies on. A zero quaternion gives s = 0 and so the identity.
void QuaternionToRMatrix(RMatrix& r, const double q[4])
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double norm = x * x + y * y + z * z + w * w;
    const double s = norm > 0.0 ? 2.0 / norm : 0.0;
    const double rows[3][3] = {{1 - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y)},
                               {s * (x * y - w * z), 1 - s * (x * x + z * z), s * (y * z + w * x)},
                               {s * (x * z + w * y), s * (y * z - w * x), 1 - s * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = rows[i][j];
}

// The shortest-arc rotation carrying direction a onto direction b, as (x, y, z, w).
void QuaternionFromTo(double q[4], const double a[3], const double b[3])
{
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // The identity is written first, so a direction of zero or non-finite length returns as no
    // rotation. The negated comparisons also catch NaN.
    q[0] = q[1] = q[2] = 0.0;
    q[3] = 1.0;
    if (!(la > 0.0) || !(lb > 0.0) || !std::isfinite(la) || !std::isfinite(lb))
        return;
    const double u[3] = {a[0] / la, a[1] / la, a[2] / la};
    const double v[3] = {b[0] / lb, b[1] / lb, b[2] / lb};
    const double d = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    // For opposite directions both the cross product and 1 + d vanish, which would leave a zero
    // quaternion and no rotation at all, so this case needs an axis of its own.
    if (d < -1.0 + 1e-12) {
        // Opposite: half a turn about any axis perpendicular to u.
        double axis[3] = {0.0, -u[2], u[1]};
        // The first axis choice shrinks to zero as u nears the x axis, so beyond 0.9 another
        // perpendicular is taken. Either way the length divided by below stays well above zero.
        if (std::fabs(u[0]) > 0.9)
            axis[0] = -u[1], axis[1] = u[0], axis[2] = 0.0;
        const double l = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        q[0] = axis[0] / l, q[1] = axis[1] / l, q[2] = axis[2] / l, q[3] = 0.0;
        return;
    }
    // Row vectors: the rotation applied as p M, so the quaternion of M's transpose convention.
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // The cross product has length sin and 1 + d is 1 + cos, whose ratio is the tangent of half
    // the angle. From (1, 0, 0) to (0, 1, 0) this gives (0, 0, 1, 1), left unnormalised;
    // QuaternionToRMatrix then uses s = 1 and its first row becomes (0, 1, 0).
    q[0] = c[0], q[1] = c[1], q[2] = c[2], q[3] = 1.0 + d;
}

KgeAMatrix ToHost(const sdk::KZelXMatrix& m)
{
    KgeAMatrix out;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.mData[row][column] = m.Get(row, column);
    return out;
}

// Count to capacity with null entries, fill by index, then drop the trailing nulls.
void Trim(std::vector<sdk::KZelNode*>& table)
{
    // Nulls between entries stay, because a slot's position is its index: A, null, B, null becomes
    // A, null, B. Readers must therefore test both the size and the entry.
    while (!table.empty() && !table.back())
        table.pop_back();
}

} // namespace

// Needs mCharacterBase and mSdkCharacter to be set. Each skeleton node is translated to an SDK
// character node id to find the linked scene node, which is then stored under the skeleton node's
// own index, not under the SDK id. If two nodes share an index, the later linked one stays.
void KZelMotionClip::BuildLinkTables(bool controlSet)
{
    KCharacterBase* base = mCharacterBase;
    sdk::KZelCharacter* character = mSdkCharacter;
    std::vector<sdk::KZelNode*>& table = controlSet ? mControlSetLinks : mModelLinks;
    table.assign(kLinkCount, nullptr);
    for (KSkeletonNode* node : base->GetSkeletonNodes()) {
        int row = 0, element = 0, sub = 0;
        if (!ZelAM_KSkeletonNodeGetGroupElementNode(node, row, element, sub))
            continue;
        const int id = ZelAM_KGetZelIndexFromCharacterIndex(row, element, sub);
        if (id < 0)
            continue;
        sdk::KZelNode* linked = nullptr;
        if (controlSet) {
            sdk::KZelControlSetLink link;
            if (character->GetControlSet().GetControlSetLink(static_cast<sdk::ECharacterNodeId>(id), &link))
                linked = link.mNode;
        } else {
            sdk::KZelCharacterLink link;
            if (character->GetCharacterLink(static_cast<sdk::ECharacterNodeId>(id), &link))
                linked = link.mNode;
        }
        // The signed low 10 bits of the index word.
        int index = static_cast<int>(node->GetIdWord() & 0x3FF);
        // Bit 9 is the sign: 0x3FF becomes 1023 - 1024 = -1 and is skipped below, while 0x005
        // stays 5.
        if (index & 0x200)
            index -= 0x400;
        if (linked && index >= 0 && index < kLinkCount)
            table[static_cast<size_t>(index)] = linked;
    }
    Trim(table);
}

// Builds the base once and returns the same one while it is set. It is null if the scene has no
// character; with several, the first is used. The clip owns the new base and its filter set.
KCharacterBase* KZelMotionClip::GetCharacterBase()
{
    if (mCharacterBase)
        return mCharacterBase;
    sdk::KZelScene* scene = GetScene();
    if (!scene || scene->GetSrcObjectCount(sdk::KZelCharacter::ClassId) == 0)
        return nullptr;
    auto* base = new KCharacterBase;
    base->mFilterSet = new KFilterSetBase;
    SetCharacterBase(base, true);
    mSdkCharacter = static_cast<sdk::KZelCharacter*>(scene->GetSrcObject(sdk::KZelCharacter::ClassId, 0));
    base->mCharacterize = mSdkCharacter->Characterize.Get();
    // The links are imported into the host character before the hierarchy, state index table and
    // limits are set up on the same base. BuildLinkTables comes after that and reads its skeleton
    // nodes.
    ZelAM_KCharacterImportLinks(base->GetCharacter(), mSdkCharacter, 0);
    KCharacterSkeleton::SetHierarchy(base);
    base->InitStateIndexTable();
    KCharacterSkeleton::InitLimits(base);
    base->Initialize();
    for (int& hint : mHints)
        hint = -1;
    BuildLinkTables(false);

    sdk::KZelObject* plugObject = mSdkCharacter->GetRootProperty().GetSrcObject(sdk::KZelControlSetPlug::ClassId, 0);
    auto* plug = plugObject && plugObject->Is(sdk::KZelControlSetPlug::ClassId)
                     ? static_cast<sdk::KZelControlSetPlug*>(plugObject)
                     : nullptr;
    const int type = plug ? static_cast<int>(plug->ControlSetType.Get()) : 0;
    // Without a control-set plug, or with type 0, the base is complete here and the control-set
    // and effector tables are not filled.
    if (type == 0)
        return base;
    base->mControlSet.Init(base);
    // Type 1 stays 1 and other non-zero types become 2. The link table is built for type 1 alone,
    // the effector tables for both.
    base->mControlSetType = type == 1 ? 1 : 2;
    if (type == 1)
        BuildLinkTables(true);
    const sdk::KZelControlSet& controlSet = mSdkCharacter->GetControlSet();
    for (int id = 0; id < kEffectorCount; ++id) {
        // Slot 0 holds the effector's main node and slots 1 to 14 its auxiliary nodes, numbered by
        // effector set id. GetCharacterLinks returns these slot numbers as auxIndex, so the layout
        // must stay the same in both places.
        std::vector<sdk::KZelNode*>& table = mEffectors[id];
        table.assign(kEffectorSlots, nullptr);
        sdk::KZelEffector effector;
        if (controlSet.GetEffector(static_cast<sdk::EEffectorNodeId>(id), &effector) && effector.mNode)
            table[0] = effector.mNode;
        for (int j = 1; j < kEffectorSlots; ++j) {
            sdk::KZelNode* aux = nullptr;
            if (controlSet.GetEffectorAux(static_cast<sdk::EEffectorNodeId>(id), &aux,
                                          static_cast<sdk::EEffectorSetId>(j)) &&
                aux)
                table[static_cast<size_t>(j)] = aux;
        }
        Trim(table);
    }
    return base;
}

// Finds the character's own node by comparing pointers as their common base type. Gives -1 while
// no SDK character is set.
int KZelMotionClip::GetReferenceNodeIndex() const
{
    if (!mSdkCharacter)
        return -1;
    for (int i = 0; i < GetNodeCount(); ++i)
        if (static_cast<sdk::KZelObject*>(GetNode(i)) == static_cast<sdk::KZelObject*>(mSdkCharacter))
            return i;
    return -1;
}

// Returns the first of the node's character links that is also found in this clip's tables, or -1.
// The result is a table slot for kinds 1 and 2 but an effector id for kind 4. The outputs are
// optional and written only on success, and auxIndex only for effectors, so callers should set
// them beforehand.
int KZelMotionClip::GetCharacterLinks(int index, int* tableKind, int* auxIndex) const
{
    sdk::KZelNode* node = GetNode(index);
    if (!node)
        return -1;
    auto find = [](const std::vector<sdk::KZelNode*>& table, sdk::KZelNode* target) {
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i] && table[i] == target)
                return static_cast<int>(i);
        return -1;
    };
    for (int k = 0; k < node->GetCharacterLinkCount(); ++k) {
        sdk::KZelCharacter* character = nullptr;
        int linkType = -1, nodeId = -1, subId = -1;
        if (!node->GetCharacterLink(k, &character, &linkType, &nodeId, &subId) || !character)
            continue;
        switch (linkType) {
        case 0: {
            sdk::KZelCharacterLink link;
            const int found = character->GetCharacterLink(static_cast<sdk::ECharacterNodeId>(nodeId), &link)
                                  ? find(mModelLinks, link.mNode)
                                  : -1;
            if (found >= 0) {
                if (tableKind)
                    *tableKind = 1;
                return found;
            }
            break;
        }
        case 1: {
            sdk::KZelControlSetLink link;
            const int found =
                character->GetControlSet().GetControlSetLink(static_cast<sdk::ECharacterNodeId>(nodeId), &link)
                    ? find(mControlSetLinks, link.mNode)
                    : -1;
            if (found >= 0) {
                if (tableKind)
                    *tableKind = 2;
                return found;
            }
            break;
        }
        case 2: {
            sdk::KZelEffector effector;
            // Trim can leave an effector's table empty, so this is tested before slot 0 is read.
            if (nodeId >= 0 && nodeId < kEffectorCount && !mEffectors[nodeId].empty() &&
                character->GetControlSet().GetEffector(static_cast<sdk::EEffectorNodeId>(nodeId), &effector) &&
                mEffectors[nodeId][0] == effector.mNode) {
                if (tableKind)
                    *tableKind = 4;
                if (auxIndex)
                    *auxIndex = 0;
                return nodeId;
            }
            break;
        }
        case 3: {
            sdk::KZelNode* aux = nullptr;
            // The table is trimmed to its last used slot, so subId is checked against its actual
            // size rather than kEffectorSlots.
            if (nodeId >= 0 && nodeId < kEffectorCount && subId >= 0 &&
                subId < static_cast<int>(mEffectors[nodeId].size()) &&
                character->GetControlSet().GetEffectorAux(static_cast<sdk::EEffectorNodeId>(nodeId), &aux,
                                                          static_cast<sdk::EEffectorSetId>(subId)) &&
                mEffectors[nodeId][static_cast<size_t>(subId)] == aux) {
                if (tableKind)
                    *tableKind = 4;
                if (auxIndex)
                    *auxIndex = subId;
                return nodeId;
            }
            break;
        }
        default:
            break;
        }
    }
    return -1;
}

// Works only on a read-only clip whose character base exists and is characterized; otherwise it
// returns false before touching the state. Null links are skipped and leave their records as they
// were.
bool KZelMotionClip::EvaluateLinks(const std::vector<sdk::KZelNode*>& links, KCharacterState* state, KTime time,
                                   const char* takeName)
{
    if (IsReadOnly() == false || !mCharacterBase || !mCharacterBase->mCharacterize || !state)
        return false;
    sdk::KZelScene* scene = GetScene();
    sdk::KZelAnimEvaluator* evaluator = scene ? scene->GetEvaluator() : nullptr;
    if (!evaluator)
        return false;
    state->mCharacter = mCharacterBase;
    const sdk::KTime at = ZelAM_ToZelTime(time);
    // One evaluation at a time across all clips: the SDK evaluators share the manager's state.
    std::lock_guard<std::mutex> lock(sEvaluationLock);
    // Done under the lock, since the chosen stack must stay in place until the loop below has
    // finished. The hints carry over between calls for speed and are reset when the stack changes.
    if (SelectAnimStack(takeName))
        for (int& hint : mHints)
            hint = -1;
    for (size_t i = 0; i < links.size() && i < static_cast<size_t>(kLinkCount); ++i) {
        if (!links[i])
            continue;
        const sdk::KZelXMatrix& global = evaluator->GetNodeGlobalTransformFast(links[i], mHints[i], at);
        KCharacterStateRecord* record = &state->mSpare;
        // The index map is the host's: an entry past the records goes to the spare record.
        const int target = state->mIndexMap.empty()
                               ? static_cast<int>(i)
                               : (i < state->mIndexMap.size() ? state->mIndexMap[i] : -1);
        // With an index map of 2, 0, link 0 goes to record 2, link 1 to record 0 and link 2, past
        // the map, to the spare. The spare is overwritten by each link sent there.
        if (target >= 0 && target < static_cast<int>(state->mRecords.size()))
            record = &state->mRecords[static_cast<size_t>(target)];
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                record->mGlobal[row][column] = global.Get(row, column);
    }
    return true;
}

bool KZelMotionClip::EvaluateCharacterLinks(KCharacterState* state, KTime time, const char* takeName)
{
    return EvaluateLinks(mModelLinks, state, time, takeName);
}

bool KZelMotionClip::EvaluateControlSetLinks(KCharacterState* state, KTime time, const char* takeName)
{
    // The table is empty unless the control set has linked nodes of its own, and the caller then
    // learns that no pose was written.
    if (mControlSetLinks.empty())
        return false;
    return EvaluateLinks(mControlSetLinks, state, time, takeName);
}

// The offset is both input and output: it comes in as the other clip's offset and leaves as this
// clip's. With no incoming offset, the other node at x = 10 and this one at x = 4, it becomes x =
// 6.
void KZelMotionClip::ComputeMatchOffset(int index, KTime time, IObject* other, int otherIndex, KTime otherTime,
                                        bool headingOnly, KgeAMatrix* offset)
{
    if (!offset)
        return;
    KgeAMatrix a;
    KgeAMatrix b;
    auto* otherPlug = dynamic_cast<KPlug*>(other);
    auto* otherClip = otherPlug && otherPlug->Is(KZelMotionClip::ClassId) ? static_cast<KZelMotionClip*>(otherPlug)
                                                                          : nullptr;
    // If other is null or not a motion clip, or has no such node, a keeps its default value.
    if (sdk::KZelNode* node = otherClip ? otherClip->GetNode(otherIndex) : nullptr)
        a = ToHost(node->EvaluateGlobalTransform(ZelAM_ToZelTime(otherTime)));
    if (sdk::KZelNode* node = GetNode(index))
        b = ToHost(node->EvaluateGlobalTransform(ZelAM_ToZelTime(time)));
    KgeAMatrixMult(a, *offset, a);
    if (!headingOnly) {
        KgeAMatrix inverse;
        AMatrixInverse(inverse, b);
        // The inverse of b acts first and a second, so applying the result after b gives exactly
        // a.
        KgeAMatrixMult(*offset, a, inverse);
        return;
    }
    // The transpose of b's axes stands in for their inverse, which holds for axes of unit length.
    // r is then the full rotation from this node to the other.
    RMatrix r1 = {}, r2t = {}, r = {}, q = {}, result = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r1[i][j] = a.mData[i][j];
            r2t[i][j] = b.mData[j][i];
        }
    RMatrixMult(r, r1, r2t);
    const double up[3] = {0.0, 1.0, 0.0};
    double quaternion[4];
    // Row 1 of r is where the rotation sends the up axis. Turning it back upright by the shortest
    // arc, after r, removes the tilt and leaves a turn about Y.
    QuaternionFromTo(quaternion, r[1], up);
    QuaternionToRMatrix(q, quaternion);
    RMatrixMult(result, q, r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            offset->mData[i][j] = result[i][j];
    double bt[3];
    // This node's position is turned by the new heading first, so that the remaining difference is
    // pure translation. With no turn, b at (4, 2, 0) and a at (10, 5, 3), the offset is (6, 0, 3):
    // the nodes meet in x and z, and this clip keeps its own height.
    for (int j = 0; j < 3; ++j)
        bt[j] = b.mData[3][0] * result[0][j] + b.mData[3][1] * result[1][j] + b.mData[3][2] * result[2][j];
    offset->mData[3][0] = a.mData[3][0] - bt[0];
    offset->mData[3][1] = 0.0;
    offset->mData[3][2] = a.mData[3][2] - bt[2];
}
