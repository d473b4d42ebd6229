// The HTR sections, the header keys and their tables, the segment records and the printers of
// the HTR writer.

#include "formats/motion/kzelfilemotionanalysishtr.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelhtrindex.h"
#include "formats/motion/kzelmotionoptions.h"
#include "io/kzeliosettings.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Reads the header, hierarchy and base position sections of an HTR file into segment records and
// prints the sections for the writer. ReadMain is a state machine: a section title switches
// mSection, and other lines go to the reader of the current section. Header values set the units,
// scale and rotation order that the base positions are converted with, so the header has to come
// first. The hierarchy creates the segments, and the base positions must then follow in the same
// order. ReadMain succeeds at the first line after them that is not a known section title.
enum ESectionToken
{
    eHeader = 0,
    eHierarchy = 1,
    eBasePosition = 2,
    eEndOfFile = 3
};

enum EHeaderKey
{
    eFileType = 0,
    eDataType,
    eFileVersion,
    eNumSegments,
    eNumFrames,
    eDataFrameRate,
    eEulerRotationOrder,
    eCalibrationUnits,
    eRotationUnits,
    eGlobalAxisofGravity,
    eBoneLengthAxis,
    eScaleFactor
};

const int kMaxNameLength = 255;
const char kUnexpectedEnd[] = "Unexpected end of file";

} // namespace

const char* const KZelFileMotionAnalysisHtr::smType = "HTR";
const char* const KZelFileMotionAnalysisHtr::smDel = " \t\r\n";
const char* const KZelFileMotionAnalysisHtr::smCom = "#";

KToken KZelFileMotionAnalysisHtr::smSections[] = {
    {"[Header]", 0}, {"[SegmentNames&Hierarchy]", 0}, {"[BasePosition]", 0}, {"[EndOfFile]", 0}, {"", 0}};
KToken KZelFileMotionAnalysisHtr::smHeaderKeys[] = {
    {"FileType", 0},         {"DataType", 0},           {"FileVersion", 0},         {"NumSegments", 0},
    {"NumFrames", 0},        {"DataFrameRate", 0},      {"EulerRotationOrder", 0},  {"CalibrationUnits", 0},
    {"RotationUnits", 0},    {"GlobalAxisofGravity", 0}, {"BoneLengthAxis", 0},      {"ScaleFactor", 0},
    {"", 0}};
KToken KZelFileMotionAnalysisHtr::smFileTypes[] = {{"htr", 0}, {"", 0}};
KToken KZelFileMotionAnalysisHtr::smDataTypes[] = {{"HTRS", 0}, {"", 0}};
KToken KZelFileMotionAnalysisHtr::smEulerOrders[] = {{"ZYX", 0}, {"YXZ", 0}, {"XZY", 0}, {"ZXY", 0},
                                                    {"YZX", 0}, {"XYZ", 0}, {"", 0}};
// Runs parallel to smEulerOrders: the position of the name found there selects the code here. XZY
// is at position 2 and gets code 4. Change both tables together.
const int KZelFileMotionAnalysisHtr::smEulerOrderCodes[] = {0, 8, 4, 6, 2, 10};
KToken KZelFileMotionAnalysisHtr::smLengthUnits[] = {{"mm", 0}, {"cm", 0}, {"in", 0}, {"", 0}};
// Centimetres per unit, parallel to smLengthUnits: 10 mm become 1 cm, and 2 in become 5.08 cm.
const double KZelFileMotionAnalysisHtr::smLengthFactors[] = {0.1, 1.0, 2.54};
KToken KZelFileMotionAnalysisHtr::smAngleUnits[] = {{"Degrees", 0}, {"Radians", 0}, {"", 0}};
// Degrees per unit, parallel to smAngleUnits. The second factor is 180 divided by pi.
const double KZelFileMotionAnalysisHtr::smAngleFactors[] = {1.0, 57.29577951308232};
KToken KZelFileMotionAnalysisHtr::smAxes[] = {{"X", 0}, {"Y", 0}, {"Z", 0}, {"", 0}};

namespace htrdetail {

// The angles come in by axis, X, Y, Z, while KmEulerToMatrix takes them in the sequence of the
// order code. The axis row does the sorting: a row of 2, 0, 1 would pass Z, X, Y. A code outside
// the table is treated as 0.
void FileEulerToMatrix(double* m, const double* xyz, int orderCode)
{
    const int code = orderCode >= 0 && orderCode < KmEulerAxisCount ? orderCode : 0;
    const int* axes = KmEulerAxis[code];
    KgeMatrixIdentity(m);
    KmEulerToMatrix(m, xyz[axes[0]], xyz[axes[1]], xyz[axes[2]], code);
}

} // namespace htrdetail

// ---------------------------------------------------------------------------------------
// Segments

KZelHtrSegment::KZelHtrSegment() : mName{}, mParentName{}, mBaseTranslation(0.0, 0.0, 0.0, 1.0)
{
    KgeMatrixIdentity(mBaseRotation);
}

// Names too long for their buffers are cut, and null is stored as an empty name.
void KZelHtrSegment::SetNames(const char* name, const char* parentName)
{
    std::snprintf(mName, sizeof mName, "%s", name ? name : "");
    std::snprintf(mParentName, sizeof mParentName, "%s", parentName ? parentName : "");
}

// The values must already be converted: ReadBasePositionLine brings lengths to centimetres and
// angles to degrees first. The rotation is kept as a matrix, so later users do not need the order
// code of the file.
void KZelHtrSegment::SetBase(const KZelVector4& translation, const double* euler, int orderCode, double length)
{
    mBaseTranslation = KZelVector4(translation[0], translation[1], translation[2], 1.0);
    htrdetail::FileEulerToMatrix(mBaseRotation, euler, orderCode);
    mBoneLength = length;
}

// ---------------------------------------------------------------------------------------
// Life

KZelFileMotionAnalysisHtr::KZelFileMotionAnalysisHtr(bool messagesEnabled)
    : KZelTextFile(smType, smDel, smCom, true, messagesEnabled)
{
}

KZelFileMotionAnalysisHtr::~KZelFileMotionAnalysisHtr()
{
    FreeSegments();
    Close();
}

void KZelFileMotionAnalysisHtr::FreeSegments()
{
    for (int i = 0; i < mSegments.GetCount(); ++i)
        ZelSdkFreeObject(mSegments[i]);
    mSegments.Clear();
    // The index holds positions in the list just cleared, so it has to go with the segments.
    // Without it the lookups scan the list.
    ZelSdkFreeObject(mIndex);
    mIndex = nullptr;
    mRootSegment = -1;
}

// Call it again after segments are added or their names or nodes change, because the lookups trust
// an existing index and do not fall back to the list. If the allocation fails, mIndex stays null
// and they scan instead.
void KZelFileMotionAnalysisHtr::BuildIndex()
{
    ZelSdkFreeObject(mIndex);
    mIndex = ZelSdkAllocObject<KIndex>();
    if (!mIndex)
        return;
    for (int i = 0; i < mSegments.GetCount(); ++i) {
        // emplace keeps the entry that is already there, so of two segments with one name the
        // first is found, as in the linear scan.
        mIndex->mByName.emplace(mSegments[i]->mName, i);
        // Segments without a node are left out. FindSegmentByNode returns null for a null node
        // before it looks here.
        if (mSegments[i]->mNode)
            mIndex->mByNode.emplace(mSegments[i]->mNode, i);
    }
}

KZelHtrSegment* KZelFileMotionAnalysisHtr::FindSegment(const char* name) const
{
    if (!name)
        return nullptr;
    if (mIndex) {
        const auto found = mIndex->mByName.find(name);
        return found == mIndex->mByName.end() ? nullptr : mSegments.GetAt(found->second);
    }
    for (int i = 0; i < mSegments.GetCount(); ++i) {
        if (std::strcmp(mSegments.GetAt(i)->mName, name) == 0)
            return mSegments.GetAt(i);
    }
    return nullptr;
}

KZelHtrSegment* KZelFileMotionAnalysisHtr::FindSegmentByNode(const KZelNode* node) const
{
    if (!node)
        return nullptr;
    if (mIndex) {
        const auto found = mIndex->mByNode.find(node);
        return found == mIndex->mByNode.end() ? nullptr : mSegments.GetAt(found->second);
    }
    for (int i = 0; i < mSegments.GetCount(); ++i) {
        if (mSegments.GetAt(i)->mNode == node)
            return mSegments.GetAt(i);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Sections

bool KZelFileMotionAnalysisHtr::ReadMain()
{
    if (!FirstLine())
        return false;
    mSection = eSectionNone;
    bool headerSeen = false;
    bool hierarchySeen = false;
    for (;;) {
        // At the end of the file these three sections still go to their line readers, which report
        // what is missing. In any other state the end is a plain failure.
        const bool lineReader =
            mSection == eSectionHeader || mSection == eSectionHierarchy || mSection == eSectionBasePosition;
        if (Eof() && !lineReader)
            return false;
        InitTokens(smSections);
        switch (Handle(smSections)) {
        case eHeader:
            mSection = eSectionHeader;
            headerSeen = true;
            // There is no NextLine here: the rest of the title line goes to ReadHeaderLine, which
            // finds no key in it and steps on.
            continue;
        case eHierarchy:
            if (!headerSeen)
                return Fail("Header not found");
            // A repeated hierarchy section starts over. Old records left in the list would break
            // the count check at [BasePosition].
            FreeSegments();
            mSegmentIndex = 0;
            mSection = eSectionHierarchy;
            NextLine();
            hierarchySeen = true;
            continue;
        case eBasePosition:
            if (!hierarchySeen)
                return Fail("Hierarchy not found");
            // Base positions are matched to segments by position, so the list must be complete
            // before the first one is read.
            if (mSegments.GetCount() != mSegmentCount)
                return Fail("Bad segment count");
            mSection = eSectionBasePosition;
            mSegmentIndex = 0;
            NextLine();
            continue;
        case eEndOfFile:
            // Reaching the end marker inside this loop means that no line of segment data came
            // after the base positions, since such a line would have returned true.
            return Fail("Animation data not found");
        default:
            break;
        }
        switch (mSection) {
        case eSectionHeader:
            if (!ReadHeaderLine())
                return false;
            break;
        case eSectionHierarchy:
            if (!ReadHierarchyLine())
                return false;
            break;
        case eSectionBasePosition:
            if (!ReadBasePositionLine())
                return false;
            break;
        // The line just tested starts no known section, so it belongs to the animation data. It is
        // left as the current line for whoever reads the frames.
        case eSectionComplete:
            return true;
        default:
            // Outside a section, lines are skipped. This covers text before the header and
            // anything between the last hierarchy line and [BasePosition].
            NextLine();
            break;
        }
    }
}

// Reads the header alone, for the options that ReadHeaderLine sets from it. The result is true
// once another section title follows the header; a bad header value or the end of the file before
// that gives false.
bool KZelFileMotionAnalysisHtr::ReadOptions()
{
    bool found = false;
    bool read = false;
    if (FirstLine()) {
        mSection = eSectionNone;
        for (;;) {
            InitTokens(smSections);
            const int section = Handle(smSections);
            if (section == eHeader) {
                found = true;
                mSection = eSectionHeader;
                continue;
            }
            if (section > eHeader) {
                read = found;
                break;
            }
            // Before the header is found lines are skipped; after it, a header line that fails
            // ends the loop with read still false.
            if (found ? !ReadHeaderLine() : !NextLine())
                break;
        }
    }
    if (KZelIOSettings* settings = GetIOSettings())
        settings->SetBoolProp(motionoption::kHtrCreateReferenceNode, true);
    return read;
}

// ---------------------------------------------------------------------------------------
// Header

bool KZelFileMotionAnalysisHtr::ReadHeaderLine()
{
    if (Eof())
        return Fail(kUnexpectedEnd);
    InitTokens(smHeaderKeys);
    const int key = Handle(smHeaderKeys);
    // Handles unknown keys and the remainder of a line whose value has been read. A known key
    // returns without moving on, so its line takes two calls: one for the value and one that finds
    // no further key and steps to the next line.
    if (key < 0) {
        if (!NextLine())
            return Fail(kUnexpectedEnd);
        return true;
    }
    KZelIOSettings* settings = GetIOSettings();
    int value = 0;
    switch (key) {
    case eFileType:
        InitTokens(smFileTypes);
        mFileType = Handle(smFileTypes);
        if (mFileType < 0)
            return Fail("Unknown file type");
        break;
    case eDataType:
        InitTokens(smDataTypes);
        mDataType = Handle(smDataTypes);
        if (mDataType < 0)
            return Fail("Unknown data type");
        break;
    case eFileVersion:
        if (GetInteger(value))
            mFileVersion = value;
        else
            Warning("Can't read version");
        break;
    case eNumSegments:
        // Records are made per hierarchy line and matched against this count.
        if (!GetInteger(value) || value <= 0)
            return Fail("Can't read segment count");
        mSegmentCount = value;
        break;
    case eNumFrames:
        if (!GetInteger(value))
            return Fail("Can't read frame count");
        // A negative count is taken as no frames, and the option gets the corrected value.
        mFrameCount = value < 0 ? 0 : value;
        if (settings)
            settings->SetIntProp(motionoption::kImportFrameCount, mFrameCount);
        break;
    case eDataFrameRate:
        // A negative rate would put the frames backwards in time.
        if (!GetInteger(value) || value < 0)
            return Fail("Can't read data frame rate");
        mDataFrameRate = value;
        if (settings)
            settings->mImportMotionInfo.SetTimeMode(KTime::eTimeModeDefault, value);
        break;
    case eEulerRotationOrder:
        InitTokens(smEulerOrders);
        value = Handle(smEulerOrders);
        if (value < 0)
            return Fail("Unknown euler rotation order");
        mEulerOrder = value;
        // Later base positions are converted with this code. Header lines may come in any order,
        // because nothing is converted until the header is done.
        mRotationOrderCode = smEulerOrderCodes[value];
        break;
    case eCalibrationUnits:
        InitTokens(smLengthUnits);
        value = Handle(smLengthUnits);
        if (value < 0)
            Warning("Unknown calibration units");
        else
            mCalibrationUnits = value;
        // An unknown unit gives a warning and the unit in force stays, so the index is valid here
        // in both cases. Rotation units are stricter: an unknown one fails.
        mLengthFactor = smLengthFactors[mCalibrationUnits];
        break;
    case eRotationUnits:
        InitTokens(smAngleUnits);
        value = Handle(smAngleUnits);
        if (value < 0)
            return Fail("Unknown rotation units");
        mRotationUnits = value;
        mAngleFactor = smAngleFactors[value];
        break;
    case eGlobalAxisofGravity:
        InitTokens(smAxes);
        value = Handle(smAxes);
        if (value < 0)
            Warning("Unknown axis of gravity");
        else
            mGravityAxis = value;
        break;
    case eBoneLengthAxis:
        InitTokens(smAxes);
        value = Handle(smAxes);
        if (value < 0)
            return Fail("Unknown bone length axis");
        mBoneLengthAxis = value;
        break;
    case eScaleFactor: {
        double scale = 0.0;
        // Lengths are divided by it.
        if (!GetDouble(scale) || scale == 0.0 || !std::isfinite(scale))
            return Fail("Can't read scale factor");
        mScaleFactor = scale;
        break;
    }
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Hierarchy and base positions

bool KZelFileMotionAnalysisHtr::Fail(const char* message)
{
    Error("%s", message);
    return false;
}

// Prints the messages that follow position failed. Of three messages, failed = 1 prints the last
// one, and -1 prints all three.
void KZelFileMotionAnalysisHtr::ReportAfter(const char* const* messages, int count, int failed)
{
    for (int i = failed + 1; i < count; ++i)
        Error("%s", messages[i]);
}

bool KZelFileMotionAnalysisHtr::ReadHierarchyLine()
{
    static const char* const kMessages[] = {"Can't read segment name", "Can't read parent name", kUnexpectedEnd};
    if (Eof()) {
        ReportAfter(kMessages, 3, -1);
        return false;
    }
    char name[kMaxNameLength + 1];
    char parent[kMaxNameLength + 1];
    int failed = -1;
    // The chain stops at the first read that fails, and failed records its position in kMessages.
    // The order of the branches must match the order of the messages.
    if (!GetString(name, kMaxNameLength))
        failed = 0;
    else if (!GetString(parent, kMaxNameLength))
        failed = 1;
    else if (!NextLine())
        failed = 2;
    if (failed >= 0) {
        ReportAfter(kMessages, 3, failed);
        return false;
    }
    KZelHtrSegment* segment = ZelSdkAllocObject<KZelHtrSegment>();
    if (!segment)
        return false;
    // Both names were read in full before the record was made, so a broken line leaves no
    // half-filled segment in the list.
    segment->SetNames(name, parent);
    if (mSegments.Add(segment) < 0) {
        // The list did not take the record, so FreeSegments would not reach it.
        ZelSdkFreeObject(segment);
        return false;
    }
    // The section closes itself at the announced count, and further lines are skipped by ReadMain.
    // The list then holds exactly mSegmentCount segments, as [BasePosition] requires.
    if (++mSegmentIndex == mSegmentCount)
        mSection = eSectionNone;
    return true;
}

bool KZelFileMotionAnalysisHtr::ReadBasePositionLine()
{
    static const char* const kMessages[] = {"Can't read segment name", "Can't read segment base translation",
                                            "Can't read segment base rotation", "Can't read segment length",
                                            kUnexpectedEnd};
    if (Eof()) {
        Error("%s", kUnexpectedEnd);
        ReportAfter(kMessages, 5, -1);
        return false;
    }
    char name[kMaxNameLength + 1];
    double translation[3];
    double rotation[3];
    double length = 0.0;
    int failed = -1;
    if (!GetString(name, kMaxNameLength))
        failed = 0;
    else if (!GetVector(translation))
        failed = 1;
    else if (!GetVector(rotation))
        failed = 2;
    else if (!GetDouble(length))
        failed = 3;
    else if (!NextLine())
        failed = 4;
    if (failed >= 0) {
        ReportAfter(kMessages, 5, failed);
        return false;
    }
    // Brings file lengths to centimetres. With mm and a scale factor of 2 it is 0.1 / 2 = 0.05, so
    // a translation of 100 becomes 5. The header reader refuses a factor of 0, which keeps the
    // division valid.
    const double lengthScale = mLengthFactor / mScaleFactor;
    for (int i = 0; i < 3; ++i) {
        translation[i] *= lengthScale;
        // Radians become degrees here, so 1.5708 turns into about 90. Degrees are multiplied by 1.
        rotation[i] *= mAngleFactor;
    }
    length *= lengthScale;
    // Lines must repeat the segments in hierarchy order. The index is checked first because the
    // name comparison reads the record at that position.
    if (mSegmentIndex >= mSegments.GetCount() || std::strcmp(name, mSegments[mSegmentIndex]->mName) != 0)
        return false;
    mSegments[mSegmentIndex]->SetBase(KZelVector4(translation[0], translation[1], translation[2], 1.0), rotation,
                                      mRotationOrderCode, length);
    // The last segment completes the section. The index returns to 0, and ReadMain finishes on the
    // next line that is not a section title.
    if (++mSegmentIndex == mSegmentCount) {
        mSection = eSectionComplete;
        mSegmentIndex = 0;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Printers

void KZelFileMotionAnalysisHtr::PrintHeader(int segmentCount, int frameCount, int frameRate)
{
    Print(0, "[Header]\n");
    Print(0, "FileType HTR\n");
    Print(0, "DataType HTRS\n");
    Print(0, "FileVersion 1\n");
    Print(0, "NumSegments %d\n", segmentCount);
    Print(0, "NumFrames %d\n", frameCount);
    Print(0, "DataFrameRate %d\n", frameRate);
    Print(0, "EulerRotationOrder ZYX\n");
    Print(0, "CalibrationUnits mm\n");
    Print(0, "RotationUnits Degrees\n");
    Print(0, "GlobalAxisofGravity Y\n");
    Print(0, "BoneLengthAxis Y\n");
    Print(0, "ScaleFactor 1.0\n");
}

void KZelFileMotionAnalysisHtr::PrintHierarchyHeader() { Print(0, "[SegmentNames&Hierarchy]\n"); }

// A segment without a parent is given the parent name GLOBAL, because ReadHierarchyLine needs two
// names on the line.
void KZelFileMotionAnalysisHtr::PrintHierarchy(const char* name, const char* parentName)
{
    Print(0, "%s\t%s\n", name, parentName ? parentName : "GLOBAL");
}

void KZelFileMotionAnalysisHtr::PrintBasePositionHeader() { Print(0, "[BasePosition]\n"); }

// The columns follow the reads in ReadBasePositionLine: name, translation, rotation, length.
// Rotation goes out as X, Y, Z whatever the order of application, which the header states
// separately.
void KZelFileMotionAnalysisHtr::PrintBasePosition(const char* name, const KZelVector4& translation,
                                                  const KZelVector4& rotation, double length)
{
    Print(0, "%s\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\n", name, translation[0], translation[1],
          translation[2], rotation[0], rotation[1], rotation[2], length);
}

// Opens the frames of one segment, with its name as the section title. The frame lines that follow
// carry no name.
void KZelFileMotionAnalysisHtr::PrintFrameHeader(const char* name) { Print(0, "[%s]\n", name); }

// Ten significant digits are kept, against six with the plain %g of the BVH printers. The last
// column is written as 1.0 for each frame.
void KZelFileMotionAnalysisHtr::PrintFrame(int frame, const KZelVector4& translation, const KZelVector4& rotation)
{
    Print(0, "%d\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t1.0\n", frame, translation[0], translation[1],
          translation[2], rotation[0], rotation[1], rotation[2]);
}

void KZelFileMotionAnalysisHtr::PrintEndOfFile() { Print(0, "[EndOfFile]\n"); }

} // namespace zelsdk_2012_0
