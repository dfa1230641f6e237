#pragma once
// Carved records of a test's own choosing for the analysis store: install()
// makes QSingleAnalysis::DoAnalysis hand out exactly these records, and
// restores the real carver when the object goes.

#include <string>
#include <vector>

struct FakeContact {
    const char* name;      // nullptr stands for a null field
    const wchar_t* phone;
};

struct FakeMessage {
    const char* name;
    const wchar_t* date;
    const char* text;
    const wchar_t* jid;
};

class FakeCarver {
public:
    FakeCarver();
    ~FakeCarver();

    // Frees any analysis the store holds, then has the store carve these.
    void load(const std::vector<FakeContact>& contacts, const std::vector<FakeMessage>& messages,
              int result = 1);

    static int carveCalls();
    static int freeCalls();
    static std::string lastVersion();
    static std::string lastFolder();
};
