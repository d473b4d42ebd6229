#include "shading/kzelprocessorshaderdependency.h"

#include "core/kdir.h"
#include "core/kpath.h"
#include "object/kzeldatatype.h"
#include "platform/files.h"
#include "platform/replacefile.h"
#include "platform/tempfiles.h"
#include "shading/kzelbindingtable.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zelsdk_2012_0 {

namespace {

// Compilers stop at a couple of hundred nested includes; a deeper chain is no shader.
const int kMaxIncludeDepth = 200;
// Numbered names tried for a copy whose name is taken.
const int kMaxNumberedNames = 9997;

// Reads a regular file whole; false when it cannot be read or holds limit bytes or more.
bool ReadWhole(const char* path, size_t limit, std::string& content)
{
    content.clear();
    std::FILE* stream = platform::OpenRegularFile(path);
    if (!stream)
        return false;
    char block[65536];
    bool ok = true;
    for (;;) {
        const size_t read = std::fread(block, 1, sizeof block, stream);
        content.append(block, read);
        if (content.size() >= limit) {
            ok = false;
            break;
        }
        if (read < sizeof block) {
            ok = !std::ferror(stream);
            break;
        }
    }
    std::fclose(stream);
    if (!ok)
        content.clear();
    return ok;
}

// The next position of one character at or after a start, remembered while the starts grow,
// so that a scan asking again and again costs one pass over the text.
class NextOf
{
public:
    explicit NextOf(char c) : mChar(c) {}
    size_t From(std::string_view text, size_t start)
    {
        if (!mValid || start < mStart || (mFound != std::string_view::npos && start > mFound)) {
            mFound = start < text.size() ? text.find(mChar, start) : std::string_view::npos;
            mStart = start;
            mValid = true;
        }
        return mFound;
    }

private:
    char mChar;
    bool mValid = false;
    size_t mStart = 0;
    size_t mFound = std::string_view::npos;
};

// Every include directive of the text, in order: "#include", anything up to the first '<' or
// double quote, the name, and the closing '>' or double quote. A directive without a closing
// delimiter is passed over; the next search starts after its "#include". found(start, open,
// close) answers false to stop.
template <typename Found>
void ForEachDirective(std::string_view text, Found found)
{
    static const std::string_view kInclude = "#include";
    const size_t size = text.size();
    if (size < kInclude.size() + 1)
        return;
    NextOf quoteOpen('"'), angleOpen('<'), quoteClose('"'), angleClose('>');
    size_t p = 0;
    while (p < size - kInclude.size()) {
        p = text.find(kInclude, p);
        if (p == std::string_view::npos || p >= size - kInclude.size())
            return;
        const size_t quote = quoteOpen.From(text, p + 7);
        const size_t angle = angleOpen.From(text, p + 7);
        const size_t open = quote < angle ? quote : angle;
        // No delimiter anywhere after: no later directive can have one either.
        if (open == std::string_view::npos)
            return;
        const size_t close = text[open] == '"' ? quoteClose.From(text, open + 1) : angleClose.From(text, open + 1);
        if (close == std::string_view::npos) {
            p += kInclude.size();
            continue;
        }
        if (!found(p, open, close))
            return;
        p = close + 1;
    }
}

std::string ToStd(const KString& text) { return std::string(text.Buffer(), text.GetLen()); }

} // namespace

// The files copied while one table is processed, by source path: a table of 30 chained
// buckets, iterated bucket by bucket and, within one, newest first. It also remembers what
// the processor made on disk, for the clean-up.
struct KZelProcessorShaderDependency::ProcessedFiles
{
    struct Entry
    {
        KString mPath;
        KString mCopy;
    };

    static uint32_t Hash(const KString& key)
    {
        uint32_t h = 0;
        for (size_t i = 0; i < key.GetLen(); ++i) {
            h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(key[static_cast<int>(i)])));
            h *= 1025u;
            h ^= h >> 16;
        }
        h *= 9u;
        h ^= h >> 11;
        h *= 32769u;
        return h;
    }

    const Entry* Find(const KString& path) const
    {
        for (const Entry& entry : mBuckets[Hash(path) % mBuckets.size()]) {
            if (entry.mPath == path)
                return &entry;
        }
        return nullptr;
    }

    void Insert(const KString& path, const KString& copy)
    {
        mBuckets[Hash(path) % mBuckets.size()].push_back(Entry{path, copy});
    }

    void Clear()
    {
        for (std::vector<Entry>& bucket : mBuckets)
            bucket.clear();
    }

    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (const std::vector<Entry>& bucket : mBuckets) {
            for (auto entry = bucket.rbegin(); entry != bucket.rend(); ++entry)
                visit(*entry);
        }
    }

    std::array<std::vector<Entry>, 30> mBuckets;
    /// The folder of the table being processed, ending with "/".
    KString mRoot;
    /// Every copy made, across tables, and the processing folder when it was made here.
    std::vector<KString> mCopiesMade;
    KString mMadeRoot;
};

KZelProcessorShaderDependency::KZelProcessorShaderDependency(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelProcessorShaderDependency, KZelProcessor>(manager, name),
      mProcessedFiles(new ProcessedFiles())
{
}

KZelProcessorShaderDependency::~KZelProcessorShaderDependency() = default;

bool KZelProcessorShaderDependency::ConstructProperties(bool forceSet)
{
    KZelProcessor::ConstructProperties(forceSet);
    RootProcessPath.InitWithDefault(this, "RootProcessPath", DTString, KString(), forceSet);
    CleanupOnDestroy.InitWithDefault(this, "CleanupOnDestroy", DTBool, true, forceSet);
    AdditionalIncludePaths.InitWithDefault(this, "AdditionalIncludePaths", DTString, KString(), forceSet);
    return true;
}

void KZelProcessorShaderDependency::Destruct(bool recursive, bool dependents)
{
    if (CleanupOnDestroy.Get())
        ClearProcessedFiles();
    KZelProcessor::Destruct(recursive, dependents);
}

void KZelProcessorShaderDependency::ClearProcessedFiles()
{
    // Only what was made here goes: a link is removed as a link, never followed.
    for (const KString& copy : mProcessedFiles->mCopiesMade)
        platform::RemoveFile(copy);
    mProcessedFiles->mCopiesMade.clear();
    if (!mProcessedFiles->mMadeRoot.IsEmpty())
        KDirectoryRemove(mProcessedFiles->mMadeRoot, true);
    mProcessedFiles->mMadeRoot.Empty();
    if (!RootProcessPath.Get().IsEmpty())
        RootProcessPath.Set(KString());
}

KString KZelProcessorShaderDependency::EnsureRoot()
{
    KString root = RootProcessPath.Get();
    if (root.IsEmpty()) {
        const std::string prefix = "zel.shader.temp." + std::to_string(static_cast<int32_t>(GetUniqueID())) + ".";
        const std::string made = platform::MakePrivateFolder(kGetTempPath(), prefix.c_str());
        if (made.empty())
            return KString();
        mProcessedFiles->mMadeRoot = KString(made.c_str());
        root = KString((made + "/").c_str());
        RootProcessPath.Set(root);
    }
    // Every copy goes inside the folder, whether or not its name ends with a separator.
    const char last = root[static_cast<int>(root.GetLen()) - 1];
    if (last != '/' && last != '\\')
        root += "/";
    if (!KEnsureDirectoryExistance(root))
        return KString();
    return root;
}

bool KZelProcessorShaderDependency::internal_ProcessObject(KZelObject* object)
{
    if (!object || !object->Is(KZelBindingTable::ClassId))
        return true;
    KZelBindingTable& table = static_cast<KZelBindingTable&>(*object);
    mProcessedFiles->mRoot = EnsureRoot();
    if (mProcessedFiles->mRoot.IsEmpty())
        return false;
    mProcessedFiles->Clear();
    mIncludeSearch.RemoveAllXRefProjects();
    if (!ParseDependencies(table))
        return false;

    KString value;
    std::unordered_map<std::string, bool> listed;
    const int count = KZelXRefManager::GetUrlCount(table.DescAbsoluteURL);
    for (int i = 0; i < count; ++i) {
        const ProcessedFiles::Entry* entry = mProcessedFiles->Find(KZelXRefManager::GetUrl(table.DescAbsoluteURL, i));
        if (!entry)
            continue;
        if (!value.IsEmpty())
            value += "|";
        value += entry->mCopy;
        listed[ToStd(entry->mCopy)] = true;
    }
    mProcessedFiles->ForEach([&](const ProcessedFiles::Entry& entry) {
        if (listed.count(ToStd(entry.mCopy)))
            return;
        value += "|";
        value += entry.mCopy;
    });
    table.DescAbsoluteURL.Set(value);
    return true;
}

bool KZelProcessorShaderDependency::ParseDependencies(const KZelBindingTable& table)
{
    const int count = KZelXRefManager::GetUrlCount(table.DescAbsoluteURL);
    if (count < 1)
        return false;
    bool result = true;
    for (int i = 0; i < count; ++i)
        result = AddDependency(KZelXRefManager::GetUrl(table.DescAbsoluteURL, i), 0) && result;
    return result;
}

bool KZelProcessorShaderDependency::AddDependency(const KString& path, int depth)
{
    if (mProcessedFiles->Find(path))
        return true;
    // Devices and pipes are never read: they could be read for ever.
    if (depth > kMaxIncludeDepth || !platform::IsRegularFile(path))
        return false;
    const KString name = ExtractFileName(path, true);
    const KString extension = ExtractFileExtension(name);
    KString copy;
    if (!KMakeContainedPath(mProcessedFiles->mRoot, name, copy))
        return false;
    platform::FileStatus taken;
    for (int k = 1; platform::GetFileStatus(copy, taken, false); ++k) {
        if (k > kMaxNumberedNames)
            return false;
        KString numbered;
        numbered += k;
        numbered += ".";
        numbered += extension;
        if (!KMakeContainedPath(mProcessedFiles->mRoot, ChangeFileExtension(name, numbered), copy))
            return false;
    }
    // An empty file makes no copy, and leaves nothing behind.
    if (GetFileSize64(path) <= 0 || !KCopyFile(copy, path))
        return false;
    mProcessedFiles->mCopiesMade.push_back(copy);
    // Entered before its includes are followed: that ends include cycles.
    mProcessedFiles->Insert(path, copy);
    if (!mIncludeSearch.AddXRefProject(path, ExtractDirectory(path)))
        return false;

    FilePathDataArray includes;
    KString file = path;
    bool result = true;
    if (GetIncludePaths(file, includes, mIncludeSearch) && !includes.empty()) {
        for (const FilePathData& include : includes)
            result = AddDependency(include.mResolvedPath, depth + 1) && result;
        if (result)
            ReplaceUrls(path, copy, includes);
    } else {
        ReplaceUrls(path, copy, includes);
    }
    mIncludeSearch.RemoveXRefProject(path);
    return result;
}

bool KZelProcessorShaderDependency::GetIncludePaths(KString& file, FilePathDataArray& includes,
                                                    KZelXRefManager& search) const
{
    std::string content;
    if (!ReadWhole(file, sMaxFileSize, content))
        return false;
    bool resolved = true;
    const std::string_view text(content);
    ForEachDirective(text, [&](size_t start, size_t open, size_t close) {
        const std::string name(text.substr(open + 1, close - open - 1));
        FilePathData include;
        if (!search.GetResolvedUrl(name.c_str(), include.mResolvedPath)) {
            resolved = false;
            return false;
        }
        include.mDirective = KString(text.data() + start, close - start + 1);
        includes.push_back(include);
        return true;
    });
    return resolved;
}

bool KZelProcessorShaderDependency::ReplaceUrls(const KString& source, const KString& copy,
                                                const FilePathDataArray& includes) const
{
    std::unordered_map<std::string, std::string> rewrites;
    for (const FilePathData& include : includes) {
        const ProcessedFiles::Entry* entry = mProcessedFiles->Find(include.mResolvedPath);
        if (!entry)
            return false;
        const std::string directive =
            "#include \"" + ToStd(GetRelativeFilePath(mProcessedFiles->mRoot, entry->mCopy)) + "\"";
        if (directive != ToStd(include.mDirective))
            rewrites.emplace(ToStd(include.mDirective), directive);
    }
    std::string content;
    if (!ReadWhole(source, sMaxFileSize, content))
        return false;
    if (rewrites.empty())
        return true;

    // Directives are rewritten where the scan finds them, in one pass: a rewritten directive is
    // never rewritten again.
    std::string rewritten;
    size_t done = 0;
    const std::string_view text(content);
    ForEachDirective(text, [&](size_t start, size_t, size_t close) {
        const auto found = rewrites.find(std::string(text.substr(start, close - start + 1)));
        if (found != rewrites.end()) {
            rewritten.append(content, done, start - done);
            rewritten += found->second;
            done = close + 1;
        }
        return true;
    });
    rewritten.append(content, done, std::string::npos);

    platform::FileReplacer output;
    return output.Open(copy) && output.Write(rewritten.data(), rewritten.size()) && output.Commit();
}

} // namespace zelsdk_2012_0
