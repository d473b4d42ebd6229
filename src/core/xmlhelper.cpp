#include "core/xmlhelper.h"

#include "core/kutf.h"
#include "core/kzelmemoryallocator.h"
#include "platform/replacefile.h"

#include <libxml/hash.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Whatever the caller asks, never the network, DTDs, entity substitution, XInclude or the
// lifting of the parser's size limits; and never a message on a stream.
constexpr int kRefusedOptions = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID |
                                XML_PARSE_HUGE | XML_PARSE_XINCLUDE;
constexpr int kForcedOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void InitializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

int SafeOptions(int options) { return (options & ~kRefusedOptions) | kForcedOptions; }

const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

KString LastError(xmlParserCtxt* context, const char* what)
{
    KString text(what);
    const xmlError* error = xmlCtxtGetLastError(context);
    if (error && error->message) {
        std::string message(error->message);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        text += ": ";
        text += message.c_str();
    }
    return text;
}

void Silent(void*, const char*, ...) {}

// Errors raised without a parser context (a failed encoding conversion among them) go to the
// thread's generic handler, which prints on the standard error whatever the options say.
class ScopedSilentGenericErrors
{
public:
    ScopedSilentGenericErrors() : mHandler(xmlGenericError), mContext(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, Silent);
    }
    ~ScopedSilentGenericErrors() { xmlSetGenericErrorFunc(mContext, mHandler); }
    ScopedSilentGenericErrors(const ScopedSilentGenericErrors&) = delete;
    ScopedSilentGenericErrors& operator=(const ScopedSilentGenericErrors&) = delete;

private:
    xmlGenericErrorFunc mHandler;
    void* mContext;
};

// Reads through the caller's context or a private one, so that the error can be asked for.
template <class Read>
xmlNode* RootOf(xmlParserCtxt* context, KString* error, const char* what, Read read)
{
    InitializeOnce();
    xmlParserCtxt* used = context ? context : xmlNewParserCtxt();
    if (!used) {
        if (error)
            *error = what;
        return nullptr;
    }
    xmlDoc* document = nullptr;
    {
        ScopedSilentGenericErrors silent;
        document = read(used);
    }
    xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
    if (!root) {
        if (error)
            *error = document ? KString(what) + ": no root element" : LastError(used, what);
        xmlFreeDoc(document);
    }
    if (!context)
        xmlFreeParserCtxt(used);
    return root;
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The attribute's text with its leading blanks skipped, or false when it is missing.
bool NumberText(const xmlNode* element, const char* name, std::string& text)
{
    if (!element || !name)
        return false;
    xmlChar* value = xmlGetProp(element, Xml(name));
    if (!value)
        return false;
    const char* start = reinterpret_cast<const char*>(value);
    while (IsBlank(*start))
        ++start;
    text = start;
    xmlFree(value);
    return true;
}

// A number attribute read without the process locale; the default when absent or malformed.
template <typename Number>
Number NumberProp(const xmlNode* element, const char* name, Number defaultValue)
{
    std::string text;
    if (!NumberText(element, name, text))
        return defaultValue;
    const char* start = text.c_str();
    if (*start == '+' && start[1] != '-')
        ++start;
    Number value = 0;
    const auto result = std::from_chars(start, text.c_str() + text.size(), value);
    return result.ec == std::errc() ? value : defaultValue;
}

bool EqualNoCase(const char* a, const char* b)
{
    return xmlStrcasecmp(Xml(a), Xml(b)) == 0;
}

// Text that XML 1.0 can carry: UTF-8 without control characters other than tab and line ends.
bool IsXmlText(const char* text)
{
    if (!text)
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r')
            return false;
    return KIsValidUtf8(text, std::strlen(text));
}

bool IsXmlName(const char* name) { return name && xmlValidateName(Xml(name), 0) == 0; }

// An entity reference's children are its shared declaration, whose siblings are the other
// declarations of the document type: a walk that went through them would meet every
// reference again and never end. Such nodes are visited, never entered.
bool HasOwnChildren(const xmlNode* node)
{
    return node->type != XML_ENTITY_REF_NODE && node->type != XML_ENTITY_DECL && node->type != XML_DTD_NODE;
}

} // namespace

xmlNode* XmlHelper::getFileRootNode(const char* path, int options, xmlParserCtxt* context, KString* error)
{
    if (!path) {
        if (error)
            *error = "Cannot read file (null)";
        return nullptr;
    }
    const KString what = KString("Cannot read file ") + path;
    return RootOf(context, error, what.Buffer(), [&](xmlParserCtxt* used) {
        // The file is opened before the read applies its options: apply them first, or a
        // missing file is reported on the standard error.
        xmlCtxtUseOptions(used, SafeOptions(options));
        return xmlCtxtReadFile(used, path, nullptr, SafeOptions(options));
    });
}

xmlNode* XmlHelper::getBufferRootNode(const char* text, int options, xmlParserCtxt* context, KString* error)
{
    if (!text) {
        if (error)
            *error = "Cannot read a null text";
        return nullptr;
    }
    return RootOf(context, error, "Cannot read the text", [&](xmlParserCtxt* used) {
        return xmlCtxtReadDoc(used, Xml(text), nullptr, nullptr, SafeOptions(options));
    });
}

xmlNode* XmlHelper::getMemoryRootNode(const char* data, size_t size, const char* name, int options,
                                      xmlParserCtxt* context, KString* error)
{
    const KString what = KString("Cannot read ") + (name ? name : "the bytes");
    if (!data || size > static_cast<size_t>(INT_MAX)) {
        if (error)
            *error = what;
        return nullptr;
    }
    return RootOf(context, error, what.Buffer(), [&](xmlParserCtxt* used) {
        return xmlCtxtReadMemory(used, data, static_cast<int>(size), name, nullptr, SafeOptions(options));
    });
}

bool XmlHelper::declaresEntities(const xmlDoc* document)
{
    if (!document)
        return false;
    for (const xmlDtd* dtd : {document->intSubset, document->extSubset})
        if (dtd && ((dtd->entities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) > 0) ||
                    (dtd->pentities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->pentities)) > 0)))
            return true;
    return false;
}

void XmlHelper::freeXmlDoc(xmlDoc* document) { xmlFreeDoc(document); }

void XmlHelper::freeXmlDoc(xmlNode* element)
{
    if (element)
        xmlFreeDoc(element->doc);
}

void XmlHelper::recurseRead(xmlNode* element, Visitor visitor, void* userData)
{
    if (!element || !visitor)
        return;
    std::vector<xmlNode*> pending{element};
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        if (!visitor(node, userData) || !HasOwnChildren(node))
            continue;
        const size_t mark = pending.size();
        for (xmlNode* child = node->children; child; child = child->next)
            pending.push_back(child);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
    }
}

bool XmlHelper::hasProp(const xmlNode* element, const char* name)
{
    return element && name && xmlHasProp(element, Xml(name)) != nullptr;
}

KString XmlHelper::getStringProp(const xmlNode* element, const char* name, const char* defaultValue)
{
    xmlChar* value = (element && name) ? xmlGetProp(element, Xml(name)) : nullptr;
    if (!value)
        return KString(defaultValue ? defaultValue : "");
    const KString text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool XmlHelper::setStringProp(xmlNode* element, const char* name, const char* value)
{
    return element && IsXmlName(name) && IsXmlText(value) && xmlSetProp(element, Xml(name), Xml(value)) != nullptr;
}

float XmlHelper::getFloatProp(const xmlNode* element, const char* name, float defaultValue)
{
    return NumberProp(element, name, defaultValue);
}

int XmlHelper::getIntProp(const xmlNode* element, const char* name, int defaultValue)
{
    return NumberProp(element, name, defaultValue);
}

bool XmlHelper::getBoolProp(const xmlNode* element, const char* name, bool defaultValue)
{
    if (!hasProp(element, name))
        return defaultValue;
    const KString text = getStringProp(element, name);
    for (const char* word : {"true", "on", "yes", "enabled"})
        if (EqualNoCase(text.Buffer(), word))
            return true;
    for (const char* word : {"false", "off", "no", "disabled"})
        if (EqualNoCase(text.Buffer(), word))
            return false;
    return defaultValue;
}

bool XmlHelper::isTag(const xmlNode* element, const char* name)
{
    return element && element->name && name && xmlStrcasecmp(element->name, Xml(name)) == 0;
}

xmlNode* XmlHelper::findFirstChild(xmlNode* element, const char* name)
{
    if (!element || !HasOwnChildren(element))
        return nullptr;
    for (xmlNode* child = element->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && isTag(child, name))
            return child;
    return nullptr;
}

xmlNode* XmlHelper::findFirstNode(xmlNode* element, const char* name)
{
    if (element && element->type == XML_ELEMENT_NODE && isTag(element, name))
        return element;
    return findFirstChild(element, name);
}

void XmlHelper::Error(const char* format, const char* a, const char* b)
{
    std::string line = "Error: ";
    const char* texts[] = {a, b};
    int next = 0;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            line += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && next < 2) {
            line += texts[next] ? texts[next] : "(null)";
            ++next;
            ++p;
        } else {
            line += *p;
        }
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
}

struct EasyXmlWriter::KWriterRecord
{
    xmlDoc* mDocument = nullptr;
    xmlNode* mRoot = nullptr;
    std::deque<xmlNode*> mOpen;
    bool mGood = false;
};

EasyXmlWriter::EasyXmlWriter() : mRecord(nullptr)
{
    InitializeOnce();
    void* block = ZelSdkMalloc(sizeof(KWriterRecord));
    if (!block)
        return;
    mRecord = new (block) KWriterRecord();
    mRecord->mDocument = xmlNewDoc(Xml("1.0"));
    mRecord->mGood = mRecord->mDocument != nullptr;
}

EasyXmlWriter::~EasyXmlWriter()
{
    if (!mRecord)
        return;
    xmlFreeDoc(mRecord->mDocument);
    mRecord->~KWriterRecord();
    ZelSdkFree(mRecord);
}

bool EasyXmlWriter::IsGood() const { return mRecord && mRecord->mGood; }

bool EasyXmlWriter::Fail()
{
    if (mRecord)
        mRecord->mGood = false;
    return false;
}

bool EasyXmlWriter::SetRootNode(xmlNode* element)
{
    if (!mRecord->mRoot && element) {
        xmlDocSetRootElement(mRecord->mDocument, element);
        mRecord->mRoot = element;
    }
    mRecord->mGood = mRecord->mRoot != nullptr;
    return mRecord->mGood;
}

xmlNode* EasyXmlWriter::CreateElement(const char* name, const char* content)
{
    if (!IsGood())
        return nullptr;
    // A name or text that XML cannot carry would make a document nobody can read back.
    if (!IsXmlName(name) || (content && !IsXmlText(content))) {
        Fail();
        return nullptr;
    }
    xmlChar* escaped = content ? xmlEncodeEntitiesReentrant(mRecord->mDocument, Xml(content)) : nullptr;
    if (content && !escaped) {
        Fail();
        return nullptr;
    }
    xmlNode* element = xmlNewDocNode(mRecord->mDocument, nullptr, Xml(name), escaped);
    xmlFree(escaped);
    if (!element) {
        Fail();
        return nullptr;
    }
    xmlNode* parent = mRecord->mOpen.empty() ? mRecord->mRoot : mRecord->mOpen.back();
    if (!mRecord->mRoot)
        SetRootNode(element);
    if (parent && !xmlAddChild(parent, element)) {
        xmlFreeNode(element);
        Fail();
        return nullptr;
    }
    return element;
}

bool EasyXmlWriter::StartElement(const char* name)
{
    xmlNode* element = CreateElement(name, nullptr);
    if (element)
        mRecord->mOpen.push_back(element);
    return IsGood();
}

bool EasyXmlWriter::WriteElement(const char* name, const char* content)
{
    CreateElement(name, content ? content : "");
    return IsGood();
}

bool EasyXmlWriter::AddAttr(const char* name, const char* value)
{
    if (!IsGood() || mRecord->mOpen.empty() || !IsXmlName(name) || !IsXmlText(value))
        return Fail();
    if (!xmlSetProp(mRecord->mOpen.back(), Xml(name), Xml(value)))
        return Fail();
    return true;
}

bool EasyXmlWriter::WriteContent(const char* text)
{
    if (!IsGood() || mRecord->mOpen.empty() || !IsXmlText(text))
        return Fail();
    xmlNode* node = xmlNewDocText(mRecord->mDocument, Xml(text));
    if (!node)
        return Fail();
    if (!xmlAddChild(mRecord->mOpen.back(), node)) {
        xmlFreeNode(node);
        return Fail();
    }
    return true;
}

bool EasyXmlWriter::EndElement()
{
    if (!IsGood() || mRecord->mOpen.empty())
        return Fail();
    mRecord->mOpen.pop_back();
    return true;
}

bool EasyXmlWriter::Save(const char* path)
{
    if (!IsGood() || !mRecord->mRoot || !path)
        return false;
    const int indent = xmlIndentTreeOutput;
    xmlIndentTreeOutput = 1;
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(mRecord->mDocument, &text, &size, "utf-8", 1);
    xmlIndentTreeOutput = indent;
    if (!text || size <= 0) {
        xmlFree(text);
        return false;
    }
    platform::FileReplacer file;
    const bool saved = file.Open(path) && file.Write(text, static_cast<size_t>(size)) && file.Commit();
    xmlFree(text);
    return saved;
}

} // namespace zelsdk_2012_0
