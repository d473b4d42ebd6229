/*
 * Collects each document into a Side, which gives the objects it reaches a key of class, name and
 * occurrence number, then pairs the objects with equal keys and compares each pair. The findings
 * go through Note into one capped list, which Compare clears, fills and returns. Both Sides must
 * be complete before the first pair is compared, because connected objects are compared by the
 * keys found there. The expected document leads: limits, document information and takes are
 * checked only where the first document has them, so swapping the arguments can change the result.
 */
#ifndef ZEL_TESTS_SUPPORT_SCENECOMPARE_H
#define ZEL_TESTS_SUPPORT_SCENECOMPARE_H

// Compares two documents the way a file format must keep them: the same objects (by class
// and name, in document order, sub-documents included), and for each pair the same object
// flags, properties (data type, the flags files carry, value, limits and enum names of user
// properties), sources (objects and properties, in order), document information, take
// descriptions and animation keys. The round-trip tests of every scene format use it: a
// format read back into a fresh scene must give no difference.

#include "animation/kzelanimcurve.h"
#include "core/kzelmemoryallocator.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zeltest {

// What is left out and how strict the comparison is. The sets are matched by exact text, so an
// entry must be spelled the way the code builds it, for instance "KZelMesh::box" without an
// occurrence number in mIgnoredObjects.
struct SceneCompareOptions
{
    /// Hierarchical property names left out on every object.
    std::set<std::string> mIgnoredProperties;
    /// Objects (class name, "::", name) left out, with everything about them.
    std::set<std::string> mIgnoredObjects;
    /// Classes whose objects are left out: by default the animation evaluator, which a scene
    /// makes when it is first asked for and no file holds.
    std::set<std::string> mIgnoredClasses{"KZelAnimEvalClassic"};
    /// Properties the second document has and the first lacks count as differences.
    bool mExtraProperties = true;
    /// How far key values and slopes may differ (forms that store floats as text).
    double mKeyTolerance = 0.0;
    /// At most this many differences are listed.
    size_t mLimit = 40;
};

/// The differences between two documents, in words; empty when they are equal.
class SceneComparer
{
public:
    typedef zelsdk_2012_0::KZelObject Object;
    typedef zelsdk_2012_0::KZelProperty Property;
    typedef zelsdk_2012_0::KZelDocument Document;

    explicit SceneComparer(SceneCompareOptions options = SceneCompareOptions()) : mOptions(std::move(options)) {}

    // Whole objects that are missing or unexpected are noted first, then the details of each pair,
    // then document information and takes. As the list is capped, this order decides what is still
    // told when much differs.
    std::vector<std::string> Compare(Document& expected, Document& actual)
    {
        // Without this, a second call on the same comparer would start with the findings of the
        // first, which would also use up the limit.
        mDifferences.clear();
        Side left, right;
        Collect(&expected, left);
        Collect(&actual, right);
        // This map is ordered by address, so the order of the missing objects may vary from run to
        // run; the pairs further down go by key and keep one order.
        for (const auto& entry : left.mKeys) {
            if (!right.mObjects.count(entry.second))
                Note("missing object " + entry.second);
        }
        for (const auto& entry : right.mKeys) {
            if (!left.mObjects.count(entry.second))
                Note("unexpected object " + entry.second);
        }
        // Pairs go by occurrence. With three objects of one class and name on the left and two on
        // the right, #0 and #1 are paired and #2 was noted as missing, whichever of the three is
        // really gone.
        for (const auto& entry : left.mObjects) {
            const auto other = right.mObjects.find(entry.first);
            if (other != right.mObjects.end())
                CompareObjects(entry.first, *entry.second, *other->second, left, right);
        }
        CompareInformation(expected.GetDocumentInfo(), actual.GetDocumentInfo());
        CompareTakes(expected, actual);
        return mDifferences;
    }

    /// All differences on one text, for a test's message.
    static std::string Join(const std::vector<std::string>& differences)
    {
        // Each difference starts with a line break and an indent, so the text can follow a heading
        // directly; an empty list gives an empty text.
        std::string text;
        for (const std::string& difference : differences)
            text += "\n  " + difference;
        return text;
    }

private:
    // One document's objects, found both ways: by address to name a connection, by key to find the
    // partner in the other document. The pointers are borrowed, so the document must keep its
    // objects while a Side is in use.
    struct Side
    {
        std::map<const Object*, std::string> mKeys;
        std::map<std::string, Object*> mObjects;
    };

    // Uses the runtime class, not the static type. The result need not be unique within a
    // document, which is why Collect adds a number to it.
    static std::string Name(const Object& object)
    {
        return std::string(object.GetRuntimeClassId().GetName()) + "::" + object.GetName();
    }

    // Findings past the limit are dropped without a sign, so a list of exactly mLimit entries may
    // be incomplete, and a limit of 0 makes any two documents look equal.
    void Note(const std::string& difference)
    {
        if (mDifferences.size() < mOptions.mLimit)
            mDifferences.push_back(difference);
    }

    /// The document, then its members depth first; documents inside it each once.
    void Collect(Object* start, Side& side)
    {
        // A stack of its own instead of recursion, so that deeply nested documents do not use up
        // the call stack.
        std::vector<Object*> pending{start};
        std::map<std::string, int> seen;
        while (!pending.empty()) {
            Object* object = pending.back();
            pending.pop_back();
            // An object that already has a key is passed over. This ends cycles and gives an
            // object connected to two documents one key, from the place where it was met first.
            if (!object || side.mKeys.count(object))
                continue;
            const std::string name = Name(*object);
            // The skip comes before the members are pushed, so what is reached only through an
            // ignored document is left out with it.
            if (mOptions.mIgnoredObjects.count(name) ||
                mOptions.mIgnoredClasses.count(object->GetRuntimeClassId().GetName()))
                continue;
            // Numbers objects of equal class and name in the order of the walk: two meshes named
            // box become "KZelMesh::box#0" and "KZelMesh::box#1".
            const std::string key = name + "#" + std::to_string(seen[name]++);
            side.mKeys[object] = key;
            side.mObjects[key] = object;
            // Only documents are walked into. The sources of any other object are compared as a
            // list of keys, and are paired themselves only if a document holds them as members
            // too.
            if (!dynamic_cast<Document*>(object))
                continue;
            // Pushed last to first, so that the stack hands them back first to last; the
            // occurrence numbers depend on that order.
            for (int i = object->GetSrcObjectCount() - 1; i >= 0; --i)
                pending.push_back(object->GetSrcObject(i));
        }
    }

    // An object that Collect gave no key still compares by class and name, as "outside
    // KZelMesh::box", but without a number, so two of the same name read alike.
    static std::string KeyOf(const Object* object, const Side& side)
    {
        if (!object)
            return "(none)";
        const auto found = side.mKeys.find(object);
        return found != side.mKeys.end() ? found->second : "outside " + Name(*object);
    }

    // Serves messages only. Equality is decided by CompareValue, so two values that differ can
    // still read the same here if the conversion to text rounds them.
    static std::string Describe(const Property& property)
    {
        std::ostringstream text;
        zelsdk_2012_0::KString value;
        property.Get(&value, zelsdk_2012_0::eZelTypeString);
        text << "'" << value.Buffer() << "'";
        return text.str();
    }

    void CompareObjects(const std::string& key, Object& left, Object& right, const Side& leftSide,
                        const Side& rightSide)
    {
        using namespace zelsdk_2012_0;
        // Only the low 20 bits count: 0x100001 and 0x000001 are taken as equal, and the message
        // shows the masked numbers.
        if ((left.GetObjectFlags() & 0xFFFFF) != (right.GetObjectFlags() & 0xFFFFF))
            Note(key + ": object flags " + std::to_string(left.GetObjectFlags() & 0xFFFFF) + " and " +
                 std::to_string(right.GetObjectFlags() & 0xFFFFF));
        std::vector<std::string> leftSources = Sources(left, leftSide);
        std::vector<std::string> rightSources = Sources(right, rightSide);
        // A document's members have no order a file keeps; everything else's sources have.
        if (dynamic_cast<Document*>(&left)) {
            // Sorting both lists ignores the order but not the number of connections: [b, a]
            // equals [a, b], while a member listed twice on one side still shows.
            std::sort(leftSources.begin(), leftSources.end());
            std::sort(rightSources.begin(), rightSources.end());
        }
        if (leftSources != rightSources)
            Note(key + ": sources " + List(leftSources) + " and " + List(rightSources));
        CompareProperties(key, left, right, leftSide, rightSide);
        // For objects that are not curves both casts give null, and there are no keys to compare.
        KZelAnimCurve* leftCurve = dynamic_cast<KZelAnimCurve*>(&left);
        KZelAnimCurve* rightCurve = dynamic_cast<KZelAnimCurve*>(&right);
        if (leftCurve && rightCurve)
            CompareKeys(key, *leftCurve, *rightCurve);
    }

    // Ignored classes are left out here as well as in Collect; otherwise an evaluator made in just
    // one of the documents would show as a difference in that document's sources.
    std::vector<std::string> Sources(const Object& object, const Side& side) const
    {
        std::vector<std::string> sources;
        for (int i = 0; i < object.GetSrcObjectCount(); ++i) {
            const Object* source = object.GetSrcObject(i);
            if (source && !mOptions.mIgnoredClasses.count(source->GetRuntimeClassId().GetName()))
                sources.push_back(KeyOf(source, side));
        }
        return sources;
    }

    static std::string List(const std::vector<std::string>& items)
    {
        std::string text = "[";
        for (size_t i = 0; i < items.size(); ++i)
            text += (i ? ", " : "") + items[i];
        return text + "]";
    }

    // Object sources come first, then property sources written as owner key, dot and property
    // name. The order counts, and unlike in Sources no class is left out.
    static std::vector<std::string> PropertySources(const Property& property, const Side& side)
    {
        std::vector<std::string> sources;
        for (int i = 0; i < property.GetSrcObjectCount(); ++i)
            sources.push_back(KeyOf(property.GetSrcObject(i), side));
        for (int i = 0; i < property.GetSrcPropertyCount(); ++i) {
            const Property source = property.GetSrcProperty(i);
            sources.push_back(KeyOf(source.GetZelObject(), side) + "." + source.GetHierarchicalName().Buffer());
        }
        return sources;
    }

    // The first pass looks up each property of the left object by its full name on the right; the
    // second finds names that only the right object has. CompareInformation uses it too, so
    // ignored names also apply to the document information.
    void CompareProperties(const std::string& key, Object& left, Object& right, const Side& leftSide,
                           const Side& rightSide)
    {
        using namespace zelsdk_2012_0;
        typedef ZelPropertyFlags F;
        // A difference in any flag but these four is not reported.
        const F::eZelPropertyFlags kept[] = {F::eZelAnimatable, F::eZelUser, F::eZelAnimated, F::eZelHidden};
        std::set<std::string> names;
        for (Property p = left.GetFirstProperty(); p.IsValid(); p = left.GetNextProperty(p)) {
            const std::string name = p.GetHierarchicalName().Buffer();
            // Recorded before the skips below, so that a property passed over in this pass is not
            // called unexpected in the second one.
            names.insert(name);
            if (mOptions.mIgnoredProperties.count(name) || p.GetFlag(F::eZelNotSavable))
                continue;
            const std::string where = key + "." + name;
            const Property q = right.FindPropertyHierarchical(name.c_str());
            if (!q.IsValid()) {
                Note(where + " is missing");
                continue;
            }
            const KZelDataType leftType = p.GetPropertyDataType();
            const KZelDataType rightType = q.GetPropertyDataType();
            // The type code alone is not enough, since data types with one code can still differ
            // by name.
            if (leftType.GetType() != rightType.GetType() || std::strcmp(leftType.GetName(), rightType.GetName()) != 0)
                Note(where + ": data type " + leftType.GetName() + " and " + rightType.GetName());
            for (F::eZelPropertyFlags flag : kept) {
                if (p.GetFlag(flag) != q.GetFlag(flag))
                    Note(where + ": flag " + std::to_string(flag) + " differs");
            }
            // References, untyped properties, compounds, events and actions are treated as having
            // no value to compare. Their flags and sources are still checked.
            const bool valued = leftType.GetType() != eZelTypeReference && leftType.GetType() != eZelTypeNone &&
                                leftType != DTCompound && leftType != DTEvent && leftType != DTAction;
            if (valued && !p.CompareValue(q))
                Note(where + ": value " + Describe(p) + " and " + Describe(q));
            if (p.GetFlag(F::eZelUser)) {
                // The limit is read only after both sides are known to have one. A limit that only
                // the right property has is not reported.
                if (p.HasMinLimit() && (!q.HasMinLimit() || p.GetMinLimit() != q.GetMinLimit()))
                    Note(where + ": minimum");
                if (p.HasMaxLimit() && (!q.HasMaxLimit() || p.GetMaxLimit() != q.GetMaxLimit()))
                    Note(where + ": maximum");
                std::vector<std::string> leftNames, rightNames;
                for (int i = 0; i < p.GetEnumCount(); ++i)
                    leftNames.push_back(p.GetEnumValue(i));
                for (int i = 0; i < q.GetEnumCount(); ++i)
                    rightNames.push_back(q.GetEnumValue(i));
                if (leftNames != rightNames)
                    Note(where + ": enum names " + List(leftNames) + " and " + List(rightNames));
            }
            // Each list is resolved against its own side, so the two agree when the connected
            // objects have the same keys, wherever they lie in memory.
            if (PropertySources(p, leftSide) != PropertySources(q, rightSide))
                Note(where + ": sources " + List(PropertySources(p, leftSide)) + " and " +
                     List(PropertySources(q, rightSide)));
        }
        if (!mOptions.mExtraProperties)
            return;
        // Works from the recorded names alone; being marked eZelNotSavable does not exempt a
        // property here, only mIgnoredProperties does.
        for (Property q = right.GetFirstProperty(); q.IsValid(); q = right.GetNextProperty(q)) {
            const std::string name = q.GetHierarchicalName().Buffer();
            if (!names.count(name) && !mOptions.mIgnoredProperties.count(name))
                Note(key + "." + name + " is unexpected");
        }
    }

    // The equality test comes first because the difference of two equal infinities is NaN, which
    // no tolerance accepts. A NaN on either side is never near. With a tolerance of 0.001, 1.0 and
    // 1.0005 agree and 1.0 and 1.002 do not.
    bool Near(double a, double b) const { return a == b || std::fabs(a - b) <= mOptions.mKeyTolerance; }

    void CompareKeys(const std::string& key, zelsdk_2012_0::KZelAnimCurve& left, zelsdk_2012_0::KZelAnimCurve& right)
    {
        // Keys are paired by index, so after one inserted key all later ones could differ. The
        // counts are reported alone, and extrapolation is not looked at either.
        if (left.KeyGetCount() != right.KeyGetCount()) {
            Note(key + ": " + std::to_string(left.KeyGetCount()) + " keys and " + std::to_string(right.KeyGetCount()));
            return;
        }
        if (left.GetPreExtrapolation() != right.GetPreExtrapolation() ||
            left.GetPostExtrapolation() != right.GetPostExtrapolation() ||
            left.GetPreExtrapolationCount() != right.GetPreExtrapolationCount() ||
            left.GetPostExtrapolationCount() != right.GetPostExtrapolationCount())
            Note(key + ": extrapolation");
        for (int i = 0; i < left.KeyGetCount(); ++i) {
            const std::string where = key + " key " + std::to_string(i);
            // Times must match exactly; the tolerance covers values and slopes only.
            if (left.KeyGetTime(i).Get() != right.KeyGetTime(i).Get())
                Note(where + ": time");
            // std::to_string writes six decimals, so the message can show two equal numbers:
            // 0.1000001 and 0.1000002 both read 0.100000.
            if (!Near(left.KeyGetValue(i), right.KeyGetValue(i)))
                Note(where + ": value " + std::to_string(left.KeyGetValue(i)) + " and " +
                     std::to_string(right.KeyGetValue(i)));
            if (left.KeyGetInterpolation(i) != right.KeyGetInterpolation(i))
                Note(where + ": interpolation");
            if (left.KeyGetTangentMode(i, true) != right.KeyGetTangentMode(i, true))
                Note(where + ": tangent mode " + std::to_string(left.KeyGetTangentMode(i, true)) + " and " +
                     std::to_string(right.KeyGetTangentMode(i, true)));
            if (!Near(left.KeyGetLeftDerivative(i), right.KeyGetLeftDerivative(i)) ||
                !Near(left.KeyGetRightDerivative(i), right.KeyGetRightDerivative(i)))
                Note(where + ": slopes");
        }
    }

    // If the expected document has no information, nothing is checked, even when the other has
    // some. Otherwise the six texts, the properties and the thumbnail are compared in turn.
    void CompareInformation(zelsdk_2012_0::KZelDocumentInfo* left, zelsdk_2012_0::KZelDocumentInfo* right)
    {
        if (!left)
            return;
        if (!right) {
            Note("document information is missing");
            return;
        }
        const std::pair<const zelsdk_2012_0::KString*, const zelsdk_2012_0::KString*> texts[] = {
            {&left->mTitle, &right->mTitle},       {&left->mSubject, &right->mSubject},
            {&left->mAuthor, &right->mAuthor},     {&left->mKeywords, &right->mKeywords},
            {&left->mRevision, &right->mRevision}, {&left->mComment, &right->mComment},
        };
        for (const auto& text : texts) {
            if (!(*text.first == *text.second))
                Note(std::string("document information text '") + text.first->Buffer() + "' and '" +
                     text.second->Buffer() + "'");
        }
        // With empty Sides no key is ever found, so an object connected to one of these properties
        // is named on both sides as "outside" with its class and name.
        Side none;
        CompareProperties("document information", *left, *right, none, none);
        CompareThumbnails("scene thumbnail", left->GetSceneThumbnail(), right->GetSceneThumbnail());
    }

    void CompareThumbnails(const std::string& what, zelsdk_2012_0::KZelThumbnail* left,
                           zelsdk_2012_0::KZelThumbnail* right)
    {
        if (!left)
            return;
        if (!right) {
            Note(what + " is missing");
            return;
        }
        // The order matters: memcmp runs only once the sizes in bytes are known to be equal, so it
        // cannot read past the shorter image, and not at all for an empty one, whose pointer may
        // be null.
        if (left->GetSize() != right->GetSize() || left->GetDataFormat() != right->GetDataFormat() ||
            left->GetSizeInBytes() != right->GetSizeInBytes() ||
            (left->GetSizeInBytes() > 0 &&
             std::memcmp(left->GetThumbnailImage(), right->GetThumbnailImage(), left->GetSizeInBytes()) != 0))
            Note(what + " differs");
    }

    // Goes by the names of the left document's animation stacks. Names that only the right
    // document has are not looked at here, and a stack without a description on the left asks for
    // nothing.
    void CompareTakes(Document& left, Document& right)
    {
        using namespace zelsdk_2012_0;
        KArrayTemplate<KString*> names;
        left.FillAnimStackNameArray(names);
        for (int i = 0; i < names.GetCount(); ++i) {
            const KZelTakeInfo* expected = left.GetTakeInfo(*names[i]);
            const KZelTakeInfo* actual = right.GetTakeInfo(*names[i]);
            const std::string what = std::string("take ") + names[i]->Buffer();
            if (expected && !actual)
                Note(what + " has no description");
            else if (expected && (!(expected->mDescription == actual->mDescription) ||
                                  expected->mLocalTimeSpan.GetStart() != actual->mLocalTimeSpan.GetStart() ||
                                  expected->mLocalTimeSpan.GetStop() != actual->mLocalTimeSpan.GetStop() ||
                                  expected->mReferenceTimeSpan.GetStart() != actual->mReferenceTimeSpan.GetStart() ||
                                  expected->mReferenceTimeSpan.GetStop() != actual->mReferenceTimeSpan.GetStop()))
                Note(what + " has another description");
            // The array holds plain pointers to strings that the caller has to free. This must
            // stay the last use of names[i] in the loop.
            ZelSdkFreeObject(names[i]);
        }
    }

    SceneCompareOptions mOptions;
    // The findings of the latest Compare, which hands out a copy.
    std::vector<std::string> mDifferences;
};

} // namespace zeltest

#endif
