#ifndef ZEL_FORMATS_COLLADA_ZELCOLLADABUILDERS_H
#define ZEL_FORMATS_COLLADA_ZELCOLLADABUILDERS_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kstring.h"

#include <libxml/tree.h>

#include <charconv>
#include <cstddef>

namespace zelsdk_2012_0 {

class KStringList;
class KZelColor;
class KZelMatrix;
class KZelVector2;
class KZelVector4;
class KZelXMatrix;

/// The pieces of the written document. Text goes in as text (xmlNewTextChild, xmlNewProp), so
/// that "&" and "<" survive; numbers are "%f" (six decimals) and "%d", whatever the locale, and
/// values that are no finite number take the XML Schema forms "NaN", "INF" and "-INF". The
/// numbers of arrays and index lists are written in the shortest form that reads back exactly.
namespace ZEL_COLLADA {

// ---- Number lists --------------------------------------------------------------------------

/// The text of a list of numbers, made straight in the block its text node then keeps: doubles
/// in the shortest form that reads back to the same double ("NaN", "INF" and "-INF" for those
/// that are no finite number), ints in decimal. Its node is marked as needing no escapes, so
/// that the document writer copies it as it is.
class NumberText
{
public:
    /// Room for about that many characters is taken at once; more is taken when needed.
    explicit NumberText(size_t expected);
    ~NumberText();
    NumberText(const NumberText&) = delete;
    NumberText& operator=(const NumberText&) = delete;

    void Add(double value)
    {
        if (Reserve(kDoubleWidth))
            mSize = static_cast<size_t>(Format(mBlock + mSize, mBlock + mCapacity, value) - mBlock);
    }
    void Add(int value)
    {
        if (Reserve(kIntWidth))
            mSize = static_cast<size_t>(std::to_chars(mBlock + mSize, mBlock + mCapacity, value).ptr - mBlock);
    }
    void Add(char separator)
    {
        if (Reserve(1))
            mBlock[mSize++] = separator;
    }
    /// The text as a new last child of the element; its block goes with the node. Null (and
    /// nothing added) when memory ran out on the way.
    xmlNode* AppendTo(xmlNode* element);

    /// The most characters one double or one int takes.
    static constexpr size_t kDoubleWidth = 24;
    static constexpr size_t kIntWidth = 11;

private:
    /// Room for that many characters more and the closing zero.
    bool Reserve(size_t characters) { return mCapacity - mSize > characters || Grow(characters); }
    bool Grow(size_t characters);
    static char* Format(char* out, char* end, double value);

    char* mBlock = nullptr;
    size_t mSize = 0;
    size_t mCapacity = 0;
    bool mFailed = false;
};

// ---- Child elements and attributes with a value as text ------------------------------------

/// A child with the value as its text; the "no value" form has no text at all. Null when the
/// child cannot be made.
xmlNode* AppendChildElement(xmlNode* parent, const char* tag);
xmlNode* AppendChildElement(xmlNode* parent, const char* tag, const KString& value);
xmlNode* AppendChildElement(xmlNode* parent, const char* tag, const char* value);
xmlNode* AppendChildElement(xmlNode* parent, const char* tag, double value);
xmlNode* AppendChildElement(xmlNode* parent, const char* tag, float value);
xmlNode* AppendChildElement(xmlNode* parent, const char* tag, int value);
xmlNode* AppendChildElement(xmlNode* parent, const char* tag, const KZelXMatrix& value);

xmlAttr* AppendAttribute(xmlNode* element, const KString& name, const KString& value);
xmlAttr* AppendAttribute(xmlNode* element, const KString& name, const char* value);
xmlAttr* AppendAttribute(xmlNode* element, const KString& name, double value);
xmlAttr* AppendAttribute(xmlNode* element, const KString& name, int value);

// ---- Text of values ------------------------------------------------------------------------

/// "#" and the id.
KString MakeURI(const KString& id);
/// "%f" (six decimals), or "NaN", "INF" and "-INF", the XML Schema forms, for the values that
/// are no finite number.
KString ToString(double value);
/// The four components, blank-separated.
KString ToString(const KZelVector4& value);
/// The sixteen values column by column of the storage, blank-separated.
KString ToString(const KZelXMatrix& value);
/// The same, each value followed by a blank but the last, which is followed by a line feed.
KString MatrixToText(const KZelXMatrix& value);

/// Param flow values.
enum ParamFlow { eFlowIn = 0, eFlowOut = 1, eFlowInOut = 2, eFlowNone = -1 };

// ---- Params and value elements -------------------------------------------------------------

xmlNode* AddParam(xmlNode* parent, const char* name, const KZelVector4& value, int flow = eFlowNone);
xmlNode* AddParam(xmlNode* parent, const char* name, double x, double y, double z, int flow = eFlowNone);
xmlNode* AddParam(xmlNode* parent, const char* name, double value, int flow = eFlowNone);
xmlNode* AddParam(xmlNode* parent, const char* name, bool value, int flow = eFlowNone);
/// A text param; "type" only when type is given.
xmlNode* AddParam(xmlNode* parent, const char* name, const KString& value, const char* type, int flow = eFlowNone);
void AddFlowAttribute(xmlNode* element, int flow);

xmlNode* AddValueElement(xmlNode* parent, const char* name, double value);
xmlNode* AddValueElement(xmlNode* parent, const char* name, const KZelVector4& value);
/// A colour of three values followed by 1.000000.
xmlNode* AddValueElement(xmlNode* parent, const char* name, double red, double green, double blue);
xmlNode* AddValueElement(xmlNode* parent, const char* name, const KZelColor& value);
/// The text; when childTag is given also a child of that tag with the same text.
xmlNode* AddValueElement(xmlNode* parent, const char* name, const KString& value, const char* childTag = nullptr);
xmlNode* AddValueElement(xmlNode* parent, const char* name, bool value);

// ---- Techniques, inputs and accessors ------------------------------------------------------

xmlNode* AddTechnique(xmlNode* parent, const char* profile);
/// "offset" and "set" only when not -1, "source" only when given.
void AddInput(xmlNode* parent, const char* semantic, const char* source, int offset, int set);
/// "idx" only when not -1.
void AddInput(xmlNode* parent, const char* semantic, const char* source, int idx);
/// "stride" only when not 1; the param's "name" only when not empty.
xmlNode* AddAccessor(xmlNode* technique, const KString& source, int count, int stride, const char* name,
                     const char* type);
/// The same, the param also with "flow" "OUT".
xmlNode* AddAccessorWithFlow(xmlNode* technique, const KString& source, int count, int stride, const char* name,
                             const char* type);
void AddXYZAccessor(xmlNode* parent, const KString& source, int count);
void AddXYZAccessor(xmlNode* parent, const KString& source, int count, const char* profile);
void AddSTAccessor(xmlNode* parent, const KString& source, int count);
void AddSTAccessor(xmlNode* parent, const KString& source, int count, const char* profile);

// ---- Arrays and sources --------------------------------------------------------------------

/// "float_array", "Name_array", "int_array", "bool_array", "IDREF_array", else empty.
KString GetArrayElementName(const KString& type);
/// The typed array element, or "array" with "type" for other types; then "id" and "count".
xmlNode* AddArray(xmlNode* parent, const KString& type, const KString& content, const KString& id, int count);
/// A "float_array" of the given number text and count of values.
xmlNode* AddFloatArray(xmlNode* parent, const KString& id, NumberText& text, int count);
/// The float arrays of vectors (X, Y, Z), texture coordinates, colours (four values) and
/// doubles; a vector, coordinate or colour on a line of its own, doubles sixteen to a line.
xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KZelVector4* values, int count);
xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KZelVector2* values, int count);
xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KZelColor* values, int count);
xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KArrayTemplate<KZelVector4>& values);
xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KArrayTemplate<KZelVector2>& values);
xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KArrayTemplate<KZelColor>& values);
xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KArrayTemplate<double>& values);
xmlNode* AddNameArray(xmlNode* parent, const KString& id, const KStringList& names);

xmlNode* AddVector3Source(xmlNode* parent, const KString& id, const KZelVector4* values, int count);
xmlNode* AddVector2Source(xmlNode* parent, const KString& id, const KZelVector2* values, int count);
xmlNode* AddColorSource(xmlNode* parent, const KString& id, const KZelColor* values, int count);
xmlNode* AddVector3Source(xmlNode* parent, const KString& id, const KArrayTemplate<KZelVector4>& values);
xmlNode* AddVector2Source(xmlNode* parent, const KString& id, const KArrayTemplate<KZelVector2>& values);
xmlNode* AddColorSource(xmlNode* parent, const KString& id, const KArrayTemplate<KZelColor>& values);
/// The array and a "COMMON" technique straight under the parent, with no source of their own.
void AddColorSource(xmlNode* parent, const KString& id, const KArrayTemplate<KZelColor>& values, const char* profile);
xmlNode* AddMatrixSource(xmlNode* parent, const KString& id, const KArrayTemplate<KZelXMatrix>& values);
xmlNode* AddMatrixSource(xmlNode* parent, const KString& id, const KArrayTemplate<KZelMatrix>& values);
/// One accessor with one param per name ("TAMO" technique when common is false).
xmlNode* AddDoubleSource(xmlNode* parent, const KString& id, const KStringList& names,
                         const KArrayTemplate<double>& values, bool common);
xmlNode* AddDoubleSource(xmlNode* parent, const KString& id, const char* name, const char* type, int stride,
                         const KArrayTemplate<double>& values, bool common);
xmlNode* AddNameSource(xmlNode* parent, const KString& id, const KStringList& names, const char* type, bool common);

/// The array tag and param type of a source's values: double and KString.
template <typename T>
const char* TypeToArrayTagName();
template <typename T>
const char* TypeToParameterTypeName();
template <>
inline const char* TypeToArrayTagName<double>()
{
    return "float_array";
}
template <>
inline const char* TypeToArrayTagName<KString>()
{
    return "Name_array";
}
template <>
inline const char* TypeToParameterTypeName<double>()
{
    return "float";
}
template <>
inline const char* TypeToParameterTypeName<KString>()
{
    return "name";
}

/// A source of count groups of stride values, of double or KString; null for a null parent or
/// values.
template <typename T>
xmlNode* AddSourceElement(xmlNode* parent, const KString& id, const T* values, int count, int stride);

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0

#endif
