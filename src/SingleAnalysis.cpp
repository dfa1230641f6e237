/*
 * Runs the carver over the stored backup folder, keeps the arrays and counts it returns, and
 * serves single records by index until they are released. The order is SetBackup, DoAnalysis, the
 * getters, then DoFreeAnalysis; m_analysed allows one held analysis at a time. Carving and
 * releasing take m_lock exclusively, while the getters take no lock and leave that to the reader.
 * Photo recovery is a separate path that uses the stored folder and version but neither the lock
 * nor m_analysed.
 */
#include "SingleAnalysis.h"

#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <mutex>

namespace {

QSingleAnalysis::CarveCall g_carve = &searchDeleteData;
QSingleAnalysis::FreeCall g_release = &FreeAnalysisData;

// A null array counts as empty whatever the count says. With a count of 3, index 2 gives the last
// record and index 3 gives null.
template <typename T>
T* recordAt(T* array, int count, int index)
{
    if (!array || index < 0 || index >= count)
        return nullptr;
    return array + index;
}

}  // namespace

// The two calls are a pair shared by the whole process. Change them only while no analysis is
// held, or records from one carver would go to another's release call.
void QSingleAnalysis::SetCarver(CarveCall carve, FreeCall release)
{
    g_carve = carve ? carve : &searchDeleteData;
    g_release = release ? release : &FreeAnalysisData;
}

QSingleAnalysis* QSingleAnalysis::InstanceAnalysis()
{
    static QSingleAnalysis singleAnalysis;
    return &singleAnalysis;
}

// The instance is a function-local static, so this runs at process exit and gives back an analysis
// that is still held.
QSingleAnalysis::~QSingleAnalysis()
{
    DoFreeAnalysis();
}

void QSingleAnalysis::SetBackup(const char* folder, const char* productVersion)
{
    if (folder)
        m_backupFolder = folder;
    if (productVersion)
        m_productVersion = productVersion;
}

bool QSingleAnalysis::DoAnalysis()
{
    // Carving again would overwrite the pointers to the held arrays, and nothing could release
    // them afterwards.
    if (m_analysed)
        return false;
    // Tries once instead of waiting, so a long read cannot block the calling thread; the caller
    // gets false and may call again later.
    std::unique_lock<std::shared_mutex> exclusive(m_lock, std::try_to_lock);
    if (!exclusive.owns_lock()) {
        qWarning() << "analysis refused: a reader is still reading the carved records";
        return false;
    }
    // The carver stores each array it allocates straight into our fields.
    ContactInfo** contacts = &m_contactInfos;
    SmsInfo** sms = &m_messageInfos;
    WhatsAppInfo** whatsApp = &m_whatsAppInfos;
    CallHistoryInfo** calls = &m_callHistoryInfos;
    SafariInfo** safari = &m_safariInfos;
    RemindersInfo** reminders = &m_reminderInfos;
    NotesInfo** notes = &m_notesInfos;
    const int result = g_carve(m_productVersion.c_str(), m_backupFolder.c_str(), &contacts,
                                        &sms, &whatsApp, &calls, &safari, &reminders, &notes,
                                        m_conteactCount, m_messagesCount, m_whatsCount,
                                        m_callHistoryCount, m_safariCount, m_reminderCount,
                                        m_notesCount);
    qDebug() << "m_whatsCount =" << m_whatsCount;
    qDebug() << "m_conteactCount =" << m_conteactCount;
    // Only 1 counts as success. After any other result m_analysed stays false, so a later call may
    // carve again.
    if (result != 1)
        return false;
    m_analysed = true;
    return true;
}

void QSingleAnalysis::DoFreeAnalysis()
{
    // Reset clears the flag after a release, so a second call cannot release the same arrays
    // twice.
    if (!m_analysed)
        return;
    std::unique_lock<std::shared_mutex> exclusive(m_lock, std::try_to_lock);
    if (!exclusive.owns_lock()) {
        qWarning() << "release refused: a reader is still reading the carved records";
        return;
    }
    g_release(nullptr, m_contactInfos, m_messageInfos, m_whatsAppInfos, m_callHistoryInfos,
                     m_safariInfos, m_reminderInfos, m_notesInfos, m_conteactCount, m_messagesCount,
                     m_whatsCount, m_callHistoryCount, m_safariCount, m_reminderCount,
                     m_notesCount);
    // Has to follow the release, which needs the pointers and counts, and runs with the exclusive
    // lock still held, so a reader that locks afterwards finds an empty store.
    Reset();
}

// Takes no lock itself, because DoFreeAnalysis calls it with m_lock held and one thread may not
// lock a std::shared_mutex twice. The backup folder and photo count survive, but the version is
// cleared, so SetBackup must supply it again before the next analysis or photo recovery.
void QSingleAnalysis::Reset()
{
    m_analysed = false;
    m_contactInfos = nullptr;
    m_messageInfos = nullptr;
    m_callHistoryInfos = nullptr;
    m_safariInfos = nullptr;
    m_reminderInfos = nullptr;
    m_notesInfos = nullptr;
    m_whatsAppInfos = nullptr;
    m_conteactCount = 0;
    m_messagesCount = 0;
    m_callHistoryCount = 0;
    m_safariCount = 0;
    m_reminderCount = 0;
    m_notesCount = 0;
    m_whatsCount = 0;
    m_productVersion.clear();
    qDebug() << "Reset!!!!!";
}

bool QSingleAnalysis::DoPhotoRecovery(std::string folder)
{
    m_photoCount = 0;
    // Only the first character is looked at: "7.1.2" and "8.4" give layout 0, while "9.3", "10.2"
    // (seen as '1') and an empty version give 1.
    const char major = m_productVersion.empty() ? '\0' : m_productVersion[0];
    const int layout = (major == '7' || major == '8') ? 0 : 1;
    RecoveryPhoto(m_backupFolder.c_str(), layout, m_photoCount);
    const QString base = QString::fromUtf8(folder.c_str());
    // One pass of arg: a "%1" in the folder name stays as it is.
    for (int i = 0; i < m_photoCount; ++i) {
        const QString number = QString::number(i);
        QImageReader reader(QString("%1/Photo/%2.bmp").arg(base, number));
        // Set before the read, so each picture comes out 750 by 750 whatever its own proportions
        // are.
        reader.setScaledSize(QSize(750, 750));
        const QImage image = reader.read();
        // A number without a readable bitmap is passed over and does not lower m_photoCount.
        if (!image.isNull())
            image.save(QString("%1/Photo/%2.jpg").arg(base, number));
    }
    return m_photoCount > 0;
}

// This and the getters below must pair each array with the count of its own kind, since recordAt's
// range check is only as good as that count.
ContactInfo* QSingleAnalysis::GetContactInfo(int index) const
{
    return recordAt(m_contactInfos, m_conteactCount, index);
}

SmsInfo* QSingleAnalysis::GetMessageInfo(int index) const
{
    return recordAt(m_messageInfos, m_messagesCount, index);
}

CallHistoryInfo* QSingleAnalysis::GetCallHistoryInfo(int index) const
{
    return recordAt(m_callHistoryInfos, m_callHistoryCount, index);
}

SafariInfo* QSingleAnalysis::GetSafariInfo(int index) const
{
    return recordAt(m_safariInfos, m_safariCount, index);
}

RemindersInfo* QSingleAnalysis::GetReminderInfo(int index) const
{
    return recordAt(m_reminderInfos, m_reminderCount, index);
}

NotesInfo* QSingleAnalysis::GetNotesInfo(int index) const
{
    return recordAt(m_notesInfos, m_notesCount, index);
}

WhatsAppInfo* QSingleAnalysis::GetWhatsAppInfo(int index) const
{
    return recordAt(m_whatsAppInfos, m_whatsCount, index);
}

int searchDeleteDataAdp(const char* version, const char* backupDir, ContactInfo** contacts,
                        SmsInfo** sms, WhatsAppInfo** whatsApp, CallHistoryInfo** calls,
                        SafariInfo** safari, RemindersInfo** reminders, NotesInfo** notes,
                        int& nContacts, int& nSms, int& nWhatsApp, int& nCalls, int& nSafari,
                        int& nReminders, int& nNotes)
{
    // The addresses taken here are those of this function's own parameters. An array pointer
    // stored two levels down reaches the caller, but a change to the outer level is lost on
    // return.
    return searchDeleteData(version, backupDir, &contacts, &sms, &whatsApp, &calls, &safari,
                            &reminders, &notes, nContacts, nSms, nWhatsApp, nCalls, nSafari,
                            nReminders, nNotes);
}
