// Whole-file reads.
#pragma once

#include <string>
#include <string_view>

namespace files {

// The whole file into out, every byte (a text read cuts at ^Z itself). The name is resolved as
// ResolvePath says and links are followed only as FollowLinks allows. False with "path: reason";
// when missing is given, a file that does not exist is no failure: out is empty, *missing true.
bool ReadWholeFile(std::string_view name, std::string& out, std::string* error = nullptr,
                   bool* missing = nullptr);
// The file opened for reading under the same rules (resolved, links as FollowLinks allows, no
// folder), for a reader that streams it; -1 with "path: reason" (and *missing as above).
// opened, when given, receives the path of the file opened.
int OpenForReading(std::string_view name, std::string* error = nullptr, bool* missing = nullptr,
                   std::string* opened = nullptr);

}  // namespace files
