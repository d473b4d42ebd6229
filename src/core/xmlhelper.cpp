#include "core/xmlhelper.h"

#include "core/kutf.h"
#include "core/kzelmemoryallocator.h"
#include "platform/files.h"
#include "platform/replacefile.h"

#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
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

// ---------------------------------------------------------------------------------------
// Validated description documents

// A DTD is a small text; anything larger is no DTD a library would ship.
constexpr size_t kMaxDtdBytes = 4u << 20;

// The read in progress on this thread: the parser calls back with no way to carry more than
// its own context, which is the caller's.
struct ValidationRecord
{
    XmlHelper::ErrorReport mReport;
    void* mUserData;
    bool mFailed;
};
thread_local ValidationRecord* tValidation = nullptr;

void ForwardError(void*, xmlErrorPtr error)
{
    ValidationRecord* record = tValidation;
    if (!record || !error)
        return;
    if (error->level >= XML_ERR_ERROR)
        record->mFailed = true;
    if (!record->mReport)
        return;
    // Validity is checked once the document is read: the parser's position is its end, the
    // element's own line is the one to report.
    const xmlNode* node = static_cast<const xmlNode*>(error->node);
    if (error->domain == XML_FROM_VALID && node && node->type == XML_ELEMENT_NODE && node->line > 0) {
        xmlError located = *error;
        located.line = node->line;
        if (node->doc && node->doc->URL)
            located.file = const_cast<char*>(reinterpret_cast<const char*>(node->doc->URL));
        record->mReport(record->mUserData, &located);
        return;
    }
    record->mReport(record->mUserData, error);
}

void RaiseError(const char* file, int line, const std::string& message)
{
    xmlError error;
    std::memset(&error, 0, sizeof error);
    error.domain = XML_FROM_VALID;
    error.code = XML_ERR_EXT_SUBSET_NOT_FINISHED;
    error.level = XML_ERR_ERROR;
    error.message = const_cast<char*>(message.c_str());
    error.file = const_cast<char*>(file);
    error.line = line;
    ForwardError(nullptr, &error);
}

// Parameter entities of the DTD's own text are its macros; one naming another file would be
// read from anywhere, so it is not found.
xmlEntity* InternalParameterEntity(void* context, const xmlChar* name)
{
    xmlEntity* entity = xmlSAX2GetParameterEntity(context, name);
    return entity && entity->etype == XML_EXTERNAL_PARAMETER_ENTITY ? nullptr : entity;
}

/// The DTD file the system identifier names inside the folder, or the reason it is refused.
bool ContainedDtdPath(const std::string& folder, const std::string& system, std::string& path, std::string& reason)
{
    namespace fs = std::filesystem;
    reason = "The DTD \"" + system + "\" is not a file of the document's folder \"" + folder + "\"";
    if (system.empty() || system.front() == '/' || system.find_first_of(":\\") != std::string::npos)
        return false;
    for (const fs::path& part : fs::path(system))
        if (part == "..")
            return false;
    std::error_code code;
    const fs::path base = fs::canonical(fs::path(folder), code);
    if (code)
        return false;
    const fs::path file = fs::canonical(base / fs::path(system), code);
    if (code)
        return false;
    const std::string baseText = base.string() + (base.string().back() == '/' ? "" : "/");
    if (file.string().compare(0, baseText.size(), baseText) != 0)
        return false;
    path = file.string();
    return true;
}

bool ReadSmallFile(const std::string& path, std::string& bytes)
{
    std::FILE* file = platform::OpenRegularFile(path.c_str());
    if (!file)
        return false;
    char block[8192];
    size_t count = 0;
    bool ok = true;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) {
        if (bytes.size() + count > kMaxDtdBytes) {
            ok = false;
            break;
        }
        bytes.append(block, count);
    }
    ok = ok && !std::ferror(file);
    std::fclose(file);
    return ok;
}

/// Loads the DTD the document names and validates the document against it; false on any
/// refusal or invalidity (each already reported).
bool ValidateAgainstOwnDtd(xmlParserCtxt* context, xmlDoc* document, const char* folder)
{
    const char* file = document->URL ? reinterpret_cast<const char*>(document->URL) : "";
    const xmlDtd* declared = document->intSubset;
    const int line = 1;
    if (!declared || !declared->SystemID) {
        RaiseError(file, line, std::string("No document type names the DTD of \"") + file + "\"");
        return false;
    }
    std::string path;
    std::string reason;
    if (!ContainedDtdPath(folder, reinterpret_cast<const char*>(declared->SystemID), path, reason)) {
        RaiseError(file, line, reason);
        return false;
    }
    std::string bytes;
    if (!ReadSmallFile(path, bytes) || bytes.size() > static_cast<size_t>(INT_MAX)) {
        RaiseError(file, line, "Cannot read the DTD \"" + path + "\"");
        return false;
    }
    xmlSAXHandler handler;
    xmlSAXVersion(&handler, 2);
    handler.serror = ForwardError;
    handler.error = nullptr;
    handler.warning = nullptr;
    handler.fatalError = nullptr;
    handler.getParameterEntity = InternalParameterEntity;
    xmlParserInputBuffer* input =
        xmlParserInputBufferCreateMem(bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
    if (!input) {
        RaiseError(file, line, "Cannot read the DTD \"" + path + "\"");
        return false;
    }
    xmlDtd* dtd = nullptr;
    {
        ScopedSilentGenericErrors silent;
        dtd = xmlIOParseDTD(&handler, input, XML_CHAR_ENCODING_NONE);
    }
    if (!dtd) {
        RaiseError(file, line, "The DTD \"" + path + "\" is not well formed");
        return false;
    }
    if (document->extSubset)
        xmlFreeDtd(document->extSubset);
    document->extSubset = dtd;
    // The context's own validity record reports through its structured handler.
    ScopedSilentGenericErrors silent;
    return xmlValidateDocument(&context->vctxt, document) == 1;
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

namespace {

// What the parser reads its blocks through.
struct BlockSource
{
    XmlHelper::BlockReader mRead;
    void* mUserData;
    size_t mTotal;
    bool mFailed;
};

// The parser looks ahead only as far as one block went: a block is filled whole unless the
// input ends, however few bytes each read brings.
int ReadIntoParserBuffer(void* context, char* buffer, int size)
{
    BlockSource& source = *static_cast<BlockSource*>(context);
    if (source.mFailed)
        return -1;
    int filled = 0;
    while (filled < size) {
        const long long got = source.mRead(source.mUserData, buffer + filled, static_cast<size_t>(size - filled));
        // No more in all than a memory read takes.
        if (got < 0 || got > size - filled || static_cast<size_t>(got) > static_cast<size_t>(INT_MAX) - source.mTotal) {
            source.mFailed = true;
            return -1;
        }
        if (got == 0)
            break;
        source.mTotal += static_cast<size_t>(got);
        filled += static_cast<int>(got);
    }
    return filled;
}

// The text node a streamed parse is lengthening, with the room its content has. Read from
// blocks, a long text arrives in many pieces: the library's own handler refuses one past
// 10 MB there (unless every limit of the parser is lifted), though it takes the same text
// whole from memory; and joining each piece by copying would take quadratic time.
struct GrowingText
{
    xmlParserCtxt* mParser = nullptr;
    xmlNode* mNode = nullptr;
    xmlChar* mContent = nullptr;
    size_t mLength = 0;
    size_t mRoom = 0;
    bool mFailed = false;
};
thread_local GrowingText* tGrowingText = nullptr;

void FailText(GrowingText& text)
{
    text.mFailed = true;
    text.mNode = nullptr;
    xmlStopParser(text.mParser);
}

void StreamedCharacters(void* context, const xmlChar* characters, int length)
{
    xmlParserCtxt* parser = static_cast<xmlParserCtxt*>(context);
    GrowingText* text = tGrowingText;
    // No piece at all, or a read that failed: the library's handler would write its own
    // record of the last text's length into a text grown here.
    if (length < 0 || (text && text->mParser == parser && text->mFailed))
        return;
    if (!text || text->mParser != parser || !parser->node) {
        xmlSAX2Characters(context, characters, length);
        return;
    }
    xmlNode* last = parser->node->last;
    // A piece that does not join a text node makes one, the library's way (an empty one
    // too, as an empty section read as text does from memory); the text grown before is
    // done with (and may be freed, its memory given to the new one).
    if (!last || last->type != XML_TEXT_NODE || last->name != xmlStringText) {
        text->mNode = nullptr;
        text->mContent = nullptr;
        xmlSAX2Characters(context, characters, length);
        return;
    }
    const bool grownHere = last == text->mNode && last->content == text->mContent;
    // An empty piece changes no text; only the library's own text may hear of it, since its
    // record of the length is stale for one grown here.
    if (length == 0) {
        if (!grownHere)
            xmlSAX2Characters(context, characters, length);
        return;
    }
    const size_t added = static_cast<size_t>(length);
    if (!grownHere) {
        // The second piece of a node: joined by the library, which takes its content from the
        // dictionary or the node itself into memory of its own; after that, ours to grow.
        if (xmlTextConcat(last, characters, length) != 0 || !last->content) {
            FailText(*text);
            return;
        }
        text->mNode = last;
        text->mContent = last->content;
        text->mLength = std::strlen(reinterpret_cast<const char*>(last->content));
        text->mRoom = text->mLength + 1;
        return;
    }
    if (added > static_cast<size_t>(INT_MAX) - text->mLength) {
        FailText(*text);
        return;
    }
    if (text->mLength + added + 1 > text->mRoom) {
        const size_t room = std::max(text->mLength + added + 1, 2 * text->mRoom);
        xmlChar* grown = static_cast<xmlChar*>(xmlRealloc(last->content, room));
        if (!grown) {
            FailText(*text);
            return;
        }
        last->content = grown;
        text->mContent = grown;
        text->mRoom = room;
    }
    std::memcpy(last->content + text->mLength, characters, added);
    text->mLength += added;
    last->content[text->mLength] = 0;
}

} // namespace

xmlNode* XmlHelper::getReadRootNode(BlockReader read, void* userData, const char* name, int options,
                                    xmlParserCtxt* context, KString* error)
{
    const KString what = KString("Cannot read ") + (name ? name : "the bytes");
    if (!read) {
        if (error)
            *error = what;
        return nullptr;
    }
    return RootOf(context, error, what.Buffer(), [&](xmlParserCtxt* used) -> xmlDoc* {
        xmlCtxtReset(used);
        xmlParserInputBuffer* input = xmlAllocParserInputBuffer(XML_CHAR_ENCODING_NONE);
        if (!input)
            return nullptr;
        BlockSource source{read, userData, 0, false};
        input->context = &source;
        input->readcallback = ReadIntoParserBuffer;
        input->closecallback = nullptr;
        xmlParserInput* stream = xmlNewIOInputStream(used, input, XML_CHAR_ENCODING_NONE);
        if (!stream) {
            xmlFreeParserInputBuffer(input);
            return nullptr;
        }
        if (inputPush(used, stream) < 0) {
            xmlFreeInputStream(stream);
            return nullptr;
        }
        xmlCtxtUseOptions(used, SafeOptions(options));
        if (name && used->input && !used->input->filename)
            used->input->filename = reinterpret_cast<char*>(xmlStrdup(Xml(name)));
        // Text, blanks included, goes through the handler that grows long texts; the caller's
        // context gets its own handlers back.
        const charactersSAXFunc characters = used->sax->characters;
        const ignorableWhitespaceSAXFunc blanks = used->sax->ignorableWhitespace;
        if (characters == xmlSAX2Characters)
            used->sax->characters = StreamedCharacters;
        if (blanks == xmlSAX2Characters)
            used->sax->ignorableWhitespace = StreamedCharacters;
        GrowingText text;
        text.mParser = used;
        GrowingText* const outer = tGrowingText;
        tGrowingText = &text;
        xmlParseDocument(used);
        tGrowingText = outer;
        used->sax->characters = characters;
        used->sax->ignorableWhitespace = blanks;
        // The source lives no longer than this read (the parser may have freed its buffer).
        for (int i = 0; i < used->inputNr; ++i) {
            xmlParserInputBuffer* buffer = used->inputTab[i] ? used->inputTab[i]->buf : nullptr;
            if (buffer && buffer->context == &source) {
                buffer->readcallback = nullptr;
                buffer->context = nullptr;
            }
        }
        const bool whole = !source.mFailed && !text.mFailed;
        xmlDoc* document = whole && (used->wellFormed || used->recovery) ? used->myDoc : nullptr;
        if (!document)
            xmlFreeDoc(used->myDoc);
        used->myDoc = nullptr;
        return document;
    });
}

xmlNode* XmlHelper::getValidatedFileRootNode(const char* path, const char* folder, xmlParserCtxt* context,
                                             ErrorReport report, void* userData, KString* error)
{
    if (!path || !folder || !context || !context->sax) {
        if (error)
            *error = KString("Cannot read file ") + (path ? path : "(null)");
        return nullptr;
    }
    InitializeOnce();
    ValidationRecord record{report, userData, false};
    ValidationRecord* outer = tValidation;
    tValidation = &record;
    const xmlStructuredErrorFunc former = context->sax->serror;
    context->sax->serror = ForwardError;
    xmlNode* root = getFileRootNode(path, 0, context, error);
    if (root && !ValidateAgainstOwnDtd(context, root->doc, folder))
        record.mFailed = true;
    if (!root && !record.mFailed) {
        // A file that cannot be opened reaches the handler only as a warning, if at all.
        KString reason;
        if (!error) {
            reason = KString("Cannot read file ") + path;
        }
        RaiseError(path, 0, (error ? *error : reason).Buffer());
    }
    context->sax->serror = former;
    tValidation = outer;
    if (root && record.mFailed) {
        if (error)
            *error = KString("Cannot read file ") + path + ": the document is not valid";
        freeXmlDoc(root);
        return nullptr;
    }
    return root;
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
