/*
 * Builds the DTD text from two fixed tables, a list of element names and one shared attribute
 * list, by giving each name the same pair of declarations, so it constrains neither nesting nor
 * which element carries which attribute.
 */
#ifndef ZEL_TESTS_SUPPORT_ASSETDESCRIPTIONDTD_H
#define ZEL_TESTS_SUPPORT_ASSETDESCRIPTIONDTD_H

#include <string>

namespace zeltest {

/// A DTD that admits every element of asset description, values, UI and implementation
/// documents with every attribute they use: the tests and the asset-description fuzz target
/// put it beside their documents as "asset.dtd".
inline std::string AssetDescriptionDtd()
{
    // XML names are case-sensitive, so "values" and "Values" are separate entries. List a name
    // once only, since declaring an element type twice is a validity error.
    static const char* const elements[] = {
        "library", "asset", "preset", "name", "UID", "type", "base", "values", "Values", "ui", "description",
        "keyword", "thumbnail", "swatch", "hidden", "category", "asset_type", "asset_render", "sort_order", "path",
        "include", "uidescriptions", "uidescription", "Properties", "group", "boolean", "choice", "choicevalue",
        "color", "date", "distance", "file", "float", "integer", "lightprofile", "matrix44", "shader", "string",
        "texture", "time", "vector3", "vector4", "material", "implementation", "language", "api", "root_bindings",
        "constants", "bindings", "operator", "map_interface", "map_bindings", "map_operator", "map_constant", "desc",
        "code", "brxui", "PageInfo", "Title", "Fields", "Boolean", "Float", "Group"};
    // #IMPLIED makes an attribute optional with no default. Each literal but the last ends in a
    // space to keep declarations apart once joined. The namespace declaration xmlns:a is listed
    // because DTD validation treats it as an ordinary attribute.
    static const char* const attributes =
        "val CDATA #IMPLIED name CDATA #IMPLIED type CDATA #IMPLIED ref CDATA #IMPLIED render CDATA #IMPLIED "
        "version CDATA #IMPLIED target CDATA #IMPLIED function CDATA #IMPLIED destination CDATA #IMPLIED "
        "source CDATA #IMPLIED tag CDATA #IMPLIED valR CDATA #IMPLIED valG CDATA #IMPLIED valB CDATA #IMPLIED "
        "valX CDATA #IMPLIED valY CDATA #IMPLIED valZ CDATA #IMPLIED valW CDATA #IMPLIED y CDATA #IMPLIED "
        "d CDATA #IMPLIED m CDATA #IMPLIED h CDATA #IMPLIED s CDATA #IMPLIED unit CDATA #IMPLIED "
        "choicevalue CDATA #IMPLIED id CDATA #IMPLIED label CDATA #IMPLIED xmlns:a CDATA #IMPLIED";
    std::string dtd;
    for (const char* element : elements) {
        // ANY allows text and any declared elements, in any order.
        dtd += std::string("<!ELEMENT ") + element + " ANY>\n";
        dtd += std::string("<!ATTLIST ") + element + " " + attributes + ">\n";
    }
    return dtd;
}

} // namespace zeltest

#endif
