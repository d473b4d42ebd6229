/*
 * Checks how cameras and lights travel between Collada documents and the scene, in three groups:
 * reading, writing and a round trip. The reading tests assemble document text from small string
 * helpers, pass it to Read and inspect the nodes and attributes found in mScene. The writing tests
 * fill mScene through the API, call Write and compare the text from Written with exact fragments.
 * The round trip writes a scene, reads it into a second one with ReadBack and compares the two, so
 * the first scene has to stay alive until the comparison ends. Notices are checked through
 * HasDetail, and the BrokenOptics, BrokenNodeTree and ColladaSchemaProblems helpers return an
 * empty string when they have nothing to report.
 */
#include "colladatesting.h"

#include "io/kzelbuiltinformats.h"
#include "math/kzelcolor.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "support/colladaschema.h"

#include <functional>
#include <map>

using namespace zelsdk_2012_0;
using zeltest::ColladaScene;

namespace {

// Three-component double vector used for colours, positions and Euler angles alike, so that
// ExpectVector can compare any of them.
typedef zelVectorTemplate3<double> Double3;

using ColladaCameraTest = zeltest::ColladaWriterTest;

// A camera element of the projection body, with the techniques given after its common one.
std::string Camera(const std::string& id, const std::string& projection, const std::string& techniques = "")
{
    // The pieces are joined without XML escaping, so ids and bodies must already be valid markup.
    // Techniques land inside optics after the common one, which is where the profile-specific
    // apertures belong.
    return "<camera id=\"" + id + "\"><optics><technique_common>" + projection + "</technique_common>" + techniques +
           "</optics></camera>";
}

// The text in before goes ahead of the camera instance because Collada wants a node's transforms,
// such as a lookat, before its instances. The camera argument is a bare id; the leading # of the
// url is added here.
std::string CameraNode(const std::string& id, const std::string& camera, const std::string& before = "")
{
    return "<node id=\"" + id + "\">" + before + "<instance_camera url=\"#" + camera + "\"/></node>";
}

std::string LightNode(const std::string& id, const std::string& light)
{
    return "<node id=\"" + id + "\"><instance_light url=\"#" + light + "\"/></node>";
}

// Drops the fourth component, so rotations returned as four-vectors can be compared with
// ExpectVector.
Double3 Xyz(const KZelVector4& v) { return Double3(v[0], v[1], v[2]); }

// The false argument keeps the search to direct children of the root. A missing node gives null,
// which some tests expect and others have to guard against before using the result.
KZelNode* Child(KZelScene* scene, const char* name) { return scene->GetRootNode()->FindChild(name, false); }

// Uses EXPECT rather than ASSERT, so all three components are reported in one run. The default
// tolerance suits values that were computed but not rounded through text; callers comparing
// written values pass a wider one.
void ExpectVector(const Double3& actual, const Double3& expected, const std::string& what, double tolerance = 1e-9)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

// Compares element by element with an absolute tolerance, so the translation entries are held to
// the same bound as the rotation entries however large they are.
void ExpectNear(const KZelXMatrix& actual, const KZelXMatrix& expected, double tolerance, const std::string& what)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.Get(row, column), expected.Get(row, column), tolerance)
                << what << " at " << row << "," << column;
}

// The text of the first element of the tag and attributes (as written) in the document.
std::string ElementText(const std::string& document, const std::string& start, const std::string& tag)
{
    // Callers include the closing quote of the id in start, so that a search for "Cam" cannot stop
    // at "Cam_1".
    const size_t from = document.find(start);
    // When start was not found, from is npos and this search fails as well, so both failures reach
    // the same check. The first closing tag after start ends the element, which means an element
    // holding another of its own tag would be cut short.
    const size_t end = document.find("</" + tag + ">", from);
    if (from == std::string::npos || end == std::string::npos)
        return "";
    // The 3 covers the characters of the closing tag around its name: "</" and ">". For "camera"
    // the closing tag is 6 + 3 = 9 characters long, so the returned text ends just after it.
    return document.substr(from, end + tag.size() + 3 - from);
}

// Puts a new node directly under the root, where Child can find it, and hangs the attribute on it.
// Passing the same attribute twice makes two nodes share it, which the writing tests use to check
// for a single library element.
KZelNode* AddAttributeNode(KZelScene* scene, const char* name, KZelNodeAttribute* attribute)
{
    KZelNode* node = KZelNode::Create(scene, name);
    scene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(attribute);
    return node;
}

// ---- Reading -------------------------------------------------------------------------------------

TEST_F(ColladaCameraTest, CamerasTakeTheirOpticsFromTheirProjection)
{
    // One camera per optics variant. The aspect camera splits its data over two perspective
    // elements, so the reader has to gather values from both before it settles the window. The
    // window camera adds a zoom and a film element that are expected to end in warnings.
    const std::string cameras =
        "<library_cameras>" + Camera("cx", "<perspective><xfov sid=\"xfov\">45</xfov><znear>2</znear><zfar>900</zfar>"
                                           "</perspective>") +
        Camera("cy", "<perspective><yfov>30</yfov></perspective>") +
        Camera("cxy", "<perspective><xfov>40</xfov><yfov>30</yfov></perspective>") +
        Camera("ortho", "<orthographic><xmag>10</xmag><ymag>5</ymag></orthographic>") +
        Camera("aspect", "<perspective><LEFT>-320</LEFT><RIGHT>320</RIGHT><BOTTOM>-1</BOTTOM><TOP>1</TOP></perspective>"
                         "<perspective><aspect_ratio>1.5</aspect_ratio></perspective>") +
        Camera("window", "<perspective><LEFT>-1</LEFT><RIGHT>1</RIGHT><BOTTOM>-1</BOTTOM><TOP>1</TOP><zoom>2</zoom>"
                         "</perspective>",
               "<technique profile=\"ANY\"><vertical_aperture>0.945</vertical_aperture><lens_squeeze>2</lens_squeeze>"
               "<film>35</film></technique>") +
        Camera("other", "<stereo><xfov>20</xfov></stereo>") +
        // The writer's technique and Maya's hold centimetres.
        Camera("fcollada", "<perspective><xfov>20</xfov></perspective>",
               "<technique profile=\"FCOLLADA\"><vertical_aperture>2.54</vertical_aperture>"
               "<horizontal_aperture>5.08</horizontal_aperture></technique>") +
        Camera("maya", "<perspective><xfov>20</xfov></perspective>",
               "<technique profile=\"MAYA\"><vertical_aperture>1.27</vertical_aperture></technique>") +
        "</library_cameras>";
    // Nodes n1 to n9 instance the cameras in the order of the library, and the case table below
    // finds them again by these names.
    Read(ColladaScene(CameraNode("n1", "cx") + CameraNode("n2", "cy") + CameraNode("n3", "cxy") +
                          CameraNode("n4", "ortho") + CameraNode("n5", "aspect") + CameraNode("n6", "window") +
                          CameraNode("n7", "other") + CameraNode("n8", "fcollada") + CameraNode("n9", "maya"),
                      cameras));
    // A newly made camera supplies the default field of view, so the n3 case can show that the
    // value was left alone without writing the default here. Just the number is kept, so the
    // camera can go at once.
    KZelCamera* fresh = KZelCamera::Create(mManager, "");
    const double untouched = fresh->FieldOfView.Get();
    fresh->Destroy();
    struct Case
    {
        // Names the node to look up and also labels failures through SCOPED_TRACE.
        const char* mNode;
        // A std::function is needed because the n3 check captures a local variable, while the
        // others capture nothing.
        std::function<void(KZelCamera*)> mCheck;
    };
    const Case cases[] = {
        {"n1",
         [](KZelCamera* camera) {
             EXPECT_EQ(camera->ProjectionType.Get(), KZelCamera::ePERSPECTIVE);
             EXPECT_DOUBLE_EQ(camera->FieldOfView.Get(), 45.0);
             // A lone horizontal angle selects the horizontal aperture mode, and the angle goes to
             // the shared FieldOfView property. The n2 case is the vertical counterpart.
             EXPECT_EQ(camera->GetApertureMode(), KZelCamera::eHORIZONTAL);
             EXPECT_DOUBLE_EQ(camera->GetNearPlane(), 2.0);
             EXPECT_DOUBLE_EQ(camera->GetFarPlane(), 900.0);
         }},
        {"n2",
         [](KZelCamera* camera) {
             EXPECT_DOUBLE_EQ(camera->FieldOfView.Get(), 30.0);
             EXPECT_EQ(camera->GetApertureMode(), KZelCamera::eVERTICAL);
         }},
        {"n3",
         [&](KZelCamera* camera) {
             // With both angles given, they go to the separate X and Y properties and the shared
             // FieldOfView keeps its default.
             EXPECT_EQ(camera->GetApertureMode(), KZelCamera::eHORIZONTAL_AND_VERTICAL);
             EXPECT_DOUBLE_EQ(camera->FieldOfView.Get(), untouched);
             EXPECT_DOUBLE_EQ(camera->FieldOfViewX.Get(), 40.0);
             EXPECT_DOUBLE_EQ(camera->FieldOfViewY.Get(), 30.0);
         }},
        {"n4",
         [](KZelCamera* camera) {
             EXPECT_EQ(camera->ProjectionType.Get(), KZelCamera::eORTHOGONAL);
             // The zoom follows ymag, 5, and not xmag, 10; the two differ in the input so that a
             // mix-up would show.
             EXPECT_DOUBLE_EQ(camera->OrthoZoom.Get(), 5.0);
         }},
        {"n5",
         [](KZelCamera* camera) {
             EXPECT_EQ(camera->GetAspectRatioMode(), KZelCamera::eWINDOW_SIZE);
             // The width is RIGHT minus LEFT: 320 - (-320) = 640. The aspect ratio then decides
             // the height, 640 / 1.5 = 426.67, instead of the BOTTOM and TOP values. The tolerance
             // of 0.005 allows for the expected number being given to two decimals.
             EXPECT_DOUBLE_EQ(camera->AspectWidth.Get(), 640.0);
             EXPECT_NEAR(camera->AspectHeight.Get(), 426.67, 0.005);
             // The ratio reaches the film as well, so the aperture width is tied to the height by
             // the same 1.5.
             EXPECT_NEAR(camera->GetApertureWidth(), 1.5 * camera->GetApertureHeight(), 1e-12);
         }},
        {"n6",
         [](KZelCamera* camera) {
             // The height keeps its sign: BOTTOM adds, TOP takes away.
             EXPECT_DOUBLE_EQ(camera->AspectWidth.Get(), 2.0);
             // BOTTOM minus TOP is -1 - 1 = -2.
             EXPECT_DOUBLE_EQ(camera->AspectHeight.Get(), -2.0);
             // Under a profile other than FCOLLADA or MAYA the aperture is taken as it stands,
             // without conversion from centimetres.
             EXPECT_DOUBLE_EQ(camera->GetApertureHeight(), 0.945);
             EXPECT_DOUBLE_EQ(camera->GetSqueezeRatio(), 2.0);
         }},
        {"n7", [](KZelCamera* camera) { EXPECT_EQ(camera->ProjectionType.Get(), KZelCamera::ePERSPECTIVE); }},
        {"n8",
         [](KZelCamera* camera) {
             // 2.54 cm divided by 2.54 is 1 inch, and 5.08 cm gives 2 inches. The MAYA case below
             // turns 1.27 cm into 0.5 inch the same way.
             EXPECT_NEAR(camera->GetApertureHeight(), 1.0, 1e-12);
             EXPECT_NEAR(camera->GetApertureWidth(), 2.0, 1e-12);
         }},
        {"n9", [](KZelCamera* camera) { EXPECT_NEAR(camera->GetApertureHeight(), 0.5, 1e-12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mNode);
        KZelNode* node = Child(mScene, c.mNode);
        // The ASSERT stops the test here, since the following lines dereference the node and then
        // the camera.
        ASSERT_NE(node, nullptr);
        KZelCamera* camera = node->GetCamera();
        ASSERT_NE(camera, nullptr);
        c.mCheck(camera);
        // None of these nodes has a lookat, so the interest stays one unit down the camera's -Z
        // and the focus distance stays at 5, whatever the optics say.
        ExpectVector(camera->InterestPosition.Get(), Double3(0.0, 0.0, -1.0), "interest");
        EXPECT_DOUBLE_EQ(camera->FocusDistance.Get(), 5.0);
        // A Collada camera looks along -Z, the scene's along X.
        ExpectVector(Xyz(node->GetPostRotation(KZelNode::eSourcePivot)), Double3(0.0, -90.0, 0.0), "post-rotation");
    }
    // The notices are checked once after the loop because a single Read produced all of them.
    EXPECT_TRUE(HasDetail("Warning: Unrecognized camera parameter: zoom"));
    EXPECT_TRUE(HasDetail("Warning: Unrecognized camera technique parameter: film"));
    EXPECT_TRUE(HasDetail("Warning: Unknown camera type: stereo. Camera type will be set to Perspective."));
    EXPECT_EQ(zeltest::BrokenOptics(*mScene), "");
}

// A lookat lists eye, interest and up, in that order. The test covers how these split between the
// node's rotation and the camera's own properties.
TEST_F(ColladaCameraTest, ALookAtAimsTheCameraNode)
{
    const std::string cameras = "<library_cameras>" + Camera("a", "<perspective><xfov>45</xfov></perspective>") +
                                Camera("b", "<perspective><xfov>45</xfov></perspective>") + "</library_cameras>";
    // The first lookat has an up of length 2, to show that it is normalised. Nodes "front" and
    // "Front" share camera "a" and differ only in case, so the outcome depends on the node id and
    // not on the camera.
    Read(ColladaScene(CameraNode("ahead", "a", "<lookat>0 0 10  0 0 0  0 2 0</lookat>") +
                          CameraNode("aside", "b", "<lookat>10 0 0  0 0 0  0 1 0</lookat>") +
                          CameraNode("front", "a") + CameraNode("Front", "a"),
                      cameras));
    KZelNode* ahead = Child(mScene, "ahead");
    ASSERT_NE(ahead, nullptr);
    // Looking from (0, 0, 10) at the origin is already the -Z direction, so the node needs no
    // turn.
    ExpectVector(ahead->LclRotation.Get(), Double3(0.0, 0.0, 0.0), "no rotation");
    KZelCamera* camera = ahead->GetCamera();
    ExpectVector(camera->Position.Get(), Double3(0.0, 0.0, 10.0), "eye");
    ExpectVector(camera->InterestPosition.Get(), Double3(0.0, 0.0, 0.0), "interest");
    ExpectVector(camera->UpVector.Get(), Double3(0.0, 1.0, 0.0), "unit up");
    // The focus is tied to the interest, so the distance is that from eye to interest, here 10, in
    // place of the 5 a camera without a lookat has.
    EXPECT_EQ(camera->FocusSource.Get(), KZelCamera::eCAMERA_INTEREST);
    EXPECT_DOUBLE_EQ(camera->FocusDistance.Get(), 10.0);
    // Looking from +X at the origin turns the node's -Z towards -X.
    ExpectVector(Child(mScene, "aside")->LclRotation.Get(), Double3(0.0, 90.0, 0.0), "turned", 1e-9);
    // A default view's id skips its node; case counts.
    EXPECT_EQ(Child(mScene, "front"), nullptr);
    EXPECT_NE(Child(mScene, "Front"), nullptr);
    EXPECT_TRUE(HasDetail("Warning: Camera front will not be imported."));
}

TEST_F(ColladaCameraTest, LightsTakeTheirKindColourAndIntensity)
{
    // Each light covers a different path: a spot with unsupported extras, a directional, a point
    // with an attenuation, and two ambients, the second of which carries an intensity.
    const std::string lights =
        "<library_lights>"
        "<light id=\"spot\" name=\"Spot\"><technique_common><spot><color sid=\"color\">1 0.5 0.25</color>"
        "<falloff_angle sid=\"angle\">45</falloff_angle><falloff_exponent>2</falloff_exponent></spot>"
        "</technique_common><technique profile=\"TAMO\"><intensity sid=\"intensity\">1.5</intensity><glow>1</glow>"
        "</technique></light>"
        "<light id=\"sun\"><technique_common><directional><color>0.9 0.9 0.8</color></directional>"
        "</technique_common></light>"
        "<light id=\"bulb\"><technique_common><point><color>0.2 0.3 0.4</color><constant_attenuation>1"
        "</constant_attenuation></point></technique_common></light>"
        "<light id=\"amb1\"><technique_common><ambient><color>0.2 0.2 0.2</color></ambient></technique_common></light>"
        "<light id=\"amb2\"><technique_common><ambient><color>0.2 0.2 0.2</color></ambient></technique_common>"
        "<technique profile=\"TAMO\"><intensity>3</intensity></technique></light>"
        "</library_lights>";
    // Light amb1 is instanced twice, once by a node with an id and once by a node without, while
    // amb2 hangs on a node without an id. That separates counting lights from counting instances.
    Read(ColladaScene(LightNode("s", "spot") + LightNode("d", "sun") + LightNode("p", "bulb") +
                          LightNode("a1", "amb1") + "<node><instance_light url=\"#amb2\"/></node>" +
                          "<node><instance_light url=\"#amb1\"/></node>",
                      lights));
    KZelLight* spot = Child(mScene, "s")->GetLight();
    ASSERT_NE(spot, nullptr);
    EXPECT_STREQ(spot->GetName(), "Spot");
    EXPECT_EQ(spot->LightType.Get(), KZelLight::eSpotLight);
    ExpectVector(spot->Color.Get(), Double3(1.0, 0.5, 0.25), "spot colour");
    EXPECT_DOUBLE_EQ(spot->ConeAngle.Get(), 45.0);
    // The document's intensity is multiplied by 100 for the scene: 1.5 becomes 150. The writing
    // tests rely on the reverse division.
    EXPECT_DOUBLE_EQ(spot->Intensity.Get(), 150.0);
    // Spot and directional lights need a turn because they have a direction; the point light
    // further down gets none.
    ExpectVector(Xyz(Child(mScene, "s")->GetPostRotation(KZelNode::eSourcePivot)), Double3(-90.0, 0.0, 0.0), "spot turn");
    EXPECT_TRUE(HasDetail("Warning: Unsupported light attribute <falloff_exponent> on light \"spot\""));
    EXPECT_TRUE(HasDetail("Warning: Unsupported light parameter (TAMO technique): <glow> on light element \"spot\""));

    KZelLight* sun = Child(mScene, "d")->GetLight();
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->LightType.Get(), KZelLight::eInfiniteLight);
    ExpectVector(Xyz(Child(mScene, "d")->GetPostRotation(KZelNode::eSourcePivot)), Double3(-90.0, 0.0, 0.0), "sun turn");
    KZelLight* bulb = Child(mScene, "p")->GetLight();
    ASSERT_NE(bulb, nullptr);
    EXPECT_EQ(bulb->LightType.Get(), KZelLight::ePointLight);
    ExpectVector(Xyz(Child(mScene, "p")->GetPostRotation(KZelNode::eSourcePivot)), Double3(0.0, 0.0, 0.0), "no turn");
    EXPECT_TRUE(HasDetail("Warning: Unsupported light attribute <constant_attenuation> on light \"bulb\""));

    // Two ambient lights add up, each once however often it is instanced; the node with an id
    // stays, the unnamed ones that only held them do not.
    const KZelColor ambient = mScene->GetGlobalSettings().GetAmbientColor();
    // Each ambient gives 0.2, so the sum is 0.4. Counting the second instance of amb1 would give
    // 0.6, and applying the intensity of 3 to amb2 would give 0.8.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(ambient[i], 0.4, 1e-12);
    ASSERT_NE(Child(mScene, "a1"), nullptr);
    // The ambient light went into the global settings, so the node that stays has no light
    // attribute.
    EXPECT_EQ(Child(mScene, "a1")->GetLight(), nullptr);
    // The four are s, d, p and a1; the two unnamed nodes that held ambient lights are gone.
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 4);
    EXPECT_EQ(zeltest::BrokenOptics(*mScene), "");
    EXPECT_EQ(zeltest::BrokenNodeTree(*mScene), "");
}

// Feeds one faulty document at a time and checks both the notice and what the scene holds
// afterwards. After every case the scene must still pass the optics and node tree checks.
TEST_F(ColladaCameraTest, BadOpticsGiveNoticesAndDefaults)
{
    struct Case
    {
        const char* mName;
        std::string mDocument;
        // The complete notice expected, including the id of the element at fault.
        std::string mDetail;
        std::function<void(KZelScene*)> mCheck;
    };
    // Wraps a camera element in a document whose only node is "n", instancing camera "c", so each
    // case must use the id "c". The optional lookat goes on the node, since it is the node that
    // holds the transform.
    auto cameraScene = [](const std::string& camera, const std::string& lookat = "") {
        return ColladaScene(CameraNode("n", "c", lookat), "<library_cameras>" + camera + "</library_cameras>");
    };
    auto lightScene = [](const std::string& light) {
        return ColladaScene(LightNode("n", "l"), "<library_lights>" + light + "</library_lights>");
    };
    // Gives null for a node without a camera, which the case without optics relies on; the node
    // "n" itself must exist.
    auto camera = [](KZelScene* scene) { return Child(scene, "n")->GetCamera(); };
    // Belongs to the manager and not to mScene, so it survives the scene being destroyed between
    // cases. A check below reads it while the loop runs, hence it is destroyed after the loop.
    KZelCamera* fresh = KZelCamera::Create(mManager, "");
    const Case cases[] = {
        {"aspect_ratio 0", cameraScene(Camera("c", "<perspective><xfov>45</xfov><aspect_ratio>0</aspect_ratio>"
                                                   "</perspective>")),
         "Warning: The <aspect_ratio> element of the camera element with ID \"c\" holds no usable number: it is not "
         "read.",
         [&](KZelScene* scene) {
             // An aspect ratio of 0 would make the height a division by zero. The value is dropped
             // and the camera keeps its 320 by 200 window and 0.816 film width.
             EXPECT_DOUBLE_EQ(camera(scene)->AspectWidth.Get(), 320.0);
             EXPECT_DOUBLE_EQ(camera(scene)->AspectHeight.Get(), 200.0);
             EXPECT_DOUBLE_EQ(camera(scene)->GetApertureWidth(), 0.816);
         }},
        {"an angle that is no number", cameraScene(Camera("c", "<perspective><xfov>NaN</xfov></perspective>")),
         "Warning: The <xfov> element of the camera element with ID \"c\" holds no usable number: it is not read.",
         [&](KZelScene* scene) { EXPECT_EQ(camera(scene)->GetApertureMode(), fresh->GetApertureMode()); }},
        {"an aperture height of 0",
         cameraScene(Camera("c", "<perspective><xfov>45</xfov></perspective>",
                            "<technique profile=\"FCOLLADA\"><vertical_aperture>0</vertical_aperture></technique>")),
         "Warning: The <vertical_aperture> element of the camera element with ID \"c\" holds no usable number: it is "
         "not read.",
         [&](KZelScene* scene) { EXPECT_DOUBLE_EQ(camera(scene)->GetApertureHeight(), 0.612); }},
        {"a window beyond numbers",
         cameraScene(Camera("c", "<perspective><xfov>45</xfov><LEFT>-1e308</LEFT><RIGHT>1e308</RIGHT><TOP>1</TOP>"
                                 "</perspective>")),
         "Warning: The window of the camera element with ID \"c\" is too large: the camera keeps its aspect.",
         [&](KZelScene* scene) { EXPECT_DOUBLE_EQ(camera(scene)->AspectWidth.Get(), 320.0); }},
        {"a look-at without direction",
         cameraScene(Camera("c", "<perspective><xfov>45</xfov></perspective>"), "<lookat>1 2 3 1 2 3 0 1 0</lookat>"),
         "Warning: The <lookat> element of the node element with ID \"n\" names no view direction or an up along "
         "it: it is not read.",
         [&](KZelScene* scene) {
             // Eye and interest are the same point, so the view has length zero and no rotation
             // can be derived. The camera keeps the interest of a camera without a lookat. In the
             // next case the view (0, 0, -5) and the up (0, 0, -3) are parallel, which leaves the
             // roll undefined.
             ExpectVector(Child(scene, "n")->LclRotation.Get(), Double3(0, 0, 0), "no rotation");
             ExpectVector(camera(scene)->InterestPosition.Get(), Double3(0, 0, -1), "interest as read");
         }},
        {"a look-at whose up is the view",
         cameraScene(Camera("c", "<perspective><xfov>45</xfov></perspective>"), "<lookat>0 0 5 0 0 0 0 0 -3</lookat>"),
         "Warning: The <lookat> element of the node element with ID \"n\" names no view direction or an up along "
         "it: it is not read.",
         [&](KZelScene* scene) { ExpectVector(Child(scene, "n")->LclRotation.Get(), Double3(0, 0, 0), "none"); }},
        {"a camera without optics", cameraScene("<camera id=\"c\"/>"),
         "ERROR: No <optics> element found for camera element with ID \"c\".",
         [&](KZelScene* scene) { EXPECT_EQ(camera(scene), nullptr); }},
        {"an unknown light kind",
         lightScene("<light id=\"l\"><technique_common><point><color>1 1 1</color></point><area><color>1 1 1</color>"
                    "</area></technique_common></light>"),
         "Warning: Unknown light type: area",
         [](KZelScene* scene) {
             // The whole light is given up when a second, unknown kind follows a valid one, so the
             // node ends without a light instead of keeping the point light.
             EXPECT_EQ(Child(scene, "n")->GetLight(), nullptr);
             EXPECT_EQ(scene->GetSrcObjectCount(KZelLight::ClassId), 0); // the point light made first is gone
         }},
        {"a light without technique", lightScene("<light id=\"l\"/>"),
         "ERROR: No <technique_common> element found for light element \"l\".",
         [](KZelScene* scene) { EXPECT_EQ(Child(scene, "n")->GetLight(), nullptr); }},
        {"an intensity beyond numbers",
         lightScene("<light id=\"l\"><technique_common><point><color>INF 0 0</color></point></technique_common>"
                    "<technique profile=\"TAMO\"><intensity>1e307</intensity></technique></light>"),
         "Warning: The <intensity> element of the light element with ID \"l\" holds no usable number: it is not "
         "read.",
         [](KZelScene* scene) {
             // 1e307 is a valid double, but times 100 it is 1e309, beyond the largest double of
             // about 1.8e308. The range therefore has to be judged after scaling, and the light
             // keeps its intensity of 100. The window case above overflows similarly: 1e308 -
             // (-1e308) is 2e308.
             EXPECT_DOUBLE_EQ(Child(scene, "n")->GetLight()->Intensity.Get(), 100.0);
         }},
    };
    for (const Case& c : cases) {
        // The scene of the previous case has to go before the next Read, or its nodes would mix
        // with the new ones or leak.
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        // Empties the collected notices, so a message from an earlier case cannot satisfy this
        // one. Two lookat cases expect the very same text, which makes this matter.
        mManager->GetUserNotification()->ClearAccumulator();
        mManager->GetUserNotification()->InitAccumulator();
        Read(c.mDocument);
        SCOPED_TRACE(c.mName);
        // On failure the notices that did arrive are printed, which shows at once whether the
        // wording or the notice itself is off.
        EXPECT_TRUE(HasDetail(c.mDetail)) << ::testing::PrintToString(Details());
        c.mCheck(mScene);
        EXPECT_EQ(zeltest::BrokenOptics(*mScene), "");
        EXPECT_EQ(zeltest::BrokenNodeTree(*mScene), "");
    }
    fresh->Destroy();
}

// ---- Writing -------------------------------------------------------------------------------------

TEST_F(ColladaCameraTest, ACameraIsWrittenWithItsApertureInCentimetres)
{
    // The near and far planes are not set, so the 10 and 4000 in the expected text are the
    // camera's defaults.
    KZelCamera* camera = KZelCamera::Create(mScene, "Cam");
    camera->SetApertureMode(KZelCamera::eHORIZONTAL);
    camera->FieldOfView.Set(40.0);
    // The two apertures give the written aspect ratio: 0.816 / 0.612 = 1.333333.
    camera->SetApertureWidth(0.816);
    camera->SetApertureHeight(0.612);
    AddAttributeNode(mScene, "Rig", camera);
    AddAttributeNode(mScene, "Twin", camera); // one camera of two nodes is one element
    KZelCamera* wide = KZelCamera::Create(mScene, "Wide");
    wide->SetApertureWidth(1.0);
    AddAttributeNode(mScene, "Other", wide);
    ASSERT_TRUE(Write());
    const std::string text = Written();
    // The text is compared character by character, so element order, indentation and number format
    // are part of the check. For the height, 0.612 times the single-precision 2.54 is just under
    // 1.55448, and the cut to five decimals makes it 1.55447, printed as 1.554470.
    EXPECT_EQ(ElementText(text, "<camera id=\"Cam\"", "camera"), R"(<camera id="Cam" name="Cam">
      <optics>
        <technique_common>
          <perspective>
            <xfov sid="xfov">40.000000</xfov>
            <aspect_ratio>1.333333</aspect_ratio>
            <znear sid="znear">10.000000</znear>
            <zfar sid="zfar">4000.000000</zfar>
          </perspective>
        </technique_common>
        <technique profile="FCOLLADA">
          <vertical_aperture>1.554470</vertical_aperture>
          <horizontal_aperture>2.072630</horizontal_aperture>
          <lens_squeeze>1.000000</lens_squeeze>
        </technique>
      </optics>
    </camera>)");
    // A single-precision factor, then a cut to five decimals.
    EXPECT_NE(ElementText(text, "<camera id=\"Wide\"", "camera").find("<horizontal_aperture>2.539990<"),
              std::string::npos);
    // A second element for the shared camera would need a different id, so the suffixed one is
    // looked for. The two instances found next show that both nodes point at the single element.
    EXPECT_EQ(text.find("<camera id=\"Cam_1\""), std::string::npos);
    const size_t first = text.find("<instance_camera url=\"#Cam\"/>");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("<instance_camera url=\"#Cam\"/>", first + 1), std::string::npos);
    // A black ambient colour writes no light.
    EXPECT_EQ(text.find("SceneAmbient"), std::string::npos);
    EXPECT_EQ(text.find("library_lights"), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

// Covers a spot light, a point light shared by two nodes, and the scene's ambient colour, which
// has no node of its own and is written as a light named SceneAmbient.
TEST_F(ColladaCameraTest, LightsAndTheAmbientColourAreWritten)
{
    KZelLight* spot = KZelLight::Create(mScene, "Spot");
    spot->LightType.Set(KZelLight::eSpotLight);
    spot->Color.Set(Double3(1.0, 0.5, 0.25));
    spot->ConeAngle.Set(30.0);
    // Written divided by 100, so the expected text has 1.000000.
    spot->Intensity.Set(100.0);
    AddAttributeNode(mScene, "SpotNode", spot);
    KZelLight* bulb = KZelLight::Create(mScene, "Bulb");
    bulb->LightType.Set(KZelLight::ePointLight);
    AddAttributeNode(mScene, "BulbNode", bulb);
    // One light of two nodes is one element.
    AddAttributeNode(mScene, "BulbTwin", bulb);
    // A colour other than black is needed for the ambient light to be written at all.
    mScene->GetGlobalSettings().SetAmbientColor(KZelColor(0.25, 0.25, 0.25, 1.0));
    ASSERT_TRUE(Write());
    const std::string text = Written();
    EXPECT_EQ(ElementText(text, "<light id=\"Spot\"", "light"), R"(<light id="Spot" name="Spot">
      <technique_common>
        <spot>
          <color sid="color">1.000000 0.500000 0.250000</color>
          <falloff_angle sid="angle">30.000000</falloff_angle>
        </spot>
      </technique_common>
      <technique profile="TAMO">
        <intensity sid="intensity">1.000000</intensity>
      </technique>
    </light>)");
    const std::string point = ElementText(text, "<light id=\"Bulb\"", "light");
    // The line break and indentation in the pattern tie the colour to being the first child of the
    // point element. A cone angle has no meaning for a point light, so falloff_angle must be
    // absent.
    EXPECT_NE(point.find("<point>\n          <color sid=\"color\">"), std::string::npos) << point;
    EXPECT_EQ(point.find("falloff_angle"), std::string::npos);
    EXPECT_EQ(ElementText(text, "<light id=\"SceneAmbient\"", "light"), R"(<light id="SceneAmbient" name="SceneAmbient">
      <technique_common>
        <ambient>
          <color>0.250000 0.250000 0.250000</color>
        </ambient>
      </technique_common>
    </light>)");
    EXPECT_EQ(text.find("<light id=\"Bulb_1\""), std::string::npos);
    size_t instances = 0;
    // Counts the instances by resuming one character past each hit; two are expected, one for each
    // node holding the light.
    for (size_t at = text.find("<instance_light url=\"#Bulb\"/>"); at != std::string::npos;
         at = text.find("<instance_light url=\"#Bulb\"/>", at + 1))
        ++instances;
    EXPECT_EQ(instances, 2u);
    // The ambient light's node comes after the scene's nodes, before the visual scene's extra.
    const size_t ambientNode = text.find("<node>\n        <instance_light url=\"#SceneAmbient\"/>\n      </node>");
    ASSERT_NE(ambientNode, std::string::npos) << text;
    // If the BulbTwin node were missing, find would return npos, the largest size_t, and this
    // comparison would fail too.
    EXPECT_LT(text.find("<node name=\"BulbTwin\""), ambientNode);
    EXPECT_LT(ambientNode, text.find("<technique profile=\"DREMOR\">"));
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

// Sets values outside the enumerations and a film without height, then expects the write to
// succeed, with notices and a document that still fits the schema.
TEST_F(ColladaCameraTest, BadCamerasAndLightsStillWriteValidDocuments)
{
    KZelCamera* flat = KZelCamera::Create(mScene, "Flat");
    flat->FilmHeight.Set(0.0); // past the setter, which keeps a film above 0
    AddAttributeNode(mScene, "FlatNode", flat);
    KZelCamera* odd = KZelCamera::Create(mScene, "Odd");
    // Both casts produce values that name no enumerator. The writer is expected to fall back to a
    // perspective camera with a horizontal angle and to give a notice for the aperture mode.
    odd->ApertureMode.Set(static_cast<KZelCamera::ECameraApertureMode>(9));
    odd->ProjectionType.Set(static_cast<KZelCamera::ECameraProjectionType>(4));
    AddAttributeNode(mScene, "OddNode", odd);
    KZelLight* strange = KZelLight::Create(mScene, "Strange");
    strange->LightType.Set(static_cast<KZelLight::ELightType>(7));
    AddAttributeNode(mScene, "StrangeNode", strange);
    ASSERT_TRUE(Write());
    const std::string text = Written();
    // A height of 0 would make width over height infinite, which is no usable number in the
    // document, so 1 is written in its place.
    EXPECT_NE(ElementText(text, "<camera id=\"Flat\"", "camera").find("<aspect_ratio>1.000000</aspect_ratio>"),
              std::string::npos);
    EXPECT_TRUE(HasDetail("Warning: The aperture of camera Flat has no height: its aspect ratio is written as 1."));
    EXPECT_NE(ElementText(text, "<camera id=\"Odd\"", "camera").find("<perspective>\n            <xfov sid=\"xfov\">"),
              std::string::npos);
    EXPECT_TRUE(HasDetail("Warning: unknown camera aperture mode for camera: Odd"));
    EXPECT_TRUE(HasDetail("ERROR: Unknown light type: 7"));
    // The closing quote in the pattern matches the light's id, name or url but not the node, whose
    // name goes on as "StrangeNode". With its one light refused, the document has no light library
    // either.
    EXPECT_EQ(text.find("Strange\""), std::string::npos);
    EXPECT_EQ(text.find("<library_lights"), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

// ---- Round trip ---------------------------------------------------------------------------------

TEST_F(ColladaCameraTest, CamerasAndLightsComeBackInBothTransformForms)
{
    // Made on the manager and used by both passes, so it outlives the scenes that are destroyed
    // and created again in the loop.
    KZelIOSettings* settings = KZelIOSettings::Create(mManager, "IOSRoot");
    FillColladaExportOptions(*settings);
    // Runs the same scene through both ways of writing a node's transform; the global transforms
    // read back must agree with the original in either form.
    for (bool singleMatrix : {false, true}) {
        SCOPED_TRACE(singleMatrix ? "one matrix" : "stack");
        if (mScene)
            mScene->Destroy();
        mScene = KZelScene::Create(mManager, "");
        // What is needed to compare a node after reading: its attribute and the global transform
        // it had when it was placed.
        struct Made
        {
            // Points into mScene without owning the attribute, so it is valid only until that
            // scene is destroyed at the start of the next pass.
            KZelNodeAttribute* mAttribute;
            KZelXMatrix mGlobal;
        };
        std::map<std::string, Made> made;
        // The seed gives each node a transform of its own, so swapped nodes would be noticed. Seed
        // 1 gives translation (1, 2, -1) and rotation (11, 19, 5). The global transform is taken
        // after both are set, as it would otherwise miss them.
        auto place = [&](const char* name, KZelNodeAttribute* attribute, double seed) {
            KZelNode* node = AddAttributeNode(mScene, name, attribute);
            node->LclTranslation.Set(Double3(seed, 2.0 * seed, -seed));
            node->LclRotation.Set(Double3(10.0 + seed, 20.0 - seed, 5.0 * seed));
            made[name] = Made{attribute, node->EvaluateGlobalTransform()};
        };
        // Sets all angles and the focal length whatever the mode, with different numbers: 33, 50
        // and 35. If the writer took the wrong property for a mode, the value read back would give
        // it away. The local variable made hides the map of that name inside this lambda.
        auto camera = [&](const char* name, KZelCamera::ECameraApertureMode mode) {
            KZelCamera* made = KZelCamera::Create(mScene, name);
            made->SetApertureMode(mode);
            made->FieldOfView.Set(33.0);
            made->FieldOfViewX.Set(50.0);
            made->FieldOfViewY.Set(35.0);
            made->FocalLength.Set(28.0);
            made->SetNearPlane(0.5);
            made->SetFarPlane(2500.0);
            made->SetSqueezeRatio(1.25);
            return made;
        };
        place("Both", camera("BothCam", KZelCamera::eHORIZONTAL_AND_VERTICAL), 1.0);
        place("Wide", camera("WideCam", KZelCamera::eHORIZONTAL), 2.0);
        place("Tall", camera("TallCam", KZelCamera::eVERTICAL), 3.0);
        KZelCamera* lens = camera("LensCam", KZelCamera::eFOCAL_LENGTH);
        // The angle is worked out from the lens before writing, because the document carries an
        // angle and not the 28 mm focal length.
        const double lensAngle = lens->ComputeFieldOfView(28.0);
        place("Lens", lens, 4.0);
        KZelCamera* ortho = camera("OrthoCam", KZelCamera::eHORIZONTAL);
        ortho->ProjectionType.Set(KZelCamera::eORTHOGONAL);
        ortho->OrthoZoom.Set(7.5);
        place("Ortho", ortho, 5.0);
        const KZelLight::ELightType types[] = {KZelLight::ePointLight, KZelLight::eInfiniteLight, KZelLight::eSpotLight};
        const char* const lights[] = {"Bulb", "Sun", "Spot"};
        // Each light differs in colour and intensity: the first is (0, 0.5, 1) at 75.5, the last
        // (0.5, 0.5, 0.5) at 77.5. The seeds go on from 6, after the 1 to 5 of the cameras.
        for (int i = 0; i < 3; ++i) {
            KZelLight* light = KZelLight::Create(mScene, (std::string(lights[i]) + "Light").c_str());
            light->LightType.Set(types[i]);
            light->Color.Set(Double3(0.25 * i, 0.5, 1.0 - 0.25 * i));
            light->Intensity.Set(75.5 + i);
            light->ConeAngle.Set(22.5);
            place(lights[i], light, 6.0 + i);
        }
        mScene->GetGlobalSettings().SetAmbientColor(KZelColor(0.125, 0.25, 0.5, 1.0));

        // Set on each pass, since the settings object is shared and would otherwise keep the value
        // of the pass before.
        settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", singleMatrix);
        ASSERT_TRUE(Write("out.dae", settings));
        EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
        // A separate scene from mScene, whose attributes are still read below as the originals.
        KZelScene* back = ReadBack();
        EXPECT_EQ(zeltest::BrokenOptics(*back), "");
        const KZelColor ambient = back->GetGlobalSettings().GetAmbientColor();
        EXPECT_NEAR(ambient[0], 0.125, 1e-6);
        EXPECT_NEAR(ambient[1], 0.25, 1e-6);
        EXPECT_NEAR(ambient[2], 0.5, 1e-6);
        // Five cameras and three lights.
        EXPECT_EQ(back->GetRootNode()->GetChildCount(), 8); // the ambient light's node is not one

        for (const auto& entry : made) {
            SCOPED_TRACE(entry.first);
            KZelNode* node = Child(back, entry.first.c_str());
            ASSERT_NE(node, nullptr);
            // Compares global transforms and not the local properties, because a single matrix
            // need not come back as the same split into translation and rotation.
            ExpectNear(node->EvaluateGlobalTransform(), entry.second.mGlobal, 1e-5, "global");
            // The attribute type decides which static_cast is valid. The map holds lights and
            // cameras alone, so whatever is not a light is cast to a camera.
            if (entry.second.mAttribute->GetAttributeType() == KZelNodeAttribute::eAttributeLight) {
                const KZelLight* original = static_cast<KZelLight*>(entry.second.mAttribute);
                const KZelLight* light = node->GetLight();
                ASSERT_NE(light, nullptr);
                EXPECT_STREQ(light->GetName(), original->GetName());
                EXPECT_EQ(light->LightType.Get(), original->LightType.Get());
                ExpectVector(light->Color.Get(), original->Color.Get(), "colour", 1e-6);
                // The tolerance is wider because the value is written divided by 100 with six
                // decimals. Rounding by up to 0.0000005 grows to 0.00005 when multiplied back.
                EXPECT_NEAR(light->Intensity.Get(), original->Intensity.Get(), 1e-4);
                // The cone angle is written for spot lights but not for point lights, so the 22.5
                // set on every light is expected back from the spot alone.
                if (light->LightType.Get() == KZelLight::eSpotLight) {
                    EXPECT_NEAR(light->ConeAngle.Get(), 22.5, 1e-6);
                }
                continue;
            }
            const KZelCamera* original = static_cast<KZelCamera*>(entry.second.mAttribute);
            const KZelCamera* read = node->GetCamera();
            ASSERT_NE(read, nullptr);
            EXPECT_STREQ(read->GetName(), original->GetName());
            EXPECT_EQ(read->ProjectionType.Get(), original->ProjectionType.Get());
            EXPECT_NEAR(read->GetNearPlane(), 0.5, 1e-6);
            EXPECT_NEAR(read->GetFarPlane(), 2500.0, 1e-6);
            EXPECT_NEAR(read->GetSqueezeRatio(), 1.25, 1e-6);
            // Written in centimetres cut to five decimals, read back in inches.
            EXPECT_NEAR(read->GetApertureWidth(), original->GetApertureWidth(), 1e-5);
            EXPECT_NEAR(read->GetApertureHeight(), original->GetApertureHeight(), 1e-5);
            // An orthographic camera has a zoom in place of an angle, so the comparison of
            // aperture modes and angles is skipped for it.
            if (original->ProjectionType.Get() == KZelCamera::eORTHOGONAL) {
                EXPECT_NEAR(read->OrthoZoom.Get(), 7.5, 1e-6);
                continue;
            }
            switch (original->GetApertureMode()) {
            case KZelCamera::eHORIZONTAL_AND_VERTICAL:
                EXPECT_EQ(read->GetApertureMode(), KZelCamera::eHORIZONTAL_AND_VERTICAL);
                EXPECT_NEAR(read->FieldOfViewX.Get(), 50.0, 1e-6);
                EXPECT_NEAR(read->FieldOfViewY.Get(), 35.0, 1e-6);
                break;
            case KZelCamera::eFOCAL_LENGTH:
                // The lens's angle comes back as the horizontal one.
                EXPECT_EQ(read->GetApertureMode(), KZelCamera::eHORIZONTAL);
                EXPECT_NEAR(read->FieldOfView.Get(), lensAngle, 1e-6);
                break;
            // The purely horizontal and purely vertical modes both keep their angle in
            // FieldOfView, so one check serves the two and the mode must return unchanged.
            default:
                EXPECT_EQ(read->GetApertureMode(), original->GetApertureMode());
                EXPECT_NEAR(read->FieldOfView.Get(), 33.0, 1e-6);
            }
        }
    }
    settings->Destroy();
}

} // namespace
