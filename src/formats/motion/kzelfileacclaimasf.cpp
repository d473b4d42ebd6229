// The Acclaim skeleton grammar, its sections and the printer of the skeleton writer.

#include "formats/motion/kzelfileacclaimasf.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelacclaimshared.h"
#include "formats/motion/kzelasfmath.h"
#include "formats/motion/kzelasfscene.h"
#include "formats/motion/kzelmotionoptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zelsdk_2012_0 {

using namespace asfmath;

namespace {

// The values are the indexes of the entries in smMain: Read switches on the index that Handle
// returns, and the writer picks the keyword text with the same value. An entry moved in the table
// must move here too.
enum EMain
{
    eVersion = 0,
    eName = 1,
    eUnits = 2,
    eDocumentation = 3,
    eRoot = 4,
    eBoneData = 5,
    eHierarchy = 6,
    eSkin = 7
};
enum EUnit
{
    eMass = 0,
    eLengthUnit = 1,
    eAngleUnit = 2
};
enum ERootLine
{
    eRootAxis = 0,
    eRootOrder = 1,
    eRootPosition = 2,
    eRootOrientation = 3
};
enum EGroup
{
    eBegin = 0,
    eEnd = 1
};
// Same order as smBoneData. ReadBone and WriteBone both go through these values, so what is read
// and what is printed share one set of keywords.
enum EBoneLine
{
    eId = 0,
    eBoneName = 1,
    eDirection = 2,
    eLength = 3,
    eBoneAxis = 4,
    eDof = 5,
    eLimits = 6,
    eBodyMass = 7,
    eCofMass = 8
};

/// The length token of a dof line, which is not supported.
const int kLengthDof = 6;
// Degrees per radian, 180 / pi. It becomes the skeleton's angle factor for "rad", where "deg"
// gives 1.0.
const double kRadian = 57.29577951308232;
/// Order codes of the axis tokens, in the order of smAxis.
const int kAxisCodes[6] = {10, 6, 2, 8, 4, 0};

/// Levels of the bone's subtree, the bone included.
int Height(const KZelAsfNode& bone)
{
    int most = 0;
    for (int i = 0; i < bone.GetChildCount(); ++i)
        most = std::max(most, Height(*bone.GetChild(i)));
    // A leaf finds no children and gives 0 + 1 = 1; a bone above a chain of two more gives 3.
    // ReadHierarchyLine adds this to the depth of the new parent to see how deep the moved subtree
    // would reach.
    return most + 1;
}

} // namespace

namespace acclaim {

// The buffer must hold kNameLength + 1 characters. A longer word is cut to kNameLength, and its
// remainder is read and dropped so that the next call starts at the next word.
bool GetName(KZelTextFile& file, char* buffer, const char* delimiters)
{
    if (!file.GetString(buffer, kNameLength))
        return false;
    // A word cut at the limit leaves the position inside it, not behind a delimiter.
    int copied = static_cast<int>(std::strlen(buffer));
    // Only a word that fills the limit exactly can have been cut. With a limit of N and a word of
    // 2N + 3 characters, the buffer keeps the first N, one pass drops N more and the next pass
    // drops the last 3, which ends the loop because 3 is below N. A word of just N characters
    // stops at the check for a delimiter behind the position.
    while (copied == kNameLength) {
        const char* position = file;
        if (!position || !*position || KZelTextFile::Find(delimiters, position[-1]))
            break;
        // A separate buffer, since reading the remainder into the caller's would overwrite the
        // name already stored there.
        char rest[kNameLength + 1];
        if (!file.GetString(rest, kNameLength))
            break;
        copied = static_cast<int>(std::strlen(rest));
    }
    return true;
}

// Centimetres per file length unit, the file value being divided by the unit and then taken as
// inches. A unit of 1.0 gives 2.54 and one of 0.45 gives about 5.644. Zero, negative or NaN units
// fail the comparison and leave lengths unscaled.
double LengthFactor(double lengthUnit) { return lengthUnit > 0.0 ? 2.54 / lengthUnit : 1.0; }

} // namespace acclaim

const char* const KZelFileAcclaimAsf::smType = "ASF";
// Parentheses and commas count as delimiters, so a limit such as "(-20, 20)" reads as two plain
// numbers.
const char* const KZelFileAcclaimAsf::smDel = " \t, ()\r\n";
const char* const KZelFileAcclaimAsf::smCom = "#";

// The first eight entries match EMain. The lone ":" at index 8 has no enumerator, so a section
// with another name ends in the default case of Read and is passed over.
KToken KZelFileAcclaimAsf::smMain[] = {{":version", 0},  {":name", 0},      {":units", 0},
                                       {":documentation", 0}, {":root", 0}, {":bonedata", 0},
                                       {":hierarchy", 0}, {":skin", 0},     {":", 0},
                                       {"", 0}};
KToken KZelFileAcclaimAsf::smUnits[] = {{"mass", 0}, {"length", 0}, {"angle", 0}, {"", 0}};
KToken KZelFileAcclaimAsf::smRoot[] = {{"axis", 0}, {"order", 0}, {"position", 0}, {"orientation", 0}, {"", 0}};
KToken KZelFileAcclaimAsf::smGroup[] = {{"begin", 0}, {"end", 0}, {"", 0}};
KToken KZelFileAcclaimAsf::smBoneData[] = {{"id", 0},     {"name", 0},   {"direction", 0},
                                           {"length", 0}, {"axis", 0},   {"dof", 0},
                                           {"limits", 0}, {"bodymass", 0}, {"cofmass", 0},
                                           {"", 0}};
// ReadUnitLines switches on these indexes as plain 0 and 1, and Write prints entry 0.
KToken KZelFileAcclaimAsf::smAngle[] = {{"deg", 0}, {"rad", 0}, {"", 0}};
// Parallel to kAxisCodes: "zyx" at index 0 stands for code 10, "xyz" at index 5 for code 0.
// Reordering one table without the other changes the meaning of the files read.
KToken KZelFileAcclaimAsf::smAxis[] = {{"zyx", 0}, {"xzy", 0}, {"yxz", 0}, {"yzx", 0},
                                       {"zxy", 0}, {"xyz", 0}, {"", 0}};
// The index of a token is the dof code kept in mDofs. The first six entries equal those of smDof,
// so the root and the other bones share one set of codes.
KToken KZelFileAcclaimAsf::smOrder[] = {{"tx", 0}, {"ty", 0}, {"tz", 0}, {"rz", 0},
                                        {"ry", 0}, {"rx", 0}, {"", 0}};
// The "l" entry must stay at index kLengthDof, behind the six codes that may be stored.
KToken KZelFileAcclaimAsf::smDof[] = {{"tx", 0}, {"ty", 0}, {"tz", 0}, {"rz", 0},
                                      {"ry", 0}, {"rx", 0}, {"l", 0},  {"", 0}};

KZelFileAcclaimAsf::KZelFileAcclaimAsf(bool report) : KZelTextFile(smType, smDel, smCom, true, report) {}

KZelFileAcclaimAsf::~KZelFileAcclaimAsf() { Close(); }

// ---------------------------------------------------------------------------------------
// Reading

bool KZelFileAcclaimAsf::AtSection()
{
    const char* position = *this;
    return position && *position == ':';
}

// Steps before it looks, so the line of the section being left is not found again.
bool KZelFileAcclaimAsf::SkipToSection()
{
    while (NextLine()) {
        if (AtSection())
            return true;
    }
    return false;
}

// Each section reader is entered on its keyword line and leaves the current line on the next
// keyword, where the loop picks it up. A reader that answers false ends the loop and fails the
// read, whatever was read before.
bool KZelFileAcclaimAsf::Read(KZelAsfScene* scene, bool removeDummies, bool tInOffset, bool rInPreRotation)
{
    if (!scene)
        return false;
    mScene = scene;
    bool read = FirstLine();
    InitTokens(smMain);
    while (read && !Eof()) {
        switch (Handle(smMain)) {
        case eVersion:
            read = ReadVersion();
            break;
        case eName:
            read = ReadName();
            break;
        case eUnits:
            read = ReadUnits();
            break;
        case eDocumentation:
            read = ReadDocumentation();
            break;
        case eRoot:
            // The root is every bone's parent: a second one would leave the first one's bones
            // searched under another.
            read = !mScene->mRoot ? ReadRoot() : !Error("Second root section\n");
            break;
        // ReadBone appends to the root and ReadHierarchy searches from it, so both need one. The
        // negated Error calls depend on Error answering true, just as the "failed = Error(...)"
        // lines do further down.
        case eBoneData:
            read = mScene->mRoot ? ReadBoneData() : !Error("Bone data before the root section\n");
            break;
        case eHierarchy:
            read = mScene->mRoot ? ReadHierarchy() : !Error("Hierarchy before the root section\n");
            break;
        case eSkin:
            ParseSkin();
            break;
        // The result of the skip is not kept, so an unknown section may also be the last one in
        // the file.
        default:
            Warning("Ignoring unknown keyword (:%s)\n", static_cast<char*>(*this));
            SkipToSection();
            break;
        }
    }
    // The rest values are worked out only after the whole file, when the hierarchy section has
    // moved the bones from the root to their final parents.
    read = read && !LineTooLong() && mScene->mRoot;
    if (read) {
        mScene->mRoot->ResolveRestValues(tInOffset, rInPreRotation);
        if (removeDummies)
            mScene->mRoot->RemoveDummies(tInOffset, rInPreRotation);
    }
    mScene = nullptr;
    return read;
}

bool KZelFileAcclaimAsf::ReadVersion()
{
    double version = 0.0;
    if (GetDouble(version)) {
        // Cutting to whole hundredths absorbs rounding: 1.10 * 100 may come out slightly above 110
        // and still passes, as does 1.105. A version of 1.0 gives 100 and warns, but reading goes
        // on either way.
        if (std::trunc(version * 100.0) != 110.0)
            Warning("Bad File format version (%f), trying 1.10\n", version);
    } else {
        Warning("Can't read file format version (%s), trying version 1.10\n", static_cast<char*>(*this));
    }
    return SkipToSection();
}

bool KZelFileAcclaimAsf::ReadName()
{
    char name[acclaim::kNameLength + 1];
    if (!acclaim::GetName(*this, name, smDel)) {
        std::snprintf(mScene->mName, sizeof mScene->mName, "%s", "Untitled");
        Warning("Can't read skeleton name, using \"%s\"\n", mScene->mName);
        return false;
    }
    std::snprintf(mScene->mName, sizeof mScene->mName, "%s", name);
    // Unit lines may follow the name directly, without a ":units" keyword. When the next line is a
    // section keyword already, ReadUnitLines returns at once and changes nothing.
    return NextLine() && ReadUnitLines();
}

bool KZelFileAcclaimAsf::ReadUnits() { return NextLine() && ReadUnitLines(); }

// Starts on the current line instead of stepping first, so both callers move off their keyword
// line themselves. A value that can't be read leaves the skeleton's unit as it was.
bool KZelFileAcclaimAsf::ReadUnitLines()
{
    InitTokens(smUnits);
    while (!Eof() && !AtSection()) {
        double value = 0.0;
        switch (Handle(smUnits)) {
        case eMass:
            if (GetDouble(value))
                mScene->mMassUnit = value;
            else
                Warning("Can't read mass unit, using %f\n", mScene->mMassUnit);
            break;
        case eLengthUnit:
            if (GetDouble(value))
                mScene->mLengthUnit = value;
            else
                Warning("Can't read length unit, using %f\n", mScene->mLengthUnit);
            break;
        case eAngleUnit:
            switch (Handle(smAngle)) {
            case 0:
                mScene->mAngleFactor = 1.0;
                break;
            case 1:
                mScene->mAngleFactor = kRadian;
                break;
            default:
                Warning("Unknown angle unit, using default (deg)\n");
                break;
            }
            break;
        default:
            Warning("Unknown unit token\n");
            break;
        }
        // The result can be ignored because the loop condition checks for the end of the file.
        NextLine();
    }
    return !Eof();
}

bool KZelFileAcclaimAsf::ReadDocumentation() { return SkipToSection(); }

int KZelFileAcclaimAsf::ReadAxisOrder()
{
    const int index = Handle(smAxis);
    return index < 0 ? -1 : kAxisCodes[index];
}

// Check only looks at the token and Handle consumes it, so the loop stops in front of the first
// word that isn't in the table. "rx ry rz" is stored as 5, 4, 3, in file order, which is also the
// order in which the limits are matched.
bool KZelFileAcclaimAsf::ReadDofList(KZelAsfNode* bone, KToken* tokens, bool lengthToken)
{
    // A second dof line replaces the first one instead of adding to it.
    bone->mDofCount = 0;
    while (Check(tokens) >= 0) {
        const int code = Handle(tokens);
        if (lengthToken && code == kLengthDof) {
            Warning("Unknown degree of freedom (%s)\n", static_cast<char*>(*this));
            continue;
        }
        // Tested before the store, so the count can't run past the array. Repeated tokens use up a
        // slot each.
        if (bone->mDofCount >= KZelAsfNode::eDofKinds) {
            Error("Too many degrees of freedom\n");
            return false;
        }
        bone->mDofs[bone->mDofCount++] = code;
    }
    return true;
}

// The node belongs to this method until it is hung into the skeleton at the next section keyword.
// On an error, or when the file ends first, it is freed and the skeleton stays without a root.
bool KZelFileAcclaimAsf::ReadRoot()
{
    KZelAsfNode* bone = ZelSdkAllocObject<KZelAsfNode>();
    if (!bone)
        return false;
    // ReadBone refuses this name for other bones, and ReadHierarchyLine recognises the root's line
    // by it.
    bone->mName = "root";
    InitTokens(smRoot);
    while (NextLine()) {
        if (AtSection()) {
            // Built only at the end of the section, because the angles come from the "orientation"
            // line and the order from the "axis" line, and these may stand in either order.
            bone->mAxisMatrix = AppliedMatrix(bone->mAxis, bone->mAxisOrder);
            // The transpose of a rotation matrix is its inverse.
            bone->mInverseAxisMatrix = Transposed(bone->mAxisMatrix);
            mScene->mRoot = bone;
            return true;
        }
        double values[3];
        bool failed = false;
        switch (Handle(smRoot)) {
        case eRootAxis: {
            const int code = ReadAxisOrder();
            if (code < 0)
                failed = Error("Unknown rotation order\n");
            else
                bone->mAxisOrder = code;
            break;
        }
        case eRootOrder:
            failed = !ReadDofList(bone, smOrder, false);
            break;
        case eRootPosition:
            if (GetVector(values)) {
                bone->mBoneVector = Point(values[0], values[1], values[2]);
            } else {
                bone->mBoneVector = Point(0.0, 0.0, 0.0);
                Warning("Can't read position, using 0.0 0.0 0.0\n");
            }
            break;
        case eRootOrientation:
            if (!GetVector(values)) {
                values[0] = values[1] = values[2] = 0.0;
                Warning("Can't read orientation, using 0.0 0.0 0.0\n");
            }
            std::memcpy(bone->mAxis, values, sizeof values);
            break;
        default:
            Warning("Unknown %s token (%s)\n", smMain[eRoot].mText, static_cast<char*>(*this));
            break;
        }
        // A break inside the switch leaves only the switch, so the flag is needed to leave the
        // loop and reach the release below.
        if (failed)
            break;
    }
    ZelSdkFreeObject(bone);
    return false;
}

// Steps from block to block: ReadBone takes a "begin" and stops on the "end", which is then passed
// here. A block without its "end" stops on the following "begin", and that line opens the next
// block.
bool KZelFileAcclaimAsf::ReadBoneData()
{
    InitTokens(smGroup);
    if (!NextLine())
        return false;
    while (!Eof()) {
        if (AtSection())
            return true;
        switch (Handle(smGroup)) {
        case eBegin:
            // The block leaves the current line on the next "begin" or "end".
            if (!ReadBone())
                return false;
            break;
        case eEnd:
            NextLine();
            break;
        default:
            Warning("Begin/End keyword expected\n");
            NextLine();
            break;
        }
    }
    return false;
}

// The new bone is owned here until the root's AddChild accepts it; every other way out frees it.
// All bones start as children of the root, and the hierarchy section moves them later.
bool KZelFileAcclaimAsf::ReadBone()
{
    KZelAsfNode* bone = ZelSdkAllocObject<KZelAsfNode>();
    if (!bone)
        return false;
    InitTokens(smBoneData);
    // Counted here rather than through the shared table, which other reads may reset.
    bool named = false;
    bool directed = false;
    bool sized = false;
    bool failed = false;
    while (!failed && NextLine()) {
        // Check leaves the line unconsumed, so ReadBoneData still finds the "begin" or "end" on
        // it.
        if (Check(smGroup) >= 0) {
            if (!named)
                failed = Error("Bone has no name\n");
            else if (!directed)
                failed = Error("Bone has no direction\n");
            else if (!sized)
                failed = Error("Bone has no length\n");
            if (failed)
                break;
            // As for the root, the matrices wait for the end of the block, when the angles and
            // their order are final.
            bone->mAxisMatrix = AppliedMatrix(bone->mAxis, bone->mAxisOrder);
            bone->mInverseAxisMatrix = Transposed(bone->mAxisMatrix);
            if (!mScene->mRoot->AddChild(bone))
                break;
            return true;
        }
        double values[3];
        int id = 0;
        switch (Handle(smBoneData)) {
        // The id is parsed only to warn about a bad one. Bones are found by name.
        case eId:
            if (!GetInteger(id))
                Warning("Can't read bone id value\n");
            break;
        case eBoneName: {
            char name[acclaim::kNameLength + 1];
            if (!acclaim::GetName(*this, name, smDel))
                failed = Error("Can't read bone name\n");
            else if (std::strcmp(name, "root") == 0)
                failed = Error("Forbidden bone name\n");
            else
                bone->mName = name;
            named = true;
            break;
        }
        case eDirection:
            if (!GetVector(values)) {
                failed = Error("Can't read bone direction\n");
                break;
            }
            // Normalized in place, so that mLength alone carries the size of the bone.
            KgeTVectorNormalize(values, values);
            bone->mDirection = Point(values[0], values[1], values[2]);
            directed = true;
            break;
        case eLength:
            if (!GetDouble(values[0])) {
                failed = Error("Can't read bone length\n");
                break;
            }
            // Uses the length unit known at this point, so the units must come before the bone
            // data. With a unit of 0.45, a length of 2 is stored as about 11.29.
            bone->mLength = values[0] * acclaim::LengthFactor(mScene->mLengthUnit);
            sized = true;
            break;
        case eBoneAxis: {
            if (!GetVector(values)) {
                failed = Error("Can't read bone local coordinate system\n");
                break;
            }
            const int code = ReadAxisOrder();
            if (code < 0) {
                failed = Error("Unknown rotation order\n");
                break;
            }
            // Stored only once the vector and the order token have both been read.
            std::memcpy(bone->mAxis, values, sizeof values);
            bone->mAxisOrder = code;
            break;
        }
        case eDof:
            failed = !ReadDofList(bone, smDof, true);
            break;
        // Reads one pair for each dof listed so far, so the dof line has to come before the
        // limits. Without one, nothing is read here.
        case eLimits:
            failed = !ReadLimits(bone);
            break;
        // Body mass and centre of mass are checked for being readable but not stored.
        case eBodyMass:
            if (!GetDouble(values[0], mScene->mMassUnit))
                Warning("Can't read bodymass value\n");
            break;
        case eCofMass:
            if (!GetDouble(values[0]))
                Warning("Can't read cofmass value\n");
            break;
        default:
            Warning("Unknown bonedata token\n");
            break;
        }
    }
    ZelSdkFreeObject(bone);
    return false;
}

// Pairs follow the order of the dof list but are stored by dof code. For the list "rx rz", the
// first pair goes to index 5 and the second to index 3.
bool KZelFileAcclaimAsf::ReadLimits(KZelAsfNode* bone)
{
    const double infinity = std::numeric_limits<double>::infinity();
    for (int i = 0; i < bone->mDofCount; ++i) {
        double pair[2];
        // A pair stands on the current line or on the next one.
        if (!GetPair(pair) && (!NextLine() || !GetPair(pair)))
            return !Error("Can't read dof limits\n");
        const int kind = bone->mDofs[i];
        // An infinite bound, or a NaN, fails the comparison and becomes an inactive limit with the
        // value 0. The pair -infinity and 45 therefore gives an inactive minimum of 0 and an
        // active maximum of 45.
        const bool hasMinimum = pair[0] > -infinity;
        const bool hasMaximum = pair[1] < infinity;
        bone->mLimits[kind][0] = hasMinimum ? pair[0] : 0.0;
        bone->mLimits[kind][1] = hasMaximum ? pair[1] : 0.0;
        bone->mLimitActive[kind][0] = hasMinimum;
        bone->mLimitActive[kind][1] = hasMaximum;
    }
    return true;
}

bool KZelFileAcclaimAsf::ReadHierarchy()
{
    InitTokens(smGroup);
    NextLine();
    while (!Eof()) {
        if (AtSection())
            return true;
        // Lines of the list start with bone names, which may begin like the keywords.
        const int group = HandleWord(smGroup);
        if (group == eBegin) {
            // The list runs to the next line that starts with the word "begin" or "end".
            bool more = NextLine();
            while (more && CheckWord(smGroup) < 0) {
                if (!ReadHierarchyLine())
                    return false;
                more = NextLine();
            }
            // The line that ended the list is still unread, so the outer loop must look at it
            // before any further step.
            continue;
        }
        if (group != eEnd)
            Warning("Begin/End keyword expected\n");
        NextLine();
    }
    return true;
}

// The first name is the parent and the others are its children. An empty line or one for "root"
// needs no work, because ReadBone has put all bones under the root already.
bool KZelFileAcclaimAsf::ReadHierarchyLine()
{
    KZelAsfNode* root = mScene->mRoot;
    char name[acclaim::kNameLength + 1];
    if (!acclaim::GetName(*this, name, smDel) || std::strcmp(name, "root") == 0)
        return true;
    KZelAsfNode* parent = root->FindByName(name);
    if (!parent)
        return !Error("Unknown parent bone name (%s)\n", name);
    while (acclaim::GetName(*this, name, smDel)) {
        KZelAsfNode* child = root->FindByName(name);
        if (!child)
            return !Error("Unknown child bone name (%s)\n", name);
        // Only bones still directly under the root are moved, so the first placement of a bone
        // stands and later mentions are passed over.
        if (child->mParent != root)
            continue;
        // Starting at the parent itself also catches a bone listed as its own child. After the
        // line "a b", a line "b a" walks up from b to a, finds the child there and fails; moving
        // it would close a loop without an end.
        for (const KZelAsfNode* above = parent; above; above = above->mParent) {
            if (above == child)
                return !Error("Bone %s placed below its own descendant %s\n", name, parent->mName.Buffer());
        }
        // Every pass over the skeleton goes down one level per bone.
        if (parent->GetDepth() + Height(*child) > motionoption::kMaxNesting)
            return !Error("Bones nested more than %d deep\n", motionoption::kMaxNesting);
        // The bone must leave the root before the new parent takes it. If the parent refuses, it
        // goes back to the root so that it still has an owner in the tree.
        root->RemoveChild(child);
        if (!parent->AddChild(child)) {
            root->AddChild(child);
            return false;
        }
    }
    return true;
}

bool KZelFileAcclaimAsf::ParseSkin()
{
    // Skin files are not used; a section keyword is never taken for one of their names.
    SkipToSection();
    return true;
}

// ---------------------------------------------------------------------------------------
// Writing

void KZelFileAcclaimAsf::Write(KZelAsfScene* scene)
{
    if (!scene)
        return;
    mScene = scene;
    // The keywords come from the tables the reader uses. The sections are printed in an order Read
    // accepts, with the root before the bone data and the hierarchy.
    Print(0, "%s 1.10\n", smMain[eVersion].mText);
    Print(0, "%s %s\n", smMain[eName].mText, scene->mName);
    Print(0, "%s\n", smMain[eUnits].mText);
    Print(1, "%s %g\n", smUnits[eMass].mText, 1.0);
    Print(1, "%s %g\n", smUnits[eLengthUnit].mText, scene->mLengthUnit);
    Print(1, "%s %s\n", smUnits[eAngleUnit].mText, smAngle[0].mText);
    Print(0, "%s\n", smMain[eDocumentation].mText);
    Print(1, "%s\n", "ASF file generated by Quorvel");
    WriteRoot();
    WriteBoneData();
    WriteHierarchy();
    mScene = nullptr;
}

void KZelFileAcclaimAsf::WriteRoot()
{
    const KZelAsfNode* root = mScene->mRoot;
    Print(0, "%s\n", smMain[eRoot].mText);
    Print(1, "%s %s\n", smRoot[eRootAxis].mText, "xyz");
    Print(1, "%s ", smRoot[eRootOrder].mText);
    // Without a root, the section is still printed, with an empty order line.
    for (int i = 0; root && i < root->mDofCount; ++i)
        Print(0, " %s", smOrder[root->mDofs[i]].mText);
    Print(0, "\n");
    Print(1, "%s %g %g %g\n", smRoot[eRootPosition].mText, 0.0, 0.0, 0.0);
    Print(1, "%s %g %g %g\n", smRoot[eRootOrientation].mText, 0.0, 0.0, 0.0);
}

void KZelFileAcclaimAsf::WriteBoneData()
{
    Print(0, "%s\n", smMain[eBoneData].mText);
    // Ids start at 1. The counter is passed by reference through the recursion, so numbers don't
    // repeat between branches.
    int id = 1;
    for (int i = 0; mScene->mRoot && i < mScene->mRoot->GetChildCount(); ++i)
        WriteBone(mScene->mRoot->GetChild(i), id);
}

void KZelFileAcclaimAsf::WriteBone(KZelAsfNode* bone, int& id)
{
    Print(1, "%s\n", smGroup[eBegin].mText);
    Print(2, "%s %d\n", smBoneData[eId].mText, id);
    Print(2, "%s %s\n", smBoneData[eBoneName].mText, bone->mName.Buffer());
    Print(2, "%s %g %g %g\n", smBoneData[eDirection].mText, bone->mDirection[0], bone->mDirection[1],
          bone->mDirection[2]);
    Print(2, "%s %g\n", smBoneData[eLength].mText, bone->mLength);
    // The order is printed as a fixed "xyz" without looking at mAxisOrder, so the angles are
    // expected to be in that order.
    Print(2, "%s %g %g %g %s\n", smBoneData[eBoneAxis].mText, bone->mAxis[0], bone->mAxis[1], bone->mAxis[2], "xyz");
    if (bone->mDofCount > 0) {
        Print(2, "%s", smBoneData[eDof].mText);
        for (int i = 0; i < bone->mDofCount; ++i)
            Print(0, " %s", smDof[bone->mDofs[i]].mText);
        Print(0, "\n");
        Print(2, "%s", smBoneData[eLimits].mText);
        // One pair per dof, each on its own line, which ReadLimits accepts because it tries the
        // next line when the current one has no pair left. A minimum of -20 with no maximum prints
        // as "( -20.000000 , inf )". With mLimitsInvalid set, both sides are printed as infinite.
        for (int i = 0; i < bone->mDofCount; ++i) {
            const int kind = bone->mDofs[i];
            Print(0, "( ");
            if (bone->mLimitActive[kind][0] && !bone->mLimitsInvalid)
                Print(0, "%f", bone->mLimits[kind][0]);
            else
                Print(0, "-inf");
            Print(0, " , ");
            if (bone->mLimitActive[kind][1] && !bone->mLimitsInvalid)
                Print(0, "%f", bone->mLimits[kind][1]);
            else
                Print(0, "inf");
            Print(0, " )");
            Print(0, "\n");
        }
        Print(0, "\n");
    }
    Print(1, "%s\n", smGroup[eEnd].mText);
    // Counted before the children, so a parent has a lower id than its descendants: a chain of
    // three gets 1, 2, 3. The blocks are not nested; parentage is carried by the hierarchy section
    // alone.
    ++id;
    for (int i = 0; i < bone->GetChildCount(); ++i)
        WriteBone(bone->GetChild(i), id);
}

void KZelFileAcclaimAsf::WriteHierarchy()
{
    Print(0, "%s\n", smMain[eHierarchy].mText);
    Print(1, "%s\n", smGroup[eBegin].mText);
    if (mScene->mRoot)
        WriteHierarchyRecursive(mScene->mRoot);
    Print(1, "%s\n", smGroup[eEnd].mText);
}

void KZelFileAcclaimAsf::WriteFamily(KZelAsfNode* bone)
{
    Print(2, "%s", bone->mName.Buffer());
    for (int i = 0; i < bone->GetChildCount(); ++i)
        Print(0, " %s", bone->GetChild(i)->mName.Buffer());
    Print(0, "\n");
}

void KZelFileAcclaimAsf::WriteHierarchyRecursive(KZelAsfNode* bone)
{
    // The root gets a line even without children, other bones only when they have some. Leaves
    // appear just in the line of their parent.
    if (bone == mScene->mRoot || bone->GetChildCount() > 0)
        WriteFamily(bone);
    for (int i = 0; i < bone->GetChildCount(); ++i)
        WriteHierarchyRecursive(bone->GetChild(i));
}

} // namespace zelsdk_2012_0
