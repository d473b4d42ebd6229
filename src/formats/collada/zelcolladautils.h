#ifndef ZEL_FORMATS_COLLADA_ZELCOLLADAUTILS_H
#define ZEL_FORMATS_COLLADA_ZELCOLLADAUTILS_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kstring.h"

#include <libxml/tree.h>

#include <map>
#include <set>
#include <utility>

namespace zelsdk_2012_0 {

class KZelColor;
class KZelNode;
class KZelObject;
class KZelSdkManager;
class KZelVector4;
class KZelXMatrix;

/// The helpers on which the Collada reader and writer rest. Tag and attribute names compare
/// as exact bytes; every function accepts a null element and then finds or does nothing.
namespace ZEL_COLLADA {

// ---- Parsers -------------------------------------------------------------------------------
// Each reads one value after white space and reports, through end when given, where it
// stopped; the result says whether a value was read. Numbers never depend on the locale.

/// A decimal integer. A '.' ends it. No digit, or a value past 32 bits: 0 and false.
bool FromString(int* value, const char* text, const char** end = nullptr);
/// A decimal number, correctly rounded, or one of the tokens "NaN", "INF", "+INF", "-INF" (the
/// forms the writer gives values that are no finite number). No digit: 0 and false. A value
/// too large for a double fails with a signed infinity, one too small (1e-2000) with 0.
bool FromString(double* value, const char* text, const char** end = nullptr);
/// A token up to the next white space; only white space left: false, the value unchanged.
bool FromString(KString* value, const char* text, const char** end = nullptr);
/// Three numbers into components 0 to 2; the fourth becomes 1.
bool FromString(KZelVector4* value, const char* text, const char** end = nullptr);
/// Three numbers into red, green and blue; alpha stays.
bool FromString(KZelColor* value, const char* text, const char** end = nullptr);
/// Sixteen numbers listed column by column into the row-major storage.
bool FromString(KZelXMatrix* value, const char* text, const char** end = nullptr);
/// That many numbers into consecutive places; stops at the first that fails.
bool FromString(double (*values)[2], const char* text, const char** end = nullptr);
bool FromString(double (*values)[3], const char* text, const char** end = nullptr);
bool FromString(double (*values)[4], const char* text, const char** end = nullptr);

/// What a read of an array found besides its values.
struct ArrayReadReport
{
    int mSkipped = 0;   ///< tokens that were no value of the type; their place got the default
    bool mFull = false; ///< the output filled up before the text ended
};

/// Spreads the values of the text into rows of out: each row is prefix defaults, itemsPerRow
/// values taken from the slots begin .. begin + count - 1 of every group of stride text values,
/// and defaults up to rowSize. Never writes more than capacity places. A token that is no value
/// keeps its slot and gets the default. Answers the number of values placed (defaults for bad
/// tokens included, row padding not).
template <typename T>
int FromStringArray(const char* position, T* out, int capacity, int begin, int count, int stride, int prefix,
                    int itemsPerRow, int rowSize, const T& defaultValue, ArrayReadReport* report = nullptr);

// ---- Element content and attributes ---------------------------------------------------------

/// The node's text as xmlNodeGetContent gives it (the same bytes, null on failure, freed with
/// xmlFree), joined in time linear in its length however many pieces it is broken into.
xmlChar* JoinedContent(const xmlNode* node);

/// A one-way cursor over the text content of one element.
struct ElementContentAccessor
{
    ElementContentAccessor() = default;
    explicit ElementContentAccessor(xmlNode* element);
    virtual ~ElementContentAccessor();
    ElementContentAccessor(const ElementContentAccessor&) = delete;
    ElementContentAccessor& operator=(const ElementContentAccessor&) = delete;

    template <typename T>
    bool GetNext(T* value)
    {
        return mPointer && FromString(value, mPointer, const_cast<const char**>(&mPointer));
    }
    /// FromStringArray from the read position, which does not move. A manager given hears one
    /// warning when tokens were skipped.
    template <typename T>
    int GetArray(T* out, int capacity, int begin, int count, int stride, int prefix, int itemsPerRow, int rowSize,
                 const T& defaultValue, KZelSdkManager* manager = nullptr);

    /// Reads the element's text from its start: in place when the element holds one text node
    /// and nothing else (the tree must outlive the reading), else from a copy of its content.
    void Open(xmlNode* element);

    char* mContent = nullptr; ///< owned, from JoinedContent; null when read in place
    char* mPointer = nullptr;
};

/// One value of the type from the start of the element's content.
template <typename T>
void GetContent(xmlNode* element, T* value);
/// The attribute parsed as the type; false only when it is missing.
template <typename T>
bool GetAttribute(xmlNode* element, const char* name, T* value);
/// The attribute's text, empty when missing.
KString GetAttributeText(xmlNode* element, const char* name);
bool IsAttributeEqual(xmlNode* element, const char* name, const char* text);
/// The tag into name; unchanged for a null element.
KString& GetElementName(xmlNode* element, KString& name);
/// Whether the node is an element with that tag.
bool IsElement(const xmlNode* node, const char* tag);

// ---- Lookups -------------------------------------------------------------------------------

/// The first child element with the tag, from the first child or after `after`.
xmlNode* FindChildElement(xmlNode* parent, const char* tag, xmlNode* after = nullptr);
/// The first child element whose attribute equals value; a missing attribute counts as missing.
xmlNode* FindChildElementByAttribute(xmlNode* parent, const char* attribute, const char* value,
                                     const char* missing = "");
void FindChildElements(xmlNode* parent, const char* tag, KArrayTemplate<xmlNode*>& out);
/// Every node below the parent (of any kind) with that name, depth first, parents first.
void FindDescendants(xmlNode* parent, const char* name, KArrayTemplate<xmlNode*>& out);
void FindChildElementsInSet(xmlNode* parent, const std::set<KString>& tags, KArrayTemplate<xmlNode*>& out);
/// The first "technique" child whose "profile" equals the profile.
xmlNode* FindTechnique(xmlNode* parent, const char* profile);
/// "technique_common" / "accessor" of a source.
xmlNode* FindSourceAccessor(xmlNode* source);
/// The source element named by the child input of that semantic, looked up in sources.
xmlNode* FindInputSource(xmlNode* parent, const char* semantic, const std::map<KString, xmlNode*>& sources);
/// The text after the first '#' of "url", "source"; empty without one.
KString GetURLId(xmlNode* element);
KString GetSourceId(xmlNode* element);
/// The text after the first '#' of "target", or the whole value without one.
KString GetTargetId(xmlNode* element);

// ---- Other services ------------------------------------------------------------------------

/// Layer-element kind and component count of an input semantic; unknown ones leave the pair.
void GetLayerElementInfo(const KString& semantic, std::pair<int, int>& info);
/// Percent escapes decoded; a malformed escape (or one of a zero byte) gives the empty text.
KString DecodeURL(const KString& text);
/// Names the object after name, or id when name is empty, and keeps id in "COLLADA_ID".
void SetObjectNameAndId(KZelObject* object, const KString& name, const KString& id);
/// "ERROR: " or "Warning: " and the text as a detail of the manager's file entry.
void AddNotificationError(KZelSdkManager* manager, const KString& text);
void AddNotificationWarning(KZelSdkManager* manager, const KString& text);
/// Whether the transform children of a node element fit the node's transform model.
bool IsSupportedTransformStack(xmlNode* node);
/// Adds the offsets to the keys of the node's translation curves, on every layer of every stack.
void OffsetTranslationCurves(KZelNode* node, const double offset[3]);

/// What the names of written elements become: a name that is a valid XML name, without ':',
/// and that the reader decodes back. Letters, digits and '_' stay; every other byte, and a
/// first digit, becomes a "ZELASC" code; the empty name is "ZELASC000".
KString EncodeName(const KString& name);
/// The inverse of EncodeName; other texts stay as they are.
KString DecodeName(const KString& name);

/// The "newparam" and "setparam" scopes of an effect or material read.
struct ParamScopeStack
{
    void PushScope(xmlNode* element);
    void PopScope();
    /// Innermost scope first, later siblings before earlier ones.
    xmlNode* FindNewParam(const char* sid) const;
    xmlNode* FindSetParam(const char* ref) const;
    int GetSetParamCount() const;
    xmlNode* GetSetParam(int index) const;

    KArrayTemplate<xmlNode*> mNewParams;
    KArrayTemplate<int> mNewParamCounts;
    KArrayTemplate<xmlNode*> mSetParams;
    KArrayTemplate<int> mSetParamCounts;
};

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0

#endif
