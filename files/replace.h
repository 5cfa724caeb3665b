// Replacing a file whole, so that a crash leaves the old file or the new one, never half of one.
#pragma once

#include <string>
#include <string_view>

namespace files {

// Writes bytes to a temporary file ".NAME.XXXXXX" beside the target, flushes it to disk and
// renames it over the target. The name is resolved as ResolvePath says; a symbolic link that
// FollowLinks allows is replaced where it leads (the link stays a link). An existing file keeps
// its mode and, where the door may set it, its owner; a new one gets newFileMode less the umask.
// False with "path: reason"; the old file is then untouched and no temporary file is left.
bool AtomicReplace(std::string_view name, std::string_view bytes, std::string* error = nullptr,
                   int newFileMode = 0644);

// Removes the temporary files an AtomicReplace of this file left when it was killed before its
// rename (".NAME.XXXXXX" beside the file, after links). Only for a moment when no replace of the
// file can be under way: under the file's lock, or for a file only one program writes.
// Returns how many were removed.
int RemoveStaleTemporaries(std::string_view name);

// For tests: runs after the temporary file is written and flushed, just before the rename.
void SetBeforeRenameHook(void (*hook)());

}  // namespace files
