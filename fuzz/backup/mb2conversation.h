#pragma once
// What a device says to the backup client's message loop, as the bytes on
// the service connection: shared by fuzz_mb2 and the program that writes its
// seeds. Inputs of fuzz_mb2 start with a mode byte: even, the rest is sent
// as it is (a recorded conversation); odd, the rest picks messages, paths
// and file streams (structured, so random bytes reach the handlers' depth).

#include "backupdevice.h"

#include <cstdint>
#include <string>

namespace mb2fuzz {

const char kUdid[] = "3f1c9a7e2b6d4c8a9e0f1a2b3c4d5e6f7a8b9c0d";

enum Mode : uint8_t { kRaw = 0, kStructured = 1 };

inline std::string frame(const plist::Value& message)
{
    std::string body;
    plist::write(message, plist::Format::Binary, &body);
    return devemu::BackupDevice::uint32(static_cast<uint32_t>(body.size())) + body;
}

}  // namespace mb2fuzz
