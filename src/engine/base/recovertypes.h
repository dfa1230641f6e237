#pragma once
// The small types that every recovery run and every record page share.

// The kind of a recoverer and of the records it makes.
enum RecoverType : int {
    RECOVER_CONTACT = 1,    // CContactChunk records
    RECOVER_WHATSAPP = 12,  // CWhatsappChunk records
};

// The check-all state a recoverer derives from its two check counters.
enum CheckState : int {
    CHECK_NONE = 1,
    CHECK_ALL = 2,  // also when there are no records
    CHECK_SOME = 3,
};

// The opaque record pointer handed out by reports and GetItem. It carries no
// data: a receiver converts it by the RecoverType that comes with it, with
// AsContact or AsWhatsapp (recoverchunks.h).
struct IDataChunk {
};

// Receiver of a run's reports, implemented by the record pages. OnBegin comes
// on the caller's thread inside Parse; OnReceive and OnEnd come on the GUI
// thread while the worker waits for them.
class IRecoverCallback {
public:
    enum TNotifyMode : int { NOTIFY_INFO = 0 };
    enum TNotifyResult : int { NOTIFY_OK = 0 };

    virtual void OnBegin() = 0;
    virtual void OnEnd() = 0;
    virtual void OnSize(RecoverType type, unsigned long long size) = 0;
    // chunk not null: a new record, already in the recoverer's list.
    // chunk null: an existing record grew (a chat got another message).
    virtual void OnReceive(RecoverType type, IDataChunk* chunk, unsigned long long index,
                           unsigned long long total) = 0;
    virtual void OnError(const char* msg) = 0;
    virtual TNotifyResult OnNotify(TNotifyMode mode, const char* text) = 0;

protected:
    ~IRecoverCallback() = default;
};
