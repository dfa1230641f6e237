#pragma once
// SHA-1 (FIPS 180-1) and the hashed file names of a device backup: the 40
// lower-case hexadecimal digits of the SHA-1 of "<domain>-<relative path>".
// The fixed names the program reads are constants in backupnames.h.

#include <cstdint>
#include <string>

// Digest of length bytes into hash[20]. length may be 0; at most 536,870,911.
void calc_sha1(const unsigned char* data, int length, unsigned char* hash);

// The steps of calc_sha1.
uint32_t rol(uint32_t value, unsigned bits);
void clearWBuffert(uint32_t* words);
void innerHash(uint32_t* state, uint32_t* words);

namespace backupnames {

// 40 lower-case hex digits of the SHA-1 of text's bytes.
std::string hashedName(const std::string& text);

// The hashed name of a chat attachment whose relative path in the chat
// database is relativePath: the media domain followed by the path, every "//"
// replaced by "/" in one left-to-right pass.
std::string attachmentName(const std::string& relativePath);

// backupFolder, "/", and the attachment's hashed name, with a doubled "/"
// where the folder ends in "/" reduced to one.
std::string attachmentPath(const std::string& backupFolder, const std::string& relativePath);

// The suffix of an attachment's relative path: the last path component's text
// after its last dot when that is 1 to 8 ASCII letters or digits, else "".
// The export copy, the bubble and the media item all name files with it.
std::string attachmentSuffix(const std::string& relativePath);

}  // namespace backupnames
