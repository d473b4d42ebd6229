/*
 * Starts child programs and ties an FlFile record to them through pipes, and looks up driver
 * programs in a fixed order of folders. A command text is cut into words, turned into an argument
 * vector and handed to FlOpenPipeInternal, which spawns the child, gives up the record's earlier
 * data and reopens the record on its own pipe end. Data the child cannot take over as a descriptor
 * is detached and copied by a relay thread, which FlEndChild joins after waiting for the child.
 * The folder lookup rests on environment variables and on two process-wide strings that are read
 * once and then cached.
 */
#include "components/iff/FLIB/flfile.h"

#include "components/iff/FLIB/flprivate.h"
#include "core/kmpthread.h"
#include "core/kzelmemoryallocator.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/processes.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

/// A thread that copies between a pipe and a file the child cannot reach through a descriptor.
struct FlRelay
{
    FlFile* file; // detached, closed by the thread
    int pipeEnd;  // closed by the thread
    // True when the record reads: the thread then feeds the file to the child's input. False makes
    // it store the child's output in the file.
    bool reading;
    // Set after the record exists, because the thread gets the record's address; Relay itself
    // reads only the other three fields.
    std::unique_ptr<KMpThread> thread;
};

namespace {

// Cuts at blanks and tabs only; quotes and backslashes are ordinary characters. A null, empty or
// blank command gives an empty vector, which callers treat as an error.
std::vector<std::string> SplitWords(const char* command)
{
    std::vector<std::string> words;
    const char* at = command;
    while (at && *at) {
        at += std::strspn(at, " \t");
        const size_t length = std::strcspn(at, " \t");
        // Trailing blanks leave an empty word at the end of the text, which is dropped here.
        if (length)
            words.emplace_back(at, length);
        at += length;
    }
    return words;
}

// The pointers borrow the text of the words, so the words must outlive the result and stay
// unchanged. The closing null marks the end of the argument vector.
std::vector<const char*> Vector(const std::vector<std::string>& words)
{
    std::vector<const char*> vector;
    for (const std::string& word : words)
        vector.push_back(word.c_str());
    vector.push_back(nullptr);
    return vector;
}

// Reading: the file's bytes go into the pipe the child reads.
void RelayFromFile(FlFile* source, int pipeEnd)
{
    unsigned char piece[512];
    for (;;) {
        const size_t got = FlRead(source, piece, sizeof piece);
        if (got == 0 || !platform::WriteDescriptor(pipeEnd, piece, got))
            break;
    }
    // The child sees the end of its input only once this write end is closed.
    platform::CloseDescriptor(pipeEnd);
    FlCloseDetached(source);
}

// Writing: what the child writes goes into the file.
void RelayIntoFile(FlFile* target, int pipeEnd)
{
    unsigned char piece[512];
    for (;;) {
        const long got = platform::ReadDescriptor(pipeEnd, piece, sizeof piece);
        // A short write ends the copy like the end of the input does, so a full disk cannot keep
        // the loop running.
        if (got <= 0 || FlWrite(target, piece, static_cast<size_t>(got)) != static_cast<size_t>(got))
            break;
    }
    platform::CloseDescriptor(pipeEnd);
    FlCloseDetached(target);
}

void Relay(void* argument)
{
    const FlRelay* relay = static_cast<const FlRelay*>(argument);
    if (relay->reading)
        RelayFromFile(relay->file, relay->pipeEnd);
    else
        RelayIntoFile(relay->file, relay->pipeEnd);
}

// The relay's thread, or null (nothing started) when none could be made.
FlRelay* StartRelay(FlFile* file, int pipeEnd, bool reading)
{
    std::unique_ptr<FlRelay> relay(new (std::nothrow) FlRelay{file, pipeEnd, reading, nullptr});
    if (!relay)
        return nullptr;
    relay->thread.reset(new (std::nothrow) KMpThread(Relay, relay.get()));
    if (!relay->thread || relay->thread->state() == 4)
        return nullptr;
    return relay.release();
}

// Resets both to -1, so closing the same pair again on a later error path does nothing.
void CloseBoth(int& a, int& b)
{
    if (a >= 0)
        platform::CloseDescriptor(a);
    if (b >= 0)
        platform::CloseDescriptor(b);
    a = b = -1;
}

FlFile* OpenPipeRecord(const char* name, const char* mode)
{
    // An empty memory image serves only to get an initialised record. Its memory and plain flags
    // are removed below, so FlOpenPipeInternal does not carry the plain flag over.
    FlFile* file = FlOpenMemory(nullptr, 0, mode);
    if (file && !FlSetNodeName(&file->node, name)) {
        FlAbort(file);
        return nullptr;
    }
    if (file)
        file->flags &= ~(kFlMemory | kFlPlain);
    return file;
}

} // namespace

bool FlOpenPipeInternal(FlFile* file, const char* const* arguments, const char* mode, bool filter, bool searchPath)
{
    if (!file || !arguments || !arguments[0] || !mode) {
        FlSetErrorInternal(kFlErrNoName);
        return false;
    }
    // Copied because the caller may pass the record's own mode field, which is cleared further
    // down. Three characters and the terminator fill that field exactly.
    const std::string modeText(mode, strnlen(mode, 3));
    mode = modeText.c_str();
    const bool reading = mode[0] == 'r';
    const std::string keptName = file->node.name ? file->node.name : arguments[0];
    // The child can use the file's descriptor directly unless the data is a memory image, a stream
    // that is read, or output that still has to reach a "w+" target. In those cases a second pipe
    // and a relay thread stand between the two.
    const bool relay = filter && (reading ? (file->flags & (kFlMemory | kFlStream)) != 0
                                          : (file->target || (file->flags & kFlMemory)));
    int dataRead = -1, dataWrite = -1, relayRead = -1, relayWrite = -1;
    if (!platform::MakePipe(dataRead, dataWrite) || (relay && !platform::MakePipe(relayRead, relayWrite))) {
        CloseBoth(dataRead, dataWrite);
        FlSetErrorInternal(kFlErrSystem);
        return false;
    }
    int own = -1;
    if (filter && !relay) {
        // The child continues where the library stands in the file.
        FlFlush(file);
        if (!platform::SyncStreamOffset(file->stream, file->position)) {
            CloseBoth(dataRead, dataWrite);
            FlSetErrorInternal(kFlErrSystem);
            return false;
        }
        // Borrowed, not duplicated: the descriptor goes away with the stream in FlCloseData, after
        // the child has been started.
        own = FlFileDescriptor(file);
    }
    int child;
    if (reading) {
        const int input = filter ? (relay ? relayRead : own) : -1;
        child = platform::SpawnProcess(arguments, input, dataWrite, searchPath);
        // As long as this process holds a write end, reading dataRead would not end when the child
        // exits. Closing relayRead likewise lets the relay's write fail once the child is gone,
        // instead of blocking on a full pipe.
        platform::CloseDescriptor(dataWrite);
        dataWrite = -1;
        if (relay) {
            platform::CloseDescriptor(relayRead);
            relayRead = -1;
        }
    } else {
        const int output = filter ? (relay ? relayWrite : own) : -1;
        child = platform::SpawnProcess(arguments, dataRead, output, searchPath);
        // The mirror case: without a reader left here, writes fail after the child exits, and
        // closing relayWrite lets the relay read to its end.
        platform::CloseDescriptor(dataRead);
        dataRead = -1;
        if (relay) {
            platform::CloseDescriptor(relayWrite);
            relayWrite = -1;
        }
    }
    if (child < 0) {
        CloseBoth(dataRead, dataWrite);
        CloseBoth(relayRead, relayWrite);
        FlSetErrorInternal(kFlErrSystem);
        return false;
    }
    FlRelay* relayRecord = nullptr;
    if (relay) {
        // Moves the data to a record of its own before FlCloseData runs, so the thread can go on
        // using it while this record is reused for the pipe.
        FlFile* detached = FlDetachData(file);
        // The thread gets the end the child does not have: the write end when the child reads the
        // file, the read end when the child produces it.
        relayRecord = detached ? StartRelay(detached, reading ? relayWrite : relayRead, reading) : nullptr;
        if (!relayRecord) {
            FlCloseDetached(detached);
            CloseBoth(relayRead, relayWrite);
        }
    }
    // Levels and chunk positions belong to the old data and mean nothing in the pipe, where
    // positions start again at 0.
    FlDropLevels(file);
    file->top.tag = 0;
    file->top.kind = 0;
    FlFlush(file);
    FlCloseData(file);
    // Set only after FlCloseData, which also waits for a record's child and relay and would
    // otherwise wait for the new ones.
    file->child = child;
    file->relay = relayRecord;
    file->pushBackLength = 0;
    file->size = file->length = kFlUnknownLength;
    file->position = 0;
    const bool plain = (file->flags & kFlPlain) != 0;
    std::memset(file->mode, 0, sizeof file->mode);
    std::strncpy(file->mode, mode, sizeof file->mode - 1);
    // Of the old flags only kFlPlain survives; memory, stream and driver bits describe data the
    // record no longer has.
    file->flags = (reading ? uint32_t(kFlRead) : uint32_t(kFlWrite | kFlCreate)) | kFlFiltered | (plain ? uint32_t(kFlPlain) : 0u);
    const bool opened = FlOpenOnDescriptor(file, reading ? dataRead : dataWrite);
    FlSetNodeName(&file->node, keptName.c_str());
    return opened;
}

bool FlOpenPipeText(FlFile* file, const char* command, const char* mode, bool filter)
{
    const std::vector<std::string> words = SplitWords(command);
    if (words.empty()) {
        FlSetErrorInternal(kFlErrNoName);
        return false;
    }
    const std::vector<const char*> vector = Vector(words);
    return FlOpenPipeInternal(file, vector.data(), mode, filter, true);
}

// The record's own pipe end has to be closed before this call, or a child that reads until the end
// of its input would never exit. The child is waited for first, since its exit ends the relay's
// loop and makes the join return. Clearing both fields makes a second call harmless.
bool FlEndChild(FlFile* file)
{
    bool ok = true;
    if (file->child > 0)
        ok = platform::WaitProcess(file->child);
    file->child = 0;
    if (file->relay) {
        file->relay->thread->join();
        delete file->relay;
        file->relay = nullptr;
    }
    return ok;
}

// Takes over the given file: it is closed or aborted on failure and returned as the same record on
// success. Filtering needs a file, so without one the flag is ignored.
FlFile* FlOpenPipe(const char* command, const char* mode, FlFile* file, bool filter)
{
    if (!command || !*command || !mode) {
        FlClose(file);
        FlSetErrorInternal(!mode ? kFlErrMode : kFlErrNoName);
        return nullptr;
    }
    FlFile* record = file ? file : OpenPipeRecord(command, mode);
    if (!record)
        return nullptr;
    if (!FlOpenPipeText(record, command, mode, filter && file)) {
        // Kept across FlAbort, so that closing the record cannot hide why the pipe failed.
        const int error = FlGetError();
        FlAbort(record);
        FlSetErrorInternal(error);
        return nullptr;
    }
    return record;
}

FlFile* FlOpenFilter(const char* command, const char* mode, FlFile* file)
{
    return FlOpenPipe(command, mode, file, true);
}

// Unlike FlOpenFilter, the child is not joined to the file's data; that data is closed and only
// the record is reused.
FlFile* FlOpenCommand(const char* command, const char* mode, FlFile* file)
{
    return FlOpenPipe(command, mode, file, false);
}

FlFile* FlPopen(const char* command, const char* mode) { return FlOpenPipe(command, mode, nullptr, false); }

// Returns the process id, which the caller has to wait for, or -1. A blank command also reports
// kFlErrSystem.
int FlSpawn(const char* command, int standardInput, int standardOutput)
{
    const std::vector<std::string> words = SplitWords(command);
    const std::vector<const char*> vector = Vector(words);
    const int child = words.empty() ? -1 : platform::SpawnProcess(vector.data(), standardInput, standardOutput, true);
    if (child < 0)
        FlSetErrorInternal(kFlErrSystem);
    return child;
}

int FlSystem(const char* command)
{
    const int child = FlSpawn(command, -1, -1);
    return child > 0 && platform::WaitProcess(child) ? 0 : -1;
}

namespace {

std::string Variable(const char* name)
{
    const auto value = platform::GetEnvironmentValue(name);
    return value ? *value : std::string();
}

// Accepts a bare name such as "abc-2.x" and refuses "../abc" or "a/b", so that joining it to a
// folder cannot lead out of that folder.
bool PlainProgramName(const char* name)
{
    if (!name || !*name || name[0] == '.' || std::strlen(name) > 255)
        return false;
    for (const char* c = name; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
              *c == '-' || *c == '.' || *c == '+'))
            return false;
    return true;
}

std::string gGraph, gProj;
// Separate flags, because an empty string is a valid cached value.
bool gGraphKnown = false, gProjKnown = false;

} // namespace

// The order is the search priority: home folders, GRAPH, FLIB and QSTEM, then system folders. The
// caller frees the list with FlFreePathList.
FlList* FlLibraryPath(const char* sub)
{
    FlList* list = FlNewList();
    if (!list)
        return nullptr;
    const std::string tail = std::string("/") + (sub ? sub : "");
    const std::string home = Variable("HOME");
    // Gives "." when GRAPH is unset; "./flib/drivers" then fails the test for a leading slash
    // below.
    const char* graph = FlGetGraphProj(nullptr);
    const std::string flib = Variable("FLIB");
    const std::string qstem = Variable("QSTEM");
    const std::string candidates[] = {
        home.empty() ? "" : home + "/.flib" + tail,  home.empty() ? "" : home + "/.qstem" + tail,
        graph && *graph ? std::string(graph) + "/flib" + tail : "",
        graph && *graph ? std::string(graph) + "/qstem" + tail : "",
        flib.empty() ? "" : flib + tail,             qstem.empty() ? "" : qstem + tail,
        "/usr/lib/flib" + tail,                      "/usr/lib/qstem" + tail,
        "/usr/local/qstem/lib" + tail,               "/usr/local/zvk/lib" + tail};
    // Only absolute folders: "." and folders of unset variables would make the current folder
    // (or one a file name points into) a source of programs.
    for (const std::string& folder : candidates)
        if (!folder.empty() && folder[0] == '/')
            FlParsePathList(list, folder.c_str());
    return list;
}

// Returns the folder, not the program's path, and the first match wins. Plain joining works
// because FlParsePathList ends each folder with a slash.
char* FlFindDriver(const char* prefix)
{
    if (!PlainProgramName(prefix))
        return nullptr;
    FlList* folders = FlLibraryPath("drivers");
    char* found = nullptr;
    for (FlNode* node = folders ? folders->first : nullptr; node && !found; node = node->next) {
        const std::string program = std::string(node->name) + prefix;
        // Duplicated because the node's name is freed with the list.
        if (platform::IsExecutableFile(program.c_str()))
            found = ZelStrDup(node->name);
    }
    FlFreePathList(folders);
    return found;
}

// A null argument leaves its value alone. The environment is updated along with the cache, so both
// agree.
void FlSetGraphProj(const char* graph, const char* proj)
{
    if (graph) {
        gGraph = graph;
        gGraphKnown = true;
        platform::SetEnvironmentValue("GRAPH", graph);
    }
    if (proj) {
        gProj = proj;
        gProjKnown = true;
        platform::SetEnvironmentValue("PROJ", proj);
    }
}

// The environment is read on the first call only, with "." for an unset variable. The returned
// pointers hold until FlSetGraphProj changes the strings.
const char* FlGetGraphProj(const char** proj)
{
    if (!gGraphKnown) {
        const auto value = platform::GetEnvironmentValue("GRAPH");
        gGraph = value ? *value : ".";
        gGraphKnown = true;
    }
    if (proj) {
        if (!gProjKnown) {
            const auto value = platform::GetEnvironmentValue("PROJ");
            gProj = value ? *value : ".";
            gProjKnown = true;
        }
        *proj = gProj.c_str();
    }
    return gGraph.c_str();
}

} // namespace zelsdk_2012_0
