/*
 * Drives the function creator registry through its static functions, with creators that carry a
 * name and build nothing, so a creator's address is what tells entries apart. The registry answers
 * with the addresses of the creators it was given, and these are locals of the test. That is why
 * the test unregisters both names before it ends.
 */
#include "manager/kzelbindingfunctionregistry.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelsdk_2012_0;

namespace {

typedef KZelBindingFunctionTypes::FunctionRegistry Registry;

class NamedCreator : public KZelBindingFunctionTypes::FunctionCreatorBase
{
public:
    explicit NamedCreator(const char* name) : mName(name) {}
    const char* GetFunctionName() const override { return mName; }
    KZelBindingFunctionTypes::Function* CreateFunction() const override { return nullptr; }

private:
    const char* mName;
};

} // namespace

TEST(BindingFunctionRegistry, FirstCreatorOfANameWinsUntilTheNameIsUnregistered)
{
    const NamedCreator assign("AssignOp");
    const NamedCreator otherAssign("AssignOp");
    const NamedCreator divide("DivideOp");

    Registry::RegisterFunctionCreator(assign);
    Registry::RegisterFunctionCreator(otherAssign);
    Registry::RegisterFunctionCreator(divide);
    EXPECT_EQ(Registry::FindCreator("AssignOp"), &assign);
    EXPECT_EQ(Registry::FindCreator("DivideOp"), &divide);
    // The copy puts the same text at another address than the literal's.
    EXPECT_EQ(Registry::FindCreator(std::string("AssignOp").c_str()), &assign) << "found by text, not pointer";
    EXPECT_EQ(Registry::FindCreator("assignop"), nullptr);
    EXPECT_EQ(Registry::FindCreator("Never"), nullptr);
    EXPECT_EQ(Registry::FindCreator(nullptr), nullptr);

    // This name was not entered, so the call must leave the other entries alone.
    const NamedCreator never("NeverRegistered");
    Registry::UnregisterFunctionCreator(never);
    EXPECT_EQ(Registry::FindCreator("DivideOp"), &divide);

    Registry::UnregisterFunctionCreator(otherAssign); // the name's entry goes, whichever creator holds it
    EXPECT_EQ(Registry::FindCreator("AssignOp"), nullptr);
    EXPECT_EQ(Registry::FindCreator("DivideOp"), &divide);
    Registry::UnregisterFunctionCreator(divide);
    EXPECT_EQ(Registry::FindCreator("DivideOp"), nullptr);

    // Both calls must cope with a null name; their return is all that is checked.
    const NamedCreator unnamed(nullptr);
    Registry::RegisterFunctionCreator(unnamed);
    Registry::UnregisterFunctionCreator(unnamed);
}
