// C3D files: blocks, processor formats, parameters, points, the written file and round
// trips. The files read are built here byte by byte.

#include "motion_markers_support.h"

#include "../support/motionchecks.h"
#include "../support/regressions.h"

#include "core/kzelmemoryallocator.h"
#include "formats/motion/kviconloaderbase.h"
#include "formats/motion/kzelfilevicon.h"
#include "io/kzelwriter.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

/// A C3D file put together from its parts, in one processor format.
struct C3dFile
{
    int mProcessor = KViconLoaderBase::eIntel;
    // The counts and frame numbers go into the header as they stand; Build does not check them
    // against mData. A well-formed file therefore needs, for each frame from mFirst to mLast
    // inclusive, mPoints calls of Point and then one of Analog. Tests of bad headers rely on being
    // free to break this.
    int mPoints = 1;
    int mAnalog = 0;
    int mFirst = 1;
    int mLast = 1;
    int mEvents = 0;
    // The sign picks the layout of the data: below 0, Point and Analog write floats; otherwise
    // they write 16-bit integers to be multiplied by this factor. A NaN is not below 0, so it
    // gives integers too.
    float mScale = -1.0f;
    float mRate = 100.0f;
    std::string mRecords;
    std::string mData;

    // Keeps the low 16 bits only, so -1 and 0xFFFF give the same two bytes, and 40000 is written
    // with its top bit set. eMips puts the high byte first, the other two formats the low byte.
    std::string Word(int value) const
    {
        const char lo = static_cast<char>(value & 0xFF);
        const char hi = static_cast<char>((value >> 8) & 0xFF);
        return mProcessor == KViconLoaderBase::eMips ? std::string{hi, lo} : std::string{lo, hi};
    }
    // Takes b[0] as the least significant byte, so it expects a little-endian host.
    std::string Float(float value) const
    {
        uint8_t b[4];
        std::memcpy(b, &value, 4);
        if (mProcessor == KViconLoaderBase::eMips)
            return std::string{char(b[3]), char(b[2]), char(b[1]), char(b[0])};
        // DEC swaps the two 16-bit halves and holds an exponent one higher in its top byte: 1.0f
        // is 00 00 80 3f in Intel order and becomes 80 40 00 00. Zero must skip this, since adding
        // 1 to its top byte would make it a nonzero number.
        if (mProcessor == KViconLoaderBase::eDec && value != 0.0f)
            return std::string{char(b[2]), char(b[3] + 1), char(b[0]), char(b[1])};
        return std::string(reinterpret_cast<const char*>(b), 4);
    }
    std::string Words(const std::vector<int>& values) const
    {
        std::string bytes;
        for (int v : values)
            bytes += Word(v);
        return bytes;
    }

    // Callers give a group a negative id and its parameters the same number made positive: ANALOG
    // is -2 and its LABELS are 2. The word 3 is the distance to the next record, counting its own
    // two bytes and the zero length of the description.
    void Group(const std::string& name, int id)
    {
        mRecords += char(name.size());
        mRecords += char(id);
        mRecords += name + Word(3) + '\0';
    }
    /// dimensions fastest-varying first, as the file stores them.
    void Parameter(const std::string& name, int type, const std::vector<int>& dimensions, const std::string& payload,
                   int id = 1, const std::string& description = "", int surplus = 0)
    {
        mRecords += char(name.size());
        mRecords += char(id);
        mRecords += name;
        // The distance to the next record, counted from this word itself: 2 for the word, 2 for
        // the type and the dimension count, then the dimensions, the payload, the description's
        // length byte and its text. LABELS with "A" and "B" at width 2 gives 2 + 2 + 2 + 4 + 1 + 0
        // = 11.
        mRecords += Word(static_cast<int>(2 + 2 + dimensions.size() + payload.size() + 1 + description.size()) +
                         surplus);
        mRecords += char(type);
        mRecords += char(dimensions.size());
        // A dimension is one byte, so 255 is the largest that can be written. That is why 300
        // labels need a second parameter or another dimension.
        for (int d : dimensions)
            mRecords += char(d);
        mRecords += payload;
        mRecords += char(description.size());
        mRecords += description;
        // These bytes are counted in the distance above but belong to no field, so a reader
        // reaches the next record only by following the distance, not by adding up the fields it
        // knows.
        mRecords += std::string(static_cast<size_t>(surplus), '\x7f');
    }
    void Text(const std::string& name, const std::string& text, int id = 1)
    {
        Parameter(name, -1, {static_cast<int>(text.size())}, text, id);
    }
    void Labels(const std::string& name, const std::vector<std::string>& labels, int width)
    {
        std::string payload;
        // Each label is padded with blanks, or cut, to exactly width characters, as the strings of
        // one parameter share a length: "A" at width 4 is stored as "A" and three blanks.
        for (const std::string& label : labels)
            payload += (label + std::string(static_cast<size_t>(width), ' ')).substr(0, static_cast<size_t>(width));
        Parameter(name, -1, {width, static_cast<int>(labels.size())}, payload);
    }
    // Encodes at once with the current mScale and mProcessor, so both must be set before the first
    // point. A point takes 16 bytes as floats and 8 as integers, where fractions of the
    // coordinates are cut off.
    void Point(double x, double y, double z, bool valid = true)
    {
        if (mScale < 0.0f) {
            mData += Float(static_cast<float>(x)) + Float(static_cast<float>(y)) + Float(static_cast<float>(z)) +
                     Float(valid ? 0.0f : -1.0f);
        } else {
            mData += Words({static_cast<int>(x), static_cast<int>(y), static_cast<int>(z)});
            mData += '\0';
            // The top bit of this last byte marks an integer point as invalid, as the fourth float
            // of -1 does in the real layout.
            mData += valid ? '\0' : '\x80';
        }
    }
    // Adds one frame's analog samples, which sit between that frame's points and the next frame's.
    // A reader that does not step over them takes every later point from the wrong place.
    void Analog()
    {
        for (int i = 0; i < mAnalog; ++i)
            mData += mScale < 0.0f ? Float(7.0f) : Word(7);
    }

    std::string Build() const
    {
        std::string section = std::string{1, 0x50, 8, char(83 + mProcessor)} + mRecords;
        // Fills up to a whole number of 512-byte blocks and leaves at least two zero bytes after
        // the last record, which end the list. With 510 bytes used in the last block 2 are added;
        // with 511 one would be too few, so a further block follows and 513 are added.
        section += std::string(512 - section.size() % 512 + (section.size() % 512 > 510 ? 512 : 0), '\0');
        // Blocks count from 1: the header is block 1 and the parameters start at block 2, so a
        // parameter section of one block puts the data at block 3.
        const int dataBlock = 2 + static_cast<int>(section.size() / 512);
        std::string header = std::string{2, 0x50} + Words({mPoints, mAnalog, mFirst, mLast, 0}) + Float(mScale) +
                             Words({dataBlock, 1}) + Float(mRate);
        // The fields so far take 24 bytes, so the 274 zeros lead to offset 298 for the word 12345
        // and 300 for the event count. The events themselves would start at 302; they stay zero
        // here, and tests that need some overwrite the bytes there.
        header += std::string(274, '\0') + Word(12345) + Word(mEvents);
        header += std::string(512 - header.size(), '\0');
        return header + section + mData;
    }
};

class C3dTest : public MarkerTest
{
protected:
    /// Imports the file's bytes into a new scene, kept in mRead.
    bool Read(const C3dFile& file, const std::function<void(KZelIOSettings&)>& change = nullptr)
    {
        // Each read gets a scene of its own, so children of an earlier file's reference node
        // cannot mix with the new ones. Node pointers taken before a second Read belong to the
        // earlier scene.
        mRead = KZelScene::Create(mManager, "read");
        return Import(Write("file.c3d", file.Build()), mRead, true, change);
    }
    KZelNode* Reference() { return Node("C3D:optical", mRead); }
    KZelNode* MarkerAt(int i) { return Reference() ? Reference()->GetChild(i) : nullptr; }

    /// The header's frame rate: first key at frame 1 of 100 per second.
    static KTime FrameAt(int frame) { return At(frame, 100.0); }

    KZelScene* mRead = nullptr;
};

TEST_F(C3dTest, DecFloatsAndTheirConversion)
{
    const std::string path = mFolder / "dec.bin";
    KZelFileVicon file;
    ASSERT_TRUE(file.Open(path.c_str(), "wb"));
    file.WriteDecFloat(1.0f);
    file.WriteDecFloat(0.0f);
    file.WriteDecFloat(-0.0f);
    file.WriteDecFloat(-2.0f);
    // The largest exponent cannot grow: it stays, and the sign with it.
    file.WriteDecFloat(std::numeric_limits<float>::max());
    ASSERT_TRUE(file.Commit());
    const std::string bytes = ReadBytes(path);
    // The length is given because the text holds zero bytes. -0.0f comes out as four zeros, losing
    // its sign, and -2.0f (00 00 00 c0 in Intel order) becomes 00 c1 00 00. For the largest float,
    // adding 1 to the top byte 7f would give 80 and turn the sign, so only the halves are swapped.
    EXPECT_EQ(bytes, std::string("\x80\x40\x00\x00"
                                 "\x00\x00\x00\x00"
                                 "\x00\x00\x00\x00"
                                 "\x00\xc1\x00\x00"
                                 "\x7f\x7f\xff\xff",
                                 20));

    struct Case
    {
        int mFrom;
        int mTo;
        uint8_t mIn[4];
        uint8_t mOut[4];
    };
    const Case cases[] = {
        {KViconLoaderBase::eDec, KViconLoaderBase::eIntel, {0x80, 0x40, 0x00, 0x00}, {0x00, 0x00, 0x80, 0x3f}},
        {KViconLoaderBase::eMips, KViconLoaderBase::eIntel, {0x3f, 0x80, 0x00, 0x00}, {0x00, 0x00, 0x80, 0x3f}},
        {KViconLoaderBase::eIntel, KViconLoaderBase::eDec, {0x00, 0x00, 0x80, 0x3f}, {0x80, 0x40, 0x00, 0x00}},
        {KViconLoaderBase::eMips, KViconLoaderBase::eDec, {0x3f, 0x80, 0x00, 0x00}, {0x80, 0x40, 0x00, 0x00}},
        {KViconLoaderBase::eIntel, KViconLoaderBase::eMips, {0x00, 0x00, 0x80, 0x3f}, {0x3f, 0x80, 0x00, 0x00}},
        {KViconLoaderBase::eDec, KViconLoaderBase::eMips, {0x80, 0x40, 0x00, 0x00}, {0x3f, 0x80, 0x00, 0x00}},
        // Zeros stay zeros; the smallest DEC exponent does not wrap into a negative NaN.
        {KViconLoaderBase::eDec, KViconLoaderBase::eIntel, {0x00, 0x80, 0x00, 0x00}, {0x00, 0x80, 0x00, 0x00}},
        {KViconLoaderBase::eDec, KViconLoaderBase::eIntel, {0x01, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x01, 0x00}},
        {KViconLoaderBase::eIntel, KViconLoaderBase::eDec, {0xff, 0xff, 0x7f, 0x7f}, {0x7f, 0x7f, 0xff, 0xff}},
    };
    for (const Case& c : cases) {
        uint8_t bytes[4];
        // ConvertFloat works in place, so it gets a copy and the table stays as it is.
        std::memcpy(bytes, c.mIn, 4);
        KViconLoaderBase::ConvertFloat(c.mFrom, c.mTo, bytes);
        EXPECT_EQ(std::memcmp(bytes, c.mOut, 4), 0) << c.mFrom << " -> " << c.mTo << ": " << int(bytes[0]) << " "
                                                     << int(bytes[1]) << " " << int(bytes[2]) << " " << int(bytes[3]);
    }
}

TEST(ViconValue, ElementsAndConversions)
{
    // Three strings of four characters, slowest-varying dimension first.
    const int dimensions[2] = {3, 4};
    // Cut into rows of four this is "ab  ", "cdef" and "gh  ": the blanks belong to the strings
    // and are not trimmed.
    char text[] = "ab  cdefgh  ";
    KViconValue strings(KViconValue::eChar, dimensions, 2, text);
    EXPECT_EQ(strings.GetElementCount(), 12);
    for (int k = 0; k < 3; ++k) {
        KViconValue* element = strings.GetElement(k);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetElementCount(), 4);
        // The length is passed with the pointer, since nothing here shows the element's text to
        // end in a zero.
        EXPECT_EQ(std::string(element->GetText(), 4), std::string(text + 4 * k, 4));
        // An element is an object of its own that the caller has to free.
        ZelSdkFreeObject(element);
    }
    EXPECT_EQ(strings.GetElement(3), nullptr);

    const int single = 1;
    KViconValue number(KViconValue::eFloat, &single, 1);
    // A setter returns what was stored, after conversion to the value's own type. Reading as an
    // integer cuts the fraction towards zero (-2.75 gives -2) and clamps to the range of the type
    // asked for, so an unsigned read of a negative gives 0 and 1e30 gives 32767.
    EXPECT_EQ(number.SetDouble(-2.75), -2.75);
    EXPECT_EQ(number.GetInt16(), -2);
    EXPECT_EQ(number.GetUInt8(), 0);
    EXPECT_EQ(number.SetFloat(1e30f), 1e30f);
    EXPECT_EQ(number.GetInt16(), 32767);
    EXPECT_EQ(number.GetText(), nullptr);
    KViconValue word(KViconValue::eInt16, &single, 1);
    EXPECT_EQ(word.SetInt32(70000), 32767);
    EXPECT_EQ(word.SetDouble(-12.9), -12.0);
    EXPECT_EQ(word.GetUInt16(), 0);
    KViconValue wide(KViconValue::eInt64, &single, 1);
    // 2^53 + 1 is the first whole number a double cannot hold; going through one would return a
    // number 1 lower.
    EXPECT_EQ(wide.SetInt64(INT64_C(9007199254740993)), INT64_C(9007199254740993));
    KViconValue empty;
    // A value without type or dimensions takes nothing in: setting returns 0 and reading gives 0.
    EXPECT_EQ(empty.SetInt8(5), 0);
    EXPECT_EQ(empty.GetDouble(), 0.0);
}

TEST_F(C3dTest, ScaleFactorsOutOfReasonAreReplaced)
{
    struct Case
    {
        float mScale;
        double mX;
    };
    // The point is 100 units along X, and the reader turns millimetres into centimetres and
    // negates X. A factor of 0.5 is kept: 100 * 0.5 * 0.1 = 5. The others give way to about
    // 0.1449, hence 1.449.
    const Case cases[] = {{0.0f, -1.449}, {5000.0f, -1.449}, {0.001f, -1.449}, {0.5f, -5.0},
                          {std::nanf(""), -1.449}};
    for (const Case& c : cases) {
        C3dFile file;
        file.mScale = c.mScale;
        file.Point(100, 0, 0);
        ASSERT_TRUE(Read(file)) << c.mScale;
        EXPECT_NEAR(Position(MarkerAt(0), FrameAt(1))[0], c.mX, 1e-5) << c.mScale;
    }
}

TEST_F(C3dTest, ProcessorFormatsReadTheSamePoints)
{
    for (const float scale : {-1.0f, 0.5f}) {
        std::vector<std::array<double, 3>> seen;
        // Intel must come first: its positions are checked against worked numbers and kept in
        // seen, and the other two formats must then match them exactly, without tolerance.
        for (const int processor : {KViconLoaderBase::eIntel, KViconLoaderBase::eDec, KViconLoaderBase::eMips}) {
            C3dFile file;
            file.mProcessor = processor;
            file.mScale = scale;
            file.mPoints = 2;
            file.mLast = 2;
            file.mAnalog = 1;
            file.Labels("LABELS", {"A", "B"}, 4);
            file.Point(100, -200, 300);
            file.Point(-4000, 50, 6);
            file.Analog();
            file.Point(10, 20, 30, false);
            file.Point(-1, -2, -3);
            file.Analog();
            ASSERT_TRUE(Read(file)) << processor;
            EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"A", "B"}));
            const std::array<double, 3> a = Position(Node("A", mRead), FrameAt(1));
            const std::array<double, 3> b = Position(Node("B", mRead), FrameAt(2));
            EXPECT_EQ(Occlusion(Node("A", mRead), FrameAt(2)), 1.0);
            EXPECT_EQ(Occlusion(Node("B", mRead), FrameAt(2)), 0.0);
            if (processor == KViconLoaderBase::eIntel) {
                // The file's (x, y, z) arrives as (-x, z, y) in centimetres. With the scale 0.5
                // the unit is 0.05, so (100, -200, 300) reads as (-5, 15, -10).
                const double unit = (scale < 0.0f ? 1.0 : scale) * 0.1;
                EXPECT_NEAR(a[0], -100 * unit, 1e-6);
                EXPECT_NEAR(a[1], 300 * unit, 1e-6);
                EXPECT_NEAR(a[2], -200 * unit, 1e-6);
                seen = {a, b};
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(a[c], seen[0][c]) << processor;
                EXPECT_EQ(b[c], seen[1][c]) << processor;
            }
        }
    }
}

TEST_F(C3dTest, ValuesAcrossBlockBoundariesReadAsWithin)
{
    for (const float scale : {-1.0f, 0.5f}) {
        C3dFile file;
        file.mScale = scale;
        file.mAnalog = 1;
        // A frame is 20 bytes as floats and 10 as integers, neither of which divides 512, so
        // frames fall across block ends at changing places. The 26th real frame starts at byte 500
        // and ends at 520; the 52nd integer frame has only its x in the first block.
        file.mLast = 120;
        for (int f = 0; f < 120; ++f) {
            file.Point(f, 2 * f, -f);
            file.Analog();
        }
        ASSERT_TRUE(Read(file));
        for (int f = 0; f < 120; ++f) {
            const std::array<double, 3> p = Position(MarkerAt(0), FrameAt(f + 1));
            const double unit = (scale < 0.0f ? 1.0 : scale) * 0.1;
            ASSERT_NEAR(p[0], -f * unit, 1e-6) << f;
            ASSERT_NEAR(p[1], -f * unit, 1e-6) << f;
            ASSERT_NEAR(p[2], 2 * f * unit, 1e-6) << f;
        }
    }
}

TEST_F(C3dTest, LabelsNameThePoints)
{
    C3dFile many;
    many.mPoints = 300;
    std::vector<std::string> first;
    std::vector<std::string> second;
    for (int i = 0; i < 300; ++i) {
        char name[8];
        std::snprintf(name, sizeof(name), "P%03d", i);
        (i < 255 ? first : second).push_back(name);
        many.Point(i, 0, 0);
    }
    // Strings past the 255th of a parameter are not taken: these are 400 in two planes.
    std::string planes;
    // Only the first 255 strings carry real names. Point 255 must come back as P255 from LABELS2;
    // if the reader went on into the 256th string here, it would be called Extra.
    for (int i = 0; i < 400; ++i)
        planes += i < 255 ? first[static_cast<size_t>(i)] + "  " : std::string("Extra ");
    many.Parameter("LABELS", -1, {6, 200, 2}, planes);
    many.Labels("LABELS2", second, 6);
    ASSERT_TRUE(Read(many));
    const std::vector<std::string> names = ChildNames(Reference());
    ASSERT_EQ(names.size(), 300u);
    EXPECT_EQ(names[0], "P000");
    EXPECT_EQ(names[254], "P254");
    EXPECT_EQ(names[255], "P255");
    EXPECT_EQ(names[299], "P299");

    C3dFile prefixed;
    prefixed.mPoints = 3;
    // Without USES_PREFIXES the text up to the first colon is dropped and a later colon becomes an
    // underscore, so "Subject:A:B" gives A_B. With the parameter set to 1, below, the prefix stays
    // and both colons are replaced.
    prefixed.Labels("LABELS", {"Subject:LFHD", "Subject:A:B", "RFHD"}, 14);
    for (int i = 0; i < 3; ++i)
        prefixed.Point(i, 0, 0);
    ASSERT_TRUE(Read(prefixed));
    EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"LFHD", "A_B", "RFHD"}));
    prefixed.Parameter("USES_PREFIXES", 2, {}, prefixed.Word(1));
    ASSERT_TRUE(Read(prefixed));
    EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"Subject_LFHD", "Subject_A_B", "RFHD"}));

    C3dFile unlabelled;
    unlabelled.mPoints = 10;
    for (int i = 0; i < 10; ++i)
        unlabelled.Point(i, 0, 0);
    // Labels of another group are not the points'.
    unlabelled.Group("ANALOG", -2);
    unlabelled.Parameter("LABELS", -1, {2, 1}, "CH", 2);
    ASSERT_TRUE(Read(unlabelled));
    const std::vector<std::string> numbered = ChildNames(Reference());
    ASSERT_EQ(numbered.size(), 10u);
    EXPECT_EQ(numbered[0], "0000");
    EXPECT_EQ(numbered[9], "0009");
}

TEST_F(C3dTest, UnitsAndScreenAxesPlaceThePoints)
{
    // A null axis leaves its parameter out of the file, so that the reader's default applies. The
    // rows show that default to equal "+X" with "+Z".
    struct Case
    {
        const char* mUnits;
        const char* mX;
        const char* mY;
        std::array<double, 3> mExpected;
    };
    // The file's point (1, 2, 3).
    const Case cases[] = {
        {"mm", "+X", "+Z", {-0.1, 0.3, 0.2}},
        {"m", nullptr, nullptr, {-100, 300, 200}},
        {"M ", nullptr, nullptr, {-100, 300, 200}},
        {"cm", nullptr, nullptr, {-1, 3, 2}},
        {"in", nullptr, nullptr, {-2.54, 7.62, 5.08}},
        {"ft", nullptr, nullptr, {-30.48, 91.44, 60.96}},
        {"pc", nullptr, nullptr, {-0.1, 0.3, 0.2}},
        {"mm", "+Y", "+Z", {0.3, -0.1, 0.2}},
        {"mm", "+Q", "-z", {-0.1, 0.3, -0.2}},
    };
    // Results are in centimetres, so "m" multiplies by 100 and "in" by 2.54. Case and a trailing
    // blank in the unit do not matter, and the unknown "pc" counts as millimetres. An unknown axis
    // such as "+Q" falls back likewise, while "-z" is understood and turns the sign of the third
    // coordinate only.
    for (const Case& c : cases) {
        C3dFile file;
        file.Text("UNITS", c.mUnits);
        if (c.mX)
            file.Text("X_SCREEN", c.mX);
        if (c.mY)
            file.Text("Y_SCREEN", c.mY);
        file.Point(1, 2, 3);
        ASSERT_TRUE(Read(file)) << c.mUnits;
        const std::array<double, 3> p = Position(MarkerAt(0), FrameAt(1));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], c.mExpected[i], 1e-5) << c.mUnits << " " << (c.mX ? c.mX : "") << " " << i;
    }
}

TEST_F(C3dTest, StartComesFromTheFirstFrameAndTheTimeCode)
{
    C3dFile file;
    file.Point(1, 2, 3);
    ASSERT_TRUE(Read(file));
    // Frame 1 at 100 frames per second lies at 0.01 s: the frame number is used as it is, not
    // counted from the file's first frame.
    EXPECT_NEAR(mSettings->GetKTimeProp(kImportStart, KTime()).GetSecondDouble(), 0.01, 1e-9);

    file.Group("TIMECODE", -3);
    // The four words are hours, minutes, seconds and frames, so this adds one hour to the 0.01 s
    // of the first frame. The first key has to sit exactly at the reported start.
    file.Parameter("TIMECODES", 2, {4}, file.Words({1, 0, 0, 0}), 3);
    ASSERT_TRUE(Read(file));
    KTime hour;
    hour.SetTime(1, 0, 0);
    const KTime start = mSettings->GetKTimeProp(kImportStart, KTime());
    EXPECT_NEAR((start - hour).GetSecondDouble(), 0.01, 1e-9);
    EXPECT_EQ(Curve(MarkerAt(0)->LclTranslation, 0)->GetKFCurve()->KeyGetTime(0), start);

    // A frame rate of 0 reads as 30 per second; frames above 32767 read as written.
    C3dFile late;
    late.mRate = 0.0f;
    // 40000 has the top bit of its word set and would turn negative if read as signed.
    late.mFirst = 40000;
    late.mLast = 40001;
    late.Point(1, 2, 3);
    late.Point(1, 2, 3);
    ASSERT_TRUE(Read(late));
    EXPECT_NEAR(mSettings->GetKTimeProp(kImportStart, KTime()).GetSecondDouble(), 40000 / 30.0, 1e-3);
    EXPECT_EQ(mSettings->GetIntProp(kImportFrameCount, 0), 2);
}

TEST_F(C3dTest, InvalidPointsAreOccluded)
{
    for (const float scale : {-1.0f, 0.5f}) {
        C3dFile file;
        file.mScale = scale;
        file.mPoints = 3;
        file.Point(1, 1, 1);
        file.Point(2, 2, 2, false);
        // The third point lies just on the valid side in both layouts. A residual of -0.5 is
        // negative but does not reach -1, and the byte 7f has each bit set except the top one, the
        // one that marks a point invalid.
        if (scale < 0.0f)
            file.mData += file.Float(3) + file.Float(3) + file.Float(3) + file.Float(-0.5f);
        else
            file.mData += file.Words({3, 3, 3}) + std::string("\x05\x7f", 2);
        ASSERT_TRUE(Read(file));
        EXPECT_EQ(Occlusion(MarkerAt(0), FrameAt(1)), 0.0);
        EXPECT_EQ(Occlusion(MarkerAt(1), FrameAt(1)), 1.0);
        EXPECT_EQ(Occlusion(MarkerAt(2), FrameAt(1)), 0.0);
    }
}

TEST_F(C3dTest, RecordBudgetsAreKept)
{
    C3dFile file;
    file.mPoints = 2;
    file.Point(1, 1, 1);
    file.Point(2, 2, 2);
    // Surplus bytes of a record are skipped; a value bigger than its record is not read; four
    // dimensions of 255 make no allocation.
    file.Parameter("NOTE", -1, {3}, "abc", 1, "first", 40);
    // 255 to the fourth power is over four thousand million elements, against a payload of 16
    // bytes.
    file.Parameter("HUGE", 4, {255, 255, 255, 255}, std::string(16, '\x01'));
    file.Parameter("LOCKED", 2, {2}, file.Words({1, 2}), 1, "text");
    // Steps back over the whole LOCKED record, 22 bytes, to its first byte and makes the name
    // length negative, which marks a locked parameter. This works only while LOCKED is the last
    // record, so it must come before the labels are added. The labels can be found only if the
    // reader takes the length without its sign.
    file.mRecords[file.mRecords.size() - (2 + 2 + 1 + 4 + 1 + 4 + 2 + 6)] = char(-6);
    file.Labels("LABELS", {"L1", "L2"}, 3);
    ASSERT_TRUE(Read(file));
    EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"L1", "L2"}));

    // Offsets of 0 and 1 end the section after their record.
    for (const int offset : {0, 1}) {
        C3dFile last;
        last.mPoints = 2;
        last.Point(1, 1, 1);
        last.Point(2, 2, 2);
        last.Labels("LABELS", {"A", "B"}, 2);
        // Position 8 is the record's distance word: one byte of name length, one of id and the six
        // letters of LABELS come before it.
        last.mRecords.replace(2 + 6, 2, last.Word(offset));
        last.Labels("LABELS2", {"C", "D"}, 2);
        ASSERT_TRUE(Read(last));
        EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"A", "B"})) << offset;
    }
}

TEST_F(C3dTest, CountsTheFileCannotHoldFailTheHeader)
{
    struct Case
    {
        const char* mWhat;
        int mPoints;
        int mEvents;
        int mFirst;
        int mLast;
    };
    const Case cases[] = {
        {"no points", 0, 0, 1, 1},
        {"point count -1", 0xFFFF, 0, 1, 1},
        {"event count -1", 1, 0xFFFF, 1, 1},
        {"last frame before first", 1, 0, 5, 4},
    };
    for (const Case& c : cases) {
        // The words 0xFFFF are meant to be read as -1. The point data is present in each case, so
        // the header alone decides the failure.
        C3dFile file;
        file.mPoints = c.mPoints;
        file.mEvents = c.mEvents;
        file.mFirst = c.mFirst;
        file.mLast = c.mLast;
        file.Point(1, 2, 3);
        EXPECT_FALSE(Read(file)) << c.mWhat;
        // The import is refused without setting an error code.
        EXPECT_EQ(mErrorId, 0) << c.mWhat;
    }
    C3dFile magic;
    magic.Point(1, 2, 3);
    std::string bytes = magic.Build();
    bytes[1] = 0x40;
    EXPECT_FALSE(Import(Write("magic.c3d", bytes), KZelScene::Create(mManager, "magic")));

    // Two events: times, display flags and labels.
    C3dFile events;
    events.mEvents = 2;
    events.Point(1, 2, 3);
    std::string withEvents = events.Build();
    const std::string list = events.Float(0.5f) + events.Float(1.5f) + std::string{0, 1} + "HEEL" + "TOE ";
    // Event times, then one flag byte each, then four-character labels: 8 + 2 + 8 = 18 bytes. As
    // many bytes are replaced as are put in, so the header keeps its 512 bytes and the following
    // blocks stay in place.
    withEvents.replace(302, list.size(), list);
    EXPECT_TRUE(Import(Write("events.c3d", withEvents), KZelScene::Create(mManager, "events")));
}

TEST_F(C3dTest, IntegerExportTruncatesToTheScale)
{
    KZelNode* m = Marker("M");
    Track(m, {{{-1, 0, 0}}, {}});
    const std::string path = mFolder / "int.c3d";
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& s) {
        s.SetIntProp(kExportFrameCount, 1);
        s.SetBoolProp(kExportRealFormat, false);
    }));
    const std::string bytes = ReadBytes(path);
    // One integer point is 8 bytes, and nothing pads the data to a full block.
    ASSERT_EQ(bytes.size() % 512, 8u);
    const std::string point = bytes.substr(bytes.size() - 8);
    // -1 cm on X is 10 mm in the file; divided by 0.14490029 that is 69.01, cut to 69, or 0x45.
    // Reading gives 69 * 0.14490029 = 9.9981 mm, hence the -0.99981 below rather than -1.
    EXPECT_EQ(point, std::string("\x45\x00\x00\x00\x00\x00\x00\x00", 8));
    // Scale factor and header words of an integer file.
    EXPECT_EQ(bytes.substr(12, 4), std::string("\x14\x3f\xbe\x60", 4));
    KZelScene* read = KZelScene::Create(mManager, "read");
    ASSERT_TRUE(Import(path, read));
    EXPECT_NEAR(Position(Node("M", read), KTime())[0], -0.99981, 1e-5);
}

TEST_F(C3dTest, IntegerExportBeyondSixteenBitsFailsAndKeepsTheOldFile)
{
    KZelNode* m = Marker("M");
    // 600 cm is 6000 mm, or some 41400 units of the integer scale, more than the 32767 a signed
    // word holds. The first frame would fit, so the failure comes from the second.
    Track(m, {{{0, 0, 0}, {600, 0, 0}}, {}});
    const std::string path = Write("keep.c3d", "old contents");
    EXPECT_FALSE(Export(path, mScene, [](KZelIOSettings& s) {
        s.SetIntProp(kExportFrameCount, 2);
        s.SetBoolProp(kExportRealFormat, false);
    }));
    EXPECT_EQ(mErrorId, KZelWriter::eDocumentNotSupported);
    EXPECT_NE(mErrorText.find("real format"), std::string::npos) << mErrorText;
    EXPECT_EQ(ReadBytes(path), "old contents");
    // Counts the files in the folder to show that the failed export left no partial file beside
    // the old one.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
    // The real format holds it.
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& s) { s.SetIntProp(kExportFrameCount, 2); }));
}

TEST_F(C3dTest, FrameRangeMustFitSixteenBits)
{
    KZelNode* m = Marker("M");
    Track(m, {{{1, 2, 3}}, {}});
    const std::string path = mFolder / "range.c3d";
    struct Case
    {
        int mFrames;
        int mStartFrame;
        bool mWritten;
    };
    // No count (0) writes the animated span from its start.
    const Case cases[] = {{1, 65535, true}, {2, 65535, false}, {0, 0, true}, {65537, 0, false}, {1, -1, false}};
    // The last frame is the start plus the count less one and must not exceed 65535: one frame
    // from 65535 is written, two are refused, and so are 65537 frames from 0. A start before 0
    // fails too.
    for (const Case& c : cases) {
        const bool written = Export(path, mScene, [&c](KZelIOSettings& s) {
            s.SetIntProp(kExportFrameCount, c.mFrames);
            s.SetKTimeProp(kExportStart, Frame(c.mStartFrame));
        });
        EXPECT_EQ(written, c.mWritten) << c.mFrames << " from " << c.mStartFrame;
        if (!c.mWritten) {
            EXPECT_EQ(mErrorId, KZelWriter::eDocumentNotSupported);
            EXPECT_EQ(mErrorText, "Vicon C3D only support frame range [0, 65536]");
        }
    }
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& s) {
        s.SetIntProp(kExportFrameCount, 1);
        s.SetKTimeProp(kExportStart, Frame(65535));
    }));
    ASSERT_TRUE(Import(path, KZelScene::Create(mManager, "read")));
    EXPECT_NEAR(mSettings->GetKTimeProp(kImportStart, KTime()).GetSecondDouble(), 65535 / 30.0, 1e-3);
}

TEST_F(C3dTest, RoundTripsKeepNamesGapsAndPositions)
{
    std::vector<KZelNode*> markers;
    for (int i = 0; i < 300; ++i) {
        char name[32];
        // Marker 7 alone has a prefix, which comes back cut off as Hand7. With 300 markers the
        // labels pass the 255 strings that the reader takes from one parameter.
        std::snprintf(name, sizeof(name), i == 7 ? "Actor:Hand%d" : "M%d", i);
        markers.push_back(Marker(name));
        // The second frame of every third marker is occluded. No coordinate goes beyond about 200
        // cm, well inside the 474 cm that 32767 integer units reach, so the integer pass can write
        // them all.
        Track(markers.back(), {{{i * 0.5, -i * 0.25, 100.0 - i}, {i * 0.5 + 1, -i * 0.25, 100.0 - i}, {0, 0, 0}},
                               {false, i % 3 == 0, false}});
    }
    for (const bool real : {true, false}) {
        const std::string path = mFolder / (real ? "real.c3d" : "int.c3d");
        ASSERT_TRUE(Export(path, mScene, [real](KZelIOSettings& s) {
            s.SetIntProp(kExportFrameCount, 3);
            s.SetBoolProp(kExportRealFormat, real);
        }));
        KZelScene* read = KZelScene::Create(mManager, "read");
        ASSERT_TRUE(Import(path, read)) << mErrorText;
        const std::vector<std::string> names = ChildNames(Node("C3D:optical", read));
        ASSERT_EQ(names.size(), 300u);
        // Precision: a float of millimetres, or one unit of 0.14490029 mm.
        const double precision = real ? 1e-5 : 0.0145;
        for (int i = 0; i < 300; ++i) {
            EXPECT_EQ(names[static_cast<size_t>(i)], i == 7 ? "Hand7" : "M" + std::to_string(i));
            KZelNode* back = Node(names[static_cast<size_t>(i)].c_str(), read);
            for (int f = 0; f < 3; ++f) {
                const double occluded = Occlusion(markers[static_cast<size_t>(i)], Frame(f));
                ASSERT_EQ(Occlusion(back, Frame(f)), occluded) << i << " " << f;
                // An occluded frame is compared for its occlusion only, as its position need not
                // survive.
                if (occluded > 0.5)
                    continue;
                const std::array<double, 3> written = Position(markers[static_cast<size_t>(i)], Frame(f));
                const std::array<double, 3> p = Position(back, Frame(f));
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(p[c], written[c], precision) << i << " " << f << " " << c;
            }
        }
        read->Destroy();
    }
}

TEST_F(C3dTest, CutFilesFailOrReadWhatIsThere)
{
    C3dFile file;
    file.mPoints = 2;
    file.mLast = 3;
    file.mEvents = 1;
    file.Labels("LABELS", {"A", "B"}, 2);
    file.Text("UNITS", "mm");
    for (int f = 0; f < 6; ++f)
        file.Point(f, 1, 2);
    std::string bytes = file.Build();
    bytes.replace(302, 9, file.Float(1.0f) + std::string{0} + "EVNT");
    MotionImportSession session(*mManager);
    // Cuts at each length through the header and the first bytes of the parameters, then at every
    // seventh, and again at each one in the last 200 bytes. That end covers all 96 bytes of point
    // data, and the single steps make sure the uncut file is tried as well.
    for (size_t size = 0; size <= bytes.size(); size += size < 520 || size > bytes.size() - 200 ? 1 : 7)
        ASSERT_EQ(session.BrokenMarkerPromise(mFolder.Path(), bytes.substr(0, size), "c3d",
                                              static_cast<long>(size / 8)),
                  "")
            << size;
}

TEST_F(C3dTest, FuzzRegressionsKeepTheImportPromises)
{
    MotionImportSession session(*mManager);
    const std::vector<RegressionInput> inputs = RegressionInputs("formats", "c3d");
    // Without this an empty or misplaced input folder would let the test pass having tried
    // nothing.
    ASSERT_FALSE(inputs.empty());
    for (const RegressionInput& input : inputs)
        EXPECT_EQ(session.BrokenMarkerPromise(mFolder.Path(), input.mBytes, "c3d",
                                              static_cast<long>(input.mBytes.size() / 8)),
                  "")
            << input.mName;
}

} // namespace
