// The file layer's one form of a failure: "path: reason", composed once where it happens.
#pragma once

#include <string>
#include <string_view>

namespace files {

// "path: " and the system's text for err (the errno of the call that failed).
std::string FileError(std::string_view path, int err);
// "path: " and a reason of the file layer's own.
std::string FileError(std::string_view path, std::string_view reason);

// Stores the message when the caller asked for one; always false, so a failure reads
// `return Fail(error, FileError(...))`.
bool Fail(std::string* error, std::string message);

}  // namespace files
