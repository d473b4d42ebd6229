#ifndef ZEL_CORE_XMLHELPER_H
#define ZEL_CORE_XMLHELPER_H

#include "core/kstring.h"

// libxml2's types, declared ahead: the interface hands them out by pointer only, so that a
// program using the SDK needs libxml2's headers only when it reads the nodes itself.
typedef struct _xmlDoc xmlDoc;
typedef struct _xmlError xmlError;
typedef struct _xmlNode xmlNode;
typedef struct _xmlParserCtxt xmlParserCtxt;

namespace zelsdk_2012_0 {

/// Loading small XML documents and reading typed attributes of their elements. Documents are
/// always parsed without network access, without loading DTDs and without substituting
/// entities (an external entity is never read, nested entities fail instead of expanding),
/// whatever options the caller passes; errors go to the result, never to a stream.
class XmlHelper
{
public:
    /// Answers whether to visit the element's children too.
    typedef bool (*Visitor)(xmlNode* element, void* userData);

    /// The root element of the file's document, or null; the document is freed through
    /// freeXmlDoc(root). When error is given it receives the reason of a failure.
    static xmlNode* getFileRootNode(const char* path, int options = 0, xmlParserCtxt* context = nullptr,
                                    KString* error = nullptr);
    /// The same from a zero-terminated text.
    static xmlNode* getBufferRootNode(const char* text, int options = 0, xmlParserCtxt* context = nullptr,
                                      KString* error = nullptr);
    /// The same from bytes already read (zero bytes included), for a reader that opened the
    /// file itself. The name only labels errors.
    static xmlNode* getMemoryRootNode(const char* data, size_t size, const char* name, int options = 0,
                                      xmlParserCtxt* context = nullptr, KString* error = nullptr);
    /// Hands the next bytes of an input to the parser: answers how many it put in block (at
    /// most size), 0 at the end, less than 0 on a read error.
    typedef long long (*BlockReader)(void* userData, char* block, size_t size);
    /// The same as getMemoryRootNode for the bytes that read hands over until its end, parsed
    /// block by block as they come: the whole input is never held. A text is as long as the
    /// memory read would take it, however many blocks it spans. A read error, or more bytes
    /// than getMemoryRootNode takes, gives null.
    static xmlNode* getReadRootNode(BlockReader read, void* userData, const char* name, int options = 0,
                                    xmlParserCtxt* context = nullptr, KString* error = nullptr);
    /// Receives each message of a validated read: parser warnings and errors, validity errors
    /// and the refusals of the DTD loader, with file and line where they are known.
    typedef void (*ErrorReport)(void* userData, const xmlError* error);
    /// Reads a description document and validates it against the DTD its document type names.
    /// The DTD is the one exception to refusing DTDs: it is read only from inside folder (the
    /// document's own), never from the network, never through ".." or a link leading out, and
    /// never with an external parameter entity; entities are still not substituted. Every
    /// message goes to report through the context (the caller's, which keeps no handler of
    /// ours afterwards); null when the document is not well formed, names no usable DTD or is
    /// not valid. Warnings keep the document.
    static xmlNode* getValidatedFileRootNode(const char* path, const char* folder, xmlParserCtxt* context,
                                             ErrorReport report, void* userData, KString* error = nullptr);
    /// Whether the document's type declares entities (general or parameter ones).
    static bool declaresEntities(const xmlDoc* document);
    static void freeXmlDoc(xmlDoc* document);
    /// Frees the element's whole document; nothing for null.
    static void freeXmlDoc(xmlNode* element);

    /// Visits the element, then (when the visitor answered true) its children, depth first in
    /// document order. No depth limit: the walk keeps its own stack. Entity references and
    /// declarations and the document type are visited but not entered (their children belong
    /// to the document type, not to the element), so each node is visited at most once.
    static void recurseRead(xmlNode* element, Visitor visitor, void* userData);

    static bool hasProp(const xmlNode* element, const char* name);
    /// The attribute's text, or the default (empty for null) when it is missing.
    static KString getStringProp(const xmlNode* element, const char* name, const char* defaultValue = nullptr);
    static bool setStringProp(xmlNode* element, const char* name, const char* value);
    /// The number at the start of the attribute (after blanks); the default when it is missing,
    /// does not start with a number, or is out of range.
    static float getFloatProp(const xmlNode* element, const char* name, float defaultValue);
    static int getIntProp(const xmlNode* element, const char* name, int defaultValue);
    /// "true", "on", "yes", "enabled" and "false", "off", "no", "disabled", case ignored.
    static bool getBoolProp(const xmlNode* element, const char* name, bool defaultValue);

    /// Whether the element's name is `name`, case ignored.
    static bool isTag(const xmlNode* element, const char* name);
    /// The first direct child element of that name (case ignored), or null.
    static xmlNode* findFirstChild(xmlNode* element, const char* name);
    /// The element itself when it has that name, else findFirstChild; never deeper.
    static xmlNode* findFirstNode(xmlNode* element, const char* name);

    /// "Error: ", the format with each "%s" taken by a then b, and a line end on the standard
    /// output. Only "%s" and "%%" are conversions: the format can never read anything else.
    static void Error(const char* format, const char* a, const char* b);
};

/// Builds one document element by element with a stack of open elements, and saves it. The
/// first element made is the root; an element made while none is open becomes a child of the
/// root. A writer that failed once stays failed.
class EasyXmlWriter
{
public:
    EasyXmlWriter();
    ~EasyXmlWriter();
    EasyXmlWriter(const EasyXmlWriter&) = delete;
    EasyXmlWriter& operator=(const EasyXmlWriter&) = delete;

    bool StartElement(const char* name);
    /// An element holding the text, not left open.
    bool WriteElement(const char* name, const char* content);
    bool AddAttr(const char* name, const char* value);
    bool WriteContent(const char* text);
    bool EndElement();
    bool IsGood() const;
    /// Writes the indented UTF-8 document to a new file that replaces the path only once it
    /// is complete. False when the writer failed, has no root, or the file could not be written.
    bool Save(const char* path);

private:
    struct KWriterRecord;
    xmlNode* CreateElement(const char* name, const char* content);
    bool SetRootNode(xmlNode* element);
    bool Fail();

    KWriterRecord* mRecord;
};

} // namespace zelsdk_2012_0

#endif
