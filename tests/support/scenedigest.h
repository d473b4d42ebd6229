/*
 * Turns a document into a two-level map of text, from object key to entry name to value, which can
 * be compared, hashed and explained without the document. Of lets a Builder fill the map in three
 * phases: collect the objects that can be reached, give each a key, then write each object's
 * entries. The phases cannot be mixed, because the text of one object names others by key and
 * those keys must exist by then. Array texts share one form, the count and then items after
 * kSeparator, which Differences takes apart again to point at the first item that changed.
 */
#ifndef ZEL_TESTS_SUPPORT_SCENEDIGEST_H
#define ZEL_TESTS_SUPPORT_SCENEDIGEST_H

// A digest of a whole document, as named entries of text: every object's class, name (with
// its initial name and namespace), flags, properties (type, flags, value, limits, enum names,
// sources), its source and destination connections, and what it holds outside its properties
// (control points, polygons, edges, layer elements, user-data columns, NURBS, patch and line
// settings, cluster and skin weights, shape indices, blend-shape weights, pose entries, node
// pivot sets and limits, character control sets and links, file names, curve keys); then the
// document information, the take descriptions and the takes' time warps.
//
// Objects are named by class, name and occurrence, never by address, so that a digest is the
// same in another process and after a file is written and read back (as far as the file
// keeps the scene). Occurrences are counted along the connections - the scene's top objects
// in name order, then each object's sources in their order - so that objects that share a
// name (clusters, layers) are told apart by where they hang, not by the order of creation.
// An object without a name (a curve) is named after the object it hangs from as well, so that
// one such object gone or new does not renumber all that follow.

#include "animation/kzelanimcurve.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelgeometrybase.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayercontainer.h"
#include "geometry/kzelline.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelvideo.h"
#include "math/kzellimits.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kname.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelnode.h"
#include "scene/kzelpose.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "scenecompare.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zeltest {

// What goes into a digest. The digest does not store its options, so only digests made with equal
// options can be compared; otherwise the options themselves show up as differences.
struct SceneDigestOptions
{
    /// Hierarchical property names left out on every object.
    std::set<std::string> mIgnoredProperties;
    /// Classes whose objects are left out, with their connections: by default the animation
    /// evaluator, which a scene makes when it is first asked for and no file holds.
    std::set<std::string> mIgnoredClasses{"KZelAnimEvalClassic"};
    /// The property flags compared; a round trip through a file keeps only some of them.
    unsigned int mPropertyFlags = ~0u;
    /// Whether the order of every list of connections counts: a document's members, every
    /// object's destinations and a property's sources come in no order a file keeps, but a
    /// write must leave them in the order it found them.
    bool mConnectionOrder = false;
};

/// The digest of a document: entries "object what" -> text.
class SceneDigest
{
public:
    typedef zelsdk_2012_0::KZelObject Object;
    typedef zelsdk_2012_0::KZelProperty Property;
    typedef zelsdk_2012_0::KZelDocument Document;

    // The result holds text and no pointers into the document. It can be taken before a change,
    // kept while the document changes or goes away, and compared with a digest taken afterwards.
    static SceneDigest Of(Document& document, SceneDigestOptions options = SceneDigestOptions());

    /// Per object (by key, and "document" for the document's own texts): what -> text.
    typedef std::map<std::string, std::map<std::string, std::string>> Entries;

    const Entries& GetEntries() const { return mEntries; }
    // Compares the texts exactly. There is no tolerance as in SceneComparer: a floating-point
    // value that changed in its last digit makes the digests unequal.
    bool operator==(const SceneDigest& other) const { return mEntries == other.mEntries; }
    bool operator!=(const SceneDigest& other) const { return !(*this == other); }

    /// A 64-bit FNV-1a of every entry, the same in every process.
    uint64_t Hash() const
    {
        uint64_t hash = 0xcbf29ce484222325ull;
        auto add = [&hash](const std::string& text) {
            // Read as unsigned char so that bytes above 0x7F enter the hash as 128 to 255, whether
            // or not char is signed on the platform.
            for (unsigned char c : text)
                hash = (hash ^ c) * 0x100000001b3ull;
            // Marks the end of each text with a byte that UTF-8 never contains. Without it the
            // pairs "ab", "c" and "a", "bc" would feed the same bytes and give the same hash.
            hash = (hash ^ 0xFF) * 0x100000001b3ull;
        };
        // Both maps are sorted by their text, so the entries enter the hash in one order, whatever
        // order they were written in.
        for (const auto& object : mEntries) {
            add(object.first);
            for (const auto& entry : object.second) {
                add(entry.first);
                add(entry.second);
            }
        }
        return hash;
    }

    /// What changed from this digest to the other, in words; empty when they are equal. An
    /// object that is gone or new is one difference.
    std::vector<std::string> Differences(const SceneDigest& after, size_t limit = 40) const
    {
        // This digest is the state before, the argument the state after. The first loop reports
        // what is gone, changed or new on this digest's objects, the last one the objects that
        // only the later digest has.
        std::vector<std::string> differences;
        // Drops what exceeds the limit without a sign, so a full list may be incomplete.
        auto note = [&](const std::string& text) {
            if (differences.size() < limit)
                differences.push_back(text);
        };
        for (const auto& object : mEntries) {
            const auto other = after.mEntries.find(object.first);
            // The entries of an object that is gone are not listed one by one; they would push
            // other differences out of the limited list.
            if (other == after.mEntries.end()) {
                note(object.first + " is gone");
                continue;
            }
            for (const auto& entry : object.second) {
                const std::string where = object.first + " " + entry.first;
                const auto value = other->second.find(entry.first);
                if (value == other->second.end())
                    note(where + " is gone (was " + Shortened(entry.second) + ")");
                else if (value->second != entry.second)
                    note(where + ": " + Change(entry.second, value->second));
            }
            // The loop above went by this digest's entry names and could not see names that only
            // the later digest has, such as a property added to the object.
            for (const auto& entry : other->second) {
                if (!object.second.count(entry.first))
                    note(object.first + " " + entry.first + " is new (" + Shortened(entry.second) + ")");
            }
        }
        for (const auto& object : after.mEntries) {
            if (!mEntries.count(object.first))
                note(object.first + " is new");
        }
        return differences;
    }

    /// The differences on one text, for a test's message.
    std::string Explain(const SceneDigest& after) const { return SceneComparer::Join(Differences(after)); }

private:
    // Items steps over this text by a fixed 3 characters, so the two must change together. A value
    // that itself contains " | " is split there too, which affects the wording of a difference but
    // neither equality nor the hash.
    static constexpr const char* kSeparator = " | ";

    // Up to 120 characters are shown whole. A longer text becomes its first 117 and three dots,
    // which is 120 again; the quotes come on top.
    static std::string Shortened(const std::string& text)
    {
        return text.size() <= 120 ? "'" + text + "'" : "'" + text.substr(0, 117) + "...'";
    }

    /// An array's text: its length, then its items after separators.
    static std::vector<std::string> Items(const std::string& text)
    {
        // "2 items | 5 | 7" gives "2 items", "5" and "7". A text without a separator gives itself
        // as the single item, so the result is never empty and element 0 can always be read.
        std::vector<std::string> items;
        size_t start = 0;
        for (size_t at = text.find(kSeparator); at != std::string::npos; at = text.find(kSeparator, start)) {
            items.push_back(text.substr(start, at - start));
            start = at + 3;
        }
        items.push_back(text.substr(start));
        return items;
    }

    /// Arrays say where they first differ and how long they are; other values say both.
    static std::string Change(const std::string& before, const std::string& after)
    {
        const std::vector<std::string> left = Items(before);
        const std::vector<std::string> right = Items(after);
        // One part on each side means plain values or empty arrays, with no item to point at.
        if (left.size() == 1 && right.size() == 1)
            return Shortened(before) + " became " + Shortened(after);
        // Element 0 is the count, so the search starts at 1 and the item number told is one less
        // than the index. From "3 items | 4 | 5 | 6" to "3 items | 4 | 9 | 6" the loop stops at 2,
        // and the text says that item 1 '5' became '9'.
        size_t at = 1;
        while (at < left.size() && at < right.size() && left[at] == right[at])
            ++at;
        std::string text = left[0] + " became " + right[0];
        // When one array is the beginning of the other, the search runs off the shorter one. Then
        // there is no differing pair to show, and the two counts tell the change.
        if (at < left.size() && at < right.size())
            text += ", item " + std::to_string(at - 1) + " " + Shortened(left[at]) + " became " + Shortened(right[at]);
        return text;
    }

    // Nested so that it may write the private mEntries. The walk and its working state stay out of
    // the finished digest.
    class Builder;

    Entries mEntries;
};

/// Walks one document into a digest.
class SceneDigest::Builder
{
public:
    // Keeps a reference to the digest, which must outlive the builder. A builder serves one Build:
    // its found objects, keys and counts are not reset.
    Builder(SceneDigest& digest, SceneDigestOptions options) : mDigest(digest), mOptions(std::move(options)) {}

    // The order of the Name calls fixes the occurrence numbers, and with them the keys. Changing
    // it gives the same document a different digest.
    void Build(Document& document)
    {
        Collect(document);
        // Comes first, so the document has its key before the roots are chosen. It also names what
        // hangs from the document's own properties, and those objects are then no roots either.
        Name(document);
        std::vector<Object*> roots;
        for (Object* object : mFound) {
            // A root is a found object that nothing but documents holds. The others get their keys
            // while their holder is walked.
            if (!mKeys.count(object) && !HasOwner(*object))
                roots.push_back(object);
        }
        // Sorting by class and name makes the numbering independent of the order of a document's
        // members. Roots of equal class and name keep the order in which Collect found them, which
        // is what the stable sort is for.
        std::stable_sort(roots.begin(), roots.end(),
                         [](const Object* a, const Object* b) { return ClassAndName(*a) < ClassAndName(*b); });
        // Each root is walked to its end before the next begins, so an object that two roots share
        // is numbered under the first one.
        for (Object* root : roots)
            Name(*root);
        // In a closed ring each object has an owner, so none was a root. Name passes over objects
        // that already have a key, so this call is harmless for the rest.
        for (Object* object : mFound)
            Name(*object); // what only a cycle reaches
        // Starts only when the naming is finished. An object described earlier could refer to one
        // without a key, which would then read "outside".
        for (Object* object : mFound)
            Describe(*object);
        DescribeDocument(document);
    }

private:
    typedef zelsdk_2012_0::KZelLayerElement Element;

    static std::string ClassAndName(const Object& object)
    {
        return std::string(object.GetRuntimeClassId().GetName()) + "::" + object.GetName();
    }

    // Null counts as ignored, so one call before using a pointer covers both cases.
    bool Ignored(const Object* object) const
    {
        return !object || mOptions.mIgnoredClasses.count(object->GetRuntimeClassId().GetName()) != 0;
    }

    /// Every object the document reaches through sources, objects' and properties'.
    void Collect(Object& document)
    {
        std::vector<Object*> pending{&document};
        // The root node is added on its own, so it is found whether or not it is among the scene's
        // sources. If it is, mFoundSet keeps it from being listed twice.
        if (auto* scene = dynamic_cast<zelsdk_2012_0::KZelScene*>(&document))
            pending.push_back(scene->GetRootNode());
        while (!pending.empty()) {
            Object* object = pending.back();
            pending.pop_back();
            // The insertion tells in one step whether the object is new. This ends cycles and
            // keeps mFound free of duplicates.
            if (Ignored(object) || !mFoundSet.insert(object).second)
                continue;
            mFound.push_back(object);
            // Members are included here, so documents inside the document are walked as well.
            ForEachSource(*object, true, [&](Object* source) { pending.push_back(source); });
        }
    }

    /// The object's sources in order, then its properties' object sources in property order.
    template <typename Visit>
    static void ForEachSource(const Object& object, bool withDocumentMembers, Visit visit)
    {
        // Collect asks for a document's members; Name does not, because they are numbered as
        // sorted roots. The document's properties are visited in both cases. A null source is
        // passed on to visit; both walks drop it through Ignored.
        if (withDocumentMembers || !dynamic_cast<const Document*>(&object)) {
            for (int i = 0; i < object.GetSrcObjectCount(); ++i)
                visit(object.GetSrcObject(i));
        }
        for (Property p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p)) {
            for (int i = 0; i < p.GetSrcObjectCount(); ++i)
                visit(p.GetSrcObject(i));
        }
    }

    /// Hung from something other than a document, or from a property of it.
    bool HasOwner(const Object& object) const
    {
        // An owner that is ignored or was not found never gets a key, so nothing would be named
        // through it. What hangs from it alone has to count as a root.
        auto owns = [this](const Object* owner) {
            return !Ignored(owner) && !dynamic_cast<const Document*>(owner) && mFoundSet.count(owner);
        };
        for (int i = 0; i < object.GetDstObjectCount(); ++i) {
            if (owns(object.GetDstObject(i)))
                return true;
        }
        // A connection to a property counts as hanging from the object that has the property,
        // under the same conditions.
        for (int i = 0; i < object.GetDstPropertyCount(); ++i) {
            if (owns(object.GetDstProperty(i).GetZelObject()))
                return true;
        }
        return false;
    }

    /// The object's key, then its sources' keys depth first (a document's members come as roots).
    void Name(Object& start)
    {
        // Each object with the key of the object it was reached from.
        std::vector<std::pair<Object*, std::string>> pending{{&start, std::string()}};
        while (!pending.empty()) {
            // Copied out of the vector, since pop_back destroys the element before the values are
            // used.
            const auto [object, holder] = pending.back();
            pending.pop_back();
            // The first path to reach an object gives it its key; later paths end here. So does a
            // cycle.
            if (Ignored(object) || mKeys.count(object) || !mFoundSet.count(object))
                continue;
            // Only a nameless object takes its holder's key in front: a curve without a name
            // reached from "KZelNode::arm#0" becomes "KZelNode::arm#0 > KZelAnimCurve::#0". A
            // nameless object that is itself a starting point has no holder and goes by its class
            // alone.
            const std::string name = (*object->GetName() || holder.empty() ? "" : holder + " > ") + ClassAndName(*object);
            // The count belongs to the full name, holder included, so nameless objects are
            // numbered from 0 again under each holder.
            const std::string& key = mKeys[object] = name + "#" + std::to_string(mOccurrences[name]++);
            std::vector<Object*> sources;
            ForEachSource(*object, false, [&](Object* source) { sources.push_back(source); });
            // Pushed in reverse, so that the first source is popped first and all that hangs from
            // it is numbered before the second source.
            for (auto it = sources.rbegin(); it != sources.rend(); ++it)
                pending.emplace_back(*it, key);
        }
    }

    // An object the walk did not name reads "outside" with class and name. It has no number, so
    // two such objects of equal name cannot be told apart.
    std::string KeyOf(const Object* object) const
    {
        if (!object)
            return "(none)";
        const auto found = mKeys.find(object);
        return found != mKeys.end() ? found->second : "outside " + ClassAndName(*object);
    }

    // A second text under the same entry name replaces the first, so the names must differ within
    // an object. Properties are entered with a leading dot, which keeps a property called
    // "sources" apart from the entry of that name.
    void Put(const Object& object, const std::string& what, std::string text)
    {
        mDigest.mEntries[KeyOf(&object)][what] = std::move(text);
    }

    // Gives the shortest text that reads back to the same value, whatever the locale. The value
    // should arrive in its own type: 0.1f gives 0.1, but widened to double it gives
    // 0.10000000149011612. std::to_chars takes no bool, so flags are turned into int by the
    // callers.
    template <typename T>
    static std::string Number(T value)
    {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        // std::to_chars writes no terminating zero; the end comes from its result. 64 characters
        // are more than the longest integer or shortest double form needs.
        return std::string(buffer, result.ptr);
    }

    static std::string Vector(const double* values, int count)
    {
        std::string text = "(";
        for (int i = 0; i < count; ++i)
            text += (i ? " " : "") + Number(values[i]);
        return text + ")";
    }
    // Reads the four components as one array from the address of the first.
    static std::string Vector(const zelsdk_2012_0::KZelVector4& v) { return Vector(&v[0], 4); }

    /// The items of an array, joined so that Differences can point at one.
    template <typename T, typename Format>
    static std::string Array(const T* items, int count, Format format)
    {
        // Change takes the part before the first separator as the count, so this text must come
        // first, also for an empty array.
        std::string text = std::to_string(count) + " items";
        for (int i = 0; i < count; ++i)
            text += kSeparator + format(items[i]);
        return text;
    }

    /// Row by row.
    template <typename M>
    static std::string Matrix(const M& matrix)
    {
        // Index i goes along the rows: i = 6 is row 1, column 2.
        double values[16];
        for (int i = 0; i < 16; ++i)
            values[i] = matrix.Get(i / 4, i % 4);
        return Vector(values, 16);
    }

    void Describe(Object& object)
    {
        // Written for each object, so that one with neither properties nor connections still
        // appears in the digest and can be reported as gone. As in SceneComparer, only the low 20
        // bits of the flags are used.
        Put(object, "object", std::string("flags ") + Number(object.GetObjectFlags() & 0xFFFFF) + ", initial name '" +
                                  object.GetInitialName() + "', namespace '" + object.GetNameSpaceOnly().Buffer() +
                                  "'");
        DescribeConnections(object);
        for (Property p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p)) {
            const std::string name = p.GetHierarchicalName().Buffer();
            if (!mOptions.mIgnoredProperties.count(name))
                Put(object, "." + name, DescribeProperty(p));
        }
        DescribeContent(object);
    }

    // Lists both directions. Objects are written by key, properties by the key of their object, a
    // dot and their name; within each list the objects come first until it is sorted.
    void DescribeConnections(const Object& object)
    {
        std::vector<std::string> sources, destinations;
        for (int i = 0; i < object.GetSrcObjectCount(); ++i) {
            if (!Ignored(object.GetSrcObject(i)))
                sources.push_back(KeyOf(object.GetSrcObject(i)));
        }
        for (int i = 0; i < object.GetSrcPropertyCount(); ++i)
            sources.push_back(PropertyKey(object.GetSrcProperty(i)));
        for (int i = 0; i < object.GetDstObjectCount(); ++i) {
            if (!Ignored(object.GetDstObject(i)))
                destinations.push_back(KeyOf(object.GetDstObject(i)));
        }
        for (int i = 0; i < object.GetDstPropertyCount(); ++i)
            destinations.push_back(PropertyKey(object.GetDstProperty(i)));
        // A document's members, and anything's destinations, have no order a file keeps.
        if (!mOptions.mConnectionOrder) {
            // The sources of an object that is not a document keep their order in either mode, so
            // a changed order there is a difference.
            if (dynamic_cast<const Document*>(&object))
                std::sort(sources.begin(), sources.end());
            std::sort(destinations.begin(), destinations.end());
        }
        Put(object, "sources", Joined(sources));
        Put(object, "destinations", Joined(destinations));
    }

    static std::string Joined(const std::vector<std::string>& items)
    {
        return Array(items.data(), static_cast<int>(items.size()), [](const std::string& item) { return item; });
    }

    std::string PropertyKey(const Property& property) const
    {
        return KeyOf(property.GetZelObject()) + "." + property.GetHierarchicalName().Buffer();
    }

    // Puts a property on one text. Type, flags and value are always there; limits, enum names and
    // sources follow only when present. A value of 2.5 with flags 3 and a minimum of 0 reads "T
    // flags 3 = 2.5 min 0", where T is the type's name.
    std::string DescribeProperty(const Property& p) const
    {
        using namespace zelsdk_2012_0;
        const KZelDataType type = p.GetPropertyDataType();
        // Masked by the options, so that flags a file does not keep can be taken out of a
        // comparison across a round trip.
        std::string text = std::string(type.GetName()) + " flags " +
                           Number(Flags(p) & mOptions.mPropertyFlags) + " = " +
                           Value(p);
        if (p.HasMinLimit())
            text += " min " + Number(p.GetMinLimit());
        if (p.HasMaxLimit())
            text += " max " + Number(p.GetMaxLimit());
        for (int i = 0; i < p.GetEnumCount(); ++i)
            text += std::string(i ? ", " : " enum ") + p.GetEnumValue(i);
        std::vector<std::string> sources;
        for (int i = 0; i < p.GetSrcObjectCount(); ++i) {
            if (!Ignored(p.GetSrcObject(i)))
                sources.push_back(KeyOf(p.GetSrcObject(i)));
        }
        for (int i = 0; i < p.GetSrcPropertyCount(); ++i)
            sources.push_back(PropertyKey(p.GetSrcProperty(i)));
        // Curve nodes of several layers meet on one property in no order a file keeps.
        if (!mOptions.mConnectionOrder)
            std::sort(sources.begin(), sources.end());
        // Joined brings separators into the text, so Items then takes everything up to the
        // sources' count as element 0. A changed value therefore still shows in Change, in full
        // length.
        if (!sources.empty())
            text += " <- " + Joined(sources);
        return text;
    }

    static unsigned int Flags(const Property& p)
    {
        unsigned int flags = 0;
        // Asks for one bit at a time and builds the number from the answers. If the mask of all
        // flags were 7, the loop would ask for 1, 2 and 4 and stop at 8.
        for (unsigned int bit = 1; bit <= zelsdk_2012_0::ZelPropertyFlags::eZelPropertyFlagsAll; bit <<= 1) {
            if (p.GetFlag(static_cast<zelsdk_2012_0::ZelPropertyFlags::eZelPropertyFlags>(bit)))
                flags |= bit;
        }
        return flags;
    }

    // T must be the C++ type that the type code stands for, since Get receives just an address and
    // the code. The value starts out as zero or empty, so the text is defined even if Get writes
    // nothing.
    template <typename T>
    static T ValueAs(const Property& p, zelsdk_2012_0::EZelType type)
    {
        T value{};
        p.Get(&value, type);
        return value;
    }

    // Chooses by the type code how a value is read and written. Types read under their own code
    // are not converted; the small integers and the text types go through the property's
    // conversion.
    static std::string Value(const Property& p)
    {
        using namespace zelsdk_2012_0;
        const EZelType type = p.GetPropertyDataType().GetType();
        switch (type) {
        case eZelTypeChar:
        case eZelTypeUChar:
        case eZelTypeShort:
        case eZelTypeUShort:
        case eZelTypeUInt:
        case eZelTypeInt:
        case eZelTypeEnum:
        case eZelTypeBool:
        case eZelTypeInt64:
            // A signed 64-bit integer holds the whole range of these types, so one conversion
            // serves them all. A bool reads 0 or 1, an enum its number.
            return Number(ValueAs<int64_t>(p, eZelTypeInt64));
        case eZelTypeUInt64:
            // Kept apart from the signed types, because values above 9223372036854775807 do not
            // fit them.
            return Number(ValueAs<uint64_t>(p, eZelTypeUInt64));
        case eZelTypeHalfFloat:
            // Written as its internal value, without conversion to a float.
            return Number(ValueAs<zelHalfFloat>(p, type).internal_value());
        case eZelTypeFloat:
            return Number(ValueAs<float>(p, type));
        case eZelTypeDouble:
            return Number(ValueAs<double>(p, type));
        case eZelTypeDouble2:
            // The temporary lives to the end of the full expression, so the pointer to its first
            // component is still good while Vector reads it.
            return Vector(&ValueAs<zelVectorTemplate2<double>>(p, type)[0], 2);
        case eZelTypeDouble3:
            return Vector(&ValueAs<zelVectorTemplate3<double>>(p, type)[0], 3);
        case eZelTypeDouble4:
            return Vector(&ValueAs<zelVectorTemplate4<double>>(p, type)[0], 4);
        case eZelTypeDouble44: {
            const zelDouble44 m = ValueAs<zelDouble44>(p, type);
            return Vector(&m[0][0], 4) + Vector(&m[1][0], 4) + Vector(&m[2][0], 4) + Vector(&m[3][0], 4);
        }
        case eZelTypeTime:
            // The time as KTime's own integer, so that no rounding to seconds or frames can hide a
            // difference.
            return Number(ValueAs<KTime>(p, type).Get());
        case eZelTypeBlob: {
            const zelBlob blob = ValueAs<zelBlob>(p, type);
            const auto* bytes = static_cast<const unsigned char*>(blob.Access());
            // Byte by byte as numbers, so that binary data stays readable and Change can point at
            // the first byte that differs.
            return Array(bytes, blob.Size(), [](unsigned char c) { return Number(c); });
        }
        case eZelTypeString:
        case eZelTypeDistance:
        case eZelTypeDateTime:
            return "'" + std::string(ValueAs<KString>(p, eZelTypeString).Buffer()) + "'";
        default:
            // Types not listed above, such as eZelTypeReference, read alike. A change in one of
            // them shows only through the type name, flags, limits or sources around the value.
            return "-";
        }
    }

    // Separate tests instead of a chain, because one object can be of several of these types. It
    // gets the entries of each type it can be cast to.
    void DescribeContent(Object& object)
    {
        using namespace zelsdk_2012_0;
        if (auto* geometry = dynamic_cast<KZelGeometryBase*>(&object))
            DescribeGeometry(*geometry);
        if (auto* mesh = dynamic_cast<KZelMesh*>(&object))
            DescribeMesh(*mesh);
        if (auto* shape = dynamic_cast<KZelShape*>(&object))
            Put(object, "shape indices", Ints(shape->GetControlPointIndices(), shape->GetControlPointIndicesCount()));
        if (auto* cluster = dynamic_cast<KZelCluster*>(&object))
            DescribeCluster(*cluster);
        if (auto* skin = dynamic_cast<KZelSkin*>(&object))
            DescribeSkin(*skin);
        if (auto* channel = dynamic_cast<KZelBlendShapeChannel*>(&object))
            Put(object, "full weights",
                Doubles(channel->GetTargetShapeFullWeights(), channel->GetTargetShapeFullWeightsCount()));
        if (auto* pose = dynamic_cast<KZelPose*>(&object))
            DescribePose(*pose);
        if (auto* node = dynamic_cast<KZelNode*>(&object))
            DescribePivots(*node);
        if (auto* video = dynamic_cast<KZelVideo*>(&object))
            Put(object, "relative file name", video->GetRelativeFileName());
        if (auto* texture = dynamic_cast<KZelFileTexture*>(&object))
            Put(object, "file names", std::string(texture->GetFileName()) + ", " + texture->GetRelativeFileName());
        if (auto* curve = dynamic_cast<KZelAnimCurve*>(&object))
            DescribeCurve(*curve);
        DescribeSurfaces(object);
        if (auto* line = dynamic_cast<KZelLine*>(&object))
            Put(object, "line", Ints(line->GetIndexArray()->GetArray(), line->GetIndexArraySize()) + " ends " +
                                    Ints(line->GetEndPointArray()->GetArray(), line->GetEndPointCount()));
        if (auto* character = dynamic_cast<KZelCharacter*>(&object)) {
            DescribeControlSet(*character);
            DescribeCharacterLinks(*character);
        }
    }

    /// The character's links: node, template name, offsets and rotation space of each.
    void DescribeCharacterLinks(zelsdk_2012_0::KZelCharacter& character)
    {
        using namespace zelsdk_2012_0;
        std::vector<std::string> links;
        for (int id = 0; id < eCharacterLastNodeId; ++id) {
            KZelCharacterLink link;
            // A slot with neither a node nor a name counts as unused. The id stands in front of
            // each link, so leaving slots out does not blur which ones are in use.
            if (!character.GetCharacterLink(static_cast<ECharacterNodeId>(id), &link) || (!link.mNode && link.mName.IsEmpty()))
                continue;
            std::string text = Number(id) + " " + KeyOf(link.mNode) + " '" + link.mName.Buffer() + "' offsets " +
                               Vector(link.mOffsetT) + Vector(link.mOffsetR) + Vector(link.mOffsetS) +
                               Vector(link.mParentROffset);
            if (link.mHasRotSpace) {
                // The six flags are written as digits, minimum x, y, z and then maximum x, y, z:
                // 100011 means a minimum on x and a maximum on y and z.
                bool min[3], max[3];
                link.mRLimits.GetLimitMinActive(min[0], min[1], min[2]);
                link.mRLimits.GetLimitMaxActive(max[0], max[1], max[2]);
                text += " rotation space " + Vector(link.mPreRotation) + Vector(link.mPostRotation) + " order " +
                        Number(link.mRotOrder) + " axis " + Number(link.mAxisLen) + " limits " +
                        Number(int(min[0])) + Number(int(min[1])) + Number(int(min[2])) + Number(int(max[0])) +
                        Number(int(max[1])) + Number(int(max[2])) + Vector(link.mRLimits.GetLimitMin()) +
                        Vector(link.mRLimits.GetLimitMax());
            }
            links.push_back(text);
        }
        // Written even when there are no links, as "0 items", so that gaining the first link shows
        // as a changed entry.
        Put(character, "links", Joined(links));
    }

    /// The settings, knots and multiplicities of NURBS, NURBS surfaces and curves, and patches.
    void DescribeSurfaces(Object& object)
    {
        using namespace zelsdk_2012_0;
        if (auto* grid = dynamic_cast<KZelNurbsGrid*>(&object)) {
            Put(object, "grid", "orders " + Number(grid->GetUOrder()) + " " + Number(grid->GetVOrder()) + " counts " +
                                    Number(grid->GetUCount()) + " " + Number(grid->GetVCount()) + " steps " +
                                    Number(grid->GetUStep()) + " " + Number(grid->GetVStep()) + " mode " +
                                    Number(static_cast<int>(grid->GetSurfaceMode())));
            // Two arrays in one entry, which Items splits as if they were one. With three U knots
            // the parts are "3 items", three numbers, the last of them followed by " and " and the
            // V count, then the V knots; a difference at item 3 is thus the first V knot.
            Put(object, "knots", Doubles(grid->GetUKnotVector(), grid->GetUKnotCount()) + " and " +
                                     Doubles(grid->GetVKnotVector(), grid->GetVKnotCount()));
        }
        // The multiplicities are read with the control point counts of each direction, one number
        // per point of that direction.
        if (auto* nurb = dynamic_cast<KZelNurb*>(&object))
            Put(object, "forms", Number(static_cast<int>(nurb->GetNurbUType())) + " " +
                                     Number(static_cast<int>(nurb->GetNurbVType())) + " multiplicities " +
                                     Ints(nurb->GetUMultiplicityVector(), nurb->GetUCount()) + " and " +
                                     Ints(nurb->GetVMultiplicityVector(), nurb->GetVCount()));
        if (auto* surface = dynamic_cast<KZelNurbsSurface*>(&object))
            Put(object, "forms", Number(static_cast<int>(surface->GetNurbUType())) + " " +
                                     Number(static_cast<int>(surface->GetNurbVType())) + " flipped " +
                                     Number(static_cast<int>(surface->GetFlipNormals())));
        if (auto* curve = dynamic_cast<KZelNurbsCurve*>(&object))
            Put(object, "curve", "order " + Number(curve->GetOrder()) + " step " + Number(curve->GetStep()) +
                                     " dimension " + Number(static_cast<int>(curve->GetDimension())) + " form " +
                                     Number(static_cast<int>(curve->GetType())) + " knots " +
                                     Doubles(curve->GetKnotVector(), curve->GetKnotCount()));
        // Closed is two digits, U then V, so 01 means closed in V only. Capped is four digits: U
        // bottom, U top, V bottom, V top.
        if (auto* patch = dynamic_cast<KZelPatch*>(&object))
            Put(object, "patch", "types " + Number(static_cast<int>(patch->GetPatchUType())) + " " +
                                     Number(static_cast<int>(patch->GetPatchVType())) + " counts " +
                                     Number(patch->GetUCount()) + " " + Number(patch->GetVCount()) + " steps " +
                                     Number(patch->GetUStep()) + " " + Number(patch->GetVStep()) + " closed " +
                                     Number(int(patch->GetUClosed())) + Number(int(patch->GetVClosed())) +
                                     " capped " + Number(int(patch->GetUCappedBottom())) +
                                     Number(int(patch->GetUCappedTop())) + Number(int(patch->GetVCappedBottom())) +
                                     Number(int(patch->GetVCappedTop())) + " mode " +
                                     Number(static_cast<int>(patch->GetSurfaceMode())));
    }

    /// The character's own control set: its settings, handles and effectors in use.
    void DescribeControlSet(zelsdk_2012_0::KZelCharacter& character)
    {
        using namespace zelsdk_2012_0;
        const KZelControlSet& set = character.GetControlSet();
        std::vector<std::string> handles, effectors;
        // Asks for each possible slot by id and lists those the set answers for. Handles and
        // effectors have separate ids and so get separate entries.
        for (int id = 0; id < KZelControlSet::kLinkCount; ++id) {
            KZelControlSetLink link;
            if (set.GetControlSetLink(static_cast<ECharacterNodeId>(id), &link))
                handles.push_back(Number(id) + " " + KeyOf(link.mNode) + " '" + link.mName.Buffer() + "'");
        }
        for (int id = 0; id < KZelControlSet::kEffectorCount; ++id) {
            KZelEffector effector;
            if (set.GetEffector(static_cast<EEffectorNodeId>(id), &effector))
                effectors.push_back(Number(id) + " " + KeyOf(effector.mNode) + " flags " +
                                    Number(int(effector.mShow)) + Number(int(effector.mTActive)) +
                                    Number(int(effector.mRActive)));
        }
        // Settings only; the handles and effectors get entries of their own, so a changed setting
        // does not repeat the lists.
        Put(character, "control set", "type " + Number(static_cast<int>(set.GetType())) + " axis " +
                                          Number(int(set.GetUseAxis())) + " locks " +
                                          Number(int(set.GetLockTransform())) + Number(int(set.GetLock3DPick())));
        Put(character, "control set handles", Joined(handles));
        Put(character, "control set effectors", Joined(effectors));
    }

    static std::string Ints(const int* values, int count)
    {
        // A null pointer gives "0 items", whatever count the caller passes, and is not read.
        // Doubles does the same.
        return Array(values, values ? count : 0, [](int v) { return Number(v); });
    }
    static std::string Doubles(const double* values, int count)
    {
        return Array(values, values ? count : 0, [](double v) { return Number(v); });
    }

    void DescribeGeometry(zelsdk_2012_0::KZelGeometryBase& geometry)
    {
        const zelsdk_2012_0::KZelVector4* points = geometry.GetControlPoints();
        Put(geometry, "control points",
            Array(points, points ? geometry.GetControlPointsCount() : 0,
                  [](const zelsdk_2012_0::KZelVector4& v) { return Vector(v); }));
        // The number of layers is an entry of its own, since a layer without elements leaves no
        // other trace below.
        Put(geometry, "layers", Number(geometry.GetLayerCount()));
        for (int index = 0; index < geometry.GetLayerCount(); ++index) {
            const zelsdk_2012_0::KZelLayer* layer = geometry.GetLayer(index);
            // Relies on the layer element types being consecutive numbers. A new type past the
            // last one named here would not be described until the bound is moved.
            for (int type = Element::eNormal; type <= Element::eVectorDisplacementTextures; ++type) {
                for (bool uv : {false, true}) {
                    // Texture types have a second slot for their UVs; for the other types the
                    // second round is skipped, or the same element would be asked for under a slot
                    // that does not exist.
                    if (uv && type < Element::LAYERELEMENT_TYPE_TEXTURE_START_INDEX)
                        continue;
                    const auto kind = static_cast<Element::ELayerElementType>(type);
                    // An empty slot gets no entry, so an element that was added or removed shows
                    // as a new or missing entry.
                    if (const Element* element = layer ? layer->GetLayerElementOfType(kind, uv) : nullptr)
                        DescribeElement(geometry, "layer " + Number(index) + " " + SlotName(kind, uv), *element);
                }
            }
        }
    }

    static std::string SlotName(Element::ELayerElementType type, bool uv)
    {
        // The texture tables start at the first texture type, the other table at type 1. If
        // textures began at 20, type 22 would read entry 2 of a texture table, and type 3 entry 2
        // of the other.
        const int texture = type - Element::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
        if (texture < 0)
            return Element::NON_TEXTURE_NAMES[type - 1];
        return uv ? Element::TEXTURE_UV_NAMES[texture] : Element::TEXTURE_NAMES[texture];
    }

    // Writes up to three entries per slot: the element's settings, its direct array and its index
    // array. A change in one of them is then reported by itself.
    void DescribeElement(const Object& owner, const std::string& slot, const Element& element)
    {
        using namespace zelsdk_2012_0;
        std::string text = std::string("'") + element.GetName() + "' " +
                           Element::GetMappingModeName(element.GetMappingMode()) + " " +
                           Element::GetReferenceModeName(element.GetReferenceMode());
        if (auto* textures = dynamic_cast<const KZelLayerElementTexture*>(&element))
            text += " blend " + Number(static_cast<int>(textures->GetBlendMode())) + " alpha " +
                    Number(textures->GetAlpha());
        Put(owner, slot, text);
        // A material element's direct array is the node's material list: the connections say it.
        if (!dynamic_cast<const KZelLayerElementMaterial*>(&element))
            Put(owner, slot + " direct", DirectArray(element));
        // The index array is written whenever the element's type offers one here, whatever the
        // reference mode says, so leftover indices count too.
        if (auto* indexed = IndexArrayOf(element))
            Put(owner, slot + " index", Listed(Values(*indexed), [](int v) { return Number(v); }));
    }

    // The base class gives no access to the arrays, so each kind of element is tried by a cast.
    // The pointer refers into the element and is not owned. Kinds not tried here, such as double,
    // give null and get no index entry.
    static const zelsdk_2012_0::KZelLayerElementArrayTemplate<int>* IndexArrayOf(const Element& element)
    {
        using namespace zelsdk_2012_0;
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<KZelVector4>*>(&element))
            return &e->GetIndexArray();
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<KZelVector2>*>(&element))
            return &e->GetIndexArray();
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<KZelColor>*>(&element))
            return &e->GetIndexArray();
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<int>*>(&element))
            return &e->GetIndexArray();
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<KZelSurfaceMaterial*>*>(&element))
            return &e->GetIndexArray();
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<KZelTexture*>*>(&element))
            return &e->GetIndexArray();
        return nullptr;
    }

    // Copies the items out one by one through GetAt, so that Listed can work on a plain vector.
    template <typename T>
    static std::vector<T> Values(const zelsdk_2012_0::KZelLayerElementArrayTemplate<T>& array)
    {
        std::vector<T> values;
        for (int i = 0; i < array.GetCount(); ++i)
            values.push_back(array.GetAt(i));
        return values;
    }

    // Mirrors the casts of IndexArrayOf with a text for each kind. It is not static because
    // textures are written by key, which needs the builder.
    std::string DirectArray(const Element& element) const
    {
        using namespace zelsdk_2012_0;
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<KZelVector4>*>(&element))
            return Listed(Values(e->GetDirectArray()), [](const KZelVector4& v) { return Vector(v); });
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<KZelVector2>*>(&element))
            return Listed(Values(e->GetDirectArray()), [](const KZelVector2& v) { return Vector(&v[0], 2); });
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<KZelColor>*>(&element))
            return Listed(Values(e->GetDirectArray()), [](const KZelColor& c) {
                return Vector(&c[0], 4);
            });
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<int>*>(&element))
            return Listed(Values(e->GetDirectArray()), [](int v) { return Number(v); });
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<double>*>(&element))
            return Listed(Values(e->GetDirectArray()), [](double v) { return Number(v); });
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<bool>*>(&element))
            return Listed(Values(e->GetDirectArray()), [](bool v) { return Number(static_cast<int>(v)); });
        if (auto* e = dynamic_cast<const KZelLayerElementTemplate<KZelTexture*>*>(&element))
            return Listed(Values(e->GetDirectArray()), [this](KZelTexture* t) { return KeyOf(t); });
        // User data has columns of differing types instead of one direct array, so it has a
        // description of its own.
        if (auto* e = dynamic_cast<const KZelLayerElementUserData*>(&element))
            return UserData(*e);
        return "-";
    }

    /// The id, then each column's type, name and values.
    static std::string UserData(const zelsdk_2012_0::KZelLayerElementUserData& element)
    {
        using namespace zelsdk_2012_0;
        std::vector<std::string> columns;
        // Each column is added as one item but its values bring separators too, so item numbers in
        // a difference run on across the columns.
        for (int c = 0; c < element.GetDirectArrayCount(); ++c) {
            const KZelDataType type = element.GetDataType(c);
            const char* name = element.GetDataName(c);
            // The name may be null, and a std::string must not be made from a null pointer.
            std::string text = std::string(type.GetName()) + " '" + (name ? name : "") + "'";
            const auto* values = element.GetDirectArrayVoid(c);
            // The column comes untyped, so its data type decides which of the four readings
            // applies. A column of another type is listed with type and name but without values.
            if (values && type.GetType() == eZelTypeBool)
                text += " " + Listed(Values(Typed<bool>(*values)), [](bool v) { return Number(int(v)); });
            if (values && type.GetType() == eZelTypeInt)
                text += " " + Listed(Values(Typed<int>(*values)), [](int v) { return Number(v); });
            if (values && type.GetType() == eZelTypeFloat)
                text += " " + Listed(Values(Typed<float>(*values)), [](float v) { return Number(v); });
            if (values && type.GetType() == eZelTypeDouble)
                text += " " + Listed(Values(Typed<double>(*values)), [](double v) { return Number(v); });
            columns.push_back(text);
        }
        return "id " + Number(element.GetId()) + " " + Joined(columns);
    }

    // Views an untyped column as an array of T. The cast checks nothing: the caller must have
    // compared the column's data type first, as UserData does.
    template <typename T>
    static const zelsdk_2012_0::KZelLayerElementArrayTemplate<T>&
    Typed(const zelsdk_2012_0::KZelLayerElementArrayTemplate<void*>& column)
    {
        return reinterpret_cast<const zelsdk_2012_0::KZelLayerElementArrayTemplate<T>&>(column);
    }

    // Takes a vector where Array takes a pointer, because std::vector<bool> has no data() to pass.
    // The text has the same form, so Change reads both alike.
    template <typename T, typename Format>
    static std::string Listed(const std::vector<T>& values, Format format)
    {
        std::string text = std::to_string(values.size()) + " items";
        for (const auto& value : values)
            text += kSeparator + format(value);
        return text;
    }

    void DescribeMesh(zelsdk_2012_0::KZelMesh& mesh)
    {
        std::vector<std::string> polygons;
        for (int p = 0; p < mesh.GetPolygonCount(); ++p) {
            // A triangle of group 0 over the points 4, 5 and 6 reads "group 0: 4 5 6". As one
            // polygon is one item, a difference names the polygon.
            std::string text = "group " + Number(mesh.GetPolygonGroup(p)) + ":";
            for (int k = 0; k < mesh.GetPolygonSize(p); ++k)
                text += " " + Number(mesh.GetPolygonVertex(p, k));
            polygons.push_back(text);
        }
        Put(mesh, "polygons", Joined(polygons));
        Put(mesh, "edges", Ints(mesh.GetMeshEdges(), mesh.GetMeshEdgeCount()));
    }

    void DescribeCluster(zelsdk_2012_0::KZelCluster& cluster)
    {
        using namespace zelsdk_2012_0;
        KZelXMatrix transform, link, associate, parent;
        Put(cluster, "link", "mode " + Number(static_cast<int>(cluster.GetLinkMode())) + ", link '" +
                                 cluster.GetLinkName().Buffer() + "', associate '" +
                                 cluster.GetAssociateModelName().Buffer() + "', user data '" +
                                 cluster.GetUserDataID().Buffer() + "' '" + cluster.GetUserData().Buffer() + "'");
        Put(cluster, "matrices",
            Matrix(cluster.GetTransformMatrix(transform)) + Matrix(cluster.GetTransformLinkMatrix(link)) +
                Matrix(cluster.GetTransformAssociateModelMatrix(associate)) +
                Matrix(cluster.GetTransformParentMatrix(parent)));
        Put(cluster, "indices", Ints(cluster.GetControlPointIndices(), cluster.GetControlPointIndicesCount()));
        // One weight belongs to each index, so the weights are read with the count of the indices.
        Put(cluster, "weights", Doubles(cluster.GetControlPointWeights(), cluster.GetControlPointIndicesCount()));
    }

    void DescribeSkin(zelsdk_2012_0::KZelSkin& skin)
    {
        Put(skin, "skinning", "type " + Number(static_cast<int>(skin.GetSkinningType())) + ", accuracy " +
                                  Number(skin.GetDeformAccuracy()));
        Put(skin, "indices", Ints(skin.GetControlPointIndices(), skin.GetControlPointIndicesCount()));
        // As with clusters, the blend weights run parallel to the indices and share their count.
        Put(skin, "blend weights", Doubles(skin.GetControlPointBlendWeights(), skin.GetControlPointIndicesCount()));
    }

    void DescribePose(zelsdk_2012_0::KZelPose& pose)
    {
        std::vector<std::string> entries;
        // Writes the entry's own node name next to the node's key, so an entry without a node,
        // which reads "(none)", can still be told from others.
        for (int i = 0; i < pose.GetCount(); ++i)
            entries.push_back(KeyOf(pose.GetNode(i)) + " '" + pose.GetNodeName(i).GetCurrentName() + "' " +
                              (pose.IsLocalMatrix(i) ? "local " : "global ") + Matrix(pose.GetMatrix(i)));
        Put(pose, "type", pose.IsBindPose() ? "bind" : "rest");
        Put(pose, "entries", Joined(entries));
    }

    void DescribePivots(zelsdk_2012_0::KZelNode& node)
    {
        using namespace zelsdk_2012_0;
        // Both sets are written whatever their state is; the state itself is part of the text, so
        // switching a set on or off is a difference.
        for (KZelNode::EPivotSet set : {KZelNode::eSourcePivot, KZelNode::eDestinationPivot}) {
            KZelNode::EPivotState state;
            ERotationOrder order;
            // These two calls fill state and order, which have no value before.
            node.GetPivotState(set, state);
            node.GetRotationOrder(set, order);
            Put(node, set == KZelNode::eSourcePivot ? "source pivots" : "destination pivots",
                "state " + Number(static_cast<int>(state)) + " order " + Number(static_cast<int>(order)) +
                    " offsets " + Vector(node.GetRotationOffset(set)) + Vector(node.GetScalingOffset(set)) +
                    " pivots " + Vector(node.GetRotationPivot(set)) + Vector(node.GetScalingPivot(set)) +
                    " pre/post " + Vector(node.GetPreRotation(set)) + Vector(node.GetPostRotation(set)) +
                    " geometric " + Vector(node.GetGeometricTranslation(set)) +
                    Vector(node.GetGeometricRotation(set)) + Vector(node.GetGeometricScaling(set)));
        }
        DescribeLimits(node);
    }

    /// The node's translation, rotation and scaling limits, which its transform model reads
    /// (the limit properties are described with the other properties).
    void DescribeLimits(zelsdk_2012_0::KZelNode& node)
    {
        using namespace zelsdk_2012_0;
        const KZelNodeLimits& limits = node.GetLimits();
        const bool active[3] = {limits.GetTranslationLimitActive(), limits.GetRotationLimitActive(),
                                limits.GetScalingLimitActive()};
        // The same order as in the active array, which the loop reads with the same index:
        // translation, rotation, scaling.
        const KZelLimits* blocks[3] = {&limits.mTranslationLimits, &limits.mRotationLimits, &limits.mScalingLimits};
        std::string text;
        for (int b = 0; b < 3; ++b) {
            bool min[3], max[3];
            blocks[b]->GetLimitMinActive(min[0], min[1], min[2]);
            blocks[b]->GetLimitMaxActive(max[0], max[1], max[2]);
            // "on 100000" means that the limits are active as a whole and only the minimum on x is
            // set. The digits go minimum x, y, z, then maximum x, y, z.
            text += (b ? " " : "") + std::string(active[b] ? "on " : "off ");
            for (bool flag : {min[0], min[1], min[2], max[0], max[1], max[2]})
                text += flag ? "1" : "0";
            // The numbers are written even where their flag is off, so a change in a limit that is
            // not in force shows too.
            text += Vector(blocks[b]->GetLimitMin()) + Vector(blocks[b]->GetLimitMax());
        }
        Put(node, "limits", text);
    }

    void DescribeCurve(zelsdk_2012_0::KZelAnimCurve& curve)
    {
        // The mode's number, an x and the repeat count, first before the curve and then after it:
        // mode 2 with count 3 reads "2x3".
        Put(curve, "extrapolation",
            Number(static_cast<int>(curve.GetPreExtrapolation())) + "x" + Number(curve.GetPreExtrapolationCount()) +
                " " + Number(static_cast<int>(curve.GetPostExtrapolation())) + "x" +
                Number(curve.GetPostExtrapolationCount()));
        Put(curve, "keys", Number(curve.KeyGetCount()));
        // Each key is an entry named by its index, so one changed key gives one difference. A key
        // inserted in front moves the later ones and makes them differ as well.
        for (int i = 0; i < curve.KeyGetCount(); ++i)
            Put(curve, "key " + Number(i),
                "time " + Number(curve.KeyGetTime(i).Get()) + " value " + Number(curve.KeyGetValue(i)) +
                    " interpolation " + Number(static_cast<int>(curve.KeyGetInterpolation(i))) + " tangent " +
                    Number(static_cast<int>(curve.KeyGetTangentMode(i, true))) + " constant " +
                    Number(static_cast<int>(curve.KeyGetConstantMode(i))) + " slopes " +
                    Number(curve.KeyGetLeftDerivative(i)) + " " + Number(curve.KeyGetRightDerivative(i)) +
                    " weights " + Number(curve.KeyGetLeftTangentWeight(i)) + " " +
                    Number(curve.KeyGetRightTangentWeight(i)) + " velocities " +
                    Number(curve.KeyGetLeftTangentVelocity(i)) + " " + Number(curve.KeyGetRightTangentVelocity(i)) +
                    (curve.KeyGetBreak(i) ? " broken" : ""));
    }

    // These texts go under the plain name "document". No object can have that key, since object
    // keys contain "::".
    void DescribeDocument(Document& document)
    {
        using namespace zelsdk_2012_0;
        if (KZelDocumentInfo* info = document.GetDocumentInfo()) {
            std::string text;
            for (const KString* field : {&info->mTitle, &info->mSubject, &info->mAuthor, &info->mKeywords,
                                         &info->mRevision, &info->mComment})
                text += std::string("'") + field->Buffer() + "' ";
            mDigest.mEntries["document"]["information"] = text;
        }
        KArrayTemplate<KString*> names;
        document.FillAnimStackNameArray(names);
        for (int i = 0; i < names.GetCount(); ++i) {
            const KZelTakeInfo* take = document.GetTakeInfo(*names[i]);
            // A take without a description still gets an entry, so the stack's name is in the
            // digest either way.
            std::string text = "(none)";
            if (take)
                text = std::string("'") + take->mDescription.Buffer() + "' local " +
                       Number(take->mLocalTimeSpan.GetStart().Get()) + " " +
                       Number(take->mLocalTimeSpan.GetStop().Get()) + " reference " +
                       Number(take->mReferenceTimeSpan.GetStart().Get()) + " " +
                       Number(take->mReferenceTimeSpan.GetStop().Get());
            mDigest.mEntries["document"][std::string("take '") + names[i]->Buffer() + "'"] = text;
            if (auto* scene = dynamic_cast<KZelScene*>(&document))
                DescribeTimeWarps(*scene, names[i]->Buffer());
            // The strings must be freed by the caller, one by one. The entries above hold copies,
            // so this has to stay the last use of names[i].
            ZelSdkFreeObject(names[i]);
        }
    }

    /// The take's time warps: number and curve, in the set's order; an empty set is none.
    void DescribeTimeWarps(zelsdk_2012_0::KZelScene& scene, const char* take)
    {
        const zelsdk_2012_0::KSet* warps = scene.GetTakeTimeWarpSet(take);
        if (!warps || warps->GetCount() == 0)
            return;
        std::vector<std::string> entries;
        for (int i = 0; i < warps->GetCount(); ++i) {
            uint64_t item = 0;
            // Returns the number and writes the item that goes with it to the second argument.
            const uint64_t number = warps->GetFromIndex(i, &item);
            // The set keeps the curve's address as an integer. It goes through uintptr_t to have a
            // pointer's width, and must be the address of a KZelObject to be read back this way.
            entries.push_back(Number(number) + " " + KeyOf(reinterpret_cast<const Object*>(static_cast<uintptr_t>(item))));
        }
        mDigest.mEntries["document"][std::string("time warps '") + take + "'"] = Joined(entries);
    }

    SceneDigest& mDigest;
    SceneDigestOptions mOptions;
    // The objects in the order they were found, which settles ties between roots of equal name and
    // the numbering of objects that only a cycle reaches.
    std::vector<Object*> mFound;
    // The same objects again, for quick membership tests.
    std::set<const Object*> mFoundSet;
    // Filled by Name alone and complete before the first object is described.
    std::map<const Object*, std::string> mKeys;
    // The next number for each name. It runs on through the whole document, so equal names under
    // different roots get different keys.
    std::map<std::string, int> mOccurrences;
};

// Stands after Builder because it needs the complete class, and is inline because several test
// sources may include this header.
inline SceneDigest SceneDigest::Of(Document& document, SceneDigestOptions options)
{
    SceneDigest digest;
    // The builder lasts for this statement only; what remains of it is the text in the digest.
    Builder(digest, std::move(options)).Build(document);
    return digest;
}

} // namespace zeltest

#endif
