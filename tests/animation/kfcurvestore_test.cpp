#include "../fileio/zelfixture.h"
#include "../support/curverecord.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"
#include "kfcurvefixture.h"

#include "animation/kfcurve.h"
#include "fileio/kzel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zeltest {
namespace {

using Fields = std::function<void(KZel&)>;

/// A memory project whose main section holds one "Curve" block with the given fields.
std::string Project(bool binary, const Fields& fields, bool compress = true)
{
    KZel file;
    file.Zel7Support(true);
    file.CompressArrays(compress);
    EXPECT_TRUE(CreateInMemory(file, binary));
    file.FieldWriteBegin("Curve");
    file.FieldWriteBlockBegin();
    fields(file);
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
    bool closed = false;
    std::string bytes = CloseToBytes(file, &closed);
    EXPECT_TRUE(closed) << file.GetLastErrorString();
    return bytes;
}

/// Opens the project and runs read inside its "Curve" block; false when that cannot be reached.
bool InCurveBlock(std::string bytes, const std::function<bool(KZel&)>& read)
{
    KZel file;
    file.Zel7Support(true);
    if (!file.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true))
        return false;
    bool result = false;
    if (file.FieldReadBegin("Curve") && file.FieldReadBlockBegin()) {
        result = read(file);
        file.FieldReadBlockEnd();
        file.FieldReadEnd();
    }
    file.ProjectClose();
    return result;
}

class StoreTest : public CurveTest
{
protected:
    std::string Store(KFCurve& curve, bool binary, int version, bool colour = false, bool onlyDefaults = false)
    {
        return Project(binary, [&](KZel& file) {
            mStored = curve.ZelStore(&file, onlyDefaults, colour, static_cast<KFCurve::ZelStoreVersionID>(version));
        });
    }
    bool Retrieve(const std::string& bytes, KFCurve& curve, bool colour = false)
    {
        return InCurveBlock(bytes, [&](KZel& file) { return curve.ZelRetrieve(&file, false, colour); });
    }

    /// Keys of every kind the writer has letters for. The auto keys that the list of 4004
    /// writes as slopes are placed so that their slopes read back to the same letters.
    void FillEveryKind(KFCurve& curve)
    {
        KFCurveKey key;
        const auto add = [&](double seconds) { ASSERT_GE(curve.KeyAdd(Seconds(seconds), key), 0); };
        key.Set(Seconds(0), 1.0f, KFCURVE_INTERPOLATION_CONSTANT, 0);
        add(0);
        key.Set(Seconds(1), 2.0f, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_NEXT);
        add(1);
        key.Set(Seconds(2), 0.5f, KFCURVE_INTERPOLATION_LINEAR, 0);
        add(2);
        key.Set(Seconds(3), 1.5f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1.25f, -0.75f,
                KFCURVE_WEIGHTED_RIGHT, 0.25f);
        add(3);
        key.Set(Seconds(4), -1.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER_BREAK, 0.5f, 2.0f,
                KFCURVE_WEIGHTED_ALL, 0.6f, 0.15f);
        add(4);
        key.SetTCB(Seconds(5), 3.0f, 0.25f, -0.5f, 0.75f);
        add(5);
        key.Set(Seconds(6), 2.5f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 12.5f, -12.5f);
        add(6);
        key.Set(Seconds(7), 2.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK, 40.0f, 0.0f);
        add(7);
        key.Set(Seconds(8), 4.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, -1.0f, 0.5f);
        add(8);
        key.Set(Seconds(9), 1.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP);
        add(9);
        key.Set(Seconds(10), 1.0f);
        add(10);
        curve.SetValue(7.5f);
        curve.SetPreExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
        curve.SetPreExtrapolationCount(2);
        curve.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_MIRROR_REPETITION);
        curve.SetPostExtrapolationCount(KFCURVE_EXTRAPOLATION_UNLIMITED);
        const float colour[3] = {0.25f, 0.5f, 0.75f};
        curve.SetColor(colour);
    }

    bool mStored = false;
};

// ---------------------------------------------------------------------------------------------
// Round trips.

TEST_F(StoreTest, EveryKeyVersionReadsBackToTheSameRecord)
{
    for (int version : {4004, 4005, 4007, 4008}) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::to_string(version) + (binary ? " binary" : " ASCII"));
            KFCurve original;
            FillEveryKind(original);
            const std::string first = Store(original, binary, version, true);
            ASSERT_TRUE(mStored);
            KFCurve read;
            ASSERT_TRUE(Retrieve(first, read, true));
            ASSERT_EQ(read.KeyGetCount(), original.KeyGetCount());
            EXPECT_EQ(read.GetValue(), 7.5f);
            EXPECT_EQ(read.GetPreExtrapolation(), KFCURVE_EXTRAPOLATION_REPETITION);
            EXPECT_EQ(read.GetPreExtrapolationCount(), 2u);
            EXPECT_EQ(read.GetPostExtrapolation(), KFCURVE_EXTRAPOLATION_MIRROR_REPETITION);
            EXPECT_EQ(read.GetPostExtrapolationCount(), KFCURVE_EXTRAPOLATION_UNLIMITED);
            EXPECT_EQ(read.GetColor()[2], 0.75f);
            // Arrays keep every attribute bit; text arrays of 4007 keep the data words as
            // floats of seven digits, which weight words do not survive.
            const bool exact = version >= 4007 && (binary || version == 4008);
            for (int i = 0; i < read.KeyGetCount(); ++i) {
                EXPECT_EQ(read.KeyGetTime(i), original.KeyGetTime(i)) << i;
                EXPECT_EQ(read.KeyGetValue(i), original.KeyGetValue(i)) << i;
                EXPECT_EQ(read.KeyGetInterpolation(i), original.KeyGetInterpolation(i)) << i;
                if (exact) {
                    EXPECT_TRUE(KFCurve::KeyAttrEqual(*read.InternalPriKeyAttrGetPtr(i), *original.InternalPriKeyAttrGetPtr(i))) << i;
                }
            }
            EXPECT_EQ(Store(read, binary, version, true), first);
        }
    }
}

TEST_F(StoreTest, ArraysHoldOneRecordPerRunOfASharedRecord)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(mCurve.KeyAppendFast(Seconds(i), float(i)), i);
    // Runs of 3 and 2 keys on two records.
    KPriFCurveKeyAttr content{};
    content.mFlags = KFCURVE_INTERPOLATION_CUBIC | KFCURVE_TANGEANT_USER;
    content.mData[0] = 1.0f;
    content.mWeight[0] = content.mWeight[1] = 3333;
    KPriFCurveKeyAttr* first = KFCurve::KeyAttrNew(content);
    content.mFlags = KFCURVE_INTERPOLATION_LINEAR;
    KPriFCurveKeyAttr* second = KFCurve::KeyAttrNew(content);
    for (int i = 0; i < 5; ++i) {
        KPriFCurveKey* key = mCurve.InternalPriKeyGetPtr(i);
        KFCurve::KeyAttrRelease(key->mAttr);
        key->mAttr = i < 3 ? first : second;
        (i < 3 ? first : second)->mRefCount.fetch_add(1);
    }
    KFCurve::KeyAttrRelease(first);
    KFCurve::KeyAttrRelease(second);

    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        const std::string bytes = Store(mCurve, binary, 4008);
        EXPECT_TRUE(InCurveBlock(bytes, [](KZel& file) {
            int flags = 0, data = 0, counts = 0;
            EXPECT_TRUE(file.FieldReadBegin("KeyAttrFlags"));
            file.FieldReadArrayUI(flags);
            file.FieldReadEnd();
            EXPECT_TRUE(file.FieldReadBegin("KeyAttrDataFloat"));
            if (file.IsBinary())
                file.FieldReadArrayF(data);
            else
                file.FieldReadArrayI(data);
            file.FieldReadEnd();
            EXPECT_TRUE(file.FieldReadBegin("KeyAttrRefCount"));
            const unsigned* runs = file.FieldReadArrayUI(counts);
            EXPECT_EQ(flags, 2);
            EXPECT_EQ(data, 8);
            EXPECT_EQ(counts, 2);
            if (counts == 2) {
                EXPECT_EQ(runs[0], 3u);
                EXPECT_EQ(runs[1], 2u);
            }
            return true;
        }));
        KFCurve read;
        ASSERT_TRUE(Retrieve(bytes, read));
        ASSERT_EQ(read.KeyGetCount(), 5);
        const KPriFCurveKeyAttr* a = read.InternalPriKeyAttrGetPtr(0);
        const KPriFCurveKeyAttr* b = read.InternalPriKeyAttrGetPtr(3);
        EXPECT_NE(a, b);
        EXPECT_EQ(read.InternalPriKeyAttrGetPtr(2), a);
        EXPECT_EQ(read.InternalPriKeyAttrGetPtr(4), b);
        EXPECT_EQ(a->mRefCount.load(), 3);
        EXPECT_EQ(b->mRefCount.load(), 2);
        EXPECT_EQ(a->mData[0], 1.0f);
        EXPECT_EQ(b->mFlags, KFCURVE_INTERPOLATION_LINEAR);
    }
}

TEST_F(StoreTest, TextArraysOf4008HoldTheDataWordsAsIntegers)
{
    Fill(mCurve, {{0, 1}, {1, 2}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f, 0.25f);
    mCurve.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
    mCurve.SetPostExtrapolationCount(KFCURVE_EXTRAPOLATION_UNLIMITED);
    const std::string text = Store(mCurve, false, 4008);
    // Both weights 3333: the word 3333 + 3333 x 65536.
    EXPECT_NE(text.find(",218434821,"), std::string::npos) << text;
    EXPECT_NE(text.find("; This array contains optimized data. Do not edit."), std::string::npos) << text;
    EXPECT_NE(text.find("Repetition: -1"), std::string::npos) << text;
    KFCurve read;
    ASSERT_TRUE(Retrieve(text, read));
    ASSERT_EQ(read.KeyGetCount(), 2);
    EXPECT_EQ(read.InternalPriKeyAttrGetPtr(0)->mWeight[0], 3333);
    EXPECT_EQ(read.InternalPriKeyAttrGetPtr(0)->mWeight[1], 3333);
    EXPECT_EQ(read.GetPostExtrapolationCount(), KFCURVE_EXTRAPOLATION_UNLIMITED);

    const std::string older = Store(mCurve, false, 4007);
    EXPECT_EQ(older.find(",218434821,"), std::string::npos) << "4007 keeps them as floats";
}

TEST_F(StoreTest, WhatIsWrittenWithoutKeysOrWithDefaultsOnly)
{
    mCurve.SetValue(2.0f);
    mCurve.SetPreExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
    const auto fields = [](const std::string& bytes) {
        std::vector<std::string> names;
        InCurveBlock(bytes, [&](KZel& file) {
            for (int i = 0; i < file.FieldGetCount(); ++i)
                names.push_back(file.FieldGetName(i));
            return true;
        });
        return names;
    };
    EXPECT_EQ(fields(Store(mCurve, true, 4008, true)), std::vector<std::string>({"Color", "Default"}));
    EXPECT_EQ(fields(Store(mCurve, true, 4008, true, true)), std::vector<std::string>({"Default"}));

    // Constant with no repetition writes no extrapolation; another version is refused.
    Fill(mCurve, {{0, 0}});
    mCurve.SetPreExtrapolation(KFCURVE_EXTRAPOLATION_CONST);
    EXPECT_EQ(fields(Store(mCurve, false, 4005)), std::vector<std::string>({"Default", "Key", "KeyCount", "KeyVer"}));
    Store(mCurve, true, 4006);
    EXPECT_FALSE(mStored);
    EXPECT_FALSE(mCurve.ZelStore(nullptr, false, false, KFCurve::eZelStoreVersion4008));
}

TEST_F(StoreTest, ProjectsOnDiskBinaryAndText)
{
    ScratchFolder folder;
    FillEveryKind(mCurve);
    for (bool binary : {true, false}) {
        const std::string path = folder / (binary ? "curve-binary.zel" : "curve-text.zel");
        {
            KZel file;
            file.Zel7Support(true);
            file.CompressArrays(true);
            ASSERT_TRUE(file.ProjectCreate(path.c_str(), nullptr, binary, false));
            file.FieldWriteBegin("Curve");
            file.FieldWriteBlockBegin();
            EXPECT_TRUE(mCurve.ZelStore(&file, false, true, KFCurve::eZelStoreVersion4008));
            file.FieldWriteBlockEnd();
            file.FieldWriteEnd();
            ASSERT_TRUE(file.ProjectClose()) << file.GetLastErrorString();
        }
        KZel file;
        file.Zel7Support(true);
        ASSERT_TRUE(file.ProjectOpen(path.c_str(), nullptr, false, true)) << file.GetLastErrorString();
        ASSERT_TRUE(file.FieldReadBegin("Curve") && file.FieldReadBlockBegin());
        KFCurve* read = KFCurveCreate(&file, false, true);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->KeyGetCount(), mCurve.KeyGetCount());
        EXPECT_EQ(read->GetColor()[0], 0.25f);
        read->Destroy();
        file.ProjectClose();
    }
}

// ---------------------------------------------------------------------------------------------
// Older and hand-made records.

/// One field holding one array.
template <typename T>
void ArrayField(KZel& file, const char* name, void (KZel::*write)(int, const T*, int, int), int count, const T* values)
{
    file.FieldWriteBegin(name);
    (file.*write)(count, values, 1, 0);
    file.FieldWriteEnd();
}

/// A key list record of one version: "KeyVer" (unless 0), "KeyCount" and the list.
Fields List(int version, int count, const std::function<void(KZel&)>& keys)
{
    return [=](KZel& file) {
        file.FieldWriteD("Default", 0.0);
        if (version != 0)
            file.FieldWriteI("KeyVer", version);
        file.FieldWriteI("KeyCount", count);
        file.FieldWriteBegin("Key");
        keys(file);
        file.FieldWriteEnd();
    };
}

void Key(KZel& file, double seconds, double value, const char* letters, std::initializer_list<double> numbers = {})
{
    file.FieldWriteT(Seconds(seconds));
    file.FieldWriteD(value);
    // Letters and numbers in their order: a '#' stands for the next number.
    auto number = numbers.begin();
    for (const char* c = letters; *c; ++c) {
        if (*c == '#')
            file.FieldWriteD(*number++);
        else
            file.FieldWriteCH(*c);
    }
}

TEST_F(StoreTest, OlderRecords)
{
    struct Case
    {
        const char* mName;
        Fields mFields;
        std::function<void(KFCurve&)> mCheck;
    };
    const Case cases[] = {
        {"below 4000 the last key becomes cubic auto",
         List(0, 2,
              [](KZel& f) {
                  Key(f, 0, 0, "L");
                  Key(f, 1, 1, "L");
              }),
         [](KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             EXPECT_EQ(c.KeyGetInterpolation(1), KFCURVE_INTERPOLATION_CUBIC);
             EXPECT_EQ(c.KeyGetTangeantMode(1, true), KFCURVE_TANGEANT_AUTO);
         }},
        {"old handle keys become slopes once the next key gives their span",
         List(0, 2,
              [](KZel& f) {
                  Key(f, 0, 0, "Bb##", {0.0, 1.0});
                  Key(f, 1, 3, "Bb##", {2.0, 5.0});
              }),
         [](KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             EXPECT_NEAR(c.KeyGetRightDerivative(0), 3.0f, 1e-5f);
             EXPECT_NEAR(c.KeyGetLeftDerivative(1), 3.0f, 1e-5f);
             EXPECT_NEAR(c.Evaluate(Seconds(0.5)), 1.5f, 1e-5f);
             EXPECT_EQ(c.KeyGetTangeantMode(1), KFCURVE_TANGEANT_USER);
         }},
        {"before 4004 a constant key after an auto one gives it the full left auto value",
         List(4003, 2,
              [](KZel& f) {
                  Key(f, 0, 0, "Ua");
                  Key(f, 1, 1, "C");
              }),
         [](KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             EXPECT_EQ(c.KeyGetDataFloat(0, KFCURVEKEY_NEXT_LEFT_SLOPE), 100.0f);
             EXPECT_EQ(c.KeyGetConstantMode(1), 0u);
         }},
        {"a p key whose auto values do not cancel is auto break",
         List(4005, 3,
              [](KZel& f) {
                  Key(f, 0, 0, "Uan");
                  Key(f, 1, 1, "Up##nn", {5.0, 0.0});
                  Key(f, 2, 0, "Uan");
              }),
         [](KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 3);
             EXPECT_EQ(c.KeyGetTangeantMode(1), KFCURVE_TANGEANT_AUTO_BREAK);
             EXPECT_EQ(c.KeyGetDataFloat(1, KFCURVEKEY_RIGHT_SLOPE), 5.0f);
         }},
        {"list weights 2.0 and 0 read as 9899 and 1",
         List(4005, 2,
              [](KZel& f) {
                  Key(f, 0, 0, "Us##a##", {1.0, 2.0, 2.0, 0.0});
                  Key(f, 1, 1, "L");
              }),
         [](KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             EXPECT_EQ(c.InternalPriKeyAttrGetPtr(0)->mWeight[0], 9899);
             EXPECT_EQ(c.InternalPriKeyAttrGetPtr(0)->mWeight[1], 1);
             EXPECT_EQ(c.KeyGetTangeantWeightMode(0), KFCURVE_WEIGHTED_ALL);
         }},
        {"a key at the time of the one before it is dropped",
         List(4004, 4,
              [](KZel& f) {
                  Key(f, 0, 0, "L");
                  Key(f, 1, 1, "L");
                  Key(f, 1, 2, "L");
                  Key(f, 2, 3, "L");
              }),
         [](KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 3);
             EXPECT_EQ(c.KeyGetValue(1), 1.0f);
             EXPECT_EQ(c.KeyGetValue(2), 3.0f);
         }},
        {"a flat 4004 auto key before a user key is read with its left derivative",
         List(4004, 2,
              [](KZel& f) {
                  Key(f, 0, 0, "Ud#n", {0.75});
                  Key(f, 1, 1, "Us##n", {0.5, 0.0});
              }),
         [](KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             EXPECT_EQ(c.KeyGetTangeantMode(0), KFCURVE_TANGEANT_AUTO);
             EXPECT_EQ(c.KeyGetDataFloat(0, KFCURVEKEY_NEXT_LEFT_SLOPE), 0.75f);
         }},
        {"unknown letters drop their key, unknown extrapolation letters give type 0",
         [](KZel& f) {
             List(4005, 3, [](KZel& k) {
                 Key(k, 0, 0, "L");
                 Key(k, 1, 1, "X");
                 Key(k, 2, 2, "L");
             })(f);
             f.FieldWriteBegin("Post-Extrapolation");
             f.FieldWriteBlockBegin();
             f.FieldWriteCH("Type", 'W');
             f.FieldWriteI("Repetition", 3);
             f.FieldWriteBlockEnd();
             f.FieldWriteEnd();
         },
         [](KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             EXPECT_EQ(c.KeyGetValue(1), 2.0f);
             EXPECT_EQ(c.GetPostExtrapolation(), 0u);
             EXPECT_EQ(c.GetPostExtrapolationCount(), 3u);
         }},
        {"KeyValueDouble in place of floats",
         [](KZel& f) {
             f.FieldWriteD("Default", 0.0);
             f.FieldWriteI("KeyVer", 4008);
             const int64_t times[] = {0, 46186158000};
             const double values[] = {0.5, 1.5};
             const unsigned flags[] = {KFCURVE_INTERPOLATION_LINEAR};
             const float data[] = {0.0f, 0.0f, 0.0f, 0.0f};
             const unsigned runs[] = {2};
             ArrayField(f, "KeyTime", &KZel::FieldWriteArrayLL, 2, times);
             ArrayField(f, "KeyValueDouble", &KZel::FieldWriteArrayD, 2, values);
             ArrayField(f, "KeyAttrFlags", &KZel::FieldWriteArrayUI, 1, flags);
             ArrayField(f, "KeyAttrDataFloat", &KZel::FieldWriteArrayF, 4, data);
             ArrayField(f, "KeyAttrRefCount", &KZel::FieldWriteArrayUI, 1, runs);
         },
         [](KFCurve& c) {
             ASSERT_EQ(c.KeyGetCount(), 2);
             EXPECT_EQ(c.KeyGetValue(1), 1.5f);
             EXPECT_EQ(c.KeyGetTime(1), Seconds(1));
         }},
    };
    for (const Case& c : cases) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::string(c.mName) + (binary ? ", binary" : ", ASCII"));
            KFCurve curve;
            ASSERT_TRUE(Retrieve(Project(binary, c.mFields), curve));
            c.mCheck(curve);
        }
    }
}

TEST_F(StoreTest, RetrievingAnExtrapolationOfUnlimitedRepetitions)
{
    Fill(mCurve, {{0, 0}, {1, 1}});
    mCurve.SetPreExtrapolation(KFCURVE_EXTRAPOLATION_MIRROR_REPETITION);
    mCurve.SetPreExtrapolationCount(KFCURVE_EXTRAPOLATION_UNLIMITED);
    for (bool binary : {true, false}) {
        KFCurve read;
        ASSERT_TRUE(Retrieve(Store(mCurve, binary, 4005), read));
        EXPECT_EQ(read.GetPreExtrapolation(), KFCURVE_EXTRAPOLATION_MIRROR_REPETITION);
        EXPECT_EQ(read.GetPreExtrapolationCount(), KFCURVE_EXTRAPOLATION_UNLIMITED);
    }
}

// ---------------------------------------------------------------------------------------------
// Hostile records.

/// Key arrays with the given counts; the data words follow the binary or version rule.
Fields Arrays(int keys, int values, int flagCount, int dataCount, std::vector<unsigned> runs, int version = 4008,
              bool integerWords = false, int64_t step = 1000)
{
    return [=](KZel& f) {
        f.FieldWriteD("Default", 0.0);
        f.FieldWriteI("KeyVer", version);
        std::vector<int64_t> times(static_cast<size_t>(keys));
        for (int i = 0; i < keys; ++i)
            times[static_cast<size_t>(i)] = i * step;
        const std::vector<float> floats(static_cast<size_t>(std::max(values, dataCount)), 0.0f);
        const std::vector<int> ints(static_cast<size_t>(dataCount), 0);
        const std::vector<unsigned> flags(static_cast<size_t>(flagCount), KFCURVE_INTERPOLATION_LINEAR);
        ArrayField(f, "KeyTime", &KZel::FieldWriteArrayLL, keys, times.data());
        ArrayField(f, "KeyValueFloat", &KZel::FieldWriteArrayF, values, floats.data());
        ArrayField(f, "KeyAttrFlags", &KZel::FieldWriteArrayUI, flagCount, flags.data());
        f.FieldWriteBegin("KeyAttrDataFloat");
        if ((f.IsBinary() || version == 4007) && !integerWords)
            f.FieldWriteArrayF(dataCount, floats.data());
        else
            f.FieldWriteArrayI(dataCount, ints.data());
        f.FieldWriteEnd();
        ArrayField(f, "KeyAttrRefCount", &KZel::FieldWriteArrayUI, static_cast<int>(runs.size()), runs.data());
    };
}

TEST_F(StoreTest, ArraysThatDisagreeLeaveTheCurveAsItWas)
{
    struct Case
    {
        const char* mName;
        Fields mFields;
    };
    const Case cases[] = {
        {"fewer values than keys", Arrays(3, 2, 1, 4, {3})},
        {"data words not four a record", Arrays(3, 3, 1, 3, {3})},
        {"runs that do not sum to the keys", Arrays(3, 3, 2, 8, {1, 1})},
        {"runs that sum past the keys", Arrays(3, 3, 2, 8, {2, 2})},
        {"a run of no key", Arrays(3, 3, 2, 8, {3, 0})},
        {"more records than runs", Arrays(3, 3, 2, 8, {3})},
        {"no records for the keys", Arrays(3, 3, 0, 0, {})},
        {"keys at one time", Arrays(2, 2, 1, 4, {2}, 4008, false, 0)},
        {"keys out of order", Arrays(2, 2, 1, 4, {2}, 4008, false, -1000)},
        {"runs wrapping 32 bits", Arrays(3, 3, 2, 8, {0xFFFFFFFFu, 4})},
        {"integer data words where floats belong", Arrays(2, 2, 1, 4, {2}, 4007, true)},
        {"a value array of another type",
         [](KZel& f) {
             f.FieldWriteD("Default", 0.0);
             f.FieldWriteI("KeyVer", 4008);
             const int64_t times[] = {0, 1};
             const int values[] = {0, 1};
             ArrayField(f, "KeyTime", &KZel::FieldWriteArrayLL, 2, times);
             ArrayField(f, "KeyValueFloat", &KZel::FieldWriteArrayI, 2, values);
         }},
    };
    for (const Case& c : cases) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::string(c.mName) + (binary ? ", binary" : ", ASCII"));
            KFCurve curve;
            Fill(curve, {{0, 4}, {1, 5}});
            curve.SetValue(9.0f);
            // The text form has no element types: integers read as floats there.
            if (std::string(c.mName) == "integer data words where floats belong" && !binary)
                continue;
            EXPECT_FALSE(Retrieve(Project(binary, c.mFields), curve));
            ASSERT_EQ(curve.KeyGetCount(), 2);
            EXPECT_EQ(curve.KeyGetValue(1), 5.0f);
            EXPECT_EQ(curve.GetValue(), 9.0f);
            EXPECT_TRUE(curve.CheckCurve());
        }
    }
}

TEST_F(StoreTest, HostileListsAndFields)
{
    struct Case
    {
        const char* mName;
        Fields mFields;
        int mKeys;
    };
    const Case cases[] = {
        {"a count far beyond the keys present",
         List(4005, 0x7FFFFFFF,
              [](KZel& f) {
                  Key(f, 0, 0, "L");
                  Key(f, 1, 1, "L");
                  Key(f, 2, 2, "L");
              }),
         3},
        {"a negative count reads no key", List(4005, -4, [](KZel& f) { Key(f, 0, 0, "L"); }), 0},
        {"a list cut inside a key", List(4005, 2, [](KZel& f) {
             Key(f, 0, 0, "L");
             f.FieldWriteT(Seconds(1));
         }),
         1},
        {"no key list", [](KZel& f) {
             f.FieldWriteD("Default", 0.0);
             f.FieldWriteI("KeyVer", 4005);
             f.FieldWriteI("KeyCount", 5);
         },
         0},
        {"a list of other values", List(4005, 2, [](KZel& f) {
             f.FieldWriteC("text");
             f.FieldWriteI(12);
             f.FieldWriteC("more");
             f.FieldWriteLL(5);
             f.FieldWriteI(-1);
             f.FieldWriteC("x");
         }),
         -1},
        {"weights missing after their letter", List(4005, 1, [](KZel& f) { Key(f, 0, 0, "Us##a", {1.0, 1.0}); }),
         -1},
    };
    for (const Case& c : cases) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::string(c.mName) + (binary ? ", binary" : ", ASCII"));
            KFCurve curve;
            EXPECT_TRUE(Retrieve(Project(binary, c.mFields), curve));
            if (c.mKeys >= 0) {
                EXPECT_EQ(curve.KeyGetCount(), c.mKeys);
            }
            EXPECT_LE(curve.KeyGetCount(), 3);
            EXPECT_TRUE(curve.CheckCurve());
            for (int i = 1; i < curve.KeyGetCount(); ++i)
                EXPECT_LT(curve.KeyGetTime(i - 1), curve.KeyGetTime(i));
        }
    }
}

TEST_F(StoreTest, NoDefaultOrALockedCurveIsRefused)
{
    Fill(mCurve, {{0, 1}, {1, 2}});
    const std::string noDefault = Project(true, [](KZel& f) { f.FieldWriteI("KeyVer", 4008); });
    EXPECT_FALSE(Retrieve(noDefault, mCurve));
    EXPECT_EQ(mCurve.KeyGetCount(), 2);
    EXPECT_FALSE(InCurveBlock(noDefault, [&](KZel& file) { return KFCurveCreate(&file, &mCurve) != nullptr; }));
    EXPECT_EQ(mCurve.KeyGetCount(), 2);

    KFCurve other;
    Fill(other, {{5, 5}});
    const std::string record = Store(other, true, 4008);
    mCurve.SetLockedByLayer(true);
    EXPECT_FALSE(Retrieve(record, mCurve));
    EXPECT_EQ(mCurve.KeyGetCount(), 2);
    mCurve.SetLockedByLayer(false);
    EXPECT_TRUE(Retrieve(record, mCurve));
    EXPECT_EQ(mCurve.KeyGetCount(), 1);
    EXPECT_FALSE(mCurve.ZelRetrieve(nullptr));
}

TEST_F(StoreTest, EveryTruncationReadsToNothingOrASoundCurve)
{
    FillEveryKind(mCurve);
    for (int version : {4005, 4008}) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::to_string(version) + (binary ? " binary" : " ASCII"));
            const std::string bytes = Store(mCurve, binary, version, true);
            for (size_t length = 0; length < bytes.size(); ++length) {
                KFCurve* curve = ReadCurveRecord(bytes.substr(0, length));
                if (!curve)
                    continue;
                EXPECT_TRUE(CurveIsSound(*curve)) << length;
                curve->Destroy();
            }
        }
    }
}

// Inputs that once broke a promise of the fuzz target: each reads to nothing or to a sound curve.
TEST_F(StoreTest, FuzzRegressionsReadSoundly)
{
    const std::vector<RegressionInput> inputs = RegressionInputs("animation", "kfcurverecord");
    EXPECT_FALSE(inputs.empty());
    for (const RegressionInput& input : inputs) {
        KFCurve* curve = ReadCurveRecord(input.mBytes);
        if (curve) {
            EXPECT_TRUE(CurveIsSound(*curve)) << input.mName;
            curve->Destroy();
        }
    }
}

} // namespace
} // namespace zeltest
