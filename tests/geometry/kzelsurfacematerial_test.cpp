/*
 * Checks the property sets of the base, Lambert and Phong surface materials: their order, types,
 * default values and shading model names. A table holds the expected channels, and a walk over a
 * material's properties is compared with it row by row. Other tests check that changing one
 * material leaves the defaults of others alone, that a null container creates nothing, and that
 * the protected colour and double helpers write and read channels correctly.
 */
#include "../support/managerfixture.h"

#include "geometry/kzelsurfacephong.h"
#include "math/kzelcolor.h"
#include "object/kzeldatatype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

using SurfaceMaterialTest = zeltest::ManagerTest;

// One expected channel. A scalar row fills only the first default, and the other two are zero and
// not compared. The type is kept as a pointer, so the test can tell scalar rows by comparing
// addresses.
struct CatalogueRow
{
    const char* mName;
    const KZelDataType* mType;
    double mDefault[3];
};

// Rows 3 to 22; rows 1 and 2 (the model name and the multi-layer flag) are checked apart.
const CatalogueRow kChannelRows[] = {
    {"EmissiveColor", &DTColor3, {0, 0, 0}},
    {"EmissiveFactor", &DTDouble, {1.0}},
    {"AmbientColor", &DTColor3, {0.2, 0.2, 0.2}},
    {"AmbientFactor", &DTDouble, {1.0}},
    {"DiffuseColor", &DTColor3, {0.8, 0.8, 0.8}},
    {"DiffuseFactor", &DTDouble, {1.0}},
    {"Bump", &DTDouble3, {0, 0, 0}},
    {"NormalMap", &DTDouble3, {0, 0, 0}},
    {"BumpFactor", &DTDouble, {1.0}},
    {"TransparentColor", &DTColor3, {0, 0, 0}},
    {"TransparencyFactor", &DTDouble, {0.0}},
    {"DisplacementColor", &DTColor3, {0, 0, 0}},
    {"DisplacementFactor", &DTDouble, {1.0}},
    {"VectorDisplacementColor", &DTColor3, {0, 0, 0}},
    {"VectorDisplacementFactor", &DTDouble, {1.0}},
    {"SpecularColor", &DTColor3, {0.2, 0.2, 0.2}},
    {"SpecularFactor", &DTDouble, {1.0}},
    {"ShininessExponent", &DTDouble, {20.0}},
    {"ReflectionColor", &DTColor3, {0, 0, 0}},
    {"ReflectionFactor", &DTDouble, {1.0}},
};

// Collects properties in the order the object hands them out. GetNextProperty needs the previous
// property to continue, and an invalid one ends the loop.
std::vector<KZelProperty> Walk(const KZelObject* object)
{
    std::vector<KZelProperty> properties;
    for (KZelProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p))
        properties.push_back(p);
    return properties;
}

KString ShadingModelOf(const KZelSurfaceMaterial* material)
{
    return KZelTypedProperty<KString>(material->FindProperty(KZelSurfaceMaterial::sShadingModel)).Get();
}

// Reads colours and plain triples alike as three doubles. The value starts at -1, which no
// expected default uses, so a failed read cannot pass for a real one.
zelVectorTemplate3<double> Double3Of(const KZelObject* object, const char* name)
{
    zelVectorTemplate3<double> value(-1.0);
    EXPECT_TRUE(object->FindProperty(name).Get(&value, eZelTypeDouble3)) << name;
    return value;
}

/// A Lambert whose protected channel helpers a test may call.
class OpenLambert : public KZelObjectClass<OpenLambert, KZelSurfaceLambert>
{
public:
    using KZelSurfaceMaterial::GetColorParameter;
    using KZelSurfaceMaterial::GetDoubleParameter;
    using KZelSurfaceMaterial::SetColorParameter;
    using KZelSurfaceMaterial::SetDoubleParameter;

protected:
    // The constructor is protected, so the class template that creates the object needs friendship
    // to reach it.
    friend class KZelObjectClass<OpenLambert, KZelSurfaceLambert>;
    OpenLambert(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<OpenLambert, KZelSurfaceLambert>(manager, name)
    {
    }
};

} // namespace

TEST_F(SurfaceMaterialTest, APhongWalksTheTwentyTwoRowsInOrder)
{
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(mManager, "phong");
    ASSERT_NE(phong, nullptr);
    const std::vector<KZelProperty> properties = Walk(phong);
    // Two leading rows plus the 20 in the table. The check is fatal because the code below indexes
    // the vector without testing its size.
    ASSERT_EQ(properties.size(), 22u);

    EXPECT_STREQ(properties[0].GetCStrName(), "ShadingModel");
    EXPECT_TRUE(properties[0].GetPropertyDataType() == DTString);
    EXPECT_EQ(ShadingModelOf(phong), "Phong");
    EXPECT_STREQ(properties[1].GetCStrName(), "MultiLayer");
    EXPECT_TRUE(properties[1].GetPropertyDataType() == DTBool);
    EXPECT_FALSE(KZelTypedProperty<bool>(properties[1]).Get());

    for (size_t i = 0; i < std::size(kChannelRows); ++i) {
        const CatalogueRow& row = kChannelRows[i];
        // Table row 0 is property 2, after the model name and the multi-layer flag, so the
        // shininess exponent at row 17 is property 19.
        const KZelProperty& property = properties[i + 2];
        SCOPED_TRACE(row.mName);
        EXPECT_STREQ(property.GetCStrName(), row.mName);
        EXPECT_TRUE(property.GetPropertyDataType() == *row.mType);
        EXPECT_EQ(property.GetLabel(false), "");
        EXPECT_FALSE(property.GetFlag(ZelPropertyFlags::eZelAnimatable));
        if (row.mType == &DTDouble) {
            // Exact comparison is right here, because the default is stored and read back with no
            // arithmetic in between.
            EXPECT_EQ(KZelTypedProperty<double>(property).Get(), row.mDefault[0]);
        } else {
            const zelVectorTemplate3<double> value = Double3Of(phong, row.mName);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(value[c], row.mDefault[c]);
        }
    }
    EXPECT_EQ(phong->GetShininess().Get(), KZelSurfacePhong::sShininessDefault);
    // The accessor and the lookup by name must lead to the same property.
    EXPECT_EQ(phong->GetDiffuseColor(), phong->FindProperty("DiffuseColor"));
}

TEST_F(SurfaceMaterialTest, EachModelNamesItselfAndTheBaseHasOnlyTwoRows)
{
    KZelSurfaceMaterial* base = KZelSurfaceMaterial::Create(mManager, "base");
    KZelSurfaceLambert* lambert = KZelSurfaceLambert::Create(mManager, "lambert");
    // Two objects of each derived model are made because the first and the later ones may get
    // their model name by different routes. Both must report the same name.
    KZelSurfaceLambert* secondLambert = KZelSurfaceLambert::Create(mManager, "lambert2");
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(mManager, "phong");
    KZelSurfacePhong* secondPhong = KZelSurfacePhong::Create(mManager, "phong2");
    ASSERT_TRUE(base && lambert && secondLambert && phong && secondPhong);

    EXPECT_EQ(ShadingModelOf(base), "Unknown");
    EXPECT_EQ(Walk(base).size(), 2u);
    EXPECT_EQ(ShadingModelOf(lambert), "Lambert");
    EXPECT_EQ(ShadingModelOf(secondLambert), "Lambert");
    // The two base rows plus the first 15 of the table, up to VectorDisplacementFactor. The last
    // five, from SpecularColor on, exist only on a Phong.
    EXPECT_EQ(Walk(lambert).size(), 17u);
    // Later objects inherit the class page's name; the Phong's set keeps it inherited.
    EXPECT_EQ(ShadingModelOf(secondPhong), "Phong");
    EXPECT_EQ(ShadingModelOf(phong), "Phong");
}

TEST_F(SurfaceMaterialTest, AChangeOnOneLambertLeavesAnotherAtItsDefault)
{
    KZelSurfaceLambert* first = KZelSurfaceLambert::Create(mManager, "first");
    KZelSurfaceLambert* second = KZelSurfaceLambert::Create(mManager, "second");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->GetDiffuseColor().Set(zelVectorTemplate3<double>(0.1, 0.2, 0.3)));
    EXPECT_EQ(Double3Of(first, "DiffuseColor")[2], 0.3);
    const zelVectorTemplate3<double> untouched = Double3Of(second, "DiffuseColor");
    EXPECT_EQ(untouched[0], 0.8);
    EXPECT_EQ(untouched[2], 0.8);
    // Made after the change, so it would show 0.2 here if setting the first material's colour had
    // altered the shared default instead of its own value.
    KZelSurfaceLambert* third = KZelSurfaceLambert::Create(mManager, "third");
    EXPECT_EQ(Double3Of(third, "DiffuseColor")[1], 0.8);
}

TEST_F(SurfaceMaterialTest, CreateInANullContainerMakesNothing)
{
    // The typed null pointer only selects which class to count. Comparing the count before and
    // after shows that no half-made material is left in the manager.
    const int before = mManager->GetSrcObjectCount(static_cast<const KZelSurfaceMaterial*>(nullptr));
    // The cast picks the overload that takes a container object, since a bare null would not say
    // which one is meant.
    EXPECT_EQ(KZelSurfacePhong::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
    EXPECT_EQ(mManager->GetSrcObjectCount(static_cast<const KZelSurfaceMaterial*>(nullptr)), before);
}

TEST_F(SurfaceMaterialTest, ColourHelpersMoveThreeChannelsAndKeepAlpha)
{
    // The class must be registered, with Lambert as its parent, before Create can make one.
    OpenLambert::ClassId = mManager->Internal_RegisterZelClass("OpenLambert", KZelSurfaceLambert::ClassId,
                                                               &OpenLambert::SdkManagerCreate, nullptr, nullptr);
    OpenLambert* lambert = OpenLambert::Create(mManager, "lambert");
    ASSERT_NE(lambert, nullptr);
    const KZelProperty ambient = lambert->GetAmbientColor();
    EXPECT_TRUE(lambert->SetColorParameter(ambient, KZelColor(0.25, 0.5, 0.75, 0.1)));
    // Alpha starts at 0.4, a value different from the 0.1 passed to the setter. Reading back 0.4
    // shows that the setter's alpha is not stored and that the getter leaves the caller's alpha
    // untouched.
    KZelColor read(0.0, 0.0, 0.0, 0.4);
    EXPECT_TRUE(lambert->GetColorParameter(ambient, read));
    EXPECT_EQ(read, KZelColor(0.25, 0.5, 0.75, 0.4));

    const KZelProperty factor = lambert->GetBumpFactor();
    EXPECT_TRUE(lambert->SetDoubleParameter(factor, 0.5));
    double value = 0;
    EXPECT_TRUE(lambert->GetDoubleParameter(factor, value));
    EXPECT_EQ(value, 0.5);
}
