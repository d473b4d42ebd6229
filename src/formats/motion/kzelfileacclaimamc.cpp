// The Acclaim motion grammar: the pre-scan, frames read into bone curves, and the printer of
// the motion writer.

#include "formats/motion/kzelfileacclaimamc.h"

#include "animation/kzelanimcurvenode.h"
#include "core/kstring.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelacclaimshared.h"
#include "formats/motion/kzelasfmath.h"
#include "formats/motion/kzelasfscene.h"
#include "formats/motion/kzelmotionoptions.h"
#include "io/kzeliosettings.h"
#include "math/kgetransformutils.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

using namespace asfmath;

namespace {

// The values are row numbers of smMain, which Handle returns and WriteHeader uses to print, so a
// row added or moved there must be followed here. Rows without a name here are keywords whose
// values are not used.
enum EMain
{
    eFormat = 0,
    eFullySpecified = 1,
    eDegrees = 2,
    eSamplesPerSecond = 5,
    eFrameRange = 6,
    eOtherKeyword = 9
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EqualsNoCase(const char* a, const char* b)
{
    // Stops at the end of the shorter word. The comparison after the loop then fails for "AB"
    // against "ABC", since only one of them has ended.
    for (; *a && *b; ++a, ++b) {
        const char la = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char lb = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (la != lb)
            return false;
    }
    return *a == *b;
}

bool RefusedFormat(const KString& word) { return EqualsNoCase(word.Buffer(), "FIRSTFRAME-INDEXED"); }

/// step x count, false when it does not fit a KTime.
bool TimesCount(KTime step, long long count, KTime& result)
{
    long long ticks = 0;
    // The builtin returns true on overflow, so the result is written only when the product fits.
    if (__builtin_mul_overflow(static_cast<long long>(step.Get()), count, &ticks))
        return false;
    result = KTime(ticks);
    return true;
}

/// start + step x (frame - 1) truncated, false when it does not fit a KTime.
bool FrameTime(KTime start, KTime step, double frame, KTime& result)
{
    // Frame 1 falls on the start itself. Frame 2.7 gives 1.7, truncated to 1, so it lies one step
    // after the start.
    const double count = std::trunc(frame - 1.0);
    // Beyond 2^62 frames no frame step fits anyway.
    if (!(std::fabs(count) < 4.6e18))
        return false;
    KTime offset;
    long long ticks = 0;
    if (!TimesCount(step, static_cast<long long>(count), offset) ||
        __builtin_add_overflow(static_cast<long long>(start.Get()), static_cast<long long>(offset.Get()), &ticks))
        return false;
    result = KTime(ticks);
    return true;
}

KZelVector4 Evaluated(KZelAnimCurveNode* curveNode, KTime time, const KZelVector4& otherwise)
{
    if (!curveNode)
        return otherwise;
    // Evaluate writes one value per channel, so the buffer must hold all of them, and at least the
    // three that are read below. A channel the node lacks counts as 0.
    std::vector<double> values(std::max(3u, curveNode->GetChannelsCount()), 0.0);
    curveNode->Evaluate(values.data(), time);
    return KZelVector4(values[0], values[1], values[2], otherwise[3]);
}

} // namespace

/// The first bone of each name in the skeleton's depth-first order, as FindByName answers.
struct KZelFileAcclaimAmc::BoneIndex
{
    // Walks the skeleton with its own stack instead of recursion. As emplace does not replace an
    // entry, the first bone met keeps a name that occurs twice.
    explicit BoneIndex(KZelAsfNode* root)
    {
        std::vector<KZelAsfNode*> pending{root};
        while (!pending.empty()) {
            KZelAsfNode* bone = pending.back();
            pending.pop_back();
            mBones.emplace(std::string_view(bone->mName.Buffer()), bone);
            // Pushed from last to first, so that the first child is popped first and the order
            // stays depth-first. With children A and B, B is pushed, then A, and A's whole branch
            // is visited before B.
            for (int i = bone->GetChildCount() - 1; i >= 0; --i)
                pending.push_back(bone->GetChild(i));
        }
    }
    KZelAsfNode* Find(const char* name) const
    {
        const auto found = mBones.find(std::string_view(name));
        return found == mBones.end() ? nullptr : found->second;
    }
    // The keys are views into the bones' own name buffers, so the bones must outlive the index and
    // keep their names while it is in use.
    std::unordered_map<std::string_view, KZelAsfNode*> mBones;
};

const char* const KZelFileAcclaimAmc::smType = "AMC";
// Commas and parentheses separate words just as blanks do. ReadFrame passes the same set to
// GetName for the bone names.
const char* const KZelFileAcclaimAmc::smDel = " \t, ()\r\n";
const char* const KZelFileAcclaimAmc::smCom = "#";

KToken KZelFileAcclaimAmc::smMain[] = {{":FORMAT", 0},       {":FULLY-SPECIFIED", 0},    {":DEGREES", 0},
                                       {":ASF-FILE", 0},     {":ASF-PATH", 0},           {":SAMPLES-PER-SECOND", 0},
                                       {":FRAME-RANGE", 0},  {":KEYFRAME-LIST", 0},      {":SMPTE", 0},
                                       {":", 0},             {"", 0}};

KZelFileAcclaimAmc::KZelFileAcclaimAmc(bool report) : KZelTextFile(smType, smDel, smCom, true, report) {}

KZelFileAcclaimAmc::~KZelFileAcclaimAmc() { Close(); }

// Only looks at the text and does not move the read position, so the number can still be read
// afterwards. "12", "-3" and ".5" pass, "." and "-x" do not.
bool KZelFileAcclaimAmc::AtFrameNumber()
{
    // Decimal numbers only: a bone named "nancy" or "info" is no frame number.
    const char* p = *this;
    if (!p)
        return false;
    if (*p == '-' || *p == '+')
        ++p;
    // The second character is looked at only after a point, so the test does not go past the end
    // of an empty line.
    return IsDigit(p[0]) || (p[0] == '.' && IsDigit(p[1]));
}

// The negated result of Error serves as the failure value, here and in the methods below. Read
// needs a line after each header keyword; ReadOptions uses plain NextLine and accepts the end of
// the file.
bool KZelFileAcclaimAmc::NextLineAfterKeyword() { return NextLine() || !Error("Unexpected end of file\n"); }

// Stops by the same test as ReadFrame, on the next frame number or at the end of the file, so both
// split the file into the same frames.
int KZelFileAcclaimAmc::SkipFrame()
{
    int skipped = 0;
    while (NextLine() && !AtFrameNumber())
        ++skipped;
    return skipped;
}

// ---------------------------------------------------------------------------------------
// Reading

bool KZelFileAcclaimAmc::ReadOptions()
{
    long long frames = 0;
    int first = 0;
    int last = 0;
    bool range = false;
    bool rateRead = false;
    double rate = 0.0;
    FirstLine();
    InitTokens(smMain);
    while (!Eof()) {
        const int keyword = Handle(smMain);
        // No keyword matched, so the line has to be a frame number; anything else ends the
        // pre-scan with false.
        if (keyword < 0) {
            int number = 0;
            if (!GetInteger(number))
                return false;
            ++frames;
            // Already leaves the position on the next frame number, which is why the loop
            // continues without the NextLine at its end.
            SkipFrame();
            continue;
        }
        if (keyword == eFormat) {
            KString word;
            if (!GetString(word))
                return false;
            if (RefusedFormat(word))
                return !Error("Unsupported DOF line format\n");
        } else if (keyword == eSamplesPerSecond) {
            double value = 0.0;
            // A keyword without a readable number leaves the rate of an earlier line in force.
            if (GetDouble(value)) {
                rate = value;
                rateRead = true;
            }
        } else if (keyword == eFrameRange) {
            int from = 0;
            int to = 0;
            char dash = 0;
            // Reset first, so that a later line without a full range also cancels an earlier one.
            range = false;
            if (GetInteger(from)) {
                first = from;
                // For "1-240" this reads the dash and then 240. If this part fails, no range
                // limits the frame count, but the first number stays and still sets the start
                // time.
                range = GetChar(dash) && dash == '-' && GetInteger(to) && to >= from;
                if (range)
                    last = to;
            }
        }
        NextLine();
    }
    if (LineTooLong())
        return false;

    KZelIOSettings* settings = GetIOSettings();
    if (!settings)
        return true;
    // A rate that is not a positive number would put every frame at one time, or none.
    if (rateRead && rate > 0.0 && std::isfinite(rate))
        settings->mImportMotionInfo.SetTimeMode(KTime::eTimeModeDefault, rate);
    else if (rateRead)
        Warning("Ignoring sampling rate %g\n", rate);
    // The frame count is the smaller of the frames found and the range: 300 frames with "1-240"
    // give 240. The subtraction is done in long long, where two int values cannot overflow it.
    if (range)
        frames = std::min(frames, static_cast<long long>(last) - first + 1);
    KTime start;
    // Has to come after SetTimeMode, since the frame duration depends on the rate set there.
    // Without a frame range line first is 0 and the start is time zero.
    if (!TimesCount(settings->mImportMotionInfo.GetFrameDuration(), first, start))
        return !Error("Frame range out of range\n");
    settings->SetKTimeProp(motionoption::kImportStart, start);
    // The property is an int, so a larger count is cut to INT_MAX instead of wrapping round.
    settings->SetIntProp(motionoption::kImportFrameCount, static_cast<int>(std::min<long long>(frames, INT_MAX)));
    return true;
}

// Uses the start time and frame count that ReadOptions left in the settings, so that must have run
// on the file before. Without settings the start and the step are default times and no frame limit
// applies.
bool KZelFileAcclaimAmc::Read(KZelScene* scene, KZelAsfScene* asf, bool tInOffset, bool rInPreRotation)
{
    if (!scene || !asf || !asf->mRoot)
        return false;
    KZelIOSettings* settings = GetIOSettings();
    const KTime start = settings ? settings->GetKTimeProp(motionoption::kImportStart, KTime()) : KTime();
    const KTime step = settings ? settings->mImportMotionInfo.GetFrameDuration() : KTime();
    const int wanted = settings ? settings->GetIntProp(motionoption::kImportFrameCount, 0) : 0;

    FirstLine();
    InitTokens(smMain);
    // The curves must exist before the first frame, because AddFrameKeys passes over empty slots
    // without a word.
    asf->mRoot->CreateCurves(scene);
    BoneIndex bones(asf->mRoot);
    // Points to a local object, so it has to be set back to null before this method returns.
    mBones = &bones;
    bool read = true;
    int frames = 0;
    // A wanted count of 0 or less means no limit. With a limit of 240 the loop ends after the
    // 240th frame, even if more follow.
    while (read && !Eof() && (wanted <= 0 || frames < wanted)) {
        const int keyword = Handle(smMain);
        if (keyword == eFormat) {
            KString word;
            if (!GetString(word))
                read = false;
            else if (RefusedFormat(word))
                read = !Error("Unsupported DOF line format\n");
            else
                read = NextLineAfterKeyword();
        } else if (keyword == eOtherKeyword) {
            Warning("Ignoring unknown keyword (:%s)\n", static_cast<char*>(*this));
            read = NextLineAfterKeyword();
        } else if (keyword >= 0) {
            // The other keywords have no effect here; the rate and the range were already taken by
            // the pre-scan.
            read = NextLineAfterKeyword();
        } else {
            double number = 0.0;
            KTime time;
            if (!AtFrameNumber() || !GetDouble(number))
                read = !Error("Unknown keyword\n");
            else if (!FrameTime(start, step, number, time))
                read = !Error("Frame number out of range\n");
            else
                read = ReadFrame(asf, time, tInOffset, rInPreRotation);
            ++frames;
        }
    }
    mBones = nullptr;
    // Runs after a failed read too, so the curves keyed up to that point are filtered or dropped
    // like those of a full read.
    asf->mRoot->FinishCurves();
    return read && !LineTooLong();
}

bool KZelFileAcclaimAmc::ReadFrame(KZelAsfScene* asf, KTime& time, bool tInOffset, bool rInPreRotation)
{
    if (!asf || !asf->mRoot)
        return false;
    const double lengthFactor = acclaim::LengthFactor(asf->mLengthUnit);
    bool rootRead = false;
    // The first NextLine leaves the line of the frame number. The loop ends on the next frame
    // number without reading it, so that Read finds it there.
    while (NextLine() && !AtFrameNumber()) {
        char name[acclaim::kNameLength + 1];
        if (!acclaim::GetName(*this, name, smDel))
            continue;
        KZelAsfNode* bone = nullptr;
        // The word "root" stands for the skeleton's root whatever name that bone has. A second
        // "root" in one frame finds no bone and ends the read with the error below.
        if (std::strcmp(name, "root") == 0) {
            bone = rootRead ? nullptr : asf->mRoot;
            rootRead = true;
        } else {
            // The index exists only while Read runs; the search through the skeleton gives the
            // same answer without it.
            bone = mBones ? mBones->Find(name) : asf->mRoot->FindByName(name);
        }
        if (!bone)
            return !Error("Unknown bone name (%s)\n", name);
        // Starts at zero, so a line with fewer numbers than the bone has dofs keys 0 for the rest.
        double values[KZelAsfNode::eDofKinds] = {};
        int count = 0;
        // Reads to the last number of the line but stores no more than the array holds, so surplus
        // values are dropped.
        for (double value = 0.0; GetDouble(value); ++count) {
            if (count < KZelAsfNode::eDofKinds)
                values[count] = value;
        }
        bone->AddFrameKeys(values, time, lengthFactor, asf->mAngleFactor, tInOffset, rInPreRotation);
    }
    return !LineTooLong();
}

// ---------------------------------------------------------------------------------------
// Writing

void KZelFileAcclaimAmc::WriteHeader(KZelAsfScene*, bool rateUsed, double rate, bool rangeUsed, int first, int last)
{
    // The rate and range lines are optional, the other two are printed for every file. The
    // keywords come from the table the reader matches against, so both sides spell them alike.
    if (rateUsed)
        Print(0, "%s %g\n", smMain[eSamplesPerSecond].mText, rate);
    if (rangeUsed)
        Print(0, "%s %d-%d\n", smMain[eFrameRange].mText, first, last);
    Print(0, "%s\n", smMain[eFullySpecified].mText);
    Print(0, "%s\n", smMain[eDegrees].mText);
}

void KZelFileAcclaimAmc::WriteFrame(KZelAsfScene* asf, KTime& time, int frame, KgeAMatrix* global)
{
    // The number stands alone on its line, which is how AtFrameNumber tells a new frame from a
    // bone line.
    Print(0, "%d\n", frame);
    if (asf && asf->mRoot)
        WriteBone(asf, asf->mRoot, time, global);
}

// Goes the way of AddFrameKeys backwards, from channel values to dof values in the bone's own
// axes, then does the same for the children. The matrix may be null for the root; a child always
// gets its parent's scaling.
void KZelFileAcclaimAmc::WriteBone(KZelAsfScene* asf, KZelAsfNode* bone, KTime& time, KgeAMatrix* matrix)
{
    KgeAMatrix scaling;
    if (matrix) {
        double s[3];
        KgeAMatrixGetScaling(s, *matrix);
        // Only the scaling of the incoming matrix is passed down. Its rotation and translation are
        // applied to the bone at hand, so those of the global matrix reach the root alone.
        scaling = KgeAMatrix(KgeSVector(s[0], s[1], s[2]));
    }
    // A bone without dofs gets no line of its own, but its children are still visited.
    if (bone->mDofCount > 0) {
        // A channel without a curve node gives the value saved in the bone.
        KZelVector4 t = Evaluated(bone->mTranslationNode, time, bone->mSavedTranslation);
        KZelVector4 r = Evaluated(bone->mRotationNode, time, bone->mSavedRotation);
        if (bone->mScalingNode) {
            const KZelVector4 s = Evaluated(bone->mScalingNode, time, KZelVector4(1.0, 1.0, 1.0, 1.0));
            const double rows[3] = {s[0], s[1], s[2]};
            KgeRMatrixScaleRows(scaling, scaling, rows);
        }
        const int code = bone->GetRotationOrderCode();
        const bool isRoot = !bone->mParent;
        if (isRoot) {
            // The root has no parent offset, so its own bone vector and axis angles are added
            // here.
            t = t + bone->mBoneVector;
            r = EulerAngles(Product(EulerMatrix(r, code), XyzMatrix(bone->mAxis[0], bone->mAxis[1], bone->mAxis[2])),
                            code);
        }
        // The inherited scaling reaches the offset as it reached the bone vectors of the
        // skeleton, which the parent offset below takes away.
        if (!isRoot)
            t = t + bone->mSavedRotationOffset;
        if (matrix) {
            double translation[3];
            KgeAMatrixGetT(translation, *matrix);
            KgeRMatrix linear;
            // The translation goes through the matrix's linear part, while the rotation below uses
            // a matrix set up separately as a rotation.
            KgeRMatrixCopy(linear, *matrix);
            t = Times(t, linear) + Point(translation[0], translation[1], translation[2]);
            KgeRMatrix axes;
            KgeSetRM(axes, *matrix);
            r = EulerAngles(Product(EulerMatrix(r, code), axes), code);
        }
        if (!isRoot) {
            // Takes away the offset that AddFrameKeys adds when the translation is not kept in the
            // node's offset.
            t = t - Times(bone->mParentOffset, bone->mParentInverseAxisMatrix);
            // The inverse of the axis product that AddFrameKeys multiplies into a rotation. With
            // post- and pre-rotation at zero, a key made as q x axes x inverse parent axes comes
            // back as q. If the axes are in the pre-rotation instead, they are multiplied in first
            // and cancelled in the same way.
            const KgeRMatrix rest = Transposed(Product(bone->mAxisMatrix, bone->mParentInverseAxisMatrix));
            const KgeRMatrix local =
                Product(Product(Product(Transposed(XyzMatrix(bone->mSavedPostRotation)), EulerMatrix(r, code)),
                                XyzMatrix(bone->mSavedPreRotation)),
                        rest);
            r = EulerAngles(local, code);
        }
        // Back to the file's length unit: with a factor of 2.54, a value of 5.08 is written as 2.
        // The angles need no such step, as the header declares degrees.
        t = t * (1.0 / acclaim::LengthFactor(asf->mLengthUnit));
        // Undoes the turns of AddFrameKeys in reverse order, first the parent's axes, then the
        // bone's own. Swapped, they would not cancel unless the two sets of axes happen to
        // commute.
        if (bone->mParent)
            t = Times(t, bone->mParentAxisMatrix);
        t = Times(t, bone->mInverseAxisMatrix);

        Print(0, "%s ", bone->mName.Buffer());
        // Printed in the order of mDofs, the order in which AddFrameKeys assigns the numbers of a
        // line, so a bone with eRZ before eRX gets its z angle first.
        for (int i = 0; i < bone->mDofCount; ++i) {
            double value = 0.0;
            switch (bone->mDofs[i]) {
            case KZelAsfNode::eTX:
                value = t[0];
                break;
            case KZelAsfNode::eTY:
                value = t[1];
                break;
            case KZelAsfNode::eTZ:
                value = t[2];
                break;
            case KZelAsfNode::eRZ:
                value = r[2];
                break;
            case KZelAsfNode::eRY:
                value = r[1];
                break;
            default:
                value = r[0];
                break;
            }
            Print(0, " %.10g", value);
        }
        Print(0, "\n");
    }
    // Every child gets the same scaling matrix, which includes this bone's own scaling when it has
    // a scaling node and dofs.
    for (int i = 0; i < bone->GetChildCount(); ++i)
        WriteBone(asf, bone->GetChild(i), time, &scaling);
}

} // namespace zelsdk_2012_0
