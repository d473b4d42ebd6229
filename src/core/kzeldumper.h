#ifndef ZEL_CORE_KZELDUMPER_H
#define ZEL_CORE_KZELDUMPER_H

#include <cstdio>

namespace zelsdk_2012_0 {

class KZelObject;
class KZelProperty;

/// What one dump prints, and how far it goes.
class KZelDumperOptions
{
public:
    KZelDumperOptions();

    /// Characters of ". " padding per nesting level; the padding stops growing at 134.
    int mIndentWidth;
    /// Entries printed in full in one dump; later ones are short references.
    int mMaxEntries;
    /// Not read by the dumper.
    int mReservedLimit;
    /// Child properties listed per property.
    int mMaxChildren;
    /// Source objects listed per property.
    int mMaxConnections;
    /// Implementations listed per object.
    int mMaxImplementations;
    /// Above 0: every entry of a binding table is listed.
    int mBindingEntries;
    /// List the object an object is a reference to.
    bool mFollowReference;
    /// Unique ids in the id column and in short references; else the object's name.
    bool mShowUniqueId;
    /// The name of the object's document.
    bool mShowDocument;
};

/// Writes a readable tree of an object, or of one property, to a text stream: the object with
/// its class and document, its properties with their types and values and, within the
/// options' limits, the objects connected to them, the object it is a reference to, its
/// implementations and binding entries. An object met again is printed as a short reference,
/// so cycles end. It changes nothing; dumps may run on several threads at once, each on its
/// own dumper.
class KZelDumper
{
public:
    /// Writes to the standard output.
    KZelDumper();
    /// Opens the file with the C mode text and owns it; writes nothing when it cannot be
    /// opened (GetFile is then null).
    KZelDumper(const char* path, const char* mode);
    /// The caller's stream, not owned.
    explicit KZelDumper(std::FILE* stream);
    ~KZelDumper();

    std::FILE* GetFile() const { return mFile; }

    /// Nothing for a null object.
    void Dump(const KZelObject* object, const KZelDumperOptions& options = KZelDumperOptions());
    void Dump(const KZelProperty& property, const KZelDumperOptions& options = KZelDumperOptions());

private:
    KZelDumper(const KZelDumper&) = delete;
    KZelDumper& operator=(const KZelDumper&) = delete;

    std::FILE* mFile;
    bool mOwnsFile;
};

} // namespace zelsdk_2012_0

#endif
