/*
 * Turns an object or a property into a tree of widget definitions. Build for an object first
 * searches the reference chain for a "UIDefinition" property and imports the document it names;
 * without such a property it generates a definition, as Build for a property does directly.
 * Generation makes a widget for the starting property, then walks its descendants and connects
 * their widgets under that of the parent property. GetUIDefinition prefers the imported pointer,
 * so both generating paths clear it first. The builder destroys the definitions it generated,
 * while imported ones are merely pointed at.
 */
#include "assets/kzeluidefinitionbuilder.h"

#include "assets/kzeluidefinition.h"
#include "assets/kzeluiimporter.h"
#include "assets/kzeluiwidgetdefinition.h"
#include "io/kzelxrefmanager.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzeldocument.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// One counter for the whole process, shared by every builder and by the choices.
std::atomic<int> sWidgetCounter{0};

// fetch_add returns the value before the increment, so the first number is 0; being atomic, calls
// on several threads draw different numbers.
KString NextName(const char* stem) { return KString(stem) + sWidgetCounter.fetch_add(1); }

struct KKindRow
{
    std::initializer_list<const char*> mTypeNames;
    const char* mKind;
};

// Rows 1 (compounds and properties with children) and 11's data-type test are decided
// before this table; the first row naming the data type wins.
const KKindRow kKindRows[] = {
    {{"Compound"}, "StackPanel"},
    {{"Integer", "Camera Index"}, "Integer"},
    {{"Bool", "Action"}, "Boolean"},
    {{"Float", "Number", "Real", "ReflectionFactor", "Intensity", "Cone angle", "Fog", "Shape", "FieldOfView",
      "FieldOfViewX", "FieldOfViewY", "OpticalCenterX", "OpticalCenterY", "Roll", "DiffuseFactor", "EmissiveFactor",
      "AmbientFactor", "SpecularFactor", "Bump", "TransparencyFactor", "Shininess", "TimeWarp", "Visibility",
      "Occlusion", "Weight", "IK Reach Translation", "IK Reach Rotation"},
     "Float"},
    {{"Vector", "Vector3", "Vector3D", "Translation", "Rotation", "Scaling", "Lcl Translation", "Lcl Rotation",
      "Lcl Scaling", "Translation UV", "Scaling UV", "HSB", "Orientation", "Look at"},
     "Vector3"},
    {{"Vector2"}, "Vector2"},
    {{"Vector4", "Vector4D", "Quaternion", "Lcl Quaternion"}, "Vector4"},
    {{"Time"}, "Time"},
    {{"ImagePath"}, "ImageTexture"},
    {{"FilePath"}, "File"},
    {{"KString", "charptr"}, "String"},
    {{"Color", "Specular", "Emissive", "Ambient", "Diffuse", "NormalMap", "Transparent", "Reflection", "ColorAndAlpha"},
     "Color"},
    {{"Enum"}, "ChooseList"},
    {{"Presets"}, "Presets"},
    {{"Statistics"}, "Statistics"},
    {{"Units"}, "Units"},
    {{"Warning"}, "Warning"},
    {{"Web"}, "Web"},
    {{"TextLine"}, "TextLine"},
    {{"Alias"}, "Alias"},
};

const char* KindOf(const KZelProperty& property)
{
    // Children outrank the data type: a "Vector3" property that has a child becomes a StackPanel,
    // not a Vector3 widget.
    if (property.GetChild().IsValid())
        return "StackPanel";
    const KZelDataType type = property.GetPropertyDataType();
    const char* name = type.GetName();
    if (!name)
        name = "";
    for (const KKindRow& row : kKindRows) {
        // Urls are told by their data type, between the file rows and the string row.
        if (std::strcmp(row.mKind, "String") == 0 && type == DTUrl)
            return row.mKind;
        for (const char* typeName : row.mTypeNames)
            if (std::strcmp(typeName, name) == 0)
                return row.mKind;
    }
    return nullptr;
}

// A widget object of the registered class "KZelUIWidget" + kind; null when the manager
// has no such class.
KZelUIWidgetDefinition* CreateWidget(KZelSdkManager& manager, const char* kind, const KString& name)
{
    const kZelClassId id = manager.FindClass((KString("KZelUIWidget") + kind).Buffer());
    if (!id.IsValid())
        return nullptr;
    KZelObject* made = manager.CreateNewObjectFromClassId(id, name.Buffer());
    KZelUIWidgetDefinition* widget = KZelCheckedCast<KZelUIWidgetDefinition>(made);
    // An object that is no widget is destroyed at once, since the caller gets null and could not
    // release it.
    if (made && !widget)
        made->Destroy();
    return widget;
}

void SetString(KZelObject& object, const char* name, const KString& value)
{
    KZelProperty property = KZelProperty::Create(&object, DTString, name, "");
    if (property.IsValid())
        property.Set(&value, eZelTypeString);
}

KString StringValue(const KZelProperty& property)
{
    KString value;
    property.Get(&value, eZelTypeString);
    return value;
}

} // namespace

KZelUIDefinitionBuilder::~KZelUIDefinitionBuilder() { DestroyGeneratedDefinition(); }

KZelUIWidgetDefinition* KZelUIDefinitionBuilder::SpecificCreateWidgetDefinition(KZelProperty) { return nullptr; }

const KZelUIDefinition* KZelUIDefinitionBuilder::GetUIDefinition() const
{
    return mImported ? mImported : mGenerated;
}

void KZelUIDefinitionBuilder::Build(const KZelObject& object)
{
    if (!object.Is(KZelDocument::ClassId)) {
        // The reference chain may come from a file: a chain that comes back ends there.
        std::unordered_set<const KZelObject*> met;
        // The object itself is tried first, then what it refers to; the first one with the
        // property decides, even if its import then fails.
        for (const KZelObject* current = &object; current && met.insert(current).second;
             current = current->GetReferenceTo()) {
            const KZelProperty named = current->FindProperty("UIDefinition", true);
            if (!named.IsValid())
                continue;
            KZelSdkManager* manager = object.GetZelSdkManager();
            KString path = StringValue(named);
            if (manager) {
                KString resolved;
                manager->GetXRefManager().GetResolvedUrl(path.Buffer(), resolved);
                path = resolved;
            }
            KZelUIDefinition* imported = nullptr;
            if (KZelUIImporter* importer = KZelUIImporter::Create(manager, "UIImporter")) {
                imported = importer->ImportUIDefinitionFromXML(path.Buffer(), nullptr);
                importer->Destroy();
            }
            DestroyGeneratedDefinition();
            if (!imported)
                return;
            mImported = imported;
            // A definition may refer on to another, and the last in that chain is used. With A
            // referring to B and B back to A, the insert fails on A and B stays.
            std::unordered_set<const KZelObject*> followed{mImported};
            KZelObject* next = mImported->GetReferenceTo();
            while (next && next->Is(KZelUIDefinition::ClassId) && followed.insert(next).second) {
                mImported = static_cast<KZelUIDefinition*>(next);
                next = mImported->GetReferenceTo();
            }
            return;
        }
    }
    // Without a manager nothing can be created, so both definitions stay as an earlier Build left
    // them.
    mManager = object.GetZelSdkManager();
    if (!mManager)
        return;
    mImported = nullptr;
    if (NewGeneratedDefinition())
        CreateDefinition(*mGenerated, object.GetRootProperty());
}

void KZelUIDefinitionBuilder::Build(const KZelProperty& property)
{
    const KZelObject* owner = property.GetZelObject();
    mManager = owner ? owner->GetZelSdkManager() : nullptr;
    if (!mManager)
        return;
    // Clearing this lets GetUIDefinition return the generated definition, which an imported one
    // would hide.
    mImported = nullptr;
    if (NewGeneratedDefinition())
        CreateDefinition(*mGenerated, property);
}

bool KZelUIDefinitionBuilder::NewGeneratedDefinition()
{
    DestroyGeneratedDefinition();
    mGenerated = KZelUIDefinition::Create(mManager, "UIDefinitionBuilder");
    return mGenerated != nullptr;
}

void KZelUIDefinitionBuilder::DestroyGeneratedDefinition()
{
    if (mGenerated)
        mGenerated->Destroy();
    // The null keeps the destructor or the next Build from destroying the same object twice.
    mGenerated = nullptr;
}

// The starting property's own siblings are left out, as the walk begins at its first child. If it
// gets no widget, the definition stays empty.
void KZelUIDefinitionBuilder::CreateDefinition(KZelUIObject& parent, KZelProperty property)
{
    KZelUIWidgetDefinition* widget = CreateWidgetDefinition(property);
    if (!widget)
        return;
    parent.ConnectSrcObject(widget);
    ResursiveCreateDefinition(*widget, property.GetChild());
}

void KZelUIDefinitionBuilder::ResursiveCreateDefinition(KZelUIObject& parent, KZelProperty first)
{
    // A widget before the widgets of its property's children, then the next sibling; the walk
    // keeps its own stack.
    std::vector<std::pair<KZelUIObject*, KZelProperty>> pending{{&parent, first}};
    while (!pending.empty()) {
        KZelUIObject* owner = pending.back().first;
        const KZelProperty property = pending.back().second;
        pending.pop_back();
        if (!property.IsValid())
            continue;
        // The sibling goes in first and the child last, so the child is popped first. For A with
        // children A1 and A2 and a sibling B, the order is A, A1, A2, B. As the sibling is stored
        // before the widget is made, a property without a widget loses just its own branch.
        pending.emplace_back(owner, property.GetSibling());
        KZelUIWidgetDefinition* widget = CreateWidgetDefinition(property);
        if (!widget)
            continue;
        owner->ConnectSrcObject(widget);
        pending.emplace_back(widget, property.GetChild());
    }
}

KZelUIWidgetDefinition* KZelUIDefinitionBuilder::CreateWidgetDefinition(KZelProperty property)
{
    // The number is drawn before it is known whether a widget results, so names can have gaps. An
    // enum with two values takes UIWidget0, UIWidgetChoice1 and UIWidgetChoice2, and the next
    // property UIWidget3.
    const KString name = NextName("UIWidget");
    KZelUIWidgetDefinition* widget = SpecificCreateWidgetDefinition(property);
    // A widget from a subclass bypasses the kind table and the choices, yet still gets its id and
    // label below.
    if (!widget) {
        const char* kind = KindOf(property);
        if (!kind || !mManager)
            return nullptr;
        widget = CreateWidget(*mManager, kind, name);
        if (!widget)
            return nullptr;
        if (std::strcmp(kind, "ChooseList") == 0)
            AddChoices(*widget, property);
    }
    // The id is the hierarchical name, by which KZelUIBuilder finds the property to bind; the
    // label takes the property's own name.
    SetString(*widget, "id", property.GetHierarchicalName());
    SetString(*widget, "label", property.GetName());
    return widget;
}

// Relies on the caller having checked mManager. Enum values become Choice widgets under the list
// in index order, with the value's text as both id and label; a value whose widget cannot be made
// is passed over.
void KZelUIDefinitionBuilder::AddChoices(KZelUIWidgetDefinition& list, const KZelProperty& property)
{
    const int count = property.GetEnumCount();
    for (int i = 0; i < count; ++i) {
        const KString name = NextName("UIWidgetChoice");
        KZelUIWidgetDefinition* choice = CreateWidget(*mManager, "Choice", name);
        if (!choice)
            continue;
        const KString text(property.GetEnumValue(i));
        SetString(*choice, "id", text);
        SetString(*choice, "label", text);
        list.ConnectSrcObject(choice);
    }
}

} // namespace zelsdk_2012_0
