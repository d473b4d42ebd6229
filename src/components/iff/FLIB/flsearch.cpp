/*
 * Finds files along a list of folders, splits file names into base, extension and frame, makes
 * temporary names, and keeps the library's options and last error. FlFindFile walks the installed
 * search list and tests each candidate with Usable, while FlParsePathList turns text into the
 * folder nodes it walks. The search list and its ownership flag are process-wide and change
 * together; FlWhich borrows them for one lookup along PATH and then puts them back. The last error
 * belongs to each thread, but the options do not.
 */
#include "components/iff/FLIB/flfile.h"

#include "components/iff/FLIB/flprivate.h"
#include "core/kzelmemoryallocator.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/tempfiles.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace zelsdk_2012_0 {

namespace {

// Each thread's own, as errno is: a read-ahead or relay thread failing beside a caller must
// not turn the caller's successful call into a failure, nor answer its question of why.
thread_local int tLastError = 0;

// Null or empty means that names are tested just as given.
FlList* gSearchList = nullptr;
// True when the list was built here and may be freed on replacement; a list installed by the
// caller is left to the caller.
bool gSearchListOwned = false;
// Built from PATH on the first FlWhich call and kept, so later changes of PATH go unnoticed.
FlList* gPathList = nullptr;
bool gReorder = false;
int gRetries = 0;
// Indexed by FlOption; the copy mode defaults to a memory image, filter and signature check on.
int gOptions[6] = {0, 1, 0, 1, 1, 0};

// Path text beyond this length is cut off, even in the middle of a folder name.
constexpr size_t kMaxListText = 4095;
constexpr size_t kMaxFolderEntry = 260;

// Tested directly: accessible, not a folder.
bool Usable(const std::string& path, bool write, bool& denied)
{
    // The refusal is only noted, never cleared, so it survives the tests of further folders.
    if (!platform::HasAccess(path.c_str(), true, write)) {
        if (errno == EACCES || errno == EPERM)
            denied = true;
        return false;
    }
    // One closing slash is removed before the status call: "dir/" becomes "dir", while "/" and
    // "c:/" stay, since without the slash they would no longer name the root.
    std::string statusPath = path;
    if (statusPath.size() > 1 && (statusPath.back() == '/' || statusPath.back() == '\\') &&
        statusPath[statusPath.size() - 2] != ':')
        statusPath.pop_back();
    platform::FileStatus status;
    if (!platform::GetFileStatus(statusPath.c_str(), status))
        return false;
    if (status.isFolder) {
        // The access test succeeds for folders, so errno is set by hand to go with the
        // kFlErrSystem that FlFindFile reports.
        errno = EISDIR;
        return false;
    }
    return true;
}

// Chosen once per process: FLTMPDIR, then TMPDIR, then the platform's folder. A variable that is
// set but empty is passed over.
const std::string& TempFolder()
{
    static const std::string folder = [] {
        for (const char* name : {"FLTMPDIR", "TMPDIR"}) {
            const auto value = platform::GetEnvironmentValue(name);
            if (value && !value->empty())
                return *value;
        }
        return platform::TempFolder();
    }();
    return folder;
}

void ReplaceSearchList(FlList* list, bool owned)
{
    // Reinstalling the same list must not free it. FlFreePathList also clears the globals, so they
    // are assigned afterwards.
    if (gSearchListOwned && gSearchList && gSearchList != list)
        FlFreePathList(gSearchList);
    gSearchList = list;
    gSearchListOwned = owned;
}

} // namespace

void FlSetErrorInternal(int code) { tLastError = code; }

int FlGetError() { return tLastError; }
void FlSetError(int code) { FlSetErrorInternal(code); }

void FlSetOption(int kind, int value)
{
    if (kind >= 1 && kind <= 5)
        gOptions[kind] = value;
}

int FlGetOption(int kind) { return kind >= 1 && kind <= 5 ? gOptions[kind] : 0; }

// Kind 0 reaches the retry count, which the public FlGetOption answers with 0.
int FlOptionValue(int kind) { return kind == 0 ? gRetries : FlGetOption(kind); }

void FlSetSearchReorder(bool on) { gReorder = on; }
void FlSetRetries(int count) { gRetries = count < 0 ? 0 : count; }

// Returns the folder to put before the name: "" when the name works as it stands, otherwise the
// matching node's text with its closing slash. That pointer lives only as long as the node, and
// null means failure.
const char* FlFindFile(const char* name, const char* mode)
{
    if (!name || !*name) {
        FlSetErrorInternal(kFlErrNoName);
        return nullptr;
    }
    if (!mode || mode[0] != 'r') {
        FlSetErrorInternal(kFlErrMode);
        return nullptr;
    }
    const bool write = !std::strcmp(mode, "r+");
    bool denied = false;
    // Names starting with a slash, a backslash or '0', and those with a colon second, bypass the
    // list. Reading name[1] is valid because an empty name was refused above.
    const bool direct = !gSearchList || !gSearchList->first || name[0] == '0' || name[0] == '/' ||
                        name[0] == '\\' || name[1] == ':';
    if (direct) {
        if (Usable(name, write, denied))
            return "";
    } else {
        for (FlNode* node = gSearchList->first; node; node = node->next) {
            if (!Usable(std::string(node->name ? node->name : "") + name, write, denied))
                continue;
            // The function returns right after this, so the loop never follows links that the
            // reordering changed.
            if (gReorder)
                FlAddHead(gSearchList, node);
            return node->name;
        }
    }
    // Without this, a "not found" from a later folder would hide that an earlier one held the file
    // but refused access.
    if (denied)
        errno = EPERM;
    FlSetErrorInternal(kFlErrSystem);
    return nullptr;
}

// Appends one node per folder, split at tabs and semicolons: "/a//;;b" gives "/a/" and "b/". An
// overlong folder is skipped and reported while the rest is still added; lack of memory stops at
// once and leaves the earlier nodes in the list.
int FlParsePathList(FlList* list, const char* text)
{
    if (!list || !text)
        return kFlOk;
    const std::string all(text, strnlen(text, kMaxListText));
    int result = kFlOk;
    size_t start = 0;
    // The last entry sets start to size + 1, which ends the loop.
    while (start <= all.size()) {
        size_t stop = all.find_first_of("\t;", start);
        if (stop == std::string::npos)
            stop = all.size();
        std::string entry = all.substr(start, stop - start);
        start = stop + 1;
        if (entry.empty())
            continue;
        if (entry.size() > kMaxFolderEntry) {
            errno = 38;
            FlSetErrorInternal(kFlErrSystem);
            result = kFlErrSystem;
            continue;
        }
        // Exactly one closing slash remains, so callers can append a name directly. The root "/"
        // is emptied and then restored.
        while (!entry.empty() && entry.back() == '/')
            entry.pop_back();
        entry += '/';
        FlNode* node = FlNewNode(sizeof(FlNode), entry.c_str(), 0);
        if (!node || !node->name) {
            if (node)
                FlFreeNode(node);
            FlSetErrorInternal(kFlErrNoMemory);
            return kFlErrNoMemory;
        }
        FlAddTail(list, node);
    }
    return result;
}

// The list comes back even when folders were skipped; only the last error tells.
FlList* FlNewPathList(const char* text)
{
    FlList* list = FlNewList();
    if (list)
        FlParsePathList(list, text);
    return list;
}

int FlAddSearchPath(const char* text)
{
    if (!gSearchList || !gSearchListOwned) {
        FlList* list = FlNewList();
        if (!list)
            return kFlErrNoMemory;
        // A list the caller installed stays the caller's: its folders are copied.
        for (FlNode* node = gSearchList ? gSearchList->first : nullptr; node; node = node->next)
            FlParsePathList(list, node->name);
        ReplaceSearchList(list, true);
    }
    return FlParsePathList(gSearchList, text);
}

int FlSetSearchPath(const char* text)
{
    // Built before the old list is dropped, so a failure here keeps the current search path.
    FlList* list = FlNewPathList(text);
    if (!list)
        return kFlErrNoMemory;
    ReplaceSearchList(list, true);
    return kFlOk;
}

void FlSetSearchList(FlList* list) { ReplaceSearchList(list, false); }

// Frees nothing, unlike FlSetSearchPath: the previous list passes to the caller, even one that was
// owned here.
FlList* FlSwapSearchList(FlList* list)
{
    FlList* previous = gSearchList;
    gSearchList = list;
    gSearchListOwned = false;
    return previous;
}

void FlFreePathList(FlList* list)
{
    if (!list)
        return;
    // Uninstalls the list first, so that no later search walks freed nodes.
    if (list == gSearchList) {
        gSearchList = nullptr;
        gSearchListOwned = false;
    }
    FlFreeList(list);
}

const char* FlWhich(const char* command)
{
    if (!command)
        return nullptr;
    if (!gPathList) {
        const auto path = platform::GetEnvironmentValue("PATH");
        std::string text = path ? *path : std::string();
        // FlParsePathList does not split at colons, so they are turned into semicolons.
        for (char& c : text)
            if (c == ':')
                c = ';';
        gPathList = FlNewPathList(text.c_str());
    }
    const char* start = command + std::strspn(command, " \t");
    // Only the first word counts: "ls -l" looks up "ls".
    const std::string word(start, std::strcspn(start, " \t"));
    if (word.empty() || !gPathList)
        return nullptr;
    // Saved first, because the swap clears the flag. Reordering is off during the lookup to keep
    // the order of PATH.
    const bool owned = gSearchListOwned;
    FlList* previous = FlSwapSearchList(gPathList);
    const bool savedReorder = gReorder;
    gReorder = false;
    const char* folder = FlFindFile(word.c_str(), "r");
    gReorder = savedReorder;
    gSearchList = previous;
    gSearchListOwned = owned;
    return folder;
}

namespace {

// A dot starts a frame part when a digit follows, directly or after one ',' or '-': ".12" and
// ".-5" do, ".tif" does not.
bool FrameDot(const std::string& name, size_t dot)
{
    const auto digit = [&](size_t i) { return i < name.size() && name[i] >= '0' && name[i] <= '9'; };
    return digit(dot + 1) || ((dot + 1 < name.size() && (name[dot + 1] == ',' || name[dot + 1] == '-')) && digit(dot + 2));
}

// A null buffer means the part is not wanted and counts as success. Text that does not fit with
// its terminator leaves an empty string, never a cut one.
bool Store(char* out, size_t capacity, const std::string& text)
{
    if (!out)
        return true;
    if (text.size() >= capacity) {
        if (capacity)
            out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

// The frame may stand on either side of the extension: "d/a.12.tif" and "d/a.tif.12" both give
// base "a", extension "tif" and frame "12".
bool FlSplitName(const char* path, char* base, char* extension, char* frame, size_t capacity)
{
    if (!path)
        return false;
    const std::string whole(path);
    size_t cut = whole.rfind('/');
    if (cut == std::string::npos)
        cut = whole.rfind('\\');
    const std::string name = cut == std::string::npos ? whole : whole.substr(cut + 1);
    size_t frameStart = std::string::npos;
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == '.' && FrameDot(name, i)) {
            frameStart = i;
            break;
        }
    // Walks back over closing frame parts so that they are not taken for the extension: for
    // "a.1.2" end drops from 5 to 3 to 1, leaving base "a" and frame "1.2".
    size_t end = name.size();
    while (end > 0) {
        const size_t dot = name.rfind('.', end - 1);
        if (dot == std::string::npos || !FrameDot(name, dot))
            break;
        end = dot;
    }
    // For a name like ".5" end reaches 0, and end - 1 would wrap around.
    const size_t extensionDot = end > 0 ? name.rfind('.', end - 1) : std::string::npos;
    std::string baseText, extensionText, frameText;
    const bool hasExtension = extensionDot != std::string::npos && extensionDot != frameStart;
    if (frameStart == std::string::npos) {
        baseText = hasExtension ? name.substr(0, extensionDot) : name;
        if (hasExtension)
            extensionText = name.substr(extensionDot + 1);
    } else if (!hasExtension) {
        baseText = name.substr(0, frameStart);
        frameText = name.substr(frameStart + 1);
    } else if (extensionDot < frameStart) {
        baseText = name.substr(0, extensionDot);
        extensionText = name.substr(extensionDot + 1, frameStart - extensionDot - 1);
        frameText = name.substr(frameStart + 1);
    } else {
        baseText = name.substr(0, frameStart);
        frameText = name.substr(frameStart + 1, extensionDot - frameStart - 1);
        extensionText = name.substr(extensionDot + 1, end - extensionDot - 1);
    }
    // Stored before the results are combined, so one short buffer does not keep the others from
    // being filled.
    const bool a = Store(base, capacity, baseText);
    const bool b = Store(extension, capacity, extensionText);
    const bool c = Store(frame, capacity, frameText);
    return a && b && c;
}

// The extension may stand before a frame: "a.tif.12" has "tif", "a.tiff" does not. Names that
// stand for commands are refused.
bool FlHasExtension(const char* name, const char* extension)
{
    if (!name || !extension || name[0] == '|' || !std::strncmp(name, "pipe:", 5))
        return false;
    const std::string text(name);
    const std::string wanted = std::string(".") + extension;
    // A failed match does not end the search: in "a.tiff.tif" the first is followed by 'f', the
    // second ends the text.
    for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
        const size_t after = at + wanted.size();
        if (after == text.size() || text[after] == ',' || text[after] == '.')
            return true;
    }
    return false;
}

bool FlMakeTempName(char* buffer, size_t capacity, const char* prefix)
{
    if (!buffer || capacity == 0)
        return false;
    const std::string name = platform::UniqueName(TempFolder().c_str(), prefix ? prefix : "");
    if (name.empty() || name.size() >= capacity) {
        buffer[0] = '\0';
        FlSetErrorInternal(kFlErrSystem);
        return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

// The descriptor belongs to the caller, who must close it; -1 means failure.
int FlOpenTempFile()
{
    const int descriptor = platform::OpenUnlinkedTempFile(TempFolder().c_str(), "floc");
    if (descriptor < 0)
        FlSetErrorInternal(kFlErrSystem);
    return descriptor;
}

} // namespace zelsdk_2012_0
