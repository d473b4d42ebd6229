// The BVH grammar, the motion header and the printers of the BVH writer.

#include "formats/motion/kzelfilebiovision.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelmotionoptions.h"
#include "io/kzeliosettings.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace zelsdk_2012_0 {

namespace {

// Parses the text of a BVH file into joint records and prints the same elements for the writer.
// ReadMain walks the file line by line: the hierarchy is read by recursion from the root down, and
// the motion header ends the walk with the frame lines still unread. The parsers share the current
// line of the text file, so a reader starts on its own line and leaves the step past its last line
// to its caller. The joint list and the channel total built on the way decide how frame lines are
// cut up later.
enum EMain
{
    eHierarchy = 0,
    eMotion = 1
};
enum EJoint
{
    eOpen = 0,
    eOffset = 1,
    eChannels = 2,
    eJoint = 3,
    eEndSite = 4,
    eClose = 5
};
enum EMotion
{
    eFrames = 0,
    eFrameTime = 1
};

// The size of KBVHJoint::mChannels. ReadChannels refuses a larger count before it stores a code.
const int kMaxChannels = 6;
// One less than the size of KBVHJoint::mName, which leaves room for the closing null.
const int kMaxNameLength = 127;

/// Offsets this close to 0 are printed as 0.
double Printable(double value) { return std::fabs(value) <= 0.00001 ? 0.0 : value; }

// Counts the joint itself and its ancestors: null gives 0, a root gives 1 and a child of the root
// gives 2.
int Depth(const KBVHJoint* joint)
{
    int depth = 0;
    for (; joint; joint = joint->mParent)
        ++depth;
    return depth;
}

} // namespace

const char* const KZelFileBiovision::smType = "BioVision";
const char* const KZelFileBiovision::smDel = " \t\r\n";
const char* const KZelFileBiovision::smCom = "";

KToken KZelFileBiovision::smMain[] = {{"HIERARCHY", 0}, {"MOTION", 0}, {"", 0}};
KToken KZelFileBiovision::smHierarchy[] = {{"ROOT", 0}, {"", 0}};
// Keep the order of EJoint: the result of Handle is compared with those values, and the printers
// index the table with them.
KToken KZelFileBiovision::smJoint[] = {{"{", 0},     {"OFFSET", 0},   {"CHANNELS", 0}, {"JOINT", 0},
                                       {"End Site", 0}, {"}", 0},    {"", 0}};
// Positions stand before rotations because the index is stored as the channel code. Codes 0 to 2
// index a translation directly, and 3 to 5 are taken as the X, Y and Z rotation when a frame is
// applied.
KToken KZelFileBiovision::smChannels[] = {{"Xposition", 0}, {"Yposition", 0}, {"Zposition", 0},
                                          {"Xrotation", 0}, {"Yrotation", 0}, {"Zrotation", 0},
                                          {"", 0}};
KToken KZelFileBiovision::smMotion[] = {{"Frames:", 0}, {"Frame Time:", 0}, {"", 0}};

KZelFileBiovision::KZelFileBiovision(bool messagesEnabled) : KZelTextFile(smType, smDel, smCom, true, messagesEnabled)
{
}

KZelFileBiovision::~KZelFileBiovision()
{
    FreeJoints();
    Close();
}

void KZelFileBiovision::FreeJoints()
{
    for (int i = 0; i < mJoints.GetCount(); ++i)
        ZelSdkFreeObject(mJoints[i]);
    mJoints.Clear();
}

KBVHJoint* KZelFileBiovision::NewJoint(KBVHJoint* parent)
{
    KBVHJoint* joint = ZelSdkAllocObject<KBVHJoint>();
    if (!joint)
        return nullptr;
    // Until the list has taken the record nothing else owns it, so a failed Add must free it here.
    if (mJoints.Add(joint) < 0) {
        ZelSdkFreeObject(joint);
        return nullptr;
    }
    joint->mParent = parent;
    // The record is already in mJoints at this point, so it is not freed on failure. FreeJoints
    // releases it with the others.
    if (parent && parent->mChildren.Add(joint) < 0)
        return nullptr;
    return joint;
}

// ---------------------------------------------------------------------------------------
// Grammar

bool KZelFileBiovision::ReadMain()
{
    if (!FirstLine())
        return false;
    for (;;) {
        InitTokens(smMain);
        switch (Handle(smMain)) {
        case eHierarchy:
            // ReadHierarchy stops on the closing brace of the root. The last NextLine steps past
            // it, and a file that ends there fails because MOTION has not been met.
            if (!NextLine() || !ReadHierarchy() || !NextLine())
                return false;
            break;
        case eMotion:
            return NextLine() && ReadMotionHeader();
        default:
            return false;
        }
    }
}

bool KZelFileBiovision::ReadHierarchy()
{
    InitTokens(smHierarchy);
    return Handle(smHierarchy) == 0 && ReadRoot();
}

bool KZelFileBiovision::ReadRoot()
{
    // A second HIERARCHY block replaces the first. The total is cleared along with the records, or
    // the frame lines would be expected to hold the channels of both.
    FreeJoints();
    mChannelTotal = 0;
    KBVHJoint* root = NewJoint(nullptr);
    return root && ReadJointBlock(root);
}

// The depth is tested before a record is made. With a limit of 3, a parent at depth 3 could not
// take another joint, but it could still take an End Site, which does not pass through here.
bool KZelFileBiovision::ReadJoint(KBVHJoint* parent)
{
    // Every walk of the skeleton goes down one level per joint.
    if (Depth(parent) >= motionoption::kMaxNesting)
        return false;
    KBVHJoint* joint = NewJoint(parent);
    return joint && ReadJointBlock(joint);
}

// The order is fixed: name, opening brace, OFFSET, CHANNELS, then any number of child blocks up to
// the closing brace. The name is what remains of the ROOT or JOINT line.
bool KZelFileBiovision::ReadJointBlock(KBVHJoint* joint)
{
    if (!GetString(joint->mName, kMaxNameLength))
        return false;
    InitTokens(smJoint);
    if (!NextLine() || Handle(smJoint) != eOpen)
        return false;
    if (!NextLine() || !ReadOffset(joint))
        return false;
    if (!NextLine() || !ReadChannels(joint))
        return false;
    if (!NextLine())
        return false;
    // A child block ends on its own closing brace, so the NextLine after it brings the loop to the
    // next sibling or to the brace of this joint.
    for (;;) {
        InitTokens(smJoint);
        switch (Handle(smJoint)) {
        case eJoint:
            if (!ReadJoint(joint) || !NextLine())
                return false;
            break;
        case eEndSite:
            if (!ReadEndSite(joint) || !NextLine())
                return false;
            break;
        case eClose:
            return true;
        default:
            return false;
        }
    }
}

// An End Site holds an offset and nothing else. Its channel count stays 0, so it takes no values
// from a frame line.
bool KZelFileBiovision::ReadEndSite(KBVHJoint* parent)
{
    KBVHJoint* site = NewJoint(parent);
    if (!site)
        return false;
    std::snprintf(site->mName, sizeof site->mName, "%s", "End");
    site->mEndSite = true;
    // An End Site without its braces fails, as a joint does.
    InitTokens(smJoint);
    if (!NextLine() || Handle(smJoint) != eOpen)
        return false;
    if (!NextLine() || !ReadOffset(site))
        return false;
    InitTokens(smJoint);
    return NextLine() && Handle(smJoint) == eClose;
}

bool KZelFileBiovision::ReadOffset(KBVHJoint* joint)
{
    InitTokens(smJoint);
    double offset[3];
    if (Handle(smJoint) != eOffset || !GetVector(offset))
        return false;
    joint->mOffset = KZelVector4(offset[0], offset[1], offset[2], 1.0);
    return true;
}

bool KZelFileBiovision::ReadChannels(KBVHJoint* joint)
{
    InitTokens(smJoint);
    int count = 0;
    // A joint holds six channel codes, and the frame lines are read by the channel total.
    if (Handle(smJoint) != eChannels || !GetInteger(count) || count < 0 || count > kMaxChannels)
        return false;
    for (int i = 0; i < count; ++i) {
        InitTokens(smChannels);
        const int code = Handle(smChannels);
        if (code < 0)
            return false;
        joint->mChannels[i] = code;
    }
    // The count is stored once all the codes have been read, and the same number goes into the
    // total. The sum of the joints' counts therefore equals the number of values on a frame line.
    joint->mChannelCount = count;
    mChannelTotal += count;
    return true;
}

// Leaves the reader on the Frame Time line. ReadFrames calls NextLine before each frame, so moving
// on here would lose the first one.
bool KZelFileBiovision::ReadMotionHeader()
{
    InitTokens(smMotion);
    int frames = 0;
    if (Handle(smMotion) != eFrames || !GetInteger(frames))
        return false;
    InitTokens(smMotion);
    double frameTime = 0.0;
    if (!NextLine() || Handle(smMotion) != eFrameTime || !GetDouble(frameTime))
        return false;
    mFrameCount = frames < 0 ? 0 : frames;
    mFrameTime = frameTime;

    KZelIOSettings* settings = GetIOSettings();
    // NaN fails the first test and infinity the second, so both take the fallback together with 0
    // and negative times.
    if (frameTime > 0.0 && frameTime < DBL_MAX) {
        double whole = 0.0;
        // The rate is rounded to a whole number because the file holds a shortened decimal. A time
        // of 0.0333333 gives 30.00003 and becomes 30; 0.0416667 gives 23.99998, whose fraction is
        // above 0.5, and becomes 24.
        const double fraction = std::modf(1.0 / frameTime, &whole);
        if (fraction > 0.5)
            whole += 1.0;
        if (settings)
            settings->mImportMotionInfo.SetTimeMode(KTime::eTimeModeDefault, whole);
    } else {
        // No usable frame time: the caller's rate gives the step, and without one the keys
        // would all fall on one time.
        const double rate = settings ? settings->GetDoubleProp(motionoption::kImportFrameRate, 0.0) : 0.0;
        if (!(rate > 0.0 && rate < DBL_MAX))
            return false;
        mFrameTime = 1.0 / rate;
    }
    if (settings)
        settings->SetIntProp(motionoption::kImportFrameCount, mFrameCount);
    return true;
}

bool KZelFileBiovision::ReadOptions()
{
    // Skips lines until one starts with MOTION, without parsing the joints. The first such line
    // settles the result, even when the header after it cannot be read.
    bool found = false;
    if (FirstLine()) {
        do {
            InitTokens(smMain);
            if (Handle(smMain) == eMotion) {
                found = NextLine() && ReadMotionHeader();
                break;
            }
        } while (NextLine());
    }
    if (KZelIOSettings* settings = GetIOSettings())
        settings->SetBoolProp(motionoption::kBvhCreateReferenceNode, true);
    return found;
}

bool KZelFileBiovision::ReadOneFrame(double* values, int count) { return GetDoubles(values, count); }

// ---------------------------------------------------------------------------------------
// Printers

void KZelFileBiovision::PrintOffset(const KZelVector4& offset, int depth)
{
    Print(depth, "%s %g %g %g\n", smJoint[eOffset].mText, Printable(offset[0]), Printable(offset[1]),
          Printable(offset[2]));
}

void KZelFileBiovision::PrintJointBegin(const char* name, bool isRoot, const KZelVector4& offset, int depth,
                                        bool rotationOnly, bool zxy)
{
    if (isRoot) {
        Print(depth, "%s\n", smMain[eHierarchy].mText);
        Print(depth, "%s %s\n", smHierarchy[0].mText, name);
    } else {
        Print(depth, "%s %s\n", smJoint[eJoint].mText, name);
    }
    Print(depth, "%s\n", smJoint[eOpen].mText);
    PrintOffset(offset, depth + 1);
    const char* const* c = nullptr;
    static const char* const kZxy[] = {"Zrotation", "Xrotation", "Yrotation"};
    static const char* const kZyx[] = {"Zrotation", "Yrotation", "Xrotation"};
    c = zxy ? kZxy : kZyx;
    // The root is given six channels even when rotationOnly is set. PrintMotion makes the same
    // test, and the two must agree or the frame lines will not fit the CHANNELS lines.
    if (rotationOnly && !isRoot) {
        Print(depth + 1, "%s 3 %s %s %s\n", smJoint[eChannels].mText, c[0], c[1], c[2]);
    } else {
        Print(depth + 1, "%s 6 %s %s %s %s %s %s\n", smJoint[eChannels].mText, smChannels[0].mText,
              smChannels[1].mText, smChannels[2].mText, c[0], c[1], c[2]);
    }
}

void KZelFileBiovision::PrintJointEnd(int depth) { Print(depth, "%s\n", smJoint[eClose].mText); }

// Prints the whole block with its closing brace, so no PrintJointEnd belongs to it.
void KZelFileBiovision::PrintJointEndSite(const KZelVector4& offset, int depth)
{
    Print(depth, "%s\n", smJoint[eEndSite].mText);
    Print(depth, "%s\n", smJoint[eOpen].mText);
    PrintOffset(offset, depth + 1);
    Print(depth, "%s\n", smJoint[eClose].mText);
}

void KZelFileBiovision::PrintMotionHeader(int frameCount, double frameTime)
{
    Print(0, "%s\n", smMain[eMotion].mText);
    Print(0, "%s\t%d\n", smMotion[eFrames].mText, frameCount);
    // Six significant digits are written: 1/30 becomes 0.0333333, which ReadMotionHeader rounds
    // back to 30 frames per second.
    Print(0, "%s\t%g\n", smMotion[eFrameTime].mText, frameTime);
}

void KZelFileBiovision::PrintMotionFrameBegin() {}

// PrintMotion leaves its line open with a trailing space, so that the joints of a frame share one
// line. This ends it.
void KZelFileBiovision::PrintMotionFrameEnd() { Print(0, "\n"); }

// Call it for the joints in the order in which their CHANNELS lines were printed, as nothing on
// the frame line names a joint. Under Zrotation Xrotation Yrotation, rotation[2] is the Z value,
// rotation[1] the X value and rotation[0] the Y value.
void KZelFileBiovision::PrintMotion(bool isRoot, const KZelVector4& translation, const KZelVector4& rotation,
                                    bool rotationOnly, bool)
{
    if (rotationOnly && !isRoot) {
        Print(0, "%g %g %g ", rotation[2], rotation[1], rotation[0]);
        return;
    }
    Print(0, "%g %g %g %g %g %g ", translation[0], translation[1], translation[2], rotation[2], rotation[1],
          rotation[0]);
}

} // namespace zelsdk_2012_0
