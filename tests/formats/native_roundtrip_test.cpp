// Every native writer the registry offers, read back by the registry's reader: small scenes of
// each object kind the native formats carry are written and read, and what comes back must
// be what was written, object for object, property for property, key for key, point for
// point, but for the losses each version has by its format (the table below). A new
// difference is a failing test, not a new row. The registry writes no version-5 file: that
// layout is only written inside other files, for character poses.

#include "zel7_reader_fixture.h"

#include "../support/richscene.h"
#include "../support/scenedigest.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kset.h"
#include "formats/native/kzelreaderzel.h"
#include "formats/native/kzelwriterzel.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvideo.h"
#include "io/kzelexporter.h"
#include "io/kzeliopluginregistry.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelconstraintaim.h"
#include "scene/kzelconstraintparent.h"
#include "scene/kzelconstraintposition.h"
#include "scene/kzelconstraintrotation.h"
#include "scene/kzelconstraintscale.h"
#include "scene/kzelconstraintsinglechainik.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelnull.h"
#include "scene/kzelpose.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace zel7readertest;
typedef KZelLayerElement E;
typedef ZelPropertyFlags F;

/// The native writers, by the registry's descriptions.
enum EWriter : unsigned { e7Binary = 1, e7Ascii = 2, e7Encrypted = 4, e6Binary = 8, e6Ascii = 16 };
// Each writer is one bit, so a row of the loss table can name a group of them in a single mask:
// version 6 is 8 | 16 = 24, version 7 is 1 | 2 | 4 = 7, and all five together are 31. A new writer
// needs a free bit here and a place in one of these masks, or the rows of its version pass it by.
constexpr unsigned kVersion6 = e6Binary | e6Ascii;
constexpr unsigned kVersion7 = e7Binary | e7Ascii | e7Encrypted;
constexpr unsigned kEvery = kVersion7 | kVersion6;

// The descriptions are lookup keys: FindWriterIDByDescription is given them to get a writer's id,
// so they must be spelled as the registry spells them. A text that the registry does not know ends
// the round-trip test at its check that the id is not negative. They also label the failures of
// each writer through SCOPED_TRACE.
const struct
{
    EWriter mWriter;
    const char* mDescription;
} kWriters[] = {{e7Binary, "ZEL binary (*.zel)"},
                {e7Ascii, "ZEL ascii (*.zel)"},
                {e7Encrypted, "ZEL encrypted (*.zel)"},
                {e6Binary, "ZEL 6.0 binary (*.zel)"},
                {e6Ascii, "ZEL 6.0 ascii (*.zel)"}};

/// The curve node with the curves on its channels.
void DestroyCurveNode(KZelObject& node)
{
    // The curves are reached through the node's own properties, one property per channel. The
    // inner loop asks for index 0 each time, because a destroyed curve leaves the sources of the
    // property and the next one moves to the front; counting upwards would skip every second
    // curve.
    for (KZelProperty p = node.GetFirstProperty(); p.IsValid(); p = node.GetNextProperty(p)) {
        while (KZelObject* curve = p.GetSrcObject(KZelAnimCurve::ClassId, 0))
            curve->Destroy();
    }
    // The node goes last: once it is gone its properties are gone too, and curves still in the
    // scene could not be found from here and would be compared as objects of their own.
    node.Destroy();
}

/// Every layer of a stack after its first, with its animation, out of the scene.
void KeepFirstLayers(KZelScene& expected, KZelScene&)
{
    // Only the scene expected is cut down, since the scene read has just the layers that the file
    // kept. Stacks are counted by index because none of them is destroyed here.
    for (int s = 0; s < expected.GetSrcObjectCount(KZelAnimStack::ClassId); ++s) {
        KZelObject* stack = expected.GetSrcObject(KZelAnimStack::ClassId, s);
        // Index 1 is asked for again after each removal, so layer 0 stays and those behind it move
        // up one by one. With layers Base and Over, the first pass removes Over and the second
        // finds nothing.
        while (KZelObject* layer = stack->GetSrcObject(KZelAnimLayer::ClassId, 1)) {
            // Curve nodes are emptied out before their layer is destroyed, as the layer is the way
            // to find them. Left behind, they and their curves would count as objects that the
            // scene read lacks.
            while (KZelObject* node = layer->GetSrcObject(KZelAnimCurveNode::ClassId, 0))
                DestroyCurveNode(*node);
            layer->Destroy();
        }
    }
}

/// The geometries' properties named like their blend-shape targets, with their animation, out
/// of the scene read.
void DropShapeChannelProperties(KZelScene&, KZelScene& read)
{
    // Here it is the scene read that changes, the other way round from KeepFirstLayers: the file
    // brings something extra and the scene expected lacks nothing.
    for (int g = 0; g < read.GetSrcObjectCount(KZelGeometry::ClassId); ++g) {
        KZelGeometry* geometry = static_cast<KZelGeometry*>(read.GetSrcObject(KZelGeometry::ClassId, g));
        for (int k = 0; k < geometry->GetShapeCount(); ++k) {
            // The property is known only by carrying the name of the shape. A geometry without
            // such a property is normal, for instance when its channels did not come back as
            // properties, so an invalid result is just passed over.
            KZelProperty property = geometry->FindProperty(geometry->GetShapeName(k));
            if (!property.IsValid())
                continue;
            // The animation hangs on the property, so its curve nodes have to go while the
            // property still leads to them. Destroying the property first would leave the nodes
            // and curves in the scene as new objects.
            while (KZelObject* node = property.GetSrcObject(KZelAnimCurveNode::ClassId, 0))
                DestroyCurveNode(*node);
            property.Destroy();
        }
    }
}

/// The quoted texts of a change, "'before' became 'after'", when the difference ends with one.
bool QuotedChange(const std::string& difference, std::string& before, std::string& after)
{
    // The pattern is tied to the end of the difference and neither text may hold a quote, so it
    // takes the last quoted change of the line. Both outputs are left untouched when nothing
    // matches, which is why callers test the result before they use them.
    static const std::regex change(R"('([^']*)' became '([^']*)'$)");
    std::smatch match;
    if (!std::regex_search(difference, match, change))
        return false;
    before = match[1];
    after = match[2];
    return true;
}

/// A change in which the numbers differ only beyond their fifteenth significant digit and the
/// rest of the text is the same (as far as both texts go before a shortening).
bool PrintedShorter(const std::string& difference)
{
    // Both texts are cut into a shape and a list of numbers. "T 0.5 2" has the shape "T # #" and
    // the values 0.5 and 2. The shapes tell whether anything but numbers changed, and the values
    // are then compared pair by pair with a tolerance.
    std::string before, after;
    if (!QuotedChange(difference, before, after))
        return false;
    // The sign belongs to the number, so "-1" and "1" have the same shape and it is the comparison
    // of values that tells them apart. Digits inside a name count as numbers as well, and a
    // changed one fails by its value.
    static const std::regex number(R"([-+]?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?)");
    // The text with each number as "#"; a shortened text ("...") is compared as far as it goes.
    const auto split = [](const std::string& text, std::vector<double>& values, bool& shortened) {
        std::string shape;
        std::sregex_iterator it(text.begin(), text.end(), number), end;
        size_t at = 0;
        for (; it != end; ++it) {
            // Text between the end of the last number and the start of this one is kept as it is,
            // and the number itself becomes "#". The positions are counted from the start of the
            // whole text, so the offset of the last end must be taken off to get a length.
            shape += text.substr(at, static_cast<size_t>(it->position()) - at) + "#";
            values.push_back(std::stod(it->str()));
            at = static_cast<size_t>(it->position() + it->length());
        }
        // Only what follows the last number is searched for the dots, since a shortened text ends
        // with them. When there are none, find gives npos and substr then takes the whole rest, so
        // a full text keeps its full shape.
        const std::string rest = text.substr(at);
        shortened = rest.find("...") != std::string::npos;
        return shape + rest.substr(0, rest.find("..."));
    };
    std::vector<double> left, right;
    bool leftShort = false, rightShort = false;
    const std::string leftShape = split(before, left, leftShort);
    const std::string rightShape = split(after, right, rightShort);
    // A shortened text can hold fewer numbers and less text than the other, so both comparisons
    // run only over the part that the two have in common.
    const size_t common = std::min(leftShape.size(), rightShape.size());
    // Two full texts must have equal shapes. When either one is shortened, agreement over the
    // common length is enough: "# # #" against a shortened "# #" goes on to the values, while the
    // same pair in full is refused here.
    if (leftShape.compare(0, common, rightShape, 0, common) != 0 ||
        (!leftShort && !rightShort && leftShape != rightShape))
        return false;
    // The tolerance is relative to the larger value. Rounding to fifteen significant digits moves
    // a value by at most 5e-15 of itself, which 1e-14 covers. For 1/3 printed as 0.333333333333333
    // the gap is about 3e-16 and the bound about 3e-15, so it passes; 1 against 1.00000000000002
    // does not. Two zeros pass, as 0 is not greater than 0.
    for (size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        if (std::fabs(left[i] - right[i]) > 1e-14 * std::max(std::fabs(left[i]), std::fabs(right[i])))
            return false;
    }
    // A pair of equal texts is no change of printing, so it is not excused here even though its
    // shape and values agree.
    return before != after;
}

/// A node's sources that keep all they held and gain more after them.
bool NodeGainsSources(const std::string& difference)
{
    // Both ends of the pattern are anchored, so the line may say nothing beyond the two counts. A
    // difference that goes on to name a changed item, as the version 6 row about node sources
    // expects, does not match, and a node that lost or swapped a source is not excused by this
    // check.
    static const std::regex grown(R"(^KZelNode::\S+ sources: ([0-9]+) items became ([0-9]+) items$)");
    std::smatch match;
    // The counts are compared as numbers, since as texts "10" would sort before "9". The match is
    // read only after the search has succeeded, because the && stops at a failed one.
    return std::regex_search(difference, match, grown) && std::stoi(match[2]) > std::stoi(match[1]);
}

/// The scene's lines out of it.
void DropLines(KZelScene& expected, KZelScene&)
{
    // Index 0 is asked for until no line is left, as each destroyed line makes way for the next.
    // The node that carried the line stays in the scene expected and is compared from then on as a
    // node without an attribute.
    while (KZelObject* line = expected.GetSrcObject(KZelLine::ClassId, 0))
        line->Destroy();
}

/// What a version drops by its format: the differences that the pattern or the check finds,
/// for the writers named, and why the format drops them. A row may also bring the two scenes
/// to what the format keeps before they are compared, where what it drops would change
/// more than its own entries.
const struct Loss
{
    // Bits of EWriter. The row is looked at only for writers in this mask, so a loss of version 6
    // cannot hide the same difference in a version 7 file.
    unsigned mWriters;
    // Searched for anywhere in the difference, not matched against the whole of it, so a loose
    // pattern excuses more than it may seem to. Null in rows that work through a check or a keep
    // function alone.
    const char* mPattern;
    const char* mWhy;
    // An alternative to the pattern, not a further condition on it: a row with both excuses a
    // difference when either of them accepts it. It suits what a regular expression cannot do,
    // such as comparing numbers by size.
    bool (*mCheck)(const std::string& difference) = nullptr;
    // Runs before the digests are taken and may change either scene. It hands back nothing and
    // excuses no difference by itself; it removes the cause, so that what is left can be compared
    // strictly.
    void (*mKeep)(KZelScene& expected, KZelScene& read) = nullptr;
} kLosses[] = {
    {e7Ascii | e6Ascii, nullptr,
     "a text file prints a double with 15 significant digits: the last bits of its value are lost", &PrintedShorter},
    {kEvery,
     R"(KZelAnimStack::\S+ \.(Local|Reference)(Start|Stop): 'Time flags 0 = 0' became|document take '[^']*': '\(none\)' became)",
     "a stack whose span is unset (0 to 0) is written with its animation's span: a take always names one, and the "
     "file holds the take's description"},
    {kVersion7, R"(KZelNode::\S+ \.\S+: '(Bool|Float) flags [0-9]+ = [^ ']*' became '(Bool|Float) flags [0-9]+ = [^ ']* min 0 max 0')",
     "version 7 writes no limits for a bool or float user property, and its reader gives such a property the "
     "limits 0 and 0"},
    {kEvery, R"(KZelNode::\S+ \.\S+: '?(\w+) flags ([0-9]+) = (\S+)( <- [^']*)?'? became '?\1 flags \2 = \3 min \3 max \3)",
     "a user number property without limits is written with its value as both limits (version 7 reads none for a "
     "64-bit integer)"},
    {kEvery, R"(KZelPatch::\S+ control points: .* '\((\S+ \S+ \S+) [^1)]+\)' became '\(\1 1\)')",
     "a patch's points are written as three doubles: their fourth component reads back as 1"},
    {kEvery, R"((KZelVideo::\S+ relative file name|KZelFileTexture::\S+ file names): '[^']*' became '[^']*\.\./)",
     "a video's relative file name is written relative to the file written, and the textures take theirs from their "
     "video: a name relative to another folder comes back relative to the file's"},
    {kEvery, R"(KZelShape::\S+ (layers: '0' became '1'|layer 0 LayerElementNormal( direct| index)? is new))",
     "a shape of a mesh with normals is stored with the offsets of its normals: it comes back with its base's "
     "normals, moved by them"},
    {kEvery, R"(LayerElement\w*Textures?: '('[^']*' \w+) Index (blend [^']*)' became '\1 IndexToDirect \2')",
     "a texture element in index mode reads back in index-to-direct mode, its direct array the node's textures it "
     "uses (the polygons' textures are compared on their own)"},
    {kEvery, R"(LayerElement\w*Textures? (direct|index): )",
     "a texture element's direct array is not stored: its indices point at the textures of the node, and the reader "
     "lists them in the order of first use (the polygons' textures are compared on their own)"},
    {kEvery, R"(KZelFileTexture::\S+ destinations: .* became '?KZelNode::)",
     "a texture element's textures are stored as connections of the node that holds the geometry: they come back "
     "connected to it", &NodeGainsSources},
    {kEvery, R"(control set effectors: .*'([0-9]+ \S+ flags )[01]+' became '\1[01]+'$)",
     "a character's control set is kept in the control-set plug that is its input, and an effector's flags do not "
     "travel through a plug"},
    {kVersion7, R"(document time warps '[^']*' is gone)",
     "version 7 has no record of a take's time warps: their curves are written as curves of the scene, the warps "
     "they make of the takes are not"},
    {kVersion6, R"(KZelSurface(Phong|Lambert)::\S+ \.(Ambient|Diffuse|Emissive|Opacity|Specular|Shininess|Reflectivity) is new)",
     "version 6 writes a material's colours also under their older names, for older readers; they read back as "
     "properties of their own"},
    {kVersion6, R"(key [0-9]+: '([^']*) tangent 8448 ([^']*?)(\.\.\.)?' became '\1 tangent 256 \2)",
     "version 6 keeps keys in the curve engine's letter form, which has no letter for the time-independent "
     "tangent bit"},
    {kVersion6, R"(KZelBlendShape(Channel)?::)",
     "version 6 keeps the shapes in their geometry by the shape's name: the blend shape and its channels have no "
     "names of their own there"},
    {kVersion6, nullptr,
     "version 6 keeps a blend-shape channel as a property of its geometry named like its shape, animated as the "
     "channel: the property comes back beside the channel",
     nullptr, &DropShapeChannelProperties},
    {kVersion6, nullptr, "version 6 keeps one layer of each take: a stack's other layers are not written", nullptr,
     &KeepFirstLayers},
    {kVersion6, nullptr, "version 6 writes no lines", nullptr, &DropLines},
    {kVersion6,
     R"(KZelNode::\S+ sources: ([0-9]+) items became \1 items, item [0-9]+ '[^']*' became 'KZel(Null|Skeleton|Mesh|Camera|Light|Nurbs?\w*|Patch|Line|Marker)::)",
     "version 6 keeps a node's attribute inside the node's own record: it comes back as the node's first source"},
    {kVersion6, R"(KZelNode::\S+ > KZelNull::#[0-9]+ is new|KZelNode::\S+ sources: .* became 'KZelNode::\S+ > KZelNull::#)",
     "version 6 writes a node without an attribute as a null model: it comes back with a null attribute"},
    {kVersion6, R"(LayerElementMaterial: '('[^']*' \w+) Index' became '\1 IndexToDirect')",
     "version 6 reads a material element in index mode as index-to-direct, its indices through the node's "
     "materials"},
};

/// What the native writers add to the files (the caller's scene keeps none of it): a video for
/// every texture and gobo that has none, which the reader connects to its texture or light.
const char kConnectedVideos[] = R"(KZelVideo::\S+ is new|KZelFileTexture::\S+ sources: 0 items became 1 items)";

// Two kinds of difference are let through for any writer before the table is read: the list of a
// scene's members, and the videos that writers add for textures. After that the first row that
// carries the writer's bit and accepts the text decides. ExpectRoundTripsOf turns each difference
// refused here into a failure.
bool IsLoss(EWriter writer, const std::string& difference)
{
    // A document's members are compared one by one: the list of them says nothing more.
    if (std::regex_search(difference, std::regex(R"(^KZelScene::\S+ sources: )")) ||
        std::regex_search(difference, std::regex(kConnectedVideos)))
        return true;
    for (const Loss& loss : kLosses) {
        if (!(loss.mWriters & writer))
            continue;
        // Both parts are tested for null first, since rows leave out what they do not use. A row
        // with neither, such as the one for lines in version 6, accepts no difference and acts
        // only through its keep function.
        if ((loss.mPattern && std::regex_search(difference, std::regex(loss.mPattern))) ||
            (loss.mCheck && loss.mCheck(difference)))
            return true;
    }
    return false;
}

/// The scenes as far as the writer's format keeps them.
void KeepWhatTheFormatKeeps(EWriter writer, KZelScene& expected, KZelScene& read)
{
    // Functions run in the order of the table. The rows that have one are all for version 6, so
    // scenes of the version 7 writers reach the digest just as they were built and read.
    for (const Loss& loss : kLosses) {
        if ((loss.mWriters & writer) && loss.mKeep)
            loss.mKeep(expected, read);
    }
}

KTime Seconds(double seconds)
{
    KTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// The tests hand over a builder rather than a finished scene, because each writer needs two fresh
// copies: one to export and one to compare with. The helpers below build into mScene, which
// ExpectRoundTrips replaces before each call of the builder, so they may only be used once a scene
// stands there. A builder must give the same scene each time, with no names or values that depend
// on an earlier call.
class NativeRoundTripTest : public Zel7ReaderTest
{
protected:
    /// The scene the builder fills, written by every native writer and read back; its digest
    /// must equal the digest of the same scene built again, which no writer has seen, but for
    /// the losses of the writer's format.
    void ExpectRoundTrips(const std::function<void()>& build)
    {
        // With five writers and two scenes for each, the builder runs ten times in a full test. An
        // ASSERT that fails inside it leaves only the builder: the failure is recorded, but the
        // round trip goes on with the half-built scene, so later differences may just follow from
        // the first message.
        ExpectRoundTripsOf([&] {
            mScene = KZelScene::Create(mManager, "Scene");
            mScene->GetGlobalSettings().SetTimeMode(KTime::eTimeMode30);
            build();
            return mScene;
        });
    }

    // One pass per writer: build, export, import, build again, bring both scenes to what the
    // format keeps, then compare digests and textures. The ASSERT lines leave the whole function,
    // so a writer that cannot export also keeps the writers after it from being tried.
    void ExpectRoundTripsOf(const std::function<KZelScene*()>& make)
    {
        for (const auto& writer : kWriters) {
            SCOPED_TRACE(writer.mDescription);
            // The pointer is held here because the second call of make moves mScene on to another
            // scene, while the name and document information of this one are still needed.
            KZelScene* written = make();
            const std::string path = Path("roundtrip.zel");
            const int id = mManager->GetIOPluginRegistry()->FindWriterIDByDescription(writer.mDescription);
            ASSERT_GE(id, 0);
            ASSERT_TRUE(mExporter->Initialize(path.c_str(), id, mSettings));
            ASSERT_TRUE(mExporter->Export(written)) << mExporter->GetLastErrorString();
            KZelScene* read = Import(path, written->GetName());
            ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
            // Built afresh instead of reusing the scene written: were the exporter to change the
            // caller's scene, comparing with that same scene would hide the change, since both
            // sides would show it.
            KZelScene* expected = make();
            // The export names its file in the scene's information.
            KZelDocumentInfo* exported = written->GetDocumentInfo();
            // Both pointers are used just below, so a scene without document information fails
            // here instead of crashing.
            ASSERT_TRUE(exported && expected->GetDocumentInfo());
            // The second scene was not exported and so has no file named in it. Without these two
            // copies both addresses would be reported as differences for every writer.
            expected->GetDocumentInfo()->Url.Set(exported->Url.Get());
            expected->GetDocumentInfo()->SrcDocumentUrl.Set(exported->SrcDocumentUrl.Get());
            // Has to come before either digest is taken, as it destroys objects in the scenes, and
            // a digest made earlier would still list them.
            KeepWhatTheFormatKeeps(writer.mWriter, *expected, *read);
            const SceneDigest before = SceneDigest::Of(*expected);
            for (const std::string& difference : before.Differences(SceneDigest::Of(*read), 400)) {
                // ADD_FAILURE does not stop the test, so one run shows all differences listed for
                // a writer and not just the first.
                if (!IsLoss(writer.mWriter, difference))
                    ADD_FAILURE() << difference;
            }
            // The table excuses changes in a texture element's mode, direct array and indices,
            // which alone would let a wrongly textured polygon pass. Comparing the texture names
            // that the polygons end up with closes that gap.
            EXPECT_EQ(Texturing(*read), Texturing(*expected));
        }
    }

    /// For each mesh, layer and texture channel, the name of the texture each polygon gets,
    /// whatever form its texture element takes.
    static std::map<std::string, std::vector<std::string>> Texturing(KZelScene& scene)
    {
        std::map<std::string, std::vector<std::string>> texturing;
        for (int g = 0; g < scene.GetSrcObjectCount(KZelMesh::ClassId); ++g) {
            const KZelMesh* mesh = static_cast<KZelMesh*>(scene.GetSrcObject(KZelMesh::ClassId, g));
            for (int l = 0; l < mesh->GetLayerCount(); ++l) {
                // The loop counts through the enumeration and casts whatever it finds to a texture
                // element, so it relies on all values from the first to the last named here being
                // texture channels. A kind of another type placed between them would be cast
                // wrongly.
                for (int type = E::eDiffuseTextures; type <= E::eVectorDisplacementTextures; ++type) {
                    const auto* element = static_cast<const KZelLayerElementTexture*>(
                        mesh->GetLayer(l)->GetLayerElementOfType(static_cast<E::ELayerElementType>(type)));
                    if (!element)
                        continue;
                    // The key joins mesh name, layer and channel number, as in "Mesh 0" followed
                    // by the channel. Meshes that share a name add to one list, in scene order. An
                    // element on a mesh without polygons still leaves an empty list, so its
                    // absence on the other side shows.
                    std::vector<std::string>& names =
                        texturing[std::string(mesh->GetName()) + " " + std::to_string(l) + " " + std::to_string(type)];
                    for (int p = 0; p < mesh->GetPolygonCount(); ++p)
                        names.push_back(TextureOf(*mesh, *element, p));
                }
            }
        }
        return texturing;
    }

    // Resolves one polygon in two steps: first its place in the element's arrays, then the texture
    // that the place stands for. In the two-layer test the diffuse element has the textures Moss,
    // Stone and the indices 1, 0, so polygon 0 gets Stone and polygon 1 gets Moss.
    static std::string TextureOf(const KZelMesh& mesh, const KZelLayerElementTexture& element, int polygon)
    {
        // An element for the whole mesh has a single entry at 0. Any other mapping is read as one
        // entry per polygon.
        const int at = element.GetMappingMode() == E::eAllSame ? 0 : polygon;
        const auto& indices = element.GetIndexArray();
        // In direct mode the place is itself the index. Otherwise it is looked up, and a place
        // beyond the index array gives -1, which the checks below turn into no texture.
        const int index = element.GetReferenceMode() == E::eDirect ? at : (at < indices.GetCount() ? indices.GetAt(at) : -1);
        const KZelObject* texture = nullptr;
        // In index mode the number counts the textures connected to the mesh's first node, not the
        // element's direct array. The reader brings such an element back as index-to-direct, so
        // resolving both forms to a name is what makes them comparable.
        if (element.GetReferenceMode() == E::eIndex) {
            const KZelNode* node = mesh.GetNode(0);
            texture = node && index >= 0 ? node->GetSrcObject(KZelTexture::ClassId, index) : nullptr;
        } else if (index >= 0 && index < element.GetDirectArray().GetCount()) {
            texture = element.GetDirectArray().GetAt(index);
        }
        // A dash stands for a polygon without a texture, so the lists keep one entry per polygon
        // and stay aligned.
        return texture ? texture->GetName() : "-";
    }

    /// A quad and a triangle over five points, on a node of its own.
    KZelMesh* Mesh(const char* name)
    {
        // Other code counts on the sizes made here: 5 points, 2 polygons and 4 + 3 = 7 polygon
        // vertices. Elements by vertex, by polygon and by polygon vertex are filled with 5, 2 and
        // 7 entries to suit, so a change of this mesh has to be carried into them.
        KZelMesh* mesh = KZelMesh::Create(mScene, name);
        mesh->InitControlPoints(5);
        // Point 2, for instance, is (1, 1, -2). The smiling shape in SurfacesAndShapes repeats the
        // formula with 1 added to y, so a change here would also change that shape's offsets.
        for (int i = 0; i < 5; ++i)
            mesh->SetControlPointAt(KZelVector4(i * 0.5, i * i * 0.25, -i, 1.0), i);
        for (const std::vector<int>& polygon : {std::vector<int>{0, 1, 2, 3}, std::vector<int>{3, 2, 4}}) {
            mesh->BeginPolygon();
            for (int v : polygon)
                mesh->AddPolygon(v);
            mesh->EndPolygon();
        }
        // The node is more than a holder: materials are added to it and TextureOf finds textures
        // through it, both by way of GetNode(0).
        AddNode((std::string(name) + "Node").c_str())->SetNodeAttribute(mesh);
        return mesh;
    }

    /// An element of the kind on the layer, in the modes, with the arrays.
    template <typename T>
    static void Fill(KZelLayer* layer, E::ELayerElementType type, E::EMappingMode mapping, E::EReferenceMode reference,
                     const std::vector<T>& direct, const std::vector<int>& indices = {}, bool uvs = false)
    {
        // The cast is not checked, so T must be the value type of the kind asked for: KZelVector4
        // for tangents, int for smoothing, bool for holes. For a texture channel the last argument
        // asks for the channel's UV set, with KZelVector2 values, instead of its textures.
        auto* element = static_cast<KZelLayerElementTemplate<T>*>(layer->CreateLayerElementOfType(type, uvs));
        ASSERT_NE(element, nullptr) << type;
        element->SetMappingMode(mapping);
        element->SetReferenceMode(reference);
        for (const T& value : direct)
            element->GetDirectArray().Add(value);
        for (int index : indices)
            element->GetIndexArray().Add(index);
    }

    /// Points of weight 1 and 2 in turn, each a little off the last.
    static void Weighted(KZelGeometryBase& geometry)
    {
        // Point 3 becomes (1.5, 0, -0.25) with weight 2. Weights other than 1 matter, since a
        // format that lost them would otherwise go unnoticed. The control points must exist
        // already, as the loop runs over their present count.
        for (int i = 0; i < geometry.GetControlPointsCount(); ++i)
            geometry.SetControlPointAt(KZelVector4(i * 0.5, i % 3, 0.5 - 0.25 * i, 1.0 + i % 2), i);
    }

    /// Knots rising by a quarter, from 0.
    static void Knots(double* knots, int count)
    {
        // Five knots come out as 0, 0.25, 0.5, 0.75 and 1, all of them exact in binary and in
        // text. A null vector is left alone.
        for (int i = 0; knots && i < count; ++i)
            knots[i] = 0.25 * i;
    }

    /// A file texture of a file in the scratch folder, named relative to the files written there.
    KZelFileTexture* File(const char* name)
    {
        // The absolute and the relative name point at the same place, because the test files are
        // written to the same scratch folder. That way the relative name comes back unchanged,
        // although writers work it out anew from the file's own folder. No image is created; only
        // its names matter.
        KZelFileTexture* texture = KZelFileTexture::Create(mScene, name);
        const std::string file = std::string(name) + ".png";
        texture->SetFileName(Path(file.c_str()).c_str());
        texture->SetRelativeFileName(file.c_str());
        return texture;
    }

    KZelAnimLayer* Take(const char* stackName, const char* layerName)
    {
        // Only the layer is returned. A test that needs the stack as well gets it back as the
        // layer's destination object.
        KZelAnimStack* stack = KZelAnimStack::Create(mScene, stackName);
        return KZelAnimLayer::Create(stack, layerName);
    }

    static void Key(KZelProperty property, KZelAnimLayer* layer, std::initializer_list<std::pair<double, float>> keys)
    {
        // Asking with true makes the curve node when the property has none on this layer, so the
        // same property can be keyed on several layers separately.
        KZelAnimCurveNode* node = property.GetCurveNode(layer, true);
        ASSERT_NE(node, nullptr);
        // Only channel 0 is keyed, which for a vector such as a translation is its first
        // component. A curve that is already there is reused, so a second call adds keys to it.
        KZelAnimCurve* curve = node->GetCurve(0u);
        if (!curve)
            curve = node->CreateCurve(node->GetName(), 0u);
        ASSERT_NE(curve, nullptr);
        curve->KeyModifyBegin();
        for (const auto& key : keys)
            curve->KeySetValue(curve->KeyAdd(Seconds(key.first)), key.second);
        curve->KeyModifyEnd();
    }

    static KZelProperty User(KZelObject* object, const char* name, const KZelDataType& type)
    {
        // The value is left for the caller to set through a typed property whose C++ type suits
        // the data type given here: int for DTInteger and DTEnum, KTime for DTTime, int64_t for
        // DTLongLong.
        KZelProperty property = KZelProperty::Create(object, type, name);
        property.ModifyFlag(F::eZelUser, true);
        property.ModifyFlag(F::eZelAnimatable, true);
        return property;
    }
};

TEST_F(NativeRoundTripTest, MeshesWithTheirLayerElements)
{
    ExpectRoundTrips([&] {
        KZelMesh* mesh = Mesh("Mesh");
        // Layer 0 is made only when the mesh has none, so the elements below land on the first
        // layer in either case.
        if (!mesh->GetLayer(0))
            mesh->CreateLayer();
        KZelLayer* layer = mesh->GetLayer(0);
        KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(mesh, "");
        normals->SetMappingMode(E::eByPolygonVertex);
        normals->SetReferenceMode(E::eDirect);
        // One normal per polygon vertex, turning between (0, 0, 1) and (0, 1, 0), so neighbours
        // differ and a shifted or reordered array shows.
        for (int i = 0; i < 7; ++i)
            normals->GetDirectArray().Add(KZelVector4(0.0, i % 2, 1.0 - i % 2, 0.0));
        layer->SetNormals(normals);
        KZelLayerElementUV* uvs = KZelLayerElementUV::Create(mesh, "map1");
        uvs->SetMappingMode(E::eByPolygonVertex);
        uvs->SetReferenceMode(E::eIndexToDirect);
        for (int i = 0; i < 3; ++i)
            uvs->GetDirectArray().Add(KZelVector2(i * 0.5, 1.0 - i * 0.25));
        // Seven indices share three coordinates in the order 0, 1, 2, 0, 1, 2, 0, so the file has
        // to carry the index array and not just the values.
        for (int i = 0; i < 7; ++i)
            uvs->GetIndexArray().Add(i % 3);
        layer->SetUVs(uvs, E::eDiffuseTextures);
        KZelLayerElementVertexColor* colors = KZelLayerElementVertexColor::Create(mesh, "colors");
        colors->SetMappingMode(E::eByVertice);
        colors->SetReferenceMode(E::eDirect);
        for (int i = 0; i < 5; ++i)
            colors->GetDirectArray().Add(KZelColor(i * 0.25, 0.5, 1.0 - i * 0.25, 1.0));
        layer->SetVertexColors(colors);
        KZelLayerElementSmoothing* smoothing = KZelLayerElementSmoothing::Create(mesh, "");
        smoothing->SetMappingMode(E::eByPolygon);
        smoothing->SetReferenceMode(E::eDirect);
        smoothing->GetDirectArray().Add(1);
        smoothing->GetDirectArray().Add(0);
        layer->SetSmoothing(smoothing);
        // The element holds indices only; what they stand for is the order in which materials are
        // added to the node further down. The quad takes material 0, Red, and the triangle
        // material 1, Grey, so swapping the two AddMaterial calls would swap the colours.
        KZelLayerElementMaterial* materials = KZelLayerElementMaterial::Create(mesh, "");
        materials->SetMappingMode(E::eByPolygon);
        materials->SetReferenceMode(E::eIndexToDirect);
        materials->GetIndexArray().Add(0);
        materials->GetIndexArray().Add(1);
        layer->SetMaterials(materials);
        KZelNode* node = mesh->GetNode(0);
        KZelSurfacePhong* red = KZelSurfacePhong::Create(mScene, "Red");
        red->GetDiffuseColor().Set(zelVectorTemplate3<double>(1.0, 0.0, 0.0));
        node->AddMaterial(red);
        node->AddMaterial(KZelSurfaceLambert::Create(mScene, "Grey"));
    });
}

TEST_F(NativeRoundTripTest, EveryOtherLayerElementKindOnTwoLayers)
{
    ExpectRoundTrips([&] {
        KZelMesh* mesh = Mesh("Mesh");
        // The edge array has to be built before the edges are counted, since the elements by edge
        // below are sized by that count. The quad has 4 edges and the triangle 3, and they share
        // the one between points 2 and 3, which makes 6.
        mesh->BuildMeshEdgeArray();
        const int edges = mesh->GetMeshEdgeCount();
        // CreateLayer returns the index of the new layer, so it can be passed straight to
        // GetLayer.
        KZelLayer* first = mesh->GetLayer(mesh->GetLayerCount() > 0 ? 0 : mesh->CreateLayer());
        KZelLayer* second = mesh->GetLayer(mesh->CreateLayer());
        const KZelVector4 x(1.0, 0.0, 0.0, 0.0), y(0.0, 1.0, 0.0, 0.0);
        // Five indices for five points pick x, y, y, x, y from the two vectors.
        Fill<KZelVector4>(first, E::eBinormal, E::eByVertice, E::eIndexToDirect, {x, y}, {0, 1, 1, 0, 1});
        Fill<KZelVector4>(first, E::eTangent, E::eByPolygonVertex, E::eDirect, {x, y, x, y, x, y, x});
        // Polygon groups have no direct array: the numbers 3 and 7 are themselves the groups of
        // the two polygons.
        Fill<int>(first, E::ePolygonGroup, E::eByPolygon, E::eIndex, {}, {3, 7});
        Fill<double>(first, E::eVertexCrease, E::eByVertice, E::eDirect, {0.0, 0.25, 0.5, 0.75, 1.0});
        Fill<double>(first, E::eEdgeCrease, E::eByEdge, E::eDirect, std::vector<double>(edges, 0.5));
        Fill<bool>(first, E::eHole, E::eByPolygon, E::eDirect, {false, true});
        Fill<bool>(first, E::eVisibility, E::eByEdge, E::eDirect, std::vector<bool>(edges, true));
        Fill<int>(first, E::eSmoothing, E::eByEdge, E::eDirect, std::vector<int>(edges, 1));
        Fill<KZelColor>(second, E::eVertexColor, E::eByPolygonVertex, E::eIndexToDirect,
                        {KZelColor(1, 0, 0, 1), KZelColor(0, 0, 1, 0.5)}, {0, 1, 0, 1, 0, 1, 0});
        Fill<KZelVector2>(second, E::eSpecularTextures, E::eByPolygonVertex, E::eDirect,
                          {KZelVector2(0, 0), KZelVector2(1, 0), KZelVector2(1, 1), KZelVector2(0, 1),
                           KZelVector2(0.5, 0.5), KZelVector2(0.25, 0), KZelVector2(0, 0.25)},
                          {}, true);

        // Types and names run side by side: entry 0 is the integer "id" and entry 1 the float
        // "weight". The array numbers and the casts below follow this order.
        KArrayTemplate<KZelDataType> types;
        types.Add(DTInteger);
        types.Add(DTFloat);
        KArrayTemplate<const char*> names;
        names.Add("id");
        names.Add("weight");
        KZelLayerElementUserData* data = KZelLayerElementUserData::Create(mesh, "data", 5, types, names);
        data->SetMappingMode(E::eByPolygon);
        data->SetReferenceMode(E::eDirect);
        // SetAt writes to entries that must exist already, so both arrays get their two places,
        // one per polygon, first.
        data->ResizeAllDirectArrays(2);
        for (int p = 0; p < 2; ++p) {
            // The arrays come back as untyped pointers, and each cast has to agree with the type
            // registered at the same position. Polygon 0 gets 10 and 0, polygon 1 gets 11 and 0.5.
            reinterpret_cast<KZelLayerElementArrayTemplate<int>*>(data->GetDirectArrayVoid(0))->SetAt(p, 10 + p);
            reinterpret_cast<KZelLayerElementArrayTemplate<float>*>(data->GetDirectArrayVoid(1))->SetAt(p, 0.5f * p);
        }
        first->SetUserData(data);

        // Textures on two channels, the bump one for the whole mesh, through the node.
        KZelFileTexture* stone = File("Stone");
        KZelFileTexture* moss = File("Moss");
        auto* diffuse =
            static_cast<KZelLayerElementTexture*>(first->CreateLayerElementOfType(E::eDiffuseTextures));
        diffuse->SetMappingMode(E::eByPolygon);
        diffuse->SetReferenceMode(E::eIndexToDirect);
        diffuse->SetBlendMode(KZelLayerElementTexture::eAdd);
        diffuse->SetAlpha(0.5);
        // The textures stand in the opposite order to their use: index 1 comes first, so the quad
        // gets Stone and the triangle Moss. A reader that lists textures by first use returns the
        // array as Stone, Moss, and only the resolved names can show that nothing changed.
        diffuse->GetDirectArray().Add(moss);
        diffuse->GetDirectArray().Add(stone);
        diffuse->GetIndexArray().Add(1);
        diffuse->GetIndexArray().Add(0);
        auto* bump = static_cast<KZelLayerElementTexture*>(second->CreateLayerElementOfType(E::eBumpTextures));
        bump->SetMappingMode(E::eAllSame);
        bump->SetReferenceMode(E::eIndex);
        bump->GetIndexArray().Add(0);
        KZelNode* node = mesh->GetNode(0);
        // The bump element is in index mode, so its index 0 means the node's first texture.
        // Without this connection the element would point at nothing.
        node->ConnectSrcObject(stone);
        // A material holding a texture: the file is in the form that keeps texture elements.
        KZelSurfacePhong* lichen = KZelSurfacePhong::Create(mScene, "Lichen");
        lichen->GetDiffuseColor().ConnectSrcObject(moss);
        node->AddMaterial(lichen);
    });
}

TEST_F(NativeRoundTripTest, SurfacesAndShapes)
{
    ExpectRoundTrips([&] {
        KZelPatch* patch = KZelPatch::Create(mScene, "Patch");
        patch->InitControlPoints(4, KZelPatch::eBSpline, 4, KZelPatch::eCardinal);
        // A grid of 4 by 4 points has 16, and index 5 is an inner one. Its fourth component is 1,
        // the value with which patch points come back.
        patch->SetControlPointAt(KZelVector4(1.0, 2.0, 3.0, 1.0), 5);
        patch->SetStep(3, 5);
        // Closing and capping differ between U and V, as the steps do, so a file that mixed up the
        // two directions would show it.
        patch->SetClosed(true, false);
        patch->SetUCapped(false, true);
        patch->SetVCapped(true, false);
        patch->SetSurfaceMode(KZelGeometry::ESurfaceMode(2));
        AddNode("PatchNode")->SetNodeAttribute(patch);

        KZelMesh* mesh = Mesh("Smiling");
        KZelBlendShape* blend = KZelBlendShape::Create(mScene, "Blend");
        KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, "Smile");
        KZelShape* shape = KZelShape::Create(mScene, "SmileShape");
        // A shape needs as many points as its mesh has. Each lies one unit above its base point in
        // y, so the stored offsets are (0, 1, 0) throughout.
        shape->InitControlPoints(5);
        for (int i = 0; i < 5; ++i)
            shape->SetControlPointAt(KZelVector4(i * 0.5, i * i * 0.25 + 1.0, -i, 1.0), i);
        ASSERT_TRUE(channel->AddTargetShape(shape, 100.0));
        ASSERT_TRUE(blend->AddBlendShapeChannel(channel));
        ASSERT_GE(mesh->AddDeformer(blend), 0);
    });
}

/// A shape added by name keeps a property of that name on its geometry, at 0, beside its
/// channel's percentage; the percentage set afterwards is what every native writer stores, in
/// every form, on a mesh and on a NURBS surface. The version-5 layout, which the registry does
/// not write, has no place for a percentage: its shapes only come back, and the write leaves
/// the caller's percentage as it was.
TEST_F(NativeRoundTripTest, AShapePercentageSetAfterTheShapeReadsBack)
{
    struct Form
    {
        // Points at literals or at the texts in kWriters, which outlive the list of forms, so no
        // copy is needed.
        const char* mName;
        std::function<bool(KZelScene&, const std::string&)> mWrite;
        std::function<bool(KZelScene&, const std::string&)> mRead;
        // True unless a form says otherwise; the version 5 entries pass false, and for them only
        // the number of shapes is checked after reading.
        bool mKeepsPercentage = true;
    };
    std::vector<Form> forms;
    for (const auto& writer : kWriters) {
        const char* description = writer.mDescription;
        // The description is captured by value, because the variable ends with its turn of the
        // loop while the function is called much later. The fixture's manager, exporter and
        // settings are reached through this.
        forms.push_back({description,
                         [this, description](KZelScene& scene, const std::string& path) {
                             const int id = mManager->GetIOPluginRegistry()->FindWriterIDByDescription(description);
                             return id >= 0 && mExporter->Initialize(path.c_str(), id, mSettings) &&
                                    mExporter->Export(&scene);
                         },
                         [this](KZelScene& scene, const std::string& path) {
                             return mImporter->Initialize(path.c_str(), -1, mSettings) && mImporter->Import(&scene);
                         }});
    }
    for (const bool binary : {true, false}) {
        forms.push_back({binary ? "version 5 binary" : "version 5 ascii",
                         [this, binary](KZelScene& scene, const std::string& path) {
                             // The writer is built directly, since no registry id leads to this
                             // layout.
                             KZelWriterZel writer(*mManager, *mExporter, 0);
                             writer.SetWriteMode(binary ? 1 : 0);
                             // FileCreate takes a buffer that is not const, so it gets a copy and
                             // the caller's path stays untouched.
                             std::string name = path;
                             const bool written = writer.FileCreate(&name[0]) && writer.Write(&scene);
                             // FileClose stands on the left of the && so that it runs even when
                             // creating or writing failed. With the operands swapped, a failed
                             // write would leave the file open.
                             return writer.FileClose() && written;
                         },
                         [this](KZelScene& scene, const std::string& path) {
                             KZelReaderZel reader(*mManager, *mImporter, 0);
                             std::string name = path;
                             if (!reader.FileOpen(&name[0]))
                                 return false;
                             // The options are read between opening the file and reading the
                             // scene, and only when the file could be opened.
                             reader.GetReadOptions(true);
                             return reader.Read(&scene);
                         },
                         false});
    }
    // Seven forms and two kinds of geometry make fourteen cases, each with a new scene and all
    // written to the same path.
    for (const Form& form : forms) {
        for (const bool nurb : {false, true}) {
            SCOPED_TRACE(std::string(form.mName) + (nurb ? ", NURBS" : ", mesh"));
            mScene = KZelScene::Create(mManager, "Scene");
            KZelGeometry* geometry = nullptr;
            if (nurb) {
                KZelNurb* surface = KZelNurb::Create(mScene, "Surface");
                // Order comes first, then the control points, and weights and knots last, because
                // the last two fill arrays whose sizes follow from the calls before them.
                surface->SetOrder(3, 3);
                surface->InitControlPoints(3, KZelNurb::eOpen, 3, KZelNurb::eOpen);
                Weighted(*surface);
                Knots(surface->GetUKnotVector(), surface->GetUKnotCount());
                Knots(surface->GetVKnotVector(), surface->GetVKnotCount());
                AddNode("SurfaceNode")->SetNodeAttribute(surface);
                geometry = surface;
            } else {
                geometry = Mesh("Face");
            }
            KZelShape* shape = KZelShape::Create(mScene, "Smile");
            shape->InitControlPoints(geometry->GetControlPointsCount());
            // The offset has 0 as its fourth component, so the shape keeps the surface's weights
            // of 1 and 2 and only y moves.
            for (int i = 0; i < geometry->GetControlPointsCount(); ++i)
                shape->SetControlPointAt(geometry->GetControlPointAt(i) + KZelVector4(0.0, 1.0, 0.0, 0.0), i);
            // The result must be 0, as the percentage is set and read by that index.
            ASSERT_EQ(geometry->AddShape(shape, "Smile"), 0);
            // Half and quarter steps such as 37.5 are exact in binary and in decimal text, so the
            // strict comparison after reading holds for the text files as well.
            geometry->SetDefaultShape(0, 37.5);

            const std::string path = Path("percentage.zel");
            ASSERT_TRUE(form.mWrite(*mScene, path));
            EXPECT_DOUBLE_EQ(geometry->GetDefaultShape(0), 37.5) << "the caller's scene keeps its percentage";
            KZelScene* read = KZelScene::Create(mManager, "Read");
            ASSERT_TRUE(form.mRead(*read, path));
            const kZelClassId& kind = nurb ? KZelNurb::ClassId : KZelMesh::ClassId;
            ASSERT_EQ(read->GetSrcObjectCount(kind), 1);
            KZelGeometry* back = static_cast<KZelGeometry*>(read->GetSrcObject(kind, 0));
            ASSERT_EQ(back->GetShapeCount(), 1);
            if (form.mKeepsPercentage)
                EXPECT_DOUBLE_EQ(back->GetDefaultShape(0), 37.5);
        }
    }
}

TEST_F(NativeRoundTripTest, NurbsCurvesAndLines)
{
    ExpectRoundTrips([&] {
        KZelNurb* nurb = KZelNurb::Create(mScene, "Nurb");
        nurb->SetOrder(3, 2);
        nurb->InitControlPoints(4, KZelNurb::eOpen, 3, KZelNurb::ePeriodic);
        nurb->SetStep(5, 6);
        Weighted(*nurb);
        Knots(nurb->GetUKnotVector(), nurb->GetUKnotCount());
        Knots(nurb->GetVKnotVector(), nurb->GetVKnotCount());
        // Set after InitControlPoints, which gives the vector its size; a multiplicity of 2 stands
        // out from its neighbours and has to be stored.
        nurb->GetUMultiplicityVector()[1] = 2;
        AddNode("NurbNode")->SetNodeAttribute(nurb);

        KZelNurbsSurface* surface = KZelNurbsSurface::Create(mScene, "Surface");
        surface->SetOrder(4, 2);
        surface->InitControlPoints(4, KZelNurbsSurface::eOpen, 2, KZelNurbsSurface::eClosed);
        surface->SetFlipNormals(true);
        Weighted(*surface);
        Knots(surface->GetUKnotVector(), surface->GetUKnotCount());
        Knots(surface->GetVKnotVector(), surface->GetVKnotCount());
        AddNode("SurfaceNode")->SetNodeAttribute(surface);

        KZelNurbsCurve* curve = KZelNurbsCurve::Create(mScene, "Curve");
        curve->SetOrder(3);
        curve->SetDimension(KZelNurbsCurve::e2D);
        curve->InitControlPoints(5, KZelNurbsCurve::eOpen);
        Weighted(*curve);
        Knots(curve->GetKnotVector(), curve->GetKnotCount());
        AddNode("CurveNode")->SetNodeAttribute(curve);

        // Two polylines over four points, the second one closing back on the first point.
        KZelLine* line = KZelLine::Create(mScene, "Line");
        line->InitControlPoints(4);
        for (int i = 0; i < 4; ++i)
            line->SetControlPointAt(KZelVector4(i, i % 2, 0.0, 1.0), i);
        // True marks the last point of a polyline, so the list reads as 0, 1 and then 2, 3, 0. The
        // first entry is written with make_pair because the element type of the list is taken from
        // it; the braces after it could not name one.
        for (const auto& index : {std::make_pair(0, false), {1, true}, {2, false}, {3, false}, {0, true}})
            ASSERT_TRUE(line->AddPointIndex(index.first, index.second));
        AddNode("LineNode")->SetNodeAttribute(line);
    });
}

TEST_F(NativeRoundTripTest, SkinsAndClusters)
{
    ExpectRoundTrips([&] {
        KZelMesh* mesh = Mesh("Skinned");
        KZelNode* bone = AddNode("Bone");
        // The bone gets a null attribute of its own, since version 6 would otherwise return one
        // that the scene expected does not have.
        bone->SetNodeAttribute(KZelNull::Create(mScene, "BoneNull"));
        KZelSkin* skin = KZelSkin::Create(mScene, "Skin");
        KZelCluster* cluster = KZelCluster::Create(mScene, "Cluster");
        cluster->SetLink(bone);
        cluster->SetLinkMode(KZelCluster::eNormalize);
        // The weights run from 0 to 0.8. As a double, 0.2 * 3 is slightly more than 0.6, and a
        // text file prints it as 0.6 with its fifteen digits; this is the kind of change that
        // PrintedShorter lets through.
        for (int i = 0; i < 5; ++i)
            cluster->AddControlPointIndex(i, 0.2 * i);
        KZelXMatrix link;
        link.SetT(KZelVector4(1.0, 2.0, 3.0));
        cluster->SetTransformLinkMatrix(link);
        ASSERT_TRUE(skin->AddCluster(cluster));
        ASSERT_GE(mesh->AddDeformer(skin), 0);
    });
}

TEST_F(NativeRoundTripTest, CamerasSwitchersAndLights)
{
    ExpectRoundTrips([&] {
        KZelCamera* lens = KZelCamera::Create(mScene, "Lens");
        lens->FocalLength.Set(85.0);
        AddNode("LensNode")->SetNodeAttribute(lens);
        KZelCameraStereo* stereo = KZelCameraStereo::Create(mScene, "Stereo");
        KZelCamera* left = KZelCamera::Create(mScene, "Left");
        KZelCamera* right = KZelCamera::Create(mScene, "Right");
        AddNode("LeftNode")->SetNodeAttribute(left);
        AddNode("RightNode")->SetNodeAttribute(right);
        // Both eyes are ordinary cameras on nodes of their own, and the stereo camera only refers
        // to them.
        ASSERT_TRUE(stereo->SetLeftCamera(left));
        ASSERT_TRUE(stereo->SetRightCamera(right));
        AddNode("StereoNode")->SetNodeAttribute(stereo);
        KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(mScene, "Switcher");
        AddNode("Camera Switcher")->SetNodeAttribute(switcher);
        // An array rather than a literal, because AddCameraName takes text that is not const. The
        // name is that of the node, not of the camera "Lens" on it.
        char lensName[] = "LensNode";
        switcher->AddCameraName(lensName);
        const struct
        {
            const char* mName;
            KZelLight::ELightType mType;
            bool mCast;
        } lights[] = {{"Bulb", KZelLight::ePointLight, true},
                      {"Sun", KZelLight::eInfiniteLight, false},
                      {"Spot", KZelLight::eSpotLight, true}};
        for (const auto& l : lights) {
            KZelLight* light = KZelLight::Create(mScene, l.mName);
            light->LightType.Set(l.mType);
            light->CastLight.Set(l.mCast);
            light->Intensity.Set(42.0);
            AddNode((std::string(l.mName) + "Node").c_str())->SetNodeAttribute(light);
        }
    });
}

TEST_F(NativeRoundTripTest, ShadingLayeredTexturesAndVideos)
{
    ExpectRoundTrips([&] {
        KZelMesh* mesh = Mesh("Shaded");
        KZelSurfacePhong* phong = KZelSurfacePhong::Create(mScene, "Shiny");
        phong->GetShininess().Set(12.0);
        mesh->GetNode(0)->AddMaterial(phong);
        KZelFileTexture* first = File("First");
        KZelFileTexture* second = File("Second");
        // Each file's media as a video of the texture's name, as files keep them.
        for (KZelFileTexture* texture : {first, second}) {
            // Writers make a video for a texture that has none. Giving both textures theirs
            // beforehand puts the video's names and its connection to the texture under the
            // comparison.
            KZelVideo* media = KZelVideo::Create(mScene, texture->GetName());
            ASSERT_TRUE(media->SetFileName(texture->GetFileName()));
            ASSERT_TRUE(media->SetRelativeFileName(texture->GetRelativeFileName()));
            texture->ConnectSrcObject(media);
        }
        KZelLayeredTexture* layered = KZelLayeredTexture::Create(mScene, "Layers");
        // The order of connection is the order of the layers, so First is layer 0 and Second is
        // layer 1. The blend mode set below for index 1 belongs to Second, which has to be
        // connected by then.
        layered->ConnectSrcObject(first);
        layered->ConnectSrcObject(second);
        ASSERT_TRUE(layered->SetTextureBlendMode(1, static_cast<KZelLayeredTexture::EBlendMode>(3)));
        phong->GetDiffuseColor().ConnectSrcObject(layered);
        // This video is connected to no texture, so it has to come back as an object of the scene
        // on its own.
        KZelVideo* video = KZelVideo::Create(mScene, "Clip");
        ASSERT_TRUE(video->SetFileName(Path("clip.avi").c_str()));
        ASSERT_TRUE(video->SetRelativeFileName("clip.avi"));
    });
}

TEST_F(NativeRoundTripTest, ConstraintsAndPoses)
{
    ExpectRoundTrips([&] {
        KZelNode* leader = AddNode("Leader");
        KZelNode* follower = AddNode("Follower");
        leader->SetNodeAttribute(KZelNull::Create(mScene, "LeaderNull"));
        follower->SetNodeAttribute(KZelNull::Create(mScene, "FollowerNull"));
        leader->LclTranslation.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
        KZelConstraintParent* constraint = KZelConstraintParent::Create(mScene, "Follow");
        constraint->SetConstrainedObject(follower);
        constraint->AddConstraintSource(leader, 50.0);
        KZelPose* pose = KZelPose::Create(mScene, "Bind");
        pose->SetIsBindPose(true);
        KZelMatrix matrix;
        matrix.SetIdentity();
        ASSERT_GE(pose->Add(leader, matrix, false, true), 0);
        mScene->AddPose(pose);

        // Every other kind of constraint on a node of its own, and a rest pose of local matrices.
        KZelConstraintPosition* position = KZelConstraintPosition::Create(mScene, "Place");
        position->SetConstrainedObject(AddNode("Placed"));
        position->AddConstraintSource(leader, 75.0);
        position->SetAffectY(false);
        position->SetOffset(KZelVector4(0.5, 0.0, -0.5));
        KZelConstraintRotation* rotation = KZelConstraintRotation::Create(mScene, "Turn");
        rotation->SetConstrainedObject(AddNode("Turned"));
        rotation->AddConstraintSource(leader);
        KZelConstraintScale* scale = KZelConstraintScale::Create(mScene, "Grow");
        scale->SetConstrainedObject(AddNode("Grown"));
        scale->AddConstraintSource(leader, 25.0);
        KZelConstraintAim* aim = KZelConstraintAim::Create(mScene, "Look");
        aim->SetConstrainedObject(AddNode("Looker"));
        aim->AddConstraintSource(leader);
        aim->SetWorldUpObject(follower);
        aim->SetWorldUpType(KZelConstraintAim::EAimConstraintWorldUpType(2));
        KZelConstraintSingleChainIK* ik = KZelConstraintSingleChainIK::Create(mScene, "Reach");
        KZelNode* shoulder = AddNode("Shoulder");
        // The inner call runs first, which builds the chain from Shoulder through Elbow to Wrist.
        // The constraint below names only the two ends; the joint between them comes from the
        // hierarchy.
        KZelNode* wrist = AddNode("Wrist", AddNode("Elbow", shoulder));
        ik->SetFirstJointObject(shoulder);
        ik->SetEndJointObject(wrist);
        ik->SetEffectorObject(leader);
        ik->AddPoleVectorObject(follower, 60.0);
        ik->SetTwist(15.0);
        KZelPose* rest = KZelPose::Create(mScene, "Rest");
        // The matrix is still the identity from the bind pose, and only its last row, the
        // translation, changes. Both entries of the rest pose use it.
        matrix.SetRow(3, KZelVector4(1.0, 2.0, 3.0, 1.0));
        ASSERT_GE(rest->Add(follower, matrix, true, false), 0);
        ASSERT_GE(rest->Add(shoulder, matrix, false, false), 0);
        mScene->AddPose(rest);
    });
}

TEST_F(NativeRoundTripTest, AnimationUserPropertiesAndNulls)
{
    ExpectRoundTrips([&] {
        KZelNode* mover = AddNode("Mover");
        mover->SetNodeAttribute(KZelNull::Create(mScene, "MoverNull"));
        KZelAnimLayer* base = Take("Walk", "Base");
        Key(mover->LclTranslation, base, {{0.0, 1.0f}, {1.5, -2.0f}});
        // Count has limits, so they must come back as 0 and 10. Ratio further down has none: by
        // the table it may return with the limits 0 and 0 in version 7, and with its own value
        // 0.25 as both limits in version 6.
        KZelProperty count = User(mover, "Count", DTInteger);
        KZelTypedProperty<int>(count).Set(7);
        count.SetLimits(0.0, 10.0);
        KZelTypedProperty<KString>(User(mover, "Label", DTString)).Set(KString("a label"));
        KZelTypedProperty<bool>(User(mover, "Switch", DTBool)).Set(true);
        KZelTypedProperty<float>(User(mover, "Ratio", DTFloat)).Set(0.25f);
        KZelProperty weight = User(mover, "Weight", DTDouble);
        KZelTypedProperty<double>(weight).Set(0.5);
        Key(weight, base, {{0.5, 0.25f}, {2.0, 0.75f}});
        KZelProperty bounded = User(mover, "Bounded", DTDouble);
        KZelTypedProperty<double>(bounded).Set(2.5);
        bounded.SetLimits(-10.0, 10.0);
        KZelProperty mood = User(mover, "Mood", DTEnum);
        // The names have to be there before the value, which is an index counted from 0: 2 stands
        // for "cheerful".
        for (const char* name : {"calm", "cross", "cheerful"})
            mood.AddEnumValue(name);
        KZelTypedProperty<int>(mood).Set(2);
        KZelTypedProperty<zelVectorTemplate3<double>>(User(mover, "Aim", DTVector3D))
            .Set(zelVectorTemplate3<double>(0.5, -1.0, 2.0));
        KZelTypedProperty<zelVectorTemplate3<double>>(User(mover, "Tint", DTColor3))
            .Set(zelVectorTemplate3<double>(0.25, 0.5, 0.75));
        KZelTypedProperty<KTime>(User(mover, "Cue", DTTime)).Set(Seconds(1.25));
        // The shift is done on a 64-bit one, as shifting a plain int by 40 is undefined. The
        // value, 1099511627776, has nothing in its lower 32 bits, so a format that cut it down
        // would return 0.
        KZelTypedProperty<int64_t>(User(mover, "Serial", DTLongLong)).Set(int64_t(1) << 40);
        mScene->ActiveAnimStackName.Set(KString("Walk"));
    });
}

TEST_F(NativeRoundTripTest, CharactersAndControlSets)
{
    ExpectRoundTrips([&] {
        KZelNode* hips = AddNode("Hips");
        KZelNode* spine = AddNode("Spine", hips);
        KZelNode* hand = AddNode("Hand", spine);
        for (KZelNode* bone : {hips, spine, hand})
            bone->SetNodeAttribute(KZelSkeleton::Create(mScene, (std::string(bone->GetName()) + "Bone").c_str()));
        // CreateCharacter gives an index, and GetCharacter turns it into the character; the
        // control-set plug below is fetched the same way.
        KZelCharacter* hero = mScene->GetCharacter(mScene->CreateCharacter("Hero"));
        ASSERT_NE(hero, nullptr);
        for (const auto& slot : {std::make_pair(eCharacterHips, hips), {eCharacterSpine, spine}, {eCharacterLeftHand, hand}}) {
            KZelCharacterLink link;
            link.mNode = slot.second;
            link.mOffsetT = KZelVector4(0.0, 1.0, 2.0);
            ASSERT_TRUE(hero->SetCharacterLink(slot.first, link));
        }
        // The hand turns in a rotation space of its own, and the floor is known by name alone.
        KZelCharacterLink turned;
        // The same node also fills the left-hand slot above, so one node stands in two slots with
        // different offsets, and each link has to keep its own.
        turned.mNode = hand;
        turned.mOffsetR = KZelVector4(10.0, 0.0, -5.0);
        turned.mOffsetS = KZelVector4(1.0, 2.0, 1.0);
        turned.mHasRotSpace = true;
        turned.mPreRotation = KZelVector4(0.0, 90.0, 0.0);
        turned.mPostRotation = KZelVector4(5.0, 0.0, 0.0);
        turned.mRotOrder = 2;
        turned.mAxisLen = 3.5;
        // Lower limits are active on X and Z and upper ones on Y, each with a value on just those
        // axes: -45 and -10 below, 60 above. A file that mixed up axes or the two ends would not
        // give this back.
        turned.mRLimits.SetLimitMinActive(true, false, true);
        turned.mRLimits.SetLimitMaxActive(false, true, false);
        turned.mRLimits.SetLimitMin(KZelVector4(-45.0, 0.0, -10.0));
        turned.mRLimits.SetLimitMax(KZelVector4(0.0, 60.0, 0.0));
        ASSERT_TRUE(hero->SetCharacterLink(eCharacterRightHand, turned));
        KZelCharacterLink floor;
        floor.mName = "Floor";
        floor.mParentROffset = KZelVector4(0.0, 0.0, 1.5);
        ASSERT_TRUE(hero->SetCharacterLink(eCharacterLeftFloorContact, floor));
        hero->Posture.Set(eCharacterPostureQuadruped);
        hero->ScaleCompensation.Set(0.25);

        // A reference to the set inside the character, so the calls below change the hero itself;
        // a copy would be filled for nothing.
        KZelControlSet& controls = hero->GetControlSet();
        controls.SetType(KZelControlSet::eControlSetFkIk);
        KZelControlSetLink handle;
        handle.mNode = hand;
        ASSERT_TRUE(controls.SetControlSetLink(eCharacterLeftHand, handle));
        KZelEffector effector;
        effector.mNode = hand;
        effector.mTActive = true;
        ASSERT_TRUE(controls.SetEffector(eLeftWristEffector, effector));

        // A second character follows the first, which a control-set plug drives.
        KZelCharacter* follower = mScene->GetCharacter(mScene->CreateCharacter("Follower"));
        ASSERT_NE(follower, nullptr);
        follower->SetInput(eCharacterInputCharacter, hero);
        KZelControlSetPlug* plug = mScene->GetControlSetPlug(mScene->CreateControlSetPlug("HeroRig"));
        ASSERT_NE(plug, nullptr);
        // Called once the type, the link and the effector are set, so that the plug receives the
        // filled set. The plug then becomes the hero's input, which is where the formats keep a
        // control set.
        controls.ToPlug(plug);
        hero->SetInput(eCharacterInputControlSet, plug);
    });
}

TEST_F(NativeRoundTripTest, StacksWithLayersAndTimeWarps)
{
    ExpectRoundTrips([&] {
        KZelNode* mover = AddNode("Mover");
        mover->SetNodeAttribute(KZelNull::Create(mScene, "MoverNull"));
        KZelAnimLayer* base = Take("Walk", "Base");
        // Take returns the layer alone, so the stack is found as the object that the layer is
        // connected to.
        KZelAnimStack* walk = static_cast<KZelAnimStack*>(base->GetDstObject(KZelAnimStack::ClassId, 0));
        KZelTypedProperty<KString>(walk->FindProperty("Description")).Set(KString("a slow walk"));
        // The second layer of Walk. For the version 6 writers KeepFirstLayers takes it out of the
        // scene expected, along with its rotation curve, while Base and the only layer of Run
        // stay.
        KZelAnimLayer* over = KZelAnimLayer::Create(walk, "Over");
        KZelTypedProperty<double>(over->FindProperty("Weight")).Set(40.0);
        KZelTypedProperty<bool>(over->FindProperty("Mute")).Set(true);
        KZelTypedProperty<KZelAnimLayer::EBlendMode>(over->FindProperty("BlendMode"))
            .Set(KZelAnimLayer::eBlendModeCrossfade);
        Key(mover->LclTranslation, base, {{0.0, 1.0f}, {1.0, 2.0f}});
        Key(mover->LclRotation, over, {{0.5, 30.0f}, {1.5, -30.0f}});
        KZelAnimLayer* running = Take("Run", "Fast");
        Key(mover->LclScaling, running, {{0.0, 1.0f}, {0.5, 2.0f}});

        // The walk runs at half speed through a time warp of its own.
        KZelAnimCurve* warp = KZelAnimCurve::Create(mScene, "Slow");
        warp->KeyModifyBegin();
        warp->KeySetValue(warp->KeyAdd(Seconds(0.0)), 0.0f);
        // The warp reaches 1 at two seconds, a slope of one half, which is the half speed.
        warp->KeySetValue(warp->KeyAdd(Seconds(2.0)), 1.0f);
        warp->KeyModifyEnd();
        // The set is filed under the name of the take, so the text has to agree with the stack
        // made above.
        KSet* warps = mScene->AddTakeTimeWarpSet("Walk");
        ASSERT_NE(warps, nullptr);
        // The set stores numbers, so the curve goes in as its address.
        warps->Add(reinterpret_cast<uintptr_t>(warp), 1);
        // The second stack is the active one, so a reader that simply chose the first would be
        // caught.
        mScene->ActiveAnimStackName.Set(KString("Run"));
    });
}

TEST_F(NativeRoundTripTest, TheRichScene)
{
    // The rich scene is made by its own function and not inside mScene, so it goes straight to
    // ExpectRoundTripsOf. It brings many kinds of objects together in one file, where the tests
    // above keep them apart.
    ExpectRoundTripsOf([&] { return MakeRichScene(mManager, "Rich").mScene; });
}

} // namespace
