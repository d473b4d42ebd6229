/*
 * Holds the parts of a character: model handles grouped by part, sixteen rows of links, name
 * records of the same shape, and rotation matrices built from angles. Link rows take their sizes
 * on first access, whereas name records exist only after CreateNameRecords. Notices from loading
 * are kept outside the character, in a map keyed by its plug id, until KCharacter_ResetLoadStates
 * clears them for all characters.
 */
#include "plugin/host/kcharacter.h"

#include "plugin/host/kactor.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"

#include <cmath>
#include <map>

void KCharacter::AddModel(KModel* model, EPart part)
{
    if (model)
        mModels[part].push_back(model->GetPlugHdl());
}

// Handles that resolve to nothing are skipped but stay stored, so the result can be shorter than
// the list and positions may shift between calls.
std::vector<KModel*> KCharacter::GetModels(EPart part) const
{
    std::vector<KModel*> models;
    for (const HdlKPlug& handle : mModels[part]) {
        if (KPlug* plug = handle.HKPlug())
            models.push_back(static_cast<KModel*>(plug));
    }
    return models;
}

void SelectCharacterModels(bool select, KCharacter* character, bool skeleton, bool controlRig, bool extensions)
{
    if (!character)
        return;
    // Indexed by EPart values, so the order here must be that of the enum.
    const bool wanted[] = {skeleton, controlRig, extensions};
    for (int part = KCharacter::eSkeleton; part <= KCharacter::eExtensions; ++part) {
        if (!wanted[part])
            continue;
        for (KModel* model : character->GetModels(static_cast<KCharacter::EPart>(part)))
            model->SetSelected(select);
    }
}

namespace {

// The host's rows of character links, one per character group.
constexpr int kLinkRowSizes[16] = {15, 7, 9, 9, 8, 1, 5, 6, 6, 6, 6, 24, 24, 24, 24, 12};

// X, then Y, then Z, angles in degrees; only the 3x3 part is written.
void RotationOfAngles(KgeAMatrix& matrix, const double angles[3])
{
    const double radians = 0.017453292519943295;
    const double sx = std::sin(angles[0] * radians), cx = std::cos(angles[0] * radians);
    const double sy = std::sin(angles[1] * radians), cy = std::cos(angles[1] * radians);
    const double sz = std::sin(angles[2] * radians), cz = std::cos(angles[2] * radians);
    double(&m)[4][4] = matrix.mData;
    // Each row is the image of an axis: angles (0, 0, 90) give the first row (0, 1, 0), so X turns
    // onto Y.
    m[0][0] = cz * cy, m[0][1] = sz * cy, m[0][2] = -sy;
    m[1][0] = sy * sx * cz - sz * cx, m[1][1] = sy * sx * sz + cz * cx, m[1][2] = cy * sx;
    m[2][0] = sy * cx * cz + sz * sx, m[2][1] = sy * cx * sz - cz * sx, m[2][2] = cy * cx;
}

} // namespace

const KgeAMatrix KAMRotationSpace::gIdentity;

// Copies field by field: a field added to the class must be added here too, or assignment leaves
// it behind.
KAMRotationSpace& KAMRotationSpace::operator=(const KAMRotationSpace& other)
{
    mRotationOrder = other.mRotationOrder;
    mAxisLength = other.mAxisLength;
    mPre = other.mPre;
    mPost = other.mPost;
    mPreMatrix = other.mPreMatrix;
    mPostMatrix = other.mPostMatrix;
    return *this;
}

void KAMRotationSpace::SetPreRM(const double angles[3])
{
    RotationOfAngles(mPreMatrix, angles);
    mPre = true;
}

void KAMRotationSpace::SetPostRM(const double angles[3])
{
    RotationOfAngles(mPostMatrix, angles);
    mPost = true;
}

KModel* KCharacterLink2Zel::GetModel() const { return static_cast<KModel*>(mModel.HKPlug()); }

// Runs once per character. GetLinkRow hands out the vectors themselves, so a caller may resize a
// row, and a second pass would cut or pad it back.
void KCharacter::SizeRows()
{
    if (mRowsSized)
        return;
    for (int row = 0; row < 16; ++row)
        mRows[row].resize(kLinkRowSizes[row]);
    mRowsSized = true;
}

std::vector<KCharacterLink2Zel>* KCharacter::GetLinkRow(int row)
{
    if (row < 0 || row >= 16)
        return nullptr;
    SizeRows();
    return &mRows[row];
}

// Calling it again blanks every name already stored.
void KCharacter::CreateNameRecords()
{
    for (int row = 0; row < 16; ++row)
        mNames[row].assign(kLinkRowSizes[row], KString());
    mHasNames = true;
}

// Null until CreateNameRecords has run. Positions start at 0 within a row, so row 5, of size 1,
// has only position 0.
KString* KCharacter::GetNameRecord(int row, int position)
{
    if (!mHasNames || row < 0 || row >= 16 || position < 0 || position >= static_cast<int>(mNames[row].size()))
        return nullptr;
    return &mNames[row][position];
}

// A node owns its children and deletes the whole subtree, so each child must come from new and
// hang under one parent only.
KSkeletonNode::~KSkeletonNode()
{
    for (KSkeletonNode* child : mChildren)
        delete child;
}

KSkeletonNode* KSkeletonNode::AddChild(KSkeletonNode* child)
{
    if (child)
        mChildren.push_back(child);
    return child;
}

// Types are one above row numbers: type 1 with index 14 is the last link of row 0 at its initial
// size of 15. Type 0 has the reference link alone; its other indices become row -1 and give null.
KCharacterLink2Zel* KCharacter::GetLink(int type, int index)
{
    if (type == 0 && index == 0)
        return &mReferenceLink;
    std::vector<KCharacterLink2Zel>* row = GetLinkRow(type - 1);
    if (!row || index < 0 || index >= static_cast<int>(row->size()))
        return nullptr;
    return &(*row)[index];
}

namespace {

struct KCharacterLoadState
{
    int mCharacterizeNotices = 0;
    // Stays -1 until KCharacter_ZelRetrieveCleanUp runs, then holds 1 for older or 0 otherwise;
    // the last call wins.
    int mCleanUp = -1;
};

std::map<int64_t, KCharacterLoadState>& LoadStates()
{
    static std::map<int64_t, KCharacterLoadState> states;
    return states;
}

} // namespace

KProperty* KCharacter_GetSolverNameProperty(KCharacter* character)
{
    if (!character)
        return nullptr;
    // Looking first keeps an existing property and its value instead of adding a second one.
    if (KProperty* found = character->FindPropertyByName("SolverName"))
        return found;
    return character->PropertyCreate("SolverName", KDataTypeString::DataType, 0);
}

void KCharacter_NotifyCharacterize(KCharacter* character)
{
    // The first notice creates the record, whose clean-up mark stays at -1.
    if (character)
        ++LoadStates()[character->GetPlugHdl().mId].mCharacterizeNotices;
}

int KCharacter_GetCharacterizeNoticeCount(const KCharacter* character)
{
    // Uses find rather than the subscript, so asking about a character adds no record; a null
    // character takes the same path as an unknown one.
    const auto found = character ? LoadStates().find(const_cast<KCharacter*>(character)->GetPlugHdl().mId)
                                 : LoadStates().end();
    return found == LoadStates().end() ? 0 : found->second.mCharacterizeNotices;
}

void KCharacter_ZelRetrieveCleanUp(KCharacter* character, bool older)
{
    if (character)
        LoadStates()[character->GetPlugHdl().mId].mCleanUp = older ? 1 : 0;
}

int KCharacter_GetRetrieveCleanUp(const KCharacter* character)
{
    const auto found = character ? LoadStates().find(const_cast<KCharacter*>(character)->GetPlugHdl().mId)
                                 : LoadStates().end();
    return found == LoadStates().end() ? -1 : found->second.mCleanUp;
}

void KCharacter_ResetLoadStates() { LoadStates().clear(); }

KCharacterManager* KCharacter_GetManager() { return KCharacter_GetBaseManager(); }

// Unlike KCharacterManager::Create, this leaves the manager's created count alone.
KCharacter* KCharacterWithPropertiesCreate(const char* name) { return new KCharacter(name); }
