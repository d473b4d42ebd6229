// Characters between host and SDK: the host's (row, index, sub-index) addressing, link records
// with rotations as matrices, and the SDK's links with rotations as Euler angles.

#include "plugin/zelamcharacters.h"

#include "object/kzelproperty.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/zelam.h"
#include "plugin/zelamstatics.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <array>
#include <cmath>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Row numbers index both the tables and the size array behind RowCount, so the public functions
// that take a row check it against this bound before they look anything up.
constexpr int kRowCount = 16;

// One element of a row: the SDK node id and the index pair that stands for it. The row itself is
// not stored; it is given by the vector that holds the record.
struct IndexRecord
{
    int mNodeId;
    int mIndex;
    int mSubIndex;
};

typedef std::array<std::vector<IndexRecord>, kRowCount> IndexTables;

// Builds the sixteen tables that translate between host addresses and SDK node ids. The order of
// records matters: lookups scan only the first RowCount(row) of them, so a record moved towards
// the end may drop out of reach.
IndexTables BuildIndexTables()
{
    IndexTables rows;
    // Numbers the ids of a simple row by their place in the list, with sub-index 0. In row 1 the
    // third id, 11, becomes index 2. The ids need not be consecutive, which is why they are
    // listed.
    auto plain = [&](int row, std::initializer_list<int> ids) {
        int i = 0;
        for (int id : ids)
            rows[row].push_back({id, i++, 0});
    };
    plain(0, {0, 1, 2, 3, 5, 6, 7, 9, 12, 13, 14, 16, 17, 18, 20});
    plain(1, {4, 8, 11, 15, 19, 90, 91});
    plain(2, {92, 93, 94, 95, 96, 97, 98, 99, 100});
    plain(3, {10, 29, 30, 31, 32, 33, 34, 35, 36});
    plain(4, {21, 22, 23, 24, 25, 26, 27, 28});
    plain(5, {70});
    plain(6, {71, 72, 73, 74, 75});
    plain(7, {101, 103, 105, 107, 109, 111});
    plain(8, {116, 118, 120, 122, 124, 126});
    plain(9, {131, 136, 141, 146, 151, 156});
    plain(10, {161, 166, 171, 176, 181, 186});
    // Fingers: three joints and a tip per finger; the sixth element holds four ids in a row.
    auto fingers = [&](int row, int first, int tips, int lastFirst) {
        for (int i = 0; i < 5; ++i) {
            // Three joints per finger are numbered in one run from first. In row 11, finger 1 and
            // joint 2 give 37 + 3 + 2 = 42.
            for (int j = 0; j < 3; ++j)
                rows[row].push_back({first + 3 * i + j, i, j});
            // The tip follows its own three joints as sub-index 3, though its id comes from
            // another range. Tip ids go up in steps of two because the ids between them belong to
            // rows 7 and 8: in row 11 finger 1 ends in 104, while 103 and 105 are in row 7.
            rows[row].push_back({tips + 2 * i, i, 3});
        }
        for (int j = 0; j < 4; ++j)
            rows[row].push_back({lastFirst + j, 5, j});
    };
    fingers(11, 37, 102, 112);
    fingers(12, 52, 117, 127);
    // Each set takes five ids, of which these rows hold the last four. For i = 2, row 13 gets 142
    // to 145, and the 141 before them is the third entry of row 9. Rows 14 and 10 share their
    // range in the same way.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) {
            rows[13].push_back({132 + 5 * i + j, i, j});
            rows[14].push_back({162 + 5 * i + j, i, j});
        }
    for (int i = 0; i < 12; ++i)
        rows[15].push_back({76 + i, i, 0});
    return rows;
}

const IndexTables& Tables()
{
    // Built on the first call and kept for the life of the program, so references to the tables
    // stay valid. Initialization of a local static is also thread-safe.
    static const IndexTables tables = BuildIndexTables();
    return tables;
}

// The table length the load-time statics set for the row.
int RowCount(int row)
{
    // Taking the smaller of the two lengths keeps a scan inside the vector even if the configured
    // size is larger than the table. The row is not checked here, so callers must have done that.
    const int count = ZelAM_GetCharacterGroupSizes()[row];
    return std::min(count, static_cast<int>(Tables()[row].size()));
}

// Row of a skeleton node kind (the thousands of its code); -1 for none.
int RowOfKind(int kind)
{
    // Indexed by kind, with the row as the value; kinds 0 and 1 have none. The order is not
    // monotonic: kind 4 is row 3 and kind 5 is row 2. Kinds 8 to 11 give rows 11 to 14, the ones
    // with four sub-indices.
    static constexpr int kRows[] = {-1, -1, 0, 1, 3, 2, 4, 5, 11, 12, 13, 14, 7, 8, 9, 10, 6};
    return kind >= 0 && kind < static_cast<int>(std::size(kRows)) ? kRows[kind] : -1;
}

// Degrees per radian, 180 divided by pi; ZelAM_EulerToRotationMatrix uses the reciprocal.
constexpr double kDegrees = 57.29577951308232;

sdk::KZelVector4 Vector3(const double v[3]) { return sdk::KZelVector4(v[0], v[1], v[2], 1.0); }

// One element of the walk: the host record at a position of a row and the SDK node id.
template <typename Visit>
void WalkElements(KCharacter* character, Visit&& visit)
{
    // The reference link lies outside the row addressing, so it is visited first with a fixed node
    // id and no name record. Visitors must therefore accept a null name.
    visit(&character->GetReferenceLink(), nullptr, static_cast<int>(sdk::eCharacterReference));
    // Visits one element if the host has it. A missing row or one shorter than the position is
    // passed over silently, so characters with fewer links need no special handling.
    auto element = [&](int row, int index, int subIndex, int position) {
        std::vector<KCharacterLink2Zel>* links = character->GetLinkRow(row);
        if (!links || position >= static_cast<int>(links->size()))
            return;
        // The node id may be -1 when the row's table has no such record, and it is handed on
        // unchanged. Visitors have to test it before they use it.
        visit(&(*links)[position], character->GetNameRecord(row, position),
              ZelAM_KGetZelIndexFromCharacterIndex(row, index, subIndex));
    };
    // Pairs of row and element count for the rows without sub-indices. The rows are visited in the
    // order written, not in numerical order.
    static constexpr int kGroups[][2] = {{0, 15}, {1, 7}, {4, 8}, {3, 9}, {2, 9}};
    for (const auto& group : kGroups)
        for (int i = 0; i < group[1]; ++i)
            element(group[0], i, 0, i);
    // Rows 11 to 14 store their links flat, four to a set, so set 2 with sub-index 1 is at
    // position 9. This must agree with the record order in BuildIndexTables. Rows 7 to 10 have one
    // link per set, at the set's own number.
    for (int set = 0; set < 6; ++set) {
        for (int row : {11, 12, 13, 14})
            for (int j = 0; j < 4; ++j)
                element(row, set, j, set * 4 + j);
        for (int row : {7, 8, 9, 10})
            element(row, set, 0, set);
    }
    element(5, 0, 0, 0);
}

} // namespace

// A non-zero direction reads the host link and writes the SDK link, zero does the reverse.
// Rotations, order, axis length and limits are carried over even when the rotation space flag is
// off, unlike in ZelAM_KCharacterExportLink, which skips them.
void ZelAM_ConvertLinkRotationSpace(KCharacterLink2Zel& hostLink, sdk::KZelCharacterLink& sdkLink, int direction)
{
    KAMRotationSpace& space = hostLink.mRotationSpace;
    if (direction) {
        sdkLink.mHasRotSpace = (hostLink.mFlags & kLinkRotationSpace) != 0;
        // This compares addresses, not matrix contents. For the shared identity the SDK field is
        // left as it was, so the result depends on the caller passing a freshly made link.
        if (space.GetPreRM() != &KAMRotationSpace::gIdentity)
            sdkLink.mPreRotation = ZelAM_MatrixToEulerDegrees(*space.GetPreRM());
        if (space.GetPostRM() != &KAMRotationSpace::gIdentity)
            sdkLink.mPostRotation = ZelAM_MatrixToEulerDegrees(*space.GetPostRM());
        sdkLink.mRotOrder = space.mRotationOrder;
        sdkLink.mAxisLen = static_cast<double>(space.mAxisLength);
        const uint32_t f = hostLink.mFlags;
        sdkLink.mRLimits.SetLimitMinActive(f & kLinkMinX, f & kLinkMinY, f & kLinkMinZ);
        sdkLink.mRLimits.SetLimitMaxActive(f & kLinkMaxX, f & kLinkMaxY, f & kLinkMaxZ);
        double v[3];
        hostLink.mLimit.GetMin(v);
        sdkLink.mRLimits.SetLimitMin(Vector3(v));
        hostLink.mLimit.GetMax(v);
        sdkLink.mRLimits.SetLimitMax(Vector3(v));
        return;
    }
    // Sets or clears a single bit and leaves the others in mFlags alone, since the same word holds
    // the rotation space flag and the six limit flags.
    auto flag = [&](uint32_t bit, bool on) { hostLink.mFlags = on ? hostLink.mFlags | bit : hostLink.mFlags & ~bit; };
    flag(kLinkRotationSpace, sdkLink.mHasRotSpace);
    const double pre[3] = {sdkLink.mPreRotation[0], sdkLink.mPreRotation[1], sdkLink.mPreRotation[2]};
    const double post[3] = {sdkLink.mPostRotation[0], sdkLink.mPostRotation[1], sdkLink.mPostRotation[2]};
    // The setters take angles in degrees as the SDK link holds them, whereas the getters used for
    // export return matrices. They are called for zero angles too, so an earlier host rotation
    // does not survive an import.
    space.SetPreRM(pre);
    space.SetPostRM(post);
    space.mRotationOrder = sdkLink.mRotOrder;
    // The host keeps the axis length as a float, so a double from the SDK is rounded here.
    space.mAxisLength = static_cast<float>(sdkLink.mAxisLen);
    bool x, y, z;
    sdkLink.mRLimits.GetLimitMinActive(x, y, z);
    flag(kLinkMinX, x), flag(kLinkMinY, y), flag(kLinkMinZ, z);
    sdkLink.mRLimits.GetLimitMaxActive(x, y, z);
    flag(kLinkMaxX, x), flag(kLinkMaxY, y), flag(kLinkMaxZ, z);
    const sdk::KZelVector4 minimum = sdkLink.mRLimits.GetLimitMin();
    const sdk::KZelVector4 maximum = sdkLink.mRLimits.GetLimitMax();
    hostLink.mLimit.SetMin(minimum[0], minimum[1], minimum[2]);
    hostLink.mLimit.SetMax(maximum[0], maximum[1], maximum[2]);
}

namespace {

// Copies a boolean SDK property into a host member. If the property is missing or cannot be read
// as a bool, the member keeps its value. The host property of the same name is destroyed in either
// case.
void ConvertCharacterFlag(KCharacter* host, sdk::KZelCharacter* sdkCharacter, const char* name, bool& flag)
{
    const sdk::KZelProperty property = sdkCharacter->FindProperty(name);
    bool value = false;
    if (property.IsValid() && property.Get(&value, sdk::eZelTypeBool))
        flag = value;
    if (KProperty* dynamic = host->FindPropertyByName(name))
        host->PropertyDestroy(dynamic);
}

} // namespace

// Scans the usable part of the row for the index pair. Row 11, index 1, sub-index 2 leads to node
// 42 as long as the row's configured size reaches that record; beyond it the answer is -1.
int ZelAM_KGetZelIndexFromCharacterIndex(int row, int index, int subIndex)
{
    if (row < 0 || row >= kRowCount)
        return -1;
    const std::vector<IndexRecord>& records = Tables()[row];
    for (int i = 0; i < RowCount(row); ++i)
        if (records[i].mIndex == index && records[i].mSubIndex == subIndex)
            return records[i].mNodeId;
    return -1;
}

// Splits the node code into a kind, the thousands, and a position, the rest. When this fails, row
// is -1 and the other two outputs are not written.
bool ZelAM_KSkeletonNodeGetGroupElementNode(const KSkeletonNode* node, int& row, int& index, int& subIndex)
{
    row = -1;
    if (!node)
        return false;
    const int code = node->GetCode();
    const int kind = code / 1000;
    const int position = code % 1000;
    row = RowOfKind(kind);
    if (row < 0)
        return false;
    // Kinds 8 to 11 pack the element and its sub-index into one position, four to an element. Code
    // 9013 has kind 9 and position 13, which gives row 12, index 3, sub-index 1. For other kinds
    // the position is the index itself, so 2005 is row 0, index 5.
    const bool packed = kind >= 8 && kind <= 11;
    index = packed ? position / 4 : position;
    subIndex = packed ? position % 4 : 0;
    return true;
}

const char* ZelAM_GetZelNodeName(int row, int index, int subIndex)
{
    const int id = ZelAM_KGetZelIndexFromCharacterIndex(row, index, subIndex);
    const char* name = nullptr;
    // The id is tested first, so the SDK is never asked about -1.
    if (id < 0 || !sdk::KZelCharacter::GetCharacterNodeNameFromNodeId(static_cast<sdk::ECharacterNodeId>(id), name))
        return nullptr;
    return name;
}

int ZelAM_GetZelNodeGroupVersion(int row, int index, int subIndex)
{
    const int id = ZelAM_KGetZelIndexFromCharacterIndex(row, index, subIndex);
    int version = -1;
    if (id < 0 ||
        !sdk::KZelCharacter::GetCharacterGroupVersionByElement(static_cast<sdk::ECharacterNodeId>(id), version))
        return -1;
    return version;
}

int ZelAM_CharacterGroupOfRow(int row)
{
    // Some rows share a group: 7 and 11 both map to 5, 8 and 12 to 6, 9 and 13 to 10, 10 and 14 to
    // 11. An invalid row yields 0, which is also the answer for row 0, so a caller that must tell
    // them apart checks the row itself.
    static constexpr int kGroups[kRowCount] = {0, 1, 9, 2, 3, 4, 7, 5, 6, 10, 11, 5, 6, 10, 11, 8};
    return row >= 0 && row < kRowCount ? kGroups[row] : 0;
}

// Goes from the name to a position in the SDK group, from there to a node id, and then back
// through the row's table to the index pair. Both outputs are written only on success.
bool ZelAM_FindCharacterIndexByName(int row, const char* name, int& index, int& subIndex)
{
    if (row < 0 || row >= kRowCount || !name)
        return false;
    auto group = static_cast<sdk::ECharacterGroupId>(ZelAM_CharacterGroupOfRow(row));
    int element = -1;
    if (!sdk::KZelCharacter::FindCharacterGroupIndexByName(name, true, group, element))
        return false;
    const int id = sdk::KZelCharacter::GetCharacterGroupElementByIndex(group, element);
    if (id < 0)
        return false;
    const std::vector<IndexRecord>& records = Tables()[row];
    // Because two rows can share a group, a name may be found there and still belong to the other
    // row. Asking row 7 for a name whose node is 37 fails here, as that id is in row 11.
    for (int i = 0; i < RowCount(row); ++i)
        if (records[i].mNodeId == id) {
            index = records[i].mIndex;
            subIndex = records[i].mSubIndex;
            return true;
        }
    return false;
}

// Undoes ZelAM_EulerToRotationMatrix, where element [0][2] is minus the sine of y. Near y = ±90
// only the sum or difference of x and z can be recovered, so z is set to 0 and x takes the whole
// turn. NaN fails both comparisons and passes through the last branch.
void ZelAM_MatrixToEulerXYZ(double angles[3], const KgeAMatrix& matrix)
{
    const double(&m)[4][4] = matrix.mData;
    // Here y is -90 and the matrix depends only on x + z. Angles (30, -90, 20) come back as (50,
    // -90, 0), which is the same rotation. The threshold snaps y to the pole within about 0.08
    // degrees of it.
    if (m[0][2] >= 0.999999) {
        angles[0] = std::atan2(-m[2][1], -m[2][0]) * kDegrees;
        angles[1] = -90.0;
        angles[2] = 0.0;
    } else if (m[0][2] <= -0.999999) {
        angles[0] = std::atan2(m[1][0], m[1][1]) * kDegrees;
        angles[1] = 90.0;
        angles[2] = 0.0;
    } else {
        angles[0] = std::atan2(m[1][2], m[2][2]) * kDegrees;
        // The branches above have taken values at or beyond the threshold, so rounding slightly
        // past 1 cannot push the argument outside the domain of asin.
        angles[1] = -std::asin(m[0][2]) * kDegrees;
        angles[2] = std::atan2(m[0][1], m[0][0]) * kDegrees;
    }
}

sdk::KZelVector4 ZelAM_MatrixToEulerDegrees(const KgeAMatrix& matrix)
{
    double angles[3];
    ZelAM_MatrixToEulerXYZ(angles, matrix);
    return sdk::KZelVector4(angles[0], angles[1], angles[2], 1.0);
}

// Each row holds the image of one axis, for vectors multiplied from the left, with the x turn
// applied first and z last. With z = 90 and the others 0, the first row becomes (0, 1, 0) and the
// second (-1, 0, 0).
void ZelAM_EulerToRotationMatrix(KgeAMatrix& matrix, double x, double y, double z)
{
    const double radians = 0.017453292519943295;
    const double sx = std::sin(x * radians), cx = std::cos(x * radians);
    const double sy = std::sin(y * radians), cy = std::cos(y * radians);
    const double sz = std::sin(z * radians), cz = std::cos(z * radians);
    double(&m)[4][4] = matrix.mData;
    m[0][0] = cz * cy, m[0][1] = sz * cy, m[0][2] = -sy;
    m[1][0] = sy * sx * cz - sz * cx, m[1][1] = sy * sx * sz + cz * cx, m[1][2] = cy * sx;
    m[2][0] = sy * cx * cz + sz * sx, m[2][1] = sy * cx * sz - cz * sx, m[2][2] = cy * cx;
}

void ZelAM_EulerToRotationMatrix(KgeAMatrix& matrix, const sdk::KZelVector4& angles)
{
    ZelAM_EulerToRotationMatrix(matrix, angles[0], angles[1], angles[2]);
}

void ZelAM_EulerToRotationMatrix(KgeAMatrix& matrix, const KgeRVector& angles)
{
    ZelAM_EulerToRotationMatrix(matrix, angles.mData[0], angles.mData[1], angles.mData[2]);
}

void ZelAM_EulerToRotationMatrix(KgeAMatrix& matrix, const KgeTVector& angles)
{
    ZelAM_EulerToRotationMatrix(matrix, angles.mData[0], angles.mData[1], angles.mData[2]);
}

void ZelAM_EulerToRotationMatrix(KgeAMatrix& matrix, const KgeSVector& angles)
{
    ZelAM_EulerToRotationMatrix(matrix, angles.mData[0], angles.mData[1], angles.mData[2]);
}

// Converts one link through a local SDK link object. On export the whole link is filled before it
// is handed to the character; no SDK node is assigned to it here, which ZelAM_KCharacterExportLink
// does.
void ZelAM_ConvertCharacterLink(KCharacterLink2Zel* hostLink, KString* hostName, sdk::KZelCharacter* sdkCharacter,
                                int nodeId, int direction)
{
    if (!hostLink || !sdkCharacter)
        return;
    const auto id = static_cast<sdk::ECharacterNodeId>(nodeId);
    if (direction) {
        sdk::KZelCharacterLink link;
        if (hostName)
            link.mName = hostName->Buffer();
        link.mOffsetT = Vector3(hostLink->mTOffset);
        link.mOffsetS = Vector3(hostLink->mSOffset);
        link.mOffsetR = ZelAM_MatrixToEulerDegrees(hostLink->mROffset);
        link.mParentROffset = ZelAM_MatrixToEulerDegrees(hostLink->mParentROffset);
        ZelAM_ConvertLinkRotationSpace(*hostLink, link, direction);
        sdkCharacter->SetCharacterLink(id, link, true);
        return;
    }
    sdk::KZelCharacterLink link;
    // This check comes before the first write to the host link, so a missing SDK link leaves the
    // host's name, offsets and mSet flag as they were.
    if (nodeId < 0 || !sdkCharacter->GetCharacterLink(id, &link))
        return;
    // Marks the host link as filled, which is done only once the SDK link has been read.
    hostLink->mSet = true;
    if (hostName)
        *hostName = link.mName.Buffer();
    for (int i = 0; i < 3; ++i) {
        hostLink->mTOffset[i] = link.mOffsetT[i];
        hostLink->mSOffset[i] = link.mOffsetS[i];
    }
    ZelAM_EulerToRotationMatrix(hostLink->mROffset, link.mOffsetR);
    ZelAM_EulerToRotationMatrix(hostLink->mParentROffset, link.mParentROffset);
    ZelAM_ConvertLinkRotationSpace(*hostLink, link, direction);
}

// Runs ZelAM_ConvertCharacterLink over the elements of the walk in either direction. Elements
// without a node id are skipped, so their links stay unchanged.
void ZelAM_ConvertCharacterLinks(KCharacter* hostCharacter, sdk::KZelCharacter* sdkCharacter, int direction)
{
    if (!hostCharacter || !sdkCharacter)
        return;
    // A character without name records walks without them.
    WalkElements(hostCharacter, [&](KCharacterLink2Zel* link, KString* name, int nodeId) {
        if (nodeId >= 0)
            ZelAM_ConvertCharacterLink(link, name, sdkCharacter, nodeId, direction);
    });
}

void ZelAM_KCharacterImportLinks(KCharacter* hostCharacter, sdk::KZelCharacter* sdkCharacter, int direction)
{
    if (!hostCharacter || !sdkCharacter)
        return;
    WalkElements(hostCharacter, [&](KCharacterLink2Zel* link, KString*, int nodeId) {
        // The null name makes the link conversion leave names alone: on import the host's name
        // records are not overwritten, and on export the link's name is not set.
        if (nodeId >= 0)
            ZelAM_ConvertCharacterLink(link, nullptr, sdkCharacter, nodeId, direction);
    });
}

void ZelAM_ConvertCharacter(KCharacter* hostCharacter, sdk::KZelCharacter* sdkCharacter, int direction)
{
    if (!hostCharacter || !sdkCharacter)
        return;
    // The three flags are read only on import, before the links. On export this function converts
    // the links and nothing else.
    if (!direction) {
        ConvertCharacterFlag(hostCharacter, sdkCharacter, "Characterize", hostCharacter->mCharacterize);
        ConvertCharacterFlag(hostCharacter, sdkCharacter, "LockXForm", hostCharacter->mLockXForm);
        ConvertCharacterFlag(hostCharacter, sdkCharacter, "LockPick", hostCharacter->mLockPick);
    }
    ZelAM_ConvertCharacterLinks(hostCharacter, sdkCharacter, direction);
}

// Writes a host link with an SDK node attached. The node may be null, and the offsets are then
// still exported.
void ZelAM_KCharacterExportLink(const KCharacterLink2Zel& hostLink, sdk::KZelNode* node,
                                sdk::KZelCharacter* sdkCharacter, int nodeId)
{
    if (!sdkCharacter || nodeId < 0)
        return;
    sdk::KZelCharacterLink link;
    link.mNode = node;
    link.mOffsetT = Vector3(hostLink.mTOffset);
    link.mOffsetR = ZelAM_MatrixToEulerDegrees(hostLink.mROffset);
    link.mOffsetS = Vector3(hostLink.mSOffset);
    link.mParentROffset = ZelAM_MatrixToEulerDegrees(hostLink.mParentROffset);
    link.mHasRotSpace = (hostLink.mFlags & kLinkRotationSpace) != 0;
    // Without a rotation space the SDK link keeps the defaults it was constructed with for
    // rotations, order, axis length and limits. The shared identity needs no special case here,
    // since converting it gives zero angles.
    if (link.mHasRotSpace) {
        const KAMRotationSpace& space = hostLink.mRotationSpace;
        link.mPreRotation = ZelAM_MatrixToEulerDegrees(*space.GetPreRM());
        link.mPostRotation = ZelAM_MatrixToEulerDegrees(*space.GetPostRM());
        link.mRotOrder = space.mRotationOrder;
        link.mAxisLen = static_cast<double>(space.mAxisLength);
        const uint32_t f = hostLink.mFlags;
        link.mRLimits.SetLimitMinActive(f & kLinkMinX, f & kLinkMinY, f & kLinkMinZ);
        link.mRLimits.SetLimitMaxActive(f & kLinkMaxX, f & kLinkMaxY, f & kLinkMaxZ);
        double v[3];
        hostLink.mLimit.GetMin(v);
        link.mRLimits.SetLimitMin(Vector3(v));
        hostLink.mLimit.GetMax(v);
        link.mRLimits.SetLimitMax(Vector3(v));
    }
    sdkCharacter->SetCharacterLink(static_cast<sdk::ECharacterNodeId>(nodeId), link, true);
}

namespace {

// The SDK node of a host skeleton node id: the low 10 bits of its id word, taken as signed.
int SkeletonId(uint32_t idWord)
{
    // Ten bits hold -512 to 511: 0x1FF is 511, 0x200 is -512 and 0x3FF is -1. Negative results are
    // possible, so callers check both ends before indexing the table.
    const int id = static_cast<int>(idWord & 0x3FF);
    return id >= 0x200 ? id - 0x400 : id;
}

// Walks the skeleton depth first and places each exported node under its parent before its
// children are handled. A node whose link is missing or inactive produces nothing, and its
// children attach to the nearest exported ancestor instead.
void ExportSkeletonNode(KSkeletonNode* hostNode, KCharacter* character, sdk::KZelNode* root,
                        sdk::KZelNode* parent, sdk::KZelNode* table[kZelAMSkeletonTableSize], int depth)
{
    // The host's skeleton is a shallow tree; a deeper one is a broken one.
    if (!hostNode || depth > 1000)
        return;
    KCharacterLink2Zel* link = character->GetLink(hostNode->GetNodeType(), hostNode->GetNodeIndex());
    sdk::KZelNode* childParent = parent;
    if (link && link->mActive) {
        KModel* model = link->GetModel();
        sdk::KZelNode* node =
            model ? root->FindChild(model->GetObjectFullName().Buffer(), true, false) : nullptr;
        // Reached when the link has no model or no SDK node carries the model's name; a new node
        // with the skeleton node's name then takes its place.
        if (!node)
            node = sdk::KZelNode::Create(root->GetScene(), hostNode->GetName());
        if (node) {
            parent->AddChild(node);
            const int id = SkeletonId(hostNode->GetIdWord());
            // The node stays in the scene even when its id does not fit the table. If two skeleton
            // nodes have the same id, the later one replaces the earlier entry.
            if (id >= 0 && id < kZelAMSkeletonTableSize)
                table[id] = node;
            childParent = node;
        }
    }
    for (int i = 0; i < hostNode->GetChildCount(); ++i)
        ExportSkeletonNode(hostNode->GetChild(i), character, root, childParent, table, depth + 1);
}

void ExportActiveLink(const KCharacterLink2Zel* link, sdk::KZelCharacter* sdkCharacter, int nodeId,
                      sdk::KZelNode* const table[kZelAMSkeletonTableSize])
{
    if (!link || !link->mActive)
        return;
    const int id = link->mSkeletonNodeId;
    // An id outside the table, or one with an empty entry, gives a null node. The link is still
    // exported, only without a node.
    sdk::KZelNode* node = id >= 0 && id < kZelAMSkeletonTableSize ? table[id] : nullptr;
    ZelAM_KCharacterExportLink(*link, node, sdkCharacter, nodeId);
}

} // namespace

// Copies property values by name, looking for an existing SDK property before making a new one.
void ZelAM_KCharacterExportProperties(sdk::KZelCharacter* sdkCharacter, KCharacter* hostCharacter)
{
    if (!sdkCharacter || !hostCharacter)
        return;
    for (int i = 0; i < hostCharacter->PropertyGetCount(); ++i) {
        KProperty* hostProperty = hostCharacter->PropertyGet(i);
        sdk::KZelProperty property = sdkCharacter->FindProperty(hostProperty->GetName(), true);
        if (!property.IsValid() && (hostProperty->GetPropertyFlags() & 0x20) == 0)
            property = ZelAM::ExportNewProperty(sdkCharacter, hostProperty);
        ZelAM::ExportPropertyValue(property, hostProperty);
    }
    // Comes after the loop so that it overrides whatever the loop may have copied. The character
    // stays inactive until ZelAM_KCharacterExportLinks sets the host's state once the links are in
    // place.
    sdkCharacter->Active.Set(false);
}

void ZelAM_KCharacterExportSkeleton(sdk::KZelScene* scene, KCharacter* hostCharacter,
                                    sdk::KZelNode* table[kZelAMSkeletonTableSize])
{
    // Cleared before the checks below, so the table is fully defined even on an early return.
    // ZelAM_KCharacterExport relies on this, as it passes an uninitialized array.
    for (int i = 0; i < kZelAMSkeletonTableSize; ++i)
        table[i] = nullptr;
    sdk::KZelNode* root = scene ? scene->GetRootNode() : nullptr;
    if (!root || !hostCharacter)
        return;
    ExportSkeletonNode(hostCharacter->GetSkeletonRoot(), hostCharacter, root, root, table, 0);
}

// Needs the table filled by ZelAM_KCharacterExportSkeleton, through which each link finds its SDK
// node by skeleton id.
bool ZelAM_KCharacterExportLinks(sdk::KZelCharacter* sdkCharacter, KCharacter* hostCharacter,
                                 sdk::KZelNode* const table[kZelAMSkeletonTableSize])
{
    if (!sdkCharacter || !hostCharacter)
        return false;
    ExportActiveLink(&hostCharacter->GetReferenceLink(), sdkCharacter, sdk::eCharacterReference, table);
    // Gives null for a missing row or a position past its end, which ExportActiveLink treats like
    // an inactive link.
    auto rowLink = [&](int row, int position) -> KCharacterLink2Zel* {
        std::vector<KCharacterLink2Zel>* links = hostCharacter->GetLinkRow(row);
        return links && position < static_cast<int>(links->size()) ? &(*links)[position] : nullptr;
    };
    static constexpr int kGroups[][2] = {{0, 15}, {1, 7}, {4, 8}, {3, 9}, {2, 9}};
    for (const auto& group : kGroups)
        for (int i = 0; i < group[1]; ++i)
            ExportActiveLink(rowLink(group[0], i), sdkCharacter, ZelAM_KGetZelIndexFromCharacterIndex(group[0], i, 0),
                             table);
    for (int c = 0; c < 6; ++c) {
        for (int row : {11, 12, 13, 14})
            for (int sub = 0; sub < 4; ++sub)
                ExportActiveLink(rowLink(row, c * 4 + sub), sdkCharacter,
                                 ZelAM_KGetZelIndexFromCharacterIndex(row, c, sub), table);
        for (int row : {7, 8, 9, 10})
            ExportActiveLink(rowLink(row, c), sdkCharacter, ZelAM_KGetZelIndexFromCharacterIndex(row, c, 0), table);
    }
    // By this point the links have been written, so a false result does not mean that nothing was
    // exported.
    const sdk::KZelProperty active = sdkCharacter->FindProperty("Active");
    if (!active.IsValid())
        return false;
    // Set last, when the links are complete. The value is read back because the result reports
    // whether the SDK took it.
    sdkCharacter->Active.Set(hostCharacter->mActive);
    return sdkCharacter->Active.Get() == hostCharacter->mActive;
}

sdk::KZelCharacter* ZelAM_KCharacterExport(sdk::KZelScene* scene, KCharacter* hostCharacter)
{
    if (!scene || !hostCharacter)
        return nullptr;
    const int index = scene->CreateCharacter(hostCharacter->GetObjectFullName().Buffer());
    sdk::KZelCharacter* character = index >= 0 ? scene->GetCharacter(index) : nullptr;
    if (!character)
        return nullptr;
    // The order of these steps matters: properties end by switching the character off, the
    // skeleton fills the table, and the links use the table and then set the final active state.
    // The result of the last step is not passed on, so the character is returned either way.
    ZelAM_KCharacterExportProperties(character, hostCharacter);
    sdk::KZelNode* table[kZelAMSkeletonTableSize];
    ZelAM_KCharacterExportSkeleton(scene, hostCharacter, table);
    ZelAM_KCharacterExportLinks(character, hostCharacter, table);
    return character;
}

const char* ZelAM::GetCharacterNodeName(int row, int index, int subIndex)
{
    return ZelAM_GetZelNodeName(row, index, subIndex);
}

int ZelAM::GetCharacterNodeVersion(int row, int index, int subIndex)
{
    return ZelAM_GetZelNodeGroupVersion(row, index, subIndex);
}

bool ZelAM::FindCharacterNode(int row, const char* name, int& index, int& subIndex)
{
    return ZelAM_FindCharacterIndexByName(row, name, index, subIndex);
}
