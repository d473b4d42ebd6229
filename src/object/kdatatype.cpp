/*
 * Describes kinds of values at run time: how to initialise, parse, print and compare a raw value
 * behind a void pointer, and how to find a kind by name or index. The singletons near the end
 * register themselves from their constructors during load, into a fixed array of pointers sorted
 * by name. Number, vector and matrix kinds share helpers that treat a value as a run of doubles,
 * while the time kind leaves its text to KTime. The caller owns the value and must provide storage
 * of the kind's size. Some decisions depend on which singleton an object is, compared through the
 * static DataType pointers.
 */
#include "object/kdatatype.h"

#include "core/ktime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace zelsdk_2012_0 {

namespace {

// Guards the registry: the built-in types register during load, but a program may add
// types of its own later while other threads look types up.
std::mutex gRegistryMutex;

// Doubles per value; the byte sizes given to the constructors below are these counts times 8.
constexpr int kVectorCount = 3;
constexpr int kVector4Count = 4;
constexpr int kMatrixCount = 16;

// Shared by the three- and four-element kinds; the count passed to NameAt decides whether the last
// name can be reached.
const char* const kXyz[] = {"x", "y", "z", "w"};
const char* const kRgb[] = {"r", "g", "b", "a"};
const char* const kUv[] = {"U", "V"};
const char* const kHsb[] = {"H", "S", "B"};

// Never returns null: an index outside the range gives "?". count must not exceed the length of
// the table.
const char* NameAt(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : "?";
}

// Fixed set of blanks, used instead of isspace because that one depends on the process locale.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Missing and OutOfRange are kept apart because KDataTypeNumber::Set accepts the first as 0 and
// rejects the second; ReadBraced rejects both.
enum class Reading
{
    Missing,
    Read,
    OutOfRange
};

// A double the way strtod reads one in the "C" locale (blanks, a sign, decimal digits
// with an exponent, inf, nan), whatever the process locale; on success cursor moves past it.
Reading ReadDouble(const char*& cursor, const char* end, double& value)
{
    // Works on a copy, so cursor and value stay unchanged when nothing is read.
    const char* p = cursor;
    while (p < end && IsCSpace(*p))
        ++p;
    // from_chars does not accept a leading plus, so it is skipped by hand.
    if (p < end && *p == '+') {
        ++p;
        if (p < end && *p == '-') // from_chars would take the second sign
            return Reading::Missing;
    }
    double read = 0.0;
    const auto result = std::from_chars(p, end, read);
    // For example "1e999": the number is well formed, but no double can hold it.
    if (result.ec == std::errc::result_out_of_range)
        return Reading::OutOfRange;
    if (result.ec != std::errc())
        return Reading::Missing;
    value = read;
    cursor = result.ptr;
    return Reading::Read;
}

// "{c0,c1,...}": components read before a fault stay stored.
bool ReadBraced(const char* text, double* values, int count)
{
    // The brace must be the very first character; blanks before it are refused.
    if (!text || !values || text[0] != '{')
        return false;
    const char* end = text + std::strlen(text);
    const char* cursor = text + 1;
    for (int i = 0; i < count; ++i) {
        if (ReadDouble(cursor, end, values[i]) != Reading::Read)
            return false;
        // Blanks may stand before a number but not after it: "{1, 2,3}" is read, "{1 ,2,3}" is
        // not. The count must match exactly: "{1,2}" for three components fails at the closing
        // brace, with 1 and 2 already stored. At the end of the text this compares the terminating
        // null, which matches neither character.
        if (*cursor != (i < count - 1 ? ',' : '}'))
            return false;
        ++cursor;
    }
    // Text after the closing brace is not looked at.
    return true;
}

// Two decimals, like printf's "%.2f" in the "C" locale; the largest double takes 313
// characters.
void AppendFixed(std::string& text, double value)
{
    // Larger than the longest possible result, so to_chars cannot run out of room and its error
    // code needs no test.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    text.append(digits, result.ptr);
}

// (1, 2.5, -3) becomes "{1.00,2.50,-3.00}". With two decimals the text is for display more than
// storage: 0.001 prints as 0.00 and reads back as 0.
std::string BracedText(const double* values, int count)
{
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        AppendFixed(text, values[i]);
    }
    return text + "}";
}

// The whole text is made first; the caller's size only limits what is copied.
bool CopyOut(const std::string& text, char* buffer, int size)
{
    // Checked before the subtraction below, which would wrap around for a size of 0.
    if (!buffer || size <= 0)
        return false;
    // One character is kept for the terminator. With size 5, "{1.00,2.00}" is cut to "{1.0" and
    // the result is still true, so true does not mean the text is complete.
    const size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return true;
}

// value must have room for count doubles.
bool InitDoubles(void* value, int count)
{
    if (!value)
        return false;
    std::fill_n(static_cast<double*>(value), count, 0.0);
    return true;
}

bool GetBraced(char* buffer, int size, const void* value, int count)
{
    // The null test comes first because BracedText reads the value even when buffer turns out to
    // be unusable.
    return value && CopyOut(BracedText(static_cast<const double*>(value), count), buffer, size);
}

bool ComponentsEqual(const double* a, const double* b, int count, double tolerance)
{
    for (int i = 0; i < count; ++i) {
        // The exact test handles equal infinities, whose difference is NaN. The negated form makes
        // a NaN on either side count as different, even from another NaN.
        if (!(a[i] == b[i] || std::fabs(a[i] - b[i]) <= tolerance))
            return false;
    }
    return true;
}

} // namespace

// ---- KDataType and the registry

KDataType* KDataType::smDataTypes[KDataType::kCapacity] = {};
// The first smDataTypesCount entries are in use and sorted by name. Table and count are
// initialised statically, before any constructor registers a type during load.
int KDataType::smDataTypesCount = 0;

// Makes a kind without size or members that is its own base. With registerType false it can be
// used through its pointer but cannot be found by name or index.
KDataType::KDataType(const char* name, bool registerType) : mSize(0), mMemberCount(0), mName(name), mBaseDataType(this)
{
    if (registerType)
        DataTypesAdd(this);
}

KDataType::KDataType(const char* name, int size, int memberCount, KDataType* base)
    : mSize(size), mMemberCount(memberCount), mName(name), mBaseDataType(base ? base : this)
{
    // Runs while the derived part of the object is not yet constructed, so DataTypesAdd may rely
    // only on the fields set above and must not call virtual methods of the new type.
    DataTypesAdd(this);
}

// This and the three defaults below serve kinds without a value format: they report failure and
// leave the arguments alone.
bool KDataType::Init(void*) const
{
    return false;
}

bool KDataType::Set(const char*, void*) const
{
    return false;
}

bool KDataType::Get(char*, int, const void*) const
{
    return false;
}

const char* KDataType::GetMemberName(int) const
{
    return nullptr;
}

// Compares addresses, not names or sizes, so a type added by a program is not ordinal even when it
// is modelled on one of these.
bool KDataType::IsOrdinal() const
{
    return this == KDataTypeBool::DataType || this == KDataTypeAction::DataType ||
           this == KDataTypeInteger::DataType || this == KDataTypeEnum::DataType ||
           this == KDataTypeCameraIndex::DataType || this == KDataTypeVisibility::DataType;
}

// The time kind is its own member type; any other kind reports plain numbers, including kinds
// without members.
KDataType* KDataType::GetMemberDataType() const
{
    return this == KDataTypeTime::DataType ? KDataTypeTime::DataType : KDataTypeNumber::DataType;
}

bool KDataType::IsEqual(const void* a, const void* b, double tolerance) const
{
    // Two null values are equal, and a null never equals a real value.
    if (!a || !b)
        return a == b;
    // Kinds with members are compared as doubles, each within tolerance. The time kind is kept out
    // because its eight bytes hold a KTime, not a double.
    if (this != KDataTypeTime::DataType && mMemberCount > 0)
        return ComponentsEqual(static_cast<const double*>(a), static_cast<const double*>(b), mMemberCount, tolerance);
    // Compares raw bytes, so tolerance has no effect here. A kind without a size has nothing to
    // compare and counts as equal.
    return mSize <= 0 || std::memcmp(a, b, static_cast<size_t>(mSize)) == 0;
}

// Takes no lock itself. DataTypesAdd calls it with gRegistryMutex already held, and locking that
// mutex a second time on the same thread is not allowed.
KDataType* KDataType::Find(const char* name)
{
    if (!name)
        return nullptr;
    // An alias tested before the table, so a type registered as "Trigger" would not be found by
    // that name.
    if (std::strcmp(name, "Trigger") == 0)
        return KDataTypeAction::DataType;
    KDataType** const end = smDataTypes + smDataTypesCount;
    // Binary search that relies on the strcmp order kept by DataTypesAdd. Upper and lower case
    // differ, so "time" does not find "Time".
    KDataType** const found = std::lower_bound(
        smDataTypes, end, name, [](const KDataType* type, const char* key) { return std::strcmp(type->mName, key) < 0; });
    // lower_bound gives the place where the name would stand, so the name there still has to be
    // compared.
    return found != end && std::strcmp((*found)->mName, name) == 0 ? *found : nullptr;
}

// Returns the type that already had this name, or null. The result is the same whether or not the
// new type was added, so it does not tell if there was room.
KDataType* KDataType::DataTypesAdd(KDataType* type)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    KDataType* const previous = Find(type->mName);
    if (!type->mName || smDataTypesCount >= kCapacity)
        return previous;
    KDataType** const end = smDataTypes + smDataTypesCount;
    // upper_bound places a duplicate name after the existing ones, while Find takes the first of
    // them. The type registered first therefore keeps its name, and later ones are reached only by
    // index.
    KDataType** const place = std::upper_bound(
        smDataTypes, end, type->mName, [](const char* key, const KDataType* t) { return std::strcmp(key, t->mName) < 0; });
    // Opens a gap of one by moving the tail from the back, so no pointer is overwritten before it
    // has moved. end + 1 stays inside the array because a full table was refused above.
    std::move_backward(place, end, end + 1);
    *place = type;
    ++smDataTypesCount;
    return previous;
}

int KDataTypeGetCount()
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    return KDataType::smDataTypesCount;
}

// Indices follow the sort order, not the order of registration: of the types defined here "Action"
// sorts first, although "Number" registers first. Adding a type shifts those behind it, so an
// index should not be kept across a registration.
KDataType* KDataTypeGet(int index)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    return index >= 0 && index < KDataType::smDataTypesCount ? KDataType::smDataTypes[index] : nullptr;
}

KDataType* KDataTypeGet(const char* name)
{
    // Supplies the lock that Find leaves to its caller.
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    return KDataType::Find(name);
}

// ---- The number kind

KDataTypeNumber::KDataTypeNumber(const char* name) : KDataType(name, 8, 1, nullptr) {}

// For a kind that keeps the layout of one double but names another type as its base; a null base
// makes it its own base.
KDataTypeNumber::KDataTypeNumber(const char* name, KDataType* base) : KDataType(name, 8, 1, base) {}

bool KDataTypeNumber::Init(void* value) const
{
    return InitDoubles(value, 1);
}

bool KDataTypeNumber::Set(const char* text, void* value) const
{
    if (!text || !value)
        return false;
    double read = 0.0;
    const char* cursor = text;
    // Only a number too large or too small for a double fails, and then value is left alone. A
    // text without a number stores 0 and succeeds: "abc" gives 0. What follows the number is
    // ignored: "12abc" gives 12.
    if (ReadDouble(cursor, text + std::strlen(text), read) == Reading::OutOfRange)
        return false;
    *static_cast<double*>(value) = read;
    return true;
}

bool KDataTypeNumber::Get(char* buffer, int size, const void* value) const
{
    if (!value)
        return false;
    std::string text;
    AppendFixed(text, *static_cast<const double*>(value));
    return CopyOut(text, buffer, size);
}

// ---- The time kind

KDataTypeTime::KDataTypeTime(const char* name) : KDataType(name, 8, 0, nullptr) {}

bool KDataTypeTime::Init(void* value) const
{
    if (!value)
        return false;
    *static_cast<KTime*>(value) = KTime(0);
    return true;
}

bool KDataTypeTime::Set(const char* text, void* value) const
{
    if (!text || !value)
        return false;
    // KTime leaves itself unchanged for a text it cannot read (too long, no number): two
    // different starting values that end up apart show that it read nothing.
    KTime read(0);
    KTime check(1);
    // An unreadable text leaves 0 and 1 in place, so the two differ and Set fails before value is
    // touched. A readable one gives both the same time.
    read.SetTimeString(text, KTime::eTimeModeDefault, KTime::eTimeProtocolDefault, 0.0);
    check.SetTimeString(text, KTime::eTimeModeDefault, KTime::eTimeProtocolDefault, 0.0);
    if (read != check)
        return false;
    *static_cast<KTime*>(value) = read;
    return true;
}

bool KDataTypeTime::Get(char* buffer, int size, const void* value) const
{
    if (!value)
        return false;
    char text[128]; // what GetTimeString asks for
    static_cast<const KTime*>(value)->GetTimeString(text, 5, KTime::eTimeModeDefault, KTime::eTimeProtocolDefault, 0.0);
    // The text is made in the local array first, so the caller's buffer may be smaller than KTime
    // requires.
    return CopyOut(text, buffer, size);
}

const char* KDataTypeTime::GetMemberName(int) const
{
    // There are no members to name, so the index does not matter.
    return "?";
}

// ---- The vector kinds and the matrix kind

KDataTypeVector::KDataTypeVector(const char* name) : KDataType(name, 24, kVectorCount, nullptr) {}

KDataTypeVector::KDataTypeVector(const char* name, KDataType* base) : KDataType(name, 24, kVectorCount, base) {}

bool KDataTypeVector::Init(void* value) const
{
    return InitDoubles(value, kVectorCount);
}

// Null arguments are refused in ReadBraced. When it fails partway, the components already read
// stay in value, so a caller that needs all or nothing should parse into a temporary.
bool KDataTypeVector::Set(const char* text, void* value) const
{
    return ReadBraced(text, static_cast<double*>(value), kVectorCount);
}

bool KDataTypeVector::Get(char* buffer, int size, const void* value) const
{
    return GetBraced(buffer, size, value, kVectorCount);
}

const char* KDataTypeVector::GetMemberName(int index) const
{
    // The count of 3 hides the fourth name of the table: index 3 gives "?", not "w".
    return NameAt(kXyz, 3, index);
}

KDataTypeVector4::KDataTypeVector4(const char* name) : KDataType(name, 32, kVector4Count, nullptr) {}

KDataTypeVector4::KDataTypeVector4(const char* name, KDataType* base) : KDataType(name, 32, kVector4Count, base) {}

bool KDataTypeVector4::Init(void* value) const
{
    return InitDoubles(value, kVector4Count);
}

bool KDataTypeVector4::Set(const char* text, void* value) const
{
    return ReadBraced(text, static_cast<double*>(value), kVector4Count);
}

bool KDataTypeVector4::Get(char* buffer, int size, const void* value) const
{
    return GetBraced(buffer, size, value, kVector4Count);
}

const char* KDataTypeVector4::GetMemberName(int index) const
{
    // The same table with the full count, so index 3 gives "w".
    return NameAt(kXyz, 4, index);
}

KDataTypeMatrix::KDataTypeMatrix(const char* name) : KDataType(name, 128, kMatrixCount, nullptr) {}

KDataTypeMatrix::KDataTypeMatrix(const char* name, KDataType* base) : KDataType(name, 128, kMatrixCount, base) {}

// Sets sixteen zeros, not an identity matrix.
bool KDataTypeMatrix::Init(void* value) const
{
    return InitDoubles(value, kMatrixCount);
}

// Expects sixteen numbers in one pair of braces, in storage order and without grouping by row.
bool KDataTypeMatrix::Set(const char* text, void* value) const
{
    return ReadBraced(text, static_cast<double*>(value), kMatrixCount);
}

bool KDataTypeMatrix::Get(char* buffer, int size, const void* value) const
{
    return GetBraced(buffer, size, value, kMatrixCount);
}

// ---- Semantic types with names of their own

const char* KDataTypeColor::GetMemberName(int index) const
{
    return NameAt(kRgb, 3, index);
}

const char* KDataTypeColorAndAlpha::GetMemberName(int index) const
{
    // Index 3 gives "a"; the plain colour kind above answers "?" for it.
    return NameAt(kRgb, 4, index);
}

const char* KDataTypeTranslationUV::GetMemberName(int index) const
{
    // Only indices 0 and 1 have names; 2 gives "?".
    return NameAt(kUv, 2, index);
}

const char* KDataTypeScalingUV::GetMemberName(int index) const
{
    return NameAt(kUv, 2, index);
}

const char* KDataTypeColorHSB::GetMemberName(int index) const
{
    return NameAt(kHsb, 3, index);
}

// ---- The singletons, registered at load in this order

namespace {

// Constructed in the order written, each adding itself to the registry. The strings are the exact
// lookup keys, blanks included: "Camera Index" is found, "CameraIndex" does not lead to it.
KDataTypeNumber gNumber("Number");
KDataTypeTime gTime("Time");
KDataTypeVector gVector("Vector");
KDataTypeVector4 gVector4("Vector4");
KDataTypeMatrix gMatrix("Matrix");
KDataTypeReal gReal("Real");
KDataTypeInteger gInteger("Integer");
KDataTypeFloat gFloat("Float");
// Also returned by Find for the name "Trigger".
KDataTypeAction gAction("Action");
KDataTypeIntensity gIntensity("Intensity");
KDataTypeConeAngle gConeAngle("Cone angle");
KDataTypeFog gFog("Fog");
KDataTypeShape gShape("Shape");
KDataTypeFieldOfView gFieldOfView("FieldOfView");
KDataTypeFieldOfViewX gFieldOfViewX("FieldOfViewX");
KDataTypeFieldOfViewY gFieldOfViewY("FieldOfViewY");
KDataTypeOpticalCenterX gOpticalCenterX("OpticalCenterX");
KDataTypeOpticalCenterY gOpticalCenterY("OpticalCenterY");
KDataTypeRoll gRoll("Roll");
KDataTypeCameraIndex gCameraIndex("Camera Index");
KDataTypeTimeWarp gTimeWarp("TimeWarp");
KDataTypeVisibility gVisibility("Visibility");
KDataTypeBool gBool("Bool");
KDataTypeEnum gEnum("Enum");
KDataTypeColor gColor("Color");
KDataTypeColorAndAlpha gColorAndAlpha("ColorAndAlpha");
KDataTypeTranslationUV gTranslationUV("Translation UV");
KDataTypeScalingUV gScalingUV("Scaling UV");
// Registered as "HSB", so the class name is no guide to the key.
KDataTypeColorHSB gColorHSB("HSB");
KDataTypeTranslation gTranslation("Translation");
KDataTypeScaling gScaling("Scaling");
KDataTypeRotation gRotation("Rotation");
KDataTypeLclTranslation gLclTranslation("Lcl Translation");
KDataTypeLclScaling gLclScaling("Lcl Scaling");
KDataTypeLclRotation gLclRotation("Lcl Rotation");
KDataTypeMatrixTranslation gMatrixTranslation("Matrix Translation");
KDataTypeMatrixScaling gMatrixScaling("Matrix Scaling");
KDataTypeMatrixRotation gMatrixRotation("Matrix Rotation");
KDataTypeMatrixTransformation gMatrixTransformation("Matrix Transformation");
KDataTypeOrientation gOrientation("Orientation");
KDataTypeLookAt gLookAt("Look at");
KDataTypeQuaternion gQuaternion("Quaternion");
KDataTypeLclQuaternion gLclQuaternion("Lcl Quaternion");
KDataTypeOcclusion gOcclusion("Occlusion");
KDataTypeWeight gWeight("Weight");
KDataTypeIKReachTranslation gIKReachTranslation("IK Reach Translation");
KDataTypeIKReachRotation gIKReachRotation("IK Reach Rotation");

} // namespace

// These pointers hold addresses of static objects, so they are set before any constructor runs,
// and code running during load can already compare against them. The object behind one may still
// be unconstructed at that time. Being const, they keep the identity tests in IsOrdinal,
// GetMemberDataType and IsEqual stable.
KDataType* const KDataTypeNumber::DataType = &gNumber;
KDataType* const KDataTypeTime::DataType = &gTime;
KDataType* const KDataTypeVector::DataType = &gVector;
KDataType* const KDataTypeVector4::DataType = &gVector4;
KDataType* const KDataTypeMatrix::DataType = &gMatrix;
KDataType* const KDataTypeReal::DataType = &gReal;
KDataType* const KDataTypeInteger::DataType = &gInteger;
KDataType* const KDataTypeFloat::DataType = &gFloat;
KDataType* const KDataTypeAction::DataType = &gAction;
KDataType* const KDataTypeIntensity::DataType = &gIntensity;
KDataType* const KDataTypeConeAngle::DataType = &gConeAngle;
KDataType* const KDataTypeFog::DataType = &gFog;
KDataType* const KDataTypeShape::DataType = &gShape;
KDataType* const KDataTypeFieldOfView::DataType = &gFieldOfView;
KDataType* const KDataTypeFieldOfViewX::DataType = &gFieldOfViewX;
KDataType* const KDataTypeFieldOfViewY::DataType = &gFieldOfViewY;
KDataType* const KDataTypeOpticalCenterX::DataType = &gOpticalCenterX;
KDataType* const KDataTypeOpticalCenterY::DataType = &gOpticalCenterY;
KDataType* const KDataTypeRoll::DataType = &gRoll;
KDataType* const KDataTypeCameraIndex::DataType = &gCameraIndex;
KDataType* const KDataTypeTimeWarp::DataType = &gTimeWarp;
KDataType* const KDataTypeVisibility::DataType = &gVisibility;
KDataType* const KDataTypeBool::DataType = &gBool;
KDataType* const KDataTypeEnum::DataType = &gEnum;
KDataType* const KDataTypeColor::DataType = &gColor;
KDataType* const KDataTypeColorAndAlpha::DataType = &gColorAndAlpha;
KDataType* const KDataTypeTranslationUV::DataType = &gTranslationUV;
KDataType* const KDataTypeScalingUV::DataType = &gScalingUV;
KDataType* const KDataTypeColorHSB::DataType = &gColorHSB;
KDataType* const KDataTypeTranslation::DataType = &gTranslation;
KDataType* const KDataTypeScaling::DataType = &gScaling;
KDataType* const KDataTypeRotation::DataType = &gRotation;
KDataType* const KDataTypeLclTranslation::DataType = &gLclTranslation;
KDataType* const KDataTypeLclScaling::DataType = &gLclScaling;
KDataType* const KDataTypeLclRotation::DataType = &gLclRotation;
KDataType* const KDataTypeMatrixTranslation::DataType = &gMatrixTranslation;
KDataType* const KDataTypeMatrixScaling::DataType = &gMatrixScaling;
KDataType* const KDataTypeMatrixRotation::DataType = &gMatrixRotation;
KDataType* const KDataTypeMatrixTransformation::DataType = &gMatrixTransformation;
KDataType* const KDataTypeOrientation::DataType = &gOrientation;
KDataType* const KDataTypeLookAt::DataType = &gLookAt;
KDataType* const KDataTypeQuaternion::DataType = &gQuaternion;
KDataType* const KDataTypeLclQuaternion::DataType = &gLclQuaternion;
KDataType* const KDataTypeOcclusion::DataType = &gOcclusion;
KDataType* const KDataTypeWeight::DataType = &gWeight;
KDataType* const KDataTypeIKReachTranslation::DataType = &gIKReachTranslation;
KDataType* const KDataTypeIKReachRotation::DataType = &gIKReachRotation;

} // namespace zelsdk_2012_0
