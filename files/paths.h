// Names as the old file system saw them, and the one rule for following symbolic links.
#pragma once

#include <string>
#include <string_view>

namespace files {

// The path with trailing blanks and CR dropped, a backslash read as "/", a leading drive letter
// ("C:") dropped, and every component that does not exist as written replaced by the entry of
// its folder that matches it ignoring case: the first in byte order when several do (so
// "Sysop.Dnk" before "sysop.dnk"); unchanged where nothing matches. Every file operation
// below resolves its name this way, so SPLASH and SPLEDIT always meet in the same file.
std::string ResolvePath(std::string_view name);

// True when a directory search finds the name (wildcards ? and * allowed); a path whose
// folder is missing counts as present, as the old search did.
bool FileExists(std::string_view name);

// The file a name leads to, as a path with no symbolic link left in it. Every link on the way (a
// folder as well as the last component) is followed, link by link, only when the link belongs
// to the door's user or root, or when its folder can be written by nobody but the door's user
// and root; a link another user could have planted there is refused ("link: ..."), so it never
// makes the door create, read, write or show a file of its choosing. A name with no link in it
// (or that does not exist) is its own target.
bool FollowLinks(std::string_view path, std::string& target, std::string* error = nullptr);

// The folder part of a path ("" for a bare name, "/" for the root) and a name joined to one.
std::string FolderPart(std::string_view path);
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace files
