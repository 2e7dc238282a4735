#pragma once

// The C entry points of libzarnoffice.so. Only plain values cross between the
// program and the library; each side owns and frees its own data.
extern "C" {
// The library's version as "major.minor.patch"; the text is owned by the library.
__attribute__((visibility("default"))) const char* zarnOfficeVersion();
}
