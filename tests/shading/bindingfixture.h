#ifndef ZEL_TESTS_SHADING_BINDINGFIXTURE_H
#define ZEL_TESTS_SHADING_BINDINGFIXTURE_H

#include "../support/managerfixture.h"

#include "object/kzeltypedproperty.h"
#include "shading/kzelbindingoperator.h"
#include "shading/kzelentryview.h"
#include "shading/kzelimplementation.h"

#include <gtest/gtest.h>

#include <limits>

namespace zeltest {

using namespace zelsdk_2012_0;

/// Writes a value of T's own type into the property.
template <typename T>
void SetValue(KZelProperty& property, const T& value)
{
    ASSERT_TRUE(property.Set(&value, ZelTypeOf<T>(), false));
}

/// An object whose properties inputs bind to, and an implementation that holds the operators.
class BindingTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mObject = KZelObject::Create(mManager, "object");
        mImplementation = KZelImplementation::Create(mManager, "impl");
        mProbe = mImplementation ? mImplementation->AddNewBindingOperator("Probe", "") : nullptr;
        ASSERT_TRUE(mObject && mImplementation && mProbe);
    }

    /// A new input of the operator, named destination, reading the source of that kind.
    static void Bind(KZelBindingOperator* op, const char* destination, const char* kind, const char* source)
    {
        ASSERT_NE(op, nullptr);
        const size_t count = op->GetEntryCount();
        KZelBindingTableEntry& entry = op->AddNewEntry();
        ASSERT_EQ(op->GetEntryCount(), count + 1);
        entry.SetDestination(destination);
        entry.SetSource(source);
        entry.SetEntryType(kind, true);
    }

    /// The value of the implementation's operator of that target name, for the object, read
    /// through an input of the probe operator.
    bool EvaluateOperator(const char* targetName, EZelType* type, void** block)
    {
        ProbeFor(targetName);
        return mProbe->EvaluateEntry(mObject, targetName, type, block);
    }
    /// The same as a float; NaN when it does not evaluate.
    float EvaluateFloat(const char* targetName)
    {
        ProbeFor(targetName);
        float value = 0.0f;
        return mProbe->EvaluateEntry(mObject, targetName, &value) ? value : std::numeric_limits<float>::quiet_NaN();
    }

    void ProbeFor(const char* targetName)
    {
        if (!mProbe->GetEntryForDestination(targetName))
            Bind(mProbe, targetName, KZelOperatorEntryView::sEntryType, targetName);
    }

    KZelObject* mObject = nullptr;
    KZelImplementation* mImplementation = nullptr;
    KZelBindingOperator* mProbe = nullptr;
};

} // namespace zeltest

#endif
