#pragma once
// Shared pieces of the reader tests: a callback that records a run's reports,
// a record writer that records its calls, and running a recoverer to its end.

#include <functional>
#include <string>
#include <vector>

#include "recoverbase.h"
#include "serial.h"

struct Report {
    IDataChunk* chunk;
    unsigned long long index;
    unsigned long long total;
};

class RecordingCallback : public IRecoverCallback {
public:
    void OnBegin() override { ++begins; }
    void OnEnd() override { ++ends; }
    void OnSize(RecoverType, unsigned long long) override {}
    void OnReceive(RecoverType type, IDataChunk* chunk, unsigned long long index,
                   unsigned long long total) override
    {
        reports.push_back({chunk, index, total});
        types.push_back(type);
        if (onReceive)
            onReceive(reports.back());
    }
    void OnError(const char*) override {}
    TNotifyResult OnNotify(TNotifyMode, const char*) override { return NOTIFY_OK; }

    int begins = 0;
    int ends = 0;
    std::vector<Report> reports;
    std::vector<RecoverType> types;
    std::function<void(const Report&)> onReceive;
};

// Parses path and turns the event loop until the end report; false on time-out.
bool runToEnd(IRecoverBase& recoverer, const std::string& path, RecordingCallback& callback);

// Records every write call as one line: "begin Name", "end", "Name=value".
class RecordingWriter : public IBaseSerial {
public:
    std::vector<std::string> calls;

    bool WriteItemBegin(const char* name, int index) override;
    bool WriteItemEnd() override;
    bool WriteString_Property(const char* name, const char* value) override;

    bool WriteBool_Property(const char*, bool) override { return other(); }
    bool WriteInt8_Property(const char*, signed char) override { return other(); }
    bool WriteUInt8_Property(const char*, unsigned char) override { return other(); }
    bool WriteInt16_Property(const char*, short) override { return other(); }
    bool WriteUInt16_Property(const char*, unsigned short) override { return other(); }
    bool WriteInt32_Property(const char*, int) override { return other(); }
    bool WriteUInt32_Property(const char*, unsigned int) override { return other(); }
    bool WriteInt64_Property(const char*, long long) override { return other(); }
    bool WriteUInt64_Property(const char*, unsigned long long) override { return other(); }
    bool WriteFloat_Property(const char*, float) override { return other(); }
    bool WriteDouble_Property(const char*, double) override { return other(); }
    bool ReadItemBegin(const char*, int) override { return false; }
    bool ReadItemEnd() override { return false; }
    bool ReadBool_Property(const char*) override { return false; }
    signed char ReadInt8_Property(const char*) override { return 0; }
    unsigned char ReadUInt8_Property(const char*) override { return 0; }
    short ReadInt16_Property(const char*) override { return 0; }
    unsigned short ReadUInt16_Property(const char*) override { return 0; }
    int ReadInt32_Property(const char*) override { return 0; }
    unsigned int ReadUInt32_Property(const char*) override { return 0; }
    long long ReadInt64_Property(const char*) override { return 0; }
    unsigned long long ReadUInt64_Property(const char*) override { return 0; }
    float ReadFloat_Property(const char*) override { return 0; }
    double ReadDouble_Property(const char*) override { return 0; }
    std::string ReadString_Property(const char*) override { return std::string(); }
    void Release() override {}

private:
    bool other()
    {
        calls.push_back("other");
        return true;
    }
};

// Runs sql on the database at path (opened read-write); fails the test on an error.
void execSql(const std::string& path, const std::string& sql);

// Every file below folder with its bytes, for before/after comparisons.
std::vector<std::pair<std::string, std::string>> snapshotFolder(const std::string& folder);

// The files below folder, one line each: the path relative to folder and the
// SHA-1 of the file's bytes.
std::vector<std::string> listingWithHashes(const std::string& folder);
