/*
 * Exercises the camera through its properties, setters, lens formulas, projections and view tests.
 * One table lists the expected properties in order with type, flag and default; a helper walks a
 * camera along it, and the tests for construction and reset share both. Enum texts and limits are
 * held in infos that the cameras share, so several tests create a second or third camera to see
 * what the first one left behind. The setter tests feed rows of input and expected state, often on
 * one camera, so the order of the rows matters there. The projection tests compare matrix cells
 * with hand-worked formulas and then use such matrices to decide whether points and boxes are in
 * view.
 */
#include "../support/managerfixture.h"

#include "geometry/kzeltexture.h"
#include "scene/kzelcamera.h"
#include "scene/kzelnode.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace zeltest;

namespace {

using CameraTest = ManagerTest;

/// One row of the camera's catalogue: the value is read as a double (x) or as three doubles;
/// a reference property has none.
struct Row
{
    const char* mName;
    // Held as a pointer to the library's type object, and compared through it by value when the
    // table is checked.
    const KZelDataType* mType;
    bool mAnimatable;
    // Booleans, enums and integers are kept here as well, because the check reads each of them
    // through a double: true is 1 and FrameSamplingCount is 7.
    double mX;
    double mY = 0.0;
    double mZ = 0.0;
};

// These two fill the flag column: a row marked A must report eZelAnimatable, a row marked N must
// not.
const bool A = true;
const bool N = false;

// The order is part of the expectation. The walk moves one property for each row, so a property
// added in the middle of the camera shifts everything after it until a row is added at the same
// place. The row count asserted in CatalogueInOrderWithEveryDefault has to change with it.
const std::vector<Row>& Catalogue()
{
    // Scalars other than FocalLength are compared exactly, so a literal must give the very same
    // double as the camera's default. Shortening 1.3333333333333333 for FilmAspectRatio, which is
    // 0.816 / 0.612, would make its row fail.
    static const std::vector<Row> rows = {
        {"Position", &DTDouble3, A, 0, 0, -50},
        {"UpVector", &DTDouble3, A, 0, 1, 0},
        {"InterestPosition", &DTDouble3, A, 0, 0, 0},
        {"Roll", &DTRoll, A, 0},
        {"OpticalCenterX", &DTOpticalCenterX, A, 0},
        {"OpticalCenterY", &DTOpticalCenterY, A, 0},
        {"BackgroundColor", &DTColor3, A, 0.63, 0.63, 0.63},
        {"TurnTable", &DTDouble, A, 0},
        {"DisplayTurnTableIcon", &DTBool, N, 0},
        {"UseMotionBlur", &DTBool, N, 0},
        {"UseRealTimeMotionBlur", &DTBool, N, 1},
        {"Motion Blur Intensity", &DTDouble, A, 1},
        {"AspectRatioMode", &DTEnum, N, 0},
        {"AspectWidth", &DTDouble, N, 320},
        {"AspectHeight", &DTDouble, N, 200},
        {"PixelAspectRatio", &DTDouble, N, 1},
        {"FilmOffsetX", &DTDouble, A, 0},
        {"FilmOffsetY", &DTDouble, A, 0},
        {"FilmWidth", &DTDouble, N, 0.816},
        {"FilmHeight", &DTDouble, N, 0.612},
        {"FilmAspectRatio", &DTDouble, N, 1.3333333333333333},
        {"FilmSqueezeRatio", &DTDouble, N, 1},
        {"FilmFormatIndex", &DTEnum, N, 0},
        {"PreScale", &DTDouble, A, 1},
        {"FilmTranslateX", &DTDouble, A, 0},
        {"FilmTranslateY", &DTDouble, A, 0},
        {"FilmRollPivotX", &DTDouble, A, 0},
        {"FilmRollPivotY", &DTDouble, A, 0},
        {"FilmRollValue", &DTDouble, A, 0},
        {"FilmRollOrder", &DTEnum, N, 0},
        {"ApertureMode", &DTEnum, N, 2},
        {"GateFit", &DTEnum, N, 0},
        {"FieldOfView", &DTFieldOfView, A, 25.114999771118164},
        {"FieldOfViewX", &DTFieldOfViewX, A, 40},
        {"FieldOfViewY", &DTFieldOfViewY, A, 40},
        {"FocalLength", &DTDouble, A, 34.893276}, // about: compared within 1e-6
        {"CameraFormat", &DTEnum, N, 0},
        {"UseFrameColor", &DTBool, N, 0},
        {"FrameColor", &DTColor3, N, 0.3, 0.3, 0.3},
        {"ShowName", &DTBool, N, 1},
        {"ShowInfoOnMoving", &DTBool, N, 1},
        {"ShowGrid", &DTBool, N, 1},
        {"ShowOpticalCenter", &DTBool, N, 0},
        {"ShowAzimut", &DTBool, N, 1},
        {"ShowTimeCode", &DTBool, N, 0},
        {"ShowAudio", &DTBool, N, 0},
        {"AudioColor", &DTVector3D, N, 0, 1, 0},
        {"NearPlane", &DTDouble, N, 10},
        {"FarPlane", &DTDouble, N, 4000},
        {"AutoComputeClipPanes", &DTBool, N, 0},
        {"ViewCameraToLookAt", &DTBool, N, 1},
        {"ViewFrustumNearFarPlane", &DTBool, N, 0},
        {"ViewFrustumBackPlaneMode", &DTEnum, N, 2},
        {"BackPlaneDistance", &DTDouble, A, 4000},
        {"BackPlaneDistanceMode", &DTEnum, N, 1},
        {"ViewFrustumFrontPlaneMode", &DTEnum, N, 2},
        {"FrontPlaneDistance", &DTDouble, A, 10},
        {"FrontPlaneDistanceMode", &DTEnum, N, 1},
        {"LockMode", &DTBool, N, 0},
        {"LockInterestNavigation", &DTBool, N, 0},
        {"FitImage", &DTBool, N, 0},
        {"Crop", &DTBool, N, 0},
        {"Center", &DTBool, N, 1},
        {"KeepRatio", &DTBool, N, 1},
        {"BackgroundAlphaTreshold", &DTDouble, N, 0.5},
        {"ShowBackplate", &DTBool, N, 1},
        {"BackPlaneOffsetX", &DTDouble, A, 0},
        {"BackPlaneOffsetY", &DTDouble, A, 0},
        {"BackPlaneRotation", &DTDouble, A, 0},
        {"BackPlaneScaleX", &DTDouble, A, 1},
        {"BackPlaneScaleY", &DTDouble, A, 1},
        {"Background Texture", &DTReferenceObject, N, 0},
        {"FrontPlateFitImage", &DTBool, N, 1},
        {"FrontPlateCrop", &DTBool, N, 0},
        {"FrontPlateCenter", &DTBool, N, 1},
        {"FrontPlateKeepRatio", &DTBool, N, 1},
        {"Foreground Opacity", &DTDouble, N, 1},
        {"ShowFrontplate", &DTBool, N, 1},
        {"FrontPlaneOffsetX", &DTDouble, A, 0},
        {"FrontPlaneOffsetY", &DTDouble, A, 0},
        {"FrontPlaneRotation", &DTDouble, A, 0},
        {"FrontPlaneScaleX", &DTDouble, A, 1},
        {"FrontPlaneScaleY", &DTDouble, A, 1},
        {"Foreground Texture", &DTReferenceObject, N, 0},
        {"DisplaySafeArea", &DTBool, N, 0},
        {"DisplaySafeAreaOnRender", &DTBool, N, 0},
        {"SafeAreaDisplayStyle", &DTEnum, N, 1},
        {"SafeAreaAspectRatio", &DTDouble, N, 1.33333333333333},
        {"Use2DMagnifierZoom", &DTBool, N, 0},
        {"2D Magnifier Zoom", &DTDouble, A, 100},
        {"2D Magnifier X", &DTDouble, A, 50},
        {"2D Magnifier Y", &DTDouble, A, 50},
        {"CameraProjectionType", &DTEnum, N, 0},
        {"OrthoZoom", &DTDouble, N, 1},
        {"UseRealTimeDOFAndAA", &DTBool, N, 0},
        {"UseDepthOfField", &DTBool, N, 0},
        {"FocusSource", &DTEnum, N, 0},
        {"FocusAngle", &DTDouble, N, 3.5},
        {"FocusDistance", &DTDouble, N, 200},
        {"UseAntialiasing", &DTBool, N, 0},
        {"AntialiasingIntensity", &DTDouble, N, 0.77777},
        {"AntialiasingMethod", &DTEnum, N, 0},
        {"UseAccumulationBuffer", &DTBool, N, 0},
        {"FrameSamplingCount", &DTInteger, N, 7},
        {"FrameSamplingType", &DTEnum, N, 1},
    };
    return rows;
}

// Looks at the underlying type and not at the type object, so a row need not use DTDouble3 itself
// to be read as three doubles.
bool IsTriple(const Row& row) { return row.mType->GetType() == eZelTypeDouble3; }
// A reference has connections in place of a value, so the callers skip reading or writing one for
// these rows.
bool IsReference(const Row& row) { return row.mType->GetType() == eZelTypeReference; }

/// Every property of the camera in order, with its type, flag and (unless skipped) value.
void ExpectCatalogue(const KZelCamera& camera)
{
    KZelProperty property = camera.GetFirstProperty();
    for (const Row& row : Catalogue()) {
        // A fatal assertion returns from this helper only, and the calling test carries on. The
        // check must come before the lines below, which use the property.
        ASSERT_TRUE(property.IsValid()) << "missing from " << row.mName;
        EXPECT_EQ(property.GetName(), row.mName);
        EXPECT_TRUE(property.GetPropertyDataType() == *row.mType) << row.mName;
        EXPECT_EQ(property.GetFlag(ZelPropertyFlags::eZelAnimatable), row.mAnimatable) << row.mName;
        EXPECT_STREQ(property.GetLabel(false).Buffer(), "") << row.mName;
        if (IsTriple(row)) {
            zelVectorTemplate3<double> value;
            ASSERT_TRUE(property.Get(&value, eZelTypeDouble3)) << row.mName;
            EXPECT_EQ(value, zelVectorTemplate3<double>(row.mX, row.mY, row.mZ)) << row.mName;
        } else if (!IsReference(row)) {
            // No scalar row expects -1, so a read that reports success without writing anything
            // still shows up as a mismatch.
            double value = -1.0;
            ASSERT_TRUE(property.Get(&value, eZelTypeDouble)) << row.mName;
            // The table gives this value rounded to six decimals, so an exact comparison would
            // fail. It agrees with the lens formula for the defaults: half of 0.612 * 25.4 mm,
            // divided by the tangent of half of 25.115 degrees, is about 34.8933.
            if (std::string(row.mName) == "FocalLength")
                EXPECT_NEAR(value, row.mX, 1e-6);
            else
                EXPECT_EQ(value, row.mX) << row.mName;
        }
        property = camera.GetNextProperty(property);
    }
    // When the rows are used up the walk must stand on one remaining property, and the step after
    // that must give an invalid one. An extra camera property at the end of the list would
    // therefore be caught here.
    ASSERT_TRUE(property.IsValid());
    EXPECT_EQ(property.GetName(), "Color") << "the attribute's own come last";
    EXPECT_FALSE(camera.GetNextProperty(property).IsValid());
}

// Spot checks through the camera's public members, where the catalogue tests go through the
// property list. Both must lead to the same defaults.
TEST_F(CameraTest, PropertiesComeFirstWithTheirDefaults)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetAttributeType(), KZelNodeAttribute::eAttributeCamera);
    EXPECT_STREQ(camera->GetFirstProperty().GetCStrName(), "Position");
    EXPECT_TRUE(camera->FindProperty("Color").IsValid()) << "the attribute's own follow";
    EXPECT_EQ(camera->Position.Get(), zelVectorTemplate3<double>(0.0, 0.0, -50.0));
    EXPECT_TRUE(camera->Position.GetFlag(ZelPropertyFlags::eZelAnimatable));
    EXPECT_FALSE(camera->NearPlane.GetFlag(ZelPropertyFlags::eZelAnimatable));
    EXPECT_EQ(camera->FieldOfView.Get(), 25.114999771118164);
    EXPECT_NEAR(camera->FocalLength.Get(), 34.893276, 1e-6);
    // The catalogue row for ApertureMode holds the same choice as the number 2.
    EXPECT_EQ(camera->ApertureMode.Get(), KZelCamera::eVERTICAL);
    EXPECT_STREQ(camera->ProjectionType.GetEnumValue(1), "Orthogonal");
    EXPECT_EQ(camera->GetNearPlane(), 10.0);
    EXPECT_EQ(camera->GetFarPlane(), 4000.0);

    // A second camera inherits the same values.
    KZelCamera* second = KZelCamera::Create(mManager, "second");
    EXPECT_EQ(second->FieldOfView.Get(), 25.114999771118164);
    // Building the first camera has already put the two texts into the shared info. Adding them
    // again for the second camera would make the count 4.
    EXPECT_EQ(second->ProjectionType.GetEnumCount(), 2) << "texts are not offered twice";

    // Both new values differ from the defaults in every component, so a reset that skipped one of
    // them could not pass.
    camera->FieldOfView.Set(90.0);
    camera->Position.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    camera->Reset();
    EXPECT_EQ(camera->FieldOfView.Get(), 25.114999771118164);
    EXPECT_EQ(camera->Position.Get(), zelVectorTemplate3<double>(0.0, 0.0, -50.0));
    camera->Destroy();
    second->Destroy();
}

TEST_F(CameraTest, FocalLengthFollowsTheFilmBack)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    // A zero angle has a zero tangent, and the formula divides by it, so the expected answer is a
    // plain 0.
    EXPECT_EQ(camera->ComputeFocalLength(0.0), 0.0);
    // Vertical: the film height, the squeeze ratio aside.
    camera->FilmSqueezeRatio.Set(2.0);
    // The film height of 0.612 inch is 15.5448 mm. Half of that, 7.7724, divided by the tangent of
    // 20 degrees, about 0.36397, gives 21.3545 mm, although the squeeze ratio has just been set to
    // 2.
    EXPECT_NEAR(camera->ComputeFocalLength(40.0), 21.354493, 1e-6);
    const double vertical = 0.612 * 25.4 / std::tan(40.0 * 0.017453292519943295 * 0.5) * 0.5;
    EXPECT_DOUBLE_EQ(camera->ComputeFocalLength(40.0), vertical);
    // The other three modes measure across the film and do apply the squeeze: 0.816 * 25.4 * 2 is
    // 41.4528 mm, and half of it over the tangent of 20 degrees is about 56.945 mm.
    for (KZelCamera::ECameraApertureMode mode :
         {KZelCamera::eHORIZONTAL_AND_VERTICAL, KZelCamera::eHORIZONTAL, KZelCamera::eFOCAL_LENGTH}) {
        camera->ApertureMode.Set(mode);
        const double horizontal = 0.816 * 25.4 * 2.0 / std::tan(40.0 * 0.017453292519943295 * 0.5) * 0.5;
        EXPECT_DOUBLE_EQ(camera->ComputeFocalLength(40.0), horizontal) << mode;
    }
    camera->Destroy();
}

TEST_F(CameraTest, PlanesStayOrderedAndInsideTheirLimits)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    // The steps run on one camera and each starts from the state the last one left. Near set to
    // 50000 while far is 30000 pushes far up to 50000; far set to 20 then pulls near down to 20.
    // Near has a floor of 0.001 and far a ceiling of 600000.
    const struct
    {
        bool nearPlane;
        double value;
        double nearAfter;
        double farAfter;
    } steps[] = {
        {true, 1.0, 1.0, 4000.0},        {false, 30000.0, 1.0, 30000.0}, {true, 50000.0, 50000.0, 50000.0},
        {false, 20.0, 20.0, 20.0},       {true, 0.0, 0.001, 20.0},       {false, 1e9, 0.001, 600000.0},
        {true, -5.0, 0.001, 600000.0},
    };
    for (const auto& s : steps) {
        if (s.nearPlane)
            camera->SetNearPlane(s.value);
        else
            camera->SetFarPlane(s.value);
        EXPECT_EQ(camera->GetNearPlane(), s.nearAfter) << s.value;
        EXPECT_EQ(camera->GetFarPlane(), s.farAfter) << s.value;
    }

    KZelCamera* copy = KZelCamera::Create(mManager, "copy");
    // Copying brings over the values and the name, which is why the name expected below is the
    // source's and not the one given at creation.
    copy->Copy(*camera);
    EXPECT_EQ(copy->GetFarPlane(), 600000.0);
    EXPECT_STREQ(copy->GetName(), "camera");
    KZelNode* node = KZelNode::Create(mManager, "node");
    copy->Copy(*node);
    EXPECT_STREQ(copy->GetName(), "camera") << "another class is not copied from";
    // The casts give the braced list a single element type; without them the three different
    // pointer types would not deduce.
    for (KZelObject* object : {static_cast<KZelObject*>(camera), static_cast<KZelObject*>(copy),
                               static_cast<KZelObject*>(node)})
        object->Destroy();
}

TEST_F(CameraTest, CatalogueInOrderWithEveryDefault)
{
    // Guards the table itself: a row lost by accident would otherwise show up only as a confusing
    // mismatch further down the walk.
    ASSERT_EQ(Catalogue().size(), 105u);
    KZelCamera* first = KZelCamera::Create(mManager, "first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetAttributeType(), KZelNodeAttribute::eAttributeCamera);
    ASSERT_EQ(first->GetTypeFlags().GetCount(), 1);
    EXPECT_STREQ(first->GetTypeFlags()[0], "Camera");
    ExpectCatalogue(*first);
    // A later camera inherits the class's values, the closing step's included.
    KZelCamera* second = KZelCamera::Create(mManager, "second");
    ExpectCatalogue(*second);

    EXPECT_EQ(second->FrameSamplingCount.GetPropertyDataType().GetType(), eZelTypeInt);
    // The default is the literal 1.33333333333333, which is a different double from 4.0 / 3.0.
    // Replacing it with the quotient would look harmless but change the stored value.
    EXPECT_NE(second->SafeAreaAspectRatio.Get(), 4.0 / 3.0);
    EXPECT_EQ(second->FieldOfViewY.GetMin(), 1.0);
    EXPECT_EQ(second->FieldOfViewY.GetMax(), 179.0);
    EXPECT_EQ(second->PixelAspectRatio.GetMin(), 0.05);
    EXPECT_EQ(second->PixelAspectRatio.GetMax(), 20.0);
    EXPECT_EQ(second->FarPlane.GetMax(), 600000.0);
    EXPECT_EQ(second->FilmFormatIndex.GetEnumCount(), 12) << "labels are not added twice";
    // Enum texts are found by position, so these two pin both the wording and the place of an
    // entry in its list.
    EXPECT_STREQ(second->CameraFormat.GetEnumValue(9), "128 x 128");
    EXPECT_STREQ(second->GateFit.GetEnumValue(5), "Stretch Fit");
    EXPECT_EQ(second->AntialiasingMethod.GetEnumCount(), 2);
    first->Destroy();
    second->Destroy();
}

// Changes every scalar and triple in the table and clears every animatable flag, so the full walk
// after the reset can pass only if each one was put back. Textures and media names are set first
// because the reset must leave them alone.
TEST_F(CameraTest, ResetRestoresEveryDefaultButKeepsMediaAndPlates)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    KZelTexture* texture = KZelTexture::Create(mManager, "plate");
    camera->SetForegroundTexture(texture);
    camera->SetForegroundMediaName("front");
    camera->SetBackgroundFileName("back.png");
    for (const Row& row : Catalogue()) {
        KZelProperty property = camera->FindProperty(row.mName);
        if (IsTriple(row)) {
            // Each component moves by a nonzero amount, so a reset that restored only part of the
            // triple would be noticed.
            const zelVectorTemplate3<double> changed(row.mX + 1.5, row.mY - 2.0, row.mZ + 3.0);
            EXPECT_TRUE(property.Set(&changed, eZelTypeDouble3, true)) << row.mName;
        } else if (!IsReference(row)) {
            // Picks a value that is sure to differ from the default: 0 becomes 1 and anything else
            // becomes 0, so 320 is changed to 0. This also suits booleans and enums, where both
            // numbers are usable.
            const double changed = row.mX == 0.0 ? 1.0 : 0.0;
            EXPECT_TRUE(property.Set(&changed, eZelTypeDouble, true)) << row.mName;
        }
        // Only flags that default to on are cleared here. Rows marked N keep theirs off
        // throughout, and the walk checks that the reset does not turn them on.
        if (row.mAnimatable)
            property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, false);
    }
    camera->Reset();
    ExpectCatalogue(*camera);
    EXPECT_EQ(camera->GetForegroundTexture(), texture);
    EXPECT_STREQ(camera->GetForegroundMediaName(), "front");
    EXPECT_STREQ(camera->GetBackgroundFileName(), "back.png");
    camera->Destroy();
    texture->Destroy();
}

TEST_F(CameraTest, ResetPutsBackEnumTextsAndLimits)
{
    // Texts and limits live in the infos every camera shares: a reset adds back a text that
    // went, at the end, and sets a changed limit back.
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    // This is the last of two texts, so when the reset appends it again it lands on index 1, where
    // it was before.
    camera->ProjectionType.RemoveEnumValue(1);
    // Renaming the entry makes its old text "NTSC" missing. The reset does not touch the new text
    // at index 2 but appends "NTSC" behind "Full Screen", so the list grows from 11 to 12 entries.
    camera->CameraFormat.SetEnumValue(2, "Other");
    // Only the upper limit of this property and the lower limit of the next are moved. The checks
    // after the reset also read the untouched lower limit of 0.05, which must not be disturbed.
    camera->PixelAspectRatio.SetMax(10.0);
    camera->FieldOfView.SetMin(5.0);
    camera->Reset();
    ASSERT_EQ(camera->ProjectionType.GetEnumCount(), 2);
    EXPECT_STREQ(camera->ProjectionType.GetEnumValue(1), "Orthogonal");
    ASSERT_EQ(camera->CameraFormat.GetEnumCount(), 12);
    EXPECT_STREQ(camera->CameraFormat.GetEnumValue(2), "Other");
    EXPECT_STREQ(camera->CameraFormat.GetEnumValue(11), "NTSC");
    EXPECT_STREQ(camera->CameraFormat.GetEnumValue(10), "Full Screen");
    EXPECT_EQ(camera->PixelAspectRatio.GetMax(), 20.0);
    EXPECT_EQ(camera->PixelAspectRatio.GetMin(), 0.05);
    EXPECT_EQ(camera->FieldOfView.GetMin(), 1.0);
    camera->Destroy();
}

/// Members spread over the camera's properties, the plates' and the attribute's included, each
/// against the property a search by its name finds.
void ExpectMembersAsSearched(KZelCamera& camera)
{
    // Takes the addresses of the camera's own members, so the comparison sees what each member is
    // bound to at the time of the call.
    const std::pair<const char*, const KZelProperty*> members[] = {
        {"Position", &camera.Position},
        {"TurnTable", &camera.TurnTable},
        {"FocusDistance", &camera.FocusDistance},
        {"Foreground Texture", &camera.ForegroundTexture},
        {"FrameSamplingType", &camera.FrameSamplingType},
        {"Color", &camera.Color},
    };
    for (const auto& [name, member] : members) {
        const KZelProperty found = camera.FindProperty(name);
        EXPECT_TRUE(found.IsValid()) << name;
        // Handles are compared and not values, because two separate properties of the same name
        // could hold equal values and pass unnoticed.
        EXPECT_TRUE(member->GetPropertyHandle() == found.GetPropertyHandle()) << name;
    }
}

TEST_F(CameraTest, MembersHoldWhatASearchByNameFinds)
{
    // A reset keeps a member's property, and a construction takes what an earlier one found,
    // only while a search by name would find the same.
    struct Case
    {
        // Names the case in failure messages through the scoped trace.
        const char* mWhat;
        std::function<void(KZelCamera&)> mChange;
    };
    const Case cases[] = {
        {"nothing", [](KZelCamera&) {}},
        {"a member bound to a later property of its name",
         [](KZelCamera& c) {
             // Adds a second property under a name the camera already has. The reset that follows
             // happens before the member is pointed at the new one, so it is the next reset, after
             // the change, that has to bring the member back in line with the search.
             KZelProperty later = KZelProperty::Create(&c, DTDouble, "FocusDistance", "", false);
             c.Reset();
             c.FocusDistance = later;
         }},
        {"a property destroyed on the camera", [](KZelCamera& c) { c.TurnTable.Destroy(); }},
        {"a property destroyed on the class default",
         [](KZelCamera& c) { c.GetClassRootProperty().Find("FocusDistance").Destroy(); }},
        {"a property replaced on the class default",
         [](KZelCamera& c) {
             // The replacement has the same name and type but is a different property, so a check
             // on name or type alone would not notice that the earlier result is stale.
             c.GetClassRootProperty().Find("Color").Destroy();
             KZelProperty::Create(c.GetClassRootProperty(), DTColor3, "Color", "", false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // The first camera builds the class default; its construction, or the second's, is
        // the one a later construction may take its members from.
        KZelCamera* first = KZelCamera::Create(mManager, "first");
        ExpectMembersAsSearched(*first);
        KZelCamera* second = KZelCamera::Create(mManager, "second");
        ExpectMembersAsSearched(*second);
        // The reset before the change gives the camera a result it could keep, and the reset after
        // the change must notice that this result no longer holds. Dropping the first would leave
        // that path untested.
        second->Reset();
        c.mChange(*second);
        second->Reset();
        ExpectMembersAsSearched(*second);
        // The first camera was not changed directly, but some cases alter the class default that
        // the cameras share, so it has to be checked as well.
        first->Reset();
        ExpectMembersAsSearched(*first);
        KZelCamera* third = KZelCamera::Create(mManager, "third");
        ExpectMembersAsSearched(*third);
        // Holds in every case, including the one that destroyed FocusDistance on the class default
        // before this camera was created.
        EXPECT_EQ(third->FocusDistance.Get(), 200.0);
        for (KZelCamera* camera : {first, second, third})
            camera->Destroy();
    }
}

/// Counts the property changes an object reports.
class ChangeCounter : public kzelevents::KZelListener
{
public:
    // The event's content is ignored, since the test compares only how many reports arrive.
    void OnChange(const KZelObjectPropertyChanged*) { ++mCount; }
    int mCount = 0;
};

TEST_F(CameraTest, EveryResetReportsEveryPropertyItSets)
{
    // A value set to what it already is still counts as set: a listener and the update id
    // see as much of a reset whatever the camera held before it.
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    ChangeCounter listener;
    ASSERT_NE(listener.Bind(*camera, &ChangeCounter::OnChange), nullptr);
    // Measures one reset as a pair: the number of change reports and the growth of the update id.
    // The growth is taken as a difference because the id itself carries on from reset to reset.
    const auto reset = [&]() {
        listener.mCount = 0;
        const int updateId = camera->GetUpdateId();
        camera->Reset();
        return std::make_pair(listener.mCount, camera->GetUpdateId() - updateId);
    };
    // The first reset of an untouched camera is the yardstick for the later ones.
    const std::pair<int, int> fresh = reset();
    // Without this lower bound, resets that reported nothing at all would also be equal to each
    // other and the test would pass.
    EXPECT_GT(fresh.first, 100);
    EXPECT_EQ(reset(), fresh) << "nothing changed";
    // Three kinds of change are made before the last reset: a value, a flag and the inheritance of
    // a value. A reset that did more or less work for any of them would give a different pair.
    camera->FocusDistance.Set(3.0);
    camera->Roll.ModifyFlag(ZelPropertyFlags::eZelAnimatable, false);
    camera->FarPlane.SetValueInheritType(eZelInherited);
    EXPECT_EQ(reset(), fresh) << "a value, a flag and an inherited value changed";
    camera->Destroy();
}

TEST_F(CameraTest, LensFormulasInEveryApertureMode)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    EXPECT_EQ(camera->ComputeFocalLength(0.0), 0.0);
    // A focal length of 0 has its own answer of 0 degrees; the arctangent formula would tend
    // towards 180 as the focal length shrinks.
    EXPECT_EQ(camera->ComputeFieldOfView(0.0), 0.0);
    EXPECT_NEAR(camera->ComputeFocalLength(40.0), 21.354493, 1e-6);
    // The formula uses half the angle, since the focal length and half the aperture form a right
    // triangle.
    const double tangent = std::tan(40.0 * 0.017453292519943295 * 0.5);
    const struct
    {
        KZelCamera::ECameraApertureMode mMode;
        double mApertureAtSqueeze2; ///< millimetres
    } cases[] = {
        {KZelCamera::eHORIZONTAL_AND_VERTICAL, 0.816 * 25.4 * 2.0},
        {KZelCamera::eHORIZONTAL, 0.816 * 25.4 * 2.0},
        {KZelCamera::eVERTICAL, 0.612 * 25.4}, // the squeeze has no effect
        {KZelCamera::eFOCAL_LENGTH, 0.816 * 25.4 * 2.0},
    };
    for (const auto& c : cases) {
        camera->SetApertureMode(c.mMode);
        EXPECT_EQ(camera->GetApertureMode(), c.mMode);
        camera->FilmSqueezeRatio.Set(1.0);
        // Kept as the reference for the squeeze check below, where the result must double in the
        // modes that use the film width and stay the same in vertical mode.
        const double unsqueezed = camera->ComputeFocalLength(40.0);
        // Angle to focal length and back must return the same angle. Since both functions read the
        // aperture mode and film size, this also shows that they agree on which film dimension to
        // use. The tolerance is in degrees.
        for (double angle : {1.0, 25.115, 40.0, 90.0, 179.0})
            EXPECT_NEAR(camera->ComputeFieldOfView(camera->ComputeFocalLength(angle)), angle, 1e-9) << c.mMode;
        camera->FilmSqueezeRatio.Set(2.0);
        EXPECT_DOUBLE_EQ(camera->ComputeFocalLength(40.0), c.mApertureAtSqueeze2 / tangent * 0.5) << c.mMode;
        const double factor = c.mMode == KZelCamera::eVERTICAL ? 1.0 : 2.0;
        EXPECT_DOUBLE_EQ(camera->ComputeFocalLength(40.0), unsqueezed * factor) << c.mMode;
    }
    camera->Destroy();
}

TEST_F(CameraTest, MediaNamesPlatesAndCopy)
{
    KZelCamera* source = KZelCamera::Create(mManager, "source");
    KZelCamera* target = KZelCamera::Create(mManager, "target");
    // A name that was never set is answered as null and not as an empty string, so callers have to
    // check before using it.
    EXPECT_EQ(target->GetBackgroundFileName(), nullptr);
    EXPECT_EQ(target->GetForegroundTexture(), nullptr);
    source->SetBackgroundFileName("b.avi");
    source->SetBackgroundMediaName("Video::b");
    source->SetForegroundFileName("f.avi");
    source->SetForegroundMediaName("Video::f");
    source->SetNearPlane(2.0);
    // Gives the target a foreground name of its own, so that the copy can be seen to leave it in
    // place. The media name stays unset for the same purpose and must still be null afterwards,
    // although the source has one.
    target->SetForegroundFileName("mine.avi");

    target->Copy(*source);
    EXPECT_STREQ(target->GetName(), "source");
    EXPECT_EQ(target->GetNearPlane(), 2.0);
    EXPECT_STREQ(target->GetBackgroundFileName(), "b.avi");
    EXPECT_STREQ(target->GetBackgroundMediaName(), "Video::b");
    EXPECT_STREQ(target->GetForegroundFileName(), "mine.avi") << "the foreground names stay";
    EXPECT_EQ(target->GetForegroundMediaName(), nullptr);

    // Setting an empty string clears the name, and so does null below; both read back as null.
    target->SetBackgroundFileName("");
    EXPECT_EQ(target->GetBackgroundFileName(), nullptr);
    target->SetBackgroundMediaName(nullptr);
    EXPECT_EQ(target->GetBackgroundMediaName(), nullptr);

    // Only a texture counts as the plate; a connection of another kind is passed over.
    KZelNode* node = KZelNode::Create(mManager, "not a texture");
    KZelTexture* texture = KZelTexture::Create(mManager, "texture");
    // The connection itself is accepted, so the property can hold objects that the getter will not
    // return.
    EXPECT_TRUE(target->ForegroundTexture.ConnectSrcObject(node));
    EXPECT_EQ(target->GetForegroundTexture(), nullptr);
    target->SetForegroundTexture(texture);
    // Passing null does not disconnect anything: the texture set on the line before is still the
    // answer. The two connections counted below are the node and that texture.
    target->SetForegroundTexture(nullptr);
    EXPECT_EQ(target->GetForegroundTexture(), texture);
    EXPECT_EQ(target->ForegroundTexture.GetSrcObjectCount(), 2);

    // Plain accessors write their own property and nothing else.
    target->SetViewFrustumFrontPlaneMode(KZelCamera::eALWAYS);
    target->SetBackPlaneDistanceMode(KZelCamera::eRELATIVE_TO_INTEREST);
    target->SetFrontPlateKeepRatio(false);
    target->SetBackgroundAlphaTreshold(0.25);
    // Each changed property is read together with its similarly named partner, which must still
    // hold its default. A setter wired to the wrong plane or plate would fail one of the two.
    EXPECT_EQ(target->GetViewFrustumFrontPlaneMode(), KZelCamera::eALWAYS);
    EXPECT_EQ(target->GetViewFrustumBackPlaneMode(), KZelCamera::eWHEN_MEDIA);
    EXPECT_EQ(target->GetBackPlaneDistanceMode(), KZelCamera::eRELATIVE_TO_INTEREST);
    EXPECT_EQ(target->GetFrontPlaneDistanceMode(), KZelCamera::eABSOLUTE_FROM_CAMERA);
    EXPECT_FALSE(target->GetFrontPlateKeepRatio());
    EXPECT_TRUE(target->GetKeepRatio());
    EXPECT_EQ(target->GetBackgroundAlphaTreshold(), 0.25);

    // Another class is not copied from.
    target->Copy(*node);
    EXPECT_STREQ(target->GetName(), "source");
    for (KZelObject* object : std::vector<KZelObject*>{source, target, node, texture})
        object->Destroy();
}

// ---------------------------------------------------------------------------------------
// Formats, aspect and film back

TEST_F(CameraTest, CameraFormatsFollowTheAspectMode)
{
    // The preset's ratio is a little under 0.9, and the checks are exact, so a rounded 0.9 would
    // not match.
    const double ratio = 0.8999999999775;
    // The mode decides how 720 by 486 is stored. Fixed ratio keeps 720 / 486 times the pixel
    // ratio, about 1.3333, over a height of 1. Fixed width keeps 720 and the factor 486 / 720,
    // which is 0.675. Fixed height keeps 720 / 486, about 1.4815, and 486, without the pixel
    // ratio. Window size is the one mode that is itself changed, to fixed resolution.
    const struct
    {
        KZelCamera::ECameraAspectRatioMode mMode;
        double mWidth;
        double mHeight;
        KZelCamera::ECameraAspectRatioMode mModeAfter;
    } cases[] = {
        {KZelCamera::eWINDOW_SIZE, 720.0, 486.0, KZelCamera::eFIXED_RESOLUTION},
        {KZelCamera::eFIXED_RATIO, 720.0 / 486.0 * ratio, 1.0, KZelCamera::eFIXED_RATIO},
        {KZelCamera::eFIXED_RESOLUTION, 720.0, 486.0, KZelCamera::eFIXED_RESOLUTION},
        {KZelCamera::eFIXED_WIDTH, 720.0, 486.0 / 720.0, KZelCamera::eFIXED_WIDTH},
        {KZelCamera::eFIXED_HEIGHT, 720.0 / 486.0, 486.0, KZelCamera::eFIXED_HEIGHT},
    };
    for (const auto& c : cases) {
        // A new camera for each row, because setting a format can change the aspect mode and would
        // carry over into the next case.
        KZelCamera* camera = KZelCamera::Create(mManager, "camera");
        // Written through the property, since SetAspect would also change the width and height and
        // turn the format to custom.
        camera->AspectRatioMode.Set(c.mMode);
        camera->SetFormat(KZelCamera::eD1_NTSC);
        EXPECT_EQ(camera->GetFormat(), KZelCamera::eD1_NTSC) << c.mMode;
        EXPECT_EQ(camera->GetAspectRatioMode(), c.mModeAfter) << c.mMode;
        EXPECT_EQ(camera->AspectWidth.Get(), c.mWidth) << c.mMode;
        EXPECT_EQ(camera->AspectHeight.Get(), c.mHeight) << c.mMode;
        EXPECT_EQ(camera->GetPixelRatio(), ratio) << c.mMode;
        camera->Destroy();
    }
}

TEST_F(CameraTest, EveryPresetAndTheFormatsWithout)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    // Plain pixel sizes are expected because the first preset finds the default mode and, as the
    // test above shows, moves it to fixed resolution, where the later presets leave it.
    const struct
    {
        KZelCamera::ECameraFormat mFormat;
        double mWidth;
        double mHeight;
        double mPixelRatio;
    } presets[] = {
        {KZelCamera::eD1_NTSC, 720, 486, 0.8999999999775},
        {KZelCamera::eNTSC, 640, 480, 0.999999999975},
        {KZelCamera::ePAL, 570, 486, 1.1368421052347366},
        {KZelCamera::eD1_PAL, 720, 576, 1.06666666664},
        {KZelCamera::eHD, 1920, 1080, 0.99999999995625},
        {KZelCamera::e640x480, 640, 480, 0.999999999975},
        {KZelCamera::e320x200, 320, 200, 0.8333333333124999},
        {KZelCamera::e320x240, 320, 240, 0.999999999975},
        {KZelCamera::eFULL_SCREEN, 1280, 1024, 1.06666666664},
    };
    for (const auto& p : presets) {
        camera->SetFormat(p.mFormat);
        EXPECT_EQ(camera->GetFormat(), p.mFormat);
        EXPECT_EQ(camera->AspectWidth.Get(), p.mWidth) << p.mFormat;
        EXPECT_EQ(camera->AspectHeight.Get(), p.mHeight) << p.mFormat;
        EXPECT_EQ(camera->GetPixelRatio(), p.mPixelRatio) << p.mFormat;
    }
    // Without a preset only the format changes, to custom.
    for (int format : {9, 0, 11, -1, 1000}) {
        // Puts known values in place before each attempt, so the 1920 and the pixel ratio checked
        // below show that nothing but the format was rewritten. Format 9 has a label, "128 x 128",
        // but still counts as one without a preset.
        camera->SetFormat(KZelCamera::eHD);
        camera->SetFormat(static_cast<KZelCamera::ECameraFormat>(format));
        EXPECT_EQ(camera->GetFormat(), KZelCamera::eCUSTOM_FORMAT) << format;
        EXPECT_EQ(camera->AspectWidth.Get(), 1920.0) << format;
        EXPECT_EQ(camera->GetPixelRatio(), 0.99999999995625) << format;
    }
    camera->Destroy();
}

TEST_F(CameraTest, AspectFloorsAndPixelRatioLimits)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    // Mode 0 stores what it is given, even -3. Mode 1 raises the width to at least 0.001 and
    // forces the height to 1, so 7 is dropped. Mode 2 holds both to at least 1. Mode 3 uses floors
    // of 1 and 0.001, and mode 4 the reverse. Not-a-number ends up at the floor as well.
    const struct
    {
        int mMode;
        double mWidth;
        double mHeight;
        double mWidthAfter;
        double mHeightAfter;
    } aspects[] = {
        {0, 0.5, -3.0, 0.5, -3.0},   {1, 0.0, 7.0, 0.001, 1.0},   {2, 0.5, 0.5, 1.0, 1.0},
        {3, 0.0, 0.0, 1.0, 0.001},   {4, 0.001, 1.0, 0.001, 1.0}, {1, std::nan(""), 7.0, 0.001, 1.0},
    };
    for (const auto& a : aspects) {
        // Selecting a preset first makes the later change to custom visible; otherwise it would
        // already be custom from the row before.
        camera->SetFormat(KZelCamera::eNTSC);
        camera->SetAspect(static_cast<KZelCamera::ECameraAspectRatioMode>(a.mMode), a.mWidth, a.mHeight);
        EXPECT_EQ(camera->AspectWidth.Get(), a.mWidthAfter) << a.mMode;
        EXPECT_EQ(camera->AspectHeight.Get(), a.mHeightAfter) << a.mMode;
        EXPECT_EQ(camera->GetAspectRatioMode(), a.mMode);
        EXPECT_EQ(camera->GetFormat(), KZelCamera::eCUSTOM_FORMAT) << a.mMode;
    }
    // A mode outside the table is stored, the values untouched.
    camera->SetFormat(KZelCamera::eNTSC);
    // The camera is still in mode 1 from the last row, so the preset stores a ratio over a height
    // of 1, which is where the 1.0 checked below comes from. The width is read and not computed,
    // since the point is only that it stays.
    const double width = camera->AspectWidth.Get();
    camera->SetAspect(static_cast<KZelCamera::ECameraAspectRatioMode>(7), 99.0, 99.0);
    EXPECT_EQ(camera->AspectWidth.Get(), width);
    EXPECT_EQ(camera->AspectHeight.Get(), 1.0);
    EXPECT_EQ(camera->GetAspectRatioMode(), 7);
    EXPECT_EQ(camera->GetFormat(), KZelCamera::eCUSTOM_FORMAT);

    camera->SetFormat(KZelCamera::eD1_NTSC);
    // Only a real change of the ratio turns the format to custom. Writing back the preset's own
    // value has to be exact for this to hold.
    camera->SetPixelRatio(0.8999999999775);
    EXPECT_EQ(camera->GetFormat(), KZelCamera::eD1_NTSC) << "the same ratio changes nothing";
    const double inf = std::numeric_limits<double>::infinity();
    // Infinities are refused outright and not clamped to the nearest limit, so the old ratio and
    // the preset both survive.
    for (double refused : {std::nan(""), inf, -inf}) {
        camera->SetPixelRatio(refused);
        EXPECT_EQ(camera->GetPixelRatio(), 0.8999999999775);
        EXPECT_EQ(camera->GetFormat(), KZelCamera::eD1_NTSC);
    }
    // Finite values are clamped to the range 0.05 to 20: 100 becomes 20 and 0.01 becomes 0.05,
    // while 20 itself passes unchanged.
    const struct
    {
        double mRatio;
        double mStored;
    } ratios[] = {{100.0, 20.0}, {0.01, 0.05}, {1.5, 1.5}, {20.0, 20.0}};
    for (const auto& r : ratios) {
        camera->SetFormat(KZelCamera::eD1_NTSC);
        camera->SetPixelRatio(r.mRatio);
        EXPECT_EQ(camera->GetPixelRatio(), r.mStored) << r.mRatio;
        EXPECT_EQ(camera->GetFormat(), KZelCamera::eCUSTOM_FORMAT) << r.mRatio;
    }
    camera->Destroy();
}

TEST_F(CameraTest, FilmFormatsAndHandMadeFilmBacks)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    // Film width and height are in inches, the unit that the lens tests convert with 25.4.
    // Anamorphic is the only row here with a squeeze other than 1.
    const struct
    {
        KZelCamera::ECameraApertureFormat mFormat;
        double mWidth;
        double mHeight;
        double mSqueeze;
    } films[] = {
        {KZelCamera::e16MM_THEATRICAL, 0.404, 0.295, 1},  {KZelCamera::eSUPER_16MM, 0.493, 0.292, 1},
        {KZelCamera::e35MM_ACADEMY, 0.864, 0.630, 1},     {KZelCamera::e35MM_TV_PROJECTION, 0.816, 0.612, 1},
        {KZelCamera::e35MM_FULL_APERTURE, 0.980, 0.735, 1}, {KZelCamera::e35MM_185_PROJECTION, 0.825, 0.446, 1},
        {KZelCamera::e70MM_PROJECTION, 2.066, 0.906, 1},  {KZelCamera::eVISTAVISION, 1.485, 0.991, 1},
        {KZelCamera::eDYNAVISION, 2.080, 1.480, 1},       {KZelCamera::eIMAX, 2.772, 2.072, 1},
        {KZelCamera::e35MM_ANAMORPHIC, 0.864, 0.732, 2},
    };
    for (const auto& f : films) {
        camera->SetApertureFormat(f.mFormat);
        EXPECT_EQ(camera->GetApertureFormat(), f.mFormat);
        EXPECT_EQ(camera->GetApertureWidth(), f.mWidth) << f.mFormat;
        EXPECT_EQ(camera->GetApertureHeight(), f.mHeight) << f.mFormat;
        EXPECT_EQ(camera->GetSqueezeRatio(), f.mSqueeze) << f.mFormat;
        // The ratio is width over height with the squeeze left out: for 35mm anamorphic it is
        // 0.864 / 0.732, about 1.18, despite the squeeze of 2.
        EXPECT_EQ(camera->FilmAspectRatio.Get(), f.mWidth / f.mHeight) << f.mFormat;
    }

    // Last came "35mm Anamorphic": a width by hand keeps height and squeeze.
    camera->SetApertureWidth(0.864);
    EXPECT_EQ(camera->GetApertureFormat(), KZelCamera::e35MM_ANAMORPHIC) << "the same width changes nothing";
    // A width that differs from the preset turns the format to custom and updates the film ratio,
    // here to 0.9 / 0.732.
    camera->SetApertureWidth(0.9);
    EXPECT_EQ(camera->GetApertureFormat(), KZelCamera::eCUSTOM_APERTURE_FORMAT);
    EXPECT_EQ(camera->GetApertureHeight(), 0.732);
    EXPECT_EQ(camera->GetSqueezeRatio(), 2.0);
    EXPECT_EQ(camera->FilmAspectRatio.Get(), 0.9 / 0.732);

    // Film sizes have a floor of 0.0001, which keeps the division for the ratio away from zero;
    // with a width of 0.9 the ratio becomes about 9000.
    camera->SetApertureHeight(0.0);
    EXPECT_EQ(camera->GetApertureHeight(), 0.0001);
    EXPECT_EQ(camera->FilmAspectRatio.Get(), 0.9 / 0.0001);
    camera->SetApertureFormat(KZelCamera::eIMAX);
    // The squeeze ratio has the same floor of 0.0001, and a negative value ends up there too. The
    // preset set just before shows that the format turns to custom here.
    camera->SetSqueezeRatio(-1.0);
    EXPECT_EQ(camera->GetSqueezeRatio(), 0.0001);
    EXPECT_EQ(camera->GetApertureFormat(), KZelCamera::eCUSTOM_APERTURE_FORMAT);

    // Values that are not finite leave the film back as it is.
    camera->SetApertureFormat(KZelCamera::eIMAX);
    const double inf = std::numeric_limits<double>::infinity();
    // All three setters get each refused value while the preset is active. If any one of them had
    // stored or clamped it, the format would no longer be eIMAX.
    for (double refused : {std::nan(""), inf, -inf}) {
        camera->SetApertureWidth(refused);
        camera->SetApertureHeight(refused);
        camera->SetSqueezeRatio(refused);
    }
    EXPECT_EQ(camera->GetApertureFormat(), KZelCamera::eIMAX);
    EXPECT_EQ(camera->GetApertureWidth(), 2.772);
    EXPECT_EQ(camera->GetApertureHeight(), 2.072);
    EXPECT_EQ(camera->GetSqueezeRatio(), 1.0);

    // Without a preset the film back stays and only its ratio is computed again.
    camera->FilmWidth.Set(1.0);
    // The width was changed through the property, so the stored ratio does not come from it until
    // this call. Afterwards it is the new width over the kept height: 1.0 / 2.072, about 0.4826.
    camera->SetApertureFormat(static_cast<KZelCamera::ECameraApertureFormat>(12));
    EXPECT_EQ(camera->GetApertureFormat(), KZelCamera::eCUSTOM_APERTURE_FORMAT);
    EXPECT_EQ(camera->FilmAspectRatio.Get(), 1.0 / 2.072);
    camera->Destroy();
}

TEST_F(CameraTest, PlaneSettersKeepOrderAndRefuseValuesThatAreNotFinite)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    const double inf = std::numeric_limits<double>::infinity();
    // Each row continues from the state before it. Lowering near from 5000 to 10 leaves far at
    // 5000, since far moves only when near would pass it. The rows with values that are not finite
    // all repeat the state before them: a far plane of minus infinity is ignored and not raised to
    // the floor, and a near plane of infinity does not push far to its ceiling.
    const struct
    {
        bool mNear;
        double mValue;
        double mNearAfter;
        double mFarAfter;
    } steps[] = {
        {true, 0.0, 0.001, 4000.0},       {true, 10.0, 10.0, 4000.0},        {true, 5000.0, 5000.0, 5000.0},
        {true, 10.0, 10.0, 5000.0},       {false, 5.0, 5.0, 5.0},            {false, 1e6, 5.0, 600000.0},
        {true, -5.0, 0.001, 600000.0},    {true, std::nan(""), 0.001, 600000.0}, {false, -inf, 0.001, 600000.0},
        {true, inf, 0.001, 600000.0},     {false, std::nan(""), 0.001, 600000.0},
    };
    for (const auto& s : steps) {
        if (s.mNear)
            camera->SetNearPlane(s.mValue);
        else
            camera->SetFarPlane(s.mValue);
        EXPECT_EQ(camera->GetNearPlane(), s.mNearAfter) << s.mValue;
        EXPECT_EQ(camera->GetFarPlane(), s.mFarAfter) << s.mValue;
    }
    camera->Destroy();
}

// ---------------------------------------------------------------------------------------
// Projection and view tests

/// Screen x = y / 10 and screen y = z / 10 of camera-space points, whose x is the depth.
KZelMatrix SideView()
{
    // Starts as the identity, so the diagonal has to be cleared before the axes are rerouted. The
    // first index is the input component and the second the output: cell (1, 0) sends y times 0.1
    // to screen x. The last diagonal cell stays 1, so normalizing changes nothing.
    KZelMatrix m;
    m.Set(0, 0, 0.0);
    m.Set(1, 1, 0.0);
    m.Set(2, 2, 0.0);
    m.Set(1, 0, 0.1);
    m.Set(2, 1, 0.1);
    m.Set(0, 2, 1.0);
    return m;
}

TEST_F(CameraTest, PerspectiveAndOrthographicProjections)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    // These round numbers make the expected scale easy to work out: 35 mm is 3.5 cm, and a film
    // width of 1 inch is 2.54 cm.
    camera->FocalLength.Set(35.0);
    camera->FilmWidth.Set(1.0);
    // This is half the film width over the focal length, 2.54 / 7, worked out through a viewport
    // 100 pixels wide. Its inverse, about 2.756, is the horizontal scale in the matrix.
    const double x = 100.0 / ((100.0 / 2.54) * 3.5 * 2.0);
    EXPECT_NEAR(x, 0.362857, 1e-6);
    const KZelMatrix p = camera->ComputePerspective(100, 100, false);
    EXPECT_NEAR(p.Get(0, 0), 1.0 / x, 1e-12);
    EXPECT_EQ(p.Get(0, 0), p.Get(1, 1));
    // Depth uses the default planes 10 and 4000: this cell is 4010 / -3990, about -1.005, and cell
    // (3, 2) is 80000 / -3990, about -20.05.
    EXPECT_EQ(p.Get(2, 2), (4000.0 + 10.0) / (10.0 - 4000.0));
    EXPECT_EQ(p.Get(2, 3), -1.0);
    EXPECT_EQ(p.Get(3, 2), 4000.0 * 2.0 * 10.0 / (10.0 - 4000.0));
    EXPECT_EQ(p.Get(3, 3), 1.0);
    EXPECT_EQ(p.Get(3, 0), 0.0);
    // The film width spans the viewport's width: twice the pixels across, the same film,
    // doubles the vertical scale.
    const KZelMatrix wide = camera->ComputePerspective(200, 100, false);
    EXPECT_NEAR(wide.Get(0, 0), p.Get(0, 0), 1e-12);
    EXPECT_NEAR(wide.Get(1, 1), 2.0 * p.Get(1, 1), 1e-12);

    // Half the film width of offset moves the picture by half its width.
    camera->FilmOffsetX.Set(0.5);
    // The screen runs from -1 to 1, two units across, so half a film width is one unit. A positive
    // offset moves the picture the negative way.
    const KZelMatrix shifted = camera->ComputePerspective(100, 100, true);
    // Lies at negative z, in front of the camera in this projection, and is off centre so that x
    // and y can be told apart.
    const KZelVector4 point(0.3, -0.2, -50.0, 1.0);
    const KZelVector4 before = p.MultNormalize(point);
    const KZelVector4 after = shifted.MultNormalize(point);
    EXPECT_NEAR(after[0], before[0] - 1.0, 1e-12);
    EXPECT_NEAR(after[1], before[1], 1e-12);
    EXPECT_TRUE(camera->ComputePerspective(100, 100, false) == p) << "the offset only when asked";

    camera->ProjectionType.Set(KZelCamera::eORTHOGONAL);
    // The zoom multiplies the film size: 2 * 1.0 * 2.54 gives a view 5.08 wide. The vertical cell
    // takes the film height of 0.612 in the same way and not the shape of the viewport, unlike the
    // perspective case.
    camera->OrthoZoom.Set(2.0);
    // Cleared so that the plain orthographic matrix can serve as the reference for the shifted one
    // below.
    camera->FilmOffsetX.Set(0.0);
    const KZelMatrix o = camera->ComputePerspective(100, 100, false);
    EXPECT_EQ(o.Get(0, 0), 2.0 / 5.08);
    EXPECT_EQ(o.Get(1, 1), 2.0 / (2.0 * 0.612 * 2.54));
    EXPECT_EQ(o.Get(2, 2), -2.0 / 3990.0);
    EXPECT_EQ(o.Get(3, 2), -(4010.0 / 3990.0));
    // With this cell at 0 the divisor no longer depends on depth, so distant things keep their
    // size.
    EXPECT_EQ(o.Get(2, 3), 0.0);
    // The orthographic offset is in zoomed film units: half the film is still a unit.
    camera->FilmOffsetX.Set(0.5);
    EXPECT_NEAR(camera->ComputePerspective(100, 100, true).MultNormalize(point)[0],
                o.MultNormalize(point)[0] - 1.0, 1e-12);
    camera->Destroy();
}

TEST_F(CameraTest, ProjectionsThatCannotBeMadeAreTheIdentity)
{
    // The rows start from a 100 by 100 viewport, 35 mm focal length, 1 inch film and planes at 10
    // and 4000, and each spoils one condition. The rows with swapped planes and with a near plane
    // of 0 use projection 1, the orthogonal one, so these checks are not limited to perspective.
    const struct
    {
        const char* mWhat;
        int mWidth;
        int mHeight;
        double mFocalLength;
        double mFilmWidth;
        double mNear;
        double mFar;
        int mProjection;
    } cases[] = {
        {"no height", 100, 0, 35.0, 1.0, 10.0, 4000.0, 0},
        {"negative height", 100, -5, 35.0, 1.0, 10.0, 4000.0, 0},
        {"no width", 0, 100, 35.0, 1.0, 10.0, 4000.0, 0},
        {"no focal length", 100, 100, 0.0, 1.0, 10.0, 4000.0, 0},
        {"no film width", 100, 100, 35.0, 0.0, 10.0, 4000.0, 0},
        {"film width not a number", 100, 100, 35.0, std::nan(""), 10.0, 4000.0, 0},
        {"planes equal", 100, 100, 35.0, 1.0, 10.0, 10.0, 0},
        {"planes swapped", 100, 100, 35.0, 1.0, 10.0, 5.0, 1},
        {"no near plane", 100, 100, 35.0, 1.0, 0.0, 10.0, 1},
        {"unknown projection", 100, 100, 35.0, 1.0, 10.0, 4000.0, 2},
    };
    KZelXMatrix worldToCamera;
    // A real translation makes the second check meaningful: if a failed projection were still
    // combined with this matrix, the result would show the move and not equal the identity.
    worldToCamera.SetT(KZelVector4(5.0, 6.0, 7.0, 1.0));
    for (const auto& c : cases) {
        KZelCamera* camera = KZelCamera::Create(mManager, "camera");
        camera->FocalLength.Set(c.mFocalLength);
        camera->FilmWidth.Set(c.mFilmWidth);
        // Through the handles: the setters would keep the planes in order.
        camera->NearPlane.Set(c.mNear);
        camera->FarPlane.Set(c.mFar);
        camera->ProjectionType.Set(static_cast<KZelCamera::ECameraProjectionType>(c.mProjection));
        EXPECT_TRUE(camera->ComputePerspective(c.mWidth, c.mHeight, true) == KZelMatrix()) << c.mWhat;
        EXPECT_TRUE(camera->ComputeWorldToScreen(c.mWidth, c.mHeight, worldToCamera) == KZelMatrix()) << c.mWhat;
        camera->Destroy();
    }
}

TEST_F(CameraTest, WorldToScreenLooksDownTheCameraAxis)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    // The camera at x = -100 in the world, looking down +X.
    KZelXMatrix worldToCamera;
    // Adds 100 to x, so the world origin lies at depth 100 in camera space, well between the
    // default planes at 10 and 4000.
    worldToCamera.SetT(KZelVector4(100.0, 0.0, 0.0, 1.0));
    const KZelMatrix screen = camera->ComputeWorldToScreen(640, 480, worldToCamera);
    // The view tests take two matrices, one for the position on the screen and one for the depth,
    // and the second has to be a KZelMatrix.
    const KZelMatrix camera2 = KZelMatrix(worldToCamera);
    const KZelVector4 ahead(0.0, 0.0, 0.0, 1.0);
    const KZelVector4 centre = screen.MultNormalize(ahead);
    EXPECT_NEAR(centre[0], 0.0, 1e-12);
    EXPECT_NEAR(centre[1], 0.0, 1e-12);
    EXPECT_TRUE(camera->IsPointInView(screen, camera2, ahead));
    // At x = -200 the point comes to depth -100. The depth check has to reject it, since its place
    // on the screen alone could look central.
    EXPECT_FALSE(camera->IsPointInView(screen, camera2, KZelVector4(-200.0, 0.0, 0.0, 1.0))) << "behind";
    // Depth is still 100, which is within the planes, but the point is ten times as far to the
    // side, so here it is the screen check that rejects it.
    EXPECT_FALSE(camera->IsPointInView(screen, camera2, KZelVector4(0.0, 0.0, 1000.0, 1.0))) << "aside";
    EXPECT_FALSE(camera->IsPointInView(screen, camera2, KZelVector4(std::nan(""), 0.0, 0.0, 1.0)));
    // World up is screen up.
    EXPECT_GT(screen.MultNormalize(KZelVector4(0.0, 10.0, 0.0, 1.0))[1], 0.0);
    camera->Destroy();
}

TEST_F(CameraTest, PointAndBoxViewTests)
{
    KZelCamera* camera = KZelCamera::Create(mManager, "camera");
    // World and camera space alike; the near plane is at depth 10, the screen's edges at
    // y and z of +-10.
    const KZelMatrix toCamera;
    const KZelMatrix toScreen = SideView();
    // Sits on the near plane and on the screen edge at once: depth is 10, and y = 10 gives a
    // screen x of 1. Both limits count as inside for a point. The next line does the same for the
    // far plane and the opposite edge.
    EXPECT_TRUE(camera->IsPointInView(toScreen, toCamera, KZelVector4(10.0, 10.0, 0.0, 1.0))) << "both bounds";
    EXPECT_TRUE(camera->IsPointInView(toScreen, toCamera, KZelVector4(4000.0, -10.0, 10.0, 1.0)));
    EXPECT_TRUE(camera->IsPointInView(toScreen, toCamera, KZelVector4(10.0, 5.0, 0.0, 1.0)));
    // This and the three lines below step just past one limit each: near, far, screen x and screen
    // y.
    EXPECT_FALSE(camera->IsPointInView(toScreen, toCamera, KZelVector4(9.999, 0.0, 0.0, 1.0)));
    EXPECT_FALSE(camera->IsPointInView(toScreen, toCamera, KZelVector4(4000.001, 0.0, 0.0, 1.0)));
    EXPECT_FALSE(camera->IsPointInView(toScreen, toCamera, KZelVector4(10.0, 10.001, 0.0, 1.0)));
    EXPECT_FALSE(camera->IsPointInView(toScreen, toCamera, KZelVector4(10.0, 0.0, -10.001, 1.0)));

    // Builds the eight corners of a box. Depth and y are chosen by the caller, while z stays at -1
    // and 1, so screen y is within 0.1 of the centre and only depth and screen x decide the
    // outcome.
    const auto box = [](double x0, double x1, double y0, double y1) {
        std::vector<KZelVector4> corners;
        for (double x : {x0, x1})
            for (double y : {y0, y1})
                for (double z : {-1.0, 1.0})
                    corners.push_back(KZelVector4(x, y, z, 1.0));
        return corners;
    };
    // Boxes differ from points at the border: one lying wholly on the screen edge is out of view.
    // The box around the whole view has no corner inside it and must still be accepted, so asking
    // whether some corner is visible is not enough. The box from depth -50 to 11 shows that
    // corners on both sides of the screen count even when only some of them are within the planes.
    const struct
    {
        const char* mWhat;
        // The function receives a bare pointer with no length, so the vector has to hold all eight
        // corners.
        std::vector<KZelVector4> mCorners;
        bool mInView;
    } boxes[] = {
        {"inside", box(20.0, 30.0, -1.0, 1.0), true},
        {"on the edge s.x = 1", box(20.0, 30.0, 10.0, 10.0), false},
        {"on the edge s.x = -1", box(20.0, 30.0, -10.0, -10.0), false},
        {"nearer than near", box(1.0, 9.0, 0.0, 0.5), false},
        {"beyond far", box(4001.0, 5000.0, 0.0, 1.0), false},
        {"around the whole view", box(5.0, 5000.0, -1e5, 1e5), true},
        {"one corner in depth, both sides of the screen", box(-50.0, 11.0, -50.0, 50.0), true},
        {"all to the right", box(20.0, 30.0, 11.0, 40.0), false},
    };
    for (const auto& b : boxes)
        EXPECT_EQ(camera->IsBoundingBoxInView(toScreen, toCamera, b.mCorners.data()), b.mInView) << b.mWhat;
    // A null corner list is answered with false.
    EXPECT_FALSE(camera->IsBoundingBoxInView(toScreen, toCamera, nullptr));
    camera->Destroy();
}

} // namespace
