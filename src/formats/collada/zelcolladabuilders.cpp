/*
 * Builds pieces of a Collada document as libxml2 nodes: text for numbers, child elements and
 * attributes, and from these the params, accessors, arrays and whole sources. A source is put
 * together in a fixed pattern: the array gets the source's id with "-array" added, and an accessor
 * then refers to that id with a leading "#". Long number lists are collected in a NumberText,
 * whose memory block becomes the content of a text node without being copied. A null parent yields
 * null from the basic calls, which accept such a null in turn, so calls are nested without tests
 * between them.
 */
#include "formats/collada/zelcolladabuilders.h"

#include "core/kstringlist.h"
#include "math/kzelcolor.h"
#include "math/kzelmatrix.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace zelsdk_2012_0 {
namespace ZEL_COLLADA {

namespace {

const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// Goes through ToString, so numbers that are not finite get the same names in joined text.
std::string Number(double value) { return ToString(value).Buffer(); }

template <typename Values>
std::string Joined(const Values& values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ' ';
        text += Number(values[i]);
    }
    return text;
}

KString Of(const std::string& text) { return KString(text.data(), text.size()); }

// The sixteen values of a 4x4 matrix (row-major storage), listed column by column or row by row.
template <typename Matrix>
std::string MatrixValues(const Matrix& matrix, bool byColumns)
{
    std::string text;
    for (int outer = 0; outer < 4; ++outer)
        for (int inner = 0; inner < 4; ++inner) {
            if (outer || inner)
                text += ' ';
            // Listing by columns writes the transposed matrix. A matrix with ones on the diagonal
            // and the translation 5 6 7 in its last row becomes 1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1.
            text += Number(byColumns ? matrix[inner][outer] : matrix[outer][inner]);
        }
    return text;
}

// Null for another flow value, which AddFlowAttribute takes as no attribute; a caller can pass
// such a value to leave the flow out.
const char* FlowText(int flow)
{
    switch (flow) {
    case eFlowIn:
        return "IN";
    case eFlowOut:
        return "OUT";
    case eFlowInOut:
        return "INOUT";
    default:
        return nullptr;
    }
}

xmlNode* Param(xmlNode* parent, const char* name, const KString& content, const char* type, int flow)
{
    xmlNode* param = AppendChildElement(parent, "param", content);
    AppendAttribute(param, "name", name);
    if (type)
        AppendAttribute(param, "type", type);
    AddFlowAttribute(param, flow);
    return param;
}

// The name serves twice: as the tag of the outer element and as the sid of the value inside it.
xmlNode* ValueHolder(xmlNode* parent, const char* name, const char* valueTag, const KString& content)
{
    xmlNode* holder = AppendChildElement(parent, name);
    xmlNode* value = AppendChildElement(holder, valueTag, content);
    AppendAttribute(value, "sid", name);
    return holder;
}

// The technique of a double or name source: "technique_common", or "TAMO" when not common.
xmlNode* SourceTechnique(xmlNode* source, bool common)
{
    return common ? AppendChildElement(source, "technique_common") : AddTechnique(source, "TAMO");
}

xmlNode* Source(xmlNode* parent, const KString& id)
{
    xmlNode* source = AppendChildElement(parent, "source");
    AppendAttribute(source, "id", id);
    return source;
}

// The array and its accessor each derive the id through this function, which is what keeps the
// reference pointing at the array.
KString ArrayId(const KString& id) { return id + "-array"; }

// One row of `width` values a line, after a first line end: "\n1 2 3\n4 5 6\n".
template <typename Row>
xmlNode* RowArray(xmlNode* parent, const KString& id, const Row* rows, int count, int width)
{
    // Null rows or a negative count give an array with count 0 whose text is a single line end.
    const int safeCount = rows ? std::max(count, 0) : 0;
    // Sized up front for the first line end and, per row, width numbers of kDoubleWidth
    // characters, a separator with each, and a line end.
    NumberText text(1 + static_cast<size_t>(safeCount) * (width * (NumberText::kDoubleWidth + 1) + 1));
    text.Add('\n');
    for (int i = 0; i < safeCount; ++i) {
        for (int k = 0; k < width; ++k) {
            if (k)
                text.Add(' ');
            text.Add(static_cast<double>(rows[i][k]));
        }
        text.Add('\n');
    }
    return AddFloatArray(parent, id, text, width * safeCount);
}

// One param of type float4x4 stands for all sixteen numbers, hence a single param beside a stride
// of 16.
void MatrixAccessor(xmlNode* source, const KString& id, int count)
{
    xmlNode* accessor = AppendChildElement(AppendChildElement(source, "technique_common"), "accessor");
    AppendAttribute(accessor, "source", MakeURI(ArrayId(id)));
    AppendAttribute(accessor, "count", count);
    AppendAttribute(accessor, "stride", 16);
    AppendAttribute(AppendChildElement(accessor, "param"), "type", "float4x4");
}

// The array counts numbers and the accessor whole matrices: three matrices give 48 and 3.
// byColumns works as in MatrixValues.
template <typename Matrix>
xmlNode* MatrixSource(xmlNode* parent, const KString& id, const KArrayTemplate<Matrix>& values, bool byColumns)
{
    xmlNode* source = Source(parent, id);
    NumberText text(1 + static_cast<size_t>(values.GetCount()) * 16 * (NumberText::kDoubleWidth + 1));
    text.Add('\n');
    for (int i = 0; i < values.GetCount(); ++i) {
        const Matrix& matrix = values.GetAt(i);
        for (int outer = 0; outer < 4; ++outer)
            for (int inner = 0; inner < 4; ++inner) {
                if (outer || inner)
                    text.Add(' ');
                text.Add(byColumns ? matrix[inner][outer] : matrix[outer][inner]);
            }
        text.Add('\n');
    }
    AddFloatArray(source, ArrayId(id), text, 16 * values.GetCount());
    MatrixAccessor(source, id, values.GetCount());
    return source;
}

// Takes the bare id of the source and builds the reference itself, unlike AxisAccessor, which
// expects a finished one.
void ColorAccessor(xmlNode* technique, const KString& id, int count, bool withFlow)
{
    xmlNode* accessor = AppendChildElement(technique, "accessor");
    AppendAttribute(accessor, "source", MakeURI(ArrayId(id)));
    AppendAttribute(accessor, "count", count);
    AppendAttribute(accessor, "stride", 4);
    for (const char* channel : {"R", "G", "B", "A"}) {
        xmlNode* param = AppendChildElement(accessor, "param");
        AppendAttribute(param, "name", channel);
        AppendAttribute(param, "type", "double");
        if (withFlow)
            AddFlowAttribute(param, eFlowOut);
    }
}

// source must already be a reference with its leading "#". A null profile selects the common
// technique, whose params carry no flow; a named profile marks them OUT. The stride follows from
// the number of axes.
void AxisAccessor(xmlNode* parent, const KString& source, int count, const char* profile,
                  std::initializer_list<const char*> axes)
{
    xmlNode* technique = profile ? AddTechnique(parent, profile) : AppendChildElement(parent, "technique_common");
    xmlNode* accessor = AppendChildElement(technique, "accessor");
    AppendAttribute(accessor, "source", source);
    AppendAttribute(accessor, "count", count);
    AppendAttribute(accessor, "stride", static_cast<int>(axes.size()));
    for (const char* axis : axes) {
        xmlNode* param = AppendChildElement(accessor, "param");
        AppendAttribute(param, "name", axis);
        AppendAttribute(param, "type", "float");
        if (profile)
            AddFlowAttribute(param, eFlowOut);
    }
}

} // namespace

// ---- Number lists ----------------------------------------------------------------------------

NumberText::NumberText(size_t expected) { Grow(expected); }

// After AppendTo has handed the block to a text node mBlock is null, so the block is not freed
// twice.
NumberText::~NumberText() { xmlFree(mBlock); }

// A failure sticks: once memory has run out, later calls fail at once and AppendTo adds nothing,
// so a list cut short does not reach the document.
bool NumberText::Grow(size_t characters)
{
    if (mFailed)
        return false;
    // The block grows by half again at least, so that appending stays linear.
    const size_t wanted = std::max(mSize + characters + 1, mCapacity + mCapacity / 2);
    // xmlRealloc rather than realloc, because libxml later frees this block as the content of a
    // node. The size includes one character for the closing zero: with 100 of 100 used and 32 more
    // asked for, the larger of 133 and 150 is taken. On failure the old block stays valid and is
    // left to the destructor.
    void* grown = xmlRealloc(mBlock, wanted);
    if (!grown) {
        mFailed = true;
        return false;
    }
    mBlock = static_cast<char*>(grown);
    mCapacity = wanted;
    return true;
}

// Writes no closing zero and answers the place after the last character. The named values are
// copied without looking at end, so the caller must leave room for at least four characters. For
// other numbers to_chars gives the shortest text that reads back as the same double, whatever the
// locale.
char* NumberText::Format(char* out, char* end, double value)
{
    if (std::isnan(value))
        return std::copy_n("NaN", 3, out);
    if (std::isinf(value))
        return value > 0.0 ? std::copy_n("INF", 3, out) : std::copy_n("-INF", 4, out);
    return std::to_chars(out, end, value).ptr;
}

// Hands the collected text to the element and leaves this object empty. Without an element, after
// a failed growth or when libxml cannot make the node, the answer is null and the block stays
// here.
xmlNode* NumberText::AppendTo(xmlNode* element)
{
    if (!element || mFailed || !Reserve(0))
        return nullptr;
    xmlNode* text = xmlNewText(nullptr);
    if (!text)
        return nullptr;
    // Digits, signs, points, exponents and blanks: nothing in them needs an escape.
    text->name = xmlStringTextNoenc;
    mBlock[mSize] = '\0';
    text->content = reinterpret_cast<xmlChar*>(mBlock);
    // The node owns the block from here on; without this reset the destructor would free memory
    // the tree still uses.
    mBlock = nullptr;
    mSize = mCapacity = 0;
    // libxml may merge the node into a text node already last in the element and free it, so
    // callers must use the answer of this call.
    return xmlAddChild(element, text);
}

// ---- Child elements and attributes ---------------------------------------------------------

xmlNode* AppendChildElement(xmlNode* parent, const char* tag)
{
    return parent && tag ? xmlNewTextChild(parent, nullptr, Xml(tag), nullptr) : nullptr;
}

// xmlNewTextChild takes the value as plain text and escapes it on saving, so callers pass an
// ampersand as it is.
xmlNode* AppendChildElement(xmlNode* parent, const char* tag, const KString& value)
{
    return parent && tag ? xmlNewTextChild(parent, nullptr, Xml(tag), Xml(value.Buffer())) : nullptr;
}

xmlNode* AppendChildElement(xmlNode* parent, const char* tag, const char* value)
{
    return AppendChildElement(parent, tag, KString(value ? value : ""));
}

xmlNode* AppendChildElement(xmlNode* parent, const char* tag, double value)
{
    return AppendChildElement(parent, tag, ToString(value));
}

xmlNode* AppendChildElement(xmlNode* parent, const char* tag, float value)
{
    return AppendChildElement(parent, tag, ToString(static_cast<double>(value)));
}

xmlNode* AppendChildElement(xmlNode* parent, const char* tag, int value)
{
    return AppendChildElement(parent, tag, KString(value));
}

xmlNode* AppendChildElement(xmlNode* parent, const char* tag, const KZelXMatrix& value)
{
    return AppendChildElement(parent, tag, ToString(value));
}

// xmlNewProp does not look for an attribute of the same name, so adding one twice to an element
// would leave two of them.
xmlAttr* AppendAttribute(xmlNode* element, const KString& name, const KString& value)
{
    return element ? xmlNewProp(element, Xml(name.Buffer()), Xml(value.Buffer())) : nullptr;
}

xmlAttr* AppendAttribute(xmlNode* element, const KString& name, const char* value)
{
    return AppendAttribute(element, name, KString(value ? value : ""));
}

xmlAttr* AppendAttribute(xmlNode* element, const KString& name, double value)
{
    return AppendAttribute(element, name, ToString(value));
}

xmlAttr* AppendAttribute(xmlNode* element, const KString& name, int value)
{
    return AppendAttribute(element, name, KString(value));
}

// ---- Text of values ------------------------------------------------------------------------

KString MakeURI(const KString& id) { return KString("#") + id; }

// Numbers that are not finite get the names XML Schema uses for them. NumberText::Format spells
// them the same way, and a change here belongs there too.
KString ToString(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0.0 ? "INF" : "-INF";
    return KString(value);
}

// Writes all four components, whereas AddParam and AddValueElement write the first three of such a
// vector.
KString ToString(const KZelVector4& value) { return Of(Joined(value, 4)); }

KString ToString(const KZelXMatrix& value) { return Of(MatrixValues(value, true)); }

KString MatrixToText(const KZelXMatrix& value) { return Of(MatrixValues(value, true) + "\n"); }

// ---- Params and value elements -------------------------------------------------------------

xmlNode* AddParam(xmlNode* parent, const char* name, const KZelVector4& value, int flow)
{
    return AddParam(parent, name, value[0], value[1], value[2], flow);
}

xmlNode* AddParam(xmlNode* parent, const char* name, double x, double y, double z, int flow)
{
    const double values[3] = {x, y, z};
    return Param(parent, name, Of(Joined(values, 3)), "float3", flow);
}

xmlNode* AddParam(xmlNode* parent, const char* name, double value, int flow)
{
    return Param(parent, name, ToString(value), "float", flow);
}

xmlNode* AddParam(xmlNode* parent, const char* name, bool value, int flow)
{
    return Param(parent, name, value ? "TRUE" : "FALSE", "bool", flow);
}

xmlNode* AddParam(xmlNode* parent, const char* name, const KString& value, const char* type, int flow)
{
    return Param(parent, name, value, type, flow);
}

void AddFlowAttribute(xmlNode* element, int flow)
{
    if (const char* text = FlowText(flow))
        AppendAttribute(element, "flow", text);
}

xmlNode* AddValueElement(xmlNode* parent, const char* name, double value)
{
    return ValueHolder(parent, name, "float", ToString(value));
}

xmlNode* AddValueElement(xmlNode* parent, const char* name, const KZelVector4& value)
{
    return ValueHolder(parent, name, "float3", Of(Joined(value, 3)));
}

// Three components are given but four are written: 0.2, 0.4 and 0.6 are followed by an alpha of 1.
xmlNode* AddValueElement(xmlNode* parent, const char* name, double red, double green, double blue)
{
    const double values[4] = {red, green, blue, 1.0};
    return ValueHolder(parent, name, "color", Of(Joined(values, 4)));
}

xmlNode* AddValueElement(xmlNode* parent, const char* name, const KZelColor& value)
{
    return ValueHolder(parent, name, "color", Of(Joined(value, 4)));
}

// Text and sid sit on the named element itself, not on a value element inside it as in the number
// forms above. With a childTag the same text is written once more in a child of that tag.
xmlNode* AddValueElement(xmlNode* parent, const char* name, const KString& value, const char* childTag)
{
    xmlNode* element = AppendChildElement(parent, name, value);
    AppendAttribute(element, "sid", name);
    if (childTag)
        AppendChildElement(element, childTag, value);
    return element;
}

xmlNode* AddValueElement(xmlNode* parent, const char* name, bool value)
{
    xmlNode* element = AppendChildElement(parent, name, value ? "TRUE" : "FALSE");
    AppendAttribute(element, "sid", name);
    AppendChildElement(element, "type", "bool");
    return element;
}

// ---- Techniques, inputs and accessors ------------------------------------------------------

xmlNode* AddTechnique(xmlNode* parent, const char* profile)
{
    xmlNode* technique = AppendChildElement(parent, "technique");
    AppendAttribute(technique, "profile", profile);
    return technique;
}

// An offset or set of -1 leaves the attribute out, while 0 is a real value and is written. source
// is a bare id, turned into a reference below.
void AddInput(xmlNode* parent, const char* semantic, const char* source, int offset, int set)
{
    xmlNode* input = AppendChildElement(parent, "input");
    AppendAttribute(input, "semantic", semantic);
    if (offset != -1)
        AppendAttribute(input, "offset", offset);
    if (set != -1)
        AppendAttribute(input, "set", set);
    if (source)
        AppendAttribute(input, "source", MakeURI(source));
}

// Its one number is written as idx, with -1 again leaving it out.
void AddInput(xmlNode* parent, const char* semantic, const char* source, int idx)
{
    xmlNode* input = AppendChildElement(parent, "input");
    AppendAttribute(input, "semantic", semantic);
    if (idx != -1)
        AppendAttribute(input, "idx", idx);
    if (source)
        AppendAttribute(input, "source", MakeURI(source));
}

// source is a finished reference and is written as it is. A stride of 1 is left out, since Collada
// assumes 1 where none is given. One param is written whatever the stride.
xmlNode* AddAccessor(xmlNode* technique, const KString& source, int count, int stride, const char* name,
                     const char* type)
{
    xmlNode* accessor = AppendChildElement(technique, "accessor");
    AppendAttribute(accessor, "source", source);
    AppendAttribute(accessor, "count", count);
    if (stride != 1)
        AppendAttribute(accessor, "stride", stride);
    xmlNode* param = AppendChildElement(accessor, "param");
    if (name && *name)
        AppendAttribute(param, "name", name);
    AppendAttribute(param, "type", type);
    return accessor;
}

xmlNode* AddAccessorWithFlow(xmlNode* technique, const KString& source, int count, int stride, const char* name,
                             const char* type)
{
    xmlNode* accessor = AddAccessor(technique, source, count, stride, name, type);
    // AddAccessor puts its single param last, so the last child element is the one that gets the
    // flow.
    AddFlowAttribute(accessor ? xmlLastElementChild(accessor) : nullptr, eFlowOut);
    return accessor;
}

void AddXYZAccessor(xmlNode* parent, const KString& source, int count)
{
    AxisAccessor(parent, source, count, nullptr, {"X", "Y", "Z"});
}

void AddXYZAccessor(xmlNode* parent, const KString& source, int count, const char* profile)
{
    AxisAccessor(parent, source, count, profile, {"X", "Y", "Z"});
}

void AddSTAccessor(xmlNode* parent, const KString& source, int count)
{
    AxisAccessor(parent, source, count, nullptr, {"S", "T"});
}

void AddSTAccessor(xmlNode* parent, const KString& source, int count, const char* profile)
{
    AxisAccessor(parent, source, count, profile, {"S", "T"});
}

// ---- Arrays and sources --------------------------------------------------------------------

KString GetArrayElementName(const KString& type)
{
    // Matching respects case: name fits, Name does not. No match gives an empty string, on which
    // AddArray falls back to a plain array element with a type attribute.
    if (type == "float")
        return "float_array";
    if (type == "name")
        return "Name_array";
    if (type == "int")
        return "int_array";
    if (type == "bool")
        return "bool_array";
    if (type == "IDREF")
        return "IDREF_array";
    return KString();
}

// count is written as given and not compared with the content, so the caller has to keep the two
// in step.
xmlNode* AddArray(xmlNode* parent, const KString& type, const KString& content, const KString& id, int count)
{
    const KString tag = GetArrayElementName(type);
    xmlNode* array = AppendChildElement(parent, tag.IsEmpty() ? "array" : tag.Buffer(), content);
    if (tag.IsEmpty())
        AppendAttribute(array, "type", type);
    AppendAttribute(array, "id", id);
    AppendAttribute(array, "count", count);
    return array;
}

// Takes the text out of the NumberText, which is empty after a successful call. count is the
// number of values, not of rows.
xmlNode* AddFloatArray(xmlNode* parent, const KString& id, NumberText& text, int count)
{
    xmlNode* array = AppendChildElement(parent, "float_array");
    AppendAttribute(array, "id", id);
    AppendAttribute(array, "count", count);
    text.AppendTo(array);
    return array;
}

// Width 3, so the fourth component of the vectors is not written.
xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KZelVector4* values, int count)
{
    return RowArray(parent, id, values, count, 3);
}

xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KZelVector2* values, int count)
{
    return RowArray(parent, id, values, count, 2);
}

xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KZelColor* values, int count)
{
    return RowArray(parent, id, values, count, 4);
}

xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KArrayTemplate<KZelVector4>& values)
{
    return AddFloatArray(parent, id, values.GetArray(), values.GetCount());
}

xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KArrayTemplate<KZelVector2>& values)
{
    return AddFloatArray(parent, id, values.GetArray(), values.GetCount());
}

xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KArrayTemplate<KZelColor>& values)
{
    return AddFloatArray(parent, id, values.GetArray(), values.GetCount());
}

xmlNode* AddFloatArray(xmlNode* parent, const KString& id, const KArrayTemplate<double>& values)
{
    NumberText text(1 + static_cast<size_t>(values.GetCount()) * (NumberText::kDoubleWidth + 1));
    text.Add('\n');
    for (int i = 0; i < values.GetCount(); ++i) {
        // Values 0, 16, 32 and so on begin a line and the others follow a blank. As one line end
        // was added before the loop, the list starts with an empty line.
        text.Add(i % 16 == 0 ? '\n' : ' ');
        text.Add(values.GetAt(i));
    }
    return AddFloatArray(parent, id, text, values.GetCount());
}

xmlNode* AddNameArray(xmlNode* parent, const KString& id, const KStringList& names)
{
    std::string content = "\n";
    size_t running = 0;
    for (int i = 0; i < names.GetCount(); ++i) {
        const char* name = names.GetStringAt(i);
        // Counts the characters of names, not of blanks. The name that passes 70 begins a new
        // line, and the count restarts at 0 without it. With names of 30 characters the count runs
        // 30, 60, 90: the third name begins a line, and two more join it before the sixth begins
        // the next.
        running += std::char_traits<char>::length(name);
        if (running > 70) {
            content += '\n';
            running = 0;
        } else if (running != 0) {
            content += ' ';
        }
        content += name;
    }
    return AddArray(parent, "name", Of(content), id, names.GetCount());
}

xmlNode* AddVector3Source(xmlNode* parent, const KString& id, const KZelVector4* values, int count)
{
    xmlNode* source = Source(parent, id);
    AddFloatArray(source, ArrayId(id), values, count);
    // The accessor helper wants a reference, so MakeURI is applied here, to the same id the array
    // was given.
    AddXYZAccessor(source, MakeURI(ArrayId(id)), count);
    return source;
}

xmlNode* AddVector2Source(xmlNode* parent, const KString& id, const KZelVector2* values, int count)
{
    xmlNode* source = Source(parent, id);
    AddFloatArray(source, ArrayId(id), values, count);
    AddSTAccessor(source, MakeURI(ArrayId(id)), count);
    return source;
}

xmlNode* AddColorSource(xmlNode* parent, const KString& id, const KZelColor* values, int count)
{
    xmlNode* source = Source(parent, id);
    AddFloatArray(source, ArrayId(id), values, count);
    ColorAccessor(AppendChildElement(source, "technique_common"), id, count, false);
    return source;
}

xmlNode* AddVector3Source(xmlNode* parent, const KString& id, const KArrayTemplate<KZelVector4>& values)
{
    return AddVector3Source(parent, id, values.GetArray(), values.GetCount());
}

xmlNode* AddVector2Source(xmlNode* parent, const KString& id, const KArrayTemplate<KZelVector2>& values)
{
    return AddVector2Source(parent, id, values.GetArray(), values.GetCount());
}

xmlNode* AddColorSource(xmlNode* parent, const KString& id, const KArrayTemplate<KZelColor>& values)
{
    return AddColorSource(parent, id, values.GetArray(), values.GetCount());
}

// Makes no source element: array and technique go straight under parent. The unnamed last
// parameter does nothing but select this overload. The params get a flow, unlike those of the
// forms above.
void AddColorSource(xmlNode* parent, const KString& id, const KArrayTemplate<KZelColor>& values, const char*)
{
    AddFloatArray(parent, ArrayId(id), values);
    ColorAccessor(AddTechnique(parent, "COMMON"), id, values.GetCount(), true);
}

// Listed by columns, so a translation held in the last row is written in the last column, the
// layout ToTransformCurves expects of matrix keys.
xmlNode* AddMatrixSource(xmlNode* parent, const KString& id, const KArrayTemplate<KZelXMatrix>& values)
{
    return MatrixSource(parent, id, values, true);
}

// Listed row by row as stored, so the same numbers in a KZelMatrix and a KZelXMatrix give
// different text.
xmlNode* AddMatrixSource(xmlNode* parent, const KString& id, const KArrayTemplate<KZelMatrix>& values)
{
    return MatrixSource(parent, id, values, false);
}

xmlNode* AddDoubleSource(xmlNode* parent, const KString& id, const KStringList& names,
                         const KArrayTemplate<double>& values, bool common)
{
    xmlNode* source = Source(parent, id);
    AddFloatArray(source, ArrayId(id), values);
    xmlNode* accessor = AppendChildElement(SourceTechnique(source, common), "accessor");
    AppendAttribute(accessor, "source", MakeURI(ArrayId(id)));
    const int n = names.GetCount();
    // Six values under three names are 2 groups with stride 3. The division drops a remainder;
    // without names each value is a group of its own.
    AppendAttribute(accessor, "count", n > 0 ? values.GetCount() / n : values.GetCount());
    if (n > 1)
        AppendAttribute(accessor, "stride", n);
    // Without names the loop still runs once, so that the accessor has a param, which then carries
    // no name.
    for (int i = 0; i < (n > 0 ? n : 1); ++i) {
        xmlNode* param = AppendChildElement(accessor, "param");
        const char* name = n > 0 ? names.GetStringAt(i) : "";
        if (*name)
            AppendAttribute(param, "name", name);
        AppendAttribute(param, "type", "float");
    }
    return source;
}

xmlNode* AddDoubleSource(xmlNode* parent, const KString& id, const char* name, const char* type, int stride,
                         const KArrayTemplate<double>& values, bool common)
{
    xmlNode* source = Source(parent, id);
    AddFloatArray(source, ArrayId(id), values);
    // A stride of 0 or less gives 0 groups instead of a division by zero. Seven values with stride
    // 3 count as 2 groups, although the array holds all seven.
    const int groups = stride > 0 ? values.GetCount() / stride : 0;
    AddAccessorWithFlow(SourceTechnique(source, common), MakeURI(ArrayId(id)), groups, stride, name, type);
    return source;
}

xmlNode* AddNameSource(xmlNode* parent, const KString& id, const KStringList& names, const char* type, bool common)
{
    xmlNode* source = Source(parent, id);
    AddNameArray(source, ArrayId(id), names);
    xmlNode* accessor = AppendChildElement(SourceTechnique(source, common), "accessor");
    AppendAttribute(accessor, "source", MakeURI(ArrayId(id)));
    AppendAttribute(accessor, "count", names.GetCount());
    AppendAttribute(AppendChildElement(accessor, "param"), "type", type);
    return source;
}

namespace {

// The array element of the values, blank-separated.
xmlNode* AppendArrayValues(xmlNode* source, const double* values, long long total)
{
    xmlNode* array = AppendChildElement(source, TypeToArrayTagName<double>());
    NumberText text(static_cast<size_t>(total) * (NumberText::kDoubleWidth + 1));
    for (long long i = 0; i < total; ++i) {
        if (i)
            text.Add(' ');
        text.Add(values[i]);
    }
    text.AppendTo(array);
    return array;
}

// Names are joined with single blanks, so a name that holds a blank cannot be told from two names.
xmlNode* AppendArrayValues(xmlNode* source, const KString* values, long long total)
{
    std::string text;
    for (long long i = 0; i < total; ++i) {
        if (i)
            text += ' ';
        text += values[i].Buffer();
    }
    return AppendChildElement(source, TypeToArrayTagName<KString>(), Of(text));
}

} // namespace

// Writes a whole source: the array of count times stride values, then an accessor describing count
// groups. values must hold that many items. A null parent, null values or a negative number gives
// null before anything is added to the tree.
template <typename T>
xmlNode* AddSourceElement(xmlNode* parent, const KString& id, const T* values, int count, int stride)
{
    if (!parent || !values || count < 0 || stride < 0)
        return nullptr;
    xmlNode* source = AppendChildElement(parent, "source", "");
    AppendAttribute(source, "id", id);
    // Kept in a long long, as the product can pass the range of int: a count of 100000 with stride
    // 30000 makes 3000000000. For the same reason the array's count is written as text.
    const long long total = static_cast<long long>(count) * stride;
    xmlNode* array = AppendArrayValues(source, values, total);
    AppendAttribute(array, "id", ArrayId(id));
    AppendAttribute(array, "count", KString(std::to_string(total).c_str()));
    xmlNode* accessor = AppendChildElement(AppendChildElement(source, "technique_common", ""), "accessor", "");
    AppendAttribute(accessor, "source", MakeURI(ArrayId(id)));
    AppendAttribute(accessor, "count", count);
    AppendAttribute(accessor, "stride", stride);
    for (int i = 0; i < stride; ++i)
        AppendAttribute(AppendChildElement(accessor, "param", ""), "type", TypeToParameterTypeName<T>());
    return source;
}

// The template's body stands in this source file, so other files can link just the types listed
// here. Another type needs its own line and an AppendArrayValues that takes it.
template xmlNode* AddSourceElement<double>(xmlNode*, const KString&, const double*, int, int);
template xmlNode* AddSourceElement<KString>(xmlNode*, const KString&, const KString*, int, int);

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0
