// The dumper reads objects, their implementations and binding tables through the object and
// shading interfaces; it is the one part of the core that looks up at them, and only here.

#include "core/kzeldumper.h"

#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"
#include "platform/files.h"
#include "scene/kzeldocument.h"
#include "shading/kzelbindingtablebase.h"
#include "shading/kzelimplementation.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The padding never grows past this many characters, however deep the nesting.
constexpr long long kMaxPadding = 134;
/// Where a line has no id column.
constexpr const char* kNoIdColumn = "\n        ";

// Dots stand at the even positions, so 5 gives ". . ." and a negative count gives an empty string.
std::string Padding(long long count)
{
    std::string padding(static_cast<size_t>(std::clamp(count, 0LL, kMaxPadding)), ' ');
    for (size_t i = 0; i < padding.size(); i += 2)
        padding[i] = '.';
    return padding;
}

std::string Number(uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the conversion always fits. No terminator is
    // written, hence the string is built from the two pointers.
    char text[24];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

int Limit(int value) { return std::max(value, 0); }

/// One dump: the entries printed so far, the objects met, and the entries still open.
class KZelDumpSession
{
public:
    KZelDumpSession(std::FILE* file, const KZelDumperOptions& options)
        : mFile(file), mOptions(options), mBudget(options.mMaxEntries)
    {
    }

    // Walks depth first: each turn asks the innermost open entry for its next nested one, and
    // closes that entry when it has no more. A short reference opens nothing, so the next turn
    // continues with the same parent.
    void Run(const KZelProperty& start)
    {
        // Nesting follows connections as deep as they go: the open entries are kept here,
        // not on the call stack.
        Enter(start, "");
        while (!mOpen.empty()) {
            // Held as a separate copy because Enter may grow mOpen and move the entry it came
            // from.
            KZelProperty next;
            const char* prefix = "";
            if (Next(mOpen.back(), next, prefix)) {
                // Must be set before Enter, which may push the nested entry and so change what
                // back() means.
                mOpen.back().mNested = true;
                Enter(next, prefix);
                continue;
            }
            const bool nested = mOpen.back().mNested;
            mOpen.pop_back();
            // After the pop, the stack size is again the depth at which the entry's own line was
            // written, so the brace lines up with it. An entry with nothing nested is closed on
            // its own line.
            Write(nested ? kNoIdColumn + Pad(mOpen.size()) + "}" : std::string(" }"));
        }
        std::fflush(mFile);
    }

private:
    // The stages run in this order. A plain property starts at eConnections, because the earlier
    // stages read mObject, which is null for it.
    enum class Stage
    {
        eReference,
        eImplementations,
        eBindings,
        eConnections,
        eChildren
    };
    struct Entry
    {
        KZelProperty mProperty;
        const KZelObject* mObject; // the owner, for an object's root property
        Stage mStage;
        // Position within the current stage; it has to be 0 again when connections and children
        // begin.
        int mIndex;
        // The next child to visit, fetched when the connections are exhausted.
        KZelProperty mChild;
        bool mNested;
    };

    // Prints the line of one entry and opens it, or prints a short reference when the budget is
    // spent or the object was already printed.
    void Enter(const KZelProperty& property, const char* prefix)
    {
        const KZelObject* owner = property.GetZelObject();
        // Every property can have an owner, but only the root property stands for the whole
        // object; others are printed as properties and are not remembered in mSeen.
        const bool isObject = owner && property.IsRoot();
        const auto seen = isObject ? mSeen.find(owner) : mSeen.end();
        if (mBudget <= 0 || seen != mSeen.end()) {
            // With ids shown, an object met before gives its id and an entry refused by the budget
            // gives 0. Without them, both give the owner's name.
            const std::string what = !mOptions.mShowUniqueId ? std::string(owner ? owner->GetName() : "")
                                     : seen != mSeen.end()   ? Number(seen->second)
                                                             : std::string("0");
            Write(kNoIdColumn + Pad(mOpen.size()) + prefix + what);
            return;
        }
        --mBudget;
        if (isObject) {
            // Recorded before anything nested is visited, so a cycle leading back to this object
            // while it is still open ends in a short reference.
            mSeen.emplace(owner, owner->GetUniqueID());
            // Written before the push, while the stack size still equals the depth of this entry.
            Write(ObjectLine(*owner, prefix));
            mOpen.push_back(Entry{property, owner, Stage::eReference, 0, KZelProperty(), false});
        } else {
            Write(PropertyLine(property, prefix));
            mOpen.push_back(Entry{property, nullptr, Stage::eConnections, 0, KZelProperty(), false});
        }
    }

    std::string ObjectLine(const KZelObject& object, const char* prefix) const
    {
        std::string id = Padding(8);
        if (mOptions.mShowUniqueId) {
            id = Number(object.GetUniqueID());
            // Short ids are filled to the 8 characters of the id column; the max keeps a longer id
            // whole, at the price of shifting its line.
            id.resize(std::max<size_t>(id.size(), 8), ' ');
        }
        std::string document;
        const KZelDocument* holder = mOptions.mShowDocument ? object.GetDocument() : nullptr;
        if (holder)
            document = std::string("<") + holder->GetName() + ">";
        return "\n" + id + Pad(mOpen.size()) + prefix + object.GetName() + " [" +
               object.GetRuntimeClassId().GetName() + "] " + document + " {";
    }

    // The value stays empty for a reference and for a property that cannot be read as a string.
    // The brace is left open for Run to close.
    std::string PropertyLine(const KZelProperty& property, const char* prefix) const
    {
        const KZelDataType type = property.GetPropertyDataType();
        std::string value;
        if (type.GetType() == eZelTypeBlob) {
            value = "<blob>";
        } else if (type.GetType() != eZelTypeReference) {
            KString text;
            if (property.Get(&text, eZelTypeString))
                value = text.Buffer();
        }
        return kNoIdColumn + Pad(mOpen.size()) + prefix + property.GetCStrName() + " [" + type.GetName() + "] { " +
               value;
    }

    /// The next entry nested in this one, in the order: reference, implementations, (binding
    /// entries, printed in place), source objects, children.
    bool Next(Entry& entry, KZelProperty& next, const char*& prefix)
    {
        // A stage with nothing to give breaks out of the switch and the loop tries again; only
        // running out of children ends the entry. Progress is kept in the entry, so the next call
        // resumes where this one stopped.
        for (;;) {
            switch (entry.mStage) {
            case Stage::eReference: {
                // The stage moves on before the lookup, so the reference is offered once.
                entry.mStage = Stage::eImplementations;
                const KZelObject* target = mOptions.mFollowReference ? entry.mObject->GetReferenceTo() : nullptr;
                if (target) {
                    next = target->GetRootProperty();
                    prefix = "reference-to -> ";
                    return true;
                }
                break;
            }
            case Stage::eImplementations: {
                const int count =
                    std::min(Limit(mOptions.mMaxImplementations), entry.mObject->GetImplementationCount());
                if (entry.mIndex >= count) {
                    entry.mStage = Stage::eBindings;
                    break;
                }
                // The index advances even for a null implementation, which is then skipped but
                // still counts toward the limit.
                if (const KZelImplementation* implementation = entry.mObject->GetImplementation(entry.mIndex++)) {
                    next = implementation->GetRootProperty();
                    prefix = "implementation -> ";
                    return true;
                }
                break;
            }
            case Stage::eBindings:
                // Binding lines are written at once and never become open entries, so they do not
                // use the budget.
                WriteBindings(entry);
                entry.mStage = Stage::eConnections;
                entry.mIndex = 0;
                break;
            case Stage::eConnections: {
                const int count = std::min(Limit(mOptions.mMaxConnections), entry.mProperty.GetSrcObjectCount());
                if (entry.mIndex >= count) {
                    entry.mStage = Stage::eChildren;
                    entry.mIndex = 0;
                    entry.mChild = entry.mProperty.GetChild();
                    break;
                }
                if (const KZelObject* source = entry.mProperty.GetSrcObject(entry.mIndex++)) {
                    next = source->GetRootProperty();
                    prefix = "connect-to -> ";
                    return true;
                }
                break;
            }
            case Stage::eChildren:
                if (!entry.mChild.IsValid() || entry.mIndex >= Limit(mOptions.mMaxChildren))
                    return false;
                next = entry.mChild;
                prefix = "";
                // The sibling is fetched now, so the entry is ready to continue once the child's
                // subtree is done. Here mIndex only counts children against the limit.
                entry.mChild = entry.mChild.GetSibling();
                ++entry.mIndex;
                return true;
            }
        }
    }

    void WriteBindings(Entry& entry)
    {
        const KZelBindingTableBase* table =
            KZelCheckedCast<KZelBindingTableBase>(const_cast<KZelObject*>(entry.mObject));
        if (!table || mOptions.mBindingEntries <= 0)
            return;
        // The table's own entry is already on the stack, so its bindings are indented one level
        // deeper than its line.
        const std::string padding = Pad(mOpen.size());
        for (size_t i = 0; i < table->GetEntryCount(); ++i) {
            const KZelBindingTableEntry& binding = table->GetEntry(i);
            Write(kNoIdColumn + padding + binding.GetSource() + " [" + binding.GetEntryType(true) + "] <=> " +
                  binding.GetDestination() + " [" + binding.GetEntryType(false) + "]");
            // Run marks only entries that come from Next, so this is what puts the closing brace
            // on a line of its own.
            entry.mNested = true;
        }
    }

    std::string Pad(size_t depth) const
    {
        // Capping the depth keeps the product small without changing the result: at depth 134 any
        // width of 1 or more already reaches the padding limit. Width 2 at depth 3 gives 6
        // characters.
        return Padding(static_cast<long long>(Limit(mOptions.mIndentWidth)) *
                       static_cast<long long>(std::min<size_t>(depth, kMaxPadding)));
    }

    // Written by length and not as a format, so a percent sign in a name or value is printed as it
    // stands.
    void Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), mFile); }

    std::FILE* mFile;
    // Not a copy: the caller's options must stay alive until Run returns.
    const KZelDumperOptions& mOptions;
    // Full entries still allowed, objects and properties alike.
    long long mBudget;
    /// Objects printed in full, with the id their short references show.
    std::unordered_map<const KZelObject*, uint64_t> mSeen;
    // The path from the start to the current entry; its size is the nesting depth used for
    // indentation.
    std::vector<Entry> mOpen;
};

} // namespace

KZelDumperOptions::KZelDumperOptions()
    : mIndentWidth(2), mMaxEntries(1000000), mReservedLimit(1000000), mMaxChildren(1000000),
      mMaxConnections(1000000), mMaxImplementations(1000000), mBindingEntries(1000000), mFollowReference(true),
      mShowUniqueId(true), mShowDocument(true)
{
}

KZelDumper::KZelDumper() : mFile(stdout), mOwnsFile(false) {}

// mOwnsFile is computed from mFile, which relies on mFile being declared first in the class.
KZelDumper::KZelDumper(const char* path, const char* mode)
    : mFile(path && mode ? platform::OpenFile(path, mode) : nullptr), mOwnsFile(mFile != nullptr)
{
}

KZelDumper::KZelDumper(std::FILE* stream) : mFile(stream), mOwnsFile(false) {}

KZelDumper::~KZelDumper()
{
    if (mOwnsFile && mFile != stdout && mFile != stderr)
        std::fclose(mFile);
    mOwnsFile = false;
    mFile = stdout;
}

void KZelDumper::Dump(const KZelObject* object, const KZelDumperOptions& options)
{
    // The root property makes the session treat the start as an object, with its reference,
    // implementations and bindings.
    if (object)
        Dump(object->GetRootProperty(), options);
}

void KZelDumper::Dump(const KZelProperty& property, const KZelDumperOptions& options)
{
    // Each call gets a new session, so the budget starts afresh and an object printed by an
    // earlier dump is printed in full again.
    if (mFile && property.IsValid())
        KZelDumpSession(mFile, options).Run(property);
}

} // namespace zelsdk_2012_0
