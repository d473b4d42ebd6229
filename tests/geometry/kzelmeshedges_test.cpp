/*
 * Checks how a mesh builds, finds, adds, redirects and removes its edges, and how crease, hole and
 * smoothness settings are stored beside them. An edge is held as one polygon vertex index: it
 * starts at that corner and ends at the next corner of the same polygon, the last corner wrapping
 * to the first. Small hand-written meshes pin down exact results, while SlowEdges and
 * SlowPolygonsOf recompute the answers by brute force for random meshes. The Begin and End calls
 * put caches around the same queries, so several tests ask one question with and without them and
 * compare the replies.
 */
#include "kzelmeshtestsupport.h"

#include "geometry/kzelmeshinternal.h"

#include <algorithm>
#include <set>

namespace zeltest {
namespace {

typedef KZelLayerElement E;

/// The first polygon vertex of every distinct pair of consecutive corners, in polygon then
/// corner order: the edges a slow walk over every earlier edge finds.
std::vector<int> SlowEdges(const Polygons& polygons)
{
    std::vector<int> edges;
    std::vector<Pair> pairs;
    int first = 0;
    for (const std::vector<int>& polygon : polygons) {
        const int size = static_cast<int>(polygon.size());
        for (int k = 0; k < size; ++k) {
            const int s = polygon[static_cast<size_t>(k)];
            // The remainder closes the polygon. With a single corner, (0 + 1) % 1 is 0, so the
            // corner is paired with itself.
            const int t = polygon[static_cast<size_t>((k + 1) % size)];
            // Both directions are searched because two neighbours wound alike walk their common
            // edge in opposite directions.
            if (std::find(pairs.begin(), pairs.end(), Pair(s, t)) == pairs.end() &&
                std::find(pairs.begin(), pairs.end(), Pair(t, s)) == pairs.end()) {
                pairs.push_back(Pair(s, t));
                // For {0,1,2} and {2,1,3} the second polygon starts at 3. Its corner 2-1 repeats
                // 1-2 and is skipped, so the result is 0, 1, 2, 4, 5.
                edges.push_back(first + k);
            }
        }
        // Advances even for an empty polygon, by 0, so first stays the index of the next polygon's
        // first corner.
        first += size;
    }
    return edges;
}

/// The polygons in which the two points follow each other, either way round.
std::vector<int> SlowPolygonsOf(const Polygons& polygons, Pair edge)
{
    std::vector<int> found;
    for (size_t p = 0; p < polygons.size(); ++p) {
        const std::vector<int>& polygon = polygons[p];
        for (size_t k = 0; k < polygon.size(); ++k) {
            const int s = polygon[k];
            const int t = polygon[(k + 1) % polygon.size()];
            // Adding the size before subtracting 1 keeps the unsigned index from wrapping below
            // zero at the first corner.
            const int r = polygon[(k + polygon.size() - 1) % polygon.size()];
            // Counts uses of the edge's first point, so a polygon that visits that point twice
            // beside the other end is listed twice. For edge 0-1, polygon {0,1,0,2} matches at
            // corners 0 and 2. A two-corner polygon matches once, although both its neighbours are
            // the other end.
            if (s == edge.first && (t == edge.second || r == edge.second))
                found.push_back(static_cast<int>(p));
        }
    }
    return found;
}

class MeshEdgesTest : public MeshFixture
{
};

TEST_F(MeshEdgesTest, TwoTrianglesSharingAnEdge)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}}, 4);
    mesh->BuildMeshEdgeArray();
    EXPECT_EQ(EdgeEnds(mesh), (std::vector<Pair>{{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}}));
    EXPECT_EQ(mesh->Edges(), (std::vector<int>{0, 1, 2, 4, 5}));

    struct Case
    {
        int mStart;
        int mEnd;
        // How many leading edges to search, with -1 for all. The pair 3-2 is edge 4, so 4 misses
        // it and 5 finds it, while 6 exceeds the five edges and yields -1.
        int mExisted;
        int mEdge;
        bool mReversed;
    };
    const Case cases[] = {{2, 1, -1, 1, true}, {1, 2, -1, 1, false}, {3, 2, -1, 4, false}, {2, 3, -1, 4, true},
                          {3, 2, 4, -1, false}, {3, 2, 5, 4, false}, {3, 2, 6, -1, false}, {0, 3, -1, -1, false},
                          {0, 4, -1, -1, false}, {-1, 0, -1, -1, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a call that finds the edge but leaves
        // the flag unwritten fails.
        bool reversed = !c.mReversed;
        EXPECT_EQ(mesh->GetMeshEdgeIndex(c.mStart, c.mEnd, reversed, c.mExisted), c.mEdge)
            << c.mStart << "-" << c.mEnd << " of " << c.mExisted;
        if (c.mEdge >= 0) {
            EXPECT_EQ(reversed, c.mReversed) << c.mStart << "-" << c.mEnd;
        }
    }
    // The arguments are a polygon and a corner within it. Corner 0 of polygon 1 starts the pair
    // 2-1, which is edge 1 walked backwards. Corner 3 and polygon 2 do not exist.
    EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(1, 0), 1);
    EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(1, 2), 4);
    EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(1, 3), -1);
    EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(2, 0), -1);
}

TEST_F(MeshEdgesTest, AQuadClosesOnItsFirstCornerWithAndWithoutTheCache)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2, 3}}, 4);
    mesh->BuildMeshEdgeArray();
    ASSERT_EQ(mesh->GetMeshEdgeCount(), 4);
    // The first pass ends a cache that was never begun, which has to be harmless. The last pass
    // shows that the plain path still works after a cache has been used.
    for (bool cached : {false, true, false}) {
        if (cached)
            mesh->BeginGetMeshEdgeVertices();
        else
            mesh->EndGetMeshEdgeVertices();
        // The fourth edge is the telling one: it starts at polygon vertex 3 and must wrap to point
        // 0 instead of reading on past the polygon.
        EXPECT_EQ(EdgeEnds(mesh), (std::vector<Pair>{{0, 1}, {1, 2}, {2, 3}, {3, 0}})) << cached;
        Pair outside;
        mesh->GetMeshEdgeVertices(4, outside.first, outside.second);
        EXPECT_EQ(outside, Pair(-1, -1)) << cached;
        mesh->GetMeshEdgeVertices(-1, outside.first, outside.second);
        EXPECT_EQ(outside, Pair(-1, -1)) << cached;
    }

    // An edge pointed past the polygon vertices leads nowhere.
    mesh->SetMeshEdge(0, 9);
    Pair nowhere;
    mesh->GetMeshEdgeVertices(0, nowhere.first, nowhere.second);
    EXPECT_EQ(nowhere, Pair(-1, -1));
    // Writing to an edge beyond the count must not enlarge the array.
    mesh->SetMeshEdge(7, 0);
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 4);
}

TEST_F(MeshEdgesTest, SharedRepeatedEmptyAndDegenerateCorners)
{
    struct Case
    {
        const char* mWhat;
        Polygons mPolygons;
        std::vector<Pair> mEdges;
    };
    // Pairs are compared without direction, and a point paired with itself counts as an edge. In
    // {0,0,1} the corners give 0-0, 0-1 and 1-0, and the last repeats the second, leaving two
    // edges.
    const Case cases[] = {
        {"three polygons on one edge",
         {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}},
         {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 1}, {1, 4}, {4, 0}}},
        {"an empty polygon", {{}, {0, 1, 2}, {}}, {{0, 1}, {1, 2}, {2, 0}}},
        {"a corner repeated", {{0, 0, 1}}, {{0, 0}, {0, 1}}},
        {"a one-corner polygon", {{2}}, {{2, 2}}},
        {"the same direction twice", {{0, 1, 2}, {0, 1, 3}}, {{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 0}}},
    };
    for (const Case& c : cases) {
        OpenMesh* mesh = MakeMesh(c.mPolygons, 5);
        mesh->BuildMeshEdgeArray();
        EXPECT_EQ(EdgeEnds(mesh), c.mEdges) << c.mWhat;
    }
}

// The scan over the edge array serves as the reference here. The hashed table and the bracketed
// look-ups must return the same edge and direction, even for edges that point nowhere or repeat a
// pair.
TEST_F(MeshEdgesTest, BuildingMatchesTheSlowWalkOnRandomMeshes)
{
    // A fixed seed makes a failing round repeatable, and the round number in the messages
    // identifies it.
    std::mt19937 random(36);
    int adds = 0;
    for (int round = 0; round < 40; ++round) {
        const Polygons polygons = RandomPolygons(random, 30, 8);
        OpenMesh* mesh = MakeMesh(polygons, 8);
        mesh->BuildMeshEdgeArray();
        ASSERT_EQ(mesh->Edges(), SlowEdges(polygons)) << round;
        // Edges pointed elsewhere and edges added: the hashed look-ups, alone or bracketed by
        // the cache, give the scan's answers.
        std::uniform_int_distribution<int> position(-1, mesh->GetPolygonVertexCount());
        for (int change = 0; change < 3; ++change) {
            mesh->SetMeshEdge(change, position(random));
            // Unchecked adding can store a pair that is already an edge, so the look-ups also have
            // to agree on which duplicate wins.
            mesh->AddMeshEdgeIndex(change, change + 1, false);
        }
        // Halving the count drops edges from the end, so pairs that polygons still contain may no
        // longer be found.
        mesh->SetMeshEdgeCount(mesh->GetMeshEdgeCount() / 2);
        // Built only after the changes above, so that it describes the edges the scan is about to
        // read.
        const KZelMeshEdgeTable table(*mesh);
        std::vector<std::pair<int, bool>> scanned;
        // The points are 0 to 7, so -1 and 8 add one invalid point on each side.
        for (int s = -1; s <= 8; ++s) {
            for (int t = -1; t <= 8; ++t) {
                bool reversed = false;
                // The flag is forwarded by reference, so the stored pair takes the value the call
                // has just written. Every seventh round limits the search to the first five edges.
                scanned.emplace_back(mesh->GetMeshEdgeIndex(s, t, reversed, round % 7 == 0 ? 5 : -1), reversed);
                bool hashed = false;
                const int edge = table.Find(s, t, hashed);
                // The table has no limit argument, so it is compared with a fresh unlimited scan
                // and not with the entry just stored. This call also rewrites reversed for the
                // check below.
                ASSERT_EQ(edge, mesh->GetMeshEdgeIndex(s, t, reversed)) << round << ": " << s << "-" << t;
                if (edge >= 0) {
                    ASSERT_EQ(hashed, reversed);
                }
            }
        }
        mesh->BeginGetMeshEdgeVertices();
        // The second pass repeats every question after the first has added an edge and taken it
        // away again, so leftovers of that edge in the cache would show up as a changed answer.
        for (int pass = 0; pass < 2; ++pass) {
            // Steps through scanned in the order it was filled, so these two loops must keep the
            // bounds and nesting of the loops above.
            size_t at = 0;
            for (int s = -1; s <= 8; ++s) {
                for (int t = -1; t <= 8; ++t) {
                    bool reversed = false;
                    const int edge = mesh->GetMeshEdgeIndex(s, t, reversed, round % 7 == 0 ? 5 : -1);
                    ASSERT_EQ(edge, scanned[at].first) << round << " bracketed: " << s << "-" << t;
                    if (edge >= 0) {
                        ASSERT_EQ(reversed, scanned[at].second);
                    }
                    ++at;
                }
            }
            // An edge added inside the bracket is seen at once.
            const int from = pass == 0 ? 0 : 5;
            // The checked form returns -1 when the pair is already an edge or when no polygon
            // joins the points, so many rounds add nothing.
            const int added = mesh->AddMeshEdgeIndex(from, 7, true);
            if (added >= 0) {
                ++adds;
                bool reversed = false;
                ASSERT_EQ(mesh->GetMeshEdgeIndex(7, from, reversed), added) << round;
                // The new edge is the last one, so cutting the count to its index removes just
                // that edge and restores the state scanned was taken from.
                mesh->SetMeshEdgeCount(added);
            }
        }
        mesh->EndGetMeshEdgeVertices();
        mesh->Destroy();
    }
    // Guards against a vacuous pass: at least one round has to have taken the branch that adds an
    // edge.
    EXPECT_GT(adds, 0);
}

TEST_F(MeshEdgesTest, FindingThePolygonOfAnEdge)
{
    // Empty polygons share their start with the next one: polygons 2, 3 and 4 all start at polygon
    // vertex 3. The answer has to be 4, the one that actually holds the corner.
    OpenMesh* mesh = MakeMesh({{}, {0, 1, 2}, {}, {}, {2, 1, 3}, {}}, 4);
    mesh->SetMeshEdgeCount(8);
    // Valid positions are 0 to 5, so 6 is the first one past the end and belongs to no polygon,
    // not even the empty last one.
    const int polygonVertices[] = {0, 2, 3, 5, 6, -1, 9, 4};
    const int polygons[] = {1, 1, 4, 4, -1, -1, -1, 4};
    for (int e = 0; e < 8; ++e) {
        mesh->SetMeshEdge(e, polygonVertices[e]);
        EXPECT_EQ(mesh->FindPolygonIndex(e), polygons[e]) << polygonVertices[e];
    }
    EXPECT_EQ(mesh->FindPolygonIndex(8), -1);
    EXPECT_EQ(mesh->FindPolygonIndex(-1), -1);
}

TEST_F(MeshEdgesTest, AddingAndPointingEdges)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}}, 5);
    mesh->BuildMeshEdgeArray();
    EXPECT_EQ(mesh->AddMeshEdgeIndex(2, 1, true), -1) << "an edge already";
    EXPECT_EQ(mesh->AddMeshEdgeIndex(0, 3, false), -1) << "no polygon joins them";
    EXPECT_EQ(mesh->AddMeshEdgeIndex(0, 4, false), -1);
    EXPECT_EQ(mesh->AddMeshEdgeIndex(-1, 0, false), -1);
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 5);
    EXPECT_EQ(mesh->AddMeshEdgeIndexForPolygon(1, 1), -1) << "its pair is an edge";
    EXPECT_EQ(mesh->AddMeshEdgeIndexForPolygon(1, 3), -1);

    // Without a check, a pair is added again, at its first occurrence.
    EXPECT_EQ(mesh->AddMeshEdgeIndex(2, 1, false), 5);
    EXPECT_EQ(mesh->Edges().back(), 1);
    EXPECT_EQ(mesh->SetMeshEdgeIndex(5, 3, 2, false), 5);
    EXPECT_EQ(mesh->Edges().back(), 5);
    // The results differ by reason: -2 means the pair is already an edge, and -1 means that the
    // edge index is out of range or that no polygon joins the points.
    EXPECT_EQ(mesh->SetMeshEdgeIndex(5, 3, 2, true), -2);
    EXPECT_EQ(mesh->SetMeshEdgeIndex(5, 3, 2, true, 4), 5) << "edge 4 not searched";
    EXPECT_EQ(mesh->SetMeshEdgeIndex(6, 3, 2, false), -1);
    EXPECT_EQ(mesh->SetMeshEdgeIndex(5, 0, 3, false), -1);

    // This overload takes an edge, a polygon and a corner, and it returns success as a bool.
    // Corner 0 of polygon 1 starts the pair 2-1.
    EXPECT_FALSE(mesh->SetMeshEdgeIndex(0, 1, 0)) << "the pair 2-1 is an edge";
    mesh->SetMeshEdgeCount(2);
    // With edges 2 to 4 cut off, 3-2 is free again. Polygon 1 starts at 3, so its corner 2 is
    // stored as 5.
    EXPECT_TRUE(mesh->SetMeshEdgeIndex(1, 1, 2));
    EXPECT_EQ(mesh->Edges(), (std::vector<int>{0, 5}));
    EXPECT_FALSE(mesh->SetMeshEdgeIndex(2, 1, 2));
    EXPECT_FALSE(mesh->SetMeshEdgeIndex(1, 1, 3));
    EXPECT_FALSE(mesh->SetMeshEdgeIndex(1, 2, 0));
}

// Through the lookup, a pair is found by the uses of its start; existence is the last edge
// recorded from each point.
TEST_F(MeshEdgesTest, AddingThroughTheLookup)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}}, 4);
    mesh->BeginAddMeshEdgeIndex();
    const Pair pairs[] = {{0, 1}, {2, 1}, {0, 2}, {1, 3}, {3, 2}};
    for (const Pair& pair : pairs)
        EXPECT_GE(mesh->AddMeshEdgeIndex(pair.first, pair.second, false), 0) << pair.first << "-" << pair.second;
    // 2-1 is found at the corner before 2's first use: polygon vertex 1, directed 1 to 2.
    EXPECT_EQ(mesh->Edges(), (std::vector<int>{0, 1, 2, 4, 5}));
    // Adds a sixth edge to redirect. The pair 3-2 is refused either way round, but 1-2 is let
    // through although edge 1 holds it, because 1-3 was recorded from point 1 later and took its
    // place.
    mesh->SetMeshEdgeCount(6);
    EXPECT_EQ(mesh->SetMeshEdgeIndex(5, 3, 2, true), -2) << "the last edge recorded from 3 ends at 2";
    EXPECT_EQ(mesh->SetMeshEdgeIndex(5, 2, 3, true), -2);
    EXPECT_EQ(mesh->SetMeshEdgeIndex(5, 1, 2, true), 5) << "the last edge recorded from 1 ends at 3";
    EXPECT_EQ(mesh->Edges()[5], 1);
    mesh->EndAddMeshEdgeIndex();
    EXPECT_EQ(mesh->SetMeshEdgeIndex(5, 1, 2, true), -2) << "the scan sees every edge";

    // A lookup begun over edges that exist records them.
    mesh->SetMeshEdgeCount(5);
    // The existing edges are recorded in array order, so 1-3 at index 3 replaces 1-2 at index 1 as
    // the last edge from point 1.
    mesh->BeginAddMeshEdgeIndex();
    EXPECT_EQ(mesh->SetMeshEdgeIndex(4, 1, 3, true), -2);
    EXPECT_EQ(mesh->SetMeshEdgeIndex(4, 2, 1, true), 4) << "1-2 was recorded before 1-3";
    mesh->EndAddMeshEdgeIndex();
}

TEST_F(MeshEdgesTest, RemovingListedEdgesTakesTheirValues)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}}, 4);
    mesh->BuildMeshEdgeArray();
    KZelLayerElementSmoothing* smoothing =
        Element<KZelLayerElementSmoothing>(mesh, E::eSmoothing, E::eByEdge, E::eDirect);
    KZelLayerElementVisibility* visibility =
        Element<KZelLayerElementVisibility>(mesh, E::eVisibility, E::eByEdge, E::eIndexToDirect);
    KZelLayerElementCrease* creases = Element<KZelLayerElementCrease>(mesh, E::eEdgeCrease, E::eByPolygon, E::eDirect);
    // Each value carries its edge number, so the survivors show exactly which entries were taken
    // out.
    for (int e = 0; e < 5; ++e) {
        smoothing->GetDirectArray().Add(10 + e);
        visibility->GetIndexArray().Add(20 + e);
        creases->GetDirectArray().Add(1.0);
    }

    struct Case
    {
        std::vector<int> mList;
        int mResult;
    };
    // The list must be strictly ascending and within the edges. These break that by order, by
    // range, by a repeat and by a negative index, and the unchanged count shows that nothing is
    // removed before the list is refused.
    for (const Case& c : {Case{{4, 2}, -1}, Case{{2, 5}, -1}, Case{{2, 2}, -1}, Case{{-1, 2}, -1}}) {
        KArrayTemplate<int> list;
        for (int e : c.mList)
            list.Add(e);
        EXPECT_EQ(mesh->RemoveDuplicatedEdges(list), c.mResult);
        EXPECT_EQ(mesh->GetMeshEdgeCount(), 5);
    }
    KArrayTemplate<int> none;
    EXPECT_EQ(mesh->RemoveDuplicatedEdges(none), 0);

    KArrayTemplate<int> list;
    list.Add(2);
    list.Add(4);
    EXPECT_EQ(mesh->RemoveDuplicatedEdges(list), 2);
    // Edges 2 and 4 were 2-0 and 3-2. The rest close up in order, so the former edge 3 becomes
    // edge 2 and its values 13 and 23 move with it.
    EXPECT_EQ(EdgeEnds(mesh), (std::vector<Pair>{{0, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(ValuesOf(smoothing->GetDirectArray()), (std::vector<int>{10, 11, 13}));
    EXPECT_EQ(ValuesOf(visibility->GetIndexArray()), (std::vector<int>{20, 21, 23}));
    EXPECT_EQ(creases->GetDirectArray().GetCount(), 5) << "not mapped by edge";

    OpenMesh* bare = MakeMesh({{0, 1, 2}}, 3);
    bare->BuildMeshEdgeArray();
    EXPECT_EQ(bare->RemoveDuplicatedEdges(list), -1) << "no layer 0";
}

TEST_F(MeshEdgesTest, ComponentMapsListExactlyTheConsecutiveUses)
{
    std::mt19937 random(3636);
    for (int round = 0; round < 30; ++round) {
        const Polygons polygons = RandomPolygons(random, 25, 7);
        OpenMesh* mesh = MakeMesh(polygons, 7);
        mesh->BuildMeshEdgeArray();
        // The entries of item i lie in mData from mOffsets[i] up to, but not including, mOffsets[i
        // + 1], which is why there is one more offset than items.
        KZelMesh::KZelComponentMap edgeToPolygons;
        KZelMesh::KZelComponentMap polygonToEdges;
        mesh->ComputeComponentMaps(edgeToPolygons, polygonToEdges);
        const std::vector<Pair> ends = EdgeEnds(mesh);
        ASSERT_EQ(edgeToPolygons.mOffsets.GetCount(), mesh->GetMeshEdgeCount() + 1);
        ASSERT_EQ(polygonToEdges.mOffsets.GetCount(), mesh->GetPolygonCount() + 1);
        // Filled while walking the edges upwards, so each polygon's expected edges are ascending,
        // with repeats wherever an edge lists the polygon twice.
        std::vector<std::vector<int>> touching(polygons.size());
        for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
            std::vector<int> listed;
            for (int i = edgeToPolygons.mOffsets[e]; i < edgeToPolygons.mOffsets[e + 1]; ++i)
                listed.push_back(edgeToPolygons.mData[i]);
            ASSERT_EQ(listed, SlowPolygonsOf(polygons, ends[static_cast<size_t>(e)])) << round << ": edge " << e;
            for (int p : listed)
                touching[static_cast<size_t>(p)].push_back(e);
        }
        for (size_t p = 0; p < polygons.size(); ++p) {
            std::vector<int>& expected = touching[p];
            // A polygon has exactly one slot per corner. Alone in a mesh, {0,0,1} is listed twice
            // by each of its two edges, giving 0, 0, 1, 1, which is cut to 0, 0, 1. A two-corner
            // polygon uses one edge once, and its spare slot holds 0.
            expected.resize(std::min(expected.size(), polygons[p].size()));
            expected.resize(polygons[p].size(), 0);
            const int from = polygonToEdges.mOffsets[static_cast<int>(p)];
            ASSERT_EQ(polygonToEdges.mOffsets[static_cast<int>(p) + 1] - from, static_cast<int>(polygons[p].size()));
            std::vector<int> slots;
            for (size_t k = 0; k < polygons[p].size(); ++k)
                slots.push_back(polygonToEdges.mData[from + static_cast<int>(k)]);
            ASSERT_EQ(slots, expected) << round << ": polygon " << p;
        }
        mesh->Destroy();
    }
}

TEST_F(MeshEdgesTest, CreasesAndHolesLiveInTheirElements)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}}, 4);
    mesh->BuildMeshEdgeArray();
    EXPECT_EQ(mesh->GetEdgeCreaseInfo(0), 0.0) << "no element";
    EXPECT_FALSE(mesh->SetEdgeCreaseInfo(0, 1.0));
    KZelLayerElementArrayTemplate<double>* values = nullptr;
    EXPECT_FALSE(mesh->GetEdgeCreaseInfoArray(&values));
    EXPECT_EQ(values, nullptr);

    KZelLayerElementCrease* edges = Element<KZelLayerElementCrease>(mesh, E::eEdgeCrease, E::eByEdge, E::eDirect);
    // Setting a value never grows the array: the element must exist, be mapped as expected and
    // already have an entry at that index.
    EXPECT_FALSE(mesh->SetEdgeCreaseInfo(0, 1.0)) << "an empty array";
    edges->GetDirectArray().Resize(5);
    EXPECT_TRUE(mesh->SetEdgeCreaseInfo(4, 0.5));
    EXPECT_FALSE(mesh->SetEdgeCreaseInfo(5, 0.5));
    EXPECT_FALSE(mesh->SetEdgeCreaseInfo(-1, 0.5));
    EXPECT_EQ(mesh->GetEdgeCreaseInfo(4), 0.5);
    EXPECT_EQ(mesh->GetEdgeCreaseInfo(5), 0.0);
    ASSERT_TRUE(mesh->GetEdgeCreaseInfoArray(&values));
    // The caller receives the element's own array, not a copy.
    EXPECT_EQ(values, &edges->GetDirectArray());
    KArrayTemplate<double> given;
    for (double value : {0.1, 0.2, 0.3})
        given.Add(value);
    // Only as many values as are given get written. Three values replace entries 0 to 2, and entry
    // 4 keeps its 0.5.
    EXPECT_TRUE(mesh->SetEdgeCreaseInfoArray(&given));
    EXPECT_EQ(edges->GetDirectArray().GetAt(2), 0.3);
    EXPECT_EQ(edges->GetDirectArray().GetAt(4), 0.5) << "past the given values";
    EXPECT_FALSE(mesh->SetEdgeCreaseInfoArray(nullptr));
    // The stored 0.3 is still there, but an element not mapped by edge is treated as if it were
    // absent.
    edges->SetMappingMode(E::eByPolygon);
    EXPECT_EQ(mesh->GetEdgeCreaseInfo(2), 0.0) << "mapped otherwise";

    KZelLayerElementCrease* points = Element<KZelLayerElementCrease>(mesh, E::eVertexCrease, E::eByVertice, E::eDirect);
    points->GetDirectArray().Resize(4);
    EXPECT_TRUE(mesh->SetVertexCreaseInfo(3, 2.0));
    EXPECT_FALSE(mesh->SetVertexCreaseInfo(4, 2.0));
    EXPECT_EQ(mesh->GetVertexCreaseInfo(3), 2.0);
    EXPECT_TRUE(mesh->SetVertexCreaseInfoArray(&given));
    EXPECT_EQ(mesh->GetVertexCreaseInfo(1), 0.2);
    EXPECT_TRUE(mesh->GetVertexCreaseInfoArray(&values));

    KZelLayerElementHole* holes = Element<KZelLayerElementHole>(mesh, E::eHole, E::eByPolygon, E::eDirect);
    EXPECT_FALSE(mesh->GetPolyHoleInfo(1));
    holes->GetDirectArray().Resize(2);
    EXPECT_TRUE(mesh->SetPolyHoleInfo(1, true));
    EXPECT_FALSE(mesh->SetPolyHoleInfo(2, true));
    EXPECT_TRUE(mesh->GetPolyHoleInfo(1));
    KArrayTemplate<bool> flags;
    flags.Add(true);
    EXPECT_TRUE(mesh->SetPolyHoleInfoArray(&flags));
    EXPECT_TRUE(mesh->GetPolyHoleInfo(0));
    KZelLayerElementArrayTemplate<bool>* holeValues = nullptr;
    EXPECT_TRUE(mesh->GetPolyHoleInfoArray(&holeValues));
    holes->SetMappingMode(E::eByVertice);
    EXPECT_FALSE(mesh->GetPolyHoleInfo(0)) << "mapped otherwise";
}

TEST_F(MeshEdgesTest, SmoothnessSettingsAreStoredCopiedAndReset)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2}}, 3);
    mesh->SetMeshSmoothness(KZelMesh::EMeshSmoothness(2));
    // Negative division levels are stored as 0, for the preview setting here and for the render
    // setting further down.
    mesh->SetMeshPreviewDivisionLevels(-3);
    mesh->SetMeshRenderDivisionLevels(4);
    mesh->SetDisplaySubdivisions(true);
    mesh->SetBoundaryRule(KZelMesh::EBoundaryRule(7));
    mesh->SetPreserveBorders(true);
    mesh->SetPreserveHardEdges(true);
    mesh->SetPropagateEdgeHardness(true);
    EXPECT_EQ(mesh->GetMeshPreviewDivisionLevels(), 0);
    EXPECT_EQ(mesh->GetBoundaryRule(), 7);

    OpenMesh* copy = Make<OpenMesh>("copy");
    copy->Copy(*mesh);
    for (const KZelMesh* m : {static_cast<KZelMesh*>(mesh), static_cast<KZelMesh*>(copy)}) {
        EXPECT_EQ(m->GetMeshSmoothness(), 2);
        EXPECT_EQ(m->GetMeshRenderDivisionLevels(), 4);
        EXPECT_TRUE(m->GetDisplaySubdivisions());
        EXPECT_EQ(m->GetBoundaryRule(), 7);
        EXPECT_TRUE(m->GetPreserveBorders());
        EXPECT_TRUE(m->GetPreserveHardEdges());
        EXPECT_TRUE(m->GetPropagateEdgeHardness());
    }
    copy->SetMeshRenderDivisionLevels(-1);
    EXPECT_EQ(copy->GetMeshRenderDivisionLevels(), 0);
    // Only the original is reset, after the copy has been compared, so the zeros below come from
    // Reset and not from the setters.
    mesh->Reset();
    EXPECT_EQ(mesh->GetMeshSmoothness(), 0);
    EXPECT_EQ(mesh->GetMeshRenderDivisionLevels(), 0);
    EXPECT_FALSE(mesh->GetDisplaySubdivisions());
    EXPECT_EQ(mesh->GetBoundaryRule(), 0);
    EXPECT_FALSE(mesh->GetPropagateEdgeHardness());
}

// A reset mesh builds its edges anew: a cache kept from the old polygons would end the
// triangle's last edge at the quad's fourth corner.
TEST_F(MeshEdgesTest, ResetEndsTheAccelerators)
{
    OpenMesh* mesh = MakeMesh({{0, 1, 2, 3}}, 4);
    mesh->BuildMeshEdgeArray();
    // Both accelerators are left open on purpose, so that Reset is what has to end them.
    mesh->BeginGetMeshEdgeVertices();
    mesh->BeginAddMeshEdgeIndex();
    mesh->Reset();
    mesh->InitControlPoints(4);
    mesh->BeginPolygon();
    for (int corner : {0, 1, 2})
        mesh->AddPolygon(corner);
    mesh->BuildMeshEdgeArray();
    EXPECT_EQ(EdgeEnds(mesh), (std::vector<Pair>{{0, 1}, {1, 2}, {2, 0}}));
    mesh->SetMeshEdgeCount(4);
    // Here 2-0 is edge 2. The quad had no edge between those points, so records kept from it would
    // let the pair through.
    EXPECT_EQ(mesh->SetMeshEdgeIndex(3, 2, 0, true), -2) << "existence by the scan";
}

} // namespace
} // namespace zeltest
