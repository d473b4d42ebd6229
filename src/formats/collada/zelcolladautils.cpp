/*
 * Turns the text of Collada elements and attributes into numbers, strings, vectors and matrices,
 * and finds nodes in the libxml2 tree. The parsers for a single value skip leading blanks and
 * report where they stopped; the composite parsers and the array reader walk a list by feeding
 * that position into the next call. GetContent and GetAttribute fetch a copy of the text, parse it
 * and free it, while ElementContentAccessor can read long arrays straight from the tree. The
 * lookups hand out nodes that still belong to the document. ParamScopeStack holds the parameters
 * of nested scopes, so its pushes and pops must pair up.
 */
#include "formats/collada/zelcolladautils.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "formats/collada/zelcolladaid.h"
#include "io/kzelrenamingstrategyutilities.h"
#include "manager/kzelsdkmanager.h"
#include "manager/kzelusernotification.h"
#include "math/kzelcolor.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "object/kzeldatatype.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace zelsdk_2012_0 {
namespace ZEL_COLLADA {

namespace {

const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const char* Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// The C library's isspace in the "C" locale, without its locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipSpace(const char* p)
{
    while (IsSpace(*p))
        ++p;
    return p;
}

void Report(const char** end, const char* position)
{
    if (end)
        *end = position;
}

// Where a decimal number whose value is out of range lies: above (true) or below the range.
// The exponent of its first significant digit decides; digits and exponent are well-formed.
bool IsOverflow(const char* mantissa, const char* mantissaEnd, long long exponent)
{
    // Together with the exponent this places the value as 0.d times a power of ten, d being the
    // first significant digit. "12e400" gives 2 + 400 = 402, above the range; "0.001e-400" gives
    // -2 - 400 = -402, below it.
    long long position = 0; // digits before the point, after leading zeros
    bool seenPoint = false, significant = false;
    for (const char* p = mantissa; p < mantissaEnd; ++p) {
        if (*p == '.') {
            seenPoint = true;
            continue;
        }
        if (!significant && *p == '0') {
            // Each zero between the point and the first significant digit moves that digit one
            // place down; zeros before the point change nothing.
            if (seenPoint)
                --position;
            continue;
        }
        significant = true;
        if (seenPoint)
            break;
        ++position;
    }
    return exponent + position > 0;
}

template <size_t N>
bool ReadDoubles(double* values, const char* text, const char** end)
{
    const char* position = text;
    for (size_t i = 0; i < N; ++i) {
        // The position is passed by value and written back, so each number starts where the last
        // one stopped. On failure the numbers already read stay in the array and the end tells how
        // far the reading came.
        if (!FromString(&values[i], position, &position)) {
            Report(end, position);
            return false;
        }
    }
    Report(end, position);
    return true;
}

xmlChar* Property(xmlNode* element, const char* name)
{
    // The text is a copy made by libxml2: the caller must release it with xmlFree. Null means that
    // there is no such attribute, or no element to ask.
    return element && name && element->type == XML_ELEMENT_NODE ? xmlGetProp(element, Xml(name)) : nullptr;
}

// Takes what follows the first '#': "#mesh" and "file.dae#mesh" both give "mesh". Without the mark
// the answer is the whole value or nothing, as the caller chooses; targets ask for the whole,
// since an animation target such as "node/translate.X" is a path without a mark.
KString Fragment(xmlNode* element, const char* attribute, bool wholeWithoutMark)
{
    const KString value = GetAttributeText(element, attribute);
    const int mark = value.Find('#');
    if (mark < 0)
        return wholeWithoutMark ? value : KString();
    return value.Mid(static_cast<size_t>(mark) + 1);
}

void AddNotification(KZelSdkManager* manager, const char* prefix, const KString& text)
{
    // Without a manager, or when it has no notification object, the message is dropped, so callers
    // need not check first.
    KZelUserNotification* notification = manager ? manager->GetUserNotification() : nullptr;
    if (notification)
        notification->AddDetail(KZelUserNotification::eFileIONotification, KString(prefix) + text);
}

int HexDigit(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// ---- Parsers -------------------------------------------------------------------------------

bool FromString(int* value, const char* text, const char** end)
{
    // Stops at the first character that is no digit, so "2.5" gives 2 with the end at the point.
    // The end is reported before the value is judged: a number too large for an int is still
    // passed over, though it yields 0 and false.
    const char* p = SkipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* digits = p;
    while (IsDigit(*p))
        ++p;
    Report(end, p);
    // The digits are read without their sign, as from_chars takes no '+'. A wider type is needed
    // because the magnitude of the smallest int, 2147483648, fits an int only once it is negated.
    long long magnitude = 0;
    const auto parsed = std::from_chars(digits, p, magnitude);
    const long long signedValue = negative ? -magnitude : magnitude;
    if (p == digits || parsed.ec != std::errc() || signedValue < std::numeric_limits<int>::min() ||
        signedValue > std::numeric_limits<int>::max()) {
        *value = 0;
        return false;
    }
    *value = static_cast<int>(signedValue);
    return true;
}

namespace {

// The XML Schema spellings of the values that are no finite number: "NaN", "INF", "+INF" and
// "-INF", each a whole token. Answers the length read, 0 for none.
size_t ReadNonFinite(const char* p, double* value)
{
    struct Spelling
    {
        const char* mText;
        double mValue;
    };
    static const Spelling kSpellings[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"INF", std::numeric_limits<double>::infinity()},
        {"+INF", std::numeric_limits<double>::infinity()},
        {"-INF", -std::numeric_limits<double>::infinity()},
    };
    for (const Spelling& spelling : kSpellings) {
        const size_t length = std::strlen(spelling.mText);
        // The character after the spelling is looked at only when the whole spelling matched, so a
        // short text is not read past its end. It must be a blank or the end: "INFINITY" is
        // refused here and then fails as a number as well.
        if (std::strncmp(p, spelling.mText, length) == 0 && (!p[length] || IsSpace(p[length]))) {
            *value = spelling.mValue;
            return length;
        }
    }
    return 0;
}

} // namespace

bool FromString(double* value, const char* text, const char** end)
{
    // Finds the extent of the number by hand and leaves the conversion to from_chars, which does
    // not depend on the locale: the decimal mark is a point whatever the host program has set.
    const char* p = SkipSpace(text);
    // Checked only where such a token can start: the spellings cost more than most numbers.
    const bool mayBeNonFinite = *p == 'N' || *p == 'I' || ((*p == '+' || *p == '-') && p[1] == 'I');
    if (const size_t length = mayBeNonFinite ? ReadNonFinite(p, value) : 0) {
        Report(end, p + length);
        return true;
    }
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* mantissa = p;
    // One digit on either side of the point is enough: "5." and ".5" are numbers, while "." or a
    // lone sign gives 0 and false.
    bool digits = false;
    for (; IsDigit(*p); ++p)
        digits = true;
    if (*p == '.') {
        for (++p; IsDigit(*p); ++p)
            digits = true;
    }
    if (!digits) {
        *value = 0.0;
        Report(end, p);
        return false;
    }
    const char* mantissaEnd = p;
    // Moves past the exponent only if that has digits. For "1e+" the conversion sees just "1" and
    // succeeds, yet the reported end lies after the '+', so the broken mark is not taken for the
    // next value.
    const char* numberEnd = p;
    long long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negativeExponent = false;
        if (*p == '+' || *p == '-')
            negativeExponent = *p++ == '-';
        const char* exponentDigits = p;
        while (IsDigit(*p)) {
            // Further digits are passed over but no longer counted, so that a very long exponent
            // cannot overflow. The value kept stays below ten thousand million, still far outside
            // what a double holds, which is all that IsOverflow needs from it.
            if (exponent < 1000000000)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (p != exponentDigits)
            numberEnd = p;
        if (negativeExponent)
            exponent = -exponent;
    }
    // Set before the conversion, so a caller can go on behind a number that turns out to be out of
    // range.
    Report(end, p);
    double magnitude = 0.0;
    const auto parsed = std::from_chars(mantissa, numberEnd, magnitude);
    // The same error code stands for too large and too small, and the result is left unset, so the
    // text itself must tell. "-1e400" gives minus infinity and "1e-400" gives 0; both return
    // false, unlike the spelling "-INF", which is a valid value.
    if (parsed.ec == std::errc::result_out_of_range) {
        const bool overflow = IsOverflow(mantissa, mantissaEnd, exponent);
        magnitude = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        *value = negative && overflow ? -magnitude : magnitude;
        return false;
    }
    if (parsed.ec != std::errc()) {
        *value = 0.0;
        return false;
    }
    *value = negative ? -magnitude : magnitude;
    return true;
}

bool FromString(KString* value, const char* text, const char** end)
{
    // Reads one word only: "left arm" gives "left", with the end at the blank. Text of nothing but
    // blanks returns false and leaves the value as it was, where the number parsers store 0.
    const char* p = SkipSpace(text);
    const char* start = p;
    while (*p && !IsSpace(*p))
        ++p;
    Report(end, p);
    if (p == start)
        return false;
    *value = KString(start, static_cast<size_t>(p - start));
    return true;
}

bool FromString(KZelVector4* value, const char* text, const char** end)
{
    // The components go through a local, so a number that fails to parse does not reach the
    // vector. The ones before it are already stored by then, and the fourth component is set to 1
    // only when all three were read.
    double read[3];
    const char* position = text;
    for (int i = 0; i < 3; ++i) {
        if (!FromString(&read[i], position, &position)) {
            Report(end, position);
            return false;
        }
        (*value)[i] = read[i];
    }
    (*value)[3] = 1.0;
    Report(end, position);
    return true;
}

bool FromString(KZelColor* value, const char* text, const char** end)
{
    const char* position = text;
    // Writes the first three components and leaves anything else the colour holds alone. A fourth
    // number in the text is not read; the end points just before it.
    for (int i = 0; i < 3; ++i) {
        double component = 0.0;
        if (!FromString(&component, position, &position)) {
            Report(end, position);
            return false;
        }
        (*value)[i] = component;
    }
    Report(end, position);
    return true;
}

bool FromString(KZelXMatrix* value, const char* text, const char** end)
{
    const char* position = text;
    // The text lists the matrix row by row with the translation in the last column, while the
    // object is filled with the indices swapped. The numbers at n = 3, 7 and 11 therefore land in
    // [3][0], [3][1] and [3][2], its last row. A failure part of the way leaves the entries read
    // so far in place.
    for (int n = 0; n < 16; ++n) {
        double number = 0.0;
        if (!FromString(&number, position, &position)) {
            Report(end, position);
            return false;
        }
        (*value)[n % 4][n / 4] = number;
    }
    Report(end, position);
    return true;
}

// A pointer to an array keeps the length in the type, so the overload chosen fixes how many
// numbers are read.
bool FromString(double (*values)[2], const char* text, const char** end) { return ReadDoubles<2>(*values, text, end); }
bool FromString(double (*values)[3], const char* text, const char** end) { return ReadDoubles<3>(*values, text, end); }
bool FromString(double (*values)[4], const char* text, const char** end) { return ReadDoubles<4>(*values, text, end); }

namespace {

// FromString where the text's end is known: a plain unsigned number goes straight to
// from_chars over the rest of the text; anything else (a sign, a spelling, a value out of
// range, an exponent mark without digits) takes FromString, so both read alike.
template <typename T>
bool ArrayValue(T* value, const char* text, const char* last, const char** end)
{
    if constexpr (std::is_same<T, double>::value) {
        // The first character must be tested, because from_chars would also take "inf" and "nan"
        // in any case of letters, which FromString refuses.
        if (IsDigit(*text) || (*text == '.' && IsDigit(text[1]))) {
            double read = 0.0;
            const auto parsed = std::from_chars(text, last, read);
            // Reading the character at the stop is valid even at the end of the text: last points
            // at the terminating zero, not past it.
            if (parsed.ec == std::errc() && *parsed.ptr != 'e' && *parsed.ptr != 'E') {
                *value = read;
                *end = parsed.ptr;
                return true;
            }
        }
    }
    return FromString(value, text, end);
}

} // namespace

// Treats the text as items of stride values, takes count values of each from slot begin on, and
// lays them out in rows of prefix defaults, itemsPerRow values and defaults up to rowSize. With
// stride 3, begin 0, count 3, prefix 0, itemsPerRow 3, rowSize 4 and default 1, "1 2 3 4 5 6"
// becomes 1 2 3 1 4 5 6 1. The result is 6, as the padding is not counted.
template <typename T>
int FromStringArray(const char* position, T* out, int capacity, int begin, int count, int stride, int prefix,
                    int itemsPerRow, int rowSize, const T& defaultValue, ArrayReadReport* report)
{
    ArrayReadReport local;
    // The counters are added to and not reset, so a caller that passes one report to several reads
    // gets their sum.
    ArrayReadReport& found = report ? *report : local;
    if (!position || !out || capacity <= 0 || stride <= 0 || count <= 0 || itemsPerRow <= 0 || begin < 0)
        return 0;
    // Zero or less when the prefix and the values already fill the row; the padding loop then does
    // not run.
    const int suffix = rowSize - prefix - itemsPerRow;
    const char* const last = position + std::strlen(position);
    // written counts the output with its padding and guards the capacity; placed counts the values
    // taken from the text and is the result. inRow is the place within the output row and slot the
    // place within the input item; the two turn over independently.
    int written = 0, placed = 0, inRow = 0, slot = 0;
    auto put = [&](const T& value) {
        // The flag is raised by the first value that finds no room, not by filling the last place:
        // output that fits exactly is not reported as full.
        if (written >= capacity) {
            found.mFull = true;
            return false;
        }
        out[written++] = value;
        return true;
    };
    for (;;) {
        position = SkipSpace(position);
        if (!*position)
            break;
        T value = defaultValue;
        const char* next = position;
        const bool parsed = ArrayValue(&value, position, last, &next);
        if (!parsed) {
            // Past the whole token, so that no position is read twice.
            next = position;
            while (*next && !IsSpace(*next))
                ++next;
            // FromString may have stored 0 or an infinity before refusing, so the default is put
            // back. "1e400" thus becomes the default in an array, while "INF" is kept as infinity.
            value = defaultValue;
        }
        position = next;
        // Values outside the chosen slots are still parsed, to find where they end, but a bad one
        // among them is not counted as skipped. With stride 2, begin 1 and count 1, "0 5 1 6"
        // yields 5 and 6.
        const bool taken = slot >= begin && slot - begin < count;
        if (taken) {
            if (!parsed)
                ++found.mSkipped;
            // The prefix waits for the first value of its row, so text that ends with a full row
            // leaves no extra row of defaults behind. A last row cut short keeps its prefix but
            // gets no padding at its end.
            for (int i = 0; inRow == 0 && i < prefix; ++i)
                if (!put(defaultValue))
                    return placed;
            if (!put(value))
                return placed;
            ++placed;
            if (++inRow == itemsPerRow) {
                inRow = 0;
                for (int i = 0; i < suffix; ++i)
                    if (!put(defaultValue))
                        return placed;
            }
        }
        if (++slot == stride)
            slot = 0;
    }
    return placed;
}

// The template's body is in this unit alone, so other units can link only against the types listed
// here. A new element type needs its own line, here and for GetArray.
template int FromStringArray<int>(const char*, int*, int, int, int, int, int, int, int, const int&,
                                  ArrayReadReport*);
template int FromStringArray<double>(const char*, double*, int, int, int, int, int, int, int, const double&,
                                     ArrayReadReport*);
template int FromStringArray<KString>(const char*, KString*, int, int, int, int, int, int, int, const KString&,
                                      ArrayReadReport*);

// ---- Element content and attributes ---------------------------------------------------------

xmlChar* JoinedContent(const xmlNode* node)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return xmlNodeGetContent(node);
    // The library's own walk over the element's text, into a buffer that doubles: its
    // xmlNodeGetContent grows to the exact size of each piece, which takes quadratic time
    // over an array broken by thousands of comments.
    xmlBuffer* buffer = xmlBufferCreate();
    if (!buffer)
        return nullptr;
    xmlBufferSetAllocationScheme(buffer, XML_BUFFER_ALLOC_DOUBLEIT);
    // Detaching passes the text to the caller, who must release it with xmlFree; the call below
    // then frees only the emptied buffer. When the walk fails, the buffer still holds its text and
    // both go together.
    xmlChar* content = xmlNodeBufGetContent(buffer, node) == 0 ? xmlBufferDetach(buffer) : nullptr;
    xmlBufferFree(buffer);
    return content;
}

ElementContentAccessor::ElementContentAccessor(xmlNode* element) { Open(element); }

void ElementContentAccessor::Open(xmlNode* element)
{
    // An accessor can be opened again: the copy from the previous element goes first. mContent is
    // set only for text this object owns, while mPointer may point into the tree, so only mContent
    // may be freed.
    xmlFree(mContent);
    mContent = nullptr;
    mPointer = nullptr;
    if (!element)
        return;
    // A large array is one text node: read where the tree keeps it rather than copied whole.
    xmlNode* text = element->type == XML_ELEMENT_NODE ? element->children : nullptr;
    // Needs exactly one child, and that a text node; a comment or a CDATA section among the
    // content leads to the joined copy instead. The borrowed pointer holds only as long as the
    // tree keeps this node and its text unchanged.
    if (text && !text->next && text->type == XML_TEXT_NODE && text->content) {
        mPointer = reinterpret_cast<char*>(text->content);
        return;
    }
    mContent = reinterpret_cast<char*>(JoinedContent(element));
    mPointer = mContent;
}

ElementContentAccessor::~ElementContentAccessor() { xmlFree(mContent); }

template <typename T>
int ElementContentAccessor::GetArray(T* out, int capacity, int begin, int count, int stride, int prefix,
                                     int itemsPerRow, int rowSize, const T& defaultValue, KZelSdkManager* manager)
{
    if (!out)
        return 0;
    ArrayReadReport report;
    // mPointer itself does not move, so each call reads from the start of the array. One opened
    // element can thus be read several times with different begin values, for example once per
    // component.
    const int placed = FromStringArray(mPointer, out, capacity, begin, count, stride, prefix, itemsPerRow, rowSize,
                                       defaultValue, &report);
    // A single message carries the count, so that a badly damaged array does not flood the user
    // with one warning per value.
    if (report.mSkipped > 0)
        AddNotificationWarning(manager, KString(report.mSkipped) +
                                            " values of an array are not numbers; the default value takes their place.");
    return placed;
}

template int ElementContentAccessor::GetArray<int>(int*, int, int, int, int, int, int, int, const int&,
                                                   KZelSdkManager*);
template int ElementContentAccessor::GetArray<double>(double*, int, int, int, int, int, int, int, const double&,
                                                      KZelSdkManager*);
template int ElementContentAccessor::GetArray<KString>(KString*, int, int, int, int, int, int, int, const KString&,
                                                       KZelSdkManager*);

template <typename T>
void GetContent(xmlNode* element, T* value)
{
    if (!element)
        return;
    xmlChar* content = JoinedContent(element);
    // When there is no element or no content the caller's value stays as it is, so it can be
    // preset to a default. Text that does not parse may still change it, as the parser for its
    // type does: a number becomes 0.
    if (content)
        FromString(value, Text(content));
    xmlFree(content);
}

template <typename T>
bool GetAttribute(xmlNode* element, const char* name, T* value)
{
    xmlChar* text = Property(element, name);
    if (!text)
        return false;
    // The parser's verdict is dropped on purpose of the result's meaning: true says that the
    // attribute exists, not that its text was valid. A count of "abc" returns true with 0 stored,
    // while a missing one returns false and keeps the preset value.
    FromString(value, Text(text));
    xmlFree(text);
    return true;
}

template void GetContent<int>(xmlNode*, int*);
template bool GetAttribute<int>(xmlNode*, const char*, int*);
template void GetContent<double>(xmlNode*, double*);
template bool GetAttribute<double>(xmlNode*, const char*, double*);
template void GetContent<KString>(xmlNode*, KString*);
template bool GetAttribute<KString>(xmlNode*, const char*, KString*);
template void GetContent<KZelVector4>(xmlNode*, KZelVector4*);
template bool GetAttribute<KZelVector4>(xmlNode*, const char*, KZelVector4*);
template void GetContent<KZelColor>(xmlNode*, KZelColor*);
template bool GetAttribute<KZelColor>(xmlNode*, const char*, KZelColor*);
template void GetContent<KZelXMatrix>(xmlNode*, KZelXMatrix*);
template bool GetAttribute<KZelXMatrix>(xmlNode*, const char*, KZelXMatrix*);

KString GetAttributeText(xmlNode* element, const char* name)
{
    xmlChar* text = Property(element, name);
    if (!text)
        return KString();
    // Keeps the whole text, blanks included, where GetAttribute for a KString stops at the first
    // blank: "left arm" stays "left arm" here. A missing attribute and an empty one look the same
    // to the caller.
    KString value(Text(text));
    xmlFree(text);
    return value;
}

bool IsAttributeEqual(xmlNode* element, const char* name, const char* text)
{
    xmlChar* value = Property(element, name);
    // A missing attribute equals nothing, and neither does a null text, so two absent values do
    // not count as a match.
    const bool equal = value && text && std::strcmp(Text(value), text) == 0;
    xmlFree(value);
    return equal;
}

KString& GetElementName(xmlNode* element, KString& name)
{
    // Without an element the caller's string is left alone and returned with its old text.
    if (element && element->name)
        name = Text(element->name);
    return name;
}

bool IsElement(const xmlNode* node, const char* tag)
{
    // The type is checked first because libxml2 gives text and comment nodes names of their own.
    // The comparison respects the case of letters.
    return node && node->type == XML_ELEMENT_NODE && node->name && std::strcmp(Text(node->name), tag) == 0;
}

// ---- Lookups -------------------------------------------------------------------------------

xmlNode* FindChildElement(xmlNode* parent, const char* tag, xmlNode* after)
{
    if (!parent || !tag)
        return nullptr;
    // To go through all matches, pass the last one found as after; the search then resumes at its
    // next sibling. It must be a child of the same parent, since only its sibling link is
    // followed.
    for (xmlNode* child = after ? after->next : parent->children; child; child = child->next)
        if (IsElement(child, tag))
            return child;
    return nullptr;
}

xmlNode* FindChildElementByAttribute(xmlNode* parent, const char* attribute, const char* value, const char* missing)
{
    if (!parent || !attribute || !value)
        return nullptr;
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        xmlChar* text = xmlGetProp(child, Xml(attribute));
        // The caller's substitute stands in for an absent attribute, so an element that leaves out
        // a default can still be found by it. With a null substitute, elements without the
        // attribute do not match.
        const char* compared = text ? Text(text) : missing;
        const bool equal = compared && std::strcmp(compared, value) == 0;
        xmlFree(text);
        if (equal)
            return child;
    }
    return nullptr;
}

void FindChildElements(xmlNode* parent, const char* tag, KArrayTemplate<xmlNode*>& out)
{
    // Adds to the array without clearing it, in document order. PushScope relies on this to stack
    // the elements of one scope on those of another.
    for (xmlNode* child = parent ? parent->children : nullptr; child; child = child->next)
        if (IsElement(child, tag))
            out.Add(child);
}

void FindDescendants(xmlNode* parent, const char* name, KArrayTemplate<xmlNode*>& out)
{
    if (!parent || !name)
        return;
    // An explicit stack: the depth is the document's. Entity references are not entered, as
    // their children are shared declarations.
    std::vector<xmlNode*> pending;
    // Pushed from last to first, so that the first child is popped first. Together with the same
    // order below, this yields the matches in document order, a node before its own descendants;
    // the parent itself is not tested.
    for (xmlNode* child = parent->last; child && parent->type != XML_ENTITY_REF_NODE; child = child->prev)
        pending.push_back(child);
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        if (node->name && std::strcmp(Text(node->name), name) == 0)
            out.Add(node);
        if (node->type == XML_ENTITY_REF_NODE)
            continue;
        for (xmlNode* child = node->last; child; child = child->prev)
            pending.push_back(child);
    }
}

void FindChildElementsInSet(xmlNode* parent, const std::set<KString>& tags, KArrayTemplate<xmlNode*>& out)
{
    // The order of the matches is that of the document, not that of the set.
    for (xmlNode* child = parent ? parent->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && tags.count(KString(Text(child->name))))
            out.Add(child);
}

xmlNode* FindTechnique(xmlNode* parent, const char* profile)
{
    for (xmlNode* child = FindChildElement(parent, "technique"); child;
         child = FindChildElement(parent, "technique", child))
        if (GetAttributeText(child, "profile") == profile)
            return child;
    return nullptr;
}

xmlNode* FindSourceAccessor(xmlNode* source)
{
    return FindChildElement(FindChildElement(source, "technique_common"), "accessor");
}

xmlNode* FindInputSource(xmlNode* parent, const char* semantic, const std::map<KString, xmlNode*>& sources)
{
    // The first input with this semantic decides. Its source attribute "#positions" is looked up
    // as "positions", so the map must be keyed by ids without the mark; an id that is not in the
    // map gives null.
    xmlNode* input = FindChildElementByAttribute(parent, "semantic", semantic, "");
    if (!input)
        return nullptr;
    const auto found = sources.find(GetSourceId(input));
    return found == sources.end() ? nullptr : found->second;
}

KString GetURLId(xmlNode* element) { return Fragment(element, "url", false); }
KString GetSourceId(xmlNode* element) { return Fragment(element, "source", false); }
KString GetTargetId(xmlNode* element) { return Fragment(element, "target", true); }

// ---- Other services ------------------------------------------------------------------------

void GetLayerElementInfo(const KString& semantic, std::pair<int, int>& info)
{
    // Kinds of layer elements: normal 1, binormal 2, tangent 3, UV 6, vertex colour 7.
    if (semantic == "NORMAL")
        info = {1, 3};
    else if (semantic == "COLOR")
        info = {7, 3};
    else if (semantic == "UV" || semantic == "TEXCOORD")
        info = {6, 2};
    else if (semantic == "TEXTANGENT")
        info = {3, 3};
    else if (semantic == "TEXBINORMAL")
        info = {2, 3};
}

KString DecodeURL(const KString& text)
{
    std::string decoded;
    const char* p = text.Buffer();
    const size_t length = text.GetLen();
    for (size_t i = 0; i < length; ++i) {
        if (p[i] != '%') {
            decoded += p[i];
            continue;
        }
        // An escape needs the mark and two digits. One broken escape rejects the whole text with
        // an empty result instead of returning a half-decoded name.
        if (length - i < 3)
            return KString();
        const int high = HexDigit(p[i + 1]), low = HexDigit(p[i + 2]);
        // A zero byte would cut the name short wherever it is used.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return KString();
        // For "%20" the digits are 2 and 0, which give 2 * 16 + 0 = 32, a blank. The index moves
        // on by two here and by one more in the loop. The result is bytes: a UTF-8 character
        // escaped as several bytes comes together again from successive turns.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return KString(decoded.data(), decoded.size());
}

void SetObjectNameAndId(KZelObject* object, const KString& name, const KString& id)
{
    if (!object)
        return;
    // The id serves as the name when the element has none. Without an id the object gets its name
    // but no id property.
    object->SetName((name.IsEmpty() ? id : name).Buffer());
    if (id.IsEmpty())
        return;
    KZelProperty property = KZelProperty::Create(object, DTString, COLLADA_ID.Buffer(), "");
    if (property.IsValid())
        property.Set(&id, eZelTypeString);
}

void AddNotificationError(KZelSdkManager* manager, const KString& text) { AddNotification(manager, "ERROR: ", text); }

void AddNotificationWarning(KZelSdkManager* manager, const KString& text)
{
    AddNotification(manager, "Warning: ", text);
}

// Tells whether the node's children of type translate, rotate and scale fit the fixed set of
// transforms, by their sid and their number. A matrix or an unknown sid on a translate or rotate
// ends the check with false. The order of the transforms is not looked at, and a node without any
// is supported.
bool IsSupportedTransformStack(xmlNode* node)
{
    // The kinds of transform the node's model holds, with the most of each it can take.
    enum Kind { eTranslation, eRotatePivotTranslation, eRotatePivot, eJointOrient, eRotation, ePostRotation,
                eRotatePivotInverse, eScalePivotTranslation, eScalePivot, eScale, eScalePivotInverse, eKindCount };
    // Listed in the order of the enum, so a new kind needs its number at the same place.
    // Translations with the sids "translate", "translation" and "origin" share one counter:
    // together they make 3, over the limit of 2, and the stack is refused.
    static const int kMaximum[eKindCount] = {2, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1};
    struct Row
    {
        const char* mSid;
        Kind mKind;
    };
    static const Row kTranslations[] = {
        {"", eTranslation}, {"origin", eTranslation}, {"translate", eTranslation}, {"translation", eTranslation},
        {"rotatePivotTranslation", eRotatePivotTranslation}, {"rotatePivot", eRotatePivot},
        {"rotatePivotInverse", eRotatePivotInverse}, {"scalePivotTranslation", eScalePivotTranslation},
        {"scalePivot", eScalePivot}, {"scalePivotInverse", eScalePivotInverse},
    };
    static const Row kRotations[] = {
        {"", eRotation}, {"rotateX", eRotation}, {"rotateY", eRotation}, {"rotateZ", eRotation},
        {"RotX", eRotation}, {"RotY", eRotation}, {"RotZ", eRotation}, {"rotation_x", eRotation},
        {"rotation_y", eRotation}, {"rotation_z", eRotation}, {"jointOrientX", eJointOrient},
        {"jointOrientY", eJointOrient}, {"jointOrientZ", eJointOrient}, {"post-rotationX", ePostRotation},
        {"post-rotationY", ePostRotation}, {"post-rotationZ", ePostRotation}, {"rotateAxisX", ePostRotation},
        {"rotateAxisY", ePostRotation}, {"rotateAxisZ", ePostRotation},
    };
    auto kindOf = [](const Row* rows, size_t count, const KString& sid, Kind& kind) {
        for (size_t i = 0; i < count; ++i) {
            // Compared as a whole and with the case of letters: "rotateX" is known, "rotatex" is
            // not.
            if (sid == rows[i].mSid) {
                kind = rows[i].mKind;
                return true;
            }
        }
        return false;
    };
    int counters[eKindCount] = {};
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const KString sid = GetAttributeText(child, "sid");
        // This start value is what a scale element counts as, since its branch looks up no sid.
        // Two scales therefore exceed the limit of 1, whatever their sids are.
        Kind kind = eScale;
        if (IsElement(child, "matrix"))
            return false;
        if (IsElement(child, "translate")) {
            if (!kindOf(kTranslations, sizeof kTranslations / sizeof *kTranslations, sid, kind))
                return false;
        } else if (IsElement(child, "rotate")) {
            if (!kindOf(kRotations, sizeof kRotations / sizeof *kRotations, sid, kind))
                return false;
        } else if (!IsElement(child, "scale")) {
            // Other children, such as nested nodes or geometry instances, take no part in the
            // count.
            continue;
        }
        // Stops far above the highest limit of 3, so a huge number of children cannot overflow the
        // counter and still fails the check below.
        if (counters[kind] < 0xffff)
            ++counters[kind];
    }
    for (int kind = 0; kind < eKindCount; ++kind)
        if (counters[kind] > kMaximum[kind])
            return false;
    return true;
}

// Shifts the keys of the node's translation curves in each layer of each animation stack of its
// scene: with 5 for X, X keys of 0 and 10 become 5 and 15. Only curves are touched, not the node's
// plain translation value. The shift adds to what is there, so calling this twice applies it
// twice.
void OffsetTranslationCurves(KZelNode* node, const double offset[3])
{
    KZelScene* scene = node ? node->GetScene() : nullptr;
    if (!scene)
        return;
    static const char* const kChannels[3] = {"X", "Y", "Z"};
    for (int s = 0; s < scene->GetSrcObjectCount(KZelAnimStack::ClassId); ++s) {
        KZelObject* stack = scene->GetSrcObject(KZelAnimStack::ClassId, s);
        for (int l = 0; l < stack->GetSrcObjectCount(KZelAnimLayer::ClassId); ++l) {
            KZelAnimLayer* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, l));
            for (int axis = 0; axis < 3; ++axis) {
                // A channel without a curve on this layer gives null, and the key loop then does
                // nothing.
                KZelAnimCurve* curve = node->LclTranslation.GetCurve<KZelAnimCurve>(layer, kChannels[axis], false);
                for (int key = 0; curve && key < curve->KeyGetCount(); ++key)
                    curve->KeyIncValue(key, static_cast<float>(offset[axis]));
            }
        }
    }
}

KString EncodeName(const KString& name)
{
    // The encoding works in place, so it is given a copy and the caller's name stays as it was.
    KString encoded(name);
    KZelRenamingStrategyUtilities::EncodeNonAlpha(encoded, true, "_", true);
    return encoded;
}

KString DecodeName(const KString& name)
{
    KString decoded(name);
    KZelRenamingStrategyUtilities::DecodeNonAlpha(decoded);
    return decoded;
}

// ---- Param scopes --------------------------------------------------------------------------

void ParamScopeStack::PushScope(xmlNode* element)
{
    // The elements of all open scopes lie in one array, and the difference in length tells how
    // many this scope added. An outer scope with two newparams and an inner one with one leave
    // three elements and the counts 2 and 1. A count of 0 is stored as well, since PopScope takes
    // one count per scope.
    const int newParams = mNewParams.GetCount();
    FindChildElements(element, "newparam", mNewParams);
    mNewParamCounts.Add(mNewParams.GetCount() - newParams);
    const int setParams = mSetParams.GetCount();
    FindChildElements(element, "setparam", mSetParams);
    mSetParamCounts.Add(mSetParams.GetCount() - setParams);
}

void ParamScopeStack::PopScope()
{
    auto pop = [](KArrayTemplate<xmlNode*>& elements, KArrayTemplate<int>& counts) {
        // A pop without an open scope does nothing.
        if (counts.GetCount() == 0)
            return;
        const int count = counts.GetAt(counts.GetCount() - 1);
        counts.RemoveLast();
        for (int i = 0; i < count && elements.GetCount() > 0; ++i)
            elements.RemoveLast();
    };
    pop(mNewParams, mNewParamCounts);
    pop(mSetParams, mSetParamCounts);
}

xmlNode* ParamScopeStack::FindNewParam(const char* sid) const
{
    // Searched from the end, so a parameter of the innermost scope hides one of the same sid
    // further out, and within one scope the last one wins.
    for (int i = mNewParams.GetCount() - 1; i >= 0; --i)
        if (IsAttributeEqual(mNewParams.GetAt(i), "sid", sid))
            return mNewParams.GetAt(i);
    return nullptr;
}

xmlNode* ParamScopeStack::FindSetParam(const char* ref) const
{
    // Backwards as in FindNewParam, but matched by "ref", the attribute in which a setparam names
    // the parameter it sets.
    for (int i = mSetParams.GetCount() - 1; i >= 0; --i)
        if (IsAttributeEqual(mSetParams.GetAt(i), "ref", ref))
            return mSetParams.GetAt(i);
    return nullptr;
}

int ParamScopeStack::GetSetParamCount() const { return mSetParams.GetCount(); }

xmlNode* ParamScopeStack::GetSetParam(int index) const
{
    // Index 0 is the first setparam of the outermost scope that has one; inner scopes follow. An
    // index stays valid only until the next PopScope.
    return index >= 0 && index < mSetParams.GetCount() ? mSetParams.GetAt(index) : nullptr;
}

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0
