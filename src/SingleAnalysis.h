#pragma once
// The process-wide store of the records carved out of the current backup's
// database files. The main window fills it on the GUI thread before it starts
// the readers; the readers' workers read the carved contacts and WhatsApp
// messages from it. Record getters hand out addresses inside the carver's own
// arrays, valid until the next DoFreeAnalysis.
//
// A reader holds LockForReading() while it reads records; DoFreeAnalysis and
// DoAnalysis refuse (and log) while any reader holds it, so records are never
// released or rewritten under a reader.

#include <shared_mutex>
#include <string>

#include "BackupAnalysis.h"

class QSingleAnalysis {
public:
    static QSingleAnalysis* InstanceAnalysis();

    // Null arguments leave their field unchanged.
    void SetBackup(const char* folder, const char* productVersion);
    // Carves the stored folder; true when a new analysis is now held. False
    // when one is held already, or while a reader holds the store.
    bool DoAnalysis();
    // Releases a held analysis and empties the store; refused while a reader
    // holds the store.
    void DoFreeAnalysis();
    // Empties the store without releasing anything.
    void Reset();
    // Carves camera-roll thumbnails into "<folder>/Photo" and converts them to
    // JPEG; true when at least one was carved.
    bool DoPhotoRecovery(std::string folder);

    // The carving and release calls, replaceable so that tests can hand the
    // store records of their own; null restores the carver's.
    using CarveCall = decltype(&searchDeleteData);
    using FreeCall = decltype(&FreeAnalysisData);
    static void SetCarver(CarveCall carve, FreeCall release);

    std::shared_lock<std::shared_mutex> LockForReading() const
    {
        return std::shared_lock<std::shared_mutex>(m_lock);
    }

    std::string GetBackupFileFolder() const { return m_backupFolder; }
    int GetContactsCount() const { return m_conteactCount; }
    int GetMessagesCount() const { return m_messagesCount; }
    int GetCallHistoryCount() const { return m_callHistoryCount; }
    int GetSafariCount() const { return m_safariCount; }
    int GetReminderCount() const { return m_reminderCount; }
    int GetNotesCount() const { return m_notesCount; }
    int GetWhatsCount() const { return m_whatsCount; }
    int GetPhotoCount() const { return m_photoCount; }

    ContactInfo* GetContactInfo(int index) const;
    SmsInfo* GetMessageInfo(int index) const;
    CallHistoryInfo* GetCallHistoryInfo(int index) const;
    SafariInfo* GetSafariInfo(int index) const;
    RemindersInfo* GetReminderInfo(int index) const;
    NotesInfo* GetNotesInfo(int index) const;
    WhatsAppInfo* GetWhatsAppInfo(int index) const;

    virtual ~QSingleAnalysis();

private:
    QSingleAnalysis() = default;
    QSingleAnalysis(const QSingleAnalysis&) = delete;
    QSingleAnalysis& operator=(const QSingleAnalysis&) = delete;

    ContactInfo* m_contactInfos = nullptr;
    SmsInfo* m_messageInfos = nullptr;
    CallHistoryInfo* m_callHistoryInfos = nullptr;
    SafariInfo* m_safariInfos = nullptr;
    RemindersInfo* m_reminderInfos = nullptr;
    NotesInfo* m_notesInfos = nullptr;
    WhatsAppInfo* m_whatsAppInfos = nullptr;
    int m_conteactCount = 0;
    int m_messagesCount = 0;
    int m_callHistoryCount = 0;
    int m_safariCount = 0;
    int m_reminderCount = 0;
    int m_notesCount = 0;
    int m_whatsCount = 0;
    int m_photoCount = 0;
    bool m_analysed = false;
    std::string m_backupFolder;
    std::string m_productVersion;
    mutable std::shared_mutex m_lock;
};

// The carver's entry with the arrays one level of indirection less deep.
int searchDeleteDataAdp(const char* version, const char* backupDir, ContactInfo** contacts,
                        SmsInfo** sms, WhatsAppInfo** whatsApp, CallHistoryInfo** calls,
                        SafariInfo** safari, RemindersInfo** reminders, NotesInfo** notes,
                        int& nContacts, int& nSms, int& nWhatsApp, int& nCalls, int& nSafari,
                        int& nReminders, int& nNotes);
