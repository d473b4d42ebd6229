#ifndef ZEL_TESTS_SUPPORT_ZELREADALL_H
#define ZEL_TESTS_SUPPORT_ZELREADALL_H

// Reads a native scene file the way a reader would, but everything: every section, field,
// instance and nested block, each value with every typed read and every array read. The sum
// of what came back touches every byte handed out, so that a read past a buffer is seen, and
// the promises of the reading interface are checked on the way (Broken() names the first one
// that did not hold). The field engine's fuzz targets and its tests share this.
//
// A file a writer made is read once per value, with the read its stored type calls for: the
// engine's own targets try every read on every kind of bytes already, and the writers' targets
// would spend most of each input reading the fixed part of the file 25 times over.

#include "fileio/kzel.h"
#include "fileio/kzelfileheaderinfo.h"
#include "formats/native/kzelnativereader.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zeltest {

class ReadAll
{
public:
    /// Every typed and array read of each value, or only the read of the value's own type.
    enum class Reads { kEvery, kOwnType };

    explicit ReadAll(zelsdk_2012_0::KZel& engine, Reads reads = Reads::kEvery) : mEngine(engine), mReads(reads) {}

    /// Opens the bytes from memory, reads every section, closes; answers whether it opened.
    bool Open(const std::string& bytes, bool checkCrc = false)
    {
        return OpenWith(bytes, [](zelsdk_2012_0::KZel&) {}, checkCrc);
    }

    /// As Open, with atStart(engine) run first on the opened file, which it leaves where it
    /// found it: at the start of the main section.
    template <typename AtStart>
    bool OpenWith(const std::string& bytes, const AtStart& atStart, bool checkCrc = false)
    {
        zelsdk_2012_0::KZelFileHeaderInfo info;
        // The engine reads the caller's block in place: a block of exactly its size lets the
        // address sanitizer see a read past its end.
        std::vector<char> copy(bytes.begin(), bytes.end());
        const bool opened = mEngine.ProjectOpen(copy.empty() ? nullptr : copy.data(), static_cast<uint32_t>(copy.size()),
                                                nullptr, checkCrc, true, &info);
        mInBlockRan = false;
        if (opened) {
            atStart(mEngine);
            mTop = true;
            Block();
            mTop = false;
            for (int i = 0; i < mEngine.ProjectGetExtensionSectionCount(); ++i) {
                mEngine.ProjectCloseSection();
                if (mEngine.ProjectOpenExtensionSection(i))
                    Block();
            }
        }
        mEngine.ProjectClose();
        if (!opened && mEngine.GetLastErrorID() < 0)
            Break("a file that does not open says why");
        return opened;
    }

    /// Fields of these names are not read, wherever they are (such as the ones a clock writes).
    void Skip(std::set<std::string> names) { mSkipped = std::move(names); }

    /// inBlock(engine) runs inside the main section's first record of this name (any case),
    /// when that record has a block, before the block is read; it may read the block's
    /// records by name. The block is parsed once for both.
    void InBlock(std::string name, std::function<void(zelsdk_2012_0::KZel&)> inBlock)
    {
        mInBlockName = std::move(name);
        mInBlock = std::move(inBlock);
    }
    /// Whether the InBlock hook ran in the last file opened.
    bool InBlockRan() const { return mInBlockRan; }

    /// Empty while every promise held.
    const std::string& Broken() const { return mBroken; }

    /// Every field of the block being read, then its nested blocks.
    void Block()
    {
        const bool top = mTop;
        mTop = false;
        for (int f = 0; f < mEngine.FieldGetCount(); ++f) {
            if (!mSkipped.empty() && mSkipped.count(mEngine.FieldGetName(f)))
                continue;
            const bool hooked = top && mInBlock && strcasecmp(mEngine.FieldGetName(f), mInBlockName.c_str()) == 0;
            if (mReads == Reads::kEvery) {
                // The engine's own readers: its count of a field by name is read too.
                const int instances = mEngine.FieldGetInstanceCount(mEngine.FieldGetName(f));
                for (int i = 0; i < instances; ++i)
                    Instance(f, i, hooked && i == 0);
                continue;
            }
            // An instance past the last does not begin.
            for (int i = 0; Instance(f, i, hooked && i == 0); ++i) {
            }
        }
    }

    uint64_t Sum() const { return mSum; }
    uint64_t Values() const { return mValues; }

private:
    /// False when the instance does not begin.
    bool Instance(int field, int instance, bool hooked)
    {
        if (!mEngine.FieldReadBegin(field, instance))
            return false;
        const int count = mEngine.FieldReadGetCount();
        mValues += static_cast<uint64_t>(count);
        if (mReads == Reads::kOwnType)
            OwnTypes(count);
        else
            EveryType(field, instance, count);
        if (mEngine.FieldReadIsBlock() && mEngine.FieldReadBlockBegin()) {
            if (hooked) {
                mInBlock(mEngine);
                mInBlockRan = true;
            }
            Block();
            mEngine.FieldReadBlockEnd();
        }
        mEngine.FieldReadEnd();
        return true;
    }

    void EveryType(int field, int instance, int count)
    {
        for (int pass = 0; pass < kScalarPasses; ++pass) {
            mEngine.FieldReadBegin(field, instance);
            for (int v = 0; v <= count; ++v)
                Scalar(pass, mEngine.FieldReadGetType());
        }
        for (int pass = 0; pass < kArrayPasses; ++pass) {
            mEngine.FieldReadBegin(field, instance);
            for (int v = 0; v <= count; ++v)
                if (!Array(pass))
                    mEngine.FieldReadCH(); // not an array of this type: step over it
        }
    }

    /// Each value (and one past the last) with the scalar or array read of its type code; a
    /// text file's values are texts, or arrays ('a') read as numbers.
    void OwnTypes(int count)
    {
        for (int v = 0; v <= count; ++v) {
            const char type = mEngine.FieldReadGetType();
            switch (type) {
            case 'C': Scalar(0, type); break;
            case 'Z': Scalar(3, type); break;
            case 'Y': Scalar(4, type); break;
            case 'I': Scalar(6, type); break;
            case 'L': Scalar(8, type); break;
            case 'F': Scalar(10, type); break;
            case 'D': Scalar(11, type); break;
            case 'R': Scalar(13, type); break;
            case 'c': Array(0); break;
            case 'b': Array(2); break;
            case 'h': Array(3); break;
            case 'i': Array(5); break;
            case 'l': Array(7); break;
            case 'f': Array(9); break;
            case 'd':
            case 'a': Array(10); break;
            default: Scalar(1, type); break;
            }
        }
    }

    void Add(uint64_t value) { mSum = mSum * 31 + value; }

    void Break(const char* promise)
    {
        if (mBroken.empty())
            mBroken = promise;
    }

    void AddBytes(const void* data, size_t size)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            Add(bytes[i]);
    }

    static constexpr int kScalarPasses = 14;
    /// The read of the pass, of the value of this type at the value cursor.
    void Scalar(int pass, char type)
    {
        Add(static_cast<unsigned char>(type));
        switch (pass) {
        case 0: Add(static_cast<unsigned char>(mEngine.FieldReadCH())); break;
        case 1: {
            const char* text = mEngine.FieldReadC();
            if (!text) {
                Break("a text read answers a text");
                break;
            }
            AddBytes(text, std::strlen(text));
            break;
        }
        case 2: Add(mEngine.FieldReadB()); break;
        case 3: Add(static_cast<uint64_t>(mEngine.FieldReadByte())); break;
        case 4: Add(static_cast<uint64_t>(mEngine.FieldReadShort())); break;
        case 5: Add(mEngine.FieldReadUShort()); break;
        case 6: Add(static_cast<uint64_t>(mEngine.FieldReadI())); break;
        case 7: Add(mEngine.FieldReadUI()); break;
        case 8: Add(static_cast<uint64_t>(mEngine.FieldReadLL())); break;
        case 9: Add(mEngine.FieldReadULL()); break;
        case 10: Add(mEngine.FieldReadF() != 0.0f); break;
        case 11: Add(mEngine.FieldReadD() != 0.0); break;
        case 12: Add(static_cast<uint64_t>(mEngine.FieldReadT().Get())); break;
        default: {
            int size = 0;
            const void* raw = mEngine.FieldReadR(&size);
            if (raw)
                AddBytes(raw, static_cast<size_t>(size));
            break;
        }
        }
    }

    // count by reference: it is the count the array read in the same call's other argument
    // sets, and the order in which arguments are evaluated is the compiler's.
    template <class T>
    bool Elements(const T* values, const int& count)
    {
        if (!values) {
            Break("an array read answers a pointer");
            return false;
        }
        if (count > 0)
            AddBytes(values, sizeof(T) * static_cast<size_t>(count));
        return count > 0;
    }

    static constexpr int kArrayPasses = 11;
    bool Array(int pass)
    {
        int n = 0;
        switch (pass) {
        case 0: return Elements(mEngine.FieldReadArraySBytes(n), n);
        case 1: return Elements(mEngine.FieldReadArrayBytes(n), n);
        case 2: {
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(mEngine.FieldReadArrayB(n));
            if (!Elements(bytes, n))
                return false;
            for (int i = 0; i < n; ++i)
                if (bytes[i] > 1)
                    Break("a bool array holds 0 or 1");
            return true;
        }
        case 3: return Elements(mEngine.FieldReadArrayShort(n), n);
        case 4: return Elements(mEngine.FieldReadArrayUShort(n), n);
        case 5: return Elements(mEngine.FieldReadArrayI(n), n);
        case 6: return Elements(mEngine.FieldReadArrayUI(n), n);
        case 7: return Elements(mEngine.FieldReadArrayLL(n), n);
        case 8: return Elements(mEngine.FieldReadArrayULL(n), n);
        case 9: return Elements(mEngine.FieldReadArrayF(n), n);
        default: return Elements(mEngine.FieldReadArrayD(n), n);
        }
    }

    zelsdk_2012_0::KZel& mEngine;
    const Reads mReads;
    uint64_t mSum = 0;
    uint64_t mValues = 0;
    std::string mBroken;
    std::set<std::string> mSkipped;
    bool mTop = false; // the next block read is the main section's
    std::string mInBlockName;
    std::function<void(zelsdk_2012_0::KZel&)> mInBlock;
    bool mInBlockRan = false;
};

/// Empty when the models of the Objects block being read carry the nodes' names, in order; a
/// version-7 model record starts with the object's id.
inline std::string WrittenModelNames(zelsdk_2012_0::KZel& engine, const std::vector<std::string>& names, bool binary,
                                     bool version7)
{
    std::string broken;
    if (engine.FieldGetInstanceCount("Model") != static_cast<int>(names.size()))
        broken = "every node has its model record";
    for (int i = 0; i < static_cast<int>(names.size()) && broken.empty(); ++i) {
        engine.FieldReadBegin("Model", i);
        if (version7)
            engine.FieldReadLL();
        const std::string name = engine.FieldReadS();
        engine.FieldReadEnd();
        // In the text form "&quot;", "&lf;" and "&cr;" stand for characters of their own.
        if (!binary && names[i].find('&') != std::string::npos)
            continue;
        if (name != "Model::" + names[i])
            broken = "a model keeps its node's name: " + names[i];
    }
    return broken;
}

/// Empty when a written native file reads whole, each value once in its own type, and its
/// models carry the nodes' names; else what broke.
inline std::string ReadWrittenModels(const std::string& file, const std::vector<std::string>& names, bool binary,
                                     bool version7)
{
    zelsdk_2012_0::KZel reader;
    if (version7)
        reader.Zel7Support(true);
    ReadAll all(reader, ReadAll::Reads::kOwnType);
    std::string broken;
    // The names are read inside the walk of the Objects block: parsing it is most of a read.
    all.InBlock("Objects", [&](zelsdk_2012_0::KZel& engine) { broken = WrittenModelNames(engine, names, binary, version7); });
    if (!all.Open(file))
        return std::string("a written file opens: ") + reader.GetLastErrorString();
    if (!all.Broken().empty())
        return all.Broken();
    return all.InBlockRan() ? broken : "a written scene has objects";
}

} // namespace zeltest

#endif
