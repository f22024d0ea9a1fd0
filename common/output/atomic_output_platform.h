// What the output planner asks of the system, one implementation per host
// family (atomic_output_posix.cc, atomic_output_windows.cc). Everything here
// reports failure by its result; the planner decides what to say.
#pragma once

#include <cstdio>
#include <string>

#include "common/output/atomic_output.h"
#include "common/output/output_name.h"
#include "common/output/output_plan.h"

namespace output_platform {

// What path says of descriptors (see output_name.h).
DescriptorName DescriptorNameOf(const char* path);

// Follows the chain of links that path is, as an ordinary open would: only
// where the system's rule on links in shared folders lets it, at most forty
// links deep. path itself stands for no descriptor (see DescriptorNameOf);
// a name on the way that stands for one ends the chain, since what its link
// shows is no path to follow. Gives the name at the end (a file, which need
// not exist, or a descriptor's name) with what it says of descriptors, or
// the error number an open would have met.
int ResolveLinkChain(const std::string& path, std::string* final_path, DescriptorName* final_descriptor);

// 0 with the facts, or the error number an open for writing would meet.
int ExamineTarget(const std::string& final_path, TargetFacts* facts);

// A FIFO at final_path opened for writing, which waits for a reader as any
// writer's open does; -1 with errno set, or with errno 0 when final_path is
// no FIFO by the time it opens.
int OpenFifoForWriting(const std::string& final_path);

// Why putting a new file in place of the existing final_path would be
// refused, or "" when nothing is known against it.
std::string ReplacementRefusal(const std::string& final_path);

// Whether descriptor reaches the file that standard descriptor stream (1 or
// 2) has open: the same file, and for a file that seeks the same open file,
// or the same file where the system cannot tell open files apart.
bool ReachesStandardStream(int descriptor, int stream);
// Whether a new open of path reaches that file: only one that does not seek
// (a terminal, a pipe) is the same file however it is opened.
bool PathReachesStandardStream(const std::string& path, int stream);
// A stream of its own on a copy of descriptor, or null with errno set.
std::FILE* OpenDescriptorStream(int descriptor, bool binary);

bool IsSeekable(std::FILE* stream);
// Whether every write to stream goes to the end of its file, whatever the
// position says.
bool IsAppending(std::FILE* stream);
// Whether the next byte written to stream is its file's first.
bool IsAtStart(std::FILE* stream);
bool IsRegularFileStream(std::FILE* stream);

// A new file at path that no one else can have opened, or -1 with errno.
int CreateExclusive(const std::string& path, bool text);
void CloseDescriptor(int descriptor);
bool CloseDescriptorChecked(int descriptor);
int SyncToDisk(int descriptor);
// 0, or the error number of a mode that could not be set, with the mode the
// file is left with in *mode_left.
int ApplyFinalMode(int descriptor, const TargetFacts& facts, int* mode_left);
bool ReplaceTarget(const std::string& temporary, const std::string& target);
void StartWriteback(int descriptor);

// The existing file opened for writing its bytes in place, or -1 with errno.
int OpenTargetForCopy(const std::string& final_path);
// Makes sure length bytes of the target can be written without running out
// of room, holes in its old content included; on failure the target keeps
// its length and content. 0 or errno.
int ReserveLength(int target, long long length);
// Writes the length bytes of from over the target from its start, ends the
// target there and syncs it. observer, when set, hears of the first block.
// 0 or errno.
int CopyOver(int from, int target, long long length, InPlaceCopyObserver observer,
             const std::string& temporary_path);
long long DescriptorLength(int descriptor);

// The scratch file behind a gathered output, in the user's temporary folder;
// it goes away when it is closed. Null with errno set; folder names where it
// was (to be) made.
std::FILE* OpenScratch(std::string* folder);
// Standard output as a gathered output reaches it: a level passes unchanged.
void PrepareStandardOutput(bool binary);

}  // namespace output_platform
