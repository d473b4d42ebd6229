// Finding the implementation of a shading object for one rendering target, and reading
// implementation description files.

#include "shading/kzelimplementationlookup.h"

#include "core/kpath.h"
#include "core/kstring.h"
#include "core/xmlhelper.h"
#include "io/kzelxrefmanager.h"
#include "manager/kzelsdkmanager.h"
#include "math/kzelcolor.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelobjectfilter.h"
#include "object/kzeltypedproperty.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelentryview.h"
#include "shading/kzelimplementation.h"
#include "shading/kzelimplementationblock.h"

#include <unordered_set>

namespace zelsdk_2012_0 {

namespace {

// LookUp registers the folder of a description file under this project name while the file is
// read, then removes it by the same name, so adding and removing have to agree on it.
const char* const kImplementationPathProject = "Implementation Path";

// Reference chains are made by clones; a hostile file cannot make them longer than this.
constexpr int kMaxReferenceSteps = 1 << 16;

/// The filter of a target's property name, in the order the names are compared.
const KZelImplementationFilter* FilterFor(const char* name)
{
    // The filters are local statics, built on the first call, so the pointers handed out stay
    // valid for the rest of the program and callers neither copy nor free them.
    static const KZelImplementationFilter preview("PreviewColorAPI", "*", "*", "*");
    static const KZelImplementationFilter mentalRay("MentalRay", "*", "MentalRaySL", "*");
    static const KZelImplementationFilter cgfx("*", "*", "CGFX", "*");
    static const KZelImplementationFilter hlsl("DirectX", "*", "HLSL", "*");
    if (!name)
        return nullptr;
    // The comparison is exact. A name outside these four gives null, and LookUp then answers null
    // for each object GetImplementation tries, whatever is attached to it.
    const KString text(name);
    if (text == "ImplementationPreview")
        return &preview;
    if (text == "ImplementationMentalRay")
        return &mentalRay;
    if (text == "ImplementationCGFX")
        return &cgfx;
    if (text == "ImplementationHLSL")
        return &hlsl;
    return nullptr;
}

/// The implementation an implementation is a reference to, to the end of the chain.
const KZelImplementation* ResolveReferences(const KZelImplementation* implementation)
{
    // The step limit also ends a circle of references: two implementations that refer to each
    // other are left after 65536 steps, with the one the walk then stands on.
    for (int step = 0; implementation && implementation->IsAReferenceTo() && step < kMaxReferenceSteps; ++step) {
        const KZelImplementation* target = KZelCheckedCast<KZelImplementation>(implementation->GetReferenceTo());
        // A target that is not an implementation ends the walk at the last implementation reached,
        // rather than turning the answer into null.
        if (!target)
            break;
        implementation = target;
    }
    return implementation;
}

// ---------------------------------------------------------------------------------------
// Description elements

bool IsElement(const xmlNode* node, const char* name)
{
    // The node type is tested first because an element's child list also holds text and comment
    // nodes, which must not be taken for tags.
    return node->type == XML_ELEMENT_NODE && XmlHelper::isTag(node, name);
}

KString Attribute(const xmlNode* element, const char* name, const char* defaultValue = "")
{
    return XmlHelper::getStringProp(element, name, defaultValue);
}

/// Each location of a "|" list resolved through the external references, joined by "|".
KString ResolveLocations(KZelSdkManager& manager, const KString& value)
{
    const KZelXRefManager& xref = manager.GetXRefManager();
    KString joined;
    const int count = value.GetTokenCount("|");
    for (int i = 0; i < count; ++i) {
        // Declared inside the loop so that a location that resolves to nothing cannot keep the
        // result of the one before it.
        KString resolved;
        xref.GetResolvedUrl(value.GetToken(i, "|").Buffer(), resolved);
        // The separator depends on the position, not on what was resolved, so positions survive an
        // empty result: three locations with the middle one unresolved give "A||C".
        if (i > 0)
            joined += "|";
        joined += resolved;
    }
    return joined;
}

// Appends one entry whose destination side is a semantic and whose source side has the kind the
// caller names. It takes the common base of tables and operators, so ReadTable and ReadOperator
// both fill their entries here.
void AddSemanticEntry(KZelBindingTableBase& table, const xmlNode* element, const char* sourceKind)
{
    KZelBindingTableEntry& entry = table.AddNewEntry();
    KZelSemanticEntryView(&entry, false, true).SetSemantic(Attribute(element, "destination").Buffer());
    entry.SetEntryType(sourceKind, true);
    entry.SetSource(Attribute(element, "source").Buffer());
}

// Fills the table in document order, one entry for each map element. Children with other tags are
// skipped, so an unknown element does not spoil the rest of the table.
void ReadTable(KZelSdkManager& manager, KZelBindingTable& table, const xmlNode* element,
               const KZelImplementationBlockOptions& options)
{
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (IsElement(child, "map_interface")) {
            AddSemanticEntry(table, child, KZelPropertyEntryView::sEntryType);
        } else if (IsElement(child, "map_bindings")) {
            AddSemanticEntry(table, child, KZelBindingsEntryView::sEntryType);
        } else if (IsElement(child, "map_operator")) {
            AddSemanticEntry(table, child, KZelOperatorEntryView::sEntryType);
        } else if (IsElement(child, "desc") || IsElement(child, "code")) {
            const bool desc = IsElement(child, "desc");
            // Presence is tested rather than content: without "val" both URL properties keep what
            // they had, while an empty "val" is still resolved and written.
            if (XmlHelper::hasProp(child, "val")) {
                const KString value = Attribute(child, "val");
                // A caller's resolver gets the whole "|" list unsplit, together with the element
                // it came from, and its answer is stored as it is. Only the default path splits
                // the list. The relative and the absolute URL then receive the same text.
                const KString locations = options.mResolve ? options.mResolve(child, value, options.mResolveData)
                                                           : ResolveLocations(manager, value);
                (desc ? table.DescRelativeURL : table.CodeRelativeURL).Set(locations);
                (desc ? table.DescAbsoluteURL : table.CodeAbsoluteURL).Set(locations);
            }
            // Read independently of "val", so an element may give a tag without any location.
            if (XmlHelper::hasProp(child, "tag"))
                (desc ? table.DescTAG : table.CodeTAG).Set(Attribute(child, "tag"));
        }
    }
}

// Works as ReadTable does, but operators take constants as sources where tables take bindings, and
// they have no "desc" or "code" locations.
void ReadOperator(KZelBindingOperator& op, const xmlNode* element)
{
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (IsElement(child, "map_interface"))
            AddSemanticEntry(op, child, KZelPropertyEntryView::sEntryType);
        else if (IsElement(child, "map_operator"))
            AddSemanticEntry(op, child, KZelOperatorEntryView::sEntryType);
        else if (IsElement(child, "map_constant"))
            AddSemanticEntry(op, child, KZelConstantEntryView::sEntryType);
    }
}

// Turns each typed child element into a property below the implementation's constants property.
// When that parent property is not valid there is nowhere to put them, and the whole element is
// skipped.
void ReadConstants(KZelImplementation& implementation, const xmlNode* element)
{
    const KZelProperty constants = implementation.GetConstants();
    if (!constants.IsValid())
        return;
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const KString name = Attribute(child, "name");
        // Creates the property for the current child. It captures the name by reference, so it can
        // only be used within this turn of the loop.
        auto make = [&](const KZelDataType& type) { return KZelProperty::Create(constants, type, name.Buffer(), "", true); };
        if (IsElement(child, "float")) {
            // Set receives an untyped address, so the local variable and the type constant beside
            // it must describe the same type: a float goes with eZelTypeFloat, an int with
            // eZelTypeInt. Changing one without the other would misread the memory.
            const float value = XmlHelper::getFloatProp(child, "val", 0.0f);
            make(DTFloat).Set(&value, eZelTypeFloat, true);
        } else if (IsElement(child, "integer")) {
            const int value = XmlHelper::getIntProp(child, "val", 0);
            make(DTInteger).Set(&value, eZelTypeInt, true);
        } else if (IsElement(child, "boolean")) {
            const bool value = XmlHelper::getBoolProp(child, "val", false);
            make(DTBool).Set(&value, eZelTypeBool, true);
        } else if (IsElement(child, "color")) {
            const float blue = XmlHelper::getFloatProp(child, "valB", 0.0f);
            const float green = XmlHelper::getFloatProp(child, "valG", 0.0f);
            const float red = XmlHelper::getFloatProp(child, "valR", 0.0f);
            // The color type serves to bring the three floats to the three doubles that
            // eZelTypeDouble3 expects; the alpha of 1.0 is not stored. An element with only
            // valR="1" gives (1, 0, 0).
            const KZelColor color(red, green, blue, 1.0);
            const zelVectorTemplate3<double> value(color[0], color[1], color[2]);
            make(DTColor3).Set(&value, eZelTypeDouble3, true);
        } else if (IsElement(child, "string")) {
            const KString value = Attribute(child, "val");
            make(DTString).Set(&value, eZelTypeString, true);
        }
    }
}

/// Reads the description file at path; the new implementation when the filter accepts it
/// (then connected to the object as a source), else null.
const KZelImplementation* ReadDescriptionFile(KZelSdkManager& manager, const char* path,
                                              const KZelImplementationFilter& filter, KZelObject& object)
{
    // The reason of a failure stays here: a lookup answers null and prints nothing.
    KString error;
    xmlNode* root = XmlHelper::getFileRootNode(path, 0, nullptr, &error);
    if (!root)
        return nullptr;
    KZelImplementation* implementation = KZelReadImplementationBlock(manager, root);
    // Freed before the result is tested, so that the early return below does not leave the
    // document allocated.
    XmlHelper::freeXmlDoc(root);
    if (!implementation || !filter.Match(implementation))
        return nullptr;
    // Once connected, the implementation is found among the object's sources by the next LookUp,
    // which then does not open the file again.
    object.ConnectSrcObject(implementation);
    return implementation;
}

/// One pass over one object of the reference chain.
const KZelImplementation* LookUp(const KZelObject& object, const char* name)
{
    const KZelImplementationFilter* filter = FilterFor(name);
    if (!filter)
        return nullptr;
    const int count = object.GetImplementationCount(filter);
    if (count > 0) {
        // Each turn overwrites the candidate, so with several matches the last one is the answer:
        // of three, the one at index 2.
        const KZelImplementation* candidate = nullptr;
        for (int i = 0; i < count; ++i)
            candidate = ResolveReferences(object.GetImplementation(i, filter));
        return candidate;
    }
    // The property has to exist even for the search among the connected sources below; without it
    // the object gives no answer and GetImplementation moves on to what the object refers to.
    KZelProperty location = object.FindProperty(name, true);
    KZelSdkManager* manager = object.GetZelSdkManager();
    if (!location.IsValid() || !manager)
        return nullptr;
    // Here the first match wins. This is where an implementation read from a file by an earlier
    // lookup turns up again.
    const int sources = object.GetSrcObjectCount(KZelImplementation::ClassId);
    for (int i = 0; i < sources; ++i) {
        const KZelImplementation* source =
            KZelCheckedCast<KZelImplementation>(object.GetSrcObject(KZelImplementation::ClassId, i));
        if (source && filter->Match(source))
            return ResolveReferences(source);
    }
    KString value;
    if (!location.Get(&value, eZelTypeString) || value.IsEmpty())
        return nullptr;
    KZelXRefManager& xref = manager->GetXRefManager();
    KString path;
    xref.GetResolvedUrl(value.Buffer(), path);
    if (path.IsEmpty())
        return nullptr;
    // Relative locations inside the file resolve against the file's own folder.
    xref.AddXRefProject(kImplementationPathProject, KZelExtractDirectory(path.Buffer()).Buffer());
    // The lookup takes a const object, yet a successful read connects the new implementation to
    // it, hence the cast. Callers must expect a first lookup to change the object's connections.
    const KZelImplementation* read =
        ReadDescriptionFile(*manager, path.Buffer(), *filter, const_cast<KZelObject&>(object));
    // Removed whether or not the read succeeded, so that this file's folder does not take part in
    // resolving later locations. A failed read passes through ResolveReferences as null.
    xref.RemoveXRefProject(kImplementationPathProject);
    return ResolveReferences(read);
}

} // namespace

KZelImplementation* KZelReadImplementationBlock(KZelSdkManager& manager, const xmlNode* element)
{
    return KZelReadImplementationBlock(manager, element, KZelImplementationBlockOptions());
}

KZelImplementation* KZelReadImplementationBlock(KZelSdkManager& manager, const xmlNode* element,
                                                const KZelImplementationBlockOptions& options)
{
    if (!element)
        return nullptr;
    const KString render = Attribute(element, "render");
    // The name may point into the buffer of "render", so that string has to stay alive and
    // unchanged until the implementation has been created.
    const char* name = options.mName ? options.mName : render.Buffer();
    KZelImplementation* implementation = options.mContainer ? KZelImplementation::Create(options.mContainer, name)
                                                            : KZelImplementation::Create(&manager, name);
    if (!implementation)
        return nullptr;
    if (!options.mName)
        implementation->SetRenderName(render.Buffer());
    // Elements are applied in document order. A second "language" or "api" replaces the values of
    // the first, while further "bindings" and "operator" elements each ask for another table or
    // operator.
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (IsElement(child, "language")) {
            implementation->Language.Set(Attribute(child, "name"));
            implementation->LanguageVersion.Set(Attribute(child, "version"));
        } else if (IsElement(child, "api")) {
            implementation->RenderAPI.Set(Attribute(child, "name"));
            implementation->RenderAPIVersion.Set(Attribute(child, "version"));
        } else if (IsElement(child, "root_bindings")) {
            implementation->RootBindingName.Set(Attribute(child, "name"));
        } else if (IsElement(child, "constants")) {
            ReadConstants(*implementation, child);
        } else if (IsElement(child, "bindings")) {
            KZelBindingTable* table = implementation->AddNewTable(Attribute(child, "name").Buffer(),
                                                                   Attribute(child, "target", "default").Buffer());
            // A table that could not be made loses only its own element; the remaining children
            // are still read and the implementation is still returned.
            if (table)
                ReadTable(manager, *table, child, options);
        } else if (IsElement(child, "operator")) {
            KZelBindingOperator* op = implementation->AddNewBindingOperator(Attribute(child, "name").Buffer(),
                                                                           Attribute(child, "function").Buffer());
            if (op)
                ReadOperator(*op, child);
        }
    }
    return implementation;
}

// Tries LookUp on the object, then on the object it refers to, and so on, so a clone's own
// implementation takes precedence over that of its original. With A referring to B and B back to
// A, both are tried once and the result is null.
const KZelImplementation* GetImplementation(const KZelObject* object, const char* implementationPropertyName)
{
    // References are walked once each: a circle of references ends the walk.
    std::unordered_set<const KZelObject*> seen;
    while (object && seen.insert(object).second) {
        if (const KZelImplementation* found = LookUp(*object, implementationPropertyName))
            return found;
        if (!object->IsAReferenceTo())
            break;
        object = object->GetReferenceTo();
    }
    return nullptr;
}

bool Module_XRefInit(KZelSdkManager*)
{
    return true;
}

bool Module_XRefRelease(KZelSdkManager*)
{
    return true;
}

} // namespace zelsdk_2012_0
