#ifndef ZEL_TESTS_SCENE_DESCRIBEOBJECT_H
#define ZEL_TESTS_SCENE_DESCRIBEOBJECT_H

// An object as text, for comparing what a reset or restore leaves with what it should.

#include "object/kzelobject.h"
#include "object/kzelproperty.h"

#include <cstdint>
#include <string>

namespace zeltest {

using namespace zelsdk_2012_0;

inline std::string Quoted(const char* text) { return std::string("'") + (text ? text : "") + "'"; }

/// Every connection of the property: each source and destination, object or property, by name.
inline std::string ConnectionsOf(const KZelProperty& p)
{
    std::string text;
    for (int i = 0; i < p.GetSrcObjectCount(); ++i)
        text += " <obj " + Quoted(p.GetSrcObject(i)->GetName());
    for (int i = 0; i < p.GetDstObjectCount(); ++i)
        text += " >obj " + Quoted(p.GetDstObject(i)->GetName());
    for (int i = 0; i < p.GetSrcPropertyCount(); ++i)
        text += " <prop " + std::string(p.GetSrcProperty(i).GetHierarchicalName().Buffer());
    for (int i = 0; i < p.GetDstPropertyCount(); ++i)
        text += " >prop " + std::string(p.GetDstProperty(i).GetHierarchicalName().Buffer());
    return text;
}

/// The object as its producer camera's restore may leave it: its name, and every property
/// with its type, flags, own or inherited value (read as number, vector and text), label,
/// user data and tag, limits, enum strings and connections.
inline std::string Describe(const KZelObject& object)
{
    std::string text = "object " + Quoted(object.GetName()) + ConnectionsOf(object.GetRootProperty()) + "\n";
    for (KZelProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p)) {
        double number = 0.0;
        zelVectorTemplate3<double> vector;
        KString string;
        p.Get(&number, eZelTypeDouble);
        p.Get(&vector, eZelTypeDouble3);
        p.Get(&string, eZelTypeString);
        text += std::string(p.GetHierarchicalName().Buffer()) + " " + p.GetPropertyDataType().GetName() + " flags " +
                std::to_string(p.GetPropertyHandle().GetFlags()) + " own " + std::to_string(p.GetValueInheritType()) +
                " = " + std::to_string(number) + " (" + std::to_string(vector[0]) + " " + std::to_string(vector[1]) +
                " " + std::to_string(vector[2]) + ") " + Quoted(string.Buffer()) + " label " +
                Quoted(p.GetLabel(false).Buffer()) + " data " + std::to_string(reinterpret_cast<uintptr_t>(p.GetUserDataPtr())) +
                " tag " + std::to_string(p.GetUserTag());
        if (p.HasMinLimit())
            text += " min " + std::to_string(p.GetMinLimit());
        if (p.HasMaxLimit())
            text += " max " + std::to_string(p.GetMaxLimit());
        for (int i = 0; i < p.GetEnumCount(); ++i)
            text += std::string(i ? ", " : " enum ") + p.GetEnumValue(i);
        text += ConnectionsOf(p) + "\n";
    }
    return text;
}

} // namespace zeltest

#endif
