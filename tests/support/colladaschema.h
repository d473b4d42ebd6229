#ifndef ZEL_TESTS_SUPPORT_COLLADASCHEMA_H
#define ZEL_TESTS_SUPPORT_COLLADASCHEMA_H

// Validates written Collada documents against the COLLADA 1.4.1 schema that Debian's
// python3-collada installs, offline: the schema's import of the XML namespace is pointed at
// the copy beside it before the schema is compiled.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstring>
#include <memory>
#include <string>

namespace zeltest {

inline const char* ColladaSchemaFolder() { return "/usr/lib/python3/dist-packages/collada/resources"; }

namespace colladaschema {

inline void Collect(void* messages, xmlError* error)
{
    if (error && error->message)
        *static_cast<std::string*>(messages) += error->message;
}

inline xmlNode* FindImport(xmlNode* node)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), "import") == 0)
            return node;
    }
    return nullptr;
}

// The compiled schema, made once; null when it cannot be (the reason in why).
inline xmlSchema* Compiled(std::string& why)
{
    static std::string reason;
    static xmlSchema* schema = [] () -> xmlSchema* {
        const std::string folder = ColladaSchemaFolder();
        xmlDoc* document = xmlReadFile((folder + "/schema-1.4.1.xml").c_str(), nullptr, XML_PARSE_NONET);
        if (!document) {
            reason = "no schema at " + folder + " (install python3-collada)";
            return nullptr;
        }
        xmlNode* import = FindImport(xmlDocGetRootElement(document)->children);
        if (import)
            xmlSetProp(import, reinterpret_cast<const xmlChar*>("schemaLocation"),
                       reinterpret_cast<const xmlChar*>((folder + "/xsd.xml").c_str()));
        xmlSchemaParserCtxt* parser = xmlSchemaNewDocParserCtxt(document);
        xmlSchemaSetParserStructuredErrors(parser, &Collect, &reason);
        xmlSchema* compiled = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
        xmlFreeDoc(document);
        return compiled;
    }();
    why = reason;
    return schema;
}

} // namespace colladaschema

/// "" when the file is a valid COLLADA 1.4.1 document, else what is wrong.
inline std::string ColladaSchemaProblems(const std::string& path)
{
    std::string problems;
    xmlSchema* schema = colladaschema::Compiled(problems);
    if (!schema)
        return "schema not available: " + problems;
    xmlSchemaValidCtxt* validator = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(validator, &colladaschema::Collect,
                                      &problems);
    const int result = xmlSchemaValidateFile(validator, path.c_str(), 0);
    xmlSchemaFreeValidCtxt(validator);
    if (result != 0 && problems.empty())
        problems = "not valid (" + std::to_string(result) + ")";
    return problems;
}

} // namespace zeltest

#endif
